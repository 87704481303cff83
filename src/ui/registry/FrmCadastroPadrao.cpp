/*
 * Drives the registry window's command buttons through a state machine kept in the buttons' own
 * captions. When Incluir or Alterar reads OK, that operation is pending, and a second click on the
 * same button calls the subclass's confirm hook. Each click first passes TratarBotao's focus
 * check, and panel switching runs under FocoProgramado so the fields' exit checks stay quiet. Most
 * operations here are empty defaults for subclasses to override.
 */
#include "ui/registry/FrmCadastroPadrao.h"
#include "ui_FrmCadastroPadrao.h"

#include "core/base/Notifier.h"

#include <QKeyEvent>

namespace {

// The captions double as state: estado() and TratarBotao compare against these exact strings, so
// changing one changes what state the window reads.
const QString kIncluir = QStringLiteral("Incluir");
const QString kAlterar = QStringLiteral("Alterar");
const QString kOk = QStringLiteral("OK");

}  // namespace

TFrmCadastroPadrao::TFrmCadastroPadrao(base::Notifier &notifier, QWidget *parent)
    : QDialog(parent), m_notifier(notifier), ui(std::make_unique<Ui::TFrmCadastroPadrao>())
{
    ui->setupUi(this);
    ui->LblOperacao->hide();
    // Each click goes through the virtual handler, so a subclass override receives it; the
    // handlers' return value is dropped here.
    connect(ui->btnIncluir, &QPushButton::clicked, this, [this] { btnIncluirClick(); });
    connect(ui->BtnAlterar, &QPushButton::clicked, this, [this] { BtnAlterarClick(); });
    connect(ui->BtnExcluir, &QPushButton::clicked, this, [this] { BtnExcluirClick(); });
    connect(ui->BtnLimpar, &QPushButton::clicked, this, [this] { BtnLimparClick(); });
}

TFrmCadastroPadrao::~TFrmCadastroPadrao() = default;

TFrmCadastroPadrao::Estado TFrmCadastroPadrao::estado() const
{
    // No separate state field is kept: the state is read from whichever button shows OK, and
    // Incluir is checked first.
    if (ui->btnIncluir->text() == kOk)
        return Estado::Incluindo;
    if (ui->BtnAlterar->text() == kOk)
        return Estado::Alterando;
    return Estado::Ocioso;
}

bool TFrmCadastroPadrao::ValidarCampos() { return true; }

// A completed result shows its message as a notice and answers true; a failure goes to the plain
// box with an empty second text; any other result shows as a notice and answers false.
bool TFrmCadastroPadrao::ExecutarOperacao(const base::Resultado &resultado)
{
    if (resultado.concluido()) {
        base::MsgAviso(m_notifier, resultado.mensagem);
        return true;
    }
    // A database failure comes in the plain box, with the engine's own text.
    if (resultado.falhou())
        base::MostrarMensagem(m_notifier, resultado.mensagem, QString(), 5);
    else
        base::MsgAviso(m_notifier, resultado.mensagem);
    return false;
}

void TFrmCadastroPadrao::LimparCadastro()
{
    // Switching the data panel off can take the focus from a field inside it, so the guard keeps
    // that field's exit check from running.
    const FocoProgramado programado(*this);
    ui->PnlCadastro->setEnabled(false);
    ui->BtnAlterar->setEnabled(true);
    ui->btnIncluir->setEnabled(true);
    ui->BtnExcluir->setEnabled(true);
    ui->BtnLimpar->setEnabled(false);
    ui->BtnAlterar->setText(kAlterar);
    ui->btnIncluir->setText(kIncluir);
    ui->PnlChave->setEnabled(true);
    ui->LblOperacao->hide();
}

void TFrmCadastroPadrao::ConfirmarInclusao() {}
void TFrmCadastroPadrao::ConfirmarAlteracao() {}
void TFrmCadastroPadrao::ExcluirRegistro() {}

bool TFrmCadastroPadrao::LocalizarChave(const QString &chave)
{
    // The default finds no key, for any input.
    Q_UNUSED(chave);
    return false;
}

void TFrmCadastroPadrao::AbrirLocalizar() {}

bool TFrmCadastroPadrao::btnIncluirClick() { return TratarBotao(ui->btnIncluir); }
bool TFrmCadastroPadrao::BtnAlterarClick() { return TratarBotao(ui->BtnAlterar); }
bool TFrmCadastroPadrao::BtnExcluirClick() { return TratarBotao(ui->BtnExcluir); }
void TFrmCadastroPadrao::BtnLimparClick() { LimparCadastro(); }

bool TFrmCadastroPadrao::TratarBotao(QPushButton *botao)
{
    // Example: Alterar is clicked while a field fails its exit check; the field reclaims the
    // focus, focusWidget() is the field, and the click returns false without touching any caption.
    if (focusWidget() != botao)
        return false;
    if (botao == ui->btnIncluir) {
        // The first click starts an inclusion and moves the focus to the key field; the second
        // click, with the caption now OK, confirms.
        if (botao->text() == kIncluir) {
            const FocoProgramado programado(*this);
            botao->setText(kOk);
            ui->BtnAlterar->setEnabled(false);
            ui->BtnExcluir->setEnabled(false);
            ui->BtnLimpar->setEnabled(true);
            ui->PnlCadastro->setEnabled(false);
            ui->PnlChave->setEnabled(true);
            ui->LblOperacao->setText(QStringLiteral("Incluindo registro ..."));
            ui->LblOperacao->show();
            ui->EdtChave->setFocus(Qt::OtherFocusReason);
        } else {
            ConfirmarInclusao();
        }
    } else if (botao == ui->BtnAlterar) {
        if (botao->text() == kAlterar) {
            {
                const FocoProgramado programado(*this);
                botao->setText(kOk);
                ui->btnIncluir->setEnabled(false);
                ui->BtnExcluir->setEnabled(false);
                ui->BtnLimpar->setEnabled(true);
                ui->PnlCadastro->setEnabled(true);
                ui->PnlChave->setEnabled(false);
                ui->LblOperacao->setText(QStringLiteral("Alterando registro ..."));
                ui->LblOperacao->show();
            }
            AbrirLocalizar();
        } else {
            ConfirmarAlteracao();
        }
    } else if (botao == ui->BtnExcluir) {
        // Excluir keeps no state of its own: every click that passes the focus check opens the
        // lookup.
        AbrirLocalizar();
    }
    return true;
}

void TFrmCadastroPadrao::keyPressEvent(QKeyEvent *event)
{
    // Only the close box and "Sair" close the window.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps QDialog from turning Escape into reject().
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
