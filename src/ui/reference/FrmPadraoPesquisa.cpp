/*
 * Provides the shared frame of the search and import windows and the steps their imports share.
 * prepararImportacao relabels the buttons, confirmarImportacao checks the path and asks to go on,
 * executarImportacao runs the import with "Importar" off, and mostrarImportacao reports the
 * result. While an import runs, m_importando and m_notificador let reject turn a close into a
 * single question. Its answer sets m_pararImportacao, which pedidoDeParada hands to the import.
 * Escape goes through BtnFecharClick, and Enter moves the focus instead of pressing a button.
 */
#include "ui/reference/FrmPadraoPesquisa.h"

#include "core/reference/TeamImports.h"
#include "ui_FrmPadraoPesquisa.h"

#include "ui/widgets/MostrarResultado.h"

#include "core/db/Error.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

TFrmPadraoPesquisa::TFrmPadraoPesquisa(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmPadraoPesquisa>())
{
    ui->setupUi(this);
    connect(ui->BtnSelecionar, &QPushButton::clicked, this, [this] { BtnSelecionarClick(); });
    connect(ui->BtnFechar, &QPushButton::clicked, this, [this] { BtnFecharClick(); });
}

TFrmPadraoPesquisa::~TFrmPadraoPesquisa() = default;

QWidget *TFrmPadraoPesquisa::areaPesquisa() const { return ui->areaPesquisa; }
QPushButton *TFrmPadraoPesquisa::btnSelecionar() const { return ui->BtnSelecionar; }
QPushButton *TFrmPadraoPesquisa::btnFechar() const { return ui->BtnFechar; }

void TFrmPadraoPesquisa::prepararImportacao()
{
    ui->BtnSelecionar->setText(QStringLiteral("Importar"));
    ui->BtnFechar->setText(QStringLiteral("&Sair"));
    // Custom hints with only the title hint give a title bar without the system menu or close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    if (!ui->areaPesquisa->windowTitle().isEmpty())
        setWindowTitle(ui->areaPesquisa->windowTitle());
}

bool TFrmPadraoPesquisa::confirmarImportacao(base::Notifier &notifier, const QString &arquivo)
{
    // A blank or whitespace-only path is refused with a notice before any question is asked.
    if (arquivo.trimmed().isEmpty()) {
        base::MostrarMensagem(notifier, QStringLiteral("ARQUIVO A SER IMPORTADO NÃO FOI INFORMADO!"),
                              QStringLiteral("AVISO"), 1);
        return false;
    }
    return base::PerguntarAviso(notifier, QStringLiteral("PROCESSO DEMORADO, DESEJA IMPORTAR?"));
}

void TFrmPadraoPesquisa::escolherArquivoZip(QLineEdit *campo)
{
    const QFileInfo atual(campo->text().trimmed());
    // An empty field opens the chooser at its default folder; otherwise it opens in the folder of
    // the typed path.
    const QString inicio = campo->text().trimmed().isEmpty() ? QString() : atual.absolutePath();
    const QString escolhido =
        QFileDialog::getOpenFileName(this, QString(), inicio, QStringLiteral("Documentos Zip (*.zip)"));
    // A cancelled chooser returns an empty string, and the field keeps its text.
    if (!escolhido.isEmpty())
        campo->setText(QDir::toNativeSeparators(escolhido));
}

void TFrmPadraoPesquisa::mostrarImportacao(base::Notifier &notifier, const reference::ResultadoImportacao &r,
                                           const QString &sucesso, const QString &tituloSucesso)
{
    if (r.recusado() && r.motivo == reference::kMotivoForaDaValidade)
        base::MsgAviso(notifier, r.mensagem);
    else
        MostrarResultado(notifier, r, {sucesso, tituloSucesso, true, true});
}

reference::ResultadoImportacao
TFrmPadraoPesquisa::executarImportacao(base::Notifier &notifier,
                                       const std::function<reference::ResultadoImportacao()> &importar)
{
    // Set before the import starts, so a close during it can ask its question through this
    // notifier.
    m_notificador = &notifier;
    ui->BtnSelecionar->setEnabled(false);
    m_importando = true;
    // Cleared here so that a stop chosen in an earlier run does not end this one.
    m_pararImportacao = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    reference::ResultadoImportacao r;
    try {
        r = importar();
    } catch (const db::DbError &e) {
        // A database error becomes a failure; any other std::exception becomes a refusal.
        r.falhar(e.text());
    } catch (const std::exception &e) {
        // An archive the import could not read (its message is UTF-8 like any other).
        r.recusar(QString::fromUtf8(e.what()));
    }
    // Reached after a normal return and after either catch, so the cursor and flags are restored
    // in each of those cases.
    QApplication::restoreOverrideCursor();
    m_importando = false;
    m_notificador = nullptr;
    // The import is all or nothing, so it may simply be tried again.
    ui->BtnSelecionar->setEnabled(true);
    return r;
}

void TFrmPadraoPesquisa::BtnSelecionarClick() { accept(); }

void TFrmPadraoPesquisa::BtnFecharClick() { reject(); }

void TFrmPadraoPesquisa::reject()
{
    // With no import running, this is an ordinary close.
    if (!m_importando) {
        QDialog::reject();
        return;
    }
    // A second close after the operator chose to stop, or one with no notifier, is ignored.
    if (m_pararImportacao || !m_notificador)
        return;
    // Asked once; the answer is read by the import at its next step.
    m_pararImportacao = base::MsgPergunta(*m_notificador, QStringLiteral("AVISO"),
                                          QStringLiteral("Deseja interromper a importação? Nada será gravado."))
                        == base::Answer::Yes;
}

void TFrmPadraoPesquisa::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape takes the same path as Fechar, so during an import the base version asks whether
        // to stop instead of closing.
        BtnFecharClick();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter never presses a button here: it only moves on.
        focusNextChild();
        event->accept();
        return;
    // Any other key keeps QDialog's own handling.
    default: QDialog::keyPressEvent(event);
    }
}
