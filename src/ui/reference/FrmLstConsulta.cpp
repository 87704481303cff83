/*
 * Runs the read-only consultation dialog. IniciarConsulta stores the mode and context, runs a
 * first query and then fills the filter combo from that query's definition. Each pause in typing
 * or change of filter then calls Consultar, which opens a new query and passes it, with its first
 * batch, to ModeloConsulta. The combo chooses among code, description and a third search kind. The
 * single-shot timer m_pausa is the only path from typing to a query.
 */
#include "ui/reference/FrmLstConsulta.h"
#include "ui_FrmLstConsulta.h"

#include "core/base/Notifier.h"
#include "core/db/Error.h"
#include "ui/reference/ModeloConsulta.h"
#include "ui/widgets/CamposTexto.h"

#include <QHeaderView>
#include <QTimer>

TFrmLstConsulta::TFrmLstConsulta(db::Connection &connection, base::Notifier &notifier, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_notifier(notifier), ui(std::make_unique<Ui::TFrmLstConsulta>()),
      m_modelo(new ModeloConsulta(this)), m_pausa(new QTimer(this))
{
    ui->setupUi(this);
    PrepararCampoMaiusculo(ui->EdtDescricao, 50);
    ui->Dbg_Procurar->setModel(m_modelo);
    ui->Dbg_Procurar->horizontalHeader()->setHighlightSections(false);

    m_pausa->setSingleShot(true);
    m_pausa->setInterval(kPausaDigitacao);
    connect(m_pausa, &QTimer::timeout, this, [this] { Consultar(); });
    connect(ui->EdtDescricao, &QLineEdit::textChanged, m_pausa, qOverload<>(&QTimer::start));
    connect(ui->CmbFiltro, &QComboBox::currentIndexChanged, this, [this](int i) { CmbFiltroChange(i); });
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_modelo, &ModeloConsulta::falhaLeitura, this, [this](const QString &t) { base::MsgErro(m_notifier, t); });
}

TFrmLstConsulta::~TFrmLstConsulta() = default;

void TFrmLstConsulta::IniciarConsulta(int modo, const reference::ContextoConsulta &contexto)
{
    m_modo = modo;
    m_contexto = contexto;
    // Starts on description, matching combo index 1 chosen below when there are two or more items.
    m_tipo = reference::TipoPesquisa::Descricao;
    m_pausa->stop();
    {
        const QSignalBlocker bloqueio(ui->EdtDescricao);
        ui->EdtDescricao->clear();
    }
    // The query runs first because the combo items come from the definition it opens.
    Consultar();
    const reference::ConsultaAberta *c = m_modelo->consulta();
    // With no open query in the model, the combo gets no items and both filter controls are
    // disabled.
    const QStringList itens = c ? c->definicao().itensSelecao : QStringList();
    {
        const QSignalBlocker bloqueio(ui->CmbFiltro);
        ui->CmbFiltro->clear();
        ui->CmbFiltro->addItems(itens);
        // Signals are blocked, so CmbFiltroChange does not run; a single item gives index -1,
        // nothing current, and an empty label.
        ui->CmbFiltro->setCurrentIndex(itens.size() > 1 ? 1 : -1);
    }
    ui->LblFiltro->setText(ui->CmbFiltro->currentText());
    // A fixed list has nothing to filter.
    ui->CmbFiltro->setEnabled(!itens.isEmpty());
    ui->EdtDescricao->setEnabled(!itens.isEmpty());
}

void TFrmLstConsulta::CmbFiltroChange(int indice)
{
    // 0 is code, 1 is description, and any other index is the third kind.
    m_tipo = indice == 0   ? reference::TipoPesquisa::Codigo
             : indice == 1 ? reference::TipoPesquisa::Descricao
                           : reference::TipoPesquisa::Terceiro;
    ui->LblFiltro->setText(ui->CmbFiltro->itemText(indice));
    m_pausa->stop();
    {
        const QSignalBlocker bloqueio(ui->EdtDescricao);
        ui->EdtDescricao->clear();
    }
    Consultar();
    ui->EdtDescricao->setFocus();
}

void TFrmLstConsulta::Consultar()
{
    // Counted before the query runs, so failed attempts count too.
    ++m_consultas;
    try {
        auto consulta = reference::AbrirConsulta(m_connection, m_modo, m_tipo, ui->EdtDescricao->text(), m_contexto);
        // Only the first kLote rows are read here; the open query goes to the model with them.
        QList<reference::LinhaConsulta> primeiras = consulta->proximas(ModeloConsulta::kLote);
        setWindowTitle(consulta->definicao().titulo);
        m_modelo->substituir(std::move(consulta), std::move(primeiras));
    } catch (const db::DbError &e) {
        base::MsgErro(m_notifier, e.text());
        // On failure the previous query stays in the model, and the column layout below is
        // skipped.
        return;
    }
    QHeaderView *h = ui->Dbg_Procurar->horizontalHeader();
    for (int col = 0; col < m_modelo->columnCount(); ++col) {
        // A column with an empty header is hidden; column 1 stretches to fill the width.
        ui->Dbg_Procurar->setColumnHidden(col, m_modelo->headerData(col, Qt::Horizontal).toString().isEmpty());
        h->setSectionResizeMode(col, col == 1 ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
    if (m_modelo->rowCount() > 0)
        ui->Dbg_Procurar->setCurrentIndex(m_modelo->index(0, 0));
}
