/*
 * Checks the reference-table rules and lookups of the domain layer against one seeded test
 * database. initTestCase fills procedure, occupation, CID, team, care-action, authorization-range,
 * coded, municipality and postal tables, writes two care records and commits. Each data-driven
 * slot then passes its rows to one or two check functions and compares the code string they
 * return. Slots that change the data roll back afterwards, so every slot sees the committed seed.
 * The last slot uses a home with no database to show which functions report a read error through
 * the notifier and which throw it.
 */
#include "core/db/Statement.h"
#include "core/domain/ReferenceChecks.h"
#include "support/CareRecords.h"
#include "support/TestHome.h"

#include <QTest>

using namespace domain;

namespace {

// Procedures as the windows hold them: nine digits and a check digit (any
// digit will do here, every search uses the first nine).
const QString kC2 = "0301050010";        // alternate days, 202312
const QString kLimite5 = "0301050020";   // at most 5, 202312
const QString kLivre = "0301050030";     // PA_QTDMAX 0, 202312
const QString kSoMulher = "0301050040";  // "F", ages 10 to 60
const QString kTodos = "0301050050";     // "A", ages 999/999
const QString kDocAd = "0301050060";     // document "7", only in 202312
const QString kDocPsi = "0301050070";    // document "A", 202401
const QString kDocVelho = "0301050080";  // document "7", only in 202311
const QString kCbo2 = "0301060010";      // complexity 2, 201305 and 201401
const QString kCbo1 = "0301060020";      // complexity 1, 201401
const QString kSemCbo = "0301060030";    // no occupation list
const QString kComCid = "0301070010";    // CIDs A00, N40, O80 in 202401
const QString kSemCid = "0301070020";    // no CID list
// Action procedures for the PSI compatibility cases. Their nine-digit ids 030108001 to 030108005
// are the ones named in the S_PAPA pair rows for 202401: under type 01, A is paired with B and
// with C; under type 98, C is paired with A.
const QString kAcaoA = "0301080010", kAcaoB = "0301080020", kAcaoC = "0301080030", kAcaoD = "0301080040",
              kAcaoE = "0301080050";

// The two patients' care-action rows share every other key column, so a check that told them apart
// by anything but the CPF would mix their actions.
const QString kCpf1 = "12345678901", kCpf2 = "98765432100";

// Procedures are stored as PA_ID plus PA_DV; for example "0301050010" becomes PA_ID "030105001",
// and the S_PA helper below always writes '0' as the check digit.
QString id(const QString &procedimento) { return procedimento.left(9); }

// PSI key whose values match those of the seeded action rows, with only the CPF varying; it is
// shared by the compatibility cases and the database-error slot.
ChaveAtendimento registroPsi(const QString &cpf)
{
    return ChaveAtendimento::de("1", "202401", "1234567", "", cpf, "20240105", "PSI");
}

}  // namespace

class TstReference : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void alternateDays_data();
    void alternateDays();
    void quantity_data();
    void quantity();
    void cid_data();
    void cid();
    void cbo_data();
    void cbo();
    void sexAndAge_data();
    void sexAndAge();
    void team_data();
    void team();
    void psiCompatibility_data();
    void psiCompatibility();
    void authorizationNumber_data();
    void authorizationNumber();
    void nationalityAndEthnicity_data();
    void nationalityAndEthnicity();
    void documentFallsBackToPreviousMonth_data();
    void documentFallsBackToPreviousMonth();
    void serviceClassification_data();
    void serviceClassification();
    void originAndDestinationFollowInstrument();
    void managerState();
    void descriptions();
    void procedureTableAndPostalCode();
    void databaseErrorsShownWhereCaught();

private:
    // Every check runs on this single connection, so uncommitted changes made by one call are
    // visible to the next call until a rollback.
    db::Connection &c() { return m_home->db(); }
    // Created in initTestCase and kept for the whole run, so every slot reads the same seeded
    // database.
    std::unique_ptr<TestHome> m_home;
};

// Seeds all reference data in one transaction. Nothing is committed until the care records are
// written, and the commit at the end is the state the rolling-back slots return to.
void TstReference::initTestCase()
{
    m_home = std::make_unique<TestHome>();
    // The first arg call fills %1 to %5 with text. The later single-argument calls each fill the
    // lowest placeholder still unfilled, giving %6 minimum age, %7 maximum age, %8 sex, %9
    // PA_QTDMAX and %10 PA_CCMANAL. For example, pa("202312", kC2, ...) stores PA_ID '030105001'
    // with PA_QTDMAX 0 and PA_CCMANAL 'C2'. The ages and the quantity are written unquoted as
    // numbers.
    auto pa = [](const QString &cmp, const QString &proc, const QString &dc, const QString &cpx, const QString &doc,
                 int idadeMn, int idadeMx, const QString &sexo, int qtd, const QString &ccm) {
        return QStringLiteral("INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_CPX, PA_DOC, PA_IDADEMN, PA_IDADEMX, "
                              "PA_SEXO, PA_QTDMAX, PA_CCMANAL) VALUES ('%1', '%2', '0', '%3', '%4', '%5', %6, %7, "
                              "'%8', %9, '%10')")
            .arg(cmp, id(proc), dc, cpx, doc)
            .arg(idadeMn)
            .arg(idadeMx)
            .arg(sexo)
            .arg(qtd)
            .arg(ccm);
    };
    // Data behind the cases below. The 202312 S_PAPA row caps the pair kLimite5/kLivre at 3. kCbo2
    // has rows in 201305 and 201401. B00 has two validity ranges that meet at 201012/201101. The
    // team rows put 1234567 and 7654321 in IBGE 355030 and 1111111 in 330455, all valid through
    // 2015. The authorization ranges nest 60–70 inside 00–99.
    const QStringList sql{
        pa("202312", kC2, "Visita alternada", "1", "7", 0, 130, "A", 0, "C2"),
        pa("202312", kLimite5, "Limite cinco", "1", "7", 0, 130, "A", 5, ""),
        pa("202312", kLivre, "Sem limite", "1", "7", 0, 130, "A", 0, ""),
        pa("202401", kSoMulher, "Só mulheres", "1", "7", 10, 60, "F", 0, ""),
        pa("202401", kTodos, "Todos", "1", "7", 999, 999, "A", 0, ""),
        pa("202312", kDocAd, "Documento AD", "1", "7", 0, 130, "A", 0, ""),
        pa("202401", kDocPsi, "Documento PSI", "1", "A", 0, 130, "A", 0, ""),
        pa("202311", kDocVelho, "Documento antigo", "1", "7", 0, 130, "A", 0, ""),
        pa("201305", kCbo2, "Complexidade dois antiga", "2", "7", 0, 130, "A", 0, ""),
        pa("201401", kCbo2, "Complexidade dois", "2", "7", 0, 130, "A", 0, ""),
        pa("201401", kCbo1, "Complexidade um", "1", "7", 0, 130, "A", 0, ""),
        pa("201401", kSemCbo, "Qualquer ocupação", "1", "7", 0, 130, "A", 0, ""),
        "INSERT INTO S_PAPA (PAPA_CMP, PAPA_TRAT, PAPA_PRINC, PAPA_SECUN, PAPA_QTMAX) "
        "VALUES ('202312', '01', '030105002', '030105003', '3')",
        // Occupations and their compatibility.
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '225125', 'Médico clínico')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '225130', 'Médico de família')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '226130', 'Outra família')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '515105', 'Agente')",
        "INSERT INTO S_PACBO (PACBO_CMP, PACBO_PA, PACBO_CBO) VALUES ('201305', '030106001', '225125')",
        "INSERT INTO S_PACBO (PACBO_CMP, PACBO_PA, PACBO_CBO) VALUES ('201401', '030106001', '225125')",
        "INSERT INTO S_PACBO (PACBO_CMP, PACBO_PA, PACBO_CBO) VALUES ('201401', '030106002', '225125')",
        "INSERT INTO S_PACBO (PACBO_CMP, PACBO_PA, PACBO_CBO) VALUES ('201001', '030106002', '515105')",
        // CIDs.
        "INSERT INTO S_PACID (PACID_CMP, PACID_PA, PACID_CID, PACID_PRIN) VALUES ('202401', '030107001', 'A00', 'S')",
        "INSERT INTO S_PACID (PACID_CMP, PACID_PA, PACID_CID, PACID_PRIN) VALUES ('202401', '030107001', 'N40', 'S')",
        "INSERT INTO S_PACID (PACID_CMP, PACID_PA, PACID_CID, PACID_PRIN) VALUES ('202401', '030107001', 'O80', 'S')",
        "INSERT INTO S_CID (CD_COD, CD_DESCR, RESTRSEXO, CAMPOS_RAD, CMP_INI, CMP_FIM) "
        "VALUES ('A00', 'Cólera', '5', '0', '200001', '209912')",
        "INSERT INTO S_CID (CD_COD, CD_DESCR, RESTRSEXO, CAMPOS_RAD, CMP_INI, CMP_FIM) "
        "VALUES ('B01', 'Varicela', '5', '0', '200001', '209912')",
        "INSERT INTO S_CID (CD_COD, CD_DESCR, RESTRSEXO, CAMPOS_RAD, CMP_INI, CMP_FIM) "
        "VALUES ('C50', 'Neoplasia', '5', '3', '200001', '209912')",
        "INSERT INTO S_CID (CD_COD, CD_DESCR, RESTRSEXO, CAMPOS_RAD, CMP_INI, CMP_FIM) "
        "VALUES ('N40', 'Próstata', '1', '1', '200001', '209912')",
        "INSERT INTO S_CID (CD_COD, CD_DESCR, RESTRSEXO, CAMPOS_RAD, CMP_INI, CMP_FIM) "
        "VALUES ('O80', 'Parto', '3', '1', '200001', '209912')",
        "INSERT INTO S_CID (CD_COD, CD_DESCR, RESTRSEXO, CAMPOS_RAD, CMP_INI, CMP_FIM) "
        "VALUES ('B00', 'Herpes antigo', '5', '1', '200001', '201012')",
        "INSERT INTO S_CID (CD_COD, CD_DESCR, RESTRSEXO, CAMPOS_RAD, CMP_INI, CMP_FIM) "
        "VALUES ('B00', 'Herpes', '5', '1', '201101', '209912')",
        // Teams: establishment 1234567 and 7654321 in 355030, 1111111 in 330455.
        "INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_AREA, ESF_SEQ, ESF_NOME, ESF_TIPO, "
        "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, CO_INE) "
        "VALUES ('201507', '355030', '1234567', '0001', '00000001', 'Emad própria', '22', '20150101', '20151231', '0000000101')",
        "INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_AREA, ESF_SEQ, ESF_NOME, ESF_TIPO, "
        "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, CO_INE) "
        "VALUES ('201507', '355030', '7654321', '0002', '00000002', 'Emad vizinha', '22', '20150101', '20151231', '0000000102')",
        "INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_AREA, ESF_SEQ, ESF_NOME, ESF_TIPO, "
        "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, CO_INE) "
        "VALUES ('201507', '355030', '7654321', '0003', '00000003', 'Emap vizinha', '23', '20150101', '20151231', '0000000103')",
        "INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_AREA, ESF_SEQ, ESF_NOME, ESF_TIPO, "
        "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, CO_INE) "
        "VALUES ('201507', '355030', '7654321', '0004', '00000004', 'Equipe 46', '46', '20150101', '20151231', '0000000104')",
        "INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_AREA, ESF_SEQ, ESF_NOME, ESF_TIPO, "
        "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, CO_INE) "
        "VALUES ('201507', '330455', '1111111', '0005', '00000005', 'Emap distante', '23', '20150101', '20151231', '0000000105')",
        // Care records of two CPF patients sharing every other key column.
        "INSERT INTO S_QOX_AD_ACOES (NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, "
        "CO_CPF_PACIENTE, DT_INICIO, TP_INSTRUMENTO, CO_ACAO) "
        "SELECT '1', '202401', '1234567', '000000000000000', CPF, '20240105', TP, ACAO FROM ("
        "SELECT '12345678901' CPF, 'PSI' TP, '0301080010' ACAO FROM RDB$DATABASE UNION ALL "
        "SELECT '12345678901', 'PSI', '0301080020' FROM RDB$DATABASE UNION ALL "
        "SELECT '12345678901', 'PSI', '0301080030' FROM RDB$DATABASE UNION ALL "
        "SELECT '12345678901', 'AD', '0301080050' FROM RDB$DATABASE UNION ALL "
        "SELECT '98765432100', 'PSI', '0301080010' FROM RDB$DATABASE UNION ALL "
        "SELECT '98765432100', 'PSI', '0301080040' FROM RDB$DATABASE)",
        "INSERT INTO S_PAPA (PAPA_CMP, PAPA_TRAT, PAPA_PRINC, PAPA_SECUN) VALUES ('202401', '01', '030108001', '030108002')",
        "INSERT INTO S_PAPA (PAPA_CMP, PAPA_TRAT, PAPA_PRINC, PAPA_SECUN) VALUES ('202401', '01', '030108001', '030108003')",
        "INSERT INTO S_PAPA (PAPA_CMP, PAPA_TRAT, PAPA_PRINC, PAPA_SECUN) VALUES ('202401', '98', '030108003', '030108001')",
        "INSERT INTO S_FXJAVU (FX_INI, FX_FIM) VALUES ('100000000000', '100000000099')",
        "INSERT INTO S_FXJAVU (FX_INI, FX_FIM) VALUES ('100000000060', '100000000070')",
        // Coded tables.
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('31', '010', 'Brasil')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('31', '020', 'Argentina')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('58', '0001', 'Etnia um')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('28', '01', 'Atenção básica')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('62', '02', 'Demanda espontânea')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('29', '03', 'Alta')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('63', '04', 'Óbito')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('05', '113', 'Atenção domiciliar')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('06', '113003', 'Emad tipo um')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('06', '115001', 'Caps')",
        "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202312', '030105001', '113', '004')",
        "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202312', '030108001', '115', '001')",
        "INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'São Paulo')",
        "INSERT INTO S_CEP (CO_CEP, CO_IBGE, SG_UF) VALUES ('01001000', '3550308', 'SP')",
    };
    // Statements run in list order on the open transaction; none is committed on its own.
    for (const QString &s : sql)
        c().execute(s);
    // Record 1 is PSI in competencia 202312 for CPF 12345678901 and holds authorization
    // 2000000000001. Record 2 is AD in 202401 for the same CPF and holds 3000000000001. The
    // authorizationNumber cases depend on both.
    GravadorAtendimentos atendimentos(c());
    atendimentos.gravar(AtendimentoChave("1", "202312", "1234567", "000000000000000", "20240105", "PSI")
                            .com("CO_CPF_PACIENTE", "12345678901")
                            .com("NO_AUTORIZACAO", "2000000000001"));
    atendimentos.gravar(AtendimentoChave("2", "202401", "1234567", "000000000000000", "20240105", "AD")
                            .com("CO_CPF_PACIENTE", "12345678901")
                            .com("NO_AUTORIZACAO", "3000000000001"));
    // This single commit makes the seed durable, so the rollbacks in later slots discard only
    // their own changes.
    c().commit();
}

void TstReference::alternateDays_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    // Expected number of alternate days counted inside the competencia.
    QTest::addColumn<int>("dias");
    // December 2023 starts on a Friday; the 10th is a Sunday.
    QTest::newRow("started on a Sunday: 9 and 9") << "202312" << "10/12/2023" << "" << 9;
    // A start date written as yyyymmdd counts the same as dd/mm/yyyy. Because the start falls in
    // the competencia itself, the end date 12/12/2023 is ignored and the count stays at 9.
    QTest::newRow("same month ignores the end date") << "202312" << "20231210" << "12/12/2023" << 9;
    // A start in an earlier month counts from the 1st. With the end on the 15th the count is 7,
    // and with the end past the month or left open it is 13.
    QTest::newRow("earlier start, end inside: 1st-15th") << "202312" << "10/11/2023" << "15/12/2023" << 7;
    QTest::newRow("earlier start, end after the month") << "202312" << "10/11/2023" << "05/01/2024" << 13;
    QTest::newRow("earlier start, open: whole month") << "202312" << "10/11/2023" << "" << 13;
    // "//" is what an empty date looks like when typed into a mask, and it is treated as an open
    // end.
    QTest::newRow("earlier start, open typed as //") << "202312" << "10/11/2023" << "//" << 13;
    QTest::newRow("ended before the month") << "202312" << "10/11/2023" << "25/11/2023" << 0;
    // The end date is compared by month: 15/11 ends before December even though 15 is past the
    // start day 10.
    QTest::newRow("ended the month before, same day number") << "202312" << "10/10/2023" << "15/11/2023" << 0;
    QTest::newRow("starts after the competencia") << "202312" << "05/01/2024" << "" << 0;
    QTest::newRow("no start date") << "202312" << "" << "" << 0;
    // clang-format on
}

void TstReference::alternateDays()
{
    QFETCH(QString, competencia);
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(int, dias);
    // The start and end go in as one pair, and either field may be blank or in either date form.
    QCOMPARE(ContarDiasAlternados(competencia, {inicio, fim}), dias);
}

void TstReference::quantity_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("principal");
    QTest::addColumn<QString>("secundario");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::addColumn<int>("quantidade");
    QTest::addColumn<QString>("codigo");
    // Quantity codes: "0" passes, "092" is over the limit, "121" is a zero quantity. kC2 carries
    // PA_CCMANAL 'C2', so its limit is the alternate-day count from the cases above.
    QTest::newRow("C2: 9 alternate days pass") << kC2 << kC2 << "10/12/2023" << "" << 9 << "0";
    QTest::newRow("C2: 10 exceed them") << kC2 << kC2 << "10/12/2023" << "" << 10 << "092";
    // The start on 10/11 and end on 15/12 give 7 alternate days in December, so a quantity of 8 is
    // over the limit.
    QTest::newRow("C2: end date inside the month") << kC2 << kC2 << "10/11/2023" << "15/12/2023" << 8 << "092";
    QTest::newRow("C2: open since an earlier month") << kC2 << kC2 << "10/11/2023" << "" << 13 << "0";
    // A start after the competencia counts 0 days, so even a quantity of 1 is over the limit.
    QTest::newRow("C2: started after the competencia") << kC2 << kC2 << "05/01/2024" << "" << 1 << "092";
    QTest::newRow("zero quantity") << kLivre << kLivre << "01/12/2023" << "" << 0 << "121";
    // A zero quantity gives "121" even for a procedure with no S_PA row, so this check does not
    // need the table.
    QTest::newRow("zero quantity, unknown procedure") << "0999999990" << "0999999990" << "" << "" << 0 << "121";
    // PA_QTDMAX 0 means no limit: 999 passes.
    QTest::newRow("PA_QTDMAX 0 is no limit") << kLivre << kLivre << "01/12/2023" << "" << 999 << "0";
    QTest::newRow("at the limit") << kLimite5 << kLimite5 << "01/12/2023" << "" << 5 << "0";
    QTest::newRow("above the limit") << kLimite5 << kLimite5 << "01/12/2023" << "" << 6 << "092";
    QTest::newRow("unknown procedure passes") << "0999999990" << "0999999990" << "" << "" << 50 << "0";
    // The S_PAPA row for principal kLimite5 and secondary kLivre caps the pair at 3. A quantity of
    // 4 fails even though kLimite5's own limit of 5 would allow it.
    QTest::newRow("pair limit") << kLimite5 << kLivre << "01/12/2023" << "" << 4 << "092";
    QTest::newRow("within the pair limit") << kLimite5 << kLivre << "01/12/2023" << "" << 3 << "0";
    // clang-format on
}

void TstReference::quantity()
{
    QFETCH(QString, principal);
    QFETCH(QString, secundario);
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(int, quantidade);
    QFETCH(QString, codigo);
    // The competencia is fixed at 202312, the month of the kC2, kLimite5, kLivre and pair rows.
    QCOMPARE(ConsistirQuantidade(c(), principal, secundario, "202312", PeriodoAtendimento{inicio, fim}, quantidade),
             codigo);
}

void TstReference::cid_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("procedimento");
    QTest::addColumn<QString>("sexo");
    QTest::addColumn<bool>("topografico");
    QTest::addColumn<QString>("codigo");
    // CID codes: "43" blank, "9q" not accepted, "190" topographic without fields, "4b" and "4c"
    // sex-restricted. "0000" and "1111" count as blank, just like spaces.
    QTest::newRow("blank") << "   " << "202401" << kComCid << "M" << false << "43";
    QTest::newRow("0000 is blank") << "0000" << "202401" << kComCid << "M" << false << "43";
    QTest::newRow("1111 is blank") << "1111" << "202401" << kComCid << "M" << false << "43";
    QTest::newRow("listed") << "A00" << "202401" << kComCid << "M" << false << "0";
    QTest::newRow("not listed for the procedure") << "B01" << "202401" << kComCid << "M" << false << "9q";
    // kComCid's CID list exists only in 202401. In 202312 the procedure has no list, so any CID
    // present in S_CID passes, and B01 is.
    QTest::newRow("list of another competencia") << "B01" << "202312" << kComCid << "M" << false << "0";
    QTest::newRow("no list: any valid CID") << "B01" << "202401" << kSemCid << "M" << false << "0";
    QTest::newRow("no list: unknown CID") << "Z99" << "202401" << kSemCid << "M" << false << "9q";
    // B00 is valid in both of its ranges, up to 201012 and from 201101, so the check must look at
    // every row for the code.
    QTest::newRow("valid in the older range") << "B00" << "201012" << kSemCid << "M" << false << "0";
    QTest::newRow("first month of the newer range") << "B00" << "201101" << kSemCid << "M" << false << "0";
    // A00 is valid from 200001, so 199912 finds no range.
    QTest::newRow("before any range") << "A00" << "199912" << kSemCid << "M" << false << "9q";
    // A topographic check on a CID with CAMPOS_RAD '0' fails in 201104 and passes from 201105.
    // C50, with CAMPOS_RAD '3', passes in 201104.
    QTest::newRow("topographic, no fields, 201104") << "A00" << "201104" << kSemCid << "M" << true << "190";
    QTest::newRow("topographic, no fields, 201105") << "A00" << "201105" << kSemCid << "M" << true << "0";
    QTest::newRow("topographic, with fields") << "C50" << "201104" << kSemCid << "M" << true << "0";
    QTest::newRow("not topographic") << "A00" << "201104" << kSemCid << "M" << false << "0";
    // N40 has RESTRSEXO '1' and fails for "F" with "4b"; lower-case "f" gives the same code, so
    // the sex is compared case-insensitively. O80, with RESTRSEXO '3', fails for "M" with "4c".
    QTest::newRow("male-only for a woman") << "N40" << "202401" << kComCid << "F" << false << "4b";
    QTest::newRow("male-only, sex in lower case") << "N40" << "202401" << kComCid << "f" << false << "4b";
    QTest::newRow("male-only for a man") << "N40" << "202401" << kComCid << "M" << false << "0";
    QTest::newRow("female-only for a man") << "O80" << "202401" << kComCid << "M" << false << "4c";
    QTest::newRow("female-only for a woman") << "O80" << "202401" << kComCid << "F" << false << "0";
    // clang-format on
}

void TstReference::cid()
{
    QFETCH(QString, cid);
    QFETCH(QString, competencia);
    QFETCH(QString, procedimento);
    QFETCH(QString, sexo);
    QFETCH(bool, topografico);
    QFETCH(QString, codigo);
    QCOMPARE(ConsistirCid(c(), cid, competencia, procedimento, sexo, topografico), codigo);
}

void TstReference::cbo_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("cbo");
    QTest::addColumn<QString>("procedimento");
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("codigo");
    // CBO codes: "093" is an occupation missing from table 50, "099" is an occupation not allowed
    // for the procedure. An unknown occupation fails even in 200808, when the list itself is not
    // yet applied.
    QTest::newRow("unknown CBO") << "999999" << kCbo1 << "201401" << "093";
    QTest::newRow("unknown CBO, old competencia too") << "999999" << kCbo1 << "200808" << "093";
    QTest::newRow("listed") << "225125" << kCbo1 << "201401" << "0";
    QTest::newRow("not listed") << "225130" << kCbo1 << "201401" << "099";
    // The boundary for the list: 200808 accepts any known occupation, and from 200809 the list
    // applies. A blank competencia also passes.
    QTest::newRow("up to 200808 anything goes") << "226130" << kCbo1 << "200808" << "0";
    QTest::newRow("from 200809 the list counts") << "226130" << kCbo1 << "200809" << "099";
    QTest::newRow("blank competencia") << "226130" << kCbo1 << "" << "0";
    QTest::newRow("procedure without a list") << "226130" << kSemCbo << "201401" << "0";
    // 515105 is listed for kCbo1 only in 201001 and still passes in 201401, so a listing in any
    // competencia counts for this procedure.
    QTest::newRow("listed in another competencia") << "515105" << kCbo1 << "201401" << "0";
    // kCbo2 has complexity 2. 225130 shares the leading digits 2251 with the listed 225125 and
    // passes, while 226130 does not.
    QTest::newRow("family of a complexity-2 procedure") << "225130" << kCbo2 << "201401" << "0";
    // The family rule does not apply in 201305, even though kCbo2 has a row with a list there.
    QTest::newRow("family rule starts in 201306") << "225130" << kCbo2 << "201305" << "099";
    QTest::newRow("another family") << "226130" << kCbo2 << "201401" << "099";
    // kCbo2 has no S_PA row in 201402, and there 225130 gets "099".
    QTest::newRow("no procedure row in the competencia") << "225130" << kCbo2 << "201402" << "099";
    // clang-format on
}

void TstReference::cbo()
{
    QFETCH(QString, cbo);
    QFETCH(QString, procedimento);
    QFETCH(QString, competencia);
    QFETCH(QString, codigo);
    QCOMPARE(ConsistirCboProcedimento(c(), cbo, procedimento, competencia), codigo);
    // The boolean form is checked only when the occupation is known. It must agree with the code:
    // true exactly when the code is "0".
    if (codigo != QLatin1String("093"))
        QCOMPARE(ProcedimentoCompativelCbo(c(), cbo, procedimento, competencia), codigo == QLatin1String("0"));
}

void TstReference::sexAndAge_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("procedimento");
    QTest::addColumn<QString>("sexo");
    QTest::addColumn<int>("idade");
    QTest::addColumn<QString>("codigoSexo");
    QTest::addColumn<QString>("codigoIdade");
    // Sex codes "108" and "1", age codes "109" and "1". 60 equals PA_IDADEMX for kSoMulher and
    // passes, so the upper age is inclusive; 9 is below PA_IDADEMN 10.
    QTest::newRow("woman within the ages") << kSoMulher << "F" << 30 << "0" << "0";
    QTest::newRow("man, at the upper age") << kSoMulher << "M" << 60 << "108" << "0";
    QTest::newRow("blank sex, too young") << kSoMulher << " " << 9 << "108" << "109";
    // With ages 999/999 the age check is skipped, so 120 passes.
    QTest::newRow("both sexes, 999/999 admits any age") << kTodos << "M" << 120 << "0" << "0";
    // A procedure with no S_PA row gives "1" for both checks. A blank procedure gives "1" for sex,
    // but its age is not checked.
    QTest::newRow("unknown procedure") << "0999999990" << "F" << 30 << "1" << "1";
    QTest::newRow("blank procedure: age not checked") << "" << "F" << 30 << "1" << "0";
    // clang-format on
}

void TstReference::sexAndAge()
{
    QFETCH(QString, procedimento);
    QFETCH(QString, sexo);
    QFETCH(int, idade);
    QFETCH(QString, codigoSexo);
    QFETCH(QString, codigoIdade);
    QCOMPARE(ConsistirSexoProcedimento(c(), procedimento, sexo), codigoSexo);
    QCOMPARE(ConsistirIdadeProcedimento(c(), idade, procedimento), codigoIdade);
}

void TstReference::team_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("estabelecimento");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("sequencia");
    QTest::addColumn<QString>("ine");
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("competenciaRegistro");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("tipo");
    // Teams imported in 201507, valid through 2015.
    QTest::newRow("own EMAD by area and sequence") << "1234567" << "1" << "1" << "999" << "201507" << "201507"
                                                   << "10/07/2015" << "EMAD PRÓPRIA" << "22";
    // From 201508 the INE 101 alone finds the team even with a wrong area and sequence. The record
    // competencia is given as 08/2015 and the date as yyyymmdd.
    QTest::newRow("own EMAD by INE from 201508") << "1234567" << "9" << "9" << "101" << "201508" << "08/2015"
                                                 << "20150810" << "EMAD PRÓPRIA" << "22";
    // Before 201508 the same INE is ignored, and area 9 matches nothing.
    QTest::newRow("INE ignored before 201508") << "1234567" << "9" << "9" << "101" << "201507" << "201507"
                                               << "10/07/2015" << "" << "";
    // Area 2 is an EMAD (type 22) of 7654321 and is not found for 1234567. The type 23 team of
    // area 3, also of 7654321 but in the same IBGE 355030, is found.
    QTest::newRow("another establishment's EMAD") << "1234567" << "2" << "2" << "" << "201507" << "201507"
                                                  << "10/07/2015" << "" << "";
    QTest::newRow("EMAP of the municipality") << "1234567" << "3" << "3" << "" << "201507" << "201507"
                                              << "10/07/2015" << "EMAP VIZINHA" << "23";
    // The type 46 team of 7654321 is found by INE for establishment 1234567: 201601 is accepted
    // because the record competencia 201508 and the date fall inside the team's validity.
    QTest::newRow("type 46 of the municipality, by INE") << "1234567" << "" << "" << "0000000104" << "201601"
                                                         << "201508" << "10/08/2015" << "EQUIPE 46" << "46";
    // Area 5 belongs to a type 23 team in IBGE 330455, so it is not found from 355030.
    QTest::newRow("EMAP of another municipality") << "1234567" << "5" << "5" << "" << "201507" << "201507"
                                                  << "10/07/2015" << "" << "";
    // Dates before 20150101 or after 20151231 fall outside the validity.
    QTest::newRow("before the validity") << "1234567" << "1" << "1" << "" << "201412" << "201507" << "31/12/2014"
                                         << "" << "";
    QTest::newRow("after the validity") << "1234567" << "1" << "1" << "" << "201507" << "201507" << "01/01/2016"
                                        << "" << "";
    // Teams imported in 201507 are not used for a record competencia of 201509, which is more than
    // one month later.
    QTest::newRow("import older than the month before") << "1234567" << "1" << "1" << "" << "201507" << "201509"
                                                        << "10/09/2015" << "" << "";
    QTest::newRow("blank record competencia") << "1234567" << "1" << "1" << "" << "201507" << "" << "10/07/2015"
                                              << "" << "";
    // clang-format on
}

void TstReference::team()
{
    QFETCH(QString, estabelecimento);
    QFETCH(QString, area);
    QFETCH(QString, sequencia);
    QFETCH(QString, ine);
    QFETCH(QString, competencia);
    QFETCH(QString, competenciaRegistro);
    QFETCH(QString, data);
    QFETCH(QString, nome);
    QFETCH(QString, tipo);
    const EquipeEncontrada e =
        ObterEquipe(c(), {estabelecimento, area, sequencia, ine, competencia, competenciaRegistro, data});
    QCOMPARE(e.encontrada, !tipo.isEmpty());
    QCOMPARE(e.nome, nome);
    QCOMPARE(e.tipo, tipo);
    // ObterDescricaoTipoEquipe has text for types 22 and 23 but none for 46.
    if (e.encontrada)
        QCOMPARE(ObterDescricaoTipoEquipe(e.tipo).isEmpty(), tipo == QLatin1String("46"));
}

void TstReference::psiCompatibility_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("cpf");
    QTest::addColumn<QString>("procedimento");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("codigo");
    // Patient 1 has A, B, C (and an AD action E); patient 2, same key otherwise, A and D.
    QTest::newRow("type 1: every pair listed") << kCpf1 << kAcaoA << "1" << "202401" << "0";
    // Patient 2 holds A and D but neither B nor C. Patient 1's actions are not counted for patient
    // 2, even though every other key column matches.
    QTest::newRow("type 1: the other patient's action") << kCpf2 << kAcaoA << "1" << "202401" << "1";
    // B appears only as the secondary of a pair, so as a principal it has no listed pair and gets
    // "1".
    QTest::newRow("type 1: pair listed only the other way") << kCpf1 << kAcaoB << "1" << "202401" << "1";
    // The type "01" and the competencia "12/2023" are the same as "1" and "202312". That
    // competencia has no pairs for these actions.
    QTest::newRow("type 1: no pairs in that competencia") << kCpf1 << kAcaoA << "01" << "12/2023" << "1";
    // The type 98 row has C as principal and A as secondary. Checking A finds C among patient 1's
    // actions and gives "2". Checking C gives "0", and so does checking A for patient 2, who holds
    // no C.
    QTest::newRow("type 98: excluding procedure present") << kCpf1 << kAcaoA << "98" << "202401" << "2";
    QTest::newRow("type 98: reported on the other action only") << kCpf1 << kAcaoC << "98" << "202401" << "0";
    QTest::newRow("type 98: other patient") << kCpf2 << kAcaoA << "98" << "202401" << "0";
    QTest::newRow("other types check nothing") << kCpf2 << kAcaoA << "5" << "202401" << "0";
    // clang-format on
}

void TstReference::psiCompatibility()
{
    QFETCH(QString, cpf);
    QFETCH(QString, procedimento);
    QFETCH(QString, tipo);
    QFETCH(QString, competencia);
    QFETCH(QString, codigo);
    base::RecordingNotifier n;
    QCOMPARE(VerificarCompatibilidadeAcoesPsi(c(), n, competencia, procedimento, tipo, registroPsi(cpf)), codigo);
    // The notifier stays empty in every case here; it is written only when a read fails, as in the
    // last slot.
    QVERIFY(n.messages.isEmpty());
}

void TstReference::authorizationNumber_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("cpf");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("codigo");
    // Patient 1's PSI attendance (started 05/01/2024) holds 2000000000001 in 202312.
    QTest::newRow("inside a range") << "1000000000505" << kCpf1 << "20240105" << "0";
    QTest::newRow("range end included") << "1000000000991" << kCpf1 << "20240105" << "0";
    QTest::newRow("past a nested range, inside the outer") << "1000000000805" << kCpf1 << "20240105" << "0";
    // 1000000001001 gives 100000000100, above every range, and returns "".
    QTest::newRow("above the range") << "1000000001001" << kCpf1 << "20240105" << "";
    // Record 1 holds 2000000000001 under CPF 1 with start 20240105. The same CPF and start date,
    // here typed 05/01/2024, from competencia 202401 returns "". A different CPF or start date
    // gets "0".
    QTest::newRow("same attendance, another competencia") << "2000000000001" << kCpf1 << "05/01/2024" << "";
    QTest::newRow("another CPF patient, same other columns") << "2000000000001" << kCpf2 << "20240105" << "0";
    QTest::newRow("same patient, another start date") << "2000000000001" << kCpf1 << "20240201" << "0";
    // 3000000000001 is held only by the AD record, and asking from a PSI key returns "".
    QTest::newRow("held by a home-care record only") << "3000000000001" << kCpf2 << "20240105" << "";
    QTest::newRow("free") << "4000000000001" << kCpf1 << "20240105" << "";
    // clang-format on
}

void TstReference::authorizationNumber()
{
    QFETCH(QString, numero);
    QFETCH(QString, cpf);
    QFETCH(QString, inicio);
    QFETCH(QString, codigo);
    const ChaveAtendimento registro = ChaveAtendimento::de("1", "202401", "1234567", "", cpf, inicio, "PSI");
    QCOMPARE(VerificarNumeroAutorizacao(c(), numero, registro), codigo);
    // The ranges searched in memory answer as the query does.
    QCOMPARE(NumeroEmFaixa(LerFaixasAutorizacao(c()), numero), NumeroAutorizacaoEmFaixa(c(), numero));
}

void TstReference::nationalityAndEthnicity_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("nacionalidade");
    QTest::addColumn<QString>("racaCor");
    QTest::addColumn<QString>("etnia");
    QTest::addColumn<QString>("codigoNacionalidade");
    QTest::addColumn<QString>("codigoEtnia");
    // Codes: "7" nationality, "5" ethnicity. A blank nationality passes up to 201012 or with no
    // competencia, and fails from 201101.
    QTest::newRow("blank nationality up to 201012") << "201012" << "" << "01" << "" << "0" << "0";
    QTest::newRow("blank nationality, no competencia") << "" << "" << "01" << "" << "0" << "0";
    QTest::newRow("blank nationality from 201101") << "201101" << "" << "01" << "" << "7" << "0";
    QTest::newRow("unknown nationality") << "201101" << "999" << "01" << "" << "7" << "0";
    // Race "5" and "05" are the same. With nationality 010, ethnicity 0001 from table 58 passes,
    // while 9999 or blank gives "5".
    QTest::newRow("indigenous Brazilian, known ethnicity") << "201010" << "010" << "5" << "0001" << "0" << "0";
    QTest::newRow("indigenous Brazilian, unknown ethnicity") << "201010" << "010" << "05" << "9999" << "0" << "5";
    QTest::newRow("indigenous Brazilian, blank ethnicity") << "202401" << "010" << "05" << "" << "0" << "5";
    // Before 201010 even a known ethnicity gives "5" for this race.
    QTest::newRow("indigenous before 201010 gives none") << "201009" << "010" << "05" << "0001" << "0" << "5";
    // For race "01" an ethnicity gives "5" and a blank one passes. For nationality 020 an
    // ethnicity passes.
    QTest::newRow("other race with an ethnicity") << "202401" << "010" << "01" << "0001" << "0" << "5";
    QTest::newRow("other race, blank ethnicity") << "202401" << "010" << "01" << "" << "0" << "0";
    QTest::newRow("foreigner with an ethnicity") << "202401" << "020" << "05" << "0001" << "0" << "0";
    // clang-format on
}

void TstReference::nationalityAndEthnicity()
{
    QFETCH(QString, competencia);
    QFETCH(QString, nacionalidade);
    QFETCH(QString, racaCor);
    QFETCH(QString, etnia);
    QFETCH(QString, codigoNacionalidade);
    QFETCH(QString, codigoEtnia);
    QCOMPARE(ConsistirNacionalidade(c(), nacionalidade, competencia), codigoNacionalidade);
    QCOMPARE(ConsistirEtnia(c(), etnia, competencia, racaCor, nacionalidade), codigoEtnia);
}

void TstReference::documentFallsBackToPreviousMonth_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("instrumento");
    QTest::addColumn<QString>("procedimento");
    QTest::addColumn<QString>("codigo");
    // Processing month January 2024: December 2023 is the month before.
    QTest::newRow("AD document in December") << "AD" << kDocAd << "0";
    QTest::newRow("AD document, asked for PSI") << "PSI" << kDocAd << "1";
    QTest::newRow("PSI document in the month") << "PSI" << kDocPsi << "0";
    QTest::newRow("PSI document, asked for AD") << "AD" << kDocPsi << "1";
    QTest::newRow("two months back is too old") << "AD" << kDocVelho << "1";
    // A blank procedure gives "1".
    QTest::newRow("blank procedure") << "AD" << "" << "1";
    // clang-format on
}

void TstReference::documentFallsBackToPreviousMonth()
{
    QFETCH(QString, instrumento);
    QFETCH(QString, procedimento);
    QFETCH(QString, codigo);
    QCOMPARE(ConsistirDocumentoProcedimento(c(), instrumento, procedimento, "202401"), codigo);
}

void TstReference::serviceClassification_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("instrumento");
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("servico");
    QTest::addColumn<QString>("classificacao");
    QTest::addColumn<QString>("verificar");
    QTest::addColumn<QString>("consistir");
    // Processing month 202401; 113/004 and 115/001 are listed in 202312.
    QTest::newRow("AD takes 003 or 004 whatever is given") << "AD" << "202312" << "113" << "999" << "" << "";
    QTest::newRow("PSI takes the classification given") << "PSI" << "202312" << "115" << "001" << "" << "";
    // Service 115 with classification 002 is not listed and gives "0" and "1". The same holds for
    // AD with service 115, and for service 113 in 202311, where no S_PASRV rows exist.
    QTest::newRow("PSI, unlisted classification") << "PSI" << "202312" << "115" << "002" << "0" << "1";
    QTest::newRow("AD with the PSI service") << "AD" << "202312" << "115" << "001" << "0" << "1";
    QTest::newRow("not listed in the competencia") << "AD" << "202311" << "113" << "004" << "0" << "1";
    // 202309 is more than three months before 202401, so nothing is checked and both codes are "".
    QTest::newRow("more than three months back") << "PSI" << "202309" << "115" << "002" << "" << "";
    // Instrument XX gives "0" from the verify check and "" from the consistency check.
    QTest::newRow("other instrument") << "XX" << "202312" << "113" << "002" << "0" << "";
    // clang-format on
}

void TstReference::serviceClassification()
{
    QFETCH(QString, instrumento);
    QFETCH(QString, competencia);
    QFETCH(QString, servico);
    QFETCH(QString, classificacao);
    QFETCH(QString, verificar);
    QFETCH(QString, consistir);
    QCOMPARE(VerificarServicoClassificacao(c(), instrumento, competencia, servico, classificacao, "202401"), verificar);
    // The consistency check also takes kC2, whose 202312 S_PASRV row lists service 113 with
    // classification 004.
    QCOMPARE(ConsistirServicoClassificacao(c(), instrumento, competencia, kC2, servico, classificacao, "202401"),
             consistir);
}

void TstReference::originAndDestinationFollowInstrument()
{
    // AD origins are looked up in table 28 and PSI origins in table 62. "01" exists only in 28, so
    // PSI gives "71". "02" exists in 62 and passes.
    QCOMPARE(ConsistirOrigemPaciente(c(), "01", "AD"), QStringLiteral("0"));
    QCOMPARE(ConsistirOrigemPaciente(c(), "01", "PSI"), QStringLiteral("71"));
    QCOMPARE(ConsistirOrigemPaciente(c(), "02", "PSI"), QStringLiteral("0"));
    // Destinations follow the same split between table 29 and table 63. "03" exists only in 29, so
    // PSI gives "70".
    QCOMPARE(ConsistirDestinoPaciente(c(), "03", "AD"), QStringLiteral("0"));
    QCOMPARE(ConsistirDestinoPaciente(c(), "03", "PSI"), QStringLiteral("70"));
    // Descriptions come back in upper case. "04" exists only in table 63, so the AD lookup returns
    // nothing.
    QCOMPARE(ObterDescricaoOrigem(c(), "02", "PSI"), QStringLiteral("DEMANDA ESPONTÂNEA"));
    QCOMPARE(ObterDescricaoDestino(c(), "04", "PSI"), QStringLiteral("ÓBITO"));
    QCOMPARE(ObterDescricaoDestino2(c(), "04", "AD"), QString());
    // Street types are checked only after 201305.
    QCOMPARE(ConsistirTipoLogradouro(c(), "", "201305"), QStringLiteral("0"));
    QCOMPARE(ConsistirTipoLogradouro(c(), "081", "201306"), QStringLiteral("26"));
    // This check needs no connection and returns an int: "1" gives 0, and "02" or a blank gives
    // 25.
    QCOMPARE(ConsistirCaraterAtendimento("1"), 0);
    QCOMPARE(ConsistirCaraterAtendimento("02"), 25);
    QCOMPARE(ConsistirCaraterAtendimento(""), 25);
}

void TstReference::managerState()
{
    // Passing nullptr binds SQL NULL, not an empty string; none of the calls below uses it.
    auto setUf = [this](const char *uf) {
        db::Statement s(c(), "UPDATE S_CTR SET CTR_UF = :UF");
        if (uf)
            s.bind("UF", uf);
        else
            s.bindNull("UF");
        s.execute();
    };
    // Calls before the UPDATE see the S_CTR row as the test home created it. "SP" gives "XX",
    // while "ZZ" and "" give nothing.
    QCOMPARE(VerificarUfGestor(c()), QString());
    setUf("SP");
    QCOMPARE(VerificarUfGestor(c()), QStringLiteral("XX"));
    setUf("ZZ");
    QCOMPARE(VerificarUfGestor(c()), QString());
    setUf("");
    QCOMPARE(VerificarUfGestor(c()), QString());
    // The S_CTR updates were never committed, so this rollback restores the seeded state for the
    // later slots.
    c().rollback();
}

void TstReference::descriptions()
{
    // The name is built from CADMUN CODUF 35 and CODMUNIC 5030 and upper-cased. 355031 matches no
    // row.
    QCOMPARE(ObterNomeMunicipio(c(), "355030"), QStringLiteral("SÃO PAULO"));
    QCOMPARE(ObterMunicipio(c(), "355031"), QString());
    QCOMPARE(ObterDescricaoServico(c(), "113"), QStringLiteral("ATENÇÃO DOMICILIAR"));
    // Looked up as table 06 item 113003. 115003 is not there.
    QCOMPARE(ObterDescricaoClassificacao(c(), "113", "003"), QStringLiteral("EMAD TIPO UM"));
    QCOMPARE(ObterDescricaoClassificacao(c(), "115", "003"), QString());
    // "02" finds ARGENTINA, even though the item is seeded as '020'. A blank code returns nothing.
    QCOMPARE(ObterDescricaoCdn31(c(), "02"), QStringLiteral("ARGENTINA"));
    QCOMPARE(ObterDescricaoCdn31(c(), ""), QString());
    // B00's two ranges carry different descriptions, and the one valid in the later range is
    // returned.
    QCOMPARE(ObterDescricaoCid(c(), "B00"), QStringLiteral("HERPES"));                      // the latest range
    // kCbo2 has rows in 201305 and 201401, and the 201401 description is returned.
    QCOMPARE(ObterDescricaoProcedimento(c(), kCbo2), QStringLiteral("COMPLEXIDADE DOIS"));  // the latest month
    QCOMPARE(ObterDescricaoCbo(c(), "225130"), QStringLiteral("MÉDICO DE FAMÍLIA"));
    // Team-type descriptions take no connection. Types 22 and 42 have text; 47 and a blank have
    // none.
    QCOMPARE(ObterDescricaoTipoEquipe("22"), QStringLiteral("EMAD - EQUIPE MULTIDISCIPLINAR DE ATENCAO DOMICILIAR"));
    QCOMPARE(ObterDescricaoTipoEquipe("42"),
             QStringLiteral("eCR MIII - EQUIPE DOS CONSULTORIOS NA RUA MODALIDADE III"));
    QCOMPARE(ObterDescricaoTipoEquipe("47"), QString());
    QCOMPARE(ObterDescricaoTipoEquipe(""), QString());
    QCOMPARE(ObterServicoDoInstrumento("PSI"), QStringLiteral("115"));
    QCOMPARE(ObterServicoDoInstrumento("XX"), QString());
    // kLimite5 has a row only in 202312, so 202401 gives 0.
    QCOMPARE(ObterQuantidadeMaximaProcedimento(c(), kLimite5, "202312"), 5);
    QCOMPARE(ObterQuantidadeMaximaProcedimento(c(), kLimite5, "202401"), 0);
    // The competencia "01/2024" finds kComCid's list, and A00, one of its three CIDs, is returned.
    // kSemCid has no list and returns nothing.
    QCOMPARE(ObterCidDoProcedimento(c(), kComCid, "01/2024"), QStringLiteral("A00"));
    QCOMPARE(ObterCidDoProcedimento(c(), kSemCid, "202401"), QString());
}

void TstReference::procedureTableAndPostalCode()
{
    base::RecordingNotifier n;
    // An empty S_PA is reported only by the false return, and the notifier stays empty. The DELETE
    // is rolled back.
    QVERIFY(TabelaProcedimentosCarregada(c(), n));
    c().execute("DELETE FROM S_PA");
    QVERIFY(!TabelaProcedimentosCarregada(c(), n));
    c().rollback();
    QVERIFY(n.messages.isEmpty());

    // The hyphen in "01001-000" is ignored and the seeded CEP gives IBGE 3550308. value_or makes a
    // missing result show as "none" in the failure message. An unknown or blank CEP gives an empty
    // optional.
    QCOMPARE(CepCadastrado(c(), "01001-000").value_or("none"), QStringLiteral("3550308"));
    QVERIFY(!CepCadastrado(c(), "01001001"));
    QVERIFY(!CepCadastrado(c(), "  "));
    QCOMPARE(ObterCepCadastrado(c(), "01001000"), QStringLiteral("01001000"));
    // Establishment 1234567 is found in the team rows of IBGE 355030. "2" matches nothing.
    QCOMPARE(ObterIbgeDoEstabelecimento(c(), n, "1234567"), QStringLiteral("355030"));
    QCOMPARE(ObterIbgeDoEstabelecimento(c(), n, "2"), QString());
    // kC2 does not require authorization, which gives "". Once PA_EXIGE_AUTORIZACAO is 'S' it
    // gives "0" in 202312, but still "" in 202401, which has no kC2 row.
    QCOMPARE(VerificarExigeAutorizacao(c(), kC2, "202312"), QString());
    c().execute("UPDATE S_PA SET PA_EXIGE_AUTORIZACAO = 'S' WHERE PA_ID = '030105001'");
    QCOMPARE(VerificarExigeAutorizacao(c(), kC2, "202312"), QStringLiteral("0"));
    QCOMPARE(VerificarExigeAutorizacao(c(), kC2, "202401"), QString());
    // Undoes the UPDATE to PA_EXIGE_AUTORIZACAO so the seed is left as committed.
    c().rollback();
}

void TstReference::databaseErrorsShownWhereCaught()
{
    // No database at all: every read fails.
    TestHome home(TestHome::Database::None);
    // One notifier collects every report, so the messages below are in call order.
    base::RecordingNotifier n;
    QVERIFY(!TabelaProcedimentosCarregada(home.db(), n));
    QCOMPARE(ObterIbgeDoEstabelecimento(home.db(), n, "1234567"), QString());
    // When its read fails, the compatibility check returns "1" after reporting the error.
    QCOMPARE(VerificarCompatibilidadeAcoesPsi(home.db(), n, "202401", kAcaoA, "1", registroPsi(kCpf1)),
             QStringLiteral("1"));
    // Exactly three messages, one for each of the three calls above.
    QCOMPARE(n.messages.size(), 3);
    QVERIFY(n.messages[0].text.startsWith("Erro ao verificar S_PA \n"));
    QVERIFY(n.messages[1].text.startsWith("Erro ao retornar IBGE/QUEX \n"));
    QVERIFY(n.messages[2].text.startsWith("Erro ao verificar compatibilidade  \n"));
    // The lookups and checks leave the error to their caller.
    QVERIFY_THROWS_EXCEPTION(db::DbError, ConsistirCid(home.db(), "A00", "202401", kComCid, "M", false));
}

QTEST_GUILESS_MAIN(TstReference)
#include "tst_reference.moc"
