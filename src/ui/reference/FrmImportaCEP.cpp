/*
 * Window for the postal-code import: the path is typed or picked with a ZIP chooser, and Enter in
 * the field starts the import. BtnSelecionarClick asks for confirmation, runs
 * reference::ImportarCep through the base class's executarImportacao with a gauge that honours the
 * stop request, and then shows the outcome.
 */
#include "ui/reference/FrmImportaCEP.h"
#include "ui/widgets/Teclado.h"
#include "ui_FrmImportaCEP.h"

#include "core/app/DataModule.h"

#include <QLabel>

TFrmImportaCEP::TFrmImportaCEP(app::DmPrincipal &dm, QWidget *parent)
    : TFrmPadraoPesquisa(parent), m_dm(dm), ui(std::make_unique<Ui::TFrmImportaCEP>())
{
    ui->setupUi(areaPesquisa());
    prepararImportacao();
    connect(ui->btnPesqArq, &QPushButton::clicked, this, [this] { escolherArquivoZip(ui->edtArq); });
    EnterInicia(ui->edtArq, btnSelecionar());
}

TFrmImportaCEP::~TFrmImportaCEP() = default;

void TFrmImportaCEP::BtnSelecionarClick()
{
    const QString arquivo = ui->edtArq->text().trimmed();
    if (!confirmarImportacao(m_dm.notifier(), arquivo))
        return;

    // Label3 shows only while the old table is being deleted.
    ProgressoJanela progresso(ui->Gauge1, ui->Label3, pedidoDeParada());
    const reference::ResultadoImportacao r = executarImportacao(
        m_dm.notifier(), [&] { return reference::ImportarCep(m_dm.connection(), arquivo, &progresso); });
    // The gauge is emptied after the run, whatever its outcome.
    progresso.zerar();

    mostrarImportacao(m_dm.notifier(), r, QStringLiteral("ARQUIVO IMPORTADO COM SUCESSO!"), QStringLiteral("SUCESSO"));
}
