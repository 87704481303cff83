#include "ui/reference/FrmImportaProfsEquipe.h"
#include "ui/widgets/Teclado.h"
#include "ui_FrmImportaProfsEquipe.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/db/Error.h"
#include "core/domain/ReferenceChecks.h"
#include "ui/reference/FrmLocalizar.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace {

// Column positions in DBGrid1: the code, then the municipality name.
enum ColunaLista { ColunaCodigo, ColunaNome };

}  // namespace

TFrmImportaProfsEquipe::TFrmImportaProfsEquipe(app::DmPrincipal &dm, app::Session &session, QWidget *parent)
    : TFrmPadraoPesquisa(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmImportaProfsEquipe>())
{
    ui->setupUi(areaPesquisa());
    prepararImportacao();
    // Digits only, up to six; a partial code passes the validator, so only the name lookup tells
    // whether a code exists.
    ui->EdtIBGE->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), ui->EdtIBGE));
    // The filter turns Enter into a move to "Incluir" and checks the code when the field loses
    // focus.
    ui->EdtIBGE->installEventFilter(this);

    connect(ui->btnPesqArq, &QPushButton::clicked, this, [this] { escolherArquivoZip(ui->edtArq); });
    EnterInicia(ui->edtArq, btnSelecionar());
    connect(ui->BtnIncluir, &QPushButton::clicked, this, [this] { BtnIncluirClick(); });
    connect(ui->BtnCNSProf, &QPushButton::clicked, this, [this] { BtnCNSProfClick(); });
    connect(ui->BtnExcluir, &QPushButton::clicked, this, [this] { BtnExcluirClick(); });
    connect(ui->EdtIBGE, &QLineEdit::textChanged, this, [this](const QString &t) { EdtIBGEChange(t); });
    connect(ui->ChkTodos, &QCheckBox::toggled, this, [this](bool todos) { ui->GpbIBGE->setEnabled(!todos); });
    SincronizarLista();
}

TFrmImportaProfsEquipe::~TFrmImportaProfsEquipe() = default;

QStringList TFrmImportaProfsEquipe::municipios() const
{
    QStringList out;
    for (int row = 0; row < ui->DBGrid1->rowCount(); ++row)
        out << ui->DBGrid1->item(row, ColunaCodigo)->text();
    return out;
}

bool TFrmImportaProfsEquipe::LocalizarIBGE(const QString &codigo) const
{
    // Exact comparison with the trimmed codes stored by BtnIncluirClick, so "123" and "0123" count
    // as different codes.
    return municipios().contains(codigo.trimmed());
}

bool TFrmImportaProfsEquipe::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->EdtIBGE) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Returning true consumes Enter, so the field passes nothing on and the operator lands
            // on "Incluir".
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ui->BtnIncluir->setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A click on "Incluir" checks the code itself, one on the search
            // button replaces it, and one on "Sair" leaves anyway; losing the
            // focus to another window (the message box among them) is not
            // leaving the field.
            const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
            QWidget *destino = QApplication::focusWidget();
            const bool clique = motivo == Qt::MouseFocusReason
                                && (destino == ui->BtnIncluir || destino == ui->BtnCNSProf || destino == btnFechar());
            // A Tab away or a click on any other control checks the code, and an invalid one
            // brings the focus back to the field.
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && !clique && !m_importando)
                EdtIBGEExit();
        }
    }
    // Every event except the consumed Enter still goes on to the base class's filter.
    return TFrmPadraoPesquisa::eventFilter(watched, event);
}

void TFrmImportaProfsEquipe::EdtIBGEChange(const QString &texto)
{
    const QString codigo = texto.trimmed();
    if (codigo.isEmpty()) {
        ui->PnlMunicipio->clear();
        return;
    }
    // The name follows the typing; only a complete code can name one.
    try {
        // An unknown or partial code gives an empty name, so the panel stays blank until the
        // digits typed name a municipality.
        ui->PnlMunicipio->setText(domain::ObterNomeMunicipio(m_dm.connection(), codigo));
    } catch (const db::DbError &e) {
        ui->PnlMunicipio->clear();
        base::MsgErro(m_dm.notifier(), e.text());
    }
}

// Returns whether the field may be left: true for an empty or known code, false after a warning or
// a database error; on success the panel is refreshed with the name just looked up.
bool TFrmImportaProfsEquipe::EdtIBGEExit()
{
    const QString codigo = ui->EdtIBGE->text().trimmed();
    if (codigo.isEmpty())
        return true;
    QString nome;
    try {
        nome = domain::ObterNomeMunicipio(m_dm.connection(), codigo);
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
        return false;
    }
    ui->PnlMunicipio->setText(nome);
    if (!nome.isEmpty())
        return true;
    base::MsgAviso(m_dm.notifier(), QStringLiteral("Código de IBGE inválido !!!"));
    ui->EdtIBGE->setFocus();
    return false;
}

void TFrmImportaProfsEquipe::BtnCNSProfClick()
{
    TFrmLocalizar localizar(m_dm.connection(), m_dm.notifier(), this);
    localizar.IniciarConsulta(4, reference::ContextoConsulta{});
    // Modal search; its choice is read only after exec returns.
    localizar.exec();
    const QString codigo = localizar.CodigoSelecionado().trimmed();
    // A cancelled search gives an empty code, and the field keeps what it had.
    if (codigo.isEmpty()) {
        ui->EdtIBGE->setFocus();
        return;
    }
    {
        // The name comes with the choice; no need to look it up again.
        const QSignalBlocker bloqueio(ui->EdtIBGE);
        ui->EdtIBGE->setText(codigo);
    }
    ui->PnlMunicipio->setText(localizar.DescricaoSelecionada());
    ui->BtnIncluir->setFocus();
}

void TFrmImportaProfsEquipe::BtnIncluirClick()
{
    const QString codigo = ui->EdtIBGE->text().trimmed();
    if (codigo.isEmpty()) {
        base::MsgAviso(m_dm.notifier(), QStringLiteral("Informe código do IBGE !!!"));
        ui->EdtIBGE->setFocus();
        return;
    }
    // Checks the code, and refreshes the name, before the duplicate test, so the name stored in
    // the grid is the one just looked up.
    if (!EdtIBGEExit())
        return;
    if (LocalizarIBGE(codigo)) {
        base::MsgAviso(m_dm.notifier(), QStringLiteral("IBGE já informado !!!"));
        ui->EdtIBGE->setFocus();
        return;
    }
    const int row = ui->DBGrid1->rowCount();
    ui->DBGrid1->insertRow(row);
    ui->DBGrid1->setItem(row, ColunaCodigo, new QTableWidgetItem(codigo));
    // The name comes from the panel, which EdtIBGEExit has just filled.
    ui->DBGrid1->setItem(row, ColunaNome, new QTableWidgetItem(ui->PnlMunicipio->text()));
    ui->DBGrid1->selectRow(row);
    ui->EdtIBGE->clear();
    ui->PnlMunicipio->clear();
    SincronizarLista();
}

void TFrmImportaProfsEquipe::BtnExcluirClick()
{
    if (ui->DBGrid1->rowCount() == 0)
        return;
    // As in a grid over a query, some row is always the current one.
    const int row = std::max(ui->DBGrid1->currentRow(), 0);
    // When the grid has no current row (currentRow gives -1), the max makes it row 0.
    const QString codigo = ui->DBGrid1->item(row, ColunaCodigo)->text();
    const QString nome = ui->DBGrid1->item(row, ColunaNome)->text();
    if (base::MsgPergunta(m_dm.notifier(), QStringLiteral("Confirmação de exclusão"),
                          QStringLiteral("Confirma a retirada do IBGE ") + codigo + u'-' + nome)
        != base::Answer::Yes)
        return;
    ui->DBGrid1->removeRow(row);
    SincronizarLista();
}

void TFrmImportaProfsEquipe::SincronizarLista()
{
    // "Todos" can only be chosen while no municipality is listed.
    ui->ChkTodos->setEnabled(ui->DBGrid1->rowCount() == 0);
}

void TFrmImportaProfsEquipe::BtnSelecionarClick()
{
    const bool todos = ui->ChkTodos->isChecked();
    const QStringList lista = municipios();
    if (!todos && lista.isEmpty()) {
        base::MsgAviso(m_dm.notifier(), QStringLiteral("Informe pelo menus um IBGE ou selecione a opção TODOS"));
        return;
    }
    const QString arquivo = ui->edtArq->text().trimmed();
    if (!confirmarImportacao(m_dm.notifier(), arquivo))
        return;

    ProgressoJanela progresso(ui->Gauge1, ui->LblMsgImportando, pedidoDeParada());
    const reference::ResultadoImportacao r = executarImportacao(m_dm.notifier(), [&] {
        // An empty list stands for every municipality.
        return reference::ImportarProfissionais(m_dm.connection(), arquivo, m_session.CompetenciaMovimento,
                                                todos ? QStringList() : lista, &progresso);
    });
    // The gauge is emptied after the run, whatever its outcome.
    progresso.zerar();

    reference::ResultadoImportacao mostrado = r;
    // The import names the failure itself; one raised before it started does not.
    const QString falha = QStringLiteral("Não foi possível importar o arquivo !!!");
    // A failure message "X" raised before the import began is shown as the failure text, a line
    // break, then "X"; one that already starts with that text is shown unchanged.
    if (r.falhou() && !r.mensagem.startsWith(falha))
        mostrado.mensagem = falha + u'\n' + r.mensagem;
    mostrarImportacao(m_dm.notifier(), mostrado, QStringLiteral("Arquivo importado com sucesso !!!"),
                      QStringLiteral("Sucesso"));
}
