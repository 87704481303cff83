// An engine that stops answering (another process holds a lock in the
// engine's lock folder) is given up within the limit, and a stop asked for
// ends a service under way; neither leaves a file behind nor touches the
// live database. This suite keeps the engine's lock files in a folder of its
// own, so the lock it holds stalls nobody else on the machine.
#include "support/Backups.h"
#include "support/TestHome.h"

#include "core/app/Backup.h"
#include "core/app/Startup.h"
#include "core/db/EngineWatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace app;
using namespace std::chrono_literals;

namespace {

constexpr auto kLimite = 2000ms;

QStringList arquivosDe(const QString &pasta) { return QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// Polls until `pasta` holds `esperado` again: a call left behind cleans
// after itself once the engine lets it go on.
bool voltaA(const QString &pasta, const QStringList &esperado)
{
    QElapsedTimer t;
    t.start();
    while (arquivosDe(pasta) != esperado && t.elapsed() < 30000)
        QTest::qWait(20);
    return arquivosDe(pasta) == esperado;
}

// The lock every engine start of a database takes in the lock folder, held
// by a child process (as one that hung would) until the scope ends.
class TravaPresa {
public:
    explicit TravaPresa(const QString &pasta) : m_arquivo(pasta + QStringLiteral("/fb_init"))
    {
        m_p.start(QStringLiteral("flock"), {QStringLiteral("-x"), m_arquivo, QStringLiteral("cat")});
        m_p.waitForStarted();
    }
    ~TravaPresa()
    {
        m_p.kill();
        m_p.waitForFinished();
    }
    // Whether the child holds it (polled: it takes it after it starts).
    bool presa()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            const int fd = ::open(QFile::encodeName(m_arquivo).constData(), O_RDONLY);
            if (fd >= 0) {
                const bool livre = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
                ::close(fd);
                if (!livre)
                    return true;
            }
            QTest::qWait(10);
        }
        return false;
    }

private:
    QString m_arquivo;
    QProcess m_p;
};

// Asks to stop as soon as the service has said anything.
class ParaNaPrimeiraLinha : public base::Progress {
public:
    void setText(const QString &) override { m_viu = true; }
    bool stopRequested() override { return m_viu; }

private:
    bool m_viu = false;
};

}  // namespace

class TstStall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stalledEngineIsGivenUp_data();
    void stalledEngineIsGivenUp();
    void stopEndsAServiceUnderWay_data();
    void stopEndsAServiceUnderWay();
    void commandLineEndsWithExit3();

private:
    QTemporaryDir m_dir;
    QString m_travas;
};

void TstStall::initTestCase()
{
    // Before the engine first loads.
    m_travas = m_dir.path() + "/travas";
    QVERIFY(QDir().mkpath(m_travas));
    qputenv("FIREBIRD_LOCK", m_travas.toLocal8Bit());
    db::DefinirLimiteSemResposta(kLimite);
}

void TstStall::stalledEngineIsGivenUp_data()
{
    QTest::addColumn<QString>("operacao");
    QTest::newRow("restore") << "restore";
    QTest::newRow("backup") << "backup";
    QTest::newRow("creation") << "creation";
}

void TstStall::stalledEngineIsGivenUp()
{
    QFETCH(QString, operacao);
    TestHome home;
    SemearParaBackup(home.db());
    const QMap<QString, QString> antes = ImpressaoDasTabelas(home.db());
    QTemporaryDir dir;
    const ResultadoBackup b = FazerBackup(*home.dm, dir.filePath("b.GBK"));
    QVERIFY2(b.concluido(), qPrintable(b.mensagem));
    TestHome nova(TestHome::Database::None);
    const QStringList casa = arquivosDe(home.path()), backups = arquivosDe(dir.path()), vazia = arquivosDe(nova.path());
    // A backup's engine opens the database afresh only when nothing here
    // holds it open.
    if (operacao == "backup")
        home.dm->DesconectarBanco();

    QString mensagem;
    QElapsedTimer t;
    {
        TravaPresa trava(m_travas);
        QVERIFY(trava.presa());
        t.start();
        if (operacao == "restore") {
            const ResultadoRestauracao r = RestaurarBackup(*home.dm, b.arquivo);
            QVERIFY2(r.falhou(), qPrintable(r.mensagem));
            QVERIFY(r.mensagem.startsWith(kRestauracaoNaoConcluida + u'\n'));
            mensagem = r.mensagem;
        } else if (operacao == "backup") {
            const ResultadoBackup r = FazerBackup(*home.dm, dir.filePath("c.GBK"));
            QVERIFY2(r.falhou(), qPrintable(r.mensagem));
            mensagem = r.mensagem;
        } else {
            try {
                CriarBanco(*nova.dm, nova.path(), QStringLiteral("202401"));
                QFAIL("the creation did not give up");
            } catch (const db::MotorSemResposta &e) {
                mensagem = e.text();
            }
        }
        const qint64 ms = t.elapsed();
        QVERIFY2(ms >= kLimite.count() && ms < kLimite.count() + 3000, qPrintable(QString::number(ms)));
        QVERIFY2(mensagem.contains("NÃO RESPONDEU") && mensagem.contains(m_travas)
                     && mensagem.contains("REINICIE O COMPUTADOR"),
                 qPrintable(mensagem));
        // Nothing of it is left, even with the engine still stuck.
        QCOMPARE(arquivosDe(home.path()), casa);
        QCOMPARE(arquivosDe(dir.path()), backups);
        QCOMPARE(arquivosDe(nova.path()), vazia);
    }
    // The lock's holder is gone and the engine goes on: what the calls left
    // behind then make is theirs to remove.
    QVERIFY(voltaA(home.path(), casa));
    QVERIFY(voltaA(dir.path(), backups));
    QVERIFY(voltaA(nova.path(), vazia));
    QVERIFY(home.dm->ConectarBanco());
    QCOMPARE(ImpressaoDasTabelas(home.db()), antes);
}

void TstStall::stopEndsAServiceUnderWay_data()
{
    QTest::addColumn<bool>("restaurar");
    QTest::newRow("restore") << true;
    QTest::newRow("backup") << false;
}

void TstStall::stopEndsAServiceUnderWay()
{
    QFETCH(bool, restaurar);
    TestHome home;
    SemearParaBackup(home.db());
    QTemporaryDir dir;
    const ResultadoBackup b = FazerBackup(*home.dm, dir.filePath("b.GBK"));
    QVERIFY2(b.concluido(), qPrintable(b.mensagem));
    home.db().execute("DELETE FROM S_QOX_AD_ACOES");
    home.db().commit();
    const QMap<QString, QString> antes = ImpressaoDasTabelas(home.db());
    const QStringList casa = arquivosDe(home.path()), backups = arquivosDe(dir.path());

    ParaNaPrimeiraLinha parar;
    base::Resultado r = restaurar ? base::Resultado(RestaurarBackup(*home.dm, b.arquivo, &parar))
                                  : base::Resultado(FazerBackup(*home.dm, dir.filePath("c.GBK"), &parar));
    QVERIFY2(r.recusado(), qPrintable(r.mensagem));
    QVERIFY2(r.mensagem.endsWith(u'\n' + base::Interrompido::texto()), qPrintable(r.mensagem));
    QVERIFY(voltaA(home.path(), casa));
    QVERIFY(voltaA(dir.path(), backups));
    QVERIFY(home.db().isConnected());
    QCOMPARE(ImpressaoDasTabelas(home.db()), antes);
}

// The command line gives up as the core does (its limit from the
// environment), says why on stderr, exits 3 and never hangs on its way out
// with the engine call still stuck.
void TstStall::commandLineEndsWithExit3()
{
    TestHome home;
    SemearParaBackup(home.db());
    QTemporaryDir dir;
    const ResultadoBackup b = FazerBackup(*home.dm, dir.filePath("b.GBK"));
    QVERIFY2(b.concluido(), qPrintable(b.mensagem));
    // This process lets go of the file, as a second program on it is refused.
    home.dm->DesconectarBanco();
    const QStringList casa = arquivosDe(home.path());

    TravaPresa trava(m_travas);
    QVERIFY(trava.presa());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD_LOCK", m_travas);
    env.insert("QUIRAL_LIMITE_MOTOR", "2");
    env.insert("QUIRAL_PASSWORD", "Q");
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(qEnvironmentVariable("QUIRAL_CLI"), {"--home", home.path(), "--user", "QUIRAL", "restore", b.arquivo});
    QVERIFY(p.waitForFinished(15000));
    QVERIFY2(t.elapsed() < 2000 + 3000, qPrintable(QString::number(t.elapsed())));
    const QString erro = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 3);
    QVERIFY2(erro.contains("NÃO RESPONDEU EM 2 SEGUNDOS") && erro.contains(m_travas), qPrintable(erro));
    QCOMPARE(arquivosDe(home.path()), casa);
}

QTEST_GUILESS_MAIN(TstStall)
#include "tst_stall.moc"
