#include "ui/reports/Visualizacao.h"

#include "core/base/Notifier.h"
#include "core/db/Error.h"

#include <QCoreApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>

namespace {

// Pages and rows in a box whose "Cancelar" stops the painting.
class ProgressoCaixa : public base::Progress {
public:
    explicit ProgressoCaixa(QProgressDialog &caixa) : m_caixa(caixa) {}
    void setText(const QString &text) override
    {
        m_caixa.setLabelText(text);
        QCoreApplication::processEvents();
    }
    void setPosition(qint64) override { QCoreApplication::processEvents(); }
    bool stopRequested() override { return base::Progress::stopRequested() || m_caixa.wasCanceled(); }

private:
    QProgressDialog &m_caixa;
};

}  // namespace

bool VisualizarRelatorio(QWidget *pai, const reports::Relatorio &relatorio, const NovaFonte &fonte,
                         base::Notifier &notifier)
{
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setFullPage(true);
    impressora.setDocName(relatorio.titulo);
    QPrintPreviewDialog janela(&impressora, pai);
    janela.setObjectName(QStringLiteral("VisualizacaoRelatorio"));
    janela.setWindowTitle(relatorio.titulo);

    QProgressDialog caixa(QStringLiteral("Preparando o relatório..."), QStringLiteral("Cancelar"), 0, 0, pai);
    caixa.setObjectName(QStringLiteral("ProgressoRelatorio"));
    caixa.setWindowTitle(relatorio.titulo);
    caixa.setWindowModality(Qt::WindowModal);
    caixa.setMinimumDuration(0);
    caixa.setAutoClose(false);
    caixa.setAutoReset(false);

    bool parado = false;
    QString erro;
    QObject::connect(&janela, &QPrintPreviewDialog::paintRequested, &janela, [&](QPrinter *p) {
        caixa.reset();
        caixa.show();
        QCoreApplication::processEvents();
        ProgressoCaixa progresso(caixa);
        p->setFullPage(true);
        // Once the preview is up, this paints for a printer: a stop or a
        // failure aborts the job instead of printing half of it.
        const bool imprimindo = janela.isVisible();
        auto desistir = [p, imprimindo] {
            if (imprimindo)
                p->abort();
        };
        try {
            std::unique_ptr<reports::FonteDeLinhas> linhas = fonte();
            parado = reports::Imprimir(relatorio, *linhas, *p, &progresso, desistir).interrompida;
        } catch (const db::DbError &e) {
            erro = e.text();
        } catch (const std::exception &e) {
            erro = QString::fromLocal8Bit(e.what());
        }
        caixa.hide();
        if (imprimindo && !erro.isEmpty()) {
            base::MsgErro(notifier, erro);
            erro.clear();
        }
    });

    // The pages are painted when the preview is first made visible; it is made
    // so off screen, so that a stop or a failure never shows it.
    janela.setAttribute(Qt::WA_DontShowOnScreen, true);
    janela.setVisible(true);
    janela.setVisible(false);
    janela.setAttribute(Qt::WA_DontShowOnScreen, false);
    if (!erro.isEmpty()) {
        base::MsgErro(notifier, erro);
        return false;
    }
    if (parado)
        return false;
    if (auto *previa = janela.findChild<QPrintPreviewWidget *>())
        previa->setZoomMode(QPrintPreviewWidget::FitInView);
    janela.setWindowState(janela.windowState() | Qt::WindowMaximized);
    janela.exec();
    return true;
}
