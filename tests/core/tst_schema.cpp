/*
 * Tests the database schema through its lifecycle: a new database must match a golden listing of
 * its shape, and an old database rebuilt by makeLegacy must upgrade to that same shape with its
 * data converted. Other tests check that startup refuses a newer database, reports a failing step,
 * resumes interrupted steps and holds back the unique-key step while repeated records exist. Each
 * test gets its own TestHome, whose manager, connection, notifier and session the helpers below
 * use. Upgrades run through app::Schema, restructuring and then updating, and full starts through
 * app::IniciarBanco. Shapes are compared as line lists, with diff naming the extra and missing
 * lines on failure.
 */
#include "core/app/Operators.h"
#include "core/app/Schema.h"
#include "core/app/Startup.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "support/CareRecords.h"
#include "support/Golden.h"
#include "support/TestHome.h"

#include <QFile>
#include <QTest>

namespace {

// Reads the golden shape from the directory named by QUIRAL_TEST_DATA and returns its non-empty
// lines sorted; a missing file aborts the whole run.
QStringList expectedShape()
{
    QFile f(qEnvironmentVariable("QUIRAL_TEST_DATA") + QStringLiteral("/schema-current.txt"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing schema-current.txt");
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// Lines of `actual` not in `expected` and the reverse, for a readable failure.
QString diff(const QStringList &actual, const QStringList &expected)
{
    // Only membership is checked, so a difference in order or in repeated lines does not appear in
    // the output.
    QStringList out;
    for (const QString &l : actual)
        if (!expected.contains(l))
            out << "+ " + l;
    for (const QString &l : expected)
        if (!actual.contains(l))
            out << "- " + l;
    return out.join(u'\n');
}

// On a mismatch the diff becomes the failure message; the locals evaluate each argument once, and
// do/while(0) makes the macro a single statement.
#define COMPARE_SHAPE(actual, expected)                                                                                \
    do {                                                                                                               \
        const QStringList a_ = (actual), e_ = (expected);                                                              \
        QVERIFY2(a_ == e_, qPrintable(diff(a_, e_)));                                                                  \
    } while (0)

// std::get throws std::bad_variant_access unless the scalar holds a qint64, so this suits COUNT
// queries.
qint64 count(db::Connection &c, const QString &sql) { return std::get<qint64>(c.scalar(sql)); }

// Any result not held as a QString comes back as an empty string instead of throwing.
QString text(db::Connection &c, const QString &sql)
{
    const db::Value v = c.scalar(sql);
    return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
}

// Turns a current database back into what a 0101-era installation held:
// without the objects later versions added, and with some data in the
// tables the upgrades rewrite.
void makeLegacy(TestHome &home)
{
    // A fresh attachment: tables this one already used cannot be dropped.
    home.dm->DefinirCaminhoBanco(home.path());
    QVERIFY(home.dm->ConectarBanco());
    db::Connection &c = home.db();
    // Statements are listed in dependency order: indexes go before the tables and columns they
    // cover, and the error table is dropped and made again in its first layout.
    const char *const drops[] = {
        // clang-format off
        "DROP INDEX S_QOX_AD_UNICO", "DROP INDEX S_QOX_AD_LISTA", "DROP INDEX S_QOX_AD_CHAVE", "DROP INDEX S_QOX_AD03", "DROP INDEX S_QOX_AD04", "DROP INDEX S_QOX_AD05", "DROP INDEX S_QOX_AD_ACOES02",
        "DROP INDEX S_QOX_AD_ACOES03", "DROP INDEX CADCNS03",
        "DROP INDEX S_PA03", "DROP INDEX S_PACBO02", "DROP INDEX S_EQESF02", "DROP INDEX S_EQESF03",
        "DROP INDEX S_EQESF04", "DROP INDEX S_EQESF05",
        // clang-format on
        "DROP INDEX S_CTR_SEQUENCIAL02",
        // clang-format off
        "DROP TABLE S_EQESF_PROFS", "DROP TABLE CADAUTOR", "DROP TABLE S_CONFIG",
        "DROP INDEX S_QOX_AD02", "DROP INDEX S_PA02", "DROP INDEX S_FXJAVU02",
        "ALTER TABLE S_EQESF DROP ESF_DT_VIGENCIA_INICIAL", "ALTER TABLE S_EQESF DROP ESF_DT_VIGENCIA_FINAL",
        // clang-format on
        "ALTER TABLE S_EQESF DROP CO_INE",
        // clang-format off
        "ALTER TABLE S_QOX_AD DROP FL_SITUACAO_RUA", "ALTER TABLE S_QOX_AD DROP FL_USUARIO_DROGA",
        "ALTER TABLE S_QOX_AD DROP NO_AUTORIZACAO", "ALTER TABLE S_QOX_AD DROP DS_BAIRRO",
        "ALTER TABLE S_QOX_AD DROP CO_CDN_IT_LOGRADOURO", "ALTER TABLE S_QOX_AD DROP DS_EMAIL",
        "ALTER TABLE S_QOX_AD DROP DS_SIS_ORIGEM", "ALTER TABLE S_QOX_AD DROP DT_CONSULTA_CNS",
        "ALTER TABLE S_QOX_AD DROP TP_INSTRUMENTO", "ALTER TABLE S_QOX_AD DROP CO_CPF_PACIENTE",
        "ALTER TABLE S_QOX_AD_ACOES DROP CO_AUTORIZACAO", "ALTER TABLE S_QOX_AD_ACOES DROP FL_LOCAL_REALIZACAO",
        "ALTER TABLE S_QOX_AD_ACOES DROP TP_INSTRUMENTO", "ALTER TABLE S_QOX_AD_ACOES DROP CO_INE",
        // clang-format on
        "ALTER TABLE S_QOX_AD_ACOES DROP CO_CPF_PACIENTE",
        // clang-format off
        "ALTER TABLE S_PA DROP PA_EXIGE_AUTORIZACAO", "ALTER TABLE S_PA DROP PA_TEMPO_PERMANENCIA",
        "ALTER TABLE CADCNS DROP DS_BAIRRO", "ALTER TABLE CADCNS DROP CO_CDN_IT_LOGRADOURO",
        "ALTER TABLE CADCNS DROP DS_EMAIL", "ALTER TABLE CADCNS DROP FL_SITUACAO_RUA",
        "ALTER TABLE CADCNS DROP DT_CONSULTA_CNS", "ALTER TABLE CADCNS DROP CPF",
        // clang-format on
        "ALTER TABLE S_CTR DROP CTR_IBGE",
        // The error table as it was first made: short number and description, no CPF, origin or instrument.
        "DROP TABLE S_ERROS_QOX_AD",
        "CREATE TABLE S_ERROS_QOX_AD (DT_MOVIMENTO CHAR(6) NOT NULL, NU_ATENDIMENTO CHAR(9) NOT NULL, "
        "DT_COMPETENCIA CHAR(6) NOT NULL, CO_QUEX CHAR(7) NOT NULL, CO_CNS_PACIENTE CHAR(15) NOT NULL, "
        "DT_INICIO CHAR(8) NOT NULL, CO_ERRO CHAR(4) NOT NULL, DS_DESCRICAO VARCHAR(100), CO_AUX CHAR(1))",
        "CREATE INDEX S_ERROS_QOX01 ON S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, "
        "CO_CNS_PACIENTE, DT_INICIO, CO_ERRO)",
    };
    // Each statement is committed on its own before the next one runs.
    for (const char *sql : drops) {
        c.execute(QString::fromLatin1(sql));
        c.commit();
    }
    // S_CDN goes back to its CHAR(8) item code.
    c.execute("CREATE INDEX S_FXJAVU01 ON S_FXJAVU (FX_INI, FX_FIM)");
    // The primary key must go before its column can be dropped; the column is then added back as
    // CHAR(8), its default removed, moved back to position 2 and the key rebuilt, with commits
    // between these DDL steps.
    c.execute("ALTER TABLE S_CDN DROP CONSTRAINT S_CDN01");
    c.commit();
    c.execute("ALTER TABLE S_CDN DROP CDN_IT");
    c.commit();
    // DEFAULT '' NOT NULL lets the column be added to a table that already has rows; the default
    // is dropped right after.
    c.execute("ALTER TABLE S_CDN ADD CDN_IT CHAR(8) DEFAULT '' NOT NULL");
    c.commit();
    c.execute("ALTER TABLE S_CDN ALTER CDN_IT DROP DEFAULT");
    c.execute("ALTER TABLE S_CDN ALTER CDN_IT POSITION 2");
    c.commit();
    c.execute("ALTER TABLE S_CDN ADD CONSTRAINT S_CDN01 PRIMARY KEY (CDN_TB, CDN_IT)");
    // Operators with the old scrambled passwords in the narrow column.
    c.execute("DROP TABLE SYSUAF");
    c.commit();
    c.execute("CREATE TABLE sysuaf (USERNAME CHAR(15) NOT NULL, SENHA VARCHAR(45) NOT NULL)");
    c.execute("ALTER TABLE SYSUAF ADD CONSTRAINT SYSUAF01 PRIMARY KEY (USERNAME)");
    c.commit();
    c.execute("INSERT INTO SYSUAF (USERNAME, SENHA) VALUES ('QUIRAL', :s)", {{"s", app::CifrarSenha("Q")}});
    c.execute("INSERT INTO SYSUAF (USERNAME, SENHA) VALUES ('VELHO', :s)", {{"s", app::CifrarSenha("AB1")}});
    // Every control row is set to version 0101, so the upgrade runs every step from there.
    c.execute("UPDATE S_CTR SET CTR_TAB = '0101'");
    c.commit();
    // Three counter rows for one key, two of them equal, give the upgrade duplicates to collapse;
    // only 9 is expected to remain.
    c.execute("INSERT INTO S_CTR_SEQUENCIAL VALUES ('1234567', '2023', 7)");
    c.execute("INSERT INTO S_CTR_SEQUENCIAL VALUES ('1234567', '2023', 9)");
    c.execute("INSERT INTO S_CTR_SEQUENCIAL VALUES ('1234567', '2023', 9)");
    c.execute("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('55', '202312', '202312 KIT')");
    // A short item code stored in the CHAR(8) column, used to check that widening trims the
    // padding.
    c.execute("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('28', '01', 'ORIGEM')");
    // A database of that time has no instrument column yet.
    NovoAtendimento a = AtendimentoChave("1", "202312", "1234567", "700000000000000", "20231201");
    // The column was dropped above, so the header must not carry it; the upgrade later fills it
    // with AD.
    a.cabecalho.remove("TP_INSTRUMENTO");
    GravadorAtendimentos(c).gravar(a.acao({{"CO_ACAO", "0301050074"}}));
    // The description ends in "- PSI", which the upgrade is expected to read as the row's
    // instrument.
    c.execute("INSERT INTO S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, CO_CNS_PACIENTE, "
              "DT_INICIO, CO_ERRO, DS_DESCRICAO) VALUES ('202312', '1', '202312', '1234567', '700000000000000', "
              "'20231201', '0079', 'Acoes nao Informadas[???] - PSI')");
    c.commit();
}

// && skips the update when restructuring fails; on failure the notifier's messages are logged to
// show which step broke.
bool upgrade(TestHome &home)
{
    app::Schema schema(*home.dm);
    const bool ok = schema.ReestruturarBanco() && schema.AtualizarBancoDeDados();
    if (!ok)
        qWarning() << home.notifier.texts();
    return ok;
}

}  // namespace

class TstSchema : public QObject {
    Q_OBJECT

private slots:
    void newDatabaseHasTheCurrentShape();
    void seedsOfANewDatabase();
    void legacyDatabaseUpgradesToTheSameShape();
    void secondStartChangesNothing();
    void interruptedCdnWideningResumes_data();
    void interruptedCdnWideningResumes();
    void interruptedCpfStepFinishes();
    void versionStepsUpdateEveryControlRow();
    void newerDatabaseIsRefusedUntouched();
    void failingStepIsReported();
    void repeatedRecordsHoldTheUniqueStep();
};

void TstSchema::newDatabaseHasTheCurrentShape()
{
    TestHome home;
    // A deliberate change is written over the file with QUIRAL_REGENERATE_GOLDEN=1.
    const QString diferenca = CompararComDourado(home.schemaShape().join(u'\n').toUtf8() + '\n', "schema-current.txt");
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    // The control row must hold the current schema version as text.
    QCOMPARE(text(home.db(), "SELECT CTR_TAB FROM S_CTR"), app::TextoVersao(app::kVersaoEsquema));
}

void TstSchema::seedsOfANewDatabase()
{
    // Starts without a database, so CriarBanco builds one for competência 202401.
    TestHome home(TestHome::Database::None);
    app::CriarBanco(*home.dm, home.path(), QStringLiteral("202401"));
    db::Connection &c = home.db();
    QVERIFY(!c.inTransaction());  // everything the creation wrote is committed
    QCOMPARE(count(c, "SELECT COUNT(*) FROM APLICAC"), 19);
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_CONFIG WHERE FLAG = 'N'"), 4);
    QCOMPARE(text(c, "SELECT MODULO FROM ACESSO"), QStringLiteral("TUDO"));
    // CTR_MVM 202401 joined to CTR_TAB 0101: a new database starts at version 0101 and still needs
    // the upgrade below.
    QCOMPARE(text(c, "SELECT CTR_MVM || CTR_TAB FROM S_CTR"), QStringLiteral("2024010101"));
    QCOMPARE(text(c, "SELECT ROTINA FROM APLICAC WHERE MODULO = 'OPE' AND ROTINA = 'USU'"), QStringLiteral("USU"));
    QVERIFY(home.notifier.contains("Lembre-se de alterar a competência/Gestor"));

    // The creation messages are cleared so that only the upgrade's messages are compared.
    home.notifier.messages.clear();
    QVERIFY(upgrade(home));
    // Step 0102 speaks with its own number; the later steps with the common text.
    QCOMPARE(home.notifier.texts(),
             (QStringList{"OK. BANCO DE DADOS ATUALIZADO COM SUCESSO - 0102", "BANCO DE DADOS ATUALIZADO COM SUCESSO!",
                          "BANCO DE DADOS ATUALIZADO COM SUCESSO!", "BANCO DE DADOS ATUALIZADO COM SUCESSO!",
                          "BANCO DE DADOS ATUALIZADO COM SUCESSO!", "BANCO DE DADOS ATUALIZADO COM SUCESSO!",
                          "BANCO DE DADOS ATUALIZADO COM SUCESSO!", "BANCO DE DADOS ATUALIZADO COM SUCESSO!",
                          "BANCO DE DADOS ATUALIZADO COM SUCESSO!", "BANCO DE DADOS ATUALIZADO COM SUCESSO!",
                          "BANCO DE DADOS ATUALIZADO COM SUCESSO!", "BANCO DE DADOS ATUALIZADO COM SUCESSO!"}));
}

void TstSchema::legacyDatabaseUpgradesToTheSameShape()
{
    TestHome home;
    makeLegacy(home);
    // The legacy conversion must really differ from the current shape, or the upgrade would prove
    // nothing.
    QVERIFY(home.schemaShape() != expectedShape());
    QVERIFY(upgrade(home));
    QStringList shape = home.schemaShape();
    // Added to an older database, the action's origin system is one character narrower.
    shape.replaceInStrings("S_QOX_AD_ACOES.DS_SIS_ORIGEM VARCHAR(3)", "S_QOX_AD_ACOES.DS_SIS_ORIGEM VARCHAR(4)");
    COMPARE_SHAPE(shape, expectedShape());

    db::Connection &c = home.db();
    QCOMPARE(text(c, "SELECT TP_INSTRUMENTO FROM S_QOX_AD"), QStringLiteral("AD"));
    QCOMPARE(text(c, "SELECT TP_INSTRUMENTO FROM S_QOX_AD_ACOES"), QStringLiteral("AD"));
    // Item codes were copied without the blank padding of the old CHAR column.
    QCOMPARE(text(c, "SELECT '[' || CDN_IT || ']' FROM S_CDN WHERE CDN_TB = '28'"), QStringLiteral("[01]"));
    // S_CONFIG, dropped in makeLegacy, is expected back with four rows.
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_CONFIG"), 4);
    QCOMPARE(text(c, "SELECT CTR_TAB FROM S_CTR"), app::TextoVersao(app::kVersaoEsquema));
    // Stored error rows learnt their instrument from the description's end.
    QCOMPARE(text(c, "SELECT TP_INSTRUMENTO || '|' || NU_ATENDIMENTO || '|' FROM S_ERROS_QOX_AD"),
             QStringLiteral("PSI|1|"));
    // Duplicate attendance counters collapsed to the highest.
    QCOMPARE(text(c, "SELECT LIST(CO_SEQ) FROM S_CTR_SEQUENCIAL"), QStringLiteral("9"));
    // The scrambled passwords became salted hashes and still log in.
    QVERIFY(app::SenhaEmHash(text(c, "SELECT SENHA FROM SYSUAF WHERE USERNAME = 'VELHO'")));
    // Per this expectation, the user name is matched regardless of case and blanks around the
    // password are ignored.
    QCOMPARE(app::VerificarLogin(c, "velho", " AB1 "), app::ResultadoLogin::Ok);
    QCOMPARE(app::VerificarLogin(c, "VELHO", "AB2"), app::ResultadoLogin::SenhaInvalida);
    QCOMPARE(app::VerificarLogin(c, "QUIRAL", "Q"), app::ResultadoLogin::Ok);
}

void TstSchema::secondStartChangesNothing()
{
    TestHome home;
    // A PSI record shows that a second start does not rewrite the instrument column.
    GravarAtendimento(home.db(), AtendimentoChave("1", "202401", "1234567", "700000000000000", "20240101", "PSI"));
    const QStringList before = home.schemaShape();
    app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    // The enums are cast to int so that QCOMPARE can print them.
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::Ready));
    QVERIFY(!r.created);
    QCOMPARE(home.notifier.texts(), QStringList());
    COMPARE_SHAPE(home.schemaShape(), before);
    QCOMPARE(home.session.VersaoBanco, app::kVersaoEsquema);
    QCOMPARE(text(home.db(), "SELECT TP_INSTRUMENTO FROM S_QOX_AD"), QStringLiteral("PSI"));
}

void TstSchema::interruptedCdnWideningResumes_data()
{
    // Hand-aligned cases.
    // clang-format off
    // How far the widening of S_CDN.CDN_IT got before the program stopped.
    QTest::addColumn<int>("done");
    QTest::newRow("copy column added") << 1;
    QTest::newRow("values copied") << 2;
    QTest::newRow("key dropped") << 3;
    QTest::newRow("old column dropped") << 4;
    QTest::newRow("renamed") << 5;
    QTest::newRow("key restored") << 6;
    // clang-format on
}

void TstSchema::interruptedCdnWideningResumes()
{
    // done is how many of the six widening statements below ran before the simulated stop.
    QFETCH(int, done);
    TestHome home;
    makeLegacy(home);
    // Steps up to 0103 done (0104 is guarded and simply runs again).
    home.db().execute("UPDATE S_CTR SET CTR_TAB = '0103'");
    home.db().commit();
    // The widening, statement by statement; the first done of them are applied, each committed, to
    // leave S_CDN in that intermediate state.
    const QStringList steps = {
        "ALTER TABLE S_CDN ADD CDN_IT_NOVO VARCHAR(10) DEFAULT '' NOT NULL",
        "UPDATE S_CDN SET CDN_IT_NOVO = TRIM(CDN_IT)",
        "ALTER TABLE S_CDN DROP CONSTRAINT S_CDN01",
        "ALTER TABLE S_CDN DROP CDN_IT",
        "ALTER TABLE S_CDN ALTER COLUMN CDN_IT_NOVO TO CDN_IT",
        "ALTER TABLE S_CDN ADD CONSTRAINT S_CDN01 PRIMARY KEY(CDN_TB,CDN_IT)",
    };
    for (int i = 0; i < done; ++i) {
        home.db().execute(steps[i]);
        home.db().commit();
    }
    QVERIFY(upgrade(home));
    // Only S_CDN lines are compared: the pattern needs S_CDN followed by a dot, 0, an opening
    // parenthesis or a blank.
    const QStringList shape = home.schemaShape().filter(QRegularExpression("S_CDN[.0( ]"));
    COMPARE_SHAPE(shape, expectedShape().filter(QRegularExpression("S_CDN[.0( ]")));
    // Whatever the stop point, the item code must end trimmed to 01 and the version must reach the
    // current one.
    QCOMPARE(text(home.db(), "SELECT '[' || CDN_IT || ']' FROM S_CDN WHERE CDN_TB = '28'"), QStringLiteral("[01]"));
    QCOMPARE(text(home.db(), "SELECT CTR_TAB FROM S_CTR"), app::TextoVersao(app::kVersaoEsquema));
}

// Removes the CPF columns and their indexes with the version left at 0103, then expects the
// upgrade to restore the full current shape.
void TstSchema::interruptedCpfStepFinishes()
{
    TestHome home;
    db::Connection &c = home.db();
    for (const char *sql :
         {"DROP INDEX S_QOX_AD_ACOES03", "DROP INDEX S_ERROS_QOX03", "DROP INDEX S_ERROS_QOX_RELATORIO",
          "DROP INDEX CADCNS03", "ALTER TABLE S_QOX_AD_ACOES DROP CO_CPF_PACIENTE",
          "ALTER TABLE S_ERROS_QOX_AD DROP CO_CPF_PACIENTE", "ALTER TABLE CADCNS DROP CPF",
          "UPDATE S_CTR SET CTR_TAB = '0103'"}) {
        c.execute(QString::fromLatin1(sql));
        c.commit();
    }
    QVERIFY(upgrade(home));
    COMPARE_SHAPE(home.schemaShape(), expectedShape());
}

void TstSchema::versionStepsUpdateEveryControlRow()
{
    TestHome home;
    db::Connection &c = home.db();
    // A second control row is added and both are set to 0103, so each must end at 0113.
    c.execute("INSERT INTO S_CTR (CTR_MVM, CTR_TAB) VALUES ('202401', '0103')");
    c.execute("UPDATE S_CTR SET CTR_TAB = '0103'");
    c.commit();
    QVERIFY(upgrade(home));
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_CTR WHERE CTR_TAB = '0113'"), 2);
}

void TstSchema::newerDatabaseIsRefusedUntouched()
{
    TestHome home;
    db::Connection &c = home.db();
    // Dropping a table first means any upgrade attempt would show up as a changed shape.
    c.execute("DROP TABLE S_EQESF_PROFS");
    c.commit();
    c.execute("UPDATE S_CTR SET CTR_TAB = '0199'");
    c.commit();
    const QStringList before = home.schemaShape();
    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::End));
    // The refusal must name the database's version.
    QVERIFY(r.message.contains("0199"));
    QVERIFY(home.notifier.contains("MAIS NOVA QUE A DESTE PROGRAMA"));
    // The database is connected again before its shape and version are inspected.
    home.dm->DefinirCaminhoBanco(home.path());
    QVERIFY(home.dm->ConectarBanco());
    COMPARE_SHAPE(home.schemaShape(), before);
    QCOMPARE(text(home.db(), "SELECT CTR_TAB FROM S_CTR"), QStringLiteral("0199"));
}

void TstSchema::failingStepIsReported()
{
    TestHome home;
    db::Connection &c = home.db();
    // A table the step must alter is gone: the step fails, the version stays.
    c.execute("DROP TABLE S_ERROS_QOX_AD");
    c.execute("UPDATE S_CTR SET CTR_TAB = '0102'");
    c.commit();
    // Both the step's error and the final message are expected, and the version must stay at 0102.
    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::End));
    QVERIFY(home.notifier.contains("ATENÇÃO: ERRO AO ATUALIZAR BANCO DE DADOS!\nFAVOR REFAZER O PROCESSO."));
    QVERIFY(home.notifier.contains("ERRO AO ATUALIZAR O BANCO DE DADOS!\nO PROGRAMA SERÁ FINALIZADO."));
    QCOMPARE(text(home.db(), "SELECT CTR_TAB FROM S_CTR"), QStringLiteral("0102"));
}

// Records stored more than once before the key was unique: listed, kept,
// and the step waits (nothing changed) until the copies are gone.
void TstSchema::repeatedRecordsHoldTheUniqueStep()
{
    TestHome home;
    db::Connection &c = home.db();
    // Without S_QOX_AD_UNICO and at version 0112, the database sits just before the unique-key
    // step.
    c.execute("DROP INDEX S_QOX_AD_UNICO");
    c.execute("UPDATE S_CTR SET CTR_TAB = '0112'");
    c.commit();
    const QString cpf = "52998224725";
    for (const NovoAtendimento &a : {
             // A CNS patient's record twice, and a CPF patient's three times.
             AtendimentoChave("1", "202401", "1234567", "700000000000000", "20240105"),
             AtendimentoChave("12", "202401", "1234567", "700000000000000", "20240105"),
             AtendimentoChave("3", "202401", "1234567", domain::kCnsZerado, "20240105", "PSI")
                 .com("CO_CPF_PACIENTE", cpf),
             AtendimentoChave("4", "202401", "1234567", domain::kCnsZerado, "20240105", "PSI")
                 .com("CO_CPF_PACIENTE", cpf),
             AtendimentoChave("5", "202401", "1234567", domain::kCnsZerado, "20240105", "PSI")
                 .com("CO_CPF_PACIENTE", cpf),
             // Not copies: another instrument; patients with no document, told apart by name and birth.
             AtendimentoChave("6", "202401", "1234567", "700000000000000", "20240105", "PSI"),
             AtendimentoChave("7", "202401", "1234567", domain::kCnsZerado, "20240105")
                 .com("NM_PACIENTE", "ANA")
                 .com("DT_NASC", "19800101"),
             AtendimentoChave("8", "202401", "1234567", domain::kCnsZerado, "20240105")
                 .com("NM_PACIENTE", "ANA")
                 .com("DT_NASC", "19810101"),
             // A patient with no document, twice.
             AtendimentoChave("9", "202401", "1234567", domain::kCnsZerado, "20240105")
                 .com("NM_PACIENTE", "BIA")
                 .com("DT_NASC", "19800101"),
             AtendimentoChave("10", "202401", "1234567", domain::kCnsZerado, "20240105")
                 .com("NM_PACIENTE", "BIA")
                 .com("DT_NASC", "19800101"),
         })
        GravarAtendimento(c, a);
    // Every row is kept as a snapshot, to show later that the held-back step changed nothing.
    const QStringList antes = home.rows("SELECT * FROM S_QOX_AD");

    const app::StartupResult r = app::IniciarBanco(*home.dm, home.session, {});
    // The start goes on: the copies are removed in the program itself.
    QCOMPARE(int(r.outcome), int(app::StartupOutcome::Ready));
    // One warning: 3 is the number of repeated groups (numbers 1 and 12, 3 to 5, 9 and 10), listed
    // as the expected text shows, by CNS and then CPF, with records that have no instrument shown
    // as AD.
    QCOMPARE(home.notifier.texts().size(), 1);
    const QString aviso = home.notifier.texts().constFirst();
    QVERIFY2(aviso.startsWith("ATENÇÃO: HÁ 3 ATENDIMENTO(S) GRAVADO(S) MAIS DE UMA VEZ NO BANCO DE DADOS.\n"
                              "O BANCO DE DADOS NÃO FOI ATUALIZADO PARA A VERSÃO 0113"),
             qPrintable(aviso));
    QVERIFY2(aviso.endsWith("\n\nCOMPETÊNCIA 01/2024 QUEX 1234567 CNS 000000000000000 CPF 00000000000 INÍCIO "
                            "05/01/2024 AD BIA: 2 CÓPIAS (NÚMEROS 9, 10)\n"
                            "COMPETÊNCIA 01/2024 QUEX 1234567 CNS 000000000000000 CPF 52998224725 INÍCIO "
                            "05/01/2024 PSI: 3 CÓPIAS (NÚMEROS 3, 4, 5)\n"
                            "COMPETÊNCIA 01/2024 QUEX 1234567 CNS 700000000000000 CPF 00000000000 INÍCIO "
                            "05/01/2024 AD: 2 CÓPIAS (NÚMEROS 1, 12)"),
             qPrintable(aviso));
    // The single message must carry the warning icon.
    QCOMPARE(home.notifier.messages.constFirst().icon, base::Icon::Warning);
    // Version, missing index and rows must all be unchanged.
    QCOMPARE(text(c, "SELECT CTR_TAB FROM S_CTR"), QStringLiteral("0112"));
    QVERIFY(!home.dm->IndiceExiste("S_QOX_AD_UNICO"));
    QCOMPARE(home.rows("SELECT * FROM S_QOX_AD"), antes);

    // The extra copies removed, the next start finishes the step.
    c.execute("DELETE FROM S_QOX_AD WHERE NU_ATENDIMENTO IN ('12', '4', '5', '10')");
    c.commit();
    home.notifier.messages.clear();
    QCOMPARE(int(app::IniciarBanco(*home.dm, home.session, {}).outcome), int(app::StartupOutcome::Ready));
    QCOMPARE(text(c, "SELECT CTR_TAB FROM S_CTR"), QStringLiteral("0113"));
    COMPARE_SHAPE(home.schemaShape(), expectedShape());
    // With the unique index in place, another record with the same key must throw;
    // AtendimentoRepetido must recognize the error, and rollback discards the failed write.
    try {
        GravarAtendimento(c, AtendimentoChave("13", "202401", "1234567", "700000000000000", "20240105"));
        QFAIL("a second copy was stored");
    } catch (const db::DbError &e) {
        QVERIFY2(domain::AtendimentoRepetido(e), qPrintable(e.text()));
        c.rollback();
    }
}

QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
