/*
 * Defines fixed codes with valid check digits and seeds the reference tables a clean care record
 * refers to. These are procedures with their CBO, service and compatibility rows, CIDs, code
 * tables, a CEP, a municipality, an ESF team and an authorization range. AtendimentoLimpo builds a
 * record whose header and single action use only those codes, so a test changes one column to
 * provoke one case. The records it builds point at rows that SemearFatiaKit inserts and commits.
 */
#include "support/KitSlice.h"

#include "support/Documentos.h"

#include "core/db/Connection.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/ValueRules.h"

using namespace domain;

// Each procedure code is nine digits plus the check digit from the domain rule; S_PA stores the
// two parts separately, in PA_ID and PA_DV.
const QString kProcAd = CalcularDigitoProcedimento("030105007");    // home-care visit
const QString kProcAd2 = CalcularDigitoProcedimento("030105008");   // limit 31, male only, from 60 years
const QString kProcCbo = CalcularDigitoProcedimento("030105009");   // admits CBO 225125 only
const QString kProcPsi = CalcularDigitoProcedimento("030108001");   // psychosocial, no authorization
const QString kProcPsi2 = CalcularDigitoProcedimento("030108002");  // psychosocial, with authorization
// The establishment code is six digits plus a check digit computed with the given weights.
const QString kEstab = CalcularDigitoPesos("123456", 6, "765432");
// Used as CO_CNS_MEDICO in the action that AtendimentoLimpo builds.
const QString kProfissional = "123456789010000";

// Twelve digits plus the check digit computed for authorization numbers.
QString autorizacao(const QString &doze) { return doze + CalcularDigitoAutorizacao(doze); }
const QString kAutLivre = autorizacao("352421000001");
const QString kAutFaixa = autorizacao("352420000007");  // inside a range of issued numbers
const QString kAutDupla = autorizacao("352421000002");  // used by two records

void SemearFatiaKit(db::Connection &c)
{
    // Inserts one S_PA row, splitting the code into its nine-digit ID and its check digit;
    // parameters bind by name.
    auto pa = [&](const QString &proc, const QString &doc, const QString &sexo, int mn, int mx, int qtd,
                  const QString &exige) {
        c.execute("INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_CPX, PA_DOC, PA_IDADEMN, PA_IDADEMX, PA_SEXO, "
                  "PA_QTDMAX, PA_CCMANAL, PA_EXIGE_AUTORIZACAO) VALUES ('202401', :id, :dv, 'P', '1', :doc, :mn, :mx, "
                  ":sx, :q, '', :ex)",
                  // clang-format off
                  {{"id", proc.left(9)}, {"dv", proc.mid(9)}, {"doc", doc}, {"mn", mn}, {"mx", mx}, {"sx", sexo},
                   {"q", qtd}, {"ex", exige}});
        // clang-format on
    };
    // mn and mx bound the ages, qtd is the maximum quantity and exige says whether an
    // authorization is required; the two PSI procedures differ only in that flag.
    pa(kProcAd, "5", "A", 0, 130, 0, "N");
    // Only kProcAd2 restricts sex (M), minimum age (60) and quantity (31).
    pa(kProcAd2, "7", "M", 60, 130, 31, "N");
    pa(kProcCbo, "7", "A", 0, 130, 0, "N");
    pa(kProcPsi, "A", "A", 0, 130, 0, "N");
    pa(kProcPsi2, "A", "A", 0, 130, 0, "S");
    // Unlike S_PA, these rows use the bare nine-digit procedure codes without check digits; S_PAPA
    // pairs 030108001 and 030108003 in both directions.
    const char *const sql[] = {
        "INSERT INTO S_PACBO (PACBO_CMP, PACBO_PA, PACBO_CBO) VALUES ('202401', '030105009', '225125')",
        "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202401', '030105007', '113', '003')",
        "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202401', '030108001', '115', '001')",
        "INSERT INTO S_PAPA (PAPA_CMP, PAPA_TRAT, PAPA_PRINC, PAPA_SECUN) VALUES ('202401', '01', '030108001', '030108003')",
        "INSERT INTO S_PAPA (PAPA_CMP, PAPA_TRAT, PAPA_PRINC, PAPA_SECUN) VALUES ('202401', '01', '030108003', '030108001')",
        "INSERT INTO S_CID (CD_COD, CD_DESCR, RESTRSEXO, CAMPOS_RAD, CMP_INI, CMP_FIM) VALUES ('A00', 'C', '5', '1', '200001', '209912')",
        "INSERT INTO S_CID (CD_COD, CD_DESCR, RESTRSEXO, CAMPOS_RAD, CMP_INI, CMP_FIM) VALUES ('N40', 'P', '1', '1', '200001', '209912')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('28', '01', 'ORIGEM AD')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('29', '00', 'PERMANENCIA')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('29', '01', 'ALTA')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('62', '01', 'ORIGEM PSI')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('63', '00', 'PERMANENCIA')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('61', '081', 'RUA')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('31', '010', 'BRASIL')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '225125', 'MEDICO')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '515105', 'AGENTE')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('58', '0001', 'ETNIA')",
        "INSERT INTO S_CEP (CO_CEP, CO_IBGE, SG_UF) VALUES ('01001000', '3550308', 'SP')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('05', '113', 'ATENCAO DOMICILIAR')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('05', '115', 'ATENCAO PSICOSSOCIAL')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('06', '113003', 'EMAD')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('06', '115001', 'CAPS')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('54', '01', 'BRANCA')",
        "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('54', '05', 'INDIGENA')",
        "INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SAO PAULO')",
    };
    // All these statements are plain ASCII, so Latin-1 conversion keeps them as written.
    for (const char *s : sql)
        c.execute(QString::fromLatin1(s));
    // The ESF team row refers to kEstab and carries the same CO_INE that the AD action from
    // AtendimentoLimpo uses.
    c.execute("INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_AREA, ESF_SEQ, ESF_NOME, ESF_TIPO, "
              "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, CO_INE) VALUES ('202401', '355030', :q, '0001', "
              "'00000001', 'EMAD', '22', '20230101', '20251231', '0000000101')",
              {{"q", kEstab}});
    // A range of issued authorization numbers; the twelve digits of kAutFaixa lie inside it, while
    // those of kAutLivre and kAutDupla do not.
    c.execute("INSERT INTO S_FXJAVU (FX_INI, FX_FIM) VALUES ('352420000000', '352420009999')");
    // A single commit makes every seeded row visible together.
    c.commit();
}

NovoAtendimento AtendimentoLimpo(const QString &numero, const QString &instrumento, bool porCpf, int paciente)
{
    NovoAtendimento k;
    // Any instrument other than PSI gets the AD action. porCpf picks the patient document: either
    // the zero CNS with a test CPF, or a test CNS with the zero CPF. paciente picks the series
    // entry, so distinct numbers give distinct patients.
    const bool psi = instrumento == QLatin1String("PSI");
    // clang-format off
    k.cabecalho = {{"NU_ATENDIMENTO", numero}, {"DT_COMPETENCIA", "202401"}, {"CO_QUEX_EXECUTANTE", kEstab},
           {"CO_CNS_PACIENTE", porCpf ? kCnsZerado : CnsDeTeste(paciente)}, {"CO_CPF_PACIENTE", porCpf ? CpfDeTeste(paciente) : kCpfZerado},
           {"DT_INICIO", "20240105"}, {"DT_MOVIMENTO", "202401"}, {"NM_PACIENTE", "MARIA DA SILVA"}, {"SG_SEXO", "F"},
           {"DT_NASC", "19500101"}, {"CO_MUNICIPIO", "3550308"}, {"CO_NACIONALIDADE", "010"}, {"CO_RACA_COR", "01"},
           {"CO_ETNIA", ""}, {"NM_MAE", "ANA DA SILVA"}, {"NM_RESPONSAVEL", "JOSE DA SILVA"}, {"DS_LOGRADOURO", "RUA A"},
           {"NO_LOGRADOURO", "10"}, {"CO_CEP", "01001000"}, {"NO_TEL_CEL", "11999999999"}, {"NO_TEL_RES", ""},
           {"DT_FIM", ""}, {"CO_ORIGEM_PACIENTE", "01"}, {"CO_DESTINO_PACIENTE", "00"},
           {"CO_MOTIVO_SAIDA_PERMANENCIA", "21"}, {"CO_CARACT_ATENDIMENTO", "01"}, {"CO_CID_PRINCIPAL", "A00"},
           {"FL_COB_EST_SAUDE_FAMILIA", "N"}, {"CO_QUEX_ESF", ""}, {"DT_REGISTRO", "20240110"},
           {"FL_SITUACAO_RUA", "N"}, {"FL_USUARIO_DROGA", "N"}, {"NO_AUTORIZACAO", ""}, {"TP_INSTRUMENTO", instrumento},
           {"CO_CDN_IT_LOGRADOURO", "081"}, {"DS_BAIRRO", "CENTRO"}};
    // The single action uses the procedure, service and classification seeded for its instrument.
    // PSI gets kProcPsi, 115/001, local C and no INE; AD gets kProcAd, 113/003 and the team's INE.
    k.acoes << Colunas{{"CO_ACAO", psi ? kProcPsi : kProcAd}, {"DT_REALIZACAO", "20240110"}, {"NO_QUANTIDADE", "1"},
                     {"CO_CID_PRINCIPAL", ""}, {"CO_CNS_MEDICO", kProfissional}, {"CO_CBO", "225125"},
                     {"CO_EQUIPE", ""}, {"CO_INE", psi ? "" : "0000000101"}, {"FL_LOCAL_REALIZACAO", psi ? "C" : ""},
                     {"CO_SERVICO", psi ? "115" : "113"}, {"CO_CLASSIFICACAO", psi ? "001" : "003"}};
    // clang-format on
    return k;
}
