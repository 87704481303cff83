#include "ui/reference/FrmImportarKitXUF.h"
#include "ui/widgets/ArvorePastas.h"
#include "ui_FrmImportarKitXUF.h"

#include "ui/widgets/MostrarResultado.h"
#include "ui/widgets/ProgressoJanela.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/db/Error.h"
#include "core/reference/KitImport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

const QString kSemCompetencia = QStringLiteral("nao informado");

// The import's progress in the window: the kit's records in TOTAL_Gauge, the
// table title and the key of the row being stored in the panel. The import
// reports only a kit-wide count, so the file gauge just shows that a table
// is loading.
class KitProgress : public ProgressoJanela {
public:
    explicit KitProgress(Ui::TFrmImportarKitXUF &ui) : ProgressoJanela(ui.TOTAL_Gauge), m_ui(ui) {}

    // "title\nkey": the title of the table, then the key of the row; empty
    // when the load is over.
    void setText(const QString &text) override
    {
        const qsizetype quebra = text.indexOf(u'\n');
        const QString titulo = quebra < 0 ? text : text.left(quebra);
        const QString chave = quebra < 0 ? QString() : text.mid(quebra + 1);
        if (titulo != m_ui.Tabela_Label->text()) {
            m_ui.Tabela_Label->setText(titulo);
            m_ui.Arquivo_Gauge->setRange(0, 0);
        }
        m_ui.QUEX_Label->setText(chave);
        QCoreApplication::processEvents();
    }

    void terminar()
    {
        m_ui.Arquivo_Gauge->setRange(0, 1);
        m_ui.Arquivo_Gauge->setValue(1);
        completar();
    }

private:
    Ui::TFrmImportarKitXUF &m_ui;
};

// The hourglass for the length of the load, also when it stops early.
struct CursorEspera {
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { restaurar(); }
    void restaurar()
    {
        if (ativo)
            QApplication::restoreOverrideCursor();
        ativo = false;
    }
    bool ativo = true;
};

}  // namespace

TFrmImportarKitXUF::TFrmImportarKitXUF(app::DmPrincipal &dm, const app::Session &session, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmImportarKitXUF>())
{
    ui->setupUi(this);

    m_pastas = PrepararArvorePastas(ui->DirectoryListBox1, [this](const QString &pasta) {
        m_pasta = pasta;
        listarArquivos();
    });

    // A path can be typed or pasted; Enter goes there.
    connect(ui->EdtPasta, &QLineEdit::returnPressed, this, [this] {
        const QString pasta = ui->EdtPasta->text().trimmed();
        if (QFileInfo(pasta).isDir())
            selecionarPasta(pasta);
        else
            base::MostrarErro(m_dm.notifier(), QStringLiteral("A pasta %1 não existe.").arg(pasta));
    });
    connect(ui->Importa_BitBtn, &QPushButton::clicked, this, &TFrmImportarKitXUF::Importa_BitBtnClick);
    connect(ui->btnSair, &QPushButton::clicked, this, &TFrmImportarKitXUF::reject);
}

TFrmImportarKitXUF::~TFrmImportarKitXUF() = default;

void TFrmImportarKitXUF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TFrmImportarKitXUF::reject()
{
    if (!m_importando)
        QDialog::reject();
}

void TFrmImportarKitXUF::FormActivate()
{
    if (m_importando)
        return;
    // The last kit folder; one that has gone since falls back to the home.
    QString pasta = reference::LerPastaKit(m_dm.home());
    if (!QFileInfo(pasta).isDir())
        pasta = QFileInfo(m_dm.home()).isDir() ? m_dm.home() : QDir::rootPath();
    habilitarPasta(true);
    selecionarPasta(pasta);

    m_competencia = m_session.controle.exists ? m_session.CompetenciaMovimento : kSemCompetencia;
}

void TFrmImportarKitXUF::selecionarPasta(const QString &folder)
{
    m_pasta = SelecionarPastaNaArvore(ui->DirectoryListBox1, m_pastas, folder);
    listarArquivos();
}

void TFrmImportarKitXUF::listarArquivos()
{
    ui->Label2->setText(QDir::toNativeSeparators(m_pasta));
    ui->EdtPasta->setText(QDir::toNativeSeparators(m_pasta));
    ui->FileListBox1->clear();
    for (const QString &arquivo : reference::ListarArquivosKit(m_pasta))
        ui->FileListBox1->addItem(QFileInfo(arquivo).fileName());
    ui->Importa_BitBtn->setEnabled(!m_importando && ui->FileListBox1->isEnabled() && ui->FileListBox1->count() > 0);
}

void TFrmImportarKitXUF::habilitarPasta(bool habilitado)
{
    ui->EdtPasta->setEnabled(habilitado);
    ui->DirectoryListBox1->setEnabled(habilitado);
    ui->FileListBox1->setEnabled(habilitado);
    ui->Importa_BitBtn->setEnabled(habilitado && ui->FileListBox1->count() > 0);
}

void TFrmImportarKitXUF::Importa_BitBtnClick()
{
    // An empty month (a control row without one) is not refused: the load
    // then takes the kit's first procedure month.
    const QString competencia = m_competencia.trimmed();
    if (competencia == kSemCompetencia) {
        base::MostrarErro(m_dm.notifier(), QStringLiteral("Informe a Competência Atual!"));
        return;
    }
    const QString pasta = m_pasta;

    CursorEspera cursor;
    try {
        reference::GravarPastaKit(m_dm.home(), pasta);
    } catch (const std::exception &e) {
        // Only the next opening's starting folder is lost; the kit still loads.
        cursor.restaurar();
        base::MostrarErro(m_dm.notifier(), QString::fromLocal8Bit(e.what()));
    }
    // One load per showing: after a load the folder controls stay off.
    habilitarPasta(false);
    ui->btnSair->setEnabled(false);
    m_importando = true;

    KitProgress progress(*ui);
    reference::ResultadoImportacaoKit r;
    try {
        r = reference::ImportarKit(m_dm.connection(), pasta, competencia, &progress);
    } catch (const db::DbError &e) {
        r.falhar(e.text());
    } catch (const std::exception &e) {
        r.recusar(QString::fromLocal8Bit(e.what()));
    }
    m_importando = false;
    ui->btnSair->setEnabled(true);
    cursor.restaurar();

    if (r.concluido()) {
        progress.terminar();
        emit kitImportado(r.versaoKit);
    } else {
        // Nothing was loaded: another folder may be chosen at once.
        habilitarPasta(true);
    }
    CaixasResultado caixas;
    caixas.sucesso = QStringLiteral("Importação Concluida!");
    caixas.recusaEmCaixaDeErro = true;
    MostrarResultado(m_dm.notifier(), r, caixas);
}
