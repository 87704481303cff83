#include "app/IniFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int code = -1;
    QString out, err;
};

Run cli(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("QUIRAL_CLI"), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

class TstCli : public QObject {
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void initStatusUpgrade();
    void unreachableDatabaseIsAFailure();
    void newerDatabaseIsRefused();
};

void TstCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown") << QStringList{"export"};
    QTest::newRow("init without month") << QStringList{"init"};
    QTest::newRow("init bad month") << QStringList{"init", "--month", "202413"};
    QTest::newRow("status with extra") << QStringList{"status", "x"};
}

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
    Run r = cli({"--home", dir.path(), "init", "--month", "202403"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("schema 0105\n"));
    QVERIFY(QFileInfo::exists(dir.path() + "/Quiral.GDB"));

    r = cli({"--home", dir.path(), "status"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("competencia: 202403\nschema: 0105\nkit: ***\nAD: N\nPSI: N\n"));

    // A second init and an upgrade of a current database change nothing and say so quietly.
    r = cli({"--home", dir.path(), "init", "--month", "202501"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("schema 0105\n"));
    QCOMPARE(r.err, QString());
    r = cli({"--home", dir.path(), "upgrade"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(cli({"--home", dir.path(), "status"}).out.section(u'\n', 0, 0), QStringLiteral("competencia: 202403"));
}

void TstCli::unreachableDatabaseIsAFailure()
{
    QTemporaryDir dir;
    app::IniFile ini(dir.path() + "/Quiral.INI");
    ini.setValue("IB", "BANCO", dir.path() + "/nao-existe");
    ini.save();
    for (const char *command : {"status", "upgrade"}) {
        const Run r = cli({"--home", dir.path(), command});
        QCOMPARE(r.code, 3);
        QVERIFY(r.err.contains("nao-existe"));
    }
}

void TstCli::newerDatabaseIsRefused()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"--home", dir.path(), "init", "--month", "202403"}).code, 0);
    // Make the stored version newer than this program knows, with the engine's own tool.
    QProcess isql;
    QByteArray sql = "UPDATE S_CTR SET CTR_TAB = '0199'; COMMIT;\n";
    isql.start("isql-fb", {"-q", (dir.path() + "/Quiral.GDB")});
    if (!isql.waitForStarted())
        QSKIP("isql-fb not installed");
    isql.write(sql);
    isql.closeWriteChannel();
    isql.waitForFinished();
    const Run r = cli({"--home", dir.path(), "upgrade"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("0199"));
    QCOMPARE(cli({"--home", dir.path(), "status"}).out.section(u'\n', 1, 1), QStringLiteral("schema: 0199"));
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
