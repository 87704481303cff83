/*
 * Qt Test suite for importing the reference tables S_CEP, S_EQESF and S_EQESF_PROFS from ZIP
 * archives. zipCom builds archives in a temporary folder, and cep, equipe and membro build the
 * text lines the imports read. tabela reads a table back as sorted rows of columns joined by '|'.
 * The tests cover the line parsers, the header competência, the ZIP entry reader's name, size and
 * line-end rules, and the import functions' refusal, failure and replacement rules. Each test
 * compares the table contents before and after an import. Every test gets its own TestHome
 * database.
 */
#include "core/db/Statement.h"
#include "core/reference/TeamImports.h"
#include "core/reference/ZipEntry.h"
#include "support/DbfWriter.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace reference;

namespace {

// An archive holding the given entries (name → content), beside the others of the test.
QString zipCom(const QString &pasta, const QList<QPair<QString, QByteArray>> &entradas)
{
    // The static counter keeps growing across calls and tests, so archives built in one folder get
    // distinct names (a1.zip, a2.zip and so on) and never overwrite each other.
    static int n = 0;
    const QString caminho = pasta + QStringLiteral("/a%1.zip").arg(++n);
    CriarZip(caminho, entradas);
    return caminho;
}

QByteArray cep(const char *codigo, const char *uf, const char *ibge)
{
    // Fields are separated by single spaces, as in "01001000 SP 355030".
    return QByteArray(codigo) + ' ' + uf + ' ' + ibge;
}

QByteArray equipe(const char *ibge, const char *quex, const char *seq, const char *area, const char *tipo,
                  const char *ine = "0000000001")
{
    // Fixed widths are ibge 6, quex 7, seq 8, area 4, name 60 and tipo 2, then two 8-character
    // dates and the ine. leftJustified pads with spaces without truncating, so an over-long value
    // shifts every later field. A seq of "123" goes in as "123" plus five spaces, and lineParsers
    // expects it back as 00000123.
    QByteArray l = QByteArray(ibge).leftJustified(6, ' ') + QByteArray(quex).leftJustified(7, ' ')
                   + QByteArray(seq).leftJustified(8, ' ') + QByteArray(area).leftJustified(4, ' ')
                   + QByteArray("EQUIPE ").append(seq).leftJustified(60, ' ') + QByteArray(tipo).leftJustified(2, ' ')
                   + "20240101" + "20241231" + QByteArray(ine);
    return l;
}

QByteArray membro(const char *ibge, const char *cbo)
{
    // ibge and cbo are not padded, so their lengths set where the unit code, the 60-character
    // name, the date and the 4-wide area and sequence fall.
    return QByteArray(ibge) + "1234567" + QByteArray("UNIDADE").leftJustified(60, ' ') + cbo + "01/02/2024"
           + QByteArray("12").leftJustified(4, ' ') + QByteArray("3").leftJustified(4, ' ');
}

// Rows are sorted so that the comparisons do not depend on the order SELECT returns them in.
QStringList tabela(db::Connection &c, const QString &sql)
{
    QStringList out;
    db::Statement s(c, sql);
    s.execute();
    while (s.next()) {
        QStringList row;
        for (int i = 0; i < s.columnCount(); ++i)
            row << s.text(i);
        out << row.join(u'|');
    }
    out.sort();
    return out;
}

}  // namespace

class TstTeams : public QObject {
    Q_OBJECT

private slots:
    void lineParsers();
    void headerCompetencia_data();
    void headerCompetencia();
    void archiveEntries_data();
    void archiveEntries();
    void lineEnds();
    void hostileFilesChangeNothing_data();
    void hostileFilesChangeNothing();
    void entryLargerThanDeclaredIsRefused();
    void cepImportIsWholeAndRepeatable();
    void failureAtALineKeepsTheTable();
    void teamsWindowAndRefusals();
    void membersOfListedMunicipalities();
};

// A CEP line is split on whitespace and the text after the third field is ignored. A blank line
// gives no value, and a short line keeps what it has, leaving the missing fields empty.
void TstTeams::lineParsers()
{
    const auto c = LerLinhaCep("01001000 SP 355030 texto depois");
    QVERIFY(c);
    QCOMPARE(c->cep, QStringLiteral("01001000"));
    QCOMPARE(c->uf, QStringLiteral("SP"));
    QCOMPARE(c->ibge, QStringLiteral("355030"));
    QVERIFY(!LerLinhaCep("   \t "));
    QCOMPARE(LerLinhaCep("0100")->cep, QStringLiteral("0100"));
    QCOMPARE(LerLinhaCep("0100")->ibge, QString());

    const auto e = LerLinhaEquipe(equipe("355030", "1234567", "123", "12", "22"));
    QVERIFY(e);
    QCOMPARE(e->seq, QStringLiteral("00000123"));
    QCOMPARE(e->area, QStringLiteral("0012"));
    QCOMPARE(e->nome, QStringLiteral("EQUIPE 123"));
    QCOMPARE(e->tipo, QStringLiteral("22"));
    QCOMPARE(e->inicioVigencia, QStringLiteral("20240101"));
    QCOMPARE(e->ine, QStringLiteral("0000000001"));
    // A line that ends early gives empty values for what it lacks.
    QCOMPARE(LerLinhaEquipe("355030123")->seq, QStringLiteral("00000000"));
    QCOMPARE(LerLinhaEquipe("355030123")->quex, QStringLiteral("123"));

    // The "xxxx" past the last field is ignored. Area "12" and sequence "3" come back zero-padded
    // to four digits.
    const auto m = LerLinhaProfissional(membro("355030", "225125") + "xxxx");
    QVERIFY(m);
    QCOMPARE(m->cbo, QStringLiteral("225125"));
    QCOMPARE(m->desligamento, QStringLiteral("01/02/2024"));
    QCOMPARE(m->area, QStringLiteral("0012"));
    QCOMPARE(m->sequencia, QStringLiteral("0003"));
}

// A header is accepted only when its first six characters form a year and a month from 01 to 12.
// Anything else gives an empty competência.
void TstTeams::headerCompetencia_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QByteArray>("linha");
    QTest::addColumn<QString>("competencia");
    QTest::newRow("valid") << QByteArray("202401 resto") << "202401";
    QTest::newRow("month 13") << QByteArray("202413") << "";
    QTest::newRow("month 00") << QByteArray("202400") << "";
    QTest::newRow("letters") << QByteArray("2024AB") << "";
    QTest::newRow("short") << QByteArray("2024") << "";
    // clang-format on
}

void TstTeams::headerCompetencia()
{
    QFETCH(QByteArray, linha);
    QFETCH(QString, competencia);
    QCOMPARE(LerCompetenciaCabecalho(linha), competencia);
}

// An entry is matched by name in any letter case, but only at the top level of the archive. The
// limit caps the entry's size: 1 << 20 is 1 MiB, while the content below is 24 bytes, so 10
// refuses it.
void TstTeams::archiveEntries_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("nome");
    QTest::addColumn<qint64>("limite");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("top level") << "CEP.txt" << qint64(1 << 20) << true;
    QTest::newRow("other case") << "cep.TXT" << qint64(1 << 20) << true;
    QTest::newRow("parent folder") << "../CEP.txt" << qint64(1 << 20) << false;
    QTest::newRow("sub folder") << "sub/CEP.txt" << qint64(1 << 20) << false;
    QTest::newRow("larger than the cap") << "CEP.txt" << qint64(10) << false;
    // clang-format on
}

void TstTeams::archiveEntries()
{
    QFETCH(QString, nome);
    QFETCH(qint64, limite);
    QFETCH(bool, aceito);
    QTemporaryDir dir;
    // The content mixes CRLF, LF and a last line with no end, and the second entry must be
    // ignored.
    const QString zip = zipCom(dir.path(), {{nome, "linha 1\r\nlinha 2\nsem fim"}, {"outro.txt", "x"}});
    LeitorEntradaZip leitor;
    try {
        // abrir throws ZipError when it refuses. A refusal message starts with the fixed sentence
        // checked in the catch below.
        leitor.abrir(zip, kEntradaCep, limite);
        QVERIFY(aceito);
        QByteArray l;
        QStringList linhas;
        while (leitor.proximaLinha(l))
            linhas << QString::fromLatin1(l);
        QCOMPARE(linhas, (QStringList{"linha 1", "linha 2", "sem fim"}));
    } catch (const ZipError &e) {
        QVERIFY2(!aceito, qPrintable(e.message()));
        QVERIFY(e.message().startsWith("ERRO AO TENTAR EXTRAIR O ARQUIVO!"));
    }
    // Nothing was written beside the archive.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1);
    // The common failures in our words, after our sentence.
    const auto mensagem = [&](const QString &arquivo) {
        // The lambda returns the ZipError message, or an empty string if the archive opens, using
        // the default size limit.
        try {
            leitor.abrir(arquivo, kEntradaCep);
        } catch (const ZipError &e) {
            return e.message();
        }
        return QString();
    };
    QVERIFY(mensagem(dir.path() + "/nao-existe.zip").endsWith("o arquivo não foi encontrado."));
    // A file named .zip that holds plain text must be refused as not being a ZIP file.
    QFile texto(dir.path() + "/texto.zip");
    QVERIFY(texto.open(QIODevice::WriteOnly) && texto.write("isto não é um zip") > 0);
    texto.close();
    const QString naoZip = mensagem(texto.fileName());
    QVERIFY2(naoZip.startsWith("ERRO AO TENTAR EXTRAIR O ARQUIVO!") && naoZip.endsWith("não é um arquivo ZIP."),
             qPrintable(naoZip));
}

// The text puts a CRLF across the boundary of the 256 KiB read blocks and includes a blank line
// between two CRs. Every line must still come back exactly as expected.
void TstTeams::lineEnds()
{
    QTemporaryDir dir;
    // LF, CRLF and a lone CR each end a line, also when a block of the read
    // (256 KiB) ends between a CR and its LF; a blank line between two line
    // ends stays a line.
    QByteArray texto = "a\nb\r\nc\rd\r\re\n";
    QList<QByteArray> esperadas{"a", "b", "c", "d", "", "e"};
    // 256 * 1024 is 262144, so the CR must fall at offset 262143, the last byte of the first
    // block.
    const qsizetype bloco = 256 * 1024;
    // Filler lines of up to 60000 'x' grow the text to bloco - 1 bytes. Only the filler that ends
    // exactly at that size gets "\r\n", which puts its CR at offset bloco - 1 and its LF at bloco.
    while (texto.size() < bloco - 1) {
        const qsizetype n = std::min<qsizetype>(60000, bloco - 1 - texto.size());
        esperadas << QByteArray(n, 'x');
        texto += esperadas.last() + (texto.size() + n == bloco - 1 ? "\r\n" : "\n");
    }
    texto += "fim";
    esperadas << "fim";
    // This checks the boundary the loop built: the first CRLF found from bloco - 2 starts at bloco
    // - 1.
    QCOMPARE(texto.indexOf("\r\n", bloco - 2), bloco - 1);
    LeitorEntradaZip leitor;
    leitor.abrir(zipCom(dir.path(), {{"CEP.txt", texto}}), kEntradaCep);
    QByteArray l;
    QList<QByteArray> linhas;
    while (leitor.proximaLinha(l))
        linhas << l;
    QCOMPARE(linhas, esperadas);
    // lidos() counts every byte of the entry, line ends included.
    QCOMPARE(leitor.lidos(), qint64(texto.size()));
}

// The archives of the imports that must change nothing: each is refused with its message.
void TstTeams::hostileFilesChangeNothing_data()
{
    // Each row gives the table whose import runs, the entry content and a fragment of the refusal
    // message.
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QString>("mensagem");
    // 64 * 1024 + 1 is 65537 bytes, one more than the 65536 a line may hold. It is the file's
    // second line.
    const QByteArray longa(64 * 1024 + 1, '9');
    QTest::newRow("empty CEP.txt") << "S_CEP" << QByteArray() << "não contém nenhum registro";
    QTest::newRow("blank-only CEP.txt") << "S_CEP" << QByteArray("  \r\n\r\n   ") << "não contém nenhum registro";
    QTest::newRow("teams: header only") << "S_EQESF" << QByteArray("202401\r\n") << "não contém nenhum registro";
    QTest::newRow("members: header only")
        << "S_EQESF_PROFS" << QByteArray("202401\n\n") << "não contém nenhum registro";
    QTest::newRow("a line of 64 KiB and one byte")
        << "S_CEP" << cep("01001000", "SP", "355030") + "\n" + longa << "a linha 2 tem mais de 65536 bytes";
}

// One row is seeded in each of the three tables, so a refused import must leave every table at
// exactly one row.
void TstTeams::hostileFilesChangeNothing()
{
    QFETCH(QString, tabela);
    QFETCH(QByteArray, conteudo);
    QFETCH(QString, mensagem);
    TestHome home;
    db::Connection &c = home.db();
    c.execute("INSERT INTO S_CEP (CO_CEP, CO_IBGE, SG_UF) VALUES ('20000000', '3304557', 'RJ')");
    c.execute("INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_SEQ, ESF_AREA) VALUES ('202401', '330455', "
              "'1111111', '00000001', '0001')");
    c.execute("INSERT INTO S_EQESF_PROFS (COD_MUN, QUEX) VALUES ('330455', '1111111')");
    c.commit();
    QTemporaryDir dir;
    // The entry is named for the import that runs, so it is found and its content is what gets
    // refused.
    const QString entrada = tabela == QLatin1String("S_CEP")     ? kEntradaCep
                            : tabela == QLatin1String("S_EQESF") ? kEntradaEquipes
                                                                 : kEntradaProfissionais;
    const QString zip = zipCom(dir.path(), {{entrada, conteudo}});
    const ResultadoImportacao r = tabela == QLatin1String("S_CEP")     ? ImportarCep(c, zip)
                                  : tabela == QLatin1String("S_EQESF") ? ImportarEquipes(c, zip, "202401")
                                                                       : ImportarProfissionais(c, zip, "202401", {});
    QVERIFY(r.recusado());
    QVERIFY2(r.mensagem.contains(mensagem), qPrintable(r.mensagem));
    QCOMPARE(home.count("S_CEP"), 1);
    QCOMPARE(home.count("S_EQESF"), 1);
    QCOMPARE(home.count("S_EQESF_PROFS"), 1);
}

// The archive is built normally with 3000 CEP lines and then patched so that it declares only 1000
// bytes for its entry.
void TstTeams::entryLargerThanDeclaredIsRefused()
{
    TestHome home;
    db::Connection &c = home.db();
    c.execute("INSERT INTO S_CEP (CO_CEP, CO_IBGE, SG_UF) VALUES ('20000000', '3304557', 'RJ')");
    c.commit();
    QTemporaryDir dir;
    QByteArray texto;
    for (int i = 0; i < 3000; ++i)
        texto += cep(QByteArray::number(10000000 + i).constData(), "SP", "355030") + "\r\n";
    const QString caminho = zipCom(dir.path(), {{"CEP.txt", texto}});
    // The archive's headers are made to declare 1,000 bytes for the entry.
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray zip = f.readAll();
    const auto declarar = [&](const QByteArray &assinatura, int deslocamento) {
        const qsizetype at = zip.indexOf(assinatura);
        QVERIFY(at >= 0);
        const quint32 n = 1000;
        // The value is written little-endian. Offset 22 in the local file header and offset 24 in
        // the central directory header hold the uncompressed size in the ZIP format.
        for (int k = 0; k < 4; ++k)
            zip[at + deslocamento + k] = char((n >> (8 * k)) & 0xff);
    };
    declarar(QByteArray("PK\x03\x04", 4), 22);
    declarar(QByteArray("PK\x01\x02", 4), 24);
    f.seek(0);
    f.write(zip);
    f.close();
    const ResultadoImportacao r = ImportarCep(c, caminho);
    QVERIFY2(r.recusado() && r.mensagem.contains("mais bytes do que os 1000 que declara"), qPrintable(r.mensagem));
    QCOMPARE(home.count("S_CEP"), 1);
}

// Two records and a blank line make 3 lines read and 2 written, and the trailing " sobra" on the
// second record is ignored. Importing twice gives the same table, so the table is replaced, not
// appended to.
void TstTeams::cepImportIsWholeAndRepeatable()
{
    TestHome home;
    db::Connection &c = home.db();
    QTemporaryDir dir;
    const QString zip = zipCom(dir.path(), {{"CEP.txt", cep("01001000", "SP", "355030") + "\r\n"
                                                            + cep("20040002", "RJ", "330455") + " sobra\r\n\r\n"}});
    for (int vez = 0; vez < 2; ++vez) {
        const ResultadoImportacao r = ImportarCep(c, zip);
        QCOMPARE(r.mensagem, QStringLiteral("ARQUIVO IMPORTADO COM SUCESSO!"));
        QCOMPARE(r.linhas, 3);
        QCOMPARE(r.gravadas, 2);
    }
    QCOMPARE(tabela(c, "SELECT CO_CEP, CO_IBGE, SG_UF FROM S_CEP"),
             (QStringList{"01001000|355030|SP", "20040002|330455|RJ"}));
    // An archive without the entry changes nothing, and leaves no file behind.
    const QString vazio = zipCom(dir.path(), {{"LEIAME.txt", "x"}});
    // An archive without CEP.txt is refused and the two rows stay.
    const ResultadoImportacao r = ImportarCep(c, vazio);
    QCOMPARE(int(r.situacao), int(base::Situacao::Recusado));
    QCOMPARE(tabela(c, "SELECT CO_CEP FROM S_CEP").size(), 2);
}

void TstTeams::failureAtALineKeepsTheTable()
{
    TestHome home;
    db::Connection &c = home.db();
    c.execute("INSERT INTO S_CEP VALUES ('11111111', '355030', 'SP')");
    c.commit();
    // The CHECK constraint makes the second line of the file fail on insert.
    c.execute("ALTER TABLE S_CEP ADD CONSTRAINT S_CEP_TESTE CHECK (CO_CEP <> '99999999')");
    c.commit();
    QTemporaryDir dir;
    const QString zip =
        zipCom(dir.path(), {{"CEP.txt", cep("01001000", "SP", "355030") + "\n" + cep("99999999", "SP", "355030")}});
    const ResultadoImportacao r = ImportarCep(c, zip);
    QCOMPARE(int(r.situacao), int(base::Situacao::Falhou));
    QVERIFY(r.mensagem.startsWith("NÃO FOI POSSÍVEL IMPORTAR O ARQUIVO!\nLinha 2"));
    // Someone else's later commit does not make half an import permanent.
    c.commit();
    QCOMPARE(tabela(c, "SELECT CO_CEP FROM S_CEP"), QStringList{"11111111"});
}

// The processing competência is 202405, and rows for 202401, 202402 and 202404 are already stored.
// 202401 is a valid header but is refused like the two invalid ones, and the table stays as it was
// after each refusal.
void TstTeams::teamsWindowAndRefusals()
{
    TestHome home(TestHome::Database::Current, "202405");
    db::Connection &c = home.db();
    for (const char *cmp : {"202401", "202402", "202404"})
        c.execute("INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_SEQ) VALUES (:c, '355030', '1', '1')",
                  {{"c", cmp}});
    c.commit();
    const QStringList antes = tabela(c, "SELECT ESF_CMP, ESF_SEQ FROM S_EQESF");
    QTemporaryDir dir;
    for (const char *cab : {"202401", "2024AB", "202413"}) {
        const QString zip =
            zipCom(dir.path(),
                   {{"EQUIPESESFBRASIL.txt", QByteArray(cab) + "\n" + equipe("355030", "1234567", "1", "1", "22")}});
        const ResultadoImportacao r = ImportarEquipes(c, zip, "202405");
        QCOMPARE(int(r.situacao), int(base::Situacao::Recusado));
        c.commit();
        QCOMPARE(tabela(c, "SELECT ESF_CMP, ESF_SEQ FROM S_EQESF"), antes);
    }
    // M-3 is accepted: older competências go, the file's own is replaced, the rest stays.
    const QString zip =
        zipCom(dir.path(), {{"equipesesfbrasil.TXT", "202402\n" + equipe("355030", "1234567", "7", "1", "22") + "\n\n"
                                                         + equipe("355030", "1234567", "8", "1", "23")}});
    // The blank line between the teams is skipped. Running the import twice gives the same result.
    for (int vez = 0; vez < 2; ++vez)
        QCOMPARE(ImportarEquipes(c, zip, "202405").mensagem, QStringLiteral("ARQUIVO IMPORTADO COM SUCESSO!"));
    // 202401 is gone, 202402 now holds the file's two teams with seq padded, and 202404 keeps its
    // raw values with an empty tipo.
    QCOMPARE(tabela(c, "SELECT ESF_CMP, ESF_SEQ, ESF_TIPO FROM S_EQESF"),
             (QStringList{"202402|00000007|22", "202402|00000008|23", "202404|1|"}));
}

// With a municipality list, only rows of the listed municipalities are replaced, taken from lines
// wherever they fall in the file. Lines for other municipalities are skipped.
void TstTeams::membersOfListedMunicipalities()
{
    TestHome home(TestHome::Database::Current, "202405");
    db::Connection &c = home.db();
    c.execute("INSERT INTO S_EQESF_PROFS (COD_MUN, QUEX) VALUES ('355030', 'OLD')");
    c.execute("INSERT INTO S_EQESF_PROFS (COD_MUN, QUEX) VALUES ('330455', 'KEEP')");
    c.commit();
    QTemporaryDir dir;
    // Lines of one municipality need not stand together.
    const QString zip =
        zipCom(dir.path(), {{"ProfissionaisEquipesBrasil.txt",
                             "202405\n" + membro("355030", "225125") + "\n" + membro("410690", "225142") + "\n"
                                 + membro("355030", "322255") + "\n" + membro("330455", "515105")}});
    ResultadoImportacao r = ImportarProfissionais(c, zip, "202405", {"355030"});
    QCOMPARE(r.mensagem, QStringLiteral("Arquivo importado com sucesso !!!"));
    // Two lines are for 355030. OLD is gone, and the KEEP row for 330455 stays with its other
    // columns empty.
    QCOMPARE(r.gravadas, 2);
    QCOMPARE(tabela(c, "SELECT COD_MUN, COD_CBO, CPF_PROF, CNS_PROF FROM S_EQESF_PROFS"),
             (QStringList{"330455|||", "355030|225125|00000000000|999999999999999",
                          "355030|322255|00000000000|999999999999999"}));
    // Every municipality: the whole table is replaced.
    r = ImportarProfissionais(c, zip, "202405", {});
    // With an empty list every line is written and the whole table is replaced, giving 4 rows.
    QCOMPARE(r.gravadas, 4);
    QCOMPARE(tabela(c, "SELECT COD_MUN FROM S_EQESF_PROFS"), (QStringList{"330455", "355030", "355030", "410690"}));
    // An old file changes nothing.
    const QString velho = zipCom(dir.path(), {{"ProfissionaisEquipesBrasil.txt", "202401\n" + membro("355030", "1")}});
    // The 202401 header is out of range for 202405, so the import is refused with
    // kMotivoForaDaValidade. The table keeps its 4 rows even after a commit.
    r = ImportarProfissionais(c, velho, "202405", {});
    QVERIFY(r.recusado() && r.motivo == kMotivoForaDaValidade);
    QVERIFY(r.mensagem.startsWith("A competência deste arquivo está foram da validade"));
    c.commit();
    QCOMPARE(tabela(c, "SELECT COD_MUN FROM S_EQESF_PROFS").size(), 4);
}

QTEST_GUILESS_MAIN(TstTeams)
#include "tst_teams.moc"
