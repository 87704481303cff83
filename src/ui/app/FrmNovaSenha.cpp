/*
 * Changes the logged-in operator's password. Its three masked fields are passed with the session's
 * operator name to TrocarSenha. A failure is shown in the error box and any other result in an
 * "Aviso" box. The window closes only when the result reports it done.
 */
#include "ui/app/FrmNovaSenha.h"
#include "ui_FrmNovaSenha.h"

#include "ui/widgets/CamposTexto.h"

#include "core/app/DataModule.h"
#include "core/app/Operators.h"
#include "core/app/Session.h"
#include "core/db/Error.h"

#include <QKeyEvent>

TFrmNovaSenha::TFrmNovaSenha(app::DmPrincipal &dm, const app::Session &session, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmNovaSenha>())
{
    ui->setupUi(this);
    ui->LblUsuario->setText(session.OperadorAtual);
    // The old, new and confirmation fields share one preparation, so they all accept the same
    // six-position uppercase text.
    for (QLineEdit *campo : {ui->EdtSenhaAnterior, ui->EdtNovaSenha, ui->EdtConfirmacao})
        PrepararCampoMaiusculo(campo, 6, true);
    connect(ui->BtnGravar, &QPushButton::clicked, this, &TFrmNovaSenha::GravarClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmNovaSenha::~TFrmNovaSenha() = default;

void TFrmNovaSenha::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmNovaSenha::GravarClick()
{
    // All checks, such as a matching confirmation and a correct old password, are left to
    // TrocarSenha.
    const base::Resultado r = app::TrocarSenha(m_dm.connection(), m_session.OperadorAtual, ui->EdtSenhaAnterior->text(),
                                               ui->EdtNovaSenha->text(), ui->EdtConfirmacao->text());
    // The refusals are told in the same box as the success.
    if (r.falhou())
        base::MsgErro(m_dm.notifier(), r.mensagem);
    else
        base::MostrarMensagem(m_dm.notifier(), r.mensagem, QStringLiteral("Aviso"), 3);
    // Any result that is not concluido() keeps the window open for another try.
    if (r.concluido())
        accept();
}
