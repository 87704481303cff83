/*
 * Fills the About dialog with the version from the shared constant and a fixed text about the
 * program and where to get support, and makes its close button accept the dialog.
 */
#include "ui/app/FrmSobre.h"
#include "ui_FrmSobre.h"

#include "core/app/DataModule.h"

TFrmSobre::TFrmSobre(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmSobre>())
{
    ui->setupUi(this);
    ui->Version->setText(app::kVersaoPrograma);
    ui->Comments->setPlainText(
        QStringLiteral("Registro das ações ambulatoriais de saúde: atenção domiciliar e atendimento psicossocial.\n"
                       "\n"
                       "Suporte: procure a equipe de informática da sua secretaria de saúde, informando a versão "
                       "acima e a mensagem exibida pelo sistema."));
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmSobre::~TFrmSobre() = default;
