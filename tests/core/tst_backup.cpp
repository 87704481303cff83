/*
 * Exercises taking and restoring backups of the program's database through FazerBackup and
 * RestaurarBackup. Each test builds its own TestHome, seeds it with SemearParaBackup and
 * fingerprints every table with ImpressaoDasTabelas. It then checks that a good backup comes back
 * whole, and that a bad one is refused. After a refusal the live data, the connection and the
 * folder listing must match the fingerprint and file list taken before the call. Backups come from
 * the home's manager or, for databases of something else, straight from the backup service.
 */
#include "support/Backups.h"
#include "support/CareRecords.h"
#include "support/TestHome.h"

#include "core/app/Backup.h"
#include "core/app/Control.h"
#include "core/app/Leftovers.h"
#include "core/app/Operators.h"
#include "core/app/Schema.h"
#include "core/base/IniFile.h"
#include "core/db/Services.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace app;

namespace {

// Lists regular and hidden files sorted by name, so a test can compare a folder's whole contents,
// leftovers of a swap included, with an exact list.
QStringList arquivosDe(const QString &pasta) { return QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// Returns the whole file, or an empty array when it cannot be opened, so a missing file reads the
// same as an empty one.
QByteArray ler(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open marks the test failed, but QVERIFY returns only from this helper, so the caller
// goes on.
void gravar(const QString &arquivo, const QByteArray &dados)
{
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

// Returns the path FazerBackup reports, or an empty string after logging its message when the
// backup did not finish, so callers check for emptiness.
QString backupDe(TestHome &home, const QString &pasta, const QString &nome = QStringLiteral("b.GBK"))
{
    const ResultadoBackup b = FazerBackup(*home.dm, QDir(pasta).filePath(nome));
    if (!b.concluido())
        qWarning("%s", qPrintable(b.mensagem));
    return b.concluido() ? b.arquivo : QString();
}

}  // namespace

class TstBackup : public QObject {
    Q_OBJECT

private slots:
    void roundTrip();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void newerOrForeignOrFailingUpgradeKeepsTheLiveDatabase();
    void onlyAWholeDatabaseIsRestored_data();
    void onlyAWholeDatabaseIsRestored();
    void olderBackupComesBackCurrent();
    void failedBackupKeepsAnEarlierOne();
};

// Backs up seeded data, damages it, restores, and expects the fingerprint, the result fields and
// the control name back as they were.
void TstBackup::roundTrip()
{
    TestHome home;
    db::Connection &c = home.db();
    SemearParaBackup(c);
    const QMap<QString, QString> semeado = ImpressaoDasTabelas(c);
    QTemporaryDir dir;
    const QString arquivo = backupDe(home, dir.path());
    QVERIFY(!arquivo.isEmpty());
    QVERIFY(QFileInfo(arquivo).size() > 0);
    // Only the backup is left in its folder, and the folder is remembered.
    QCOMPARE(arquivosDe(dir.path()), QStringList{"b.GBK"});
    // The folder of the last backup must be remembered; both sides are made absolute so relative
    // or differently written paths still compare equal.
    QCOMPARE(QDir(PastaBackup(*home.dm)).absolutePath(), QDir(dir.path()).absolutePath());

    // Both rows and the processing month change, so the restore must bring back each; the month
    // taken into the backup is 202401.
    c.execute("DELETE FROM S_QOX_AD_ACOES");
    c.execute("DELETE FROM S_QOX_AD");
    c.execute("UPDATE S_CTR SET CTR_MVM = '202402'");
    c.commit();
    // Guards the test: if the damage left the fingerprint unchanged, the comparison after the
    // restore would prove nothing.
    QVERIFY(ImpressaoDasTabelas(c) != semeado);

    const ResultadoRestauracao r = RestaurarBackup(*home.dm, arquivo);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QCOMPARE(r.mensagem, QStringLiteral("RESTAURAÇÃO CONCLUÍDA COM SUCESSO!"));
    QCOMPARE(r.versao, kVersaoEsquema);
    QCOMPARE(r.competencia, QStringLiteral("202401"));
    QVERIFY(home.db().isConnected());
    QCOMPARE(ImpressaoDasTabelas(home.db()), semeado);
    QCOMPARE(LerControle(home.db()).nome.trimmed(), QStringLiteral("SEC. DE SAÚDE DE SÃO JOÃO"));
    // The replaced database stays beside the new one, named for this process,
    // until the next start; nothing else of the swap is left.
    const QStringList bancos = arquivosDe(home.path()).filter(".GDB");
    // Sorted by name, the live file comes before its suffixed copy, so exactly two names mean the
    // live database plus one kept previous copy.
    QCOMPARE(bancos.size(), 2);
    QCOMPARE(bancos[0], QStringLiteral("Quiral.GDB"));
    // The kept copy carries this process id and a hexadecimal suffix after "anterior".
    QVERIFY2(QRegularExpression(QStringLiteral("^Quiral\\.GDB\\.anterior-%1-[0-9a-f]+$").arg(getpid()))
                 .match(bancos[1])
                 .hasMatch(),
             qPrintable(bancos[1]));
    QVERIFY(QFileInfo(home.path() + u'/' + bancos[1]).size() > 0);
    QVERIFY(RemoverBancosAnteriores(*home.dm).isEmpty());
}

// Case numbers for the switch below: 3 writes nothing, so the chosen file does not exist, and 4
// points the restore at the live database itself.
void TstBackup::badFilesAreRefused_data()
{
    QTest::addColumn<int>("caso");
    QTest::newRow("truncated") << 0;
    QTest::newRow("random bytes") << 1;
    QTest::newRow("empty") << 2;
    QTest::newRow("missing") << 3;
    QTest::newRow("the database itself") << 4;
}

void TstBackup::badFilesAreRefused()
{
    QFETCH(int, caso);
    TestHome home;
    db::Connection &c = home.db();
    SemearParaBackup(c);
    QTemporaryDir dir;
    const QString bom = backupDe(home, dir.path());
    const QByteArray dados = ler(bom);
    const QString ruim = dir.filePath("ruim.GBK");
    switch (caso) {
    // Keeps the first half, e.g. 1000 bytes of a 2000-byte backup.
    case 0: gravar(ruim, dados.left(dados.size() / 2)); break;
    case 1: {
        // 200000 random bytes; converting to char keeps the low 8 bits of each 32-bit draw.
        QByteArray lixo(200000, '\0');
        for (char &b : lixo)
            b = char(QRandomGenerator::global()->generate());
        gravar(ruim, lixo);
        break;
    }
    case 2: gravar(ruim, {}); break;
    // Cases 3 and 4 write nothing, so ruim is never created.
    default: break;
    }
    const QString escolhido = caso == 4 ? QDir(home.path()).filePath("Quiral.GDB") : ruim;
    // Changes the live data after the good backup, so a restore that wrongly went ahead would show
    // in the fingerprint.
    c.execute("DELETE FROM S_QOX_AD_ACOES");
    c.commit();
    const QMap<QString, QString> antes = ImpressaoDasTabelas(c);
    // Taken so a refused restore is seen to leave no temporary or renamed file behind.
    const QStringList arquivos = arquivosDe(home.path());

    QElapsedTimer t;
    t.start();
    const ResultadoRestauracao r = RestaurarBackup(*home.dm, escolhido);
    // Refusal must come within 30 seconds, even for random bytes.
    QVERIFY(t.elapsed() < 30000);
    QVERIFY(r.recusado());
    QCOMPARE(r.motivo, int(BackupRecusado));
    // Every refusal starts with the common failure line, then a newline, then the reason.
    QVERIFY2(r.mensagem.startsWith(kRestauracaoNaoConcluida + u'\n'), qPrintable(r.mensagem));
    QVERIFY(home.db().isConnected());
    QCOMPARE(ImpressaoDasTabelas(home.db()), antes);
    QCOMPARE(arquivosDe(home.path()), arquivos);
}

// Three backups that must be refused without touching the live file: one marked with a newer
// version, one of another database, and one whose upgrade fails.
void TstBackup::newerOrForeignOrFailingUpgradeKeepsTheLiveDatabase()
{
    TestHome home;
    db::Connection &c = home.db();
    SemearParaBackup(c);
    QTemporaryDir dir;
    const QMap<QString, QString> antes = ImpressaoDasTabelas(c);

    // Version 0999 is above the program's, so the refusal names it as newer.
    c.execute("UPDATE S_CTR SET CTR_TAB = '0999'");
    c.commit();
    const QString novo = backupDe(home, dir.path(), "novo.GBK");
    // One step of the upgrade fails on the restored file.
    c.execute("UPDATE S_CTR SET CTR_TAB = '0110'");
    c.commit();
    // This backup is taken while UPDATE on S_CTR fails and its version is 0110, so restoring it
    // needs an upgrade that hits the failure; the trigger drop and version reset that follow
    // change only the live database.
    FalharEm(c, "S_CTR", "UPDATE");
    const QString falha = backupDe(home, dir.path(), "falha.GBK");
    c.execute("DROP TRIGGER T_TESTE_UPDATE");
    c.commit();
    c.execute("UPDATE S_CTR SET CTR_TAB = :v", {{"v", TextoVersao(kVersaoEsquema)}});
    c.commit();

    // A database of something else.
    const QString alheio = dir.filePath("ALHEIO.GDB");
    {
        // A separate embedded database with one unrelated table, detached before the service reads
        // it.
        db::Connection outro;
        db::ConnectionParams p;
        p.database = alheio;
        p.embutido = true;
        outro.create(p);
        outro.execute("CREATE TABLE COISA (X INTEGER)");
        outro.commit();
        outro.detach();
    }
    db::ServiceParams sp;
    // Goes straight to the service, because FazerBackup works from the home's manager and its
    // database.
    db::BackupPorServico(sp, alheio, dir.filePath("alheio.GBK"));

    const struct {
        QString arquivo, motivo;
    } casos[] = {{novo, QStringLiteral("O BANCO DE DADOS ESTÁ NA VERSÃO 0999, MAIS NOVA QUE A DESTE PROGRAMA (%1).")
                            .arg(TextoVersao(kVersaoEsquema))},
                 {dir.filePath("alheio.GBK"), kNaoEDoSistema},
                 {falha, QString()}};
    // The failing upgrade's wording is not fixed, so an empty motivo skips the text check but
    // still requires refusal.
    for (const auto &k : casos) {
        const ResultadoRestauracao r = RestaurarBackup(*home.dm, k.arquivo);
        QVERIFY(r.recusado());
        if (!k.motivo.isEmpty())
            QCOMPARE(r.mensagem, kRestauracaoNaoConcluida + u'\n' + k.motivo);
        QCOMPARE(ImpressaoDasTabelas(home.db()), antes);
        // Only the live file remains; a refused restore keeps no previous copy.
        QCOMPARE(arquivosDe(home.path()).filter(".GDB"), QStringList{"Quiral.GDB"});
    }
}

// Each reason is a message prefix; the first ends mid-sentence because the list of missing columns
// that follows can vary.
void TstBackup::onlyAWholeDatabaseIsRestored_data()
{
    // What is done to a good database before its backup is taken (none: a
    // database of something else whose only table is S_CTR), and the reason
    // the restore gives.
    QTest::addColumn<QStringList>("estrago");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("only S_CTR") << QStringList{}
                                << "O BANCO DE DADOS DO BACKUP NÃO TEM A ESTRUTURA DESTE PROGRAMA (FALTAM AS COLUNAS ";
    QTest::newRow("one column missing")
        << QStringList{"ALTER TABLE APLICAC DROP DESCRICAO"}
        << "O BANCO DE DADOS DO BACKUP NÃO TEM A ESTRUTURA DESTE PROGRAMA (FALTA A COLUNA APLICAC.DESCRICAO VARCHAR(40)).";
    QTest::newRow("column of another type")
        << QStringList{"ALTER TABLE S_CTR ALTER CTR_UF TYPE CHAR(20)"}
        << "O BANCO DE DADOS DO BACKUP NÃO TEM A ESTRUTURA DESTE PROGRAMA (FALTA A COLUNA S_CTR.CTR_UF VARCHAR(2)).";
    // The full-access row is replaced by one with a blank module, so no operator has every option.
    QTest::newRow("nobody has every right") << QStringList{"DELETE FROM ACESSO WHERE MODULO = 'TUDO'",
                                                           "INSERT INTO ACESSO VALUES ('QUIRAL', 'OPE', 'USU', ' ')"}
                                            << "NENHUM OPERADOR DO BACKUP TEM ACESSO A TODAS AS OPÇÕES DO SISTEMA.";
    // The operator with every right keeps its ACESSO row but loses its SYSUAF login, so it no
    // longer counts.
    QTest::newRow("the one with every right cannot log in")
        << QStringList{"DELETE FROM SYSUAF WHERE USERNAME = 'QUIRAL'"}
        << "NENHUM OPERADOR DO BACKUP TEM ACESSO A TODAS AS OPÇÕES DO SISTEMA.";
    // Month 13 is outside 01 to 12.
    QTest::newRow("month out of range") << QStringList{"UPDATE S_CTR SET CTR_MVM = '202413'"}
                                        << "A COMPETÊNCIA DE PROCESSAMENTO DO BACKUP (202413) NÃO É VÁLIDA.";
    QTest::newRow("no control row") << QStringList{"DELETE FROM S_CTR"} << kNaoEDoSistema;
}

void TstBackup::onlyAWholeDatabaseIsRestored()
{
    QFETCH(QStringList, estrago);
    QFETCH(QString, motivo);
    QTemporaryDir dir;
    QString arquivo = dir.filePath("b.GBK");
    // With no damage listed, a foreign database is built whose only table is S_CTR, holding
    // version 0112 and month 202406, so the control row reads well and only the structure check
    // can refuse it.
    if (estrago.isEmpty()) {
        const QString alheio = dir.filePath("ALHEIO.GDB");
        db::Connection outro;
        db::ConnectionParams p;
        p.database = alheio;
        p.embutido = true;
        outro.create(p);
        outro.execute("CREATE TABLE S_CTR (CTR_TAB CHAR(4), CTR_MVM CHAR(6))");
        outro.commit();
        outro.execute("INSERT INTO S_CTR VALUES ('0112', '202406')");
        outro.commit();
        outro.detach();
        db::BackupPorServico(db::ServiceParams{}, alheio, arquivo);
    } else {
        TestHome origem;
        SemearParaBackup(origem.db());
        // Each change is committed on its own before the backup is taken.
        for (const QString &sql : std::as_const(estrago)) {
            origem.db().execute(sql);
            origem.db().commit();
        }
        arquivo = backupDe(origem, dir.path());
        QVERIFY(!arquivo.isEmpty());
    }

    TestHome home;
    SemearParaBackup(home.db());
    const QMap<QString, QString> antes = ImpressaoDasTabelas(home.db());
    const QStringList arquivos = arquivosDe(home.path());
    const ResultadoRestauracao r = RestaurarBackup(*home.dm, arquivo);
    QVERIFY(r.recusado());
    QCOMPARE(r.motivo, int(BackupRecusado));
    QVERIFY2(r.mensagem.startsWith(kRestauracaoNaoConcluida + u'\n' + motivo), qPrintable(r.mensagem));
    // Named a few at a time, not the whole schema.
    QVERIFY(r.mensagem.size() < 600);
    // The live database is kept as it was, connected, and its operator logs in.
    QVERIFY(home.db().isConnected());
    QCOMPARE(ImpressaoDasTabelas(home.db()), antes);
    QCOMPARE(arquivosDe(home.path()), arquivos);
    // Both the master user and ANA must still log in with the initial master password after the
    // refusal.
    QCOMPARE(int(VerificarLogin(home.db(), kUsuarioMestre, SenhaMestreInicial())), int(ResultadoLogin::Ok));
    QCOMPARE(int(VerificarLogin(home.db(), "ANA", SenhaMestreInicial())), int(ResultadoLogin::Ok));

    // A good backup still takes its place afterwards.
    const QString bom = backupDe(home, dir.path(), "bom.GBK");
    // Rows are removed so the restore is seen to bring them back to the fingerprint taken earlier.
    home.db().execute("DELETE FROM S_QOX_AD_ACOES");
    home.db().commit();
    const ResultadoRestauracao b = RestaurarBackup(*home.dm, bom);
    QVERIFY2(b.concluido(), qPrintable(b.mensagem));
    QCOMPARE(ImpressaoDasTabelas(home.db()), antes);
}

void TstBackup::olderBackupComesBackCurrent()
{
    TestHome home;
    db::Connection &c = home.db();
    SemearParaBackup(c);
    // As a database of the previous version was.
    c.execute("DROP INDEX S_ERROS_QOX_RELATORIO");
    c.execute("UPDATE S_CTR SET CTR_TAB = '0110'");
    c.commit();
    QTemporaryDir dir;
    const QString antigo = backupDe(home, dir.path());
    // The live database returns to 0112 before restoring, and the restored one must report
    // kVersaoEsquema.
    c.execute("UPDATE S_CTR SET CTR_TAB = '0112'");
    c.commit();
    const ResultadoRestauracao r = RestaurarBackup(*home.dm, antigo);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QCOMPARE(r.versao, kVersaoEsquema);
    QVERIFY(home.dm->IndiceExiste("S_ERROS_QOX_RELATORIO"));
}

void TstBackup::failedBackupKeepsAnEarlierOne()
{
    TestHome home;
    SemearParaBackup(home.db());
    QTemporaryDir dir;
    const QString anterior = backupDe(home, dir.path());
    const QByteArray dados = ler(anterior);
    // A different backup folder is stored first, so a failed or refused backup can be seen not to
    // replace it.
    base::IniFile ini(home.dm->quiralIni());
    ini.load();
    ini.setValue("IB", "BACKUP", "/outra/pasta");
    ini.save();

    // The service fails: the database it is pointed at does not exist.
    home.dm->DefinirCaminhoBanco(home.path(), "NaoExiste.GDB");
    // The target is the existing backup; the failure must leave its bytes, the folder listing and
    // the stored folder unchanged.
    ResultadoBackup b = FazerBackup(*home.dm, anterior);
    QVERIFY(b.falhou());
    QVERIFY(b.mensagem.startsWith(kBackupNaoConcluido + u'\n'));
    QCOMPARE(ler(anterior), dados);
    QCOMPARE(arquivosDe(dir.path()), QStringList{"b.GBK"});
    QCOMPARE(PastaBackup(*home.dm), QStringLiteral("/outra/pasta"));

    // A folder that is a file, and the database itself: refused before anything.
    home.dm->DefinirCaminhoBanco(home.path());
    QVERIFY(home.dm->ConectarBanco());
    // The earlier backup is a regular file, so a path beneath it cannot be a folder.
    b = FazerBackup(*home.dm, anterior + "/dentro.GBK");
    QVERIFY(b.recusado());
    // Backing up onto the live database gives the fixed kBackupSobreOBanco reason.
    b = FazerBackup(*home.dm, QDir(home.path()).filePath("Quiral.GDB"));
    QCOMPARE(b.mensagem, kBackupNaoConcluido + u'\n' + kBackupSobreOBanco);
    QCOMPARE(PastaBackup(*home.dm), QStringLiteral("/outra/pasta"));
}

QTEST_GUILESS_MAIN(TstBackup)
#include "tst_backup.moc"
