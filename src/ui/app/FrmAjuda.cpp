/*
 * A help dialog telling the operator which folder to pick for the Quiral.GDB database file, with
 * an example path, and that Firebird must be installed or running; its one button closes it.
 */
#include "ui/app/FrmAjuda.h"
#include "ui_FrmAjuda.h"

TFrmAjuda::TFrmAjuda(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmAjuda>())
{
    ui->setupUi(this);
    ui->Memo1->setPlainText(
        QStringLiteral("Informe a pasta onde se encontra o arquivo Quiral.GDB.\n"
                       "\n"
                       "Esse arquivo é instalado junto com o sistema e guarda todos os dados da produção "
                       "registrada no Quiral.\n"
                       "\n"
                       "Exemplo: se o arquivo está em /home/usuario/Quiral/Quiral.GDB, selecione na árvore "
                       "de pastas a pasta /home/usuario/Quiral/ e confirme em \"OK\".\n"
                       "\n"
                       "Lembre-se: o Firebird precisa estar instalado neste computador (ou o servidor "
                       "Firebird configurado precisa estar em execução) para que o sistema acesse o banco."));
    // The only button accepts, so the dialog's result carries no choice.
    connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmAjuda::~TFrmAjuda() = default;
