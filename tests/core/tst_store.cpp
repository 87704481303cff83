/*
 * Qt Test suite for the attendance record store, where each test builds a fresh database through
 * TestHome and checks the store's functions by row counts or returned values. The helper gravar
 * writes one header, one action and one error row for a key and commits them. The helper linhas
 * counts the rows a key matches across those three tables, so a freshly written key counts 3. The
 * constant keys kAna, kBia and kCnsPac are the only state the tests share. Writes made through the
 * store are committed before the counts that check them.
 */
#include "core/db/Statement.h"
#include "core/domain/CareRecordStore.h"
#include "support/CareRecords.h"
#include "support/TestHome.h"

#include <QTest>

using namespace domain;

namespace {

// std::get throws std::bad_variant_access if the scalar holds another alternative, so this is only
// for queries whose single value is an integer, such as COUNT(*).
qint64 count(db::Connection &c, const QString &sql) { return std::get<qint64>(c.scalar(sql)); }

// One header, one action and one error row for a record.
void gravar(db::Connection &c, const ChaveAtendimento &k, const QString &fim = {}, const QString &flag = "N",
            const QString &realizacao = "20240110")
{
    // The key's fields go through AtendimentoChave and the chained calls, so the header and its
    // one action carry the same key. The single commit at the end covers both this write and the
    // raw error insert below.
    GravadorAtendimentos(c).gravar(
        AtendimentoChave(k.numero, k.competencia, k.estabelecimento, k.cns, k.inicio, k.instrumento)
            .com("CO_CPF_PACIENTE", k.cpf)
            .com("DT_FIM", fim)
            .com("FL_ERRO", flag)
            // clang-format off
            .acao({{"CO_ACAO", "0301050074"}, {"DT_REALIZACAO", realizacao}, {"CO_EQUIPE", "000000020001"},
                   {"CO_CNS_MEDICO", "123456789010000"}, {"CO_CBO", "225125"}, {"FL_ERRO", "N"}}));
    // The error row is inserted directly with the key's stored forms. The :c placeholder fills
    // both DT_MOVIMENTO and DT_COMPETENCIA, so its movement month equals its competência.
    c.execute("INSERT INTO S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, CO_CNS_PACIENTE, "
              "CO_CPF_PACIENTE, DT_INICIO, CO_ERRO, TP_INSTRUMENTO) VALUES (:c, :n, :c, :q, :cns, :cpf, :i, '0043', :t)",
              {{"n", k.numero}, {"c", k.competencia}, {"q", k.estabelecimento}, {"cns", k.cns}, {"cpf", k.cpf},
               {"i", k.inicio}, {"t", k.instrumento}});
    // clang-format on
    c.commit();
}

// Two CPF patients whose CNS columns both hold zeros and who share every other key column.
const ChaveAtendimento kAna = ChaveAtendimento::de("1", "01/2024", "1234567", "", "52998224725", "05/01/2024", "AD");
// kAna gives its competência and start date in display form while kBia gives them in stored form.
// keyForms shows that de() brings kAna to 202401 and 20240105 and turns its empty CNS into
// kCnsZerado, so only the CPF tells these two keys apart.
const ChaveAtendimento kBia = ChaveAtendimento::de("1", "202401", "1234567", "0", "10000000108", "20240105", "AD");
// A CNS patient with no CPF, used where the CNS must be the identifying column.
const ChaveAtendimento kCnsPac =
    ChaveAtendimento::de("2", "202401", "1234567", "123456789010000", "", "20240105", "AD");

// Header and action rows are matched with the Cabecalho form of the key condition, and error rows
// with the Erros form. Each count is added to a running total.
qint64 linhas(db::Connection &c, const ChaveAtendimento &k)
{
    qint64 n = 0;
    for (const char *t : {"S_QOX_AD", "S_QOX_AD_ACOES"}) {
        // A new list each time, because CondicaoChave fills p with the values its placeholders
        // need and bind(p) must see only those.
        QList<db::Param> p;
        db::Statement s(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(QLatin1String(t))
                               + CondicaoChave(k, TabelaAtendimento::Cabecalho, p));
        s.bind(p).execute();
        // COUNT(*) always returns exactly one row, so the result of next() is not checked.
        s.next();
        n += s.integer(0);
    }
    QList<db::Param> p;
    db::Statement e(c, "SELECT COUNT(*) FROM S_ERROS_QOX_AD WHERE " + CondicaoChave(k, TabelaAtendimento::Erros, p));
    e.bind(p).execute();
    e.next();
    return n + e.integer(0);
}

}  // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the slot of the same
// name.
class TstStore : public QObject {
    Q_OBJECT

private slots:
    void keyForms();
    void cpfPatientsAreNeverMistaken();
    void deletionTakesHeaderActionsAndErrors();
    void errorMarksFollowTheInstrument();
    void earlierCompetenciasWithErrors();
    void openAttendance_data();
    void openAttendance();
    void patientRegistry();
    void numbersNeverRepeat();
    void exitReasonByDestination_data();
    void exitReasonByDestination();
    void loadsARowForChecking();
};

// The last check shows ComporCodigoEquipe putting its second argument ahead of the first, both
// zero-padded, to give the stored team code 000000020001.
void TstStore::keyForms()
{
    QCOMPARE(kAna.competencia, QStringLiteral("202401"));
    QCOMPARE(kAna.inicio, QStringLiteral("20240105"));
    QCOMPARE(kAna.cns, kCnsZerado);
    QCOMPARE(kBia.cpf, QStringLiteral("10000000108"));
    QList<db::Param> p;
    // kAna's CNS is the zeroed form, so the condition falls back to the CPF, and the alias "A"
    // prefixes the column.
    QCOMPARE(CondicaoPaciente(kAna.cns, kAna.cpf, p, "A"), QStringLiteral("A.CO_CPF_PACIENTE = :vCPF_PACIENTE"));
    QCOMPARE(CondicaoPaciente(kCnsPac.cns, kCnsPac.cpf, p), QStringLiteral("CO_CNS_PACIENTE = :vCNS_PACIENTE"));
    QCOMPARE(CondicaoPaciente(kCnsPac.cns, kCnsPac.cpf, p, {}, RegraPaciente::CnsPrimeiro),
             QStringLiteral("CO_CNS_PACIENTE = :vCNS_PACIENTE"));
    QCOMPARE(ComporCodigoEquipe("1", "2"), QStringLiteral("000000020001"));
}

// Ana and Bia share number, competência, establishment, start and instrument, and differ only in
// CPF. Their action dates differ, so each maximum-date lookup shows whose rows it read.
void TstStore::cpfPatientsAreNeverMistaken()
{
    TestHome home;
    db::Connection &c = home.db();
    gravar(c, kAna, {}, "N", "20240110");
    gravar(c, kBia, {}, "N", "20240120");
    QCOMPARE(ObterDataRealizacaoMaxima(c, kAna), QStringLiteral("20240110"));
    QCOMPARE(ObterDataRealizacaoMaxima(c, kBia), QStringLiteral("20240120"));
    QCOMPARE(LerAcoesDoAtendimento(c, kAna).size(), 1);

    AtualizarFlagErroCabecalho(c, kAna, "S");
    // The action is given as 301050074 without its leading zero, with the date 10/01/2024 and with
    // team parts "1" and "2". The stored row holds 0301050074, 20240110 and 000000020001, so the
    // count below reaches 1 only when these forms are matched to the stored ones.
    RegistroAcao acao{"301050074", "10/01/2024", {}, {}, "123456789010000", "225125", {}, {}, {}, {}, "1", "2", {}};
    AtualizarFlagErroAcao(c, kAna, acao, "S");
    c.commit();
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_QOX_AD WHERE FL_ERRO = 'S'"), 1);
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_QOX_AD_ACOES WHERE FL_ERRO = 'S' AND CO_CPF_PACIENTE = '52998224725'"),
             1);
    // Only one action row in the whole table is flagged, so Bia's action kept N.
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_QOX_AD_ACOES WHERE FL_ERRO = 'S'"), 1);

    // Only Ana's error row for 202401 goes, and Bia's is the one left.
    ExcluirErrosDoAtendimento(c, kAna, "202401");
    c.commit();
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_ERROS_QOX_AD"), 1);
    // Bia loses all three of her rows. Ana keeps her header and action, 2 in all, because her
    // error row was already removed.
    ExcluirAtendimento(c, kBia);
    QCOMPARE(linhas(c, kBia), 0);
    QCOMPARE(linhas(c, kAna), 2);
}

// Two attendances of the same CNS patient differ in number and start. Deleting one must take its
// header, action and error rows and leave the other's three.
void TstStore::deletionTakesHeaderActionsAndErrors()
{
    TestHome home;
    db::Connection &c = home.db();
    gravar(c, kCnsPac);
    ChaveAtendimento outro = kCnsPac;
    outro.numero = "3";  // same patient, another attendance
    outro.inicio = "20240110";
    gravar(c, outro);
    QCOMPARE(linhas(c, kCnsPac), 3);
    ExcluirAtendimento(c, kCnsPac);
    // The test does not commit after ExcluirAtendimento, yet no transaction is left open.
    QVERIFY(!c.inTransaction());
    QCOMPARE(linhas(c, kCnsPac), 0);
    QCOMPARE(linhas(c, outro), 3);
}

// Only the instrument differs between the two keys, so marking the PSI header must leave the AD
// header with N.
void TstStore::errorMarksFollowTheInstrument()
{
    TestHome home;
    db::Connection &c = home.db();
    ChaveAtendimento psi = kCnsPac;
    psi.instrumento = "PSI";
    gravar(c, kCnsPac);
    gravar(c, psi);
    AtualizarFlagErroCabecalho(c, psi, "S");
    c.commit();
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_QOX_AD WHERE FL_ERRO = 'S'"), 1);
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_QOX_AD WHERE FL_ERRO = 'S' AND TP_INSTRUMENTO = 'PSI'"), 1);
}

// Ana has one record in each month from 202403 to 202406, all flagged S except 202404.
void TstStore::earlierCompetenciasWithErrors()
{
    TestHome home;
    db::Connection &c = home.db();
    for (const char *mes : {"202403", "202404", "202405", "202406"}) {
        ChaveAtendimento k = kAna;
        k.competencia = mes;
        gravar(c, k, {}, QString::fromLatin1(mes) == "202404" ? "N" : "S");
    }
    // Asking from 202406 lists the earlier flagged months, 202403 and 202405, comma-separated. The
    // month asked from and the clean 202404 are left out.
    const AtendimentosComErro r = VerificarAtendimentosComErro(c, "202406", "", kAna.cpf, "AD", kAna.inicio, "1234567");
    QVERIFY(!r.nenhum);
    QCOMPARE(r.lista, QStringLiteral("202403,202405"));
    // From 202403 there is no earlier month. Bia's CPF has no records at all, so both calls report
    // none.
    QVERIFY(VerificarAtendimentosComErro(c, "202403", "", kAna.cpf, "AD", kAna.inicio, "1234567").nenhum);
    QVERIFY(VerificarAtendimentosComErro(c, "202406", "", kBia.cpf, "AD", kAna.inicio, "1234567").nenhum);
}

// The mode column sets mesesAnteriores or mesmoMes. resultado is what the lookup reports, and
// encontrado is whether it found an attendance at all.
void TstStore::openAttendance_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("mode");        // "anteriores", "mesmo" or "geral"
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("instrumento");
    QTest::addColumn<QString>("fimDoRegistro");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<bool>("encontrado");
    // Fixture: an open attendance started 20240110 with rows in 202401 and 202402;
    // another one started 20231105, closed in 202312.
    QTest::newRow("previous months from April") << "anteriores" << "202404" << "AD" << "" << true << true;
    QTest::newRow("previous months, too far") << "anteriores" << "202406" << "AD" << "" << false << false;
    // An end date on the record being checked stops the lookup from finding anything.
    QTest::newRow("record with an end date") << "anteriores" << "202404" << "AD" << "15/04/2024" << false << false;
    // "/  /" counts as a blank end date, giving the same result as the empty one.
    QTest::newRow("blank end date") << "anteriores" << "202404" << "AD" << "/  /" << true << true;
    // A PSI attendance is found, but resultado stays false.
    QTest::newRow("PSI finds but never reports") << "anteriores" << "202404" << "PSI" << "" << false << true;
    QTest::newRow("same month, other start") << "mesmo" << "202402" << "AD" << "" << true << true;
    // p.inicio becomes 20240110 here, which is the open attendance's own start, so nothing is
    // reported.
    QTest::newRow("same month, same start") << "mesmo" << "202401" << "AD" << "" << false << false;
    QTest::newRow("around the processing month") << "geral" << "202404" << "AD" << "" << true << true;
    // clang-format on
}

// For both AD and PSI, attendance 1 is open since 20240110 with rows in 202401 and 202402.
// Attendance 2 starts 20231105 and is closed by its end date in 202312.
void TstStore::openAttendance()
{
    QFETCH(QString, mode);
    QFETCH(QString, competencia);
    QFETCH(QString, instrumento);
    QFETCH(QString, fimDoRegistro);
    QFETCH(bool, resultado);
    QFETCH(bool, encontrado);
    TestHome home;
    db::Connection &c = home.db();
    for (const QString &t : {QStringLiteral("AD"), QStringLiteral("PSI")}) {
        for (const char *mes : {"202401", "202402"})
            gravar(c, ChaveAtendimento::de("1", mes, "7654321", "", kAna.cpf, "20240110", t));
        gravar(c, ChaveAtendimento::de("2", "202311", "7654321", "", kAna.cpf, "20231105", t));
        gravar(c, ChaveAtendimento::de("2", "202312", "7654321", "", kAna.cpf, "20231105", t), "20231220");
    }
    // Another patient's open attendance is never found for Ana.
    gravar(c, ChaveAtendimento::de("9", "202402", "7654321", "", kBia.cpf, "20240201", "AD"));
    ParametrosEmAberto p;
    p.competencia = competencia;
    p.cpf = kAna.cpf;
    p.inicio = mode == "mesmo" ? "20240201" : "20240301";
    if (competencia == "202401")
        p.inicio = "20240110";
    p.fimDoRegistro = fimDoRegistro;
    p.instrumento = instrumento;
    // The processing month stays 202404 in every row, which the "geral" mode checks around.
    p.competenciaMovimento = "202404";
    p.mesesAnteriores = mode == "anteriores";
    p.mesmoMes = mode == "mesmo";
    const AtendimentoEmAberto r = VerificarAtendimentoEmAberto(c, p);
    QCOMPARE(r.resultado, resultado);
    QCOMPARE(r.encontrado, encontrado);
    if (encontrado) {
        // Results come back in display form. The competência is 02/2024, the later of attendance
        // 1's two rows, and attendance 2 is never the one returned.
        QCOMPARE(r.inicio, QStringLiteral("10/01/2024"));
        QCOMPARE(r.competencia, QStringLiteral("02/2024"));
        QCOMPARE(r.estabelecimento, QStringLiteral("7654321"));
        QCOMPARE(r.paciente, kAna.cpf);
    }
}

// A patient is inserted into CADCNS, then looked up by CPF, by CNS and by a document prefix, then
// updated from a record that lacks the CNS.
void TstStore::patientRegistry()
{
    TestHome home;
    db::Connection &c = home.db();
    RegistroAtendimento r;
    r.CO_CPF_PACIENTE = kAna.cpf;
    r.CO_CNS_PACIENTE = "700000000000005";
    r.NM_PACIENTE = "ana souza";
    r.DT_NASC = "02/03/1980";
    r.CO_CEP = "01001-000";
    IncluirPacienteCadcns(c, r);
    c.commit();
    QVERIFY(PacienteExistePorCpf(c, kAna.cpf));
    QVERIFY(PacienteExistePorCns(c, "700000000000005"));
    // Any prefix of the CPF or of the CNS finds the patient, and the name comes back upper-cased.
    // No match gives an empty string.
    QCOMPARE(ListarPacientesPorDocumento(c, "529"), QStringLiteral("ANA SOUZA"));
    QCOMPARE(ListarPacientesPorDocumento(c, "700000000000"), QStringLiteral("ANA SOUZA"));
    QCOMPARE(ListarPacientesPorDocumento(c, "999"), QString());
    // The concatenation shows the stored forms: 02/03/1980 becomes 19800302 and 01001-000 becomes
    // 01001000.
    QCOMPARE(std::get<QString>(c.scalar("SELECT DTNASC || CEP FROM CADCNS")), QStringLiteral("1980030201001000"));

    // A record that holds only the CPF updates the row and keeps its CNS.
    r.CO_CNS_PACIENTE = {};
    r.NM_PACIENTE = "ANA SOUZA LIMA";
    AtualizarPacienteCadcns(c, r);
    c.commit();
    QCOMPARE(std::get<QString>(c.scalar("SELECT CNS || NOME FROM CADCNS")),
             QStringLiteral("700000000000005ANA SOUZA LIMA"));
}

// ObterProximoSequencial takes connection parameters rather than c. The results show its numbers
// surviving the rollback of work held open on c: 1, 2, rollback, then 3.
void TstStore::numbersNeverRepeat()
{
    TestHome home;
    db::Connection &c = home.db();
    const db::ConnectionParams banco = home.dm->params();
    // The window holds its own work open and later gives it up.
    db::Work janela(c);
    c.execute("INSERT INTO CADMED (CADMED_NOME) VALUES ('X')");
    QCOMPARE(ObterProximoSequencial(banco, "1234567", "2024"), 1);
    QCOMPARE(ObterProximoSequencial(banco, "1234567", "2024"), 2);
    janela.rollback();
    QCOMPARE(ObterProximoSequencial(banco, "1234567", "2024"), 3);
    // Each establishment and year pair has its own counter, so a new year or a new establishment
    // starts again at 1.
    QCOMPARE(ObterProximoSequencial(banco, "1234567", "2025"), 1);
    QCOMPARE(ObterProximoSequencial(banco, "7654321", "2024"), 1);
    // An import that used higher numbers moves the counter on, never back.
    GravarSequencial(c, "1234567", "2024", 10);
    // 4 is below the stored 10, so the counter stays at 10 and the next number is 11. The new pair
    // 1111111 starts from 5, so its next number is 6.
    GravarSequencial(c, "1234567", "2024", 4);
    GravarSequencial(c, "1111111", "2024", 5);
    c.commit();
    QCOMPARE(ObterProximoSequencial(banco, "1234567", "2024"), 11);
    QCOMPARE(ObterProximoSequencial(banco, "1111111", "2024"), 6);
    // Four counters exist: 1234567 for 2024 and for 2025, 7654321 for 2024, and 1111111 for 2024.
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_CTR_SEQUENCIAL"), 4);
}

// Each row gives a destination passed in and the destination and exit reason expected after. "01"
// is kept as given, 7 leaves the preset values, and a blank empties both.
void TstStore::exitReasonByDestination_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("0") << "0" << "0" << "21";
    QTest::newRow("1") << "01" << "01" << "11";
    QTest::newRow("4") << "4" << "4" << "31";
    QTest::newRow("5") << "5" << "5" << "31";
    QTest::newRow("6") << "6" << "6" << "41";
    QTest::newRow("7 changes nothing") << "7" << "99" << "98";
    QTest::newRow("blank empties") << " " << "" << "";
    // clang-format on
}

void TstStore::exitReasonByDestination()
{
    QFETCH(QString, destino);
    QFETCH(QString, campo);
    QFETCH(QString, motivo);
    RegistroAtendimento r;
    // Preset values, so a case that changes nothing shows 99 and 98 unchanged.
    r.CO_DESTINO_PACIENTE = "99";
    r.CO_MOTIVO_SAIDA_PERMANENCIA = "98";
    DefinirMotivoSaidaPorDestino(r, destino);
    QCOMPARE(r.CO_DESTINO_PACIENTE, campo);
    QCOMPARE(r.CO_MOTIVO_SAIDA_PERMANENCIA, motivo);
}

// The row is written with a five-digit establishment and a nine-digit CPF, then loaded back for
// checking.
void TstStore::loadsARowForChecking()
{
    TestHome home;
    db::Connection &c = home.db();
    gravar(c, ChaveAtendimento::de("7", "202401", "12345", "", "529982247", "20240105", "AD"), "20240131");
    // The UPDATE has no WHERE, and the table holds only the row just written.
    c.execute("UPDATE S_QOX_AD SET CO_CEP = '01001000', CO_RACA_COR = '1', DT_NASC = ''");
    c.commit();
    db::Statement s(c, "SELECT * FROM S_QOX_AD");
    s.execute();
    QVERIFY(s.next());
    const RegistroAtendimento r = CarregarRegistroConsistencia(s);
    QCOMPARE(r.DT_COMPETENCIA, QStringLiteral("01/2024"));
    // The loaded record pads the establishment to seven digits and the CPF to eleven. It gives
    // dates in display form, turns an empty birth date into "//", adds the hyphen to the CEP and
    // pads the race code to two digits.
    QCOMPARE(r.CO_QUEX_EXECUTANTE, QStringLiteral("0012345"));
    QCOMPARE(r.CO_CPF_PACIENTE, QStringLiteral("00529982247"));
    QCOMPARE(r.DT_INICIO, QStringLiteral("05/01/2024"));
    QCOMPARE(r.DT_FIM, QStringLiteral("31/01/2024"));
    QCOMPARE(r.DT_NASC, QStringLiteral("//"));
    QCOMPARE(r.CO_CEP, QStringLiteral("01001-000"));
    QCOMPARE(r.CO_RACA_COR, QStringLiteral("01"));
    // chave() turns the display start date back into the stored 20240105.
    QCOMPARE(r.chave().inicio, QStringLiteral("20240105"));
}

QTEST_GUILESS_MAIN(TstStore)
#include "tst_store.moc"
