/*
 * Manages operators and their rights. carregar fills the grid once from ListarAplicacoes and
 * caches the rows in m_linhas, then fills the operator combo. mostrarMarcas marks the rows whose
 * right the selected operator holds. "Gravar" turns the marked rows' hidden columns back into
 * Direito values. Add, re-key and delete run through executar, which reports the result with
 * MostrarResultado.
 */
#include "ui/app/FrmListaUsuarios.h"
#include "ui/widgets/MostrarResultado.h"
#include "ui_FrmListaUsuarios.h"

#include "ui/app/FrmAlterarSenha.h"
#include "ui/app/FrmCadUsuario.h"

#include "core/app/DataModule.h"
#include "core/app/Rights.h"
#include "core/db/Error.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace {

const QString kConfirmacao = QStringLiteral("Confirmação");

}  // namespace

TFrmListaUsuarios::TFrmListaUsuarios(app::DmPrincipal &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TFrmListaUsuarios>())
{
    ui->setupUi(this);
    QTableWidget *grade = ui->Opcoes_StringGrid;
    // The three hidden columns carry each row's module, routine and function, which GravarClick
    // reads back to build the rights.
    grade->setColumnCount(NumColunas);
    for (int col : {ColModulo, ColRotina, ColFuncao})
        grade->setColumnHidden(col, true);
    grade->horizontalHeader()->setSectionResizeMode(ColMarca, QHeaderView::ResizeToContents);
    grade->horizontalHeader()->setSectionResizeMode(ColDescricao, QHeaderView::Stretch);
    // The filter lets Enter toggle the current row's mark instead of moving the cursor.
    grade->installEventFilter(this);

    connect(grade, &QTableWidget::cellDoubleClicked, this, [this](int linha, int) { alternarMarca(linha); });
    // Switching operators rereads the marks from the database, dropping any toggles that were not
    // saved.
    connect(ui->Usuario_ComboBox, &QComboBox::currentIndexChanged, this, [this] { mostrarMarcas(); });
    connect(ui->BtnGravar, &QPushButton::clicked, this, &TFrmListaUsuarios::GravarClick);
    connect(ui->ADICIONAR_BUTTON, &QPushButton::clicked, this, &TFrmListaUsuarios::AdicionarClick);
    connect(ui->ALTERA_BUTTON, &QPushButton::clicked, this, &TFrmListaUsuarios::AlterarSenhaClick);
    connect(ui->ELIMINAR_BUTTON, &QPushButton::clicked, this, &TFrmListaUsuarios::EliminarClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmListaUsuarios::~TFrmListaUsuarios() = default;

void TFrmListaUsuarios::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_carregado) {
        m_carregado = true;
        carregar();
    }
}

bool TFrmListaUsuarios::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Opcoes_StringGrid && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            alternarMarca(ui->Opcoes_StringGrid->currentRow());
            // Returning true consumes the key, so the grid does not also act on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmListaUsuarios::carregar()
{
    try {
        // On failure the grid and the operator combo stay empty, because the method returns before
        // filling them.
        m_linhas = app::ListarAplicacoes(m_dm.connection());
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
        return;
    }
    QTableWidget *grade = ui->Opcoes_StringGrid;
    grade->setRowCount(int(m_linhas.size()));
    for (int i = 0; i < m_linhas.size(); ++i) {
        const app::LinhaAplicacao &l = m_linhas.at(i);
        // Every column gets an item, so item(i, col) is non-null for each loaded row in
        // mostrarMarcas and GravarClick.
        const QString textos[NumColunas] = {QString(), l.descricao, l.direito.modulo, l.direito.rotina,
                                            l.direito.funcao};
        for (int col = 0; col < NumColunas; ++col)
            grade->setItem(i, col, new QTableWidgetItem(textos[col]));
    }
    if (grade->rowCount() > 0)
        grade->setCurrentCell(0, ColDescricao);
    // Operators are loaded after the grid rows, because the combo's first selection already paints
    // the marks.
    carregarOperadores();
}

void TFrmListaUsuarios::carregarOperadores(const QString &selecionar)
{
    QStringList nomes;
    try {
        nomes = app::ListarOperadores(m_dm.connection());
    } catch (const db::DbError &e) {
        // A read error leaves nomes empty, so the combo is cleared and no operator is selected.
        base::MsgErro(m_dm.notifier(), e.text());
    }
    {
        // The blocker stops clear(), addItems() and setCurrentIndex() from each firing
        // mostrarMarcas; a single call follows once the block ends.
        const QSignalBlocker bloqueio(ui->Usuario_ComboBox);
        ui->Usuario_ComboBox->clear();
        ui->Usuario_ComboBox->addItems(nomes);
        const int indice = ui->Usuario_ComboBox->findText(selecionar);
        // The named operator is selected when present, otherwise the first one, and -1 when the
        // list is empty. With the default empty name and operators "A" and "B", "A" gets selected.
        ui->Usuario_ComboBox->setCurrentIndex(indice >= 0 ? indice : (nomes.isEmpty() ? -1 : 0));
    }
    mostrarMarcas();
}

QString TFrmListaUsuarios::operadorSelecionado() const { return ui->Usuario_ComboBox->currentText(); }

void TFrmListaUsuarios::mostrarMarcas()
{
    QList<app::Direito> direitos;
    const QString usuario = operadorSelecionado();
    // With no operator selected, the rights stay empty and every mark is cleared.
    if (!usuario.isEmpty()) {
        try {
            direitos = app::LerDireitos(m_dm.connection(), usuario);
        } catch (const db::DbError &e) {
            base::MsgErro(m_dm.notifier(), e.text());
        }
    }
    const QList<bool> marcas = app::MarcasDoOperador(m_linhas, direitos);
    QTableWidget *grade = ui->Opcoes_StringGrid;
    for (int i = 0; i < grade->rowCount(); ++i)
        grade->item(i, ColMarca)->setText(i < marcas.size() && marcas.at(i) ? kMarca : QString());
}

void TFrmListaUsuarios::alternarMarca(int linha)
{
    // With no current row (linha -1), item() returns nullptr and nothing changes.
    QTableWidgetItem *marca = ui->Opcoes_StringGrid->item(linha, ColMarca);
    if (marca)
        marca->setText(marca->text() == kMarca ? QString() : kMarca);
}

void TFrmListaUsuarios::GravarClick()
{
    const QString usuario = operadorSelecionado();
    if (usuario.isEmpty())
        return;
    if (base::MsgPergunta(m_dm.notifier(), kConfirmacao, QStringLiteral("Deseja Gravar as Alterações?"))
        != base::Answer::Yes)
        return;

    QList<app::Direito> direitos;
    QTableWidget *grade = ui->Opcoes_StringGrid;
    for (int i = 0; i < grade->rowCount(); ++i) {
        // Only rows showing exactly kMarca count as granted.
        if (grade->item(i, ColMarca)->text() == kMarca)
            direitos.append({grade->item(i, ColModulo)->text(), grade->item(i, ColRotina)->text(),
                             grade->item(i, ColFuncao)->text()});
    }
    // The result is not checked here; mostrarMarcas below shows what was actually stored.
    executar([&] { return app::GravarDireitos(m_dm.connection(), usuario, direitos); });
    // The grid shows what the database now holds, also after a refusal.
    mostrarMarcas();
}

void TFrmListaUsuarios::AdicionarClick()
{
    TFrmCadUsuario cadastro(this);
    if (cadastro.exec() != QDialog::Accepted)
        return;
    // The name reaches the combo only when the inclusion succeeded.
    if (!executar([&] { return app::IncluirOperador(m_dm.connection(), cadastro.usuario(), cadastro.senha()); }))
        return;
    // The combo shows the name as NormalizarUsuario gives it, not as it was typed.
    const QString nome = app::NormalizarUsuario(cadastro.usuario());
    ui->Usuario_ComboBox->addItem(nome);
    // Selecting the new entry fires currentIndexChanged, so its marks are read at once.
    ui->Usuario_ComboBox->setCurrentIndex(ui->Usuario_ComboBox->count() - 1);
}

void TFrmListaUsuarios::AlterarSenhaClick()
{
    const QString usuario = operadorSelecionado();
    if (usuario.isEmpty())
        return;
    TFrmAlterarSenha rekey(this);
    rekey.setWindowTitle(QStringLiteral("Altera Senha - %1").arg(usuario));
    if (rekey.exec() != QDialog::Accepted)
        return;
    // Only the new password from the re-key window is passed, for the operator selected in the
    // combo.
    executar([&] { return app::AlterarSenhaOperador(m_dm.connection(), usuario, rekey.novaSenha()); });
}

void TFrmListaUsuarios::EliminarClick()
{
    const QString usuario = operadorSelecionado();
    if (usuario.isEmpty())
        return;
    if (base::MsgPergunta(m_dm.notifier(), kConfirmacao,
                          QStringLiteral("Confirma Exclusão do Usuário %1?").arg(usuario))
        != base::Answer::Yes)
        return;
    if (!executar([&] { return app::ExcluirOperador(m_dm.connection(), usuario); }))
        return;
    // After a deletion the list is reloaded with no name to keep, so the first remaining operator
    // is selected.
    carregarOperadores();
}

// Returns true exactly when MostrarResultado reports success for the result the operation
// returned.
bool TFrmListaUsuarios::executar(const std::function<base::Resultado()> &operacao)
{
    return MostrarResultado(m_dm.notifier(), operacao());
}
