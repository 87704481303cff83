/*
 * Tests the DBF reader and the kit import. ArquivoDBF is exercised on files built by GravarDbf or
 * MontarDbf, and ImportarKit on kits that EscreverKit writes into a temporary directory, importing
 * into a fresh TestHome database. fotografia and texto read the database back: fotografia dumps
 * every row of the eight kit tables as sorted text so two whole states can be compared, and texto
 * turns one scalar result into a string. The import tests first run a good import and take a
 * snapshot, then check that a repeated or refused import leaves that snapshot exactly as it was.
 */
#include "core/db/Statement.h"
#include "core/reference/DbfReader.h"
#include "core/reference/KitImport.h"
#include "support/DbfWriter.h"
#include "support/TestHome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using reference::ArquivoDBF;
using reference::DbfError;

namespace {

// Every row of the eight kit tables, as text, sorted.
QStringList fotografia(db::Connection &c)
{
    // Each entry is "TABLE|col1|col2|...", with the table name first so that equal rows from
    // different tables stay distinct.
    QStringList out;
    for (const char *t : {"S_PA", "S_PAPA", "S_PACBO", "S_CDN", "S_PACID", "CADMUN", "S_CID", "S_PASRV"}) {
        // No ORDER BY here; the sort at the end makes the result independent of the order rows
        // come back in.
        db::Statement s(c, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)));
        s.execute();
        while (s.next()) {
            QStringList row{QString::fromLatin1(t)};
            for (int i = 0; i < s.columnCount(); ++i)
                row << s.rawText(i);
            out << row.join(u'|');
        }
    }
    // Sorting makes two snapshots comparable line by line even if the database returns rows in
    // another order after a re-import.
    out.sort();
    return out;
}

// Maps the three value alternatives to text; any other alternative yields an empty QString, so a
// NULL and a missing row compare the same.
QString texto(db::Connection &c, const QString &sql)
{
    const db::Value v = c.scalar(sql);
    if (std::holds_alternative<QString>(v))
        return std::get<QString>(v);
    if (std::holds_alternative<qint64>(v))
        return QString::number(std::get<qint64>(v));
    // QString::number uses its default 'g' format with 6 significant digits, so 1234.56 prints as
    // "1234.56".
    if (std::holds_alternative<double>(v))
        return QString::number(std::get<double>(v));
    return {};
}

}  // namespace

class TstKit : public QObject {
    Q_OBJECT

private slots:
    void readsBothVersions_data();
    void readsBothVersions();
    void readsAcrossBlocks();
    void refusesMalformedFiles_data();
    void refusesMalformedFiles();
    void importsAndConverts();
    void secondImportChangesNothing();
    void windowOfFourMonths();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
};

void TstKit::readsBothVersions_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<int>("versao");
    QTest::addColumn<bool>("minusculos");
    QTest::newRow("0x03") << 0x03 << false;
    QTest::newRow("0x30") << 0x30 << false;
    QTest::newRow("lower-case names") << 0x03 << true;
    // clang-format on
}

void TstKit::readsBothVersions()
{
    QFETCH(int, versao);
    QFETCH(bool, minusculos);
    QTemporaryDir dir;
    // Field specs read "NAME:TYPE:LENGTH[:DECIMALS]". The leading "*" of the second row writes it
    // as a deleted record; the value read back later is "202312", without the star.
    DbfEscrita d{{"PA_CMP:C:6", "PA_TOTAL:N:12:2", "PA_DC:C:20"},
                 {{"202401", "1.234,56", QStringLiteral("AÇÃO")}, {"*202312", "7", "APAGADO"}}};
    // versao is the header version byte under test; each row of the data table writes one of the
    // two accepted values.
    d.versao = quint8(versao);
    d.nomesMinusculos = minusculos;
    GravarDbf(dir.path() + "/t.dbf", d);
    ArquivoDBF f;
    f.AbrirDBF(dir.path() + "/t.dbf");
    QCOMPARE(f.registros(), 2);
    QCOMPARE(f.campos().size(), 3);
    // The lookup ignores case: "pa_dc" finds PA_DC, the third field, so field indices start at 1.
    const int dc = f.IndiceCampoDBF("pa_dc");
    QCOMPARE(dc, 3);
    // An unknown name gives 0, not -1.
    QCOMPARE(f.IndiceCampoDBF("NAO_HA"), 0);
    f.LerRegistroDBF(1);
    QCOMPARE(f.ValorCampoDBF(1), QStringLiteral("202401"));
    // Numeric fields come back as stored, right-aligned: "1.234,56" has 8 characters and is padded
    // to the width of 12 with four leading blanks.
    QCOMPARE(f.ValorCampoDBF(2), QStringLiteral("    1.234,56"));
    // Character fields keep their trailing blanks up to the declared width of 20, and the accented
    // letters survive the round trip.
    QCOMPARE(f.ValorCampoDBF(dc), QStringLiteral("AÇÃO                "));
    // Index 0, the "not found" result of IndiceCampoDBF, reads as an empty string rather than
    // throwing.
    QCOMPARE(f.ValorCampoDBF(0), QString());
    // A record marked deleted is read like any other.
    f.LerRegistroDBF(2);
    QVERIFY(f.apagado());
    QCOMPARE(f.ValorCampoDBF(1), QStringLiteral("202312"));
    try {
        // Records are numbered 1..registros(); 3 is past the end of a two-record file and must
        // throw.
        f.LerRegistroDBF(3);
        QFAIL("record 3 does not exist");
    } catch (const DbfError &e) {
        QVERIFY(e.message().contains("número de reg.inválido 3"));
    }
}

void TstKit::readsAcrossBlocks()
{
    QTemporaryDir dir;
    // 1000 records with a 200-character field make the file span several read blocks.
    DbfEscrita d{{"N:C:7", "X:C:200"}, {}};
    for (int i = 1; i <= 1000; ++i)
        d.linhas << QStringList{QString::number(i), QString(200, QChar(u'a' + i % 26))};
    GravarDbf(dir.path() + "/t.dbf", d);
    ArquivoDBF f;
    f.AbrirDBF(dir.path() + "/t.dbf");
    // Backwards, so every block is fetched again, and the short last block.
    for (int i = 1000; i >= 1; i -= 7) {
        f.LerRegistroDBF(i);
        QCOMPARE(f.ValorCampoDBF(1).trimmed(), QString::number(i));
        // campo() returns raw bytes, so at(199) is compared with a char rather than a QChar.
        QCOMPARE(f.campo(2).at(199), char('a' + i % 26));
    }
}

void TstKit::refusesMalformedFiles_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fragment");
    // ok is a valid file with two fields and two records; each case below corrupts its own copy.
    const QByteArray ok = MontarDbf({{"A:C:4", "B:C:4"}, {{"1", "2"}, {"3", "4"}}});
    QByteArray shortHeader = ok;
    // Bytes 8 and 9 become 20, a header length the "header length too small" row expects to be
    // refused.
    shortHeader[8] = 20;
    shortHeader[9] = 0;
    QByteArray zeroRecord = ok;
    // Zeroing bytes 10 and 11 makes the record length 0.
    zeroRecord[10] = 0;
    zeroRecord[11] = 0;
    QByteArray fieldPast = ok;
    // 32 + 32 + 16 = 80 is the offset of the byte the existing note describes as the second
    // field's length.
    fieldPast[32 + 32 + 16] = char(200);  // second field 200 bytes long
    QByteArray moreRecords = ok;
    // Byte 4 announces 50 records while only two are present, so the data is shorter than the
    // header promises.
    moreRecords[4] = 50;
    // Only 20 bytes, too few for a full header.
    QTest::newRow("shorter than a header") << ok.left(20) << "menor que o cabeçalho";
    QTest::newRow("header length too small") << shortHeader << "tamanho do cabeçalho";
    QTest::newRow("record length 0") << zeroRecord << "tamanho do registro";
    QTest::newRow("field past the record") << fieldPast << "ultrapassa";
    QTest::newRow("fewer records than announced") << moreRecords << "truncado";
    // Dropping the last 5 bytes must still be reported as a truncation.
    QTest::newRow("cut in the middle of a record") << ok.left(ok.size() - 5) << "truncado";
    // clang-format on
}

// Writes the raw bytes to disk and expects AbrirDBF to throw. The message must contain both the
// row's fragment and the file's path, and the object must stay closed.
void TstKit::refusesMalformedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fragment);
    QTemporaryDir dir;
    QFile out(dir.path() + "/t.dbf");
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    ArquivoDBF f;
    try {
        f.AbrirDBF(out.fileName());
        QFAIL("a malformed file must be refused");
    } catch (const DbfError &e) {
        QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
        QVERIFY(e.message().contains(out.fileName()));
    }
    QVERIFY(!f.aberto());
    // A path that does not exist also throws DbfError instead of returning quietly.
    QVERIFY_THROWS_EXCEPTION(DbfError, f.AbrirDBF(dir.path() + "/nao-existe.dbf"));
}

void TstKit::importsAndConverts()
{
    TestHome home;
    QTemporaryDir kit;
    QList<QStringList> rows{KitPa("202401", "030101001", "1.234,56", "abc"), KitPa("202401", "030101002", "", "")};
    // Entry 9 of the second row becomes a single blank, which the import stores as "N" (see the
    // PA_ELETIVA check below).
    rows[1][9] = " ";  // PA_ELETIVA blank
    EscreverKit(kit.path(), rows);
    const reference::ResultadoImportacaoKit r = reference::ImportarKit(home.db(), kit.path(), "202401");
    QCOMPARE(r.mensagem, QStringLiteral("Importação Concluida!"));
    QCOMPARE(int(r.situacao), int(base::Situacao::Concluido));
    QCOMPARE(r.versaoKit, QStringLiteral("202401 KIT JANEIRO"));
    db::Connection &c = home.db();
    // The comma-decimal text "1.234,56" is stored as 1234.56, and an empty total becomes 0.
    QCOMPARE(texto(c, "SELECT PA_TOTAL FROM S_PA WHERE PA_ID = '030101001'"), QStringLiteral("1234.56"));
    QCOMPARE(texto(c, "SELECT PA_TOTAL FROM S_PA WHERE PA_ID = '030101002'"), QStringLiteral("0"));
    QCOMPARE(texto(c, "SELECT PA_IDADEMX FROM S_PA WHERE PA_ID = '030101001'"), QStringLiteral("0"));
    // Both flags are read in one query by concatenating them: "S" for PA_ELETIVA and "N" for
    // PA_PROCCEO.
    QCOMPARE(texto(c, "SELECT PA_ELETIVA || PA_PROCCEO FROM S_PA WHERE PA_ID = '030101001'"), QStringLiteral("SN"));
    QCOMPARE(texto(c, "SELECT PA_ELETIVA FROM S_PA WHERE PA_ID = '030101002'"), QStringLiteral("N"));
    QCOMPARE(texto(c, "SELECT PA_DC FROM S_PA WHERE PA_ID = '030101002'"), QStringLiteral("PROCEDIMENTO 030101002"));
    QCOMPARE(texto(c, "SELECT CDN_DSCR FROM S_CDN WHERE CDN_TB = '28'"), QStringLiteral("DEMANDA ESPONTANEA No 1"));
    QCOMPARE(texto(c, "SELECT NOME FROM CADMUN"), QStringLiteral("SÃO PAULO"));
    // Each CID row carries its validity range; the concatenation splits as 200001 / 999999 for
    // A000 and 201001 / 202012 for B000.
    QCOMPARE(texto(c, "SELECT CMP_INI || CMP_FIM FROM S_CID WHERE CD_COD = 'A000'"), QStringLiteral("200001999999"));
    QCOMPARE(texto(c, "SELECT CMP_INI || CMP_FIM FROM S_CID WHERE CD_COD = 'B000'"), QStringLiteral("201001202012"));
    QCOMPARE(texto(c, "SELECT COUNT(*) FROM S_PACBO"), QStringLiteral("2"));
    QCOMPARE(texto(c, "SELECT COUNT(*) FROM S_PASRV WHERE PASRV_AUX = ' '"), QStringLiteral("1"));

    // A kit without the two newer flag fields stores "N" in both.
    QStringList campos = kCamposPa.mid(0, 9) + QStringList{"PA_CCMANAL:C:2"};
    QList<QStringList> antigas{{"202401", "030101003", "1", "5", "X", "1", "0", "A", "1", "  "}};
    EscreverKit(kit.path(), antigas, false, campos);
    QCOMPARE(reference::ImportarKit(c, kit.path(), "202401").situacao, base::Situacao::Concluido);
    // The second import runs on the same database, so this also shows that the first import's S_PA
    // rows were replaced: only 030101003 is left.
    QCOMPARE(texto(c, "SELECT LIST(PA_ID || PA_ELETIVA || PA_PROCCEO) FROM S_PA"), QStringLiteral("030101003NN"));
}

void TstKit::secondImportChangesNothing()
{
    TestHome home;
    QTemporaryDir kit;
    // The kit carries the same procedure in two months, so the second import meets rows the first
    // one already wrote.
    EscreverKit(kit.path(), {KitPa("202401", "030101001"), KitPa("202312", "030101001")});
    QCOMPARE(reference::ImportarKit(home.db(), kit.path(), "202401").situacao, base::Situacao::Concluido);
    const QStringList primeira = fotografia(home.db());
    QCOMPARE(reference::ImportarKit(home.db(), kit.path(), "202401").situacao, base::Situacao::Concluido);
    QCOMPARE(fotografia(home.db()), primeira);
}

void TstKit::windowOfFourMonths()
{
    TestHome home;
    db::Connection &c = home.db();
    // 202309 lies before the four-month window, and 888888888 lies inside it but is absent from
    // the kit; both rows must go.
    c.execute("INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_AUX) VALUES ('202309', '999999999', '1', ' ')");
    c.execute("INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_AUX) VALUES ('202401', '888888888', '1', ' ')");
    // Committed so that the rows are visible to the import as existing data.
    c.commit();
    QTemporaryDir kit;
    EscreverKit(kit.path(), {KitPa("202310", "030101001"), KitPa("202309", "030101002"), KitPa("202401", "030101003")});
    // With working month 202401 the window is 202310, 202311, 202312 and 202401, four months,
    // which is why 202310 stays and 202309 goes.
    QCOMPARE(reference::ImportarKit(c, kit.path(), "202401").situacao, base::Situacao::Concluido);
    // October of the year before stays, September goes; a procedure the kit no longer carries goes too.
    QCOMPARE(texto(c, "SELECT LIST(PA_CMP || ':' || PA_ID, ' ') FROM (SELECT PA_CMP, PA_ID FROM S_PA ORDER BY 1, 2)"),
             QStringLiteral("202310:030101001 202401:030101003"));
}

void TstKit::refusalsChangeNothing_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("newer kit") << "newer" << "Competencia de trabalho (202401) diferente do Kit do XUF 202402";
    QTest::newRow("older kit") << "older" << "não contém procedimentos das competências 10/2023 a 01/2024";
    QTest::newRow("missing S_PASRV") << "pasrv" << "S_PASRV.DBF não encontrado!";
    QTest::newRow("empty S_PA") << "empty" << "não contém procedimentos";
    QTest::newRow("truncated file") << "truncated" << "truncado";
    QTest::newRow("no month") << "nomonth" << "Informe a Competência Atual!";
    QTest::newRow("NUL bytes in a key") << "nul" << "registro 2, campo PA_ID: caractere de controle na chave";
    QTest::newRow("value wider than its column") << "wide" << "campo PA_ID: valor com mais de 9 caracteres";
    // clang-format on
}

void TstKit::refusalsChangeNothing()
{
    QFETCH(QString, caso);
    QFETCH(QString, fragment);
    TestHome home;
    db::Connection &c = home.db();
    QTemporaryDir kit;
    // The baseline import that every refusal must leave untouched.
    EscreverKit(kit.path(), {KitPa("202401", "030101001"), KitPa("202312", "030101009")});
    QCOMPARE(reference::ImportarKit(c, kit.path(), "202401").situacao, base::Situacao::Concluido);
    const QStringList antes = fotografia(c);

    QTemporaryDir outro;
    QString mes = "202401";
    // 202402 lies after the working month 202401, which the fragment reports as a kit of a
    // different month.
    if (caso == "newer") {
        // The offending record is the last one.
        EscreverKit(outro.path(),
                    {KitPa("202401", "030101001"), KitPa("202312", "030101002"), KitPa("202402", "030101003")});
    } else if (caso == "older") {
        // A kit holding only 202309, outside the window 10/2023 to 01/2024 named in the fragment.
        EscreverKit(outro.path(), {KitPa("202309", "030101001")});
    } else if (caso == "pasrv") {
        // For this row the expected refusal is the missing S_PASRV.DBF.
        EscreverKit(outro.path(), {KitPa("202401", "030101002")}, true);
    } else if (caso == "empty") {
        EscreverKit(outro.path(), {});
    } else if (caso == "truncated") {
        EscreverKit(outro.path(), {KitPa("202401", "030101002")});
        QFile f(outro.path() + "/S_CID.DBF");
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Cutting 10 bytes off S_CID.DBF leaves the other tables whole, so nothing read before the
        // failure may remain in the database.
        f.resize(f.size() - 10);
    } else if (caso == "nul") {
        EscreverKit(outro.path(),
                    {KitPa("202401", "030101002"), KitPa("202401", QString("0301") + QChar(0) + QChar(0) + "017")});
    } else if (caso == "wide") {
        QStringList campos = kCamposPa;
        // PA_ID is widened to 12 so that "030101002ABC" fits the DBF while exceeding the 9
        // characters the fragment names.
        campos[1] = "PA_ID:C:12";
        EscreverKit(outro.path(), {KitPa("202401", "030101002ABC")}, false, campos);
    } else {
        EscreverKit(outro.path(), {KitPa("202401", "030101002")});
        // Text that is not a YYYYMM month; the import must ask for the current month.
        mes = "nao informado";
    }
    const reference::ResultadoImportacaoKit r = reference::ImportarKit(c, outro.path(), mes);
    QCOMPARE(int(r.situacao), int(base::Situacao::Recusado));
    QVERIFY2(r.mensagem.contains(fragment), qPrintable(r.mensagem));
    // Whatever the reason for the refusal, all eight tables must hold exactly the baseline rows.
    QCOMPARE(fotografia(c), antes);
}

QTEST_GUILESS_MAIN(TstKit)
#include "tst_kit.moc"
