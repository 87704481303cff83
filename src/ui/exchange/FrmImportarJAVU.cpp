/*
 * The window that imports a production file into the processing month: the operator picks a file
 * through a dialog whose answer comes from the replaceable m_escolha, the file's header is read
 * and shown, and only then does "Importar" run the importer on that path. m_arquivo is the state
 * the two steps share. It is set only when the header read succeeds and cleared when a later
 * choice fails, and the "Importar" button's enabled state follows it through ocupar. While an
 * import runs, m_importando makes the buttons, closing and Esc do nothing.
 */
#include "ui/exchange/FrmImportarJAVU.h"
#include "ui/exchange/PastaDaTroca.h"
#include "ui_FrmImportarJAVU.h"

#include "ui/widgets/CamposTexto.h"
#include "ui/widgets/ProgressoJanela.h"

#include "core/app/Control.h"
#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/db/Error.h"
#include "core/domain/ValueRules.h"
#include "core/exchange/Import.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <stdexcept>

namespace {

// QOX.INI keeps the folder of the last file chosen.
const QString kChavePasta = QStringLiteral("IMP");

// Production files are named AA*.*, written in any letter case.
const QStringList kFiltros{QStringLiteral("Arquivo QOX ([Aa][Aa]*.*)")};

}  // namespace

TFrmImportarJAVU::TFrmImportarJAVU(app::DmPrincipal &dm, const app::Session &session, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmImportarJAVU>())
{
    ui->setupUi(this);
    // primaryScreen can be null, and then the window stays where Qt placed it; otherwise
    // subtracting rect().center() puts the window's centre on the screen's available centre.
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());

    // Shown for the operator's reference only; nothing reads it.
    PrepararCampoDigitos(ui->edtCampoControle, 4);

    // The operator's answer through exec: a cancelled dialog and an accepted one with no selection
    // both give an empty path, which Seleciona_Arquivo takes as nothing chosen.
    m_escolha = [](QFileDialog &d) {
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };

    connect(ui->btnSelecionarArquivo, &QPushButton::clicked, this, &TFrmImportarJAVU::Seleciona_Arquivo);
    connect(ui->BtnImportar, &QPushButton::clicked, this, &TFrmImportarJAVU::BtnImportarClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::close);
}

TFrmImportarJAVU::~TFrmImportarJAVU() = default;

QString TFrmImportarJAVU::escolherArquivo()
{
    // Starts in the folder remembered under "IMP", or the home folder when none is remembered or
    // it no longer exists.
    QFileDialog dialogo(this, QStringLiteral("Selecionar Arquivo"), PastaLembrada(m_dm, kChavePasta));
    dialogo.setObjectName(QStringLiteral("OpenDialog1"));
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setNameFilters(kFiltros);
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    return m_escolha(dialogo);
}

void TFrmImportarJAVU::Seleciona_Arquivo()
{
    // Guards a call made while an import runs; ocupar also disables the button then.
    if (m_importando)
        return;
    const QString arquivo = escolherArquivo();
    if (arquivo.isEmpty())
        return;  // cancelled: the earlier choice stands
    // The folder is remembered before the header is read, so even a refused file sets the next
    // starting folder.
    LembrarPasta(m_dm, kChavePasta, QFileInfo(arquivo).absolutePath());

    const exchange::ArquivoEscolhido escolhido = exchange::LerArquivoEscolhido(arquivo);
    // The gauge left by an earlier import is reset and the new path shown, whatever the header
    // read gives.
    ui->ProgressBar1->setValue(0);
    ui->lblNomeArq->setText(QStringLiteral("Nome do Arquivo: ") + QDir::toNativeSeparators(arquivo));
    if (!escolhido.concluido()) {
        // An empty file or one without the header: the header labels keep
        // what they showed, but the earlier file is no longer the one to import.
        m_arquivo.clear();
        ui->BtnImportar->setEnabled(false);
        // A refused file is a warning; any other failure of the read is shown as an error.
        if (escolhido.recusado())
            base::MsgAviso(m_dm.notifier(), escolhido.mensagem);
        else
            base::MsgErro(m_dm.notifier(), escolhido.mensagem);
        return;
    }
    m_arquivo = arquivo;
    mostrarCabecalho(escolhido);
    ui->BtnImportar->setEnabled(true);
    ui->BtnImportar->setFocus();
}

void TFrmImportarJAVU::mostrarCabecalho(const exchange::ArquivoEscolhido &escolhido)
{
    // The labels show the file's text as it is (they are plain-text labels).
    ui->lblCompetencia->setText(QStringLiteral("Competência: ")
                                + app::FormatarCompetenciaAbreviada(escolhido.competencia));
    ui->lblRespNome->setText(QStringLiteral("Nome: ") + escolhido.nome);
    ui->lblRespSigla->setText(QStringLiteral("Sigla: ") + escolhido.sigla);
    ui->lblRespCNPJ->setText(QStringLiteral("CNPJ: ") + escolhido.cnpj);
    ui->lblSecretNome->setText(QStringLiteral("Nome: ") + escolhido.secretaria);
    ui->lblSecretOrgao->setText(QStringLiteral("Orgão (M)unicipal ou (E)stadual: ") + escolhido.orgao);
    ui->lblRegGravados->setText(QStringLiteral("Registros gravados: ") + QString::number(escolhido.linhas)
                                + QStringLiteral("  Data: ") + domain::DataParaDiaMesAno(escolhido.dataGeracao));
}

void TFrmImportarJAVU::ocupar(bool ocupado)
{
    m_importando = ocupado;
    ui->btnSelecionarArquivo->setEnabled(!ocupado);
    // After a run, "Importar" is re-enabled only when a file is chosen, so ending an import cannot
    // enable it for a file that failed the choice.
    ui->BtnImportar->setEnabled(!ocupado && !m_arquivo.isEmpty());
    ui->BtnFechar->setEnabled(!ocupado);
}

void TFrmImportarJAVU::BtnImportarClick()
{
    if (m_importando)
        return;
    base::Notifier &n = m_dm.notifier();
    // An empty m_arquivo means no file has passed the choice since the window opened or since the
    // last failed choice.
    if (m_arquivo.trimmed().isEmpty()) {
        base::MostrarMensagem(n, exchange::kMsgArquivoNaoSelecionado, QStringLiteral("AVISO"), 1);
        return;
    }

    ocupar(true);
    exchange::ResultadoImportacao r;
    {
        ProgressoJanela progresso(ui->ProgressBar1);
        progresso.zerar();
        // Building the importer sits inside the try too, so a database error raised while
        // constructing it reaches r just like one raised during the import.
        try {
            exchange::tClsImportar importador(m_dm.connection(), m_dm.params(), n, m_session.CompetenciaMovimento,
                                              &progresso);
            r = importador.ImportarArquivo(m_arquivo);
        } catch (const db::DbError &e) {
            r.falhar(e.text(), exchange::FalhaNaImportacao);
        }
        // Only a completed import fills the gauge; a failed one leaves it where it stopped.
        if (r.concluido())
            progresso.completar();
    }
    ocupar(false);

    // Done: the import has shown its summary (with the listing's name when
    // something was left out). The file stays chosen either way.
    if (r.concluido())
        return;
    // Only a refusal for SemKit is a warning; other refusals and every failure are shown as
    // errors.
    if (r.recusado() && r.motivo == exchange::SemKit)
        base::MsgAviso(n, r.mensagem);
    else
        base::MsgErro(n, r.mensagem);
}

void TFrmImportarJAVU::closeEvent(QCloseEvent *e)
{
    // The window stays while an import runs.
    if (m_importando) {
        // Ignoring the event keeps the window open while an import runs.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFrmImportarJAVU::reject()
{
    // Esc comes here, and it does nothing while an import runs.
    if (!m_importando)
        QDialog::reject();
}
