#include "core/app/Backup.h"
#include "core/app/Control.h"
#include "core/app/Schema.h"
#include "core/app/Startup.h"
#include "core/db/Statement.h"
#include "support/Backups.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QTest>

// The same code against a Firebird server on this machine, as an installation
// with several seats uses it. The test script starts the server.
class TstServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void createsAndUpgradesThroughTheServer();
    void wrongPasswordIsReportedWithTheEngineText();
    void backupAndRestoreThroughTheServer();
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

// The backup file travels through the service: it is written and read here.
void TstServer::backupAndRestoreThroughTheServer()
{
    TestHome home(TestHome::Database::Current, "202405", TestHome::Mode::Server);
    db::Connection &c = home.db();
    SemearParaBackup(c);
    const QMap<QString, QString> semeado = ImpressaoDasTabelas(c);
    QTemporaryDir dir;
    const app::ResultadoBackup b = app::FazerBackup(*home.dm, dir.filePath("s.GBK"));
    QVERIFY2(b.concluido(), qPrintable(b.mensagem));
    QVERIFY(b.bytes > 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.GBK"});

    c.execute("DELETE FROM S_QOX_AD_ACOES");
    c.execute("DELETE FROM S_QOX_AD");
    c.commit();
    // Not while another seat works on the database.
    {
        db::Connection seat;
        seat.attach(home.dm->params());
        const app::ResultadoRestauracao r = app::RestaurarBackup(*home.dm, b.arquivo);
        QCOMPARE(r.mensagem, app::kRestauracaoNaoConcluida + u'\n' + app::kOutrasEstacoes);
    }
    // A cut file is refused, the database kept.
    QFile inteiro(b.arquivo);
    QVERIFY(inteiro.open(QIODevice::ReadOnly));
    QFile metade(dir.filePath("metade.GBK"));
    QVERIFY(metade.open(QIODevice::WriteOnly));
    metade.write(inteiro.read(inteiro.size() / 2));
    metade.close();
    const QMap<QString, QString> mudado = ImpressaoDasTabelas(c);
    QVERIFY(app::RestaurarBackup(*home.dm, metade.fileName()).recusado());
    QCOMPARE(ImpressaoDasTabelas(home.db()), mudado);

    const app::ResultadoRestauracao r = app::RestaurarBackup(*home.dm, b.arquivo);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QCOMPARE(r.competencia, QStringLiteral("202405"));
    QCOMPARE(ImpressaoDasTabelas(home.db()), semeado);
    // Other seats come in again.
    db::Connection seat;
    seat.attach(home.dm->params());
    QVERIFY(std::get<qint64>(seat.scalar("SELECT COUNT(*) FROM S_QOX_AD")) > 0);
}

QTEST_GUILESS_MAIN(TstServer)
#include "tst_server.moc"
