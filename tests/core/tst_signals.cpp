// SIGINT and SIGTERM sent to the programs as a terminal, a shutdown or a
// logout would: the work under way rolls back, the programs end in order.
#include "support/DbfWriter.h"
#include "support/TestHome.h"

#include "core/app/DataModule.h"
#include "core/base/Notifier.h"
#include "core/db/Services.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

QProcessEnvironment ambiente(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUIRAL_PASSWORD", "Q");
    env.insert("QUIRAL_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

int cli(const QString &home, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(ambiente(home));
    p.start(qEnvironmentVariable("QUIRAL_CLI"), QStringList{"--home", home, "--user", "QUIRAL"} + args);
    p.waitForFinished(60000);
    return p.exitCode();
}

// Polls the process's state in /proc until `pronto` says yes or it ends.
bool esperar(QProcess &p, const std::function<bool(qint64 pid)> &pronto)
{
    QElapsedTimer relogio;
    relogio.start();
    while (p.state() != QProcess::NotRunning && relogio.elapsed() < 30000) {
        if (pronto(p.processId()))
            return true;
        p.waitForFinished(5);
    }
    return false;
}

// The program (not the test forked for it) takes both signals once it blocks
// them in its threads.
bool capturaSinais(qint64 pid)
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (exe != QFileInfo(qEnvironmentVariable("QUIRAL_CLI")).canonicalFilePath()
        && exe != QFileInfo(qEnvironmentVariable("QUIRAL_DESKTOP")).canonicalFilePath())
        return false;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &linha : status.readAll().split('\n'))
        if (linha.startsWith("SigBlk:")) {
            const qulonglong mascara = linha.mid(7).trimmed().toULongLong(nullptr, 16);
            return (mascara >> (SIGINT - 1) & 1) && (mascara >> (SIGTERM - 1) & 1);
        }
    return false;
}

bool abriu(qint64 pid, const QString &arquivo)
{
    const QString pasta = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(pasta).entryList(QDir::Files | QDir::System))
        if (QFile::symLinkTarget(pasta + u'/' + fd) == arquivo)
            return true;
    return false;
}

int contar(const QString &home, const QString &sql) { return ContarNoBancoDaPasta(home, sql); }

}  // namespace

class TstSignals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void importStopsAndRollsBack_data();
    void importStopsAndRollsBack();
    void restoreStopsAndKeepsTheLiveDatabase();
    void earlySignalsEndInOrder();
    void desktopClosesOnSignal();

private:
    QTemporaryDir m_dir;
    QString m_home, m_grande;
};

void TstSignals::initTestCase()
{
    m_home = m_dir.path() + "/home";
    QProcess init;
    init.start(qEnvironmentVariable("QUIRAL_CLI"), {"--home", m_home, "init", "--month", "202403"});
    QVERIFY(init.waitForFinished(60000) && init.exitCode() == 0);
    CriarZip(m_dir.path() + "/pequeno.zip", {{"CEP.txt", "01001000 SP 355030\r\n20040002 RJ 330455\r\n"}});
    QCOMPARE(cli(m_home, {"import-cep", m_dir.path() + "/pequeno.zip"}), 0);
    // Long enough (seconds) that the signal always finds it under way.
    QByteArray linhas;
    for (int i = 0; i < 600000; ++i)
        linhas += QByteArray::number(10000000 + i) + " SP 355030\r\n";
    m_grande = m_dir.path() + "/grande.zip";
    CriarZip(m_grande, {{"CEP.txt", linhas}});
}

void TstSignals::importStopsAndRollsBack_data()
{
    QTest::addColumn<int>("sinal");
    QTest::addColumn<int>("codigo");
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
}

void TstSignals::importStopsAndRollsBack()
{
    QFETCH(int, sinal);
    QFETCH(int, codigo);
    QProcess p;
    p.setProcessEnvironment(ambiente(m_home));
    p.start(qEnvironmentVariable("QUIRAL_CLI"), {"--home", m_home, "--user", "QUIRAL", "import-cep", m_grande});
    // The import has begun once the file is open.
    QVERIFY(esperar(p, [&](qint64 pid) { return abriu(pid, m_grande); }));
    ::kill(pid_t(p.processId()), sinal);
    QVERIFY(p.waitForFinished(60000));
    const QString erro = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), codigo);
    QVERIFY2(erro.contains("nada foi gravado") && erro.contains("Encerrado por sinal"), qPrintable(erro));
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QCOMPARE(contar(m_home, "SELECT COUNT(*) FROM S_CEP"), 2);
}

// A signal while the restore's service runs ends it: the backup's new
// database goes, the live one stays as it was, the exit is the signal's.
void TstSignals::restoreStopsAndKeepsTheLiveDatabase()
{
    const QString home = m_dir.path() + "/restaurar";
    QProcess init;
    init.start(qEnvironmentVariable("QUIRAL_CLI"), {"--home", home, "init", "--month", "202403"});
    QVERIFY(init.waitForFinished(60000) && init.exitCode() == 0);
    // Enough rows that the restore takes seconds.
    QCOMPARE(cli(home, {"import-cep", m_grande}), 0);
    // Backed up by the service itself: the command wants care records.
    const QString backup = m_dir.path() + "/grande.GBK";
    db::BackupPorServico({}, home + "/Quiral.GDB", backup);
    QVERIFY(QFileInfo(backup).size() > 0);
    const QStringList antes = QDir(home).entryList(QDir::Files);

    QProcess p;
    p.setProcessEnvironment(ambiente(home));
    p.start(qEnvironmentVariable("QUIRAL_CLI"), {"--home", home, "--user", "QUIRAL", "restore", backup});
    // The service is fed once the backup is open.
    QVERIFY(esperar(p, [&](qint64 pid) { return abriu(pid, backup); }));
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(60000));
    const QString erro = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 130);
    QVERIFY2(erro.contains("nada foi gravado") && erro.contains("Encerrado por sinal"), qPrintable(erro));
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QCOMPARE(QDir(home).entryList(QDir::Files), antes);
    QCOMPARE(contar(home, "SELECT COUNT(*) FROM S_CEP"), 600000);
}

// In the first fraction of a second the engine is still starting or the
// command is already ending; whenever the signal comes, the program ends
// with its status and never crashes. A creation stopped part-way leaves
// nothing a later start would take for a database.
void TstSignals::earlySignalsEndInOrder()
{
    for (int i = 0; i < 8; ++i) {
        const int sinal = i % 2 ? SIGINT : SIGTERM;
        const bool criar = i % 4 < 2;
        const QString home = m_dir.path() + QStringLiteral("/cedo%1").arg(i);
        QProcess p;
        p.setProcessEnvironment(ambiente(criar ? home : m_home));
        p.start(qEnvironmentVariable("QUIRAL_CLI"), criar
                                                        ? QStringList{"--home", home, "init", "--month", "202403"}
                                                        : QStringList{"--home", m_home, "--user", "QUIRAL", "status"});
        QVERIFY(esperar(p, capturaSinais));
        QTest::qWait(i * 20);
        ::kill(pid_t(p.processId()), sinal);
        QVERIFY(p.waitForFinished(60000));
        const QString caso = QStringLiteral("run %1 (exit %2, code %3): %4")
                                 .arg(i)
                                 .arg(int(p.exitStatus()))
                                 .arg(p.exitCode())
                                 .arg(QString::fromUtf8(p.readAllStandardError()));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(caso));
        QVERIFY2(p.exitCode() == 128 + sinal || p.exitCode() == 0, qPrintable(caso));
        if (criar) {
            QVERIFY2(!QFile::exists(home + "/Quiral.GDB.novo"), qPrintable(caso));
            if (!QFile::exists(home + "/Quiral.GDB")) {
                QProcess init;
                init.start(qEnvironmentVariable("QUIRAL_CLI"), {"--home", home, "init", "--month", "202403"});
                QVERIFY(init.waitForFinished(60000));
                QCOMPARE(init.exitCode(), 0);
            }
            QCOMPARE(cli(home, {"status"}), 0);
        }
    }
}

// A shutdown or a logout ends the desktop program as "Sair" does, here with
// the login window open.
void TstSignals::desktopClosesOnSignal()
{
    QProcess p;
    p.setProcessEnvironment(ambiente(m_home));
    p.start(qEnvironmentVariable("QUIRAL_DESKTOP"), {});
    QVERIFY(esperar(p, capturaSinais));
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(contar(m_home, "SELECT COUNT(*) FROM S_CEP"), 2);
}

QTEST_GUILESS_MAIN(TstSignals)
#include "tst_signals.moc"
