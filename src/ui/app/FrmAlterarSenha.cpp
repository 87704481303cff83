/*
 * Collects a new password: Gravar accepts only a non-blank entry, and novaSenha returns the
 * field's text.
 */
#include "ui/app/FrmAlterarSenha.h"
#include "ui_FrmAlterarSenha.h"

#include "ui/widgets/CamposTexto.h"

TFrmAlterarSenha::TFrmAlterarSenha(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmAlterarSenha>())
{
    ui->setupUi(this);
    PrepararCampoMaiusculo(ui->EdtNovaSenha, 6, true);
    // An empty password is no change at all.
    connect(ui->BtnGravar, &QPushButton::clicked, this,
            [this] { ui->EdtNovaSenha->text().trimmed().isEmpty() ? reject() : accept(); });
    connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmAlterarSenha::~TFrmAlterarSenha() = default;

// The text comes back as typed, untrimmed; only Gravar's blank check trims it.
QString TFrmAlterarSenha::novaSenha() const { return ui->EdtNovaSenha->text(); }
