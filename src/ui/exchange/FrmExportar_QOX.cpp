#include "ui/exchange/FrmExportar_QOX.h"
#include "ui/exchange/PastaDaTroca.h"
#include "ui_FrmExportar_QOX.h"

#include "ui/app/FrmBackupRestore.h"
#include "ui/reports/Visualizacao.h"
#include "ui/widgets/ArvorePastas.h"
#include "ui/widgets/ProgressoJanela.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/exchange/Export.h"
#include "core/reports/ProtocolReport.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>
#include <QValidator>
#include <stdexcept>

namespace {

// QOX.INI keeps the folder of the last export.
const QString kChavePasta = QStringLiteral("EXP");

const QString kTextoStatus = QStringLiteral("Informe o drive/pasta e nome do arquivo    ESC - Saida");

constexpr int kLargura = 440;
constexpr int kAltura = 440;
constexpr int kTamanhoNome = 6;

// What the operator types of the file name: letters A to Z and digits, upper
// case, at most six. Anything else typed or pasted is dropped, so a pasted
// "ab-12" arrives as "AB12" instead of being refused.
class ValidadorNomeArquivo : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        QString mantido;
        int novaPosicao = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar ch = input.at(i);
            const char16_t u = ch.unicode();
            if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
                mantido.append(ch.toUpper());
            else if (i < pos)
                --novaPosicao;
        }
        if (mantido.size() > kTamanhoNome && mantido.size() == input.size())
            return Invalid;  // a character typed into a full field
        input = mantido.left(kTamanhoNome);
        pos = qMin(novaPosicao, int(input.size()));
        return Acceptable;
    }
};

}  // namespace

TFrmExportar_QOX::TFrmExportar_QOX(app::DmPrincipal &dm, const app::Session &session, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmExportar_QOX>())
{
    ui->setupUi(this);
    setFixedSize(kLargura, kAltura);

    auto *status = new QLabel(kTextoStatus, ui->StatusBar1);
    status->setObjectName(QStringLiteral("LblStatus"));
    ui->StatusBar1->addWidget(status, 1);

    ui->LblAguarde->hide();
    ui->EdtNomeArquivo->setValidator(new ValidadorNomeArquivo(ui->EdtNomeArquivo));
    ui->LblExtensao->setText(QStringLiteral(".") + exchange::ExtensaoArquivo(m_session.CompetenciaMovimento));

    m_pastas = PrepararArvorePastas(ui->DirectoryListBox1, [this](const QString &pasta) { m_pasta = pasta; });
    definirPasta(PastaLembrada(m_dm, kChavePasta));

    m_backup = [this] {
        TFrmBackupRestore janela(m_dm, this);
        janela.permitirRestauracao(false);
        janela.exec();
    };
    m_abrirProtocolo = [](const QString &arquivo) { QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo)); };

    connect(ui->BtnExportar, &QPushButton::clicked, this, &TFrmExportar_QOX::ExportarClick);
    connect(ui->BtnProtocolo, &QPushButton::clicked, this, &TFrmExportar_QOX::ProtocoloClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::close);
}

TFrmExportar_QOX::~TFrmExportar_QOX() = default;

void TFrmExportar_QOX::definirPasta(const QString &pasta)
{
    m_pasta = SelecionarPastaNaArvore(ui->DirectoryListBox1, m_pastas, pasta);
}

void TFrmExportar_QOX::ocupar(bool ocupado)
{
    m_exportando = ocupado;
    ui->BtnExportar->setEnabled(!ocupado);
    ui->BtnFechar->setEnabled(!ocupado);
    ui->BtnProtocolo->setEnabled(!ocupado && !m_protocolo.isEmpty());
}

void TFrmExportar_QOX::oferecerBackup()
{
    base::Message oferta;
    oferta.text = exchange::kMsgBackup;
    oferta.icon = base::Icon::Question;
    oferta.buttons = base::Buttons::YesNo;
    if (m_dm.notifier().show(oferta) == base::Answer::Yes && m_backup)
        m_backup();
}

void TFrmExportar_QOX::ExportarClick()
{
    if (m_exportando)
        return;
    exchange::PedidoExportacao pedido;
    pedido.pasta = m_pasta;
    pedido.nome = ui->EdtNomeArquivo->text();
    pedido.relogio = m_relogio;
    pedido.consistindo = [this](bool consistindo) {
        ui->LblAguarde->setVisible(consistindo);
        repaint();
    };
    pedido.antesDeGravar = [this] { oferecerBackup(); };

    ocupar(true);
    exchange::ResultadoExportacao r;
    {
        // The check and the writer move the same gauge, one after the other.
        ProgressoJanela progresso(ui->ProgressBar1);
        progresso.zerar();
        r = exchange::ExportarProducao(m_dm.connection(), m_dm.notifier(), m_session.CompetenciaMovimento, pedido,
                                       &progresso);
        if (r.concluido())
            progresso.completar();
    }
    ui->LblAguarde->hide();

    if (r.concluido()) {
        // The notice about psychosocial records and the success box were
        // shown by the export itself.
        m_protocolo = r.textoProtocolo;
        ocupar(false);
        ui->BtnFechar->setFocus();
        LembrarPasta(m_dm, kChavePasta, pedido.pasta);
        if (m_abrirProtocolo)
            m_abrirProtocolo(r.protocolo);
        return;
    }

    ocupar(false);
    base::Notifier &n = m_dm.notifier();
    // A file that could not be written says which and why (a full disk, a link).
    const QString motivo = r.motivo == exchange::GravacaoFalhou && !r.detalhe.isEmpty() ? u'\n' + r.detalhe : QString();
    if (r.recusado()) {
        // No to the question about records with errors comes back without a
        // message: the operator has already answered.
        if (!r.mensagem.isEmpty())
            base::MostrarMensagem(n, r.mensagem + motivo, QStringLiteral("AVISO"), 1);
        if (r.motivo == exchange::NomeInvalido)
            ui->EdtNomeArquivo->setFocus();
    } else if (r.motivo == exchange::ConsistenciaFalhou) {
        // A database failure was shown by the check; a stop asked for is said here.
        if (!r.mensagem.isEmpty())
            base::MostrarMensagem(n, r.mensagem, QStringLiteral("AVISO"), 1);
    } else {
        base::MostrarMensagem(n, exchange::kMsgNaoGerou + motivo, QStringLiteral("ERRO"), 2);
    }
}

void TFrmExportar_QOX::ProtocoloClick()
{
    if (m_protocolo.isEmpty())
        return;
    const QByteArray protocolo = m_protocolo;
    VisualizarRelatorio(
        this, reports::RelatorioProtocolo(), [protocolo] { return reports::FonteProtocolo(protocolo); },
        m_dm.notifier());
}

void TFrmExportar_QOX::closeEvent(QCloseEvent *e)
{
    // The window stays while an export runs.
    if (m_exportando) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFrmExportar_QOX::reject()
{
    if (!m_exportando)
        QDialog::reject();
}
