/*
 * A dialog for choosing the folder of the database file: a folder tree drives m_pasta, and the
 * file list shows only names matching app::kArquivoBanco in any letter case. OK connects to the
 * chosen folder and saves it only once the connection works; Novo creates and fully upgrades a
 * database where none exists. Both change the module's connection, so restaurarConexao goes back
 * to the folder that was connected when the dialog opened, captured in the constructor. Cancela
 * ends the dialog with EncerrarPrograma.
 */
#include "ui/app/FrmCadBancoDados.h"
#include "ui/widgets/ArvorePastas.h"
#include "ui_FrmCadBancoDados.h"

#include "core/app/DataModule.h"
#include "core/app/Schema.h"
#include "core/app/Startup.h"
#include "core/db/Error.h"
#include "ui/app/FrmAjuda.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <optional>
#include <stdexcept>

TFrmCadBancoDados::TFrmCadBancoDados(app::DmPrincipal &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TFrmCadBancoDados>())
{
    ui->setupUi(this);
    setFixedSize(521, 459);
    // A fixed window: a title and a close button, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Every folder change in the tree updates m_pasta and relists the files.
    m_pastas = PrepararArvorePastas(ui->DirectoryListBox1, [this](const QString &pasta) {
        m_pasta = pasta;
        listarArquivos();
    });

    connect(ui->OK_BitBtn, &QPushButton::clicked, this, &TFrmCadBancoDados::OK_BitBtnClick);
    connect(ui->Novo_BitBtn, &QPushButton::clicked, this, &TFrmCadBancoDados::Novo_BitBtnClick);
    connect(ui->Cancela_BitBtn, &QPushButton::clicked, this, &TFrmCadBancoDados::Cancela_BitBtnClick);
    connect(ui->Ajuda_BitBtn, &QPushButton::clicked, this, &TFrmCadBancoDados::Ajuda_BitBtnClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::reject);

    // Captured before selecionarPasta and normalised as OK normalises, so the two can be compared.
    m_pastaInicial = app::NormalizarPasta(m_dm.settings().folder);
    m_conectadoInicial = m_dm.connection().isConnected();
    selecionarPasta(m_dm.settings().folder);
}

TFrmCadBancoDados::~TFrmCadBancoDados() = default;

void TFrmCadBancoDados::selecionarPasta(const QString &folder)
{
    // m_pasta takes the folder the tree actually selected, which SelecionarPastaNaArvore returns.
    m_pasta = SelecionarPastaNaArvore(ui->DirectoryListBox1, m_pastas, folder);
    listarArquivos();
}

void TFrmCadBancoDados::listarArquivos()
{
    ui->FileListBox1->clear();
    // Hidden files are listed too; the name match ignores case, so quiral.gdb also counts.
    const QStringList arquivos = QDir(m_pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &nome : arquivos)
        if (nome.compare(app::kArquivoBanco, Qt::CaseInsensitive) == 0)
            ui->FileListBox1->addItem(nome);
    // "Novo" only where there is no database yet.
    ui->Novo_BitBtn->setEnabled(ui->FileListBox1->count() == 0);
    // OK comes back here because Novo turns it off.
    ui->OK_BitBtn->setEnabled(true);
}

void TFrmCadBancoDados::OK_BitBtnClick()
{
    const QString pasta = m_pasta;
    // The folder in use: its connection stays as it is.
    if (m_conectadoInicial && app::NormalizarPasta(pasta) == m_pastaInicial) {
        base::Informar(m_dm.notifier(), QStringLiteral("Conexão correta!"));
        accept();
        return;
    }
    m_dm.DefinirCaminhoBanco(pasta);
    if (m_dm.ConectarBanco()) {
        // Remember the folder only once it is known to hold a working database.
        try {
            m_dm.GravarPastaBanco(pasta);
            // True only when a database was connected at opening; a first choice just goes on with
            // the new connection.
            m_pastaMudou = m_conectadoInicial;
            base::Informar(m_dm.notifier(),
                           m_pastaMudou ? QStringLiteral("Conexão correta!\n\nO Quiral será encerrado agora; ao ser "
                                                         "aberto de novo, trabalhará com o banco de dados desta pasta.")
                                        : QStringLiteral("Conexão correta!"));
        } catch (const std::exception &e) {
            base::MostrarErro(m_dm.notifier(), QString::fromLocal8Bit(e.what()));
            // If saving the folder fails, the earlier folder's connection comes back.
            restaurarConexao();
        }
    } else {
        base::MostrarErro(m_dm.notifier(),
                          QStringLiteral("ERRO ao conectar com o arquivo, tenha certeza de informar a pasta correta! "
                                         "veja se o Firebird esta sendo executado!")
                              + QLatin1Char('\n') + m_dm.lastError());
        restaurarConexao();
    }
    // The dialog accepts in every outcome, failures included.
    accept();
}

void TFrmCadBancoDados::restaurarConexao()
{
    // With no connection at opening there is nothing to return to; the connection stays as the
    // attempt left it.
    if (!m_conectadoInicial)
        return;
    m_dm.DefinirCaminhoBanco(m_pastaInicial);
    // A failed return is only reported; no other folder is tried.
    if (!m_dm.ConectarBanco())
        base::MostrarErro(m_dm.notifier(), m_dm.lastError());
}

void TFrmCadBancoDados::Novo_BitBtnClick()
{
    const QString pasta = m_pasta;
    const QString arquivo = app::NormalizarPasta(pasta) + app::kArquivoBanco;
    // Both stay off when the file already exists, until the next folder selection runs
    // listarArquivos.
    ui->Novo_BitBtn->setEnabled(false);
    ui->OK_BitBtn->setEnabled(false);

    // Checks the disk path as well as the list, which held only the names shown.
    if (QFileInfo::exists(arquivo) || ui->FileListBox1->count() > 0) {
        base::MostrarErro(m_dm.notifier(), QStringLiteral("Arquivo Quiral.GDB já existe!"));
        return;
    }
    try {
        app::CriarBanco(m_dm, pasta, std::nullopt);
        app::Schema schema(m_dm);
        schema.definirBancoNovo(true);
        // The new database gets every upgrade now, so it is complete when chosen.
        schema.ReestruturarBanco();
        schema.AtualizarBancoDeDados();
    } catch (const db::DbError &e) {
        base::MostrarErro(m_dm.notifier(),
                          QStringLiteral("Erro ao criar o Arquivo ") + arquivo + QLatin1Char('\n') + e.text());
    } catch (const std::exception &e) {
        base::MostrarErro(m_dm.notifier(), QStringLiteral("Erro ao criar o Arquivo ") + arquivo + QLatin1Char('\n')
                                               + QString::fromLocal8Bit(e.what()));
    }
    // The new database is made, not chosen: the program keeps working on
    // the one it had until OK picks another.
    restaurarConexao();
    listarArquivos();
    ui->OK_BitBtn->setEnabled(true);
}

void TFrmCadBancoDados::Cancela_BitBtnClick()
{
    base::Informar(m_dm.notifier(), QStringLiteral("O Sistema será encerrado!"));
    // A distinct result code, so the caller can tell ending the program from a plain close.
    done(EncerrarPrograma);
}

void TFrmCadBancoDados::Ajuda_BitBtnClick()
{
    TFrmAjuda ajuda(this);
    ajuda.exec();
}
