// The backup and restore window, driven offscreen over a scratch database.
#include "JanelasTeste.h"
#include "support/Backups.h"
#include "support/TestHome.h"

#include "core/app/Backup.h"
#include "ui/app/FrmBackupRestore.h"

#include <QDir>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using base::Answer;

namespace {

// Answers the window's file dialogs with `arquivo` (empty: cancelled),
// noting each dialog's title and filters.
struct Escolhas {
    // Every dialog the window opens is answered with this path, and the window gets back exactly
    // what is stored here.
    QString arquivo;
    QStringList vistos;
    // The returned chooser captures this object by pointer, so the Escolhas must stay alive for as
    // long as the window may still open a dialog through it.
    TFrmBackupRestore::Escolha operator()()
    {
        return [this](QFileDialog &d) {
            // Each dialog adds one entry of the form "title|filter;filter", so the tests can
            // compare an entry whole or split it on '|' to look only at the title.
            vistos << d.windowTitle() + u'|' + d.nameFilters().join(u';');
            return arquivo;
        };
    }
};

}  // namespace

class TstBackupWindow : public QObject {
    Q_OBJECT

private slots:
    void nothingToBackUp();
    void cancelledSaveClosesTheWindow();
    void backupThenRestore();
    void cancelStopsTheRunningService_data();
    void cancelStopsTheRunningService();
};

// No data is seeded before the window opens, and the backup button is expected to be disabled; the
// seeded tests below expect it enabled. Turning restore off through permitirRestauracao(false)
// disables the restore button as well.
void TstBackupWindow::nothingToBackUp()
{
    TestHome home;
    TFrmBackupRestore janela(*home.dm);
    janela.permitirRestauracao(false);
    janela.show();
    // The size, title and tooltip are pinned exactly, so any change to the window's layout or
    // wording shows up here.
    QCOMPARE(janela.size(), QSize(474, 468));
    QCOMPARE(janela.windowTitle(), QStringLiteral("Backup e Restore do banco"));
    QVERIFY(!filho<QPushButton>(&janela, "btnBackup")->isEnabled());
    QVERIFY(!filho<QPushButton>(&janela, "btnRestaure")->isEnabled());
    QCOMPARE(filho<QPushButton>(&janela, "BtnFechar")->toolTip(), QStringLiteral("Fechar Formulário"));
}

void TstBackupWindow::cancelledSaveClosesTheWindow()
{
    TestHome home;
    SemearParaBackup(home.db());
    TFrmBackupRestore janela(*home.dm);
    janela.show();
    auto *backup = filho<QPushButton>(&janela, "btnBackup");
    QVERIFY(backup->isEnabled());
    Escolhas escolhas;
    // The chooser has to be installed before the click, so that the window asks Escolhas for a
    // path instead of showing a real file dialog.
    janela.definirEscolha(escolhas());
    // With an empty path the chooser behaves like a cancelled dialog.
    backup->click();
    // Exactly one dialog was shown, with two filters. The bracketed letter pairs let either case
    // of the extension match.
    QCOMPARE(escolhas.vistos, QStringList{"Digite um nome de arquivo para backup|Backup de Banco de Dados FireBird "
                                          "(*.[Gg][Bb][Kk]);Backup de Banco de Dados FireBird (*.[Gg][Dd][Kk])"});
    QCOMPARE(home.notifier.texts().last(), QStringLiteral("BACKUP/RESTORE CANCELADO!"));
    QCOMPARE(home.notifier.messages.last().caption, QStringLiteral("AVISO"));
    QCOMPARE(home.notifier.messages.last().icon, base::Icon::Warning);
    // The warning about network drives came first.
    QVERIFY(home.notifier.texts().first().startsWith("Atenção : Esta mensagem NÃO É UM ERRO!"));
    // The first message must be the network-drive warning and the last the cancel notice, so at
    // least two messages were shown. A cancelled save also hides the window.
    QVERIFY(!janela.isVisible());
}

void TstBackupWindow::backupThenRestore()
{
    TestHome home;
    db::Connection &c = home.db();
    SemearParaBackup(c);
    // This snapshot of the seeded tables is what the restore at the end must bring back.
    const QMap<QString, QString> semeado = ImpressaoDasTabelas(c);
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("janela.GBK");
    {
        // The window lives in its own scope, so it is destroyed before the restore window is
        // built.
        TFrmBackupRestore janela(*home.dm);
        janela.show();
        Escolhas escolhas{arquivo, {}};
        janela.definirEscolha(escolhas());
        filho<QPushButton>(&janela, "btnBackup")->click();
        QCOMPARE(home.notifier.texts().last(), QStringLiteral("BACKUP/RESTORE CONCLUÍDO COM SUCESSO!"));
        QCOMPARE(home.notifier.messages.last().caption, QStringLiteral("SUCESSO"));
        QVERIFY(!janela.isVisible());
        QVERIFY(QFileInfo(arquivo).size() > 0);
        // After the backup, the remembered backup folder is the directory of the chosen file.
        QCOMPARE(QDir(app::PastaBackup(*home.dm)).absolutePath(), QDir(dir.path()).absolutePath());
    }
    // Both tables are emptied and committed, so a restore that does nothing would leave a zero
    // count behind and fail the final comparison.
    c.execute("DELETE FROM S_QOX_AD_ACOES");
    c.execute("DELETE FROM S_QOX_AD");
    c.commit();

    TFrmBackupRestore janela(*home.dm);
    janela.show();
    Escolhas escolhas{arquivo, {}};
    janela.definirEscolha(escolhas());
    auto *restaure = filho<QPushButton>(&janela, "btnRestaure");
    // No to the question: nothing is restored.
    home.notifier.script = {Answer::No};
    // The scripted No answers the restore confirmation, so the database must stay empty
    // afterwards.
    restaure->click();
    // The title is compared exactly as the window spells it.
    QCOMPARE(escolhas.vistos.first().section(u'|', 0, 0),
             QStringLiteral("Selecine o arquivo de Backup a ser restaurado"));
    QCOMPARE(home.notifier.messages.last().caption, QStringLiteral("Confirmar Restauração"));
    QVERIFY(!janela.restaurou());
    QCOMPARE(std::get<qint64>(home.db().scalar("SELECT COUNT(*) FROM S_QOX_AD")), 0);

    home.notifier.script = {Answer::Yes};
    restaure->click();
    QCOMPARE(home.notifier.texts().last(), QStringLiteral("RESTAURAÇÃO CONCLUÍDA COM SUCESSO!"));
    // After a restore the window stays open with its log filled, whereas a finished backup hides
    // the window.
    QVERIFY(janela.restaurou() && janela.isVisible());
    QVERIFY(!filho<QPlainTextEdit>(&janela, "Memo1")->toPlainText().isEmpty());
    QCOMPARE(ImpressaoDasTabelas(home.db()), semeado);
}

void TstBackupWindow::cancelStopsTheRunningService_data()
{
    // Each row runs the same cancellation once with a restore and once with a backup.
    QTest::addColumn<bool>("restaurar");
    QTest::newRow("restore") << true;
    QTest::newRow("backup") << false;
}

// Cancelar is there only while a service runs, and stops it: nothing is
// written, the database stays as it was and the window is usable again.
void TstBackupWindow::cancelStopsTheRunningService()
{
    QFETCH(bool, restaurar);
    TestHome home;
    db::Connection &c = home.db();
    SemearParaBackup(c);
    QTemporaryDir dir;
    // This file comes from the backup routine itself, not from the window, and is the source for
    // the restore row.
    const app::ResultadoBackup b = app::FazerBackup(*home.dm, dir.filePath("b.GBK"));
    QVERIFY2(b.concluido(), qPrintable(b.mensagem));
    c.execute("DELETE FROM S_QOX_AD_ACOES");
    c.commit();
    const QMap<QString, QString> antes = ImpressaoDasTabelas(c);
    const QStringList casa = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);

    TFrmBackupRestore janela(*home.dm);
    janela.show();
    auto *cancelar = filho<QPushButton>(&janela, "BtnCancelar");
    QCOMPARE(cancelar->text(), QStringLiteral("&Cancelar"));
    QVERIFY(cancelar->focusPolicy() & Qt::TabFocus);
    QVERIFY(!cancelar->isEnabled());
    // The restore row reads b.GBK. The backup row would write c.GBK, which must not exist
    // afterwards.
    Escolhas escolhas{restaurar ? b.arquivo : dir.filePath("c.GBK"), {}};
    janela.definirEscolha(escolhas());
    home.notifier.script = {Answer::Yes};
    // The window handles its events while the service runs: the operator's
    // click lands then.
    bool habilitadoDurante = false;
    QTimer::singleShot(0, cancelar, [&] {
        habilitadoDurante = cancelar->isEnabled() && !filho<QPushButton>(&janela, "BtnFechar")->isEnabled();
        cancelar->click();
    });
    filho<QPushButton>(&janela, restaurar ? "btnRestaure" : "btnBackup")->click();
    QVERIFY(habilitadoDurante);
    // On failure the whole message history is printed, joined by '|'.
    QVERIFY2(home.notifier.texts().last().endsWith(u'\n' + base::Interrompido::texto()),
             qPrintable(home.notifier.texts().join(u'|')));
    QVERIFY(!janela.restaurou() && janela.isVisible());
    QVERIFY(!cancelar->isEnabled());
    QVERIFY(filho<QPushButton>(&janela, "BtnFechar")->isEnabled());
    // Only the earlier backup remains in the folder: a stopped backup leaves no partial c.GBK.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"b.GBK"});
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), casa);
    QCOMPARE(ImpressaoDasTabelas(home.db()), antes);
}

QTEST_MAIN(TstBackupWindow)
#include "tst_backupwindow.moc"
