/*
 * Folder picker for where output is saved. The chosen folder lives in one function-local static,
 * shared by every instance for the life of the program. The tree starts on that folder, and OK, or
 * Esc, stores the selection back. Perguntar runs the window modally and gives nullopt only when
 * the window closes without accepting.
 */
#include "ui/reports/FrmSalvarDestino.h"
#include "ui_FrmSalvarDestino.h"

#include "ui/widgets/ArvorePastas.h"

#include <QDir>
#include <QKeyEvent>

namespace {

QString &pastaDoPrograma()
{
    static QString pasta;
    // The folder stays empty until DefinirPastaDestino first runs, and until then PastaDestino
    // answers the home folder.
    return pasta;
}

}  // namespace

TFrmSalvarDestino::TFrmSalvarDestino(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmSalvarDestino>())
{
    ui->setupUi(this);
    // The close box only: no help, no resizing buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Every selection in the tree updates m_pasta.
    m_pastas = PrepararArvorePastas(ui->DirectoryListBox1, [this](const QString &pasta) { m_pasta = pasta; });
    definirPasta(PastaDestino());
    connect(ui->BtnOK, &QPushButton::clicked, this, &TFrmSalvarDestino::accept);
}

TFrmSalvarDestino::~TFrmSalvarDestino() = default;

void TFrmSalvarDestino::definirPasta(const QString &pasta)
{
    m_pasta = SelecionarPastaNaArvore(ui->DirectoryListBox1, m_pastas, pasta);
}

QString TFrmSalvarDestino::PastaDestino()
{
    const QString &pasta = pastaDoPrograma();
    return pasta.isEmpty() ? QDir::cleanPath(QDir::homePath()) : pasta;
}

void TFrmSalvarDestino::DefinirPastaDestino(const QString &pasta)
{
    // Backslashes become slashes and ".." segments collapse, so "C:\Dados\..\Saida" is stored as
    // "C:/Saida".
    pastaDoPrograma() = QDir::cleanPath(QDir::fromNativeSeparators(pasta));
}

std::optional<QString> TFrmSalvarDestino::Perguntar(QWidget *parent)
{
    TFrmSalvarDestino janela(parent);
    if (janela.exec() != QDialog::Accepted)
        return std::nullopt;
    return janela.pastaSelecionada();
}

void TFrmSalvarDestino::accept()
{
    DefinirPastaDestino(m_pasta);
    QDialog::accept();
}

void TFrmSalvarDestino::keyPressEvent(QKeyEvent *e)
{
    // Esc answers "OK", as the one button of this window always did; only
    // the title bar's close box leaves without a folder.
    if (e->matches(QKeySequence::Cancel)) {
        ui->BtnOK->click();
        return;
    }
    QDialog::keyPressEvent(e);
}
