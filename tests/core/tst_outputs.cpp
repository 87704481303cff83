// Every file the program hands out, through the commands that write it: a
// full disk is a failure (exit 3) that leaves no new file, no stamp and an
// earlier file of the name as it was; a link in an output's place is refused;
// modes follow the umask, backups and the database owner only.
#include "support/CareRecords.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include "core/app/Operators.h"
#include "core/base/SafeOutput.h"
#include "core/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run {
    int code = -1;
    QString out, err;
};

Run cli(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUIRAL_PASSWORD", "Q");
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("QUIRAL_CLI"), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
}

bool gravar(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// A home of 202401 with the manager's data, the kit slice and one clean AD
// record: every output below has something to write.
bool prepararCasa(const QString &home)
{
    if (cli({"--home", home, "init", "--month", "202401"}).code != 0)
        return false;
    if (cli({"--home", home, "--user", "QUIRAL", "set-manager", "NOME=SECRETARIA MUNICIPAL", "SIGLA=SMS",
             "CNPJ=12345678000199", "SECRETARIA=SECRETARIA ESTADUAL", "IBGE=355030", "UF=SP", "TIPO=M"})
            .code
        != 0)
        return false;
    return NoBancoDaPasta(home, [](db::Connection &c) {
        c.execute("UPDATE S_CONFIG SET FLAG = 'S' WHERE SERVICO IN ('AD', 'PSI')");
        c.commit();
        SemearFatiaKit(c);
        GravarAtendimento(c, AtendimentoLimpo("1", "AD", false, 1));
        c.commit();
    });
}

// A production file of the home's record and of one it no longer holds:
// importing it lists the first and stores the second.
QByteArray arquivoDeProducao(const QString &home)
{
    QTemporaryDir d;
    if (!NoBancoDaPasta(home, [](db::Connection &c) {
            GravarAtendimento(c, AtendimentoLimpo("2", "AD", false, 2));
            c.commit();
        }))
        return {};
    if (cli({"--home", home, "--user", "QUIRAL", "export", "--name", "IMP", "--out", d.path()}).code != 0)
        return {};
    NoBancoDaPasta(home, [](db::Connection &c) {
        c.execute("UPDATE S_QOX_AD SET DT_EXPORTACAO = NULL");
        c.execute("DELETE FROM S_QOX_AD_ACOES WHERE CO_CNS_PACIENTE = (SELECT CO_CNS_PACIENTE FROM S_QOX_AD WHERE "
                  "NU_ATENDIMENTO = '2')");
        c.execute("DELETE FROM S_QOX_AD WHERE NU_ATENDIMENTO = '2'");
        c.commit();
    });
    return ler(QDir(d.path()).filePath("AAIMP.JAN"));
}

int carimbados(const QString &home)
{
    return ContarNoBancoDaPasta(home, "SELECT COUNT(*) FROM S_QOX_AD WHERE DT_EXPORTACAO IS NOT NULL");
}

// The command that writes each kind of output into `pasta`, and the name of
// the file it writes there.
struct Saida {
    QStringList args;
    QString arquivo;
};

Saida saidaDe(const QString &tipo, const QString &home, const QString &pasta)
{
    const QStringList base{"--home", home, "--user", "QUIRAL"};
    const QDir d(pasta);
    if (tipo == "export file" || tipo == "protocol")
        return {base + QStringList{"export", "--name", "X1", "--out", pasta},
                d.filePath(tipo == "protocol" ? "AAX1_PROTOCOLO.JAN" : "AAX1.JAN")};
    if (tipo == "import listing")
        return {base + QStringList{"import-production", d.filePath("AAIMP.JAN")}, d.filePath("AAIMP_ERRO.JAN")};
    if (tipo == "text list")
        return {base
                    + QStringList{"report", "list", "--format", "txt", "--instrument", "AD", "--out",
                                  d.filePath("relacao.txt")},
                d.filePath("relacao.txt")};
    if (tipo == "extract")
        return {base + QStringList{"extract", "--format", "txt", "--out", pasta},
                d.filePath("QuiralAD_PREVIA_355030202401.TXT")};
    if (tipo == "pdf")
        return {base
                    + QStringList{"report", "list", "--format", "pdf", "--instrument", "AD", "--out",
                                  d.filePath("relacao.pdf")},
                d.filePath("relacao.pdf")};
    if (tipo == "xlsx")
        return {base
                    + QStringList{"report", "list", "--format", "xlsx", "--instrument", "AD", "--out",
                                  d.filePath("relacao.xlsx")},
                d.filePath("relacao.xlsx")};
    return {base + QStringList{"backup", "--to", d.filePath("copia.GBK")}, d.filePath("copia.GBK")};
}

const QStringList kTipos{"export file", "protocol", "import listing", "text list", "extract", "pdf", "xlsx", "backup"};

// What is left of the writers' own files in a folder.
QStringList sobras(const QString &pasta)
{
    return QDir(pasta).entryList({".*.parcial", ".*.anterior"}, QDir::Files | QDir::Hidden | QDir::System);
}

// Fills a tmpfs until `livres` bytes are left (rounded to its pages).
bool encher(const QString &pasta, qint64 livres)
{
    const QByteArray nome = QFile::encodeName(QDir(pasta).filePath("enchimento"));
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray bloco(4096, 'x');
    qint64 escritos = 0;
    for (;;) {
        const ssize_t n = ::write(fd, bloco.constData(), size_t(bloco.size()));
        if (n <= 0)
            break;
        escritos += n;
    }
    const bool cheio = errno == ENOSPC;
    const bool ok = cheio && ::ftruncate(fd, qMax<qint64>(0, escritos - livres)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

class TstOutputs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fullDisk_data();
    void fullDisk();
    void modes_data();
    void modes();
    void linkRefused_data();
    void linkRefused();
    void failureAtEachStep();

private:
    QTemporaryDir m_casa;
    QByteArray m_producao;
};

void TstOutputs::initTestCase()
{
    QVERIFY(prepararCasa(m_casa.path()));
    m_producao = arquivoDeProducao(m_casa.path());
    QVERIFY(!m_producao.isEmpty());
}

void TstOutputs::fullDisk_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<qint64>("livres");
    for (const QString &t : kTipos)
        QTest::newRow(qPrintable(t)) << t << qint64(0);
    // Room for the production file but not its protocol: neither stays.
    QTest::newRow("export, one page free") << QStringLiteral("protocol") << qint64(4096);
}

void TstOutputs::fullDisk()
{
    QFETCH(QString, tipo);
    QFETCH(qint64, livres);
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root");
    QTemporaryDir dir;
    const QString ponto = dir.filePath("disco");
    QVERIFY(QDir().mkpath(ponto));
    if (::mount("tmpfs", QFile::encodeName(ponto).constData(), "tmpfs", 0, "size=256k,mode=0755") != 0)
        QSKIP("cannot mount a tmpfs here");
    const auto desmontar = qScopeGuard([&] { ::umount2(QFile::encodeName(ponto).constData(), MNT_DETACH); });

    const Saida s = saidaDe(tipo, m_casa.path(), ponto);
    if (tipo == "import listing")
        QVERIFY(gravar(QDir(ponto).filePath("AAIMP.JAN"), m_producao));
    // Earlier files of the names the command writes, to be found as they were.
    const QByteArray anterior = "arquivo anterior, que deve ficar como estava\r\n";
    QVERIFY(gravar(s.arquivo, anterior));
    const QString outro = tipo == "export file" ? QDir(ponto).filePath("AAX1_PROTOCOLO.JAN")
                          : tipo == "protocol"  ? QDir(ponto).filePath("AAX1.JAN")
                                                : QString();
    if (!outro.isEmpty())
        QVERIFY(gravar(outro, anterior));
    const int registros = ContarNoBancoDaPasta(m_casa.path(), "SELECT COUNT(*) FROM S_QOX_AD");
    QVERIFY(encher(ponto, livres));

    const Run r = cli(s.args);
    QVERIFY2(r.code == 3, qPrintable(QString::number(r.code) + u'\n' + r.out + r.err));
    // The engine and the spreadsheet library give their own words.
    if (tipo != "backup" && tipo != "xlsx")
        QVERIFY2(r.err.contains("No space left on device"), qPrintable(r.err));
    QVERIFY2(!r.err.contains("SUCESSO"), qPrintable(r.err));
    QCOMPARE(ler(s.arquivo), anterior);
    if (!outro.isEmpty())
        QCOMPARE(ler(outro), anterior);
    QCOMPARE(sobras(ponto), QStringList());
    QCOMPARE(carimbados(m_casa.path()), 0);
    QCOMPARE(ContarNoBancoDaPasta(m_casa.path(), "SELECT COUNT(*) FROM S_QOX_AD"), registros);
}

void TstOutputs::modes_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("mascara");
    for (int mascara : {077, 022})
        for (const QString &t : kTipos)
            QTest::newRow(qPrintable(QStringLiteral("%1, umask %2").arg(t).arg(mascara, 3, 8, QLatin1Char('0'))))
                << t << mascara;
}

void TstOutputs::modes()
{
    QFETCH(QString, tipo);
    QFETCH(int, mascara);
    QTemporaryDir dir;
    const Saida s = saidaDe(tipo, m_casa.path(), dir.path());
    if (tipo == "import listing")
        QVERIFY(gravar(QDir(dir.path()).filePath("AAIMP.JAN"), m_producao));
    const mode_t antes = ::umask(mode_t(mascara));
    const auto voltar = qScopeGuard([&] { ::umask(antes); });
    const Run r = cli(s.args);
    NoBancoDaPasta(m_casa.path(), [](db::Connection &c) {
        c.execute("UPDATE S_QOX_AD SET DT_EXPORTACAO = NULL");
        c.commit();
    });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(s.arquivo).constData(), &st), 0);
    const unsigned esperado = tipo == "backup" ? 0600 : (0666 & ~unsigned(mascara));
    QCOMPARE(QString::number(st.st_mode & 07777, 8), QString::number(esperado, 8));
    QCOMPARE(sobras(dir.path()), QStringList());

    // A new database is owner only whatever the umask.
    if (tipo == "backup") {
        QTemporaryDir casa;
        QCOMPARE(cli({"--home", casa.path(), "init", "--month", "202401"}).code, 0);
        QCOMPARE(::lstat(QFile::encodeName(QDir(casa.path()).filePath("Quiral.GDB")).constData(), &st), 0);
        QCOMPARE(QString::number(st.st_mode & 07777, 8), QStringLiteral("600"));
    }
}

void TstOutputs::linkRefused_data()
{
    QTest::addColumn<QString>("tipo");
    for (const QString &t : kTipos)
        QTest::newRow(qPrintable(t)) << t;
}

// A run as root must not write through a link into another folder.
void TstOutputs::linkRefused()
{
    QFETCH(QString, tipo);
    QTemporaryDir dir, outra;
    const Saida s = saidaDe(tipo, m_casa.path(), dir.path());
    if (tipo == "import listing")
        QVERIFY(gravar(QDir(dir.path()).filePath("AAIMP.JAN"), m_producao));
    const QString alvo = QDir(outra.path()).filePath("alheio");
    const QByteArray conteudo = "de outra pasta\n";
    QVERIFY(gravar(alvo, conteudo));
    QVERIFY(QFile::link(alvo, s.arquivo));

    const Run r = cli(s.args);
    QVERIFY2(r.code == 1, qPrintable(QString::number(r.code) + u'\n' + r.err));
    QVERIFY2(r.err.contains("ATALHO (LINK SIMBÓLICO)"), qPrintable(r.err));
    QCOMPARE(ler(alvo), conteudo);
    QVERIFY(QFileInfo(s.arquivo).isSymLink());
    QCOMPARE(carimbados(m_casa.path()), 0);
    QCOMPARE(sobras(dir.path()), QStringList());
}

// The helper itself: the stamps' partner steps (placed, then undone or
// confirmed) and a failure at every step leave the earlier file alone.
void TstOutputs::failureAtEachStep()
{
    QTemporaryDir dir;
    const QString alvo = QDir(dir.path()).filePath("SAIDA.TXT");
    QVERIFY(gravar(alvo, "anterior"));
    {
        // Placed, then undone (the commit it went with failed).
        base::SaidaSegura s(alvo);
        QVERIFY(s.abrir());
        QVERIFY(s.gravar("novo"));
        QVERIFY(s.terminar());
        QVERIFY(s.colocar());
        QCOMPARE(ler(alvo), QByteArray("novo"));
        s.desfazer();
        QCOMPARE(ler(alvo), QByteArray("anterior"));
    }
    {
        // Placed and never confirmed: the same on the way out.
        base::SaidaSegura s(alvo);
        QVERIFY(s.abrir() && s.gravar("novo") && s.terminar() && s.colocar());
    }
    QCOMPARE(ler(alvo), QByteArray("anterior"));
    {
        // Dropped before the end.
        base::SaidaSegura s(alvo);
        QVERIFY(s.abrir() && s.gravar("meio"));
    }
    QCOMPARE(ler(alvo), QByteArray("anterior"));
    {
        base::SaidaSegura s(alvo);
        QVERIFY(s.abrir() && s.gravar("novo") && s.terminar() && s.colocar());
        s.confirmar();
    }
    QCOMPARE(ler(alvo), QByteArray("novo"));
    {
        // A new name undone leaves nothing.
        const QString novo = QDir(dir.path()).filePath("NOVO.TXT");
        base::SaidaSegura s(novo);
        QVERIFY(s.abrir() && s.gravar("x") && s.terminar() && s.colocar());
        s.desfazer();
        QVERIFY(!QFileInfo::exists(novo));
    }
    {
        // A folder that is not there: the system's reason.
        base::SaidaSegura s(QDir(dir.path()).filePath("falta/X.TXT"));
        QVERIFY(!s.abrir());
        QVERIFY2(s.erro().contains("a pasta não existe"), qPrintable(s.erro()));
        QVERIFY(!s.recusado());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"SAIDA.TXT"}));
}

QTEST_GUILESS_MAIN(TstOutputs)
#include "tst_outputs.moc"
