#include "ui/app/FrmSenha.h"
#include "ui_FrmSenha.h"

#include "ui/widgets/CamposTexto.h"

#include "core/app/DataModule.h"
#include "core/app/Operators.h"
#include "core/db/Error.h"

#include <QKeyEvent>
#include <QTimer>

TFrmSenha::TFrmSenha(app::DmPrincipal &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TFrmSenha>())
{
    ui->setupUi(this);
    ui->Version->setText(QStringLiteral("VERSÃO: ") + app::kVersaoPrograma);
    PrepararCampoMaiusculo(ui->USERNAME, 15);
    PrepararCampoMaiusculo(ui->PASSWORD, 6, true);
}

TFrmSenha::~TFrmSenha() = default;

void TFrmSenha::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->USERNAME->clear();
    ui->PASSWORD->clear();
    ui->USERNAME->setFocus();
}

void TFrmSenha::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        if (!ui->PASSWORD->text().isEmpty())
            verificar();
        return;
    case Qt::Key_Escape:
        ui->PASSWORD->setFocus();
        reject();
        return;
    default: QDialog::keyPressEvent(event);
    }
}

void TFrmSenha::verificar()
{
    app::ResultadoLogin r;
    try {
        r = app::VerificarLogin(m_dm.connection(), ui->USERNAME->text(), ui->PASSWORD->text());
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
        return;
    }
    if (r == app::ResultadoLogin::Ok) {
        m_falhas = 0;
        m_usuario = app::NormalizarUsuario(ui->USERNAME->text());
        m_senhaInicial = app::UsaSenhaInicialDoMestre(m_usuario, ui->PASSWORD->text());
        ui->MS1->clear();
        accept();
        return;
    }

    ui->MS1->setText(app::TextoLogin(r));
    QLineEdit *campo = r == app::ResultadoLogin::UsuarioNaoCadastrado ? ui->USERNAME : ui->PASSWORD;
    // Each failure in a row shuts the fields a little longer; the window keeps
    // painting meanwhile, so the delay runs on a timer, not a sleep.
    const int atraso = app::AtrasoAposFalhas(++m_falhas);
    if (atraso <= 0) {
        campo->setFocus();
        return;
    }
    ui->USERNAME->setEnabled(false);
    ui->PASSWORD->setEnabled(false);
    QTimer::singleShot(atraso, this, [this, campo] {
        ui->USERNAME->setEnabled(true);
        ui->PASSWORD->setEnabled(true);
        campo->setFocus();
    });
}
