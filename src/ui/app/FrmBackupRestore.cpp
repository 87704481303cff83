/*
 * A dialog running the database backup and restore services synchronously, with the file picked
 * through a replaceable chooser. ProgressoMemo appends the service's lines to the log and pumps
 * events on every call, so the window keeps painting and Cancelar clicks land during the service,
 * setting m_cancelar, which the service reads through stopRequested. ocupar brackets each service
 * call: Cancelar on, Fechar and both actions off; closeEvent and reject refuse to close while
 * busy. Backup is enabled on each show only when app::ExisteAtendimento reports true; restaurou
 * tells the caller whether a restore succeeded.
 */
#include "ui/app/FrmBackupRestore.h"
#include "ui_FrmBackupRestore.h"

#include "core/app/Backup.h"
#include "core/app/DataModule.h"
#include "core/db/Error.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The service's lines in the log as they come; the window stays live while
// the service runs (its Cancelar among it), and Cancelar asks it to stop.
class ProgressoMemo : public base::Progress {
public:
    // Both pointers are borrowed; each ProgressoMemo lives on the stack for one service call only.
    ProgressoMemo(QPlainTextEdit *memo, const bool *cancelar) : m_memo(memo), m_cancelar(cancelar) {}
    void setText(const QString &text) override
    {
        if (!text.isEmpty())
            m_memo->appendPlainText(text);
        QCoreApplication::processEvents();
    }
    void setPosition(qint64) override { QCoreApplication::processEvents(); }
    bool stopRequested() override
    {
        QCoreApplication::processEvents();
        // Stops when the window's flag is set or when the base class's own stop request holds.
        return *m_cancelar || base::Progress::stopRequested();
    }

private:
    QPlainTextEdit *m_memo;
    const bool *m_cancelar;
};

// Backups carry either extension, in any letter case.
const QStringList kFiltrosBackup{QStringLiteral("Backup de Banco de Dados FireBird (*.[Gg][Bb][Kk])"),
                                 QStringLiteral("Backup de Banco de Dados FireBird (*.[Gg][Dd][Kk])")};
const QStringList kFiltrosRestore{QStringLiteral("Arquivo de backup (*.[Gg][Bb][Kk])"),
                                  QStringLiteral("Arquivo de backup (*.[Gg][Dd][Kk])")};

const QString kAvisoBackup =
    QStringLiteral("Atenção : Esta mensagem NÃO É UM ERRO!, é apenas para avisa-lo que o Firebird PODE apresentar\n\r"
                   "problemas em unidades de rede e/ou unidade de diskettes\n\r"
                   "por isto utilize uma pasta em C: e em caso de uma rede multi-usuario, utilize a maquina SERVIDOR");

}  // namespace

TFrmBackupRestore::TFrmBackupRestore(app::DmPrincipal &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TFrmBackupRestore>())
{
    ui->setupUi(this);
    // Centred on the primary screen's available area when a screen exists.
    setFixedSize(474, 468);
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    connect(ui->btnBackup, &QPushButton::clicked, this, &TFrmBackupRestore::btnBackupClick);
    connect(ui->btnRestaure, &QPushButton::clicked, this, &TFrmBackupRestore::btnRestaureClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->BtnCancelar, &QPushButton::clicked, this, &TFrmBackupRestore::btnCancelarClick);
    // The default chooser runs the dialog modally and gives the first selected file, or empty on
    // cancel or no selection.
    m_escolha = [](QFileDialog &d) {
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };
}

TFrmBackupRestore::~TFrmBackupRestore() = default;

void TFrmBackupRestore::permitirRestauracao(bool permitir)
{
    // Kept apart from the button, because ocupar(false) re-enables restore from this flag rather
    // than from the button's earlier state.
    m_restauracaoPermitida = permitir;
    ui->btnRestaure->setEnabled(permitir);
}

void TFrmBackupRestore::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // An empty production database is not backed up.
    try {
        // Checked again on every show; a database error leaves backup off and shows the engine's
        // text.
        ui->btnBackup->setEnabled(app::ExisteAtendimento(m_dm.connection()));
    } catch (const db::DbError &erro) {
        ui->btnBackup->setEnabled(false);
        base::MsgErro(m_dm.notifier(), erro.text());
    }
}

// m_cancelar is reset both when a service starts and when it ends, so a stale Cancelar cannot stop
// the next run.
void TFrmBackupRestore::ocupar(bool ocupado)
{
    m_ocupado = ocupado;
    m_cancelar = false;
    ui->BtnCancelar->setEnabled(ocupado);
    if (ocupado)
        ui->BtnCancelar->setFocus();
    ui->BtnFechar->setEnabled(!ocupado);
    // Freeing never turns backup back on: it was off while busy, so the callers restore it from
    // the state they saved before ocupar(true).
    ui->btnBackup->setEnabled(!ocupado && ui->btnBackup->isEnabled());
    ui->btnRestaure->setEnabled(!ocupado && m_restauracaoPermitida);
}

QString TFrmBackupRestore::escolherArquivo(bool salvar)
{
    QFileDialog dialogo(this,
                        salvar ? QStringLiteral("Digite um nome de arquivo para backup")
                               : QStringLiteral("Selecine o arquivo de Backup a ser restaurado"),
                        app::PastaBackup(m_dm));
    dialogo.setObjectName(salvar ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialogo.setAcceptMode(salvar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialogo.setFileMode(salvar ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialogo.setNameFilters(salvar ? kFiltrosBackup : kFiltrosRestore);
    // Appended when the typed name has no suffix.
    dialogo.setDefaultSuffix(QStringLiteral("GBK"));
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    return m_escolha(dialogo);
}

void TFrmBackupRestore::btnBackupClick()
{
    base::MostrarMensagem(m_dm.notifier(), kAvisoBackup, QStringLiteral("AVISO"), 1);
    const QString arquivo = escolherArquivo(true);
    // Cancelling the save dialog also turns backup off and closes the whole window.
    if (arquivo.isEmpty()) {
        ui->btnBackup->setEnabled(false);
        base::MostrarMensagem(m_dm.notifier(), QStringLiteral("BACKUP/RESTORE CANCELADO!"), QStringLiteral("AVISO"), 1);
        close();
        return;
    }
    // Read before ocupar(true), which turns the button off.
    const bool tinhaBackup = ui->btnBackup->isEnabled();
    ocupar(true);
    ProgressoMemo progresso(ui->Memo1, &m_cancelar);
    const app::ResultadoBackup r = app::FazerBackup(m_dm, arquivo, &progresso);
    ocupar(false);
    // A failed backup restores the button to its earlier state, so the operator may retry
    // elsewhere.
    if (!r.concluido()) {
        // Nothing was written: the operator may choose another place.
        ui->btnBackup->setEnabled(tinhaBackup);
        base::MsgErro(m_dm.notifier(), r.mensagem);
        return;
    }
    // After a successful backup the button stays off and the window closes.
    ui->btnBackup->setEnabled(false);
    base::MostrarMensagem(m_dm.notifier(), r.mensagem, QStringLiteral("SUCESSO"), 3);
    close();
}

void TFrmBackupRestore::btnRestaureClick()
{
    const QString arquivo = escolherArquivo(false);
    if (arquivo.isEmpty())
        return;
    if (base::MsgPergunta(m_dm.notifier(), QStringLiteral("Confirmar Restauração"),
                          QStringLiteral("Confirma a restauração do bakup"))
        != base::Answer::Yes)
        return;
    const bool tinhaBackup = ui->btnBackup->isEnabled();
    ocupar(true);
    ProgressoMemo progresso(ui->Memo1, &m_cancelar);
    const app::ResultadoRestauracao r = app::RestaurarBackup(m_dm, arquivo, &progresso);
    ocupar(false);
    // Backup's earlier state comes back whether the restore succeeded or not.
    ui->btnBackup->setEnabled(tinhaBackup);
    if (!r.concluido()) {
        base::MsgErro(m_dm.notifier(), r.mensagem);
        return;
    }
    // Set only on success, for the caller to read through restaurou.
    m_restaurou = true;
    base::MostrarMensagem(m_dm.notifier(), r.mensagem, QStringLiteral("SUCESSO"), 3);
}

void TFrmBackupRestore::btnCancelarClick()
{
    // Only flags the request; the service stops when it next calls stopRequested, and the disabled
    // button keeps repeated clicks out.
    if (!m_ocupado)
        return;
    m_cancelar = true;
    ui->BtnCancelar->setEnabled(false);
    ui->Memo1->appendPlainText(QStringLiteral("INTERROMPENDO..."));
}

void TFrmBackupRestore::closeEvent(QCloseEvent *e)
{
    // Not while a service runs.
    if (m_ocupado) {
        // Closing is refused until the service returns and ocupar(false) runs.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFrmBackupRestore::reject()
{
    // Esc while a service runs is Cancelar.
    if (m_ocupado)
        btnCancelarClick();
    else
        QDialog::reject();
}
