/*
 * Window for the team import: it takes a ZIP path from the field or the chooser, and Enter or the
 * select button starts it. The import is tied to the session's processing month. It runs inside
 * executarImportacao with a gauge that can be stopped, and the base class's message shows its
 * result.
 */
#include "ui/reference/FrmImportaEquipe.h"
#include "ui/widgets/Teclado.h"
#include "ui_FrmImportaEquipe.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"

TFrmImportaEquipe::TFrmImportaEquipe(app::DmPrincipal &dm, app::Session &session, QWidget *parent)
    : TFrmPadraoPesquisa(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmImportaEquipe>())
{
    ui->setupUi(areaPesquisa());
    prepararImportacao();
    connect(ui->btnPesqArq, &QPushButton::clicked, this, [this] { escolherArquivoZip(ui->edtArq); });
    EnterInicia(ui->edtArq, btnSelecionar());
}

TFrmImportaEquipe::~TFrmImportaEquipe() = default;

void TFrmImportaEquipe::BtnSelecionarClick()
{
    const QString arquivo = ui->edtArq->text().trimmed();
    if (!confirmarImportacao(m_dm.notifier(), arquivo))
        return;

    // No label is passed, so only the gauge shows the progress.
    ProgressoJanela progresso(ui->Gauge1, nullptr, pedidoDeParada());
    const reference::ResultadoImportacao r = executarImportacao(m_dm.notifier(), [&] {
        return reference::ImportarEquipes(m_dm.connection(), arquivo, m_session.CompetenciaMovimento, &progresso);
    });
    progresso.zerar();

    mostrarImportacao(m_dm.notifier(), r, QStringLiteral("ARQUIVO IMPORTADO COM SUCESSO!"), QStringLiteral("SUCESSO"));
}
