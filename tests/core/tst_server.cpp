#include "core/app/Control.h"
#include "core/app/Schema.h"
#include "core/app/Startup.h"
#include "core/db/Statement.h"
#include "support/TestHome.h"

#include <QTest>

// The same code against a Firebird server on this machine, as an installation
// with several seats uses it. The test script starts the server.
class TstServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void createsAndUpgradesThroughTheServer();
    void wrongPasswordIsReportedWithTheEngineText();
};

void TstServer::init()
{
    if (testServerHost().isEmpty())
        QSKIP("no test server (QUIRAL_TEST_SERVER) in this environment");
}

void TstServer::createsAndUpgradesThroughTheServer()
{
    TestHome home(TestHome::Database::Current, "202405", TestHome::Mode::Server);
    QVERIFY(home.dm->params().database.startsWith(testServerHost() + ":"));
    QCOMPARE(app::LerControle(home.db()).tab, app::TextoVersao(app::kVersaoEsquema));

    // A start through the server finds everything current.
    home.dm->DesconectarBanco();
    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::Ready));
    QCOMPARE(home.session.VersaoBanco, app::kVersaoEsquema);
    db::Connection &c = home.db();
    c.execute("INSERT INTO CADMED (CADMED_NOME) VALUES (:n)", {{"n", QStringLiteral("JOÃO")}});
    c.commit();
    QCOMPARE(std::get<QString>(c.scalar("SELECT CADMED_NOME FROM CADMED")), QStringLiteral("JOÃO"));

    // A second seat sees the committed row.
    db::Connection seat;
    seat.attach(home.dm->params());
    QCOMPARE(std::get<qint64>(seat.scalar("SELECT COUNT(*) FROM CADMED")), 1);
}

void TstServer::wrongPasswordIsReportedWithTheEngineText()
{
    TestHome home(TestHome::Database::Current, "202405", TestHome::Mode::Server);
    home.dm->DesconectarBanco();
    home.setIni("SENHA_SERVIDOR", "errada");
    const QByteArray saved = qgetenv("QUIRAL_DB_PASSWORD");
    qunsetenv("QUIRAL_DB_PASSWORD");
    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    qputenv("QUIRAL_DB_PASSWORD", saved);
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::ChooseDatabase));
    QVERIFY(r.message.contains("password"));
    QVERIFY(!r.message.contains("errada"));
}

QTEST_GUILESS_MAIN(TstServer)
#include "tst_server.moc"
