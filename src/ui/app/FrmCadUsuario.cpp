/*
 * Collects a name and a password with no checks of its own. "Gravar" simply accepts, and the
 * caller reads usuario() and senha() after exec() to store them.
 */
#include "ui/app/FrmCadUsuario.h"
#include "ui_FrmCadUsuario.h"

#include "ui/widgets/CamposTexto.h"

#include <QKeyEvent>

TFrmCadUsuario::TFrmCadUsuario(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmCadUsuario>())
{
    ui->setupUi(this);
    // The name field has 15 positions and the password field 6; both are prepared by
    // PrepararCampoMaiusculo.
    PrepararCampoMaiusculo(ui->EdtUsuario, 15);
    PrepararCampoMaiusculo(ui->EdtSenha, 6, true);
    connect(ui->BtnGravar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmCadUsuario::~TFrmCadUsuario() = default;

QString TFrmCadUsuario::usuario() const { return ui->EdtUsuario->text(); }
QString TFrmCadUsuario::senha() const { return ui->EdtSenha->text(); }

void TFrmCadUsuario::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter only moves focus, so it never accepts the dialog through a default button.
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
