/*
 * Runs the lookup dialog. IniciarConsulta stores the mode and context and fills the grid. After
 * that, each pause in typing or change of search kind calls Consultar, which opens a new query and
 * passes it, with its first batch, to ModeloConsulta. Escolher copies the current row's code,
 * description and extra values, then accepts. The single-shot timer m_pausa is the only path from
 * typing to a query, so Escolher flushes it first. Each showing switches the search to
 * description, while IniciarConsulta sets it up for code, and every read failure is only reported
 * through mostrarErro.
 */
#include "ui/reference/FrmLocalizar.h"
#include "ui_FrmLocalizar.h"

#include "core/base/Notifier.h"
#include "core/db/Error.h"
#include "ui/reference/ModeloConsulta.h"
#include "ui/widgets/CamposTexto.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

namespace {

// True for a key press of F2, or of Return/Enter when incluiEnter is set; any other event, key
// releases included, is false and passes on.
bool teclaEscolher(QEvent *event, bool incluiEnter)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_F2 || (incluiEnter && (key == Qt::Key_Return || key == Qt::Key_Enter));
}

}  // namespace

TFrmLocalizar::TFrmLocalizar(db::Connection &connection, base::Notifier &notifier, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_notifier(notifier), ui(std::make_unique<Ui::TFrmLocalizar>()),
      m_modelo(new ModeloConsulta(this)), m_pausa(new QTimer(this))
{
    ui->setupUi(this);
    PrepararCampoMaiusculo(ui->Edt_Procurar, 50);
    ui->Dbg_Procurar->setModel(m_modelo);
    ui->Dbg_Procurar->horizontalHeader()->setHighlightSections(false);
    setTabOrder(ui->Cb_Selecao, ui->Edt_Procurar);
    setTabOrder(ui->Edt_Procurar, ui->Dbg_Procurar);

    // The list is queried again only once the typing stops for a moment.
    m_pausa->setSingleShot(true);
    m_pausa->setInterval(kPausaDigitacao);
    connect(m_pausa, &QTimer::timeout, this, [this] { Consultar(); });
    // Each textChanged restarts the timer, so typing "ABC" quickly gives one query 250 ms after
    // the C, not three.
    connect(ui->Edt_Procurar, &QLineEdit::textChanged, m_pausa, qOverload<>(&QTimer::start));
    connect(ui->Cb_Selecao, &QComboBox::currentIndexChanged, this, [this](int i) { Cb_SelecaoChange(i); });
    connect(ui->Dbg_Procurar, &QAbstractItemView::doubleClicked, this, [this] { Escolher(); });
    connect(m_modelo, &ModeloConsulta::falhaLeitura, this, [this](const QString &t) { mostrarErro(t); });

    // F2 chooses from anywhere in the window; Enter only in the grid.
    for (QWidget *w : {static_cast<QWidget *>(ui->Cb_Selecao), static_cast<QWidget *>(ui->Edt_Procurar),
                       static_cast<QWidget *>(ui->Dbg_Procurar)})
        w->installEventFilter(this);
}

TFrmLocalizar::~TFrmLocalizar() = default;

void TFrmLocalizar::IniciarConsulta(int modo, const reference::ContextoConsulta &contexto)
{
    m_modo = modo;
    m_contexto = contexto;
    // Code search here; showEvent switches to description when the window appears.
    m_tipo = reference::TipoPesquisa::Codigo;
    m_codigo.clear();
    m_descricao.clear();
    m_valores.clear();
    // Stopping the timer and clearing with signals blocked keeps the clear from scheduling a
    // second query; the list is queried once, just below, for an empty text.
    m_pausa->stop();
    {
        const QSignalBlocker bloqueio(ui->Edt_Procurar);
        ui->Edt_Procurar->clear();
    }
    Consultar();
    if (const reference::ConsultaAberta *c = m_modelo->consulta()) {
        QStringList itens = c->definicao().itensSelecao;
        // Fewer than two items fall back to Code and Description, so index 1, which showEvent
        // selects, always exists.
        if (itens.size() < 2)
            itens = {QStringLiteral("Código"), QStringLiteral("Descrição")};
        const QSignalBlocker bloqueio(ui->Cb_Selecao);
        ui->Cb_Selecao->clear();
        ui->Cb_Selecao->addItems(itens);
        ui->Cb_Selecao->setCurrentIndex(0);
        // A definition marked semPesquisa hides the search box; showEvent then gives the focus to
        // the grid.
        ui->GroupBox1->setVisible(!c->definicao().semPesquisa);
    }
}

void TFrmLocalizar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every opening searches by description.
    {
        // Blocked so the index change does not run Cb_SelecaoChange, which would clear the text
        // and query again.
        const QSignalBlocker bloqueio(ui->Cb_Selecao);
        ui->Cb_Selecao->setCurrentIndex(1);
    }
    m_tipo = reference::TipoPesquisa::Descricao;
    // With an empty text no query runs, and the list from IniciarConsulta stays as it is, though
    // it was read by code.
    if (!ui->Edt_Procurar->text().isEmpty())
        Cb_SelecaoChange(1);
    if (ui->GroupBox1->isVisible())
        ui->Edt_Procurar->setFocus();
    else
        ui->Dbg_Procurar->setFocus();
}

bool TFrmLocalizar::eventFilter(QObject *watched, QEvent *event)
{
    // Enter counts only when the grid is the watched object; a matched key is consumed and never
    // reaches the widget.
    if (teclaEscolher(event, watched == ui->Dbg_Procurar)) {
        Escolher();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmLocalizar::Cb_SelecaoChange(int indice)
{
    // Index 0 is code; any other index is description.
    m_tipo = indice == 0 ? reference::TipoPesquisa::Codigo : reference::TipoPesquisa::Descricao;
    m_pausa->stop();
    {
        const QSignalBlocker bloqueio(ui->Edt_Procurar);
        ui->Edt_Procurar->clear();
    }
    Consultar();
    ui->Edt_Procurar->setFocus();
}

void TFrmLocalizar::Consultar()
{
    // Counted before the query runs, so failed attempts count too.
    ++m_consultas;
    try {
        auto consulta = reference::AbrirLocalizar(m_connection, m_modo, m_tipo, ui->Edt_Procurar->text(), m_contexto);
        // Only the first kLote rows are read here; the open query goes to the model together with
        // them.
        QList<reference::LinhaConsulta> primeiras = consulta->proximas(ModeloConsulta::kLote);
        // A CID-by-action lookup without compatible CIDs stays the plain CID lookup.
        if (m_modo == 19 && consulta->definicao().modo == 0)
            m_modo = 0;
        setWindowTitle(consulta->definicao().titulo);
        m_modelo->substituir(std::move(consulta), std::move(primeiras));
    } catch (const db::DbError &e) {
        // On failure the model keeps its previous query and rows, and the return skips the column
        // layout and selection below.
        mostrarErro(e.text());
        return;
    }
    ajustarColunas();
    // The first row becomes current, so F2 or Enter picks it without moving through the grid.
    if (m_modelo->rowCount() > 0)
        ui->Dbg_Procurar->setCurrentIndex(m_modelo->index(0, 0));
}

void TFrmLocalizar::ajustarColunas()
{
    QHeaderView *h = ui->Dbg_Procurar->horizontalHeader();
    for (int col = 0; col < m_modelo->columnCount(); ++col) {
        // A column with an empty header is hidden; column 1 stretches and the others can be
        // resized by hand.
        ui->Dbg_Procurar->setColumnHidden(col, m_modelo->headerData(col, Qt::Horizontal).toString().isEmpty());
        h->setSectionResizeMode(col, col == 1 ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
}

// Modes 3 and 13 get a prefix naming what failed, separated by a carriage return; every other mode
// shows the text alone.
void TFrmLocalizar::mostrarErro(const QString &texto)
{
    // Only the message: the transaction belongs to the window that opened us.
    if (m_modo == 3)
        base::MsgErro(m_notifier, QStringLiteral("Erro ao selecionar as ações ") + u'\r' + texto);
    else if (m_modo == 13)
        base::MsgErro(m_notifier, QStringLiteral("Erro ao selecionar as equipes ") + u'\r' + texto);
    else
        base::MsgErro(m_notifier, texto);
}

void TFrmLocalizar::Escolher()
{
    // A choice made right after typing takes the narrowed list.
    if (m_pausa->isActive()) {
        m_pausa->stop();
        Consultar();
    }
    // With an empty list nothing is copied, yet the dialog still accepts, leaving the outputs as
    // IniciarConsulta cleared them.
    if (m_modelo->rowCount() > 0) {
        const QModelIndex atual = ui->Dbg_Procurar->currentIndex();
        // With no current index, row 0 is taken.
        const reference::LinhaConsulta &l = m_modelo->linha(atual.isValid() ? atual.row() : 0);
        // A team's code keeps its blanks: area and sequence are fixed-width.
        m_codigo = m_modo == 13 ? l.codigo : l.codigo.trimmed();
        m_descricao = l.descricao.trimmed();
        m_valores = l.valores;
    }
    accept();
}
