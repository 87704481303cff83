/*
 * Runs the application's database code against a Firebird server on this machine, reached by host
 * name as a multi-seat installation reaches it; `init` skips every test when no test server is
 * configured. Each test builds a server-mode `TestHome`, then covers startup and upgrade, password
 * errors, backup and restore, database creation in the server's folder by the desktop and by the
 * command line, and imports and saves that two seats run on the same data. `Posto` opens a second
 * program on the same home, `arquivoDeProducao` builds an export file from a separate local home,
 * and `PastaDoServidor` supplies a scratch folder with chosen permissions. The two-seat tests keep
 * a `db::Work` open on the first seat to hold its writes uncommitted while the second seat runs.
 */
#include "core/app/Backup.h"
#include "core/app/Control.h"
#include "core/app/Manager.h"
#include "core/app/Schema.h"
#include "core/app/Startup.h"
#include "core/base/IniFile.h"
#include "core/capture/Visit.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "core/exchange/Export.h"
#include "core/exchange/Import.h"
#include "support/Backups.h"
#include "support/CareRecords.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <QTest>
#include <array>
#include <atomic>

namespace {

// Another seat of the same installation: its own program, its own connection.
struct Posto {
    // The settings' folder becomes the database path before connecting; a failed connection stops
    // the whole test run through qFatal, not just the current test.
    explicit Posto(const QString &home) : dm(home, notifier)
    {
        dm.DefinirCaminhoBanco(dm.settings().folder);
        if (!dm.ConectarBanco())
            qFatal("second seat cannot connect: %s", qPrintable(dm.lastError()));
    }
    // Declared before `dm` so it is constructed first, since `dm`'s constructor is handed this
    // notifier.
    base::RecordingNotifier notifier;
    app::DmPrincipal dm;
};

// January's production file of another installation: a home-care record of a
// CNS patient, one of a CPF patient (its line carries no document) and a
// psychosocial one.
QByteArray arquivoDeProducao()
{
    // A separate home with its own database, so the file comes from a different installation than
    // the ones that import it.
    TestHome origem;
    db::Connection &c = origem.db();
    SemearFatiaKit(c);
    // On failure an empty array is returned, which every caller rejects with
    // QVERIFY(!conteudo.isEmpty()).
    const app::DadosGestor gestor{"SECRETARIA X", "SMS", "12345678000199", "SECRETARIA DE SAUDE", "355030", "SP", "M"};
    if (!app::GravarDadosGestor(c, gestor).concluido())
        return {};
    {
        GravadorAtendimentos g(c);
        for (NovoAtendimento a : {AtendimentoLimpo("901", "AD", false, 1), AtendimentoLimpo("903", "AD", true, 3),
                                  AtendimentoLimpo("904", "PSI", false, 4)}) {
            // Competence, movement and start dates all fall in January 2024, so the file matches
            // the "202401" that the exporter and both importers are given.
            a.com("DT_COMPETENCIA", "202401").com("DT_MOVIMENTO", "202401").com("DT_INICIO", "20240105");
            a.com("FL_ERRO", "N");
            // Each action gets a realization date inside the same month.
            for (Colunas &acao : a.acoes)
                acao.insert("DT_REALIZACAO", "20240110");
            g.gravar(a);
        }
    }
    // Committed before exporting, so the exporter works on stored records.
    c.commit();
    exchange::tClsExportar exportador(c, origem.notifier, "202401");
    QBuffer buffer;
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    // A fixed generation time keeps the header the same on every call, so two calls yield
    // comparable files.
    exportador.GerarArquivo(buffer, app::kVersaoPrograma, QDateTime(QDate(2024, 2, 3), QTime(10, 20, 30)));
    c.commit();
    return buffer.data();
}

QString gravarEm(const QString &pasta, const QByteArray &conteudo)
{
    // The file name is fixed, so the two seats' copies must sit in different folders.
    QFile f(QDir(pasta).filePath("AAMUNIC.JAN"));
    // An open failure or a short write returns an empty path.
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        return {};
    return f.fileName();
}

// Records stored more than once, by the key the unique index keeps.
qint64 copiasAMais(db::Connection &c)
{
    // COUNT(*) minus COUNT(DISTINCT key): four rows with three distinct keys give 1, and the
    // result is 0 only when no key repeats. COUNT(DISTINCT) skips NULL keys, so each row whose key
    // is NULL also counts as an extra copy.
    return std::get<qint64>(
        c.scalar("SELECT COUNT(*) - COUNT(DISTINCT " + domain::kExpressaoAtendimentoUnico + ") FROM S_QOX_AD"));
}

// A folder on the server's machine (this one) for its database: "dados",
// writable by the server's account or not, inside a folder it can reach.
class PastaDoServidor {
public:
    explicit PastaDoServidor(bool gravavel)
    {
        const auto todos = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                           | QFileDevice::ExeOther;
        // mkpath also creates any missing parent inside the temporary root.
        QDir().mkpath(caminho("dados"));
        // The root stays readable and traversable by others, so the server can reach "dados" even
        // when it cannot write there.
        QFile::setPermissions(m_raiz.path(), todos);
        QFile::setPermissions(caminho("dados"), gravavel ? todos | QFileDevice::WriteOther : todos);
    }
    QString caminho(const QString &nome) const { return QDir(m_raiz.path()).filePath(nome); }
    // Hidden files are listed too, so a partial or temporary file the server leaves behind still
    // shows up.
    QStringList arquivos() const { return QDir(caminho("dados")).entryList(QDir::Files | QDir::Hidden); }

private:
    // The temporary root and everything in it are removed when this object is destroyed.
    QTemporaryDir m_raiz;
};

// A new AD record for January; only the number differs between calls, as two seats that each drew
// their own number would produce.
domain::RegistroAtendimento registroNovo(const QString &numero)
{
    domain::RegistroAtendimento r;
    r.NU_ATENDIMENTO = numero;
    r.DT_COMPETENCIA = QStringLiteral("202401");
    r.CO_QUEX_EXECUTANTE = QStringLiteral("1234567");
    // The CNS is the zeroed value and the CPF is filled, so the patient is identified by CPF.
    r.CO_CNS_PACIENTE = domain::kCnsZerado;
    r.CO_CPF_PACIENTE = QStringLiteral("52998224725");
    r.DT_INICIO = QStringLiteral("20240105");
    r.TP_INSTRUMENTO = QStringLiteral("AD");
    r.NM_PACIENTE = QStringLiteral("ANA");
    r.SG_SEXO = QStringLiteral("F");
    r.DT_NASC = QStringLiteral("19800101");
    return r;
}

}  // namespace

// The same code against a Firebird server on this machine, as an installation
// with several seats uses it. The test script starts the server.
class TstServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void createsAndUpgradesThroughTheServer();
    void wrongPasswordIsReportedWithTheEngineText();
    void backupAndRestoreThroughTheServer();
    void createsInTheServersFolder_data();
    void createsInTheServersFolder();
    void initThroughTheServer_data();
    void initThroughTheServer();
    void twoSeatsImportTheSameFile_data();
    void twoSeatsImportTheSameFile();
    void twoSeatsImportAtOnce();
    void twoSeatsSaveTheSameRecord_data();
    void twoSeatsSaveTheSameRecord();
};

// Runs before every test function, so every test is skipped, not failed, where the server host is
// unset.
void TstServer::init()
{
    if (testServerHost().isEmpty())
        QSKIP("no test server (QUIRAL_TEST_SERVER) in this environment");
}

void TstServer::createsAndUpgradesThroughTheServer()
{
    TestHome home(TestHome::Database::Current, "202405", TestHome::Mode::Server);
    // A server connection string is the test host followed by ":" and the path.
    QVERIFY(home.dm->params().database.startsWith(testServerHost() + ":"));
    QCOMPARE(app::LerControle(home.db()).tab, app::TextoVersao(app::kVersaoEsquema));

    // A start through the server finds everything current.
    home.dm->DesconectarBanco();
    // Empty callbacks: the start must reach Ready with nothing to ask, since the schema is already
    // current.
    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::Ready));
    QCOMPARE(home.session.VersaoBanco, app::kVersaoEsquema);
    db::Connection &c = home.db();
    // A non-ASCII name checks that the text survives the round trip through the server unchanged.
    c.execute("INSERT INTO CADMED (CADMED_NOME) VALUES (:n)", {{"n", QStringLiteral("JOÃO")}});
    c.commit();
    QCOMPARE(std::get<QString>(c.scalar("SELECT CADMED_NOME FROM CADMED")), QStringLiteral("JOÃO"));

    // A second seat sees the committed row.
    db::Connection seat;
    // A separate connection with the same parameters, standing in for another seat.
    seat.attach(home.dm->params());
    QCOMPARE(std::get<qint64>(seat.scalar("SELECT COUNT(*) FROM CADMED")), 1);
}

void TstServer::wrongPasswordIsReportedWithTheEngineText()
{
    TestHome home(TestHome::Database::Current, "202405", TestHome::Mode::Server);
    home.dm->DesconectarBanco();
    home.setIni("SENHA_SERVIDOR", "errada");
    const QByteArray saved = qgetenv("QUIRAL_DB_PASSWORD");
    // Unset so the environment cannot supply the right password and the wrong one from the INI is
    // the one tried.
    qunsetenv("QUIRAL_DB_PASSWORD");
    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    // Restored before the checks, so a failing check cannot leave the variable unset for the tests
    // after it.
    qputenv("QUIRAL_DB_PASSWORD", saved);
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::ChooseDatabase));
    QVERIFY(r.message.contains("password"));
    // The engine's text is passed on, but the password itself is never echoed.
    QVERIFY(!r.message.contains("errada"));
}

// The backup file travels through the service: it is written and read here.
void TstServer::backupAndRestoreThroughTheServer()
{
    TestHome home(TestHome::Database::Current, "202405", TestHome::Mode::Server);
    db::Connection &c = home.db();
    SemearParaBackup(c);
    // A fingerprint of the seeded tables, to compare against after the restore.
    const QMap<QString, QString> semeado = ImpressaoDasTabelas(c);
    QTemporaryDir dir;
    const app::ResultadoBackup b = app::FazerBackup(*home.dm, dir.filePath("s.GBK"));
    QVERIFY2(b.concluido(), qPrintable(b.mensagem));
    QVERIFY(b.bytes > 0);
    // Only the backup is left in the folder, with no temporary or hidden files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.GBK"});

    // Both tables are emptied and committed so that a restore, or its absence, shows in the
    // fingerprint.
    c.execute("DELETE FROM S_QOX_AD_ACOES");
    c.execute("DELETE FROM S_QOX_AD");
    c.commit();
    // Not while another seat works on the database.
    {
        db::Connection seat;
        seat.attach(home.dm->params());
        // Refused while `seat` is attached; the seat detaches when the block ends, before the
        // restores below.
        const app::ResultadoRestauracao r = app::RestaurarBackup(*home.dm, b.arquivo);
        QCOMPARE(r.mensagem, app::kRestauracaoNaoConcluida + u'\n' + app::kOutrasEstacoes);
    }
    // A cut file is refused, the database kept.
    QFile inteiro(b.arquivo);
    QVERIFY(inteiro.open(QIODevice::ReadOnly));
    QFile metade(dir.filePath("metade.GBK"));
    QVERIFY(metade.open(QIODevice::WriteOnly));
    // Half the backup's bytes stand in for a cut file.
    metade.write(inteiro.read(inteiro.size() / 2));
    metade.close();
    // The fingerprint after the deletes, which a refused restore must leave as it is.
    const QMap<QString, QString> mudado = ImpressaoDasTabelas(c);
    QVERIFY(app::RestaurarBackup(*home.dm, metade.fileName()).recusado());
    QCOMPARE(ImpressaoDasTabelas(home.db()), mudado);

    const app::ResultadoRestauracao r = app::RestaurarBackup(*home.dm, b.arquivo);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    // The restored competence is the home's month, "202405".
    QCOMPARE(r.competencia, QStringLiteral("202405"));
    QCOMPARE(ImpressaoDasTabelas(home.db()), semeado);
    // Other seats come in again.
    db::Connection seat;
    seat.attach(home.dm->params());
    // After the restore a new seat attaches and sees the restored rows.
    QVERIFY(std::get<qint64>(seat.scalar("SELECT COUNT(*) FROM S_QOX_AD")) > 0);
}

void TstServer::createsInTheServersFolder_data()
{
    QTest::addColumn<QString>("banco");  // relative to a scratch folder; "-" leaves BANCO out
    QTest::addColumn<bool>("gravavel");  // the server's account may write there
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("a folder the server writes") << "dados" << true << QString();
    QTest::newRow("no BANCO") << "-" << true << "BANCO DEVE INFORMAR A PASTA DO SERVIDOR";
    QTest::newRow("a folder missing") << "falta" << true << "NÃO EXISTE NO SERVIDOR";
    QTest::newRow("a folder the server cannot write") << "dados" << false << "NÃO PODE ESCREVER NA PASTA";
}

// The desktop's first start on a seat whose settings name the server: the
// server makes the file, with its own account, in its folder.
void TstServer::createsInTheServersFolder()
{
    QFETCH(QString, banco);
    QFETCH(bool, gravavel);
    QFETCH(QString, mensagem);
    // No database yet, so the start must create one.
    TestHome home(TestHome::Database::None, "202401", TestHome::Mode::Server);
    const PastaDoServidor servidor(gravavel);
    // With "-" the INI has no BANCO entry at all.
    if (banco != "-")
        home.setIni("BANCO", servidor.caminho(banco));
    int meses = 0;
    // The first callback supplies the month and counts how often it is asked; the second is left
    // empty.
    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session,
                                                   {[&] {
                                                        ++meses;
                                                        return std::optional<QString>("202401");
                                                    },
                                                    {}});
    // In each failure row, neither the server's folder nor the local home gets a database file.
    if (!mensagem.isEmpty()) {
        QVERIFY2(r.message.contains(mensagem), qPrintable(r.message));
        QVERIFY(r.outcome != app::StartupOutcome::Ready);
        // Nothing made, here or on the server.
        QCOMPARE(servidor.arquivos(), QStringList());
        QVERIFY(!QFileInfo::exists(home.path() + "/" + app::kArquivoBanco));
        return;
    }
    QVERIFY2(r.outcome == app::StartupOutcome::Ready, qPrintable(r.message));
    QVERIFY(r.created);
    // The month is asked exactly once, during creation.
    QCOMPARE(meses, 1);
    // Owned by the server's account, which shows the server made the file and not this process.
    QCOMPARE(QFileInfo(servidor.caminho("dados/" + app::kArquivoBanco)).owner(), app::kContaServidor);
    QCOMPARE(home.session.VersaoBanco, app::kVersaoEsquema);
    QCOMPARE(home.session.CompetenciaMovimento, QStringLiteral("202401"));
    // The next start, and another seat, open it; nothing is made again.
    home.dm->DesconectarBanco();
    const app::StartupResult outra = app::IniciarBanco(*home.dm, home.session, {});
    QVERIFY2(outra.outcome == app::StartupOutcome::Ready, qPrintable(outra.message));
    QVERIFY(!outra.created);
    // A second program on the same home opens the same file and finds the current schema.
    Posto segundo(home.path());
    QCOMPARE(app::LerControle(segundo.dm.connection()).tab, app::TextoVersao(app::kVersaoEsquema));
}

void TstServer::initThroughTheServer_data()
{
    QTest::addColumn<QString>("banco");
    QTest::addColumn<bool>("gravavel");
    QTest::addColumn<int>("saida");
    QTest::addColumn<QString>("mensagem");  // on stderr
    QTest::newRow("a folder the server writes") << "dados" << true << 0 << QString();
    QTest::newRow("no BANCO") << "-" << true << 1 << "BANCO DEVE INFORMAR A PASTA DO SERVIDOR";
    QTest::newRow("a folder missing") << "falta" << true << 3 << "NÃO EXISTE NO SERVIDOR";
    QTest::newRow("a folder the server cannot write") << "dados" << false << 3 << "NÃO PODE ESCREVER NA PASTA";
}

// `init` of the command line on a seat whose Quiral.INI names the server.
void TstServer::initThroughTheServer()
{
    QFETCH(QString, banco);
    QFETCH(bool, gravavel);
    QFETCH(int, saida);
    QFETCH(QString, mensagem);
    QTemporaryDir home;
    const PastaDoServidor servidor(gravavel);
    {
        // The INI is written and its object destroyed before the command line starts, so the
        // program reads the saved file.
        base::IniFile ini(home.filePath("Quiral.INI"));
        ini.setValue("IB", "SERVIDOR", testServerHost());
        if (banco != "-")
            ini.setValue("IB", "BANCO", servidor.caminho(banco));
        ini.save(false);
    }
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program gets the test server's password through the variable it reads.
    env.insert("QUIRAL_DB_PASSWORD", qEnvironmentVariable("QUIRAL_TEST_SERVER_PASSWORD"));
    cli.setProcessEnvironment(env);
    cli.start(qEnvironmentVariable("QUIRAL_CLI"), {"--home", home.path(), "init", "--month", "202401"});
    QVERIFY(cli.waitForFinished(120000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString erro = QString::fromUtf8(cli.readAllStandardError());
    // Exit codes per row: 0 on success, 1 when BANCO is missing, 3 when the server rejects the
    // folder.
    QVERIFY2(cli.exitCode() == saida, qPrintable(QString::number(cli.exitCode()) + ": " + erro));
    if (saida != 0) {
        QVERIFY2(erro.contains(mensagem), qPrintable(erro));
        QCOMPARE(servidor.arquivos(), QStringList());
        return;
    }
    // On success, stdout holds exactly one line with the schema version.
    QCOMPARE(out, "schema " + app::TextoVersao(app::kVersaoEsquema) + "\n");
    QCOMPARE(servidor.arquivos(), QStringList{app::kArquivoBanco});
    QCOMPARE(QFileInfo(servidor.caminho("dados/" + app::kArquivoBanco)).owner(), app::kContaServidor);
}

void TstServer::twoSeatsImportTheSameFile_data()
{
    QTest::addColumn<bool>("primeiroConfirmado");  // the first seat's import is committed when the second runs
    QTest::newRow("while the first is still open") << false;
    QTest::newRow("after the first") << true;
}

// The same production file imported on two seats: one copy of each record;
// the second import either finds them all (listed) or, while the first is
// still being written, is undone whole and says why.
void TstServer::twoSeatsImportTheSameFile()
{
    QFETCH(bool, primeiroConfirmado);
    const QByteArray conteudo = arquivoDeProducao();
    QVERIFY(!conteudo.isEmpty());
    TestHome home(TestHome::Database::Current, "202401", TestHome::Mode::Server);
    // The destination gets the same seed as the source home in `arquivoDeProducao`.
    SemearFatiaKit(home.db());
    Posto segundo(home.path());
    QTemporaryDir pastaA, pastaB;
    // The same bytes in two folders, one per seat, since the file name is fixed.
    const QString arquivoA = gravarEm(pastaA.path(), conteudo), arquivoB = gravarEm(pastaB.path(), conteudo);

    // When engaged, this transaction keeps the first import's rows uncommitted while the second
    // seat imports.
    std::optional<db::Work> aberta;
    if (!primeiroConfirmado)
        aberta.emplace(home.db());  // the import's own commit is then only a savepoint
    exchange::tClsImportar primeiro(home.db(), home.dm->params(), home.notifier, "202401");
    const exchange::ResultadoImportacao a = primeiro.ImportarArquivo(arquivoA);
    QVERIFY2(a.concluido(), qPrintable(a.mensagem));
    // All three records of the file are written.
    QCOMPARE(a.registros, qint64(3));

    exchange::tClsImportar outro(segundo.dm.connection(), segundo.dm.params(), segundo.notifier, "202401");
    const exchange::ResultadoImportacao b = outro.ImportarArquivo(arquivoB);
    if (primeiroConfirmado) {
        QVERIFY2(b.concluido(), qPrintable(b.mensagem));
        // After the first commit, the second seat writes nothing and lists all three records as
        // already there.
        QCOMPARE(b.registros, qint64(0));
        QCOMPARE(b.listados, qint64(3));
    } else {
        QVERIFY(b.falhou());
        // While the first is open, the second fails at line `b.linha` with that line's message,
        // and only then is the first committed.
        QCOMPARE(b.mensagem, exchange::MensagemImportadoPorOutroPosto(b.linha));
        QCOMPARE(b.registros, qint64(0));
        aberta->commit();
    }
    // Either way the second seat is left with no transaction open.
    QVERIFY(!segundo.dm.connection().inTransaction());
    db::Connection &c = segundo.dm.connection();
    QCOMPARE(std::get<qint64>(c.scalar("SELECT COUNT(*) FROM S_QOX_AD")), qint64(3));
    QCOMPARE(copiasAMais(c), qint64(0));
    // Both seats see the same number of action rows, so no actions were duplicated or lost.
    QCOMPARE(std::get<qint64>(c.scalar("SELECT COUNT(*) FROM S_QOX_AD_ACOES")),
             std::get<qint64>(home.db().scalar("SELECT COUNT(*) FROM S_QOX_AD_ACOES")));
}

// Two seats start the same import at the same moment, each in its own thread.
void TstServer::twoSeatsImportAtOnce()
{
    const QByteArray conteudo = arquivoDeProducao();
    QVERIFY(!conteudo.isEmpty());
    TestHome home(TestHome::Database::Current, "202401", TestHome::Mode::Server);
    SemearFatiaKit(home.db());
    // Disconnected so that only the two threads' seats work on the database during the race.
    home.dm->DesconectarBanco();
    QTemporaryDir pastaA, pastaB;
    const QStringList arquivos{gravarEm(pastaA.path(), conteudo), gravarEm(pastaB.path(), conteudo)};
    std::array<exchange::ResultadoImportacao, 2> resultados;
    std::array<std::unique_ptr<QThread>, 2> threads;
    // Counts seats that have connected; each thread spins until both have, so the imports start
    // together.
    std::atomic<int> prontos = 0;
    for (int i = 0; i < 2; ++i)
        threads[i].reset(QThread::create([&, i] {
            Posto posto(home.path());
            exchange::tClsImportar importador(posto.dm.connection(), posto.dm.params(), posto.notifier, "202401");
            ++prontos;
            while (prontos.load() < 2)  // both connected: start together
                QThread::yieldCurrentThread();
            // Each thread writes only its own slot, which is read only after both `wait` calls
            // return.
            resultados[i] = importador.ImportarArquivo(arquivos[i]);
        }));
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        QVERIFY(t->wait(120000));
    qint64 gravados = 0;
    // A result either failed with the other-seat message and no records, or succeeded by writing
    // three or by listing all three.
    for (const exchange::ResultadoImportacao &r : resultados) {
        if (r.falhou()) {
            QCOMPARE(r.mensagem, exchange::MensagemImportadoPorOutroPosto(r.linha));
            QCOMPARE(r.registros, qint64(0));
        } else {
            QVERIFY2(r.concluido(), qPrintable(r.mensagem));
            QVERIFY(r.registros == 3 || (r.registros == 0 && r.listados == 3));
            gravados += r.registros;
        }
    }
    // The written counts sum to three, so exactly one seat stored the file.
    QCOMPARE(gravados, qint64(3));
    // A fresh seat checks the stored rows after both threads have ended.
    Posto depois(home.path());
    QCOMPARE(std::get<qint64>(depois.dm.connection().scalar("SELECT COUNT(*) FROM S_QOX_AD")), qint64(3));
    QCOMPARE(copiasAMais(depois.dm.connection()), qint64(0));
}

void TstServer::twoSeatsSaveTheSameRecord_data()
{
    QTest::addColumn<bool>("primeiroConfirmado");
    QTest::newRow("while the first seat's save is open") << false;
    QTest::newRow("after the first seat saved") << true;
}

// Both seats found no such record and opened a new one (each drew its own
// number); the first save wins, the second is told why and stores nothing.
void TstServer::twoSeatsSaveTheSameRecord()
{
    QFETCH(bool, primeiroConfirmado);
    TestHome home(TestHome::Database::Current, "202401", TestHome::Mode::Server);
    Posto segundo(home.path());
    // A fixed date keeps the saves independent of the day the test runs.
    const QDate hoje(2024, 1, 20);

    std::optional<db::Work> aberta;
    // When engaged, the first seat's save stays uncommitted while the second seat saves.
    if (!primeiroConfirmado)
        aberta.emplace(home.db());
    capture::VisitaAtendimento visitaA(home.db(), home.notifier, "202401");
    const capture::ResultadoGravacao a = visitaA.Gravar(registroNovo("1"), true, "N", hoje);
    QVERIFY2(a.concluido(), qPrintable(a.mensagem));

    capture::VisitaAtendimento visitaB(segundo.dm.connection(), segundo.notifier, "202401");
    // The second seat's record, numbered "2", is refused as a repeat with the full message below.
    const capture::ResultadoGravacao b = visitaB.Gravar(registroNovo("2"), true, "N", hoje);
    QVERIFY(!b.concluido());
    QCOMPARE(b.mensagem, QStringLiteral("ERRO AO GRAVAR ATENDIMENTO!\r\n") + domain::kMsgAtendimentoRepetido
                             + QStringLiteral("\r\nNADA FOI GRAVADO."));
    // The second seat abandons its record after the refusal.
    visitaB.Desistir();
    if (aberta)
        aberta->commit();
    db::Connection &c = segundo.dm.connection();
    // One record is stored, numbered "1", and no error row exists for "2".
    QCOMPARE(std::get<qint64>(c.scalar("SELECT COUNT(*) FROM S_QOX_AD")), qint64(1));
    QCOMPARE(std::get<QString>(c.scalar("SELECT NU_ATENDIMENTO FROM S_QOX_AD")), QStringLiteral("1"));
    QCOMPARE(std::get<qint64>(c.scalar("SELECT COUNT(*) FROM S_ERROS_QOX_AD WHERE NU_ATENDIMENTO = '2'")), qint64(0));
}

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TstServer)
#include "tst_server.moc"
