/*
 * Tests the reference lookups that AbrirLocalizar and AbrirConsulta open, chosen by a numeric
 * mode, a search type and a ContextoConsulta. initTestCase fills one shared database through
 * fixtures with CID, municipality, procedure, code, patient, care and error rows, and most slots
 * only query it. codigos opens a query, reads one page and returns the trimmed codes, so most
 * checks compare plain code lists. keepsTheOpenTransaction uses its own database because it writes
 * inside an open transaction.
 */
#include "core/db/Statement.h"
#include "core/reference/Lookups.h"
#include "support/CareRecords.h"
#include "support/TestHome.h"

#include <QTest>

using namespace reference;

namespace {

// consulta chooses AbrirConsulta over AbrirLocalizar; one page of 1000 rows is far more than the
// fixtures hold, so it returns every match.
QStringList codigos(db::Connection &c, int modo, TipoPesquisa tipo, const QString &texto,
                    const ContextoConsulta &x = {}, bool consulta = false)
{
    auto q = consulta ? AbrirConsulta(c, modo, tipo, texto, x) : AbrirLocalizar(c, modo, tipo, texto, x);
    QStringList out;
    for (const LinhaConsulta &l : q->proximas(1000))
        out << l.codigo.trimmed();
    return out;
}

void fixtures(db::Connection &c)
{
    // These literals are ASCII and go through fromLatin1; the accented rows below use
    // QStringLiteral, since reading UTF-8 source bytes as Latin-1 would garble them.
    for (
        const char *sql : {
            "INSERT INTO S_CID (CD_COD, CD_DESCR, CMP_INI, CMP_FIM) VALUES ('A000', 'COLERA', '200001', '999999')",
            "INSERT INTO S_CID (CD_COD, CD_DESCR, CMP_INI, CMP_FIM) VALUES ('A010', 'FEBRE TIFOIDE', '200001', '999999')",
            "INSERT INTO S_CID (CD_COD, CD_DESCR, CMP_INI, CMP_FIM) VALUES ('B000', 'HERPES 100%', '200001', '999999')",
            "INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SAO PAULO')",
            "INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('33', '0455', 'PINGO D''AGUA')",
            "INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_DOC) VALUES ('202312', '030101001', '3', 'VISITA', '5')",
            "INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_DOC) VALUES ('202312', '030101002', '1', 'PSICO', 'A')",
            "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('64', '01', 'ANTIGA')",
            "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('62', '02', 'PSI')",
            "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('28', '03', 'AD')",
            "INSERT INTO CADCNS (CNS, CPF, NOME, MAEPCN) VALUES ('000000000000000', '52998224725', 'ANA', 'MARIA ')",
            "INSERT INTO S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, CO_CNS_PACIENTE, "
            "CO_CPF_PACIENTE, DT_INICIO, CO_ERRO, DS_DESCRICAO) VALUES ('202401', '1', '202401', '1234567', "
            "'000000000000000', '12345678909', '20240101', '0043', 'CID')",
            "INSERT INTO S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, CO_CNS_PACIENTE, "
            "CO_CPF_PACIENTE, DT_INICIO, CO_ERRO, DS_DESCRICAO) VALUES ('202401', '1', '202401', '1234567', "
            "'000000000000000', '99999999999', '20240101', '0099', 'OUTRO PACIENTE')",
        })
        c.execute(QString::fromLatin1(sql));
    // Accented names, and a procedure with its value.
    c.execute(QStringLiteral("INSERT INTO S_CID (CD_COD, CD_DESCR, CMP_INI, CMP_FIM) "
                             "VALUES ('A001', 'CÓLERA CLÁSSICA', '200001', '999999')"));
    c.execute(QStringLiteral("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('42', '1660', 'SÃO JOSÉ')"));
    // The value later shown as "31.328,08" in the procedure consultation.
    c.execute(QStringLiteral("UPDATE S_PA SET PA_TOTAL = 31328.08 WHERE PA_ID = '030101001'"));
    // Records that leave the instrument to the table's default.
    GravadorAtendimentos atendimentos(c);
    // Two care records with different patient identifiers, written through GravadorAtendimentos so
    // that TP_INSTRUMENTO takes the table's default.
    for (const auto &[numero, cns, cpf, nome] : {std::tuple{"1", "000000000000000", "12345678909", "BIA"},
                                                 std::tuple{"2", "123456789012345", "00000000000", "CAIO"}}) {
        NovoAtendimento a = AtendimentoChave(numero, "202401", "1234567", cns, "20240101");
        a.cabecalho.remove("TP_INSTRUMENTO");
        atendimentos.gravar(a.com("CO_CPF_PACIENTE", cpf).com("NM_PACIENTE", nome));
    }
    // One commit after all inserts makes every fixture visible to the lookups at once.
    c.commit();
}

}  // namespace

class TstLookups : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void codeAndDescription_data();
    void codeAndDescription();
    void fallbacks();
    void patientModes();
    void errorsOfOneRecord();
    void consultationModes();
    void keepsTheOpenTransaction();

private:
    // Shared by every slot except keepsTheOpenTransaction, which builds its own.
    std::unique_ptr<TestHome> m_home;
};

void TstLookups::initTestCase()
{
    m_home = std::make_unique<TestHome>();
    fixtures(m_home->db());
}

void TstLookups::codeAndDescription_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<int>("modo");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperado");
    const int cod = int(TipoPesquisa::Codigo), desc = int(TipoPesquisa::Descricao);
    QTest::newRow("CID, all") << 0 << desc << "" << QStringList{"A000", "A001", "A010", "B000"};
    QTest::newRow("CID by code") << 0 << cod << "A" << QStringList{"A000", "A001", "A010"};
    QTest::newRow("accents ignored") << 0 << desc << "COLERA" << QStringList{"A000", "A001"};
    QTest::newRow("accented, lower case") << 0 << desc << "cólera" << QStringList{"A000", "A001"};
    QTest::newRow("accented word inside") << 0 << desc << "classica" << QStringList{"A001"};
    // Municipality codes join CODUF and CODMUNIC: "35" + "5030" gives "355030", and "42" + "1660"
    // gives "421660". SAO also finds SÃO JOSÉ because accents are ignored.
    QTest::newRow("SAO finds SÃO") << 4 << desc << "SAO" << QStringList{"355030", "421660"};
    QTest::newRow("CID by description") << 0 << desc << "tifo" << QStringList{"A010"};
    // % and _ are matched literally, not as LIKE wildcards; only "HERPES 100%" contains a percent
    // sign.
    QTest::newRow("percent is literal") << 0 << desc << "100%" << QStringList{"B000"};
    QTest::newRow("percent alone finds only a percent") << 0 << desc << "%" << QStringList{"B000"};
    // No description contains an underscore, so a literal match finds nothing.
    QTest::newRow("underscore is literal") << 0 << desc << "_" << QStringList{};
    QTest::newRow("apostrophe") << 4 << desc << "D'AGUA" << QStringList{"330455"};
    // By code, "35" matches the front of 355030 only.
    QTest::newRow("municipality by code") << 4 << cod << "35" << QStringList{"355030"};
    // clang-format on
}

void TstLookups::codeAndDescription()
{
    QFETCH(int, modo);
    QFETCH(int, tipo);
    QFETCH(QString, texto);
    QFETCH(QStringList, esperado);
    QCOMPARE(codigos(m_home->db(), modo, TipoPesquisa(tipo), texto), esperado);
}

void TstLookups::fallbacks()
{
    db::Connection &c = m_home->db();
    ContextoConsulta x;
    x.instrumento = "AD";
    x.competenciaMovimento = "202401";  // no procedures: December is listed
    auto q = AbrirLocalizar(c, 3, TipoPesquisa::Descricao, "", x);
    const QList<LinhaConsulta> linhas = q->proximas(10);
    QCOMPARE(linhas.size(), 1);
    // codigo joins PA_ID and PA_DV, "030101001" + "3"; codigoExibido inserts the dash before the
    // check digit.
    QCOMPARE(linhas[0].codigo, QStringLiteral("0301010013"));
    QCOMPARE(linhas[0].codigoExibido, QStringLiteral("030101001-3"));
    x.instrumento = "PSI";
    // Switching to the PSI instrument gives, for the prefix "0301", only 030101002 with its check
    // digit 1.
    QCOMPARE(codigos(c, 3, TipoPesquisa::Codigo, "0301", x), QStringList{"0301010021"});

    // A procedure without compatible CIDs: the whole CID table, as mode 0.
    x.competenciaRegistro = "01/2024";
    x.procedimento = "0301010013";
    // Mode 19 reports mode 0's definition and title when the procedure has no compatible CIDs.
    auto cid = AbrirLocalizar(c, 19, TipoPesquisa::Descricao, "", x);
    QCOMPARE(cid->definicao().modo, 0);
    QCOMPARE(cid->definicao().titulo, QStringLiteral("Localizar CID."));
    // The four rows are A000, A001, A010 and B000.
    QCOMPARE(cid->proximas(10).size(), 4);

    // The procedure consultation shows the value the Brazilian way.
    ContextoConsulta dezembro;
    dezembro.competenciaMovimento = "202312";
    auto valor = AbrirConsulta(c, 3, TipoPesquisa::Codigo, "030101001", dezembro);
    // extras[0] holds the value with dot thousands and comma decimals: 31328.08 becomes
    // "31.328,08".
    QCOMPARE(valor->proximas(1).value(0).extras.value(0), QStringLiteral("31.328,08"));

    // Origins follow the processing month and the instrument.
    x.competenciaMovimento = "201312";
    // The origin follows the month and instrument: 201312 lists S_CDN item 01 (table 64), 201401
    // with PSI lists 02 (table 62), and AD lists 03 (table 28).
    QCOMPARE(codigos(c, 16, TipoPesquisa::Descricao, "", x), QStringList{"01"});
    x.competenciaMovimento = "201401";
    QCOMPARE(codigos(c, 16, TipoPesquisa::Descricao, "", x), QStringList{"02"});
    x.instrumento = "AD";
    QCOMPARE(codigos(c, 16, TipoPesquisa::Descricao, "", x), QStringList{"03"});
}

void TstLookups::patientModes()
{
    db::Connection &c = m_home->db();
    QCOMPARE(codigos(c, 8, TipoPesquisa::Codigo, "1234"), QStringList{"12345678909"});
    QCOMPARE(codigos(c, 8, TipoPesquisa::Codigo, "123456789012"), QStringList{"123456789012345"});
    // With no text both identifiers are listed, the CPF first.
    QCOMPARE(codigos(c, 8, TipoPesquisa::Descricao, ""), (QStringList{"12345678909", "123456789012345"}));
    // Lower-case "ana" finds ANA in CADCNS; valores carries the other columns by name, MAEPCN
    // still padded.
    auto q = AbrirLocalizar(c, 20, TipoPesquisa::Descricao, "ana", {});
    const QList<LinhaConsulta> l = q->proximas(10);
    QCOMPARE(l.size(), 1);
    QCOMPARE(l[0].codigo, QStringLiteral("52998224725"));
    QCOMPARE(l[0].valores.value("MAEPCN").trimmed(), QStringLiteral("MARIA"));
    // Without a search text the whole registry lists, in its own order.
    for (TipoPesquisa tipo : {TipoPesquisa::Codigo, TipoPesquisa::Descricao})
        QVERIFY(!AbrirLocalizar(c, 20, tipo, "", {})->proximas(10).isEmpty());
}

void TstLookups::errorsOfOneRecord()
{
    ContextoConsulta x;
    // The key selects the error rows of one care record; the row with CPF 99999999999 belongs to
    // another patient and is left out.
    x.chaveErros = domain::ChaveAtendimento::de("1", "202401", "1234567", "", "12345678909", "20240101");
    auto q = AbrirLocalizar(m_home->db(), 21, TipoPesquisa::Descricao, "ignored", x);
    // semPesquisa marks a lookup that ignores its search text, which is why "ignored" still yields
    // the row.
    QVERIFY(q->definicao().semPesquisa);
    const QList<LinhaConsulta> l = q->proximas(10);
    QCOMPARE(l.size(), 1);
    QCOMPARE(l[0].codigo, QStringLiteral("0043"));
}

void TstLookups::consultationModes()
{
    db::Connection &c = m_home->db();
    auto fixo = AbrirConsulta(c, 1, TipoPesquisa::Descricao, "", {});
    QVERIFY(fixo->definicao().itensSelecao.isEmpty());
    // Mode 1 has no selection items and lists six fixed rows.
    QCOMPARE(fixo->proximas(100).size(), 6);
    ContextoConsulta x;
    x.competenciaMovimento = "202312";
    auto pa = AbrirConsulta(c, 3, TipoPesquisa::Codigo, "030101001", x);
    const QList<LinhaConsulta> l = pa->proximas(10);
    QCOMPARE(l.size(), 1);
    // The consultation returns the code already formatted with its dash, unlike the raw
    // "0301010013" the locate query gives in fallbacks.
    QCOMPARE(l[0].codigo, QStringLiteral("030101001-3"));
    QCOMPARE(pa->definicao().colunas, (QStringList{"Código", "Descrição", "Valor", "Modalidade"}));
    QCOMPARE(codigos(c, 0, TipoPesquisa::Codigo, "B", {}, true), QStringList{"B000"});
}

void TstLookups::keepsTheOpenTransaction()
{
    TestHome home;
    db::Connection &c = home.db();
    // The lookup must see the insert made inside this uncommitted transaction.
    db::Work janela(c);
    c.execute("INSERT INTO CADMED (CADMED_NOME, CADMED_CNS) VALUES ('NAO GRAVADO', '1')");
    QCOMPARE(codigos(c, 7, TipoPesquisa::Descricao, "GRAVADO"), QStringList{"1"});
    // An unknown mode throws, yet the caller's transaction must stay open.
    QVERIFY_THROWS_EXCEPTION(db::DbError, AbrirLocalizar(c, 99, TipoPesquisa::Codigo, "", {}));
    QVERIFY(c.inTransaction());
    janela.rollback();
    // After the rollback the row is gone, which shows the lookup never committed it.
    QCOMPARE(codigos(c, 7, TipoPesquisa::Descricao, "GRAVADO"), QStringList{});
}

QTEST_GUILESS_MAIN(TstLookups)
#include "tst_lookups.moc"
