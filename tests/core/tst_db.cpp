/*
 * Qt Test suite that drives the db layer against a real database prepared by TestHome. It covers
 * named-parameter rewriting, Windows-1252 text round trips, typed column reads, rebinding one
 * prepared Statement, length checks on bound text, unbound parameters, Work transactions and
 * savepoints, cursor lifetime, and how ClassificarErroBanco sorts engine errors into codes. Each
 * test builds its own TestHome and works through its Connection. Data-driven tests pair a _data
 * slot, which adds columns and rows, with a same-named slot that reads them back with QFETCH.
 */
#include "core/app/Operators.h"
#include "core/base/Win1252.h"
#include "core/db/Statement.h"
#include "support/TestHome.h"

#include <QTest>

using db::Statement;

class TstDb : public QObject {
    Q_OBJECT

private slots:
    void namedParameters_data();
    void namedParameters();
    void textRoundTrip();
    void typedReads();
    void reexecuteWithLongerValues();
    void textLongerThanItsParameterIsRefused();
    void unboundParameterIsAnError();
    void workCommitsAndRollsBack();
    void workInsideOpenTransactionUsesSavepoint();
    void cursorEndsWithItsTransaction();
    void classifiesEngineErrors();
    void classifiesByText_data();
    void classifiesByText();
};

void TstDb::namedParameters_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("rewritten");
    QTest::addColumn<QStringList>("names");
    // A colon right after '=' still starts a parameter, and names come back uppercased, so "vA"
    // becomes "VA".
    QTest::newRow("plain") << "WHERE A =:vA AND B = :vB" << "WHERE A =? AND B = ?" << QStringList{"VA", "VB"};
    // A repeated name yields one placeholder and one list entry per occurrence, so it is bound
    // once for each place it appears.
    QTest::newRow("repeated, case-insensitive") << "(:x, :X)" << "(?, ?)" << QStringList{"X", "X"};
    // A colon inside a quoted literal is left as text and adds no name.
    QTest::newRow("literal kept") << "WHERE A = ':nao' AND B=:sim" << "WHERE A = ':nao' AND B=?" << QStringList{"SIM"};
    // Text inside line and block comments is kept as is, so only the :c outside them becomes a
    // placeholder.
    QTest::newRow("comments kept") << "-- :a\nSELECT /* :b */ :c" << "-- :a\nSELECT /* :b */ ?" << QStringList{"C"};
    QTest::newRow("list") << "VALUES( :CDN_TB ,:CDN_IT ,:CDN_DSCR )" << "VALUES( ? ,? ,? )"
                          << QStringList{"CDN_TB", "CDN_IT", "CDN_DSCR"};
    // clang-format on
}

void TstDb::namedParameters()
{
    QFETCH(QString, sql);
    QFETCH(QString, rewritten);
    QFETCH(QStringList, names);
    const db::ParsedSql p = db::parseNamedParameters(sql);
    QCOMPARE(p.sql, rewritten);
    QCOMPARE(p.names, names);
}

void TstDb::textRoundTrip()
{
    TestHome home(TestHome::Database::None);
    db::Connection &c = home.db();
    // Database::None leaves the home without a database, so the file is created here before the
    // table.
    home.dm->CriarArquivoBanco(home.path());
    c.execute("CREATE TABLE T (K CHAR(10) NOT NULL, V VARCHAR(40))");
    c.commit();
    // Every Windows-1252 character, the undefined bytes included, in chunks.
    QByteArray all;
    // Bytes 0x20 to 0xFF make 224 bytes; chunks of 40 give rows 0 to 5, the last holding 24 bytes.
    for (int b = 0x20; b <= 0xFF; ++b)
        all.append(char(b));
    Statement ins(c, "INSERT INTO T (K, V) VALUES (:k, :v)");
    for (int i = 0; i * 40 < all.size(); ++i)
        ins.bind({{"k", QString::number(i)}, {"v", win1252::decode(all.mid(i * 40, 40))}}).execute();
    c.commit();
    // K is text, so the cast orders chunks by their number rather than by string order.
    Statement sel(c, "SELECT V FROM T ORDER BY CAST(K AS INTEGER)");
    sel.execute();
    QByteArray back;
    while (sel.next())
        back += win1252::encode(sel.text(0));
    QCOMPARE(back, all);

    // Accented text found again through a bound parameter.
    ins.bind({{"k", "x"}, {"v", QStringLiteral("JOSÉ DA CONCEIÇÃO – €")}}).execute();
    Statement find(c, "SELECT K FROM T WHERE V = :v");
    find.bind("v", QStringLiteral("JOSÉ DA CONCEIÇÃO – €")).execute();
    QVERIFY(find.next());
    // rawText keeps the CHAR(10) blank padding ("x" plus nine spaces), while text trims it.
    QCOMPARE(find.rawText(0), QStringLiteral("x         "));
    QCOMPARE(find.text(0), QStringLiteral("x"));
}

void TstDb::typedReads()
{
    TestHome home;
    db::Connection &c = home.db();
    c.execute(
        "INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_TOTAL, PA_IDADEMX) VALUES ('202401','030101001','7', 12.5, 130)");
    c.execute("UPDATE S_QOX_AD SET DT_CONSULTA_CNS = NULL");
    Statement s(c, "SELECT PA_TOTAL, PA_IDADEMX, PA_IDADEMN, PA_DV, CAST('2024-02-29' AS DATE) D FROM S_PA");
    s.execute();
    QVERIFY(s.next());
    // text on the numeric column gives the two-decimal form, while number gives the double.
    QCOMPARE(s.text("PA_TOTAL"), QStringLiteral("12.50"));
    QCOMPARE(s.number("PA_TOTAL"), 12.5);
    // Column lookup by name ignores case.
    QCOMPARE(s.integer("pa_idademx"), 130);
    QVERIFY(s.isNull("PA_IDADEMN"));
    // A null column reads as a null QString.
    QCOMPARE(s.text("PA_IDADEMN"), QString());
    QCOMPARE(s.date("D"), QDate(2024, 2, 29));
    QVERIFY(std::holds_alternative<QDate>(s.value("D")));
    // Only the one inserted row is there.
    QVERIFY(!s.next());
    c.rollback();
}

void TstDb::reexecuteWithLongerValues()
{
    TestHome home;
    db::Connection &c = home.db();
    // One prepared statement, values of growing length and changing kinds.
    Statement ins(c, "INSERT INTO CADMED (CADMED_CNS, CADMED_NOME) VALUES (:cns, :nome)");
    ins.bind({{"cns", "1"}, {"nome", "A"}}).execute();
    ins.bind({{"cns", "123456789012345"}, {"nome", QString(30, u'Z')}}).execute();
    ins.bind({{"cns", qint64(42)}, {"nome", "B"}}).execute();
    ins.bindNull("cns").bind("nome", "C").execute();
    // Sixteen characters is longer than CADMED_CNS; the bind succeeds and the refusal comes from
    // execute.
    ins.bind({{"cns", "1234567890123456"}, {"nome", "D"}});
    try {
        ins.execute();
        QFAIL("a value longer than its column must be refused");
    } catch (const db::DbError &e) {
        QVERIFY2(e.text().contains("maior que o permitido"), qPrintable(e.text()));
    }
    // Four rows, so the refused fifth insert stored nothing.
    QCOMPARE(std::get<qint64>(c.scalar("SELECT COUNT(*) FROM CADMED")), 4);
    // The qint64 bound to a text column is stored as "42".
    QCOMPARE(std::get<QString>(c.scalar("SELECT CADMED_CNS FROM CADMED WHERE CADMED_NOME = 'B'")),
             QStringLiteral("42"));
    c.rollback();
}

void TstDb::textLongerThanItsParameterIsRefused()
{
    TestHome home;
    db::Connection &c = home.db();
    Statement ins(c, "INSERT INTO CADMED (CADMED_CNS, CADMED_NOME) VALUES ('1', :nome)");
    // The width is checked against the system tables right below, so the test notices if the
    // column changes.
    const int largura = 30;  // CADMED_NOME
    QCOMPARE(
        int(std::get<qint64>(c.scalar("SELECT F.RDB$FIELD_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                                      "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'CADMED' AND "
                                      "R.RDB$FIELD_NAME = 'CADMED_NOME'"))),
        largura);
    // Exactly its width, and trailing blanks past it, are stored.
    ins.bind("nome", QString(largura, u'A')).execute();
    ins.bind("nome", QStringLiteral("B") + QString(100, u' ')).execute();
    // One byte more, and the lengths a 16-bit length field would wrap to nothing
    // or to one byte, are refused and nothing is stored.
    for (const int n : {largura + 1, 65535, 65536, 65537, 200000}) {
        ins.bind("nome", QStringLiteral("C") + QString(n - 1, u'x'));
        QVERIFY_THROWS_EXCEPTION(db::DbError, ins.execute());
    }
    // Only the two accepted inserts remain.
    QCOMPARE(std::get<qint64>(c.scalar("SELECT COUNT(*) FROM CADMED")), 2);
    QCOMPARE(std::get<qint64>(c.scalar("SELECT COUNT(*) FROM CADMED WHERE CADMED_NOME = 'B'")), 1);
    c.rollback();

    // A name of 65,537 characters starting with the master operator's is no login.
    const QString longo = app::kUsuarioMestre + QString(65537 - app::kUsuarioMestre.size(), u'X');
    bool entrou = false;
    try {
        // A DbError counts as a refused login just as a result other than Ok does.
        entrou = app::VerificarLogin(c, longo, app::kSenhaMestrePadrao) == app::ResultadoLogin::Ok;
    } catch (const db::DbError &) {
    }
    QVERIFY(!entrou);
}

void TstDb::unboundParameterIsAnError()
{
    TestHome home;
    Statement s(home.db(), "SELECT 1 FROM RDB$DATABASE WHERE 1 = :a AND 2 = :b");
    s.bind("a", 1);
    // Leaving :b unbound fails at execute, while binding a name the SQL lacks fails at bind.
    QVERIFY_THROWS_EXCEPTION(db::DbError, s.execute());
    QVERIFY_THROWS_EXCEPTION(db::DbError, s.bind("c", 1));
}

void TstDb::workCommitsAndRollsBack()
{
    TestHome home;
    db::Connection &c = home.db();
    // Reads before the work do not make it a nested one.
    c.scalar("SELECT COUNT(*) FROM CADMED");
    {
        db::Work w(c);
        c.execute("INSERT INTO CADMED (CADMED_NOME) VALUES ('KEPT')");
        w.commit();
    }
    // Once the Work is gone no transaction stays open.
    QVERIFY(!c.inTransaction());
    {
        db::Work w(c);
        c.execute("INSERT INTO CADMED (CADMED_NOME) VALUES ('LOST')");
    }
    QVERIFY(!c.inTransaction());
    QCOMPARE(std::get<qint64>(c.scalar("SELECT COUNT(*) FROM CADMED")), 1);
}

void TstDb::workInsideOpenTransactionUsesSavepoint()
{
    TestHome home;
    db::Connection &c = home.db();
    db::Work outer(c);
    c.execute("INSERT INTO CADMED (CADMED_NOME) VALUES ('OUTER')");
    {
        db::Work w(c);
        // Inside an open transaction the Work does not own it; leaving without commit undoes only
        // its own insert.
        QVERIFY(!w.ownsTransaction());
        c.execute("INSERT INTO CADMED (CADMED_NOME) VALUES ('INNER FAILED')");
    }
    {
        db::Work w(c);
        c.execute("INSERT INTO CADMED (CADMED_NOME) VALUES ('INNER OK')");
        // Committing the inner Work keeps its row but leaves the outer transaction open.
        w.commit();
    }
    // The outer work is still open and still holds its own row.
    QVERIFY(c.inTransaction());
    Statement s(c, "SELECT CADMED_NOME FROM CADMED ORDER BY CADMED_NOME");
    s.execute();
    QStringList names;
    while (s.next())
        names << s.text(0);
    // Only 'INNER FAILED' is missing; string order puts "INNER OK" before "OUTER".
    QCOMPARE(names, (QStringList{"INNER OK", "OUTER"}));
    outer.rollback();
    // Rolling back the outer Work discards the inner committed row too.
    QCOMPARE(std::get<qint64>(c.scalar("SELECT COUNT(*) FROM CADMED")), 0);
}

void TstDb::cursorEndsWithItsTransaction()
{
    TestHome home;
    db::Connection &c = home.db();
    Statement s(c, "SELECT SERVICO FROM S_CONFIG");
    s.execute();
    QVERIFY(s.next());
    // Committing ends the transaction and its cursor, so next returns false rather than a row.
    c.commit();
    QVERIFY(!s.next());
    // Executing again opens a fresh cursor.
    s.execute();
    QVERIFY(s.next());
}

void TstDb::classifiesEngineErrors()
{
    TestHome home;
    db::Connection &c = home.db();
    // Both paths roll back so each case starts clean; -1 means the statement raised no error.
    auto classOf = [&](const QString &sql) {
        try {
            c.execute(sql);
        } catch (const db::DbError &e) {
            c.rollback();
            return db::ClassificarErroBanco(e);
        }
        c.rollback();
        return -1;
    };
    // The codes match the cases in classifiesByText: 0 validation, 1 key, 2 foreign key, 3 locked
    // or changed row, 4 anything else.
    QCOMPARE(classOf("INSERT INTO CADMED (CADMED_CNS) VALUES ('1')"), 0);
    QCOMPARE(classOf("INSERT INTO APLICAC (MODULO, ROTINA, FUNCAO) VALUES ('TUDO', ' ', ' ')"), 1);
    // An unknown table falls into the catch-all code 4.
    QCOMPARE(classOf("SELECT * FROM NO_SUCH_TABLE"), 4);

    // A row held by another connection.
    c.execute("UPDATE S_CONFIG SET FLAG = 'S' WHERE SERVICO = 'AD'");
    db::Connection other;
    // A second Connection is attached with the same parameters as the home's database.
    other.attach(home.dm->params());
    try {
        // The write must fail at once rather than wait, and it is sorted into the same code as a
        // row changed by another user.
        other.execute("UPDATE S_CONFIG SET FLAG = 'N' WHERE SERVICO = 'AD'");
        QFAIL("the second writer must meet the lock at once");
    } catch (const db::DbError &e) {
        QCOMPARE(db::ClassificarErroBanco(e), 3);
    }
    // Rolling back releases the lock taken above.
    c.rollback();
}

void TstDb::classifiesByText_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("expected");
    // With both phrases in one message, the validation code is the one returned.
    QTest::newRow("validation wins") << "validation error for column X; Key violation" << 0;
    // This message also holds "violation" and "KEY", yet it must be told apart from a plain key
    // violation.
    QTest::newRow("foreign key") << "violation of FOREIGN KEY constraint" << 2;
    QTest::newRow("key") << "Key violation on table" << 1;
    QTest::newRow("primary") << "violation of PRIMARY or UNIQUE KEY constraint \"S_PA01\"" << 1;
    QTest::newRow("changed") << "Record not found or changed by another user" << 3;
    QTest::newRow("other") << "I/O error during open" << 4;
    // clang-format on
}

void TstDb::classifiesByText()
{
    QFETCH(QString, message);
    QFETCH(int, expected);
    QCOMPARE(db::ClassificarErroBanco(message), expected);
    // The string and DbError overloads must agree.
    QCOMPARE(db::ClassificarErroBanco(db::DbError(message)), expected);
}

// QTEST_GUILESS_MAIN runs the suite without a GUI, and the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstDb)
#include "tst_db.moc"
