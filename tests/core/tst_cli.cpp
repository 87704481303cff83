/*
 * Runs the command-line program as a child process against throwaway homes and checks its exit
 * codes, stdout, stderr and the files and database rows it leaves behind. `cli` starts the
 * executable named by QUIRAL_CLI, hands it the password through QUIRAL_PASSWORD and strips the
 * first-password warning from stderr. `executarSql`, `contar` and the support helpers open the
 * same database directly, to seed it before a run or to inspect it after one. Most tests begin
 * with `init` in a fresh QTemporaryDir, so each owns its database. attendanceExits instead shares
 * one prepared home across all its rows and undoes each row's SQL with a scope guard. Several
 * cases compare the files the CLI writes, byte for byte, with what the core's report functions
 * write for the same filter.
 */
#include "support/CareRecords.h"
#include "support/DbfWriter.h"
#include "support/Golden.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include "core/app/DataModule.h"
#include "core/app/Operators.h"
#include "core/base/IniFile.h"
#include "core/base/Notifier.h"
#include "core/db/Connection.h"
#include "core/reports/AttendanceFilters.h"
#include "core/reports/AttendanceList.h"
#include "core/reports/PreliminaryExtract.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// `err` without the master operator's first-password warning, which most
// runs here draw; `aviso` says whether it came.
struct Run {
    // Stays -1 only until `cli` fills it. The tests read 0 as success, 1 as a refusal, 2 as a
    // usage error, and 3 as a database or path that cannot be reached or used.
    int code = -1;
    QString out, err;
    bool aviso = false;
};

// Starts the program and blocks until it ends or 60 s pass, then collects both streams as UTF-8.
// The password defaults to "Q", which the freshly initialised master operator accepts in these
// tests. An empty string is still set as the variable, which is how loginAndRights sends a blank
// password.
Run cli(const QStringList &args, const QString &password = QStringLiteral("Q"))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in the environment, not in `args`, so every test's argument list holds
    // only options and operands.
    env.insert("QUIRAL_PASSWORD", password);
    p.setProcessEnvironment(env);
    // QUIRAL_CLI must name the program under test. The test runner provides it; this file never
    // sets it.
    p.start(qEnvironmentVariable("QUIRAL_CLI"), args);
    p.waitForFinished(60000);
    Run r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    // The warning is matched together with its newline and only at the very start of stderr.
    // Removing it lets tests compare stderr exactly, for example with "Senha Inválida\n".
    const QString aviso = app::AvisoSenhaInicial() + u'\n';
    r.aviso = r.err.startsWith(aviso);
    if (r.aviso)
        r.err.remove(0, aviso.size());
    return r;
}

// Runs SQL on the home's database and commits, as another program would.
void executarSql(const QString &home, const QStringList &sql)
{
    // The commit inside the callback makes the changes visible to the next CLI run, which opens
    // the database on its own.
    const bool aberto = NoBancoDaPasta(home, [&](db::Connection &c) {
        for (const QString &s : sql)
            c.execute(s);
        c.commit();
    });
    // Stops the whole test program, because nothing after this could be checked against a database
    // that did not open.
    if (!aberto)
        qFatal("cannot open the test database of %s", qPrintable(home));
}

int contar(const QString &home, const QString &sql) { return ContarNoBancoDaPasta(home, sql); }

int contarColunas(const QString &home)
{
    // Reads Firebird's system table of columns. showRecord uses the count to expect exactly one
    // "field" line per column of S_QOX_AD.
    return contar(home, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'S_QOX_AD'");
}

}  // namespace

// Each private slot is one scenario and Qt Test runs them in declaration order. A slot ending in
// _data feeds rows to the slot of the same name, which reads them with QFETCH.
class TstCli : public QObject {
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void initStatusUpgrade();
    void unreachableDatabaseIsAFailure();
    void newerDatabaseIsRefused();
    void initRefusals();
    void loginAndRights();
    void longUserNameAndADatabaseInUse();
    void checkTheMonth();
    void advanceMonthAndManager();
    void importKit();
    void importCepAndTeamMembers();
    void showRecord();
    void listRecords();
    void errorReport();
    void backupAndRestore();
    void exportTheMonth();
    void importProduction();
    void attendanceReports();
    void preliminaryExtract();
    void attendanceRights();
    void attendanceExits_data();
    void attendanceExits();
};

// Each row's args follow "--home <tmp>". Every row must exit with 2 and leave no database behind.
void TstCli::usageErrors_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown") << QStringList{"export"};
    QTest::newRow("init without month") << QStringList{"init"};
    // Month 13 does not exist.
    QTest::newRow("init bad month") << QStringList{"init", "--month", "202413"};
    // `status` takes no operand, so the trailing "x" is the error.
    QTest::newRow("status with extra") << QStringList{"--user", "QUIRAL", "status", "x"};
    // Commands other than `init` need --user.
    QTest::newRow("status without user") << QStringList{"status"};
    // Only the manager fields the program knows may be named.
    QTest::newRow("set-manager, unknown field") << QStringList{"--user", "QUIRAL", "set-manager", "COR=azul"};
    QTest::newRow("set-manager, nothing") << QStringList{"--user", "QUIRAL", "set-manager"};
    const QStringList registro{"--user", "QUIRAL", "show-record", "--instrument"};
    // The instrument must be one the program knows; the tests elsewhere use AD and PSI.
    QTest::newRow("show-record, other instrument") << registro + QStringList{"XX", "1", "202401", "1234567", "52998224725", "20240105"};
    QTest::newRow("show-record, month 13") << registro + QStringList{"AD", "1", "202413", "1234567", "52998224725", "20240105"};
    // 30 February is not a calendar date.
    QTest::newRow("show-record, no such day") << registro + QStringList{"AD", "1", "202401", "1234567", "52998224725", "20240230"};
    // The record number must be digits only.
    QTest::newRow("show-record, letters") << registro + QStringList{"AD", "1A", "202401", "1234567", "52998224725", "20240105"};
    // One operand short: the date after the patient number is missing.
    QTest::newRow("show-record, short") << registro + QStringList{"AD", "1", "202401", "1234567", "52998224725"};
    // clang-format on
}

// Each row gets its own empty home. The final check proves that a usage error is caught before any
// database file is created.
void TstCli::usageErrors()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    const Run r = cli(QStringList{"--home", dir.path()} + args);
    QCOMPARE(r.code, 2);
    QVERIFY(!QFileInfo::exists(dir.path() + "/Quiral.GDB"));
}

void TstCli::initStatusUpgrade()
{
    QTemporaryDir dir;
    // `init` on an empty home creates Quiral.GDB and prints only the schema version it made.
    Run r = cli({"--home", dir.path(), "init", "--month", "202403"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("schema 0113\n"));
    QVERIFY(QFileInfo::exists(dir.path() + "/Quiral.GDB"));

    // The lower-case user name "quiral" is accepted for the operator QUIRAL.
    r = cli({"--home", dir.path(), "--user", "quiral", "status"});
    QCOMPARE(r.code, 0);
    // A new home has no kit, shown as "***", and both instruments are off, shown as N.
    QCOMPARE(r.out, QStringLiteral("competencia: 202403\nschema: 0113\nkit: ***\nAD: N\nPSI: N\n"));

    // A second init only reports the database; an upgrade of a current one changes nothing quietly.
    r = cli({"--home", dir.path(), "init", "--month", "202501"});
    // The second init exits with 1, prints nothing on stdout and points the user to `upgrade`. The
    // last check below confirms that the month was left at 202403 and not set to 202501.
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains("já existe: use upgrade"), qPrintable(r.err));
    // Upgrading a database that is already current exits with 0 and writes nothing on stderr once
    // the password warning is removed.
    r = cli({"--home", dir.path(), "--user", "QUIRAL", "upgrade"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(cli({"--home", dir.path(), "--user", "QUIRAL", "status"}).out.section(u'\n', 0, 0),
             QStringLiteral("competencia: 202403"));
}

void TstCli::unreachableDatabaseIsAFailure()
{
    QTemporaryDir dir;
    // The INI's IB/BANCO entry points the home at a database path that does not exist.
    base::IniFile ini(dir.path() + "/Quiral.INI");
    ini.setValue("IB", "BANCO", dir.path() + "/nao-existe");
    ini.save();
    // Both the read-only and the schema-changing command treat a missing database as exit 3 and
    // name the path they tried.
    for (const char *command : {"status", "upgrade"}) {
        const Run r = cli({"--home", dir.path(), "--user", "QUIRAL", command});
        QCOMPARE(r.code, 3);
        QVERIFY(r.err.contains("nao-existe"));
    }
}

void TstCli::newerDatabaseIsRefused()
{
    QTemporaryDir dir;
    // `init` has no `--user` because it runs before any operator exists.
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202403"}).code, 0);
    // A version newer than this program knows: every command refuses, upgrade too.
    executarSql(dir.path(), {"UPDATE S_CTR SET CTR_TAB = '0199'"});
    for (const char *command : {"upgrade", "status", "check", "advance-month"}) {
        const Run r = cli({"--home", dir.path(), "--user", "QUIRAL", command});
        QCOMPARE(r.code, 1);
        // The message names the stored version and says it is newer.
        QVERIFY2(r.err.contains("0199") && r.err.contains("MAIS NOVA"), qPrintable(r.err));
    }
    // An older one is upgraded first: only upgrade runs on it.
    executarSql(dir.path(), {"UPDATE S_CTR SET CTR_TAB = '0107'"});
    for (const char *command : {"status", "check", "advance-month"}) {
        const Run r = cli({"--home", dir.path(), "--user", "QUIRAL", command});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("0107") && r.err.contains("upgrade"), qPrintable(r.err));
    }
    // After the upgrade the same home answers `status` again.
    QCOMPARE(cli({"--home", dir.path(), "--user", "QUIRAL", "upgrade"}).code, 0);
    QCOMPARE(cli({"--home", dir.path(), "--user", "QUIRAL", "status"}).code, 0);
}

void TstCli::initRefusals()
{
    // The initial-month window's rule.
    QTemporaryDir dir;
    // A month that is not a valid month at all.
    Run r = cli({"--home", dir.path(), "init", "--month", "000001"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Competência inválida"), qPrintable(r.err));
    // A well-formed month that the rule refuses; the message names 04/2012.
    r = cli({"--home", dir.path(), "init", "--month", "201203"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("04/2012"), qPrintable(r.err));
    // Neither refusal leaves a database in the home.
    QVERIFY(!QFileInfo::exists(dir.path() + "/Quiral.GDB"));

    // A configured database that cannot be found is never replaced by a new one.
    base::IniFile ini(dir.path() + "/Quiral.INI");
    // The INI now points at a folder that does not exist. `init` must exit with 3 and must create
    // no database, neither there nor in the home itself.
    ini.setValue("IB", "BANCO", dir.path() + "/compartilhamento-fora");
    ini.save();
    r = cli({"--home", dir.path(), "init", "--month", "202403"});
    QCOMPARE(r.code, 3);
    QVERIFY(!QFileInfo::exists(dir.path() + "/compartilhamento-fora/Quiral.GDB"));
    QVERIFY(!QFileInfo::exists(dir.path() + "/Quiral.GDB"));

    // An unreadable processing month makes the imports refuse.
    QTemporaryDir outro;
    // A second home is needed because the first one's INI now points elsewhere.
    QCOMPARE(cli({"--home", outro.path(), "init", "--month", "202403"}).code, 0);
    // CTR_MVM gets a value that is not a month, so any import that needs the processing month must
    // refuse.
    executarSql(outro.path(), {"UPDATE S_CTR SET CTR_MVM = '2024AB'"});
    // A team file whose first line is 202403, matching the month the home was initialised with.
    CriarZip(outro.path() + "/eq.zip", {{"EQUIPESESFBRASIL.txt", "202403\n"}});
    // Exit 1, and the message quotes the unreadable value.
    r = cli({"--home", outro.path(), "--user", "QUIRAL", "import-teams", outro.path() + "/eq.zip"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("2024AB"), qPrintable(r.err));
}

void TstCli::loginAndRights()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202403"}).code, 0);
    // A wrong password exits with 1, prints exactly "Senha Inválida" and nothing on stdout.
    Run r = cli({"--home", dir.path(), "--user", "QUIRAL", "status"}, "errada");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("Senha Inválida\n"));
    QVERIFY(r.out.isEmpty());
    // Failures in a row are kept across runs: the next check waits for them
    // (from the last one, here set ahead so the whole wait shows), and a
    // success clears them. The first password draws a warning.
    QCOMPARE(cli({"--home", dir.path(), "--user", "QUIRAL", "status"}, "").code, 1);
    executarSql(dir.path(), {"UPDATE SYSUAF_FALHAS SET DT_ULTIMA = DATEADD(1 SECOND TO CURRENT_TIMESTAMP)"});
    // The timer covers the whole child run, so it must at least reach the delay the program waits
    // after two failures.
    QElapsedTimer relogio;
    relogio.start();
    r = cli({"--home", dir.path(), "--user", "QUIRAL", "status"});
    QCOMPARE(r.code, 0);
    QVERIFY(relogio.elapsed() >= app::AtrasoAposFalhas(2));
    // The successful login is the master operator's first use of the default password, so the
    // warning must appear.
    QVERIFY(r.aviso);
    // A successful login removes the failure rows.
    QCOMPARE(contar(dir.path(), "SELECT COUNT(*) FROM SYSUAF_FALHAS"), 0);
    // An unknown user exits with 1 and gets the exact message, the same one
    // longUserNameAndADatabaseInUse expects.
    r = cli({"--home", dir.path(), "--user", "NINGUEM", "status"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("Usuário não cadastrado\n"));

    // An operator whose only right is the password change may look, not advance the month.
    QProcess isql;
    // isql-fb is Firebird's interactive SQL tool. The rest of the test is skipped where it is not
    // installed.
    isql.start("isql-fb", {"-q", (dir.path() + "/Quiral.GDB")});
    if (!isql.waitForStarted())
        QSKIP("isql-fb not installed");
    // Adds operator ANA whose ACESSO row grants only the password change, and copies QUIRAL's
    // stored SENHA so the default password "Q" logs ANA in too.
    isql.write("INSERT INTO ACESSO VALUES ('ANA', 'OPE', 'SEN', ' ');\n"
               "INSERT INTO SYSUAF SELECT 'ANA', SENHA FROM SYSUAF WHERE USERNAME = 'QUIRAL'; COMMIT;\n");
    isql.closeWriteChannel();
    isql.waitForFinished();
    QCOMPARE(cli({"--home", dir.path(), "--user", "ANA", "status"}).code, 0);
    // Each refusal names the right it lacks: OPECMP here, OPEGES for set-manager, OPECON for
    // check.
    r = cli({"--home", dir.path(), "--user", "ANA", "advance-month"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("OPECMP"));
    r = cli({"--home", dir.path(), "--user", "ANA", "set-manager", "NOME=X"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("OPEGES"));
    r = cli({"--home", dir.path(), "--user", "ANA", "check"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("OPECON"));
}

void TstCli::longUserNameAndADatabaseInUse()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202403"}).code, 0);
    // Longer than the operators' column: nobody, as any unknown name.
    for (const QString &nome : {QString(16, u'A'), QStringLiteral("QUIRAL") + QString(40, u'X')}) {
        const Run r = cli({"--home", dir.path(), "--user", nome, "status"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("Usuário não cadastrado\n"));
    }

    // Another program holds the embedded database open.
    QProcess isql;
    isql.start("isql-fb", {"-q", dir.path() + "/Quiral.GDB"});
    if (!isql.waitForStarted())
        QSKIP("isql-fb not installed");
    // isql holds its output back in a pipe: it says it is in through a file.
    const QString marca = dir.filePath("conectado");
    // The SELECT makes isql actually connect. SHELL then creates the marker file, which can be
    // seen while isql's stdout is still held in the pipe.
    isql.write(("SELECT 1 FROM RDB$DATABASE;\nSHELL touch " + marca + ";\n").toLocal8Bit());
    // Waits up to 30 s for either the marker or isql's exit. The next check insists on the marker,
    // so an isql that quit early fails the test here instead of letting `status` pass by chance.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(marca) || isql.state() != QProcess::Running; }, 30000));
    QVERIFY(QFileInfo::exists(marca));
    const Run r = cli({"--home", dir.path(), "--user", "QUIRAL", "status"});
    // isql's input is closed only after the CLI run, so the database stays held for the whole run.
    isql.closeWriteChannel();
    isql.waitForFinished();
    QCOMPARE(r.code, 3);
    // The in-use case exits with 3 and ends on a plain message, without the engine's own lock
    // text.
    QVERIFY2(r.err.endsWith("\nO banco de dados está em uso por outro programa.\n"), qPrintable(r.err));
    QVERIFY(!r.err.contains("lock"));
    // Once isql has ended, the same home opens normally again.
    QCOMPARE(cli({"--home", dir.path(), "--user", "QUIRAL", "status"}).code, 0);
}

void TstCli::checkTheMonth()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202403"}).code, 0);
    Run r = cli({"--home", dir.path(), "--user", "QUIRAL", "check"});
    QCOMPARE(r.code, 0);
    // An empty month checks cleanly and prints three zero counts.
    QCOMPARE(r.out, QStringLiteral("records: 0\nwith errors: 0\nerror rows: 0\n"));

    // A record with nothing but its key, and another month's record.
    {
        // Writes through the data module in-process. The database path is set from the home's
        // settings before connecting, and the connection is closed before the next CLI run opens
        // the file.
        base::RecordingNotifier notifier;
        app::DmPrincipal dm(dir.path(), notifier);
        dm.DefinirCaminhoBanco(dm.settings().folder);
        QVERIFY(dm.ConectarBanco());
        // A record with only its key fields, in the processing month 202403.
        GravarAtendimento(dm.connection(), AtendimentoChave("1", "202403", "1234567", "100000000010002", "20240301"));
        // The same kind of record in 202402, which `check` must leave out of its counts.
        GravarAtendimento(dm.connection(), AtendimentoChave("2", "202402", "1234567", "100000000010002", "20240201"));
        dm.DesconectarBanco();
    }
    r = cli({"--home", dir.path(), "--user", "QUIRAL", "check"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.startsWith("records: 1\nwith errors: 1\nerror rows: "));
    // section(": ", 3) takes the text after the third ": ", the error-row count. A record with
    // nothing but its key yields more than five error rows.
    QVERIFY(r.out.section(": ", 3).trimmed().toInt() > 5);
    QVERIFY(r.err.contains("com erros"));
}

void TstCli::advanceMonthAndManager()
{
    QTemporaryDir dir;
    // 201212 is chosen so that advancing crosses the year and gives 201301.
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "201212"}).code, 0);
    Run r = cli({"--home", dir.path(), "--user", "QUIRAL", "advance-month"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("competencia: 201301\n"));
    QCOMPARE(cli({"--home", dir.path(), "--user", "QUIRAL", "status"}).out.section(u'\n', 0, 0),
             QStringLiteral("competencia: 201301"));

    const QStringList base{"--home", dir.path(), "--user", "QUIRAL", "set-manager"};
    // IBGE with seven digits: refused with 1 and this exact message, and nothing is stored.
    r = cli(base
            + QStringList{"NOME=SECRETARIA MUNICIPAL", "SIGLA=SMS", "CNPJ=12345678000199",
                          "SECRETARIA=SECRETARIA ESTADUAL", "IBGE=3550308", "UF=SP", "TIPO=M"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("Código do IBGE deve ter 6 dígitos\n"));
    // Six digits and a lower-case UF are accepted.
    r = cli(base
            + QStringList{"NOME=SECRETARIA MUNICIPAL", "SIGLA=SMS", "CNPJ=12345678000199",
                          "SECRETARIA=SECRETARIA ESTADUAL", "IBGE=355030", "UF=sp", "TIPO=M"});
    QCOMPARE(r.code, 0);
    // Fields not named keep their stored value.
    r = cli(base + QStringList{"CNPJ=12.345.678/0001-99"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("CNPJ"));
    // A single field on its own is accepted, because the rest come from the stored record.
    QCOMPARE(cli(base + QStringList{"TIPO=E"}).code, 0);
}

void TstCli::importKit()
{
    QTemporaryDir dir, kit, novo;
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202401"}).code, 0);
    // A kit with a PA row for the home's month 202401 and one for 202312.
    EscreverKit(kit.path(), {KitPa("202401", "030101001"), KitPa("202312", "030101001")});
    Run r = cli({"--home", dir.path(), "--user", "QUIRAL", "import-kit", kit.path()});
    QCOMPARE(r.code, 0);
    // stdout names the imported kit and its record count, and stderr carries the completion
    // message.
    QCOMPARE(r.out, QStringLiteral("kit: 202401 KIT JANEIRO\nregistros: 12\n"));
    QVERIFY(r.err.contains("Importação Concluida!"));
    // The third line of `status` now shows the imported kit in place of "***".
    QCOMPARE(cli({"--home", dir.path(), "--user", "QUIRAL", "status"}).out.section(u'\n', 2, 2),
             QStringLiteral("kit: 202401 KIT JANEIRO"));
    // A kit of a later month is refused.
    EscreverKit(novo.path(), {KitPa("202402", "030101001")});
    r = cli({"--home", dir.path(), "--user", "QUIRAL", "import-kit", novo.path()});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("diferente do Kit do XUF 202402"));
    // import-kit without a folder is a usage error.
    QCOMPARE(cli({"--home", dir.path(), "--user", "QUIRAL", "import-kit"}).code, 2);
}

void TstCli::importCepAndTeamMembers()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202405"}).code, 0);
    const QStringList base{"--home", dir.path(), "--user", "QUIRAL"};
    // The CEP file's lines end in CRLF; both lines are read and both stored.
    CriarZip(dir.path() + "/cep.zip", {{"CEP.txt", "01001000 SP 355030\r\n20040002 RJ 330455\r\n"}});
    Run r = cli(base + QStringList{"import-cep", dir.path() + "/cep.zip"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("linhas: 2\ngravadas: 2\n"));
    // A zip that lacks the expected file fails at extraction with 1.
    CriarZip(dir.path() + "/outro.zip", {{"LEIAME.txt", "x"}});
    r = cli(base + QStringList{"import-cep", dir.path() + "/outro.zip"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.startsWith("ERRO AO TENTAR EXTRAIR O ARQUIVO!"));

    // A fixed-width member line of 6 + 7 + 60 + 6 + 18 bytes. Its first six characters are what
    // --municipio is compared with.
    const QByteArray membro = QByteArray("355030") + "1234567" + QByteArray(60, ' ') + "225125" + QByteArray(18, ' ');
    // A 202405 header line, then the same member twice. "linhas" counts the header too, giving 3.
    CriarZip(dir.path() + "/prof.zip", {{"ProfissionaisEquipesBrasil.txt", "202405\n" + membro + "\n" + membro}});
    // 410690 differs from the line's 355030, so every line is read and none is stored.
    r = cli(base + QStringList{"import-team-members", dir.path() + "/prof.zip", "--municipio", "410690"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("linhas: 3\ngravadas: 0\n"));
    // Without the filter both member lines are stored, the duplicate included.
    r = cli(base + QStringList{"import-team-members", dir.path() + "/prof.zip"});
    QCOMPARE(r.out, QStringLiteral("linhas: 3\ngravadas: 2\n"));
    // --municipio without a value is a usage error.
    QCOMPARE(cli(base + QStringList{"import-team-members", dir.path() + "/prof.zip", "--municipio"}).code, 2);
}

// Defines a main that needs no GUI and runs every private slot of TstCli.
QTEST_GUILESS_MAIN(TstCli)
// A stored record shown whole: its header in table order, its actions by date
// and procedure, its errors by code; only its own instrument's rows.
void TstCli::showRecord()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202401"}).code, 0);
    QVERIFY(NoBancoDaPasta(dir.path(), [](db::Connection &c) {
        // Builds the columns of one action. Only the procedure code and date change between calls.
        const auto acao = [](const char *proc, const char *data) {
            return Colunas{{"CO_ACAO", proc},    {"DT_REALIZACAO", data}, {"NO_QUANTIDADE", "1"},
                           {"CO_CBO", "225125"}, {"FL_ERRO", "N"},        {"DS_SIS_ORIGEM", "Q"}};
        };
        // The patient name holds a tab and a trailing space, and the output below shows "ANA
        // MARIA", so the tab-separated lines stay parseable. The actions are stored out of date
        // order so the sort can be seen.
        GravarAtendimento(c, AtendimentoChave("1", "202401", "1234567", "000000000000000", "20240105")
                                 .com("CO_CPF_PACIENTE", "52998224725")
                                 .com("NM_PACIENTE", "ANA\tMARIA ")
                                 .acao(acao("0301050074", "20240110"))
                                 .acao(acao("0301050015", "20240110"))
                                 .acao(acao("0101010010", "20240106")));
        // The same key under the other instrument is another record.
        GravarAtendimento(c, AtendimentoChave("1", "202401", "1234567", "000000000000000", "20240105", "PSI")
                                 .com("CO_CPF_PACIENTE", "52998224725")
                                 .acao(acao("0301080011", "20240107")));
        // The error codes are inserted in descending order so the output's ascending order comes
        // from the program, not from insertion. The code is bound as :e and reused for the
        // description.
        for (const char *erro : {"0120", "0017"})
            c.execute(
                QStringLiteral("INSERT INTO S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, "
                               "CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, CO_ERRO, DS_DESCRICAO, TP_INSTRUMENTO) "
                               "VALUES ('202401', '1', '202401', '1234567', '000000000000000', '52998224725', "
                               "'20240105', :e, 'ERRO ' || :e, 'AD')"),
                {{"e", QString::fromLatin1(erro)}});
        c.commit();
    }));
    const QStringList chave{"--home", dir.path(), "--user", "QUIRAL",  "show-record", "--instrument",
                            "AD",     "1",        "202401", "1234567", "52998224725", "20240105"};
    Run r = cli(chave);
    QCOMPARE(r.code, 0);
    const QStringList linhas = r.out.split(u'\n', Qt::SkipEmptyParts);
    // The header lines come in table order, starting with NU_ATENDIMENTO.
    QCOMPARE(linhas.first(), QStringLiteral("field\tNU_ATENDIMENTO\t1"));
    QVERIFY(linhas.contains(QStringLiteral("field\tNM_PACIENTE\tANA MARIA")));
    QVERIFY(linhas.contains(QStringLiteral("field\tCO_CPF_PACIENTE\t52998224725")));
    // One field line per column of S_QOX_AD, no more and no fewer.
    QCOMPARE(linhas.filter(QRegularExpression("^field\t")).size(), contarColunas(dir.path()));
    const QStringList acoes = linhas.filter(QRegularExpression("^action\t"));
    // Three actions: the PSI record's action under the same key is left out.
    QCOMPARE(acoes.size(), 3);
    // The earliest date comes first. Empty columns still appear as empty tab-separated fields, so
    // every action line has the same number of fields.
    QCOMPARE(acoes[0], QStringLiteral("action\t0101010010\t20240106\t1\t\t225125\t\t\t\t\t\t\t\tN"));
    // The two actions on 20240110 follow in procedure-code order, 0301050015 before 0301050074.
    QVERIFY(acoes[1].startsWith("action\t0301050015\t20240110\t") && acoes[2].startsWith("action\t0301050074\t"));
    // Each error line holds the movement month, the code and the description, sorted by code.
    QCOMPARE(linhas.filter(QRegularExpression("^error\t")),
             (QStringList{"error\t202401\t0017\tERRO 0017", "error\t202401\t0120\tERRO 0120"}));

    // The anchored pattern replaces only the element that is exactly the date, and the key then
    // matches no record: exit 1, the exact message, nothing on stdout.
    r = cli(QStringList(chave).replaceInStrings(QRegularExpression("^20240105$"), "20240106"));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("ATENDIMENTO NÃO ENCONTRADO!\n"));
    QVERIFY(r.out.isEmpty());
}

// The list's records of an instrument, one line each in the list's order,
// the total on stderr; malformed options are usage errors.
void TstCli::listRecords()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202401"}).code, 0);
    QVERIFY(NoBancoDaPasta(dir.path(), [](db::Connection &c) {
        GravadorAtendimentos g(c);
        // Record 2 is written before record 1 so that the listing's order cannot come from
        // insertion. It carries FL_ERRO S and two actions.
        g.gravar(AtendimentoChave("2", "202401", "1234567", "700000000000002", "20240105")
                     .com("NM_PACIENTE", "BRUNO")
                     .com("FL_ERRO", "S")
                     .acao({{"CO_ACAO", "0301050074"}, {"DT_REALIZACAO", "20240110"}})
                     .acao({{"CO_ACAO", "0301050015"}, {"DT_REALIZACAO", "20240111"}}));
        g.gravar(AtendimentoChave("1", "202401", "1234567", "000000000000000", "20240102")
                     .com("CO_CPF_PACIENTE", "52998224725")
                     .com("NM_PACIENTE", "ANA")
                     .com("DT_FIM", "20240120")
                     .com("FL_ERRO", "N"));
        // Record 3 belongs to month 202312, outside the default month.
        g.gravar(AtendimentoChave("3", "202312", "1234567", "700000000000002", "20231205").com("NM_PACIENTE", "CIRO"));
        // Record 4 is PSI, which an AD listing leaves out.
        g.gravar(AtendimentoChave("4", "202401", "1234567", "700000000000004", "20240105", "PSI")
                     .com("NM_PACIENTE", "DORA"));
        c.commit();
    }));
    const QStringList base{"--home", dir.path(), "--user", "QUIRAL", "list-records", "--instrument", "AD"};
    Run r = cli(base);
    QCOMPARE(r.code, 0);
    // By default: AD records of the processing month 202401, ordered by number. Each line holds
    // number, month, quex, patient, CPF, start, end, error flag, action count and name; record 2
    // has an empty end field and two actions.
    QCOMPARE(r.out, QStringLiteral("1\t202401\t1234567\t000000000000000\t52998224725\t20240102\t20240120\tN\t0\tANA\n"
                                   "2\t202401\t1234567\t700000000000002\t00000000000\t20240105\t\tS\t2\tBRUNO\n"));
    // The total goes to stderr, so stdout holds only record lines.
    QCOMPARE(r.err, QStringLiteral("Total de Atendimentos: 2\n"));
    // Every month together with the patient filter matches records 2 and 3.
    r = cli(base + QStringList{"--month", "all", "--patient", "700000000000002"});
    QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts).size(), 2);
    r = cli(base + QStringList{"--errors", "N"});
    QVERIFY(r.out.startsWith("1\t") && r.out.count(u'\n') == 1);
    // A month with no records still exits with 0 and reports a total of 0.
    r = cli(base + QStringList{"--month", "202402"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QStringLiteral("Total de Atendimentos: 0\n"));
    // Month 13, an error flag other than S/N, a quote in quex, an option without its value and a
    // repeated option all exit with 2.
    for (const QStringList &errado :
         {QStringList{"--month", "202413"}, QStringList{"--errors", "X"}, QStringList{"--quex", "12'3"},
          QStringList{"--month"}, QStringList{"--month", "all", "--month", "all"}})
        QCOMPARE(cli(base + errado).code, 2);
    // list-records without --instrument is a usage error.
    QCOMPARE(cli({"--home", dir.path(), "--user", "QUIRAL", "list-records"}).code, 2);
}

void TstCli::errorReport()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202401"}).code, 0);
    // Adds ANA with only the password right, and one consistency error with FL_ORIGEM 'C' for
    // patient 700000000000001.
    executarSql(dir.path(),
                {"INSERT INTO ACESSO VALUES ('ANA', 'OPE', 'SEN', ' ')",
                 "INSERT INTO SYSUAF SELECT 'ANA', SENHA FROM SYSUAF WHERE USERNAME = 'QUIRAL'",
                 "INSERT INTO S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, CO_CNS_PACIENTE, "
                 "DT_INICIO, CO_ERRO, DS_DESCRICAO, FL_ORIGEM, TP_INSTRUMENTO) VALUES ('202401', '1', '202401', "
                 "'1234567', '700000000000001', '20240101', '0002', 'NOME DO PACIENTE NÃO INFORMADO', 'C', 'AD')"});
    const QString pdf = dir.filePath("erros.pdf");
    const QStringList base{"--home", dir.path(), "--user", "QUIRAL", "error-report", "--out", pdf};

    // ANA is refused, and the message names the report's menu item.
    Run r = cli({"--home", dir.path(), "--user", "ANA", "error-report", "--out", pdf});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("RelatriodeErrosdaConsistncia1"));
    // A month with no errors exits with 1, gives this exact message and writes no PDF.
    r = cli(base + QStringList{"--month", "202312"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("O FILTRO SELECIONADO NÃO RETORNOU INFORMAÇÃO!\n"));
    QVERIFY(!QFileInfo::exists(pdf));
    // Each invalid value is a usage error whose message starts with the option's name.
    for (const QStringList &errado : {QStringList{"--month", "202413"}, QStringList{"--records", "some"},
                                      QStringList{"--admission-from", "20240230"}, QStringList{"--quex", "12'3"}}) {
        r = cli(base + errado);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.startsWith("Valor inválido para " + errado[0]), qPrintable(r.err));
    }
    // No PDF after any of the refused runs.
    QVERIFY(!QFileInfo::exists(pdf));

    r = cli(base + QStringList{"--records", "keyed", "--patient", "700000000000001"});
    QCOMPARE(r.code, 0);
    // One error row fits on one page.
    QCOMPARE(r.out, QStringLiteral("rows: 1\npages: 1\n"));
    QProcess texto;
    // pdftotext writes the PDF's text to stdout with "-". If it cannot run, waitForFinished fails
    // and the check is skipped.
    texto.start("pdftotext", {pdf, "-"});
    if (!texto.waitForFinished(60000))
        QSKIP("pdftotext not installed");
    QVERIFY(QString::fromUtf8(texto.readAllStandardOutput()).contains("NOME DO PACIENTE NÃO INFORMADO"));
}

void TstCli::backupAndRestore()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202401"}).code, 0);
    const QStringList base{"--home", dir.path(), "--user", "QUIRAL"};
    // A database without care records is not backed up.
    Run r = cli(base + QStringList{"backup"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("NÃO HÁ ATENDIMENTOS NO BANCO DE DADOS; O BACKUP NÃO FOI FEITO.\n"));
    QVERIFY(NoBancoDaPasta(dir.path(), [](db::Connection &c) {
        GravarAtendimento(c, AtendimentoChave("1", "202401", "1234567", "700000000000001", "20240105"));
        // ANA gets only the password right, with QUIRAL's stored password.
        c.execute("INSERT INTO ACESSO VALUES ('ANA', 'OPE', 'SEN', ' ')");
        c.execute("INSERT INTO SYSUAF SELECT 'ANA', SENHA FROM SYSUAF WHERE USERNAME = 'QUIRAL'");
        c.commit();
    }));
    // ANA lacks OPEBKP, and the message names it.
    r = cli({"--home", dir.path(), "--user", "ANA", "backup"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("OPEBKP"));

    // Without --to: the home (no backup folder yet), a stamped name.
    r = cli(base + QStringList{"backup"});
    QCOMPARE(r.code, 0);
    // Without --to, the backup is named Quiral_ plus eight digits, an underscore, six digits and
    // .GBK. The reported byte count must equal the file's size on disk.
    const QRegularExpression saida("^backup: (.*/Quiral_\\d{8}_\\d{6}\\.GBK)\nbytes: (\\d+)\n$");
    const QRegularExpressionMatch m = saida.match(r.out);
    QVERIFY2(m.hasMatch(), qPrintable(r.out));
    QCOMPARE(QFileInfo(m.captured(1)).size(), m.captured(2).toLongLong());
    const QString arquivo = dir.filePath("copia.GBK");
    QCOMPARE(cli(base + QStringList{"backup", "--to", arquivo}).code, 0);
    // A target equal to the live database file is refused.
    r = cli(base + QStringList{"backup", "--to", dir.filePath("Quiral.GDB")});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("O BACKUP NÃO PODE SER GRAVADO SOBRE O BANCO DE DADOS."));

    // The records are deleted so that a successful restore is visible in the count.
    executarSql(dir.path(), {"DELETE FROM S_QOX_AD"});
    r = cli(base + QStringList{"restore", arquivo});
    QCOMPARE(r.code, 0);
    // The restore reports the schema and month of the database it brought back.
    QCOMPARE(r.out, QStringLiteral("schema: 0113\ncompetencia: 202401\n"));
    QCOMPARE(contar(dir.path(), "SELECT COUNT(*) FROM S_QOX_AD"), 1);
    // The replaced database waits beside the new one until the next start.
    const QStringList anteriores{"Quiral.GDB.anterior-*"};
    // Exactly one previous database remains beside the restored one.
    QCOMPARE(QDir(dir.path()).entryList(anteriores, QDir::Files).size(), 1);
    // A missing file, the live database and the INI are each refused with 1, and the current
    // database stays in place.
    for (const QString &ruim : {dir.filePath("falta.GBK"), dir.filePath("Quiral.GDB"), dir.filePath("Quiral.INI")}) {
        r = cli(base + QStringList{"restore", ruim});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("A RESTAURAÇÃO NÃO FOI CONCLUÍDA. O BANCO DE DADOS ATUAL FOI MANTIDO.\n"),
                 qPrintable(r.err));
    }
    QCOMPARE(contar(dir.path(), "SELECT COUNT(*) FROM S_QOX_AD"), 1);
    // These later runs started the program again, so the leftover previous database is gone by
    // now.
    QCOMPARE(QDir(dir.path()).entryList(anteriores, QDir::Files), QStringList{});
    // restore without a file is a usage error.
    QCOMPARE(cli(base + QStringList{"restore"}).code, 2);

    // A restore killed between its two renames: the next command puts the
    // database back and says so.
    QVERIFY(QFile::rename(dir.filePath("Quiral.GDB"),
                          dir.filePath(QStringLiteral("Quiral.GDB.anterior-%1-ab").arg(PidEncerrado()))));
    r = cli(base + QStringList{"status"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.contains("O BANCO ANTERIOR (Quiral.GDB.anterior-"), qPrintable(r.err));
    QVERIFY(r.err.contains("COLOCADO DE VOLTA."));
    // Only Quiral.GDB remains, and its record is intact.
    QCOMPARE(QDir(dir.path()).entryList({"Quiral.GDB*"}, QDir::Files), QStringList{"Quiral.GDB"});
    QCOMPARE(contar(dir.path(), "SELECT COUNT(*) FROM S_QOX_AD"), 1);
}

void TstCli::exportTheMonth()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202401"}).code, 0);
    const QString saida = dir.filePath("saida");
    QVERIFY(QDir().mkpath(saida));
    const QStringList base{"--home", dir.path(), "--user", "QUIRAL", "export"};
    const QStringList destino{"--out", saida};

    // Exporting before the manager's data is filled in is refused with 1.
    Run r = cli(base + QStringList{"--name", "X1"} + destino);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("INFORME OS DADOS DO GESTOR NO MENU: OPERAÇÃO - GESTOR\n"));
    QCOMPARE(cli({"--home", dir.path(), "--user", "QUIRAL", "set-manager", "NOME=SECRETARIA MUNICIPAL", "SIGLA=SMS",
                  "CNPJ=12345678000199", "SECRETARIA=SECRETARIA ESTADUAL", "IBGE=355030", "UF=SP", "TIPO=M"})
                 .code,
             0);
    // A name with a slash, "..", seven letters, or nothing at all is refused with this same
    // message.
    for (const char *nome : {"A/B", "..", "ABCDEFG", ""}) {
        r = cli(base + QStringList{"--name", nome} + destino);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("COMPLEMENTE O NOME DO ARQUIVO!\n"));
    }
    // With no records nothing can be exported, and the message says so in two lines.
    r = cli(base + QStringList{"--name", "X1"} + destino);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.endsWith("NENHUM ARQUIVO PODE SER EXPORTADO!\nFAVOR VERIFICAR A BASE DE DADOS.\n"),
             qPrintable(r.err));

    // One clean record and one the check finds errors in: the clean one goes.
    QVERIFY(NoBancoDaPasta(dir.path(), [](db::Connection &c) {
        // Seeds the kit slice that the clean record needs, then adds a clean record and a record
        // with only its key.
        SemearFatiaKit(c);
        GravarAtendimento(c, AtendimentoLimpo("1", "AD", false, 1));
        GravarAtendimento(c, AtendimentoChave("2", "202401", "1234567", "700000000000001", "20240105"));
    }));
    // No refused run so far has written into the output folder.
    QVERIFY(QDir(saida).isEmpty());
    // The lower-case name becomes AAX1.JAN. stdout counts one exported record and one record with
    // errors, and the control value falls within 1100–2299.
    r = cli(base + QStringList{"--name", "x1", "--protocol-pdf", dir.filePath("protocolo.pdf")} + destino);
    QCOMPARE(r.code, 0);
    const QRegularExpression linhas("^file: AAX1\\.JAN\nprotocol: AAX1_PROTOCOLO\\.JAN\nrecords: 1\nactions: 1\n"
                                    "quantity: \\d+\ncontrol: (1[1-9]\\d\\d|2[0-2]\\d\\d)\nwith errors: 1\n$");
    QVERIFY2(linhas.match(r.out).hasMatch(), qPrintable(r.out));
    QVERIFY2(r.err.contains("ARQUIVO DE EXPORTAÇÃO GERADO COM SUCESSO!"), qPrintable(r.err));
    // Only the export file and its protocol, nothing else.
    QCOMPARE(QDir(saida).entryList(QDir::Files), QStringList({"AAX1.JAN", "AAX1_PROTOCOLO.JAN"}));
    QFile pdf(dir.filePath("protocolo.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A PDF starts with "%PDF-".
    QVERIFY(pdf.read(5) == "%PDF-");
    // Only the exported record is stamped with DT_EXPORTACAO.
    QCOMPARE(contar(dir.path(), "SELECT COUNT(*) FROM S_QOX_AD WHERE DT_EXPORTACAO IS NOT NULL"), 1);

    // A folder that is not there: nothing written, nothing stamped.
    executarSql(dir.path(), {"UPDATE S_QOX_AD SET DT_EXPORTACAO = NULL"});
    // A missing --out folder exits with 3, stamps nothing and is not created.
    r = cli(base + QStringList{"--name", "X2", "--out", dir.filePath("falta")});
    QCOMPARE(r.code, 3);
    QVERIFY2(r.err.contains("NÃO FOI POSSÍVEL GERAR O ARQUIVO!\n"), qPrintable(r.err));
    QCOMPARE(contar(dir.path(), "SELECT COUNT(*) FROM S_QOX_AD WHERE DT_EXPORTACAO IS NOT NULL"), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath("falta")));
    // So is a PDF the folder of which is not there, before anything is done.
    r = cli(base + QStringList{"--name", "X3", "--protocol-pdf", dir.filePath("falta/p.pdf")} + destino);
    QCOMPARE(r.code, 3);
    QVERIFY2(r.err.contains("NÃO FOI POSSÍVEL GERAR O ARQUIVO!\n"), qPrintable(r.err));
    QCOMPARE(contar(dir.path(), "SELECT COUNT(*) FROM S_QOX_AD WHERE DT_EXPORTACAO IS NOT NULL"), 0);
    QVERIFY(!QFileInfo::exists(QDir(saida).filePath("AAX3.JAN")));
    // export without --out is a usage error.
    QCOMPARE(cli(base + QStringList{"--name", "X1"}).code, 2);
}

void TstCli::importProduction()
{
    // A file from another installation: its month exported there.
    QTemporaryDir origem, destino;
    QCOMPARE(cli({"--home", origem.path(), "init", "--month", "202401"}).code, 0);
    QCOMPARE(cli({"--home", origem.path(), "--user", "QUIRAL", "set-manager", "NOME=SECRETARIA MUNICIPAL", "SIGLA=SMS",
                  "CNPJ=12345678000199", "SECRETARIA=SECRETARIA ESTADUAL", "IBGE=355030", "UF=SP", "TIPO=M"})
                 .code,
             0);
    QVERIFY(NoBancoDaPasta(origem.path(), [](db::Connection &c) {
        SemearFatiaKit(c);
        GravarAtendimento(c, AtendimentoLimpo("1", "AD", false, 1));
    }));
    // The source home exports AAMUNIC.JAN into its own folder, and that file becomes the input for
    // the other home.
    QCOMPARE(
        cli({"--home", origem.path(), "--user", "QUIRAL", "export", "--name", "MUNIC", "--out", origem.path()}).code,
        0);
    const QString arquivo = QDir(origem.path()).filePath("AAMUNIC.JAN");

    QCOMPARE(cli({"--home", destino.path(), "init", "--month", "202401"}).code, 0);
    const QStringList base{"--home", destino.path(), "--user", "QUIRAL", "import-production"};
    // The destination has no kit, so the import is refused with this exact message.
    Run r = cli(base + QStringList{arquivo});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("Verifique se o KIT do XUF e demais arquivos foram importados !!!\n"));
    QVERIFY(NoBancoDaPasta(destino.path(), [](db::Connection &c) { SemearFatiaKit(c); }));
    r = cli(base + QStringList{arquivo});
    QCOMPARE(r.code, 0);
    // The first import stores the one record and its action, and lists nothing.
    QCOMPARE(r.out, QStringLiteral("records: 1\nactions: 1\nlisted: 0\n"));
    // The same file again stores nothing. The duplicate is listed in AAMUNIC_ERRO.JAN beside the
    // input file, and stdout names that path.
    r = cli(base + QStringList{arquivo});
    QCOMPARE(r.code, 0);
    const QString listagem = QDir(origem.path()).filePath("AAMUNIC_ERRO.JAN");
    QCOMPARE(r.out, QStringLiteral("records: 0\nactions: 0\nlisted: 1\nlisting: ") + listagem + u'\n');
    QVERIFY(QFileInfo::exists(listagem));

    // A line the file cannot hold: refused by its number, nothing kept.
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The header line is kept so the file can later be cut back to it.
    const QByteArray cabecalho = f.readLine();
    f.close();
    QVERIFY(f.open(QIODevice::Append));
    // Appends a line too short for its kind.
    f.write("04 linha curta\r\n");
    f.close();
    // The destination is emptied so that any partially kept record would show in the count.
    executarSql(destino.path(), {"DELETE FROM S_QOX_AD_ACOES", "DELETE FROM S_QOX_AD"});
    r = cli(base + QStringList{arquivo});
    QCOMPARE(r.code, 1);
    // Exit 1, and the message names the line's number and quotes the line.
    QVERIFY2(r.err.startsWith("Erro ao ler a linha: 4\r04 linha curta\n"), qPrintable(r.err));
    QCOMPARE(contar(destino.path(), "SELECT COUNT(*) FROM S_QOX_AD"), 0);

    // Cut after its header: it announces a record it does not hold.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(cabecalho);
    f.close();
    r = cli(base + QStringList{arquivo});
    QCOMPARE(r.code, 1);
    // The header's record count disagrees with the file's content, so nothing is imported.
    QVERIFY2(r.err.startsWith(QStringLiteral("ARQUIVO INCOMPLETO OU ALTERADO: NADA FOI IMPORTADO.\n"
                                             "O CABEÇALHO ANUNCIA 000001 ATENDIMENTOS E O ARQUIVO TRAZ 0.")),
             qPrintable(r.err));
    QCOMPARE(contar(destino.path(), "SELECT COUNT(*) FROM S_QOX_AD"), 0);
    // import-production without a file is a usage error.
    QCOMPARE(cli(base).code, 2);
}

namespace {

// Reads a whole file. A file it cannot open reads as the text "unreadable", so a prefix check such
// as "%PDF-" or "PK" fails.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
}

// A home of 202401 with both instruments switched on, the manager's data,
// one team and care records of two processing months:
//   1 AD 202401/202401 1234567 origin 01 destination 02: two actions, one of the team (INE 77, type 22)
//   2 AD 202312/202401 7654321 origin 03 destination 04, with errors: one action
//   3 PSI 202401/202401 1234567: one action
//   4 AD 202312/202312 1234567: one action
bool prepararAtendimentos(const QString &home)
{
    // Stops at the first step that fails, so a false result means the home is not fully prepared.
    if (cli({"--home", home, "init", "--month", "202401"}).code != 0)
        return false;
    if (cli({"--home", home, "--user", "QUIRAL", "set-manager", "NOME=SECRETARIA MUNICIPAL", "SIGLA=SMS",
             "CNPJ=12345678000199", "SECRETARIA=SECRETARIA ESTADUAL", "IBGE=355030", "UF=SP", "TIPO=M"})
            .code
        != 0)
        return false;
    return NoBancoDaPasta(home, [](db::Connection &c) {
        // Switches both instruments on; the home starts with both off.
        c.execute("UPDATE S_CONFIG SET FLAG = 'S' WHERE SERVICO IN ('AD', 'PSI')");
        // Team INE 77, type 22, valid from 2015 to 2099, for quex 1234567 in 202401.
        c.execute("INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_SEQ, ESF_AREA, ESF_NOME, ESF_TIPO, "
                  "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, CO_INE) VALUES ('202401', '355030', '1234567', "
                  "'00000077', '0123', 'EQUIPE SETENTA E SETE', '22', '20150101', '20991231', '0000000077')");
        const auto acao = [](const char *codigo, const char *data) {
            return Colunas{{"CO_ACAO", codigo}, {"DT_REALIZACAO", data}, {"NO_QUANTIDADE", "1"}, {"CO_CBO", "225125"}};
        };
        // Builds a record whose processing month may differ from its competence. The CPF is zeros
        // and FL_ERRO is N unless a later call sets it again, as record 2 does with S.
        const auto registro = [](const char *numero, const char *competencia, const char *movimento, const char *quex,
                                 const char *cns, const char *inicio, const char *instrumento) {
            NovoAtendimento a = AtendimentoChave(numero, competencia, quex, cns, inicio, instrumento);
            a.com("DT_MOVIMENTO", movimento).com("CO_CPF_PACIENTE", "00000000000").com("FL_ERRO", "N");
            return a;
        };
        // Record 1's first action carries the team codes that match the S_EQESF row, so only it
        // matches --team and --team-type.
        Colunas daEquipe = acao("0301050074", "20240110");
        daEquipe.insert("CO_EQUIPE", "000000770123");
        daEquipe.insert("CO_INE", "0000000077");
        GravadorAtendimentos g(c);
        g.gravar(registro("1", "202401", "202401", "1234567", "700000000000001", "20240105", "AD")
                     .com("NM_PACIENTE", "JOÃO")
                     .com("CO_CEP", "01001000")
                     .com("CO_ORIGEM_PACIENTE", "01")
                     .com("CO_DESTINO_PACIENTE", "02")
                     .com("DT_FIM", "")
                     .acao(daEquipe)
                     .acao(acao("0301050015", "20240111")));
        g.gravar(registro("2", "202312", "202401", "7654321", "700000000000002", "20231201", "AD")
                     .com("NM_PACIENTE", "BIA")
                     .com("CO_CEP", "02002000")
                     .com("CO_ORIGEM_PACIENTE", "03")
                     .com("CO_DESTINO_PACIENTE", "04")
                     .com("FL_ERRO", "S")
                     .acao(acao("0301050023", "20231215")));
        g.gravar(registro("3", "202401", "202401", "1234567", "700000000000003", "20240102", "PSI")
                     .com("NM_PACIENTE", "CAIO")
                     .com("FL_USUARIO_DROGA", "N")
                     .acao(acao("0301080011", "20240103")));
        g.gravar(registro("4", "202312", "202312", "1234567", "700000000000004", "20231210", "AD")
                     .com("NM_PACIENTE", "DINA")
                     .acao(acao("0301050031", "20231211")));
        c.commit();
    });
}

// One such home for the table of exits, made at its first row.
QString casaDeAtendimentos()
{
    // Both statics are initialised once, on the first row, and then shared by every row of
    // attendanceExits. An empty path means the preparation failed, and each row's own check then
    // fails.
    static QTemporaryDir dir;
    static const bool pronta = prepararAtendimentos(dir.path());
    return pronta ? dir.path() : QString();
}

}  // namespace

// The mirror and the list with the windows' filters (absent: TODOS/TODAS);
// the list's text file holds the bytes the core writes for the same filter.
void TstCli::attendanceReports()
{
    QTemporaryDir dir;
    QVERIFY(prepararAtendimentos(dir.path()));
    const QStringList relatorio{"--home", dir.path(), "--user", "QUIRAL", "report"};
    const QString pdf = dir.filePath("saida.pdf");
    // stdout gives the record count and a page count of at least 1.
    const QRegularExpression registros("^records: (\\d+)\npages: [1-9]\\d*\n$");
    // Expected mirror counts. For example, AD alone gives 2, records 1 and 2, because record 4
    // belongs to the 202312 processing month; adding --quex 1234567 leaves record 1.
    const QList<QPair<QStringList, int>> espelhos{
        {{"--instrument", "AD"}, 2},
        {{"--instrument", "AD", "--quex", "1234567"}, 1},
        {{"--instrument", "AD", "--month", "202312"}, 1},
        {{"--instrument", "AD", "--team", "0000000077"}, 1},
        {{"--instrument", "AD", "--team-type", "22"}, 1},
        {{"--instrument", "AD", "--origin", "03"}, 1},
        {{"--instrument", "AD", "--destination", "02"}, 1},
        {{"--instrument", "PSI"}, 1},
    };
    for (const auto &[filtros, esperados] : espelhos) {
        // The old PDF is removed so the "%PDF-" check sees only this run's file.
        QFile::remove(pdf);
        const Run r = cli(relatorio + QStringList{"mirror", "--format", "pdf", "--out", pdf} + filtros);
        QVERIFY2(r.code == 0, qPrintable(filtros.join(u' ') + u'\n' + r.err));
        const QRegularExpressionMatch m = registros.match(r.out);
        QVERIFY2(m.hasMatch() && m.captured(1).toInt() == esperados, qPrintable(filtros.join(u' ') + u'\n' + r.out));
        QVERIFY(lerArquivo(pdf).startsWith("%PDF-"));
    }

    const QString txt = dir.filePath("relacao.txt");
    // The list counts action rows, not records. AD gives 4: record 1's two actions plus one each
    // from records 2 and 4; --errors N gives 3, record 1's two and record 4's one.
    const QList<QPair<QStringList, int>> relacoes{
        {{"--instrument", "AD"}, 4},
        {{"--instrument", "AD", "--errors", "S"}, 1},
        {{"--instrument", "AD", "--errors", "N"}, 3},
        {{"--instrument", "AD", "--month", "202312"}, 2},
        {{"--instrument", "AD", "--quex", "7654321"}, 1},
        {{"--instrument", "AD", "--team", "0000000077"}, 1},
        {{"--instrument", "AD", "--team-type", "22"}, 1},
        {{"--instrument", "AD", "--origin", "01"}, 2},
        {{"--instrument", "AD", "--destination", "04"}, 1},
        {{"--instrument", "PSI"}, 1},
    };
    for (const auto &[filtros, esperadas] : relacoes) {
        const Run r = cli(relatorio + QStringList{"list", "--format", "txt", "--out", txt} + filtros);
        QVERIFY2(r.code == 0, qPrintable(filtros.join(u' ') + u'\n' + r.err));
        QCOMPARE(r.out, QStringLiteral("rows: %1\n").arg(esperadas));
        // The text file holds one more CRLF line than the rows reported.
        QCOMPARE(LinhasCrLf(lerArquivo(txt)).size(), esperadas + 1);
    }

    // The same bytes as the window's.
    Run r = cli(relatorio
                + QStringList{"list", "--format", "txt", "--out", txt, "--instrument", "AD", "--quex", "1234567"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("rows: 3\n"));
    const QString janela = dir.filePath("janela.txt");
    bool gravou = false;
    QVERIFY(NoBancoDaPasta(dir.path(), [&](db::Connection &c) {
        reports::FiltroAtendimentos f;
        f.instrumento = QStringLiteral("AD");
        f.movimento = QStringLiteral("202401");
        f.quex = QStringLiteral("1234567");
        // concluido() says whether the core finished writing the file.
        gravou = reports::GravarRelacao(c, f, reports::FormatoArquivo::Texto, janela).concluido();
    }));
    QVERIFY(gravou);
    QCOMPARE(lerArquivo(txt), lerArquivo(janela));

    const QString xlsx = dir.filePath("relacao.xlsx");
    r = cli(relatorio + QStringList{"list", "--format", "xlsx", "--out", xlsx, "--instrument", "AD"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("rows: 4\n"));
    // An xlsx file is a zip archive, so it starts with "PK".
    QVERIFY(lerArquivo(xlsx).startsWith("PK"));
    r = cli(relatorio + QStringList{"list", "--format", "pdf", "--out", pdf, "--instrument", "AD"});
    QCOMPARE(r.code, 0);
    // The list as PDF also reports its page count.
    QCOMPARE(r.out, QStringLiteral("rows: 4\npages: 1\n"));
}

// One file per processing month, named by the manager's IBGE; the same
// bytes as the window's.
void TstCli::preliminaryExtract()
{
    QTemporaryDir dir;
    QVERIFY(prepararAtendimentos(dir.path()));
    const QString saida = dir.filePath("previa"), janela = dir.filePath("janela");
    QVERIFY(QDir().mkpath(saida) && QDir().mkpath(janela));
    const QStringList previa{"--home", dir.path(), "--user", "QUIRAL", "extract", "--out", saida};
    Run r = cli(previa + QStringList{"--format", "txt"});
    QCOMPARE(r.code, 0);
    // One file for each month, sorted by name, each with its own row count.
    QCOMPARE(r.out, QStringLiteral("file: QuiralAD_PREVIA_355030202312.TXT rows: 1\n"
                                   "file: QuiralAD_PREVIA_355030202401.TXT rows: 3\n"));
    bool gravou = false;
    QVERIFY(NoBancoDaPasta(dir.path(), [&](db::Connection &c) {
        base::RecordingNotifier n;
        // The core's preliminary extract for processing month 202401, written into a second folder
        // for comparison.
        gravou = reports::GerarPrevia(c, n, {"202401", {}, {}}, janela, reports::FormatoArquivo::Texto).concluido();
    }));
    QVERIFY(gravou);
    // Hidden entries are listed too, so a leftover hidden file in either folder breaks the
    // equality.
    const QStringList nomes = QDir(saida).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(nomes, QDir(janela).entryList(QDir::Files | QDir::Hidden));
    for (const QString &nome : nomes)
        QCOMPARE(lerArquivo(QDir(saida).filePath(nome)), lerArquivo(QDir(janela).filePath(nome)));

    // --month narrows the extract to one file.
    r = cli(previa + QStringList{"--format", "txt", "--month", "202312"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("file: QuiralAD_PREVIA_355030202312.TXT rows: 1\n"));
    // --quex 7654321 leaves one row, which appears in the 202401 file only.
    r = cli(previa + QStringList{"--format", "txt", "--quex", "7654321"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("file: QuiralAD_PREVIA_355030202401.TXT rows: 1\n"));
    // With xlsx the same names end in .xlsx instead of .TXT.
    r = cli(previa + QStringList{"--format", "xlsx"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("file: QuiralAD_PREVIA_355030202312.xlsx rows: 1\n"
                                   "file: QuiralAD_PREVIA_355030202401.xlsx rows: 3\n"));
    QVERIFY(lerArquivo(QDir(saida).filePath("QuiralAD_PREVIA_355030202401.xlsx")).startsWith("PK"));
}

// Each command needs its menu item: the reports menu reaches the mirror and
// the list, not the extract.
void TstCli::attendanceRights()
{
    QTemporaryDir dir;
    QVERIFY(prepararAtendimentos(dir.path()));
    // ANA has only the password right. BRUNO has a REL access row, with QUIRAL's stored password.
    executarSql(dir.path(), {"INSERT INTO ACESSO VALUES ('ANA', 'OPE', 'SEN', ' ')",
                             "INSERT INTO SYSUAF SELECT 'ANA', SENHA FROM SYSUAF WHERE USERNAME = 'QUIRAL'",
                             "INSERT INTO ACESSO VALUES ('BRUNO', 'REL', ' ', ' ')",
                             "INSERT INTO SYSUAF SELECT 'BRUNO', SENHA FROM SYSUAF WHERE USERNAME = 'QUIRAL'"});
    const QString saida = dir.filePath("saida");
    QVERIFY(QDir().mkpath(saida));
    const QStringList espelho{"report", "mirror", "--instrument", "AD", "--format", "pdf", "--out", saida + "/m.pdf"};
    const QStringList relacao{"report", "list", "--instrument", "AD", "--format", "txt", "--out", saida + "/l.txt"};
    const QStringList previa{"extract", "--format", "txt", "--out", saida};
    const auto como = [&](const QString &usuario, const QStringList &args) {
        return cli(QStringList{"--home", dir.path(), "--user", usuario} + args);
    };
    // ANA is refused by all three commands, and each message names the menu item it needs.
    for (const auto &[args, item] :
         {std::pair{espelho, "Espelho1"}, std::pair{relacao, "RelaodeAtendimentos1"}, std::pair{previa, "Gestor1"}}) {
        const Run r = como("ANA", args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String(item)), qPrintable(r.err));
    }
    // Nothing was written by the refused runs.
    QVERIFY(QDir(saida).isEmpty());
    QCOMPARE(como("BRUNO", espelho).code, 0);
    QCOMPARE(como("BRUNO", relacao).code, 0);
    // BRUNO reaches the mirror and the list, but the extract still needs the "Gestor1" item.
    const Run r = como("BRUNO", previa);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Gestor1"), qPrintable(r.err));
    // Only the two reports BRUNO was allowed to make exist in the folder.
    QCOMPARE(QDir(saida).entryList(QDir::Files | QDir::Hidden), (QStringList{"l.txt", "m.pdf"}));
}

void TstCli::attendanceExits_data()
{
    QTest::addColumn<QStringList>("args");  // "@": the output folder
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("mensagem");  // part of stderr; empty: not looked at
    QTest::addColumn<QStringList>("antes");
    QTest::addColumn<QStringList>("depois");
    QTest::addColumn<int>("preparo");  // 1: a file "nao-pasta" in the folder; 2: a folder named as the 202401 file
    const QStringList espelho{"report", "mirror", "--instrument", "AD", "--format", "pdf", "--out", "@/m.pdf"};
    const QStringList relacao{"report", "list", "--instrument", "AD", "--format", "txt", "--out", "@/l.txt"};
    const QStringList relacaoPsi{"report", "list", "--instrument", "PSI", "--format", "txt", "--out", "@/l.txt"};
    const QStringList previa{"extract", "--format", "txt", "--out", "@"};
    const QStringList nada;
    // Builds the SQL that sets one service's FLAG, so a row can switch an instrument off and back
    // on.
    const auto ligar = [](const QString &servico, const QString &flag) {
        return QStringList{QStringLiteral("UPDATE S_CONFIG SET FLAG = '%1' WHERE SERVICO = '%2'").arg(flag, servico)};
    };
    // `valor` goes into the SQL as written, so NULL and quoted strings both work.
    const auto ibge = [](const QString &valor) {
        return QStringList{QStringLiteral("UPDATE S_CTR SET CTR_IBGE = %1").arg(valor)};
    };
    // The expected messages come from the core's constants, so the rows follow any change to their
    // text.
    const QString instrumento = reports::kMsgInformeInstrumento;
    const QString vazio = reports::kMsgFiltroVazio;
    const QString semRegistro = QStringLiteral("Não foi encontrado nenhum registro para a competência: 01/2024");
    const QString gestor = QStringLiteral("O cadastro de indentificação do Gestor deve ser preenchido !!!");
    // clang-format off
    QTest::newRow("mirror without an instrument") << QStringList{"report", "mirror", "--format", "pdf", "--out", "@/m.pdf"} << 1 << instrumento << nada << nada << 0;
    QTest::newRow("list without an instrument") << QStringList{"report", "list", "--format", "txt", "--out", "@/l.txt"} << 1 << instrumento << nada << nada << 0;
    // The switched-off row's `depois` turns AD back on for the rows that follow.
    QTest::newRow("mirror, home care switched off") << espelho << 1 << QString() << ligar("AD", "N") << ligar("AD", "S") << 0;
    QTest::newRow("list, psychosocial care switched off") << relacaoPsi << 1 << QString() << ligar("PSI", "N") << ligar("PSI", "S") << 0;
    QTest::newRow("mirror, nothing matches") << espelho + QStringList{"--quex", "9999999"} << 1 << vazio << nada << nada << 0;
    QTest::newRow("list, a team type no team has") << relacao + QStringList{"--team-type", "05"} << 1 << vazio << nada << nada << 0;
    QTest::newRow("extract, nothing matches") << previa + QStringList{"--quex", "9999999"} << 1 << semRegistro << nada << nada << 0;
    // The extract's message names the processing month 01/2024 even when --month asks for 202310.
    QTest::newRow("extract, an empty month: the processing month named") << previa + QStringList{"--month", "202310"} << 1 << semRegistro << nada << nada << 0;
    // Both IBGE rows put back '355030', the value set-manager stored in prepararAtendimentos.
    QTest::newRow("extract, blank manager IBGE") << previa << 1 << gestor << ibge("NULL") << ibge("'355030'") << 0;
    QTest::newRow("extract, five-digit manager IBGE") << previa << 1 << gestor << ibge("'35503'") << ibge("'355030'") << 0;
    // The --out target is the plain file that preparation 1 creates, so it cannot serve as a
    // folder.
    QTest::newRow("extract into a file") << QStringList{"extract", "--format", "txt", "--out", "@/nao-pasta"} << 1 << QString() << nada << nada << 1;
    QTest::newRow("mirror, month 2024") << espelho + QStringList{"--month", "2024"} << 2 << QString() << nada << nada << 0;
    QTest::newRow("mirror, team type 2x") << espelho + QStringList{"--team-type", "2x"} << 2 << QString() << nada << nada << 0;
    // Team type 24 is a usage error, while 05 is accepted and only finds nothing.
    QTest::newRow("mirror, team type 24") << espelho + QStringList{"--team-type", "24"} << 2 << QString() << nada << nada << 0;
    // The mirror is made only as PDF; text and spreadsheet are usage errors.
    QTest::newRow("mirror as text") << QStringList{"report", "mirror", "--instrument", "AD", "--format", "txt", "--out", "@/m.txt"} << 2 << QString() << nada << nada << 0;
    QTest::newRow("mirror as a spreadsheet") << QStringList{"report", "mirror", "--instrument", "AD", "--format", "xlsx", "--out", "@/m.xlsx"} << 2 << QString() << nada << nada << 0;
    QTest::newRow("list, errors X") << relacao + QStringList{"--errors", "X"} << 2 << QString() << nada << nada << 0;
    QTest::newRow("list as a document") << QStringList{"report", "list", "--instrument", "AD", "--format", "doc", "--out", "@/l.doc"} << 2 << QString() << nada << nada << 0;
    QTest::newRow("list, month 202413") << relacao + QStringList{"--month", "202413"} << 2 << QString() << nada << nada << 0;
    QTest::newRow("extract as PDF") << QStringList{"extract", "--format", "pdf", "--out", "@"} << 2 << QString() << nada << nada << 0;
    QTest::newRow("extract, month 2024") << previa + QStringList{"--month", "2024"} << 2 << QString() << nada << nada << 0;
    // A missing target folder exits with 3 for each report format tried.
    QTest::newRow("mirror into a missing folder") << QStringList{"report", "mirror", "--instrument", "AD", "--format", "pdf", "--out", "@/falta/m.pdf"} << 3 << QString() << nada << nada << 0;
    QTest::newRow("list text into a missing folder") << QStringList{"report", "list", "--instrument", "AD", "--format", "txt", "--out", "@/falta/l.txt"} << 3 << QString() << nada << nada << 0;
    QTest::newRow("list spreadsheet into a missing folder") << QStringList{"report", "list", "--instrument", "AD", "--format", "xlsx", "--out", "@/falta/l.xlsx"} << 3 << QString() << nada << nada << 0;
    // Preparation 2 puts a folder where the 202401 extract file would go.
    QTest::newRow("extract onto a folder's name") << previa + QStringList{"--month", "202401"} << 3 << QString() << nada << nada << 2;
    // clang-format on
}

// Nothing is written on any exit but 0.
void TstCli::attendanceExits()
{
    QFETCH(QStringList, args);
    QFETCH(int, codigo);
    QFETCH(QString, mensagem);
    QFETCH(QStringList, antes);
    QFETCH(QStringList, depois);
    QFETCH(int, preparo);
    // Every row uses the same prepared home. Only the output folder and the SQL of
    // `antes`/`depois` change between rows.
    const QString home = casaDeAtendimentos();
    QVERIFY(!home.isEmpty());
    const QString saida = QDir(home).filePath("saida");
    // The folder is rebuilt on each row so that one row's files cannot show up in another's.
    QDir(saida).removeRecursively();
    QVERIFY(QDir().mkpath(saida));
    const QString ocupado = QDir(saida).filePath("QuiralAD_PREVIA_355030202401.TXT");
    if (preparo == 1) {
        QFile f(QDir(saida).filePath("nao-pasta"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("X") == 1);
    } else if (preparo == 2) {
        QVERIFY(QDir().mkpath(ocupado));
    }
    const QDir::Filters tudo = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // The snapshot includes hidden and system entries, so any file a failed run leaves behind
    // changes the listing.
    const QStringList preparados = QDir(saida).entryList(tudo);
    if (!antes.isEmpty())
        executarSql(home, antes);
    // The guard undoes `antes` even when a QVERIFY below returns early, so a failing row does not
    // leave an instrument switched off or the IBGE changed for later rows.
    const auto restaurar = qScopeGuard([&] {
        if (!depois.isEmpty())
            executarSql(home, depois);
    });
    // Replaces "@" inside each argument, so "@/m.pdf" becomes the file inside the output folder.
    args.replaceInStrings(QStringLiteral("@"), saida);
    const Run r = cli(QStringList{"--home", home, "--user", "QUIRAL"} + args);
    QVERIFY2(r.code == codigo, qPrintable(QStringLiteral("exit %1\n%2").arg(r.code).arg(r.err)));
    if (!mensagem.isEmpty())
        QVERIFY2(r.err.contains(mensagem), qPrintable(r.err));
    // No failing exit prints anything on stdout.
    QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    // The folder holds exactly what preparation put there.
    QCOMPARE(QDir(saida).entryList(tudo), preparados);
    if (preparo == 2)
        QVERIFY(QDir(ocupado).isEmpty());
}

#include "tst_cli.moc"
