/*
 * Shows a list of error lines in a modal dialog that closes through its one Retornar button.
 */
#include "ui/registry/FrmErros.h"
#include "ui_FrmErros.h"

#include <QGuiApplication>
#include <QScreen>

TFrmErros::TFrmErros(const QStringList &linhas, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), ui(std::make_unique<Ui::TFrmErros>())
{
    ui->setupUi(this);
    ui->LstErros->addItems(linhas);
    connect(ui->BtnRetornar, &QPushButton::clicked, this, &QDialog::accept);
    ui->BtnRetornar->setFocus();
}

TFrmErros::~TFrmErros() = default;

QStringList TFrmErros::linhas() const
{
    // The lines are read back from the list widget rather than from a stored copy.
    QStringList out;
    for (int i = 0; i < ui->LstErros->count(); ++i)
        out << ui->LstErros->item(i)->text();
    return out;
}

void TFrmErros::Mostrar(const QStringList &linhas, QWidget *parent)
{
    // The lines are kept before the window opens and stay stored after exec() returns.
    s_ultimas = linhas;
    TFrmErros janela(linhas, parent);
    // Centred on the screen, whoever opened it.
    if (QScreen *tela = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect r = janela.frameGeometry();
        r.moveCenter(tela->availableGeometry().center());
        janela.move(r.topLeft());
    }
    janela.exec();
}
