/*
 * Tests the program's start-up path and the settings and session helpers it relies on.
 * IniciarBanco is driven against a new folder, a half-made database, an existing one, an
 * unreachable configured folder and the files that killed backups and restores leave behind. The
 * outcome, created flag, files on disk and notifier messages are checked for each. Other slots
 * check the INI reading and writing, month formatting, the status panel, import marks, seeding,
 * instrument flags, rights and password scrambling. Tests that touch files build their own
 * TestHome. The only state they share is the process environment, which serverPasswordPrecedence
 * changes and then puts back.
 */
#include "core/app/Configuration.h"
#include "core/app/Control.h"
#include "core/app/Leftovers.h"
#include "core/app/Operators.h"
#include "core/app/Rights.h"
#include "core/app/Schema.h"
#include "core/app/Startup.h"
#include "core/base/IniFile.h"
#include "core/db/Statement.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Plants a file whose content does not matter, only its name. A failed open or a short write
// aborts the whole run through qFatal, because a test built on a missing file would prove nothing.
void criar(const QString &arquivo, const QByteArray &dados = "resto")
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size())
        qFatal("cannot write %s", qPrintable(arquivo));
}

}  // namespace

// QTest runs the slots in declaration order. Each `_data` slot feeds the rows of the slot that
// follows it.
class TstStartup : public QObject {
    Q_OBJECT

private slots:
    void newInstallationCreatesDatabaseAndIni();
    void interruptedCreationLeavesNoDatabase();
    void existingDatabaseIsOpened();
    void unreachableConfiguredDatabaseIsReportedNotReplaced();
    void leftoversOfEndedProcessesAreRemoved();
    void databaseLeftAsideByACutSwapIsPutBack();
    void settingsFromIni_data();
    void settingsFromIni();
    void serverPasswordPrecedence();
    void lineEndsAreRefusedInSettings();
    void iniKeepsOtherLinesAndUsesCrlf();
    void formattedMonth_data();
    void formattedMonth();
    void statusPanelAndKitReminder();
    void importMarks();
    void psiOriginSeeds_data();
    void psiOriginSeeds();
    void configurationSave();
    void rightsUnlockMenuItems_data();
    void rightsUnlockMenuItems();
    void passwordScramblingStaysPrintable();
};

void TstStartup::newInstallationCreatesDatabaseAndIni()
{
    TestHome home(TestHome::Database::None);
    app::StartupHooks hooks;
    bool managerShown = false;
    // The month returned here becomes the control row's mvm checked below. Returning a value lets
    // the creation go on.
    hooks.askInitialMonth = [] { return std::optional<QString>(QStringLiteral("202403")); };
    hooks.newInstallation = [&] { managerShown = true; };
    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, hooks);
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::Ready));
    QVERIFY(r.created);
    QVERIFY(QFileInfo::exists(home.path() + "/Quiral.GDB"));
    base::IniFile ini(home.path() + "/Quiral.INI");
    // The folder is stored with a trailing slash added, as in the "trailing slash" row of
    // settingsFromIni.
    QCOMPARE(ini.value("IB", "BANCO"), home.path() + "/");
    // A database made now has no manager data: its window is offered.
    QVERIFY(managerShown);
    QCOMPARE(app::LerControle(home.db()).mvm, QStringLiteral("202403"));
    QCOMPARE(app::LerControle(home.db()).tab, app::TextoVersao(app::kVersaoEsquema));
    // The first start says what the initial month needs and the four first
    // steps' success; the later steps complete the new database silently.
    QCOMPARE(home.notifier.texts().filter(QStringLiteral("ATUALIZADO COM SUCESSO")).size(), 4);
    QCOMPARE(home.notifier.messages.size(), 5);
}

void TstStartup::interruptedCreationLeavesNoDatabase()
{
    // A creation cut short leaves only the file made under the other name
    // (here a piece of one); the next start removes it and makes the database.
    TestHome home(TestHome::Database::None);
    // 4096 zero bytes are not a usable database. The start has to delete this file rather than
    // open it.
    QFile resto(home.path() + "/" + app::kArquivoBancoEmCriacao);
    QVERIFY(resto.open(QIODevice::WriteOnly));
    resto.write(QByteArray(4096, '\0'));
    resto.close();
    app::StartupHooks hooks;
    hooks.askInitialMonth = [] { return std::optional<QString>(QStringLiteral("202403")); };
    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, hooks);
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::Ready));
    QVERIFY(r.created);
    QVERIFY(!QFileInfo::exists(resto.fileName()));
    QCOMPARE(home.session.CompetenciaMovimento, QStringLiteral("202403"));
    // The embedded connection uses the bare file path, with no server prefix.
    QCOMPARE(home.dm->params().database, home.path() + "/Quiral.GDB");

    // The same leftover beside a command-line creation.
    TestHome outra(TestHome::Database::None);
    QFile resto2(outra.path() + "/" + app::kArquivoBancoEmCriacao);
    QVERIFY(resto2.open(QIODevice::WriteOnly));
    resto2.write("not a database");
    resto2.close();
    // The command-line creation takes the month as an argument instead of asking a hook, and
    // clears the same leftover.
    app::CriarBanco(*outra.dm, outra.path(), QStringLiteral("202403"));
    QVERIFY(!QFileInfo::exists(resto2.fileName()));
    QVERIFY(QFileInfo::exists(outra.path() + "/Quiral.GDB"));
    QCOMPARE(app::LerControle(outra.db()).mvm, QStringLiteral("202403"));
}

void TstStartup::existingDatabaseIsOpened()
{
    TestHome home;
    // Disconnecting first makes IniciarBanco connect by itself. `created` being false then shows
    // it opened the file rather than made one.
    home.dm->DesconectarBanco();
    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::Ready));
    QVERIFY(!r.created);
    QVERIFY(home.db().isConnected());
}

void TstStartup::unreachableConfiguredDatabaseIsReportedNotReplaced()
{
    TestHome home(TestHome::Database::None);
    // This folder is never made, so the configured path cannot be reached.
    const QString elsewhere = home.path() + "/sumiu";
    home.setIni("BANCO", elsewhere);
    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    // ChooseDatabase means the start stops and asks. Neither the configured folder nor the home
    // gets a new Quiral.GDB.
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::ChooseDatabase));
    QVERIFY(!r.created);
    QVERIFY(!QFileInfo::exists(elsewhere + "/Quiral.GDB"));
    QVERIFY(!QFileInfo::exists(home.path() + "/Quiral.GDB"));
    // The engine's own words reach the operator.
    QCOMPARE(home.notifier.messages.size(), 1);
    QVERIFY(home.notifier.messages[0].text.contains("I/O error"));
    QVERIFY(home.notifier.messages[0].text.contains(elsewhere));
}

void TstStartup::leftoversOfEndedProcessesAreRemoved()
{
    TestHome home;
    QTemporaryDir backups;
    home.setIni("BACKUP", backups.path());
    home.dm->DesconectarBanco();
    // cat with no input waits on stdin, so this process stays alive until its write channel is
    // closed at the end.
    QProcess vivo;  // runs until the end of the test
    vivo.start(QStringLiteral("cat"), {});
    QVERIFY(vivo.waitForStarted());
    // The next line checks that this id belongs to no running process, so its leftovers count as
    // orphaned.
    const qint64 morto = PidEncerrado();
    QVERIFY(!app::ProcessoVivo(morto));
    QVERIFY(app::ProcessoVivo(vivo.processId()));

    const QString casa = home.path() + u'/', bkp = backups.path() + u'/';
    // What a killed backup, output and restore leave, by whether their owner runs.
    const auto sobras = [&](qint64 pid) {
        const QString p = QString::number(pid);
        return QStringList{casa + ".Quiral_20240101_120000.GBK." + p + "-0a1b2c3d.parcial",
                           casa + ".producao.txt." + p + "-ff.parcial", bkp + ".b.GBK." + p + "-12345678.parcial",
                           casa + "Quiral-restauracao-" + p + "-9abcdef0.GDB",
                           casa + "Quiral.GDB.anterior-" + p + "-00c0ffee"};
    };
    const QStringList mortas = sobras(morto), vivas = sobras(vivo.processId());
    // Names of the kind that carry no process id are never someone's leftovers.
    const QStringList alheios{casa + ".anotacoes.parcial", casa + "Quiral-restauracao-velha.GDB",
                              casa + "Quiral.GDB.anterior", bkp + "b.GBK." + QString::number(morto) + "-ab.parcial"};
    for (const QString &f : mortas + vivas + alheios)
        criar(f);

    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::Ready));
    QVERIFY(!r.created);
    // Only names that carry the dead pid go. The live process's files and the unrelated names all
    // stay.
    for (const QString &f : mortas)
        QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
    for (const QString &f : vivas + alheios)
        QVERIFY2(QFileInfo::exists(f), qPrintable(f));
    // Quiral.GDB is still in place, so the dead process's set-aside copy is simply removed, not
    // put back, and no put-back message appears.
    QVERIFY(home.notifier.texts().filter("COLOCADO DE VOLTA").isEmpty());
    // Closing stdin ends cat, so waitForFinished returns.
    vivo.closeWriteChannel();
    vivo.waitForFinished();
}

void TstStartup::databaseLeftAsideByACutSwapIsPutBack()
{
    // A restore killed between its two renames: the live database aside, the
    // checked new one not yet in its place.
    TestHome home;
    // Marks the live data so that, after the start, it can be told apart from the planted restore
    // file.
    home.db().execute("UPDATE S_CTR SET CTR_NOME = 'O DE ANTES'");
    home.db().commit();
    home.dm->DesconectarBanco();
    const QString p = QString::number(PidEncerrado());
    const QString banco = home.path() + "/Quiral.GDB";
    const QString aparte = banco + ".anterior-" + p + "-5eed";
    // Moves the live database to the name a restore in progress gives it. The work file planted
    // next carries the same pid and suffix.
    QVERIFY(QFile::rename(banco, aparte));
    criar(home.path() + "/Quiral-restauracao-" + p + "-5eed.GDB");

    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::Ready));
    QVERIFY(!r.created);
    QCOMPARE(app::LerControle(home.db()).nome.trimmed(), QStringLiteral("O DE ANTES"));
    // The filter matches every name containing "GDB", including the set-aside and restore names. A
    // single entry means both of those are gone.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).filter("GDB"), QStringList{"Quiral.GDB"});
    const QStringList ditos = home.notifier.texts().filter("COLOCADO DE VOLTA");
    QCOMPARE(ditos.size(), 1);
    // The message names the file that was put back.
    QVERIFY(ditos[0].contains(QFileInfo(aparte).fileName()));
}

void TstStartup::settingsFromIni_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("banco");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("connection");
    // A trailing slash in the folder is not doubled when Quiral.GDB is appended.
    QTest::newRow("no trailing slash") << "/dados" << "" << "/dados/Quiral.GDB";
    QTest::newRow("trailing slash") << "/dados/" << "" << "/dados/Quiral.GDB";
    // The folder's own backslash separator is kept, and the server goes in front with a colon.
    QTest::newRow("windows folder") << "C:\\DADOS" << "localhost" << "localhost:C:\\DADOS\\Quiral.GDB";
    QTest::newRow("server") << "/srv/quiral" << "db.local" << "db.local:/srv/quiral/Quiral.GDB";
    // clang-format on
}

void TstStartup::settingsFromIni()
{
    QFETCH(QString, banco);
    QFETCH(QString, servidor);
    QFETCH(QString, connection);
    TestHome home(TestHome::Database::None);
    home.setIni("BANCO", banco);
    if (!servidor.isEmpty())
        home.setIni("SERVIDOR", servidor);
    // Read after setIni, so the result reflects what the file now holds.
    const app::DatabaseSettings s = home.dm->settings();
    QVERIFY(s.folderConfigured);
    QCOMPARE(s.connectionString(), connection);
    QCOMPARE(s.params().database, connection);
    // The embedded engine is given no password at all.
    QCOMPARE(s.params().password.isEmpty(), servidor.isEmpty());
}

void TstStartup::serverPasswordPrecedence()
{
    TestHome home(TestHome::Database::None);
    // Saved so it can be put back at the end. Precedence runs built-in default, then the INI
    // value, then the environment variable.
    const QByteArray saved = qgetenv("QUIRAL_DB_PASSWORD");
    qunsetenv("QUIRAL_DB_PASSWORD");
    QCOMPARE(home.dm->settings().password, app::kDefaultServerPassword);
    home.setIni("SENHA_SERVIDOR", "dofile");
    QCOMPARE(home.dm->settings().password, QStringLiteral("dofile"));
    qputenv("QUIRAL_DB_PASSWORD", "doambiente");
    QCOMPARE(home.dm->settings().password, QStringLiteral("doambiente"));
    qputenv("QUIRAL_DB_PASSWORD", saved);
    // A settings file holding a password is readable by its owner only: once
    // read, even if someone else wrote it, and after the program rewrites it.
    const QString ini = home.path() + "/Quiral.INI";
    const auto outros =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Group and other bits are granted on purpose. Merely reading the settings must strip them.
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner | outros);
    home.dm->settings();
    QCOMPARE(QFileInfo(ini).permissions() & outros, QFileDevice::Permissions());
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner | outros);
    // Rewriting the file through GravarPastaBanco must leave only the owner bits as well.
    home.dm->GravarPastaBanco(home.path());
    const auto perms = QFileInfo(ini).permissions();
    QVERIFY(perms & QFileDevice::ReadOwner);
    QCOMPARE(perms & outros, QFileDevice::Permissions());
}

void TstStartup::lineEndsAreRefusedInSettings()
{
    TestHome home(TestHome::Database::None);
    // A folder whose name holds a line end would write a line of its own.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, home.dm->GravarPastaBanco(home.path() + "/x\nSERVIDOR=outro.host"));
    // A lone carriage return is refused the same way through setIni.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, home.setIni("BACKUP", "/copias\r"));
    QVERIFY(home.dm->settings().server.isEmpty());
}

void TstStartup::iniKeepsOtherLinesAndUsesCrlf()
{
    TestHome home(TestHome::Database::None);
    const QString path = home.path() + "/Quiral.INI";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file holds a Latin-1 comment, a lowercase section and key, another key and another
    // section. After the write only banco's value changes, to "/novo/". Its bytes, case, order and
    // CRLF ends stay as they were, with no new section added.
    f.write("; configurado \xE0 m\xE3o\r\n[ib]\r\nbanco=/velho\r\nBACKUP=/copias\r\n[OUTRA]\r\nX=1\r\n");
    f.close();
    home.dm->GravarPastaBanco("/novo");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(),
             QByteArray("; configurado \xE0 m\xE3o\r\n[ib]\r\nbanco=/novo/\r\nBACKUP=/copias\r\n[OUTRA]\r\nX=1\r\n"));
}

void TstStartup::formattedMonth_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("mvm");
    QTest::addColumn<QString>("shown");
    QTest::newRow("january") << "202401" << "JAN/2024";
    QTest::newRow("december") << "201212" << "DEZ/2012";
    // An out-of-range month gives an empty month name but keeps the year. Non-digits or an empty
    // value give the XXX/XXXX placeholder.
    QTest::newRow("month 13") << "201313" << "/2013";
    QTest::newRow("letters") << "20AB01" << "XXX/XXXX";
    QTest::newRow("empty") << "" << "XXX/XXXX";
    // clang-format on
}

void TstStartup::formattedMonth()
{
    QFETCH(QString, mvm);
    QFETCH(QString, shown);
    QCOMPARE(app::FormatarCompetenciaAbreviada(mvm), shown);
}

void TstStartup::statusPanelAndKitReminder()
{
    TestHome home(TestHome::Database::Current, "202402");
    db::Connection &c = home.db();
    // Sets the name, type and IBGE code that the panel is expected to show.
    c.execute("UPDATE S_CTR SET CTR_NOME = 'SECRETARIA X', CTR_TIPO = 'M', CTR_IBGE = '355030'");
    c.commit();
    app::CarregarSessao(c, home.session);
    app::PainelStatus p = home.session.painel();
    QVERIFY(home.session.kitDesatualizado());
    QCOMPARE(p.anoMes, QStringLiteral("FEV/2024"));
    QCOMPARE(p.titulo, QStringLiteral("Quiral - Sistema Quiral-SECRETARIA X"));
    QCOMPARE(p.estado, app::TextoVersao(app::kVersaoEsquema));
    QCOMPARE(p.condicao, QStringLiteral("M"));
    QCOMPARE(p.ibge, QStringLiteral("355030"));
    // With no kit row in S_CDN table 55, the panel shows "***" and both the session and
    // KitDesatualizado report the kit as outdated.
    QCOMPARE(p.sigla, QStringLiteral("***"));
    QVERIFY(app::KitDesatualizado(p.sigla, p.competencia));

    // A table-55 row whose text begins with the session's month, 202402, becomes the panel's
    // sigla, and the kit then counts as current.
    c.execute("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('55', '1', '202402 KIT FEV')");
    c.commit();
    app::CarregarSessao(c, home.session);
    p = home.session.painel();
    QCOMPARE(p.sigla, QStringLiteral("202402 KIT FEV"));
    QVERIFY(!home.session.kitDesatualizado());
    QVERIFY(!app::KitDesatualizado(p.sigla, p.competencia));
}

void TstStartup::importMarks()
{
    TestHome home(TestHome::Database::Current, "202402");
    db::Connection &c = home.db();
    // A fresh database has none of the three imports marked.
    app::ImportacoesFeitas f = app::VerificarImportacoes(c, "202402");
    QVERIFY(!f.kit && !f.cep && !f.equipes);
    c.execute("INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV) VALUES ('202401', '1', '1')");
    c.execute("INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV) VALUES ('202402', '1', '1')");
    c.execute("INSERT INTO S_CEP (CO_CEP, CO_IBGE, SG_UF) VALUES ('01001000', '3550308', 'SP')");
    // The team row is for 202401 only, and equipes stays false when 202402 is checked.
    c.execute("INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_SEQ) VALUES ('202401', '355030', '1', '1')");
    c.commit();
    f = app::VerificarImportacoes(c, "202402");
    QVERIFY(f.kit);
    QVERIFY(f.cep);
    QVERIFY(!f.equipes);
}

void TstStartup::psiOriginSeeds_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("rows");
    // A month before 201305 seeds 11 rows across tables 62 and 63. From 201305 on nothing is
    // seeded, and the function returns false.
    QTest::newRow("before 201305") << "201304" << 11;
    QTest::newRow("201305") << "201305" << 0;
    QTest::newRow("later") << "202401" << 0;
    // clang-format on
}

void TstStartup::psiOriginSeeds()
{
    QFETCH(QString, month);
    QFETCH(int, rows);
    TestHome home(TestHome::Database::Current, month);
    QCOMPARE(app::SemearOrigemDestinoPsi(home.db(), month), rows > 0);
    // The seeding commits its own work and leaves no transaction open.
    QVERIFY(!home.db().inTransaction());
    QCOMPARE(std::get<qint64>(home.db().scalar("SELECT COUNT(*) FROM S_CDN WHERE CDN_TB IN ('62', '63')")), rows);
    // Once table 62 has rows nothing more is inserted.
    QVERIFY(!app::SemearOrigemDestinoPsi(home.db(), month));
}

void TstStartup::configurationSave()
{
    TestHome home;
    db::Connection &c = home.db();
    app::Instrumentos i = app::LerConfiguracao(c);
    QVERIFY(!i.algumLigado);
    // The arguments are the AD and PSI flags in that order, each stored as 'S' when true, giving
    // the two rows checked below.
    app::GravarConfiguracao(c, true, true);
    QVERIFY(!c.inTransaction());
    db::Statement s(c, "SELECT SERVICO || '=' || FLAG FROM S_CONFIG ORDER BY SERVICO");
    s.execute();
    QStringList rows;
    while (s.next())
        rows << s.text(0);
    QCOMPARE(rows, (QStringList{"AD=S", "PSI=S"}));

    // Rows missing from an edited table are made again.
    c.execute("DELETE FROM S_CONFIG WHERE SERVICO = 'AD'");
    c.commit();
    app::GravarConfiguracao(c, false, true);
    i = app::LerConfiguracao(c);
    QCOMPARE(i.ad, std::optional<bool>(false));
    QCOMPARE(i.psi, std::optional<bool>(true));
    QCOMPARE(app::LerFlagInstrumento(c, "PSI"), std::optional<bool>(true));
}

void TstStartup::rightsUnlockMenuItems_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QStringList>("rights");  // "MODULO ROTINA FUNCAO" rows
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("unlocked");
    const QStringList tudo{"TUDO"};
    const QStringList sen{"OPE SEN"};
    // TUDO opens only items with tag 0. The tagged item 502 and the profile item tagged 1 stay
    // locked.
    QTest::newRow("TUDO, tag 0") << tudo << "OPEUSU" << 0 << true;
    QTest::newRow("TUDO, tagged item") << tudo << "OPEXUF" << 502 << false;
    QTest::newRow("TUDO, profile") << tudo << "OPEPER" << 1 << false;
    // A module row opens the module's own item. A module-plus-routine row also opens the item
    // whose name joins the two, and no other routine.
    QTest::newRow("module row") << sen << "OPE" << 0 << true;
    QTest::newRow("routine row") << sen << "OPESEN" << 0 << true;
    QTest::newRow("other routine") << sen << "OPEUSU" << 0 << false;
    // A tagged item opens only when a row names it explicitly.
    QTest::newRow("tagged item named") << QStringList{"OPE XUF"} << "OPEXUF" << 502 << true;
    QTest::newRow("no rights") << QStringList{} << "REL" << 0 << false;
    // clang-format on
}

void TstStartup::rightsUnlockMenuItems()
{
    QFETCH(QStringList, rights);
    QFETCH(QString, item);
    QFETCH(int, tag);
    QFETCH(bool, unlocked);
    TestHome home;
    db::Connection &c = home.db();
    c.execute("DELETE FROM ACESSO");
    for (const QString &r : rights) {
        const QStringList p = r.split(u' ');
        // `p.value(1, " ")` turns a module-only row into a blank routine instead of indexing past
        // the end.
        c.execute("INSERT INTO ACESSO (USERNAME, MODULO, ROTINA, FUNCAO) VALUES ('OPERADOR', :m, :r, ' ')",
                  {{"m", p[0]}, {"r", p.value(1, " ")}});
    }
    c.commit();
    QCOMPARE(app::DireitoLibera(app::LerDireitos(c, "OPERADOR"), item, tag), unlocked);
    // A user with no rows in ACESSO gets nothing, whatever the item.
    QVERIFY(!app::DireitoLibera(app::LerDireitos(c, "OUTRO"), item, tag));
}

void TstStartup::passwordScramblingStaysPrintable()
{
    // Every character a password or a control number can hold, at every
    // position, scrambles to a printable non-blank and back.
    for (int pos = 0; pos < 6; ++pos) {
        // Covers '!' through '`', which includes the digits and uppercase letters. For example,
        // pos 2 with '!' scrambles "AA!" and must give three characters, the third above 0xA0, and
        // come back unchanged.
        for (char16_t ch = 0x21; ch <= 0x60; ++ch) {
            QString plain(pos, u'A');
            plain += QChar(ch);
            const QString s = app::CifrarSenha(plain);
            QCOMPARE(s.size(), plain.size());
            QVERIFY(s.at(pos).unicode() > 0xA0);
            QCOMPARE(s.trimmed(), s);
            QCOMPARE(app::DecifrarSenha(s), plain);
        }
    }
    // The built-in master password must also survive a round trip.
    QCOMPARE(app::DecifrarSenha(app::CifrarSenha(app::kSenhaMestrePadrao)), app::kSenhaMestrePadrao);
}

// QTEST_GUILESS_MAIN runs the suite under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
