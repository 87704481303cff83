// The attendance mirror, the attendance list and the preliminary extract:
// their text files byte for byte, their workbooks and pages read back, the
// filters over one small set of records, and records told apart by their
// whole key.
#include "support/CareRecords.h"
#include "support/Golden.h"
#include "support/ReadBack.h"
#include "support/TestHome.h"

#include "core/app/Manager.h"
#include "core/base/Win1252.h"
#include "core/reports/AttendanceFilters.h"
#include "core/reports/AttendanceList.h"
#include "core/reports/AttendanceMirror.h"
#include "core/reports/PreliminaryExtract.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <tuple>
#include <utility>

using namespace reports;

namespace {

// Used as the CPF of records known by CNS, as kCnsZero is used as the CNS of records known by CPF;
// the list and mirror PDFs are checked not to print kCnsZero.
const QString kCpfZero = QStringLiteral("00000000000");
const QString kCnsZero = QStringLiteral("000000000000000");
// The refusal text the extract must give when no row matches. extractRefusals expects it even when
// the chosen month is 202312: the message names the processing month, not the filter's month.
const QString kMsgSemRegistro = QStringLiteral("Não foi encontrado nenhum registro para a competência: 01/2024");
// The extract's file names are this prefix, then the month and the extension. namesAndItems shows
// the municipality code sits between them, as in QuiralAD_PREVIA_355030202401.TXT, and 355030 is
// the IBGE code that gravarGestor stores.
const QString kPrevia = QStringLiteral("QuiralAD_PREVIA_355030");

// --- Files and folders --------------------------------------------------------------------

QByteArray ler(const QString &arquivo)
{
    // A file that cannot be opened reads as the marker "unreadable". Any byte comparison against
    // expected or golden content then fails, instead of matching an empty expectation.
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
}

// qFatal ends the whole run when the file cannot be opened or is written short. Every later
// before/after or golden comparison depends on these exact bytes being on disk.
void gravarArquivo(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size())
        qFatal("cannot write %s", qPrintable(caminho));
}

// Everything under a folder, hidden entries too: files with their bytes,
// folders marked as such.
QMap<QString, QByteArray> conteudo(const QString &pasta)
{
    // Keys are paths relative to the folder, so two snapshots of the same folder compare equal
    // whatever its absolute location.
    QMap<QString, QByteArray> out;
    // Hidden and system entries are included, so a leftover temporary file is caught by the
    // snapshot comparison even when its name starts with a dot.
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        const QString nome = QDir(pasta).relativeFilePath(caminho);
        // Folders map to the "<folder>" marker rather than being skipped. A folder that appears or
        // vanishes, such as the "pasta" folder in listRefusedOrFailed, changes the map.
        out.insert(nome, it.fileInfo().isDir() ? QByteArray("<folder>") : ler(caminho));
    }
    return out;
}

// --- Stored data --------------------------------------------------------------------------

NovoAtendimento registro(const QString &numero, const QString &competencia, const QString &movimento,
                         const QString &estabelecimento, const QString &cns, const QString &cpf, const QString &inicio,
                         const QString &instrumento = QStringLiteral("AD"))
{
    // AtendimentoChave sets the key columns. The processing month and the CPF are added
    // afterwards, which is why the parameter order here differs from AtendimentoChave's. The
    // instrument defaults to AD.
    NovoAtendimento a = AtendimentoChave(numero, competencia, estabelecimento, cns, inicio, instrumento);
    a.com("DT_MOVIMENTO", movimento).com("CO_CPF_PACIENTE", cpf);
    return a;
}

// An action by its code and date; the team (sequence then area) and INE when given.
Colunas acao(const QString &codigo, const QString &data, const QString &equipe = {}, const QString &ine = {})
{
    // Every action gets quantity 1 and CBO 225125 unless acaoCompleta overrides them. CO_EQUIPE
    // holds the team's sequence followed by its area: sequence 00000011 and area 0001 give
    // 000000110001.
    Colunas c{{"CO_ACAO", codigo}, {"DT_REALIZACAO", data}, {"NO_QUANTIDADE", "1"}, {"CO_CBO", "225125"}};
    // The team and INE columns are inserted only when given. An action without them, like record
    // 9's in gravarEras, stores no CO_EQUIPE key at all.
    if (!equipe.isEmpty())
        c.insert("CO_EQUIPE", equipe);
    if (!ine.isEmpty())
        c.insert("CO_INE", ine);
    return c;
}

// Builds on acao, then replaces the quantity and CBO defaults. Empty team, INE or CID arguments
// leave those columns out rather than storing empty strings.
Colunas acaoCompleta(const QString &codigo, const QString &data, const QString &quantidade, const QString &cbo,
                     const QString &equipe, const QString &ine, const QString &cid)
{
    Colunas c = acao(codigo, data, equipe, ine);
    c.insert("NO_QUANTIDADE", quantidade);
    c.insert("CO_CBO", cbo);
    if (!cid.isEmpty())
        c.insert("CO_CID_PRINCIPAL", cid);
    return c;
}

// A team of the municipality 355030, valid on every date the tests use.
void equipe(db::Connection &c, const QString &competencia, const QString &estabelecimento, const QString &sequencia,
            const QString &area, const QString &ine, const QString &tipo, const QString &nome)
{
    // The validity window 20150101 to 20991231 covers every date used by these tests. This means
    // which team a lookup finds depends only on ESF_CMP and on the sequence, area or INE, never on
    // the dates.
    c.execute("INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_SEQ, ESF_AREA, ESF_NOME, ESF_TIPO, "
              "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, CO_INE) "
              "VALUES (:cmp, '355030', :quex, :seq, :area, :nome, :tipo, '20150101', '20991231', :ine)",
              {{"cmp", competencia},
               {"quex", estabelecimento},
               {"seq", sequencia},
               {"area", area},
               {"nome", nome},
               {"tipo", tipo},
               {"ine", ine}});
}

// Adds one code-table row. The tests use table 59 for team types, 28 and 29 for home-care origins
// and destinations, 62 and 63 for psychosocial ones, and 50 for CBO names. filterLists and
// extractSpreadsheets read them back as "code-description" items.
void cdn(db::Connection &c, const QString &tabela, const QString &item, const QString &descricao)
{
    c.execute("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES (:tb, :it, :ds)",
              {{"tb", tabela}, {"it", item}, {"ds", descricao}});
}

void gravarGestor(db::Connection &c)
{
    // "SECRETARIA X" is the name listPdf looks for in the page header. "355030" is the IBGE code
    // that extractRefusals later corrupts in S_CTR to trigger PreviaSemGestor.
    const app::DadosGestor d{"SECRETARIA X", "SMS", "12345678000199", "SECRETARIA DE SAUDE", "355030", "SP", "M"};
    // A refused write aborts the run, since every fixture that needs manager data would otherwise
    // fail later with an unrelated refusal.
    if (!app::GravarDadosGestor(c, d).concluido())
        qFatal("manager data refused");
}

// The two-row lists of the golden files (processing month 202401): home care
// with an accented name, a ";" in an address, a CR LF in a complement, a
// blank end date, a formula-like text, leading zeros and an action stored
// twice; psychosocial care with a patient known by CPF and no end date.
void gravarDourada(db::Connection &c)
{
    // The manager row is written first, because the list PDF's header, read by
    // LerCabecalhoRelacao, comes from it.
    gravarGestor(c);
    // One writer serves all four records. Nothing is visible to the reports until the commit at
    // the end.
    GravadorAtendimentos g(c);
    // clang-format off
    const Colunas acaoJoao{{"CO_EQUIPE", "000000770123"}, {"CO_INE", "0000000077"}, {"CO_ACAO", "0301050074"},
                           {"CO_CID_PRINCIPAL", "B01"}, {"NO_QUANTIDADE", "2"}, {"CO_SERVICO", "113"},
                           {"CO_CLASSIFICACAO", "003"}, {"CO_CNS_MEDICO", "012345678901234"}, {"CO_CBO", "225125"},
                           {"DT_REALIZACAO", "20240110"}};
    // João is stored with his action twice, yet with record 2's one action the AD list has only
    // two rows: three stored actions collapse into two printed rows. His blank DT_FIM becomes the
    // empty cell V2. "=1+2" must stay the text O2. A00 (the record's CID) and B01 (the action's)
    // land in Z2 and AH2.
    g.gravar(registro("1", "202401", "202401", "0123456", "700000000000009", kCpfZero, "20240105")
                 .com("NM_PACIENTE", "JOÃO DA CONCEIÇÃO").com("NO_PRONTUARIO", "PR-77").com("SG_SEXO", "M")
                 .com("DT_NASC", "19450321").com("CO_MUNICIPIO", "3550308").com("CO_NACIONALIDADE", "010")
                 .com("CO_RACA_COR", "03").com("NM_MAE", "MARIA DAS DORES").com("NM_RESPONSAVEL", "=1+2")
                 .com("DS_LOGRADOURO", "RUA DAS FLORES; FUNDOS").com("NO_LOGRADOURO", "12")
                 .com("DS_COMPLEMENTO", "APTO 3").com("CO_CEP", "01001000").com("NO_TEL_CEL", "11999998888")
                 .com("NO_TEL_RES", "1133334444").com("DT_FIM", "").com("CO_ORIGEM_PACIENTE", "01")
                 .com("CO_MOTIVO_SAIDA_PERMANENCIA", "21").com("CO_CARACT_ATENDIMENTO", "01")
                 .com("CO_CID_PRINCIPAL", "A00").com("CO_CID_CAUSAS", "Z99").com("FL_COB_EST_SAUDE_FAMILIA", "S")
                 .com("CO_QUEX_ESF", "7654321").com("CO_DESTINO_PACIENTE", "02").com("FL_ERRO", "N")
                 .acao(acaoJoao).acao(acaoJoao));
    // Sorted after the first by its postal code, though of an earlier month.
    g.gravar(registro("2", "202312", "202401", "1234567", kCnsZero, "52998224725", "20231201")
                 .com("NM_PACIENTE", "ANA").com("SG_SEXO", "F").com("DT_NASC", "19900101")
                 .com("CO_MUNICIPIO", "3304557").com("DS_COMPLEMENTO", "BLOCO\r\nB").com("CO_CEP", "99999000")
                 .com("DT_FIM", "20231231").com("FL_ERRO", "S")
                 .acao({{"CO_ACAO", "0301050015"}, {"NO_QUANTIDADE", "1"}, {"CO_SERVICO", "113"},
                        {"CO_CLASSIFICACAO", "004"}, {"CO_CNS_MEDICO", "700000000000005"}, {"CO_CBO", "225125"},
                        {"DT_REALIZACAO", "20231215"}}));
    // The PSI row known by CNS. Its authorization number and place T are checked in the PSI sheet
    // (AP2, AO2) and in the psychosocial mirror. Its street-situation and drug flags fill AF2 and
    // AG2.
    g.gravar(registro("3", "202401", "202401", "1234567", "700000000000010", kCpfZero, "20240102", "PSI")
                 .com("NM_PACIENTE", "JOSÉ ANTÔNIO").com("NO_PRONTUARIO", "12").com("SG_SEXO", "M")
                 .com("DT_NASC", "19700707").com("CO_MUNICIPIO", "3550308").com("CO_NACIONALIDADE", "010")
                 .com("CO_RACA_COR", "01").com("NM_MAE", "TEREZA").com("DS_LOGRADOURO", "AV. BRASIL;100")
                 .com("NO_LOGRADOURO", "100").com("CO_CEP", "02002000").com("NO_TEL_CEL", "11988887777")
                 .com("CO_ORIGEM_PACIENTE", "05").com("CO_CARACT_ATENDIMENTO", "01").com("CO_CID_PRINCIPAL", "F20")
                 .com("FL_COB_EST_SAUDE_FAMILIA", "N").com("CO_DESTINO_PACIENTE", "06").com("FL_ERRO", "N")
                 .com("FL_SITUACAO_RUA", "N").com("FL_USUARIO_DROGA", "AC").com("NO_AUTORIZACAO", "3524210000015")
                 .acao({{"CO_ACAO", "0301080011"}, {"CO_CID_PRINCIPAL", "F20"}, {"NO_QUANTIDADE", "1"},
                        {"CO_SERVICO", "115"}, {"CO_CLASSIFICACAO", "001"}, {"CO_CNS_MEDICO", "700000000000005"},
                        {"CO_CBO", "225133"}, {"FL_LOCAL_REALIZACAO", "T"}, {"CO_AUTORIZACAO", "3524210000015"},
                        {"DT_REALIZACAO", "20240108"}}));
    // The second PSI record is known by CPF only. listPdf expects 11144477735 printed for it, and
    // the PSI sheet's D3 holds it while C3 holds the zero CNS. Its flags differ from record 3's,
    // which gives mirrorPsychosocialPdf one record of each kind.
    g.gravar(registro("4", "202401", "202401", "1234567", kCnsZero, "11144477735", "20240103", "PSI")
                 .com("NM_PACIENTE", "MARIA").com("SG_SEXO", "F").com("DT_NASC", "19851010")
                 .com("CO_MUNICIPIO", "3550308").com("CO_CEP", "03003000").com("DT_FIM", "20240131")
                 .com("CO_ORIGEM_PACIENTE", "05").com("CO_DESTINO_PACIENTE", "06").com("FL_ERRO", "N")
                 .com("FL_SITUACAO_RUA", "S").com("FL_USUARIO_DROGA", "N")
                 .acao({{"CO_ACAO", "0301080020"}, {"NO_QUANTIDADE", "3"}, {"CO_SERVICO", "115"},
                        {"CO_CLASSIFICACAO", "001"}, {"CO_CNS_MEDICO", "700000000000005"}, {"CO_CBO", "225133"},
                        {"FL_LOCAL_REALIZACAO", "C"}, {"DT_REALIZACAO", "20240104"}}));
    // clang-format on
    c.commit();
}

// Processing month 201508 with a late record of 201507: team codes before
// 201508, INE from then. Each action's other code points nowhere, so only
// the right one finds its team.
void gravarEras(db::Connection &c)
{
    // Besides the manager data, this home is built on a database created for processing month
    // 201508 (see casaEras).
    gravarGestor(c);
    // The type table is emptied first, so only the EMAD and EMAP rows below can be joined. Any
    // type seen in the output then traces to one of these two inserts.
    c.execute("DELETE FROM S_CDN WHERE CDN_TB = '59'");
    cdn(c, "59", "22", "EMAD");
    cdn(c, "59", "23", "EMAP");
    // Team one exists only in 201507 and team two only in 201508. A record's lookup therefore
    // succeeds only against the month it is matched in.
    equipe(c, "201507", "1234567", "00000011", "0001", "0000000011", "22", "EQUIPE UM");
    equipe(c, "201508", "1234567", "00000022", "0002", "0000000022", "22", "EQUIPE DOIS");
    GravadorAtendimentos g(c);
    // Record 7 (month 201507) carries team one's code 000000110001 but an INE that matches no
    // team. Only a lookup by code finds EQUIPE UM, printed as area then sequence: 000100000011.
    g.gravar(registro("7", "201507", "201508", "1234567", "700000000000007", kCpfZero, "20150701")
                 .com("NM_PACIENTE", "PACIENTE SETE")
                 .com("CO_CEP", "01000000")
                 .com("DT_FIM", "20150731")
                 .acao(acao("0301050074", "20150710", "000000110001", "0000000033")));
    // Record 8 (month 201508) has a code matching no team but team two's INE. Only the INE lookup
    // finds EQUIPE DOIS, so the mirror PDF must show 0000000022 and never 000000990009.
    g.gravar(registro("8", "201508", "201508", "1234567", "700000000000008", kCpfZero, "20150801")
                 .com("NM_PACIENTE", "PACIENTE OITO")
                 .com("CO_CEP", "02000000")
                 .com("DT_FIM", "20150831")
                 .acao(acao("0301050015", "20150810", "000000990009", "0000000022")));
    // Known by CPF, no end date, a team found nowhere.
    g.gravar(registro("9", "201508", "201508", "1234567", kCnsZero, "52998224725", "20150802")
                 .com("NM_PACIENTE", "PACIENTE NOVE")
                 .com("CO_CEP", "03000000")
                 .com("DT_FIM", "")
                 .acao(acao("0301050023", "20150811", {}, "0000000099")));
    // A single commit publishes all three records together with the teams and code rows written
    // above.
    c.commit();
}

// The filters' records, actions named by their last two digits:
//   1 AD 201507/201507 1234567 origin 01 destination 02 no errors: 11 (team X), 12 (team Y)
//   2 AD 201508/201508 7654321 origin 03 destination 04 errors:    13 (team Y), 14 twice (INE 44)
//   3 PSI 201508/201508 1234567 origin 01 destination 02:          15 (team Y)
//   4 AD 201508/201508 12'4567 origin 01 destination 02 no errors: 16 (INE 66)
//   5 AD 201506/201508 1234567, no action
// Team X: 201507, 1234567, type 22, INE 11; team Y: 201508, 7654321, type 23, INE 22.
void gravarFiltros(db::Connection &c)
{
    // All five code tables are cleared first. Each list in filterLists is then exactly what is
    // inserted here; type 05 EAB has no team, so it shows up only where the lists are not
    // restricted to teams in use.
    c.execute("DELETE FROM S_CDN WHERE CDN_TB IN ('28', '29', '59', '62', '63')");
    cdn(c, "59", "05", "EAB");
    cdn(c, "59", "22", "EMAD");
    cdn(c, "59", "23", "EMAP");
    cdn(c, "28", "01", "DOMICILIO");
    cdn(c, "28", "03", "HOSPITAL");
    cdn(c, "29", "02", "ALTA");
    cdn(c, "29", "04", "OBITO");
    cdn(c, "62", "01", "DEMANDA ESPONTANEA");
    cdn(c, "63", "02", "CONTINUIDADE NA ATENCAO BASICA");
    equipe(c, "201507", "1234567", "00000011", "0001", "0000000011", "22", "EQUIPE UM");
    // Team Y belongs to establishment 7654321, type 23, and exists in 201508 only. Mirror filters
    // by type 23 in 201507 therefore find nothing, while the list filters still find actions 12
    // and 13.
    equipe(c, "201508", "7654321", "00000022", "0002", "0000000022", "23", "EQUIPE DOIS");
    GravadorAtendimentos g(c);
    // Takes the record by value and returns the changed copy, so the result can be chained
    // straight into .acao calls.
    auto comuns = [](NovoAtendimento a, const char *origem, const char *destino, const char *erro) {
        a.com("CO_ORIGEM_PACIENTE", origem).com("CO_DESTINO_PACIENTE", destino).com("FL_ERRO", erro);
        return a;
    };
    // The only record of processing month 201507. The mirror for 201507 shows just this record,
    // with both its actions. The list for 201508 still includes actions 11 and 12, because the
    // list is not limited to the processing month.
    g.gravar(
        comuns(registro("1", "201507", "201507", "1234567", "700000000000001", kCpfZero, "20150701"), "01", "02", "N")
            .acao(acao("0301050011", "20150702", "000000110001", "0000000011"))
            .acao(acao("0301050012", "20150703", "000000220002", "0000000022")));
    // Action 14 is stored twice. The list prints it once, giving "13 14", while the mirror keeps
    // both copies, so record 2 counts three actions in mirrorFilters.
    g.gravar(
        comuns(registro("2", "201508", "201508", "7654321", "700000000000002", kCpfZero, "20150801"), "03", "04", "S")
            .acao(acao("0301050013", "20150802", "000000220002", "0000000022"))
            .acao(acao("0301050014", "20150803", {}, "0000000044"))
            .acao(acao("0301050014", "20150803", {}, "0000000044")));
    // The only PSI record. It is listed solely under the PSI instrument, which keeps action 15 out
    // of every AD row in listFilters_data.
    g.gravar(comuns(registro("3", "201508", "201508", "1234567", "700000000000003", kCpfZero, "20150801", "PSI"), "01",
                    "02", "N")
                 .acao(acao("0301080015", "20150804", "000000220002", "0000000022")));
    // The apostrophe in this establishment code must be matched as a literal character. Filtering
    // by "12'4567" returns action 16 alone, and "1234'67" returns nothing, not an error.
    g.gravar(
        comuns(registro("4", "201508", "201508", "12'4567", "700000000000004", kCpfZero, "20150801"), "01", "02", "N")
            .acao(acao("0301050016", "20150805", {}, "0000000066")));
    // Record 5 has no action, so it never appears in the list. The mirror still prints it with
    // zero actions, which is the leading 0 of {0, 1, 3}.
    g.gravar(
        comuns(registro("5", "201506", "201508", "1234567", "700000000000005", kCpfZero, "20150601"), "05", "05", "N"));
    // One commit for the whole set. casaFiltros builds it once per run and shares it across every
    // filter test.
    c.commit();
}

// Records that share every key column but one: the CPF (K1, K2), the
// instrument (K1, K3), the start date (K1, K4).
void gravarChaves(db::Connection &c)
{
    // The four records share one patient number, month, establishment and CNS. Only the CPF, the
    // instrument or the start date tells each apart, so any report joining actions on part of the
    // key would attach one record's actions to another.
    gravarGestor(c);
    GravadorAtendimentos g(c);
    // K1 and K2 differ only in the CPF.
    g.gravar(registro("1", "202401", "202401", "1234567", kCnsZero, "11144477735", "20240105")
                 .acao(acao("0301050001", "20240106")));
    // K2 has two actions. The mirror must show them under K2 alone: {1, 2, 1} per record.
    g.gravar(registro("1", "202401", "202401", "1234567", kCnsZero, "52998224725", "20240105")
                 .acao(acao("0301050002", "20240107"))
                 .acao(acao("0301050003", "20240108")));
    // K3 differs from K1 only in the instrument, so its action 04 appears only in the PSI list and
    // mirror, and not in the extract.
    g.gravar(registro("1", "202401", "202401", "1234567", kCnsZero, "11144477735", "20240105", "PSI")
                 .acao(acao("0301080004", "20240109")));
    // K4 differs from K1 only in the start date. The extract must print its action with 10/01/2024
    // and K1's with 05/01/2024.
    g.gravar(registro("1", "202401", "202401", "1234567", kCnsZero, "11144477735", "20240110")
                 .acao(acao("0301050005", "20240111")));
    // Not a shared fixture: wholeRecordKey builds this in its own TestHome before calling the
    // reports.
    c.commit();
}

// The extract's records (processing month 202401, so 202307 on): three
// processing months, one before them, a psychosocial record; lookups found
// and not found.
void gravarPrevia(db::Connection &c)
{
    // Besides the manager row, CADMUN and S_PA rows are inserted below so that the extract has
    // municipality and procedure names to find.
    gravarGestor(c);
    // State 35 with municipality 5030 is how the sheet's E2 gets SÃO PAULO for CO_MUNICIPIO
    // 3550308, which is shown as 355030.
    c.execute("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SÃO PAULO')");
    c.execute("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('33', '0455', 'RIO DE JANEIRO')");
    // Each procedure is stored as a nine-digit id plus a check digit, matching the ten-digit
    // action codes: 040101002 and 3 give the action 0401010023.
    for (const auto &[id, dv, dc] :
         {std::tuple{"030105007", "4", "ATENDIMENTO DOMICILIAR"}, std::tuple{"030105001", "5", "VISITA DOMICILIAR"},
          std::tuple{"040101002", "3", "CURATIVO; GRAU II"}})
        c.execute("INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC) VALUES ('202401', :id, :dv, :dc)",
                  {{"id", id}, {"dv", dv}, {"dc", dc}});
    // Only CBO 225125 is described, so the action stored with CBO 999999 gets no description.
    cdn(c, "50", "225125", "MEDICO CLINICO");
    c.execute("INSERT INTO S_CID (CD_COD, CD_DESCR, CMP_INI, CMP_FIM) VALUES ('A00', 'COLERA', '200801', '209912')");
    c.execute("INSERT INTO S_CID (CD_COD, CD_DESCR, CMP_INI, CMP_FIM) "
              "VALUES ('Z99', 'DEPENDÊNCIA DE MÁQUINAS', '200801', '209912')");
    // The same team exists in 202307 and 202312, so the actions of both months can find it by INE
    // 0000000077.
    equipe(c, "202307", "1234567", "00000077", "0123", "0000000077", "22", "EQUIPE SETENTA E SETE");
    equipe(c, "202312", "1234567", "00000077", "0123", "0000000077", "22", "EQUIPE SETENTA E SETE");

    // A fresh writer on the same connection, used after the lookup tables above are written.
    GravadorAtendimentos g(c);
    // clang-format off
    g.gravar(registro("10", "202306", "202306", "1234567", "700000000000001", kCpfZero, "20230601")
                 .acao(acao("0301050074", "20230610")));
    // Record 10 of 202306 lies before the six months covered by processing month 202401, so no
    // file is made for it. This record of 202307 is the oldest month that does get a file.
    g.gravar(registro("1", "202307", "202307", "1234567", "700000000000001", kCpfZero, "20230701")
                 .com("DT_FIM", "20230731").com("DT_NASC", "19500101").com("SG_SEXO", "F")
                 .com("CO_MUNICIPIO", "3550308").com("CO_CID_CAUSAS", "Z99").com("CO_ORIGEM_PACIENTE", "01")
                 .com("CO_DESTINO_PACIENTE", "02").com("FL_ERRO", "N")
                 .acao(acaoCompleta("0301050074", "20230710", "2", "225125", "000000770123", "0000000077", "A00")));
    // The 29 February birth date checks that B2 is written as a true date. This record comes first
    // in the 202312 sheet, ahead of record 2 and its two actions.
    g.gravar(registro("5", "202312", "202312", "1234567", "700000000000001", kCpfZero, "20231210")
                 .com("DT_FIM", "20231220").com("DT_NASC", "20000229").com("SG_SEXO", "F")
                 .com("CO_MUNICIPIO", "3550308").com("CO_CID_CAUSAS", "Z99").com("CO_ORIGEM_PACIENTE", "01")
                 .com("CO_DESTINO_PACIENTE", "02")
                 .acao(acaoCompleta("0401010023", "20231211", "1", "225125", {}, {}, "A00")));
    // Its team is found by INE alone; its CBO nowhere.
    g.gravar(registro("2", "202312", "202312", "1234567", "700000000000002", kCpfZero, "20231201")
                 .com("DT_FIM", "").com("DT_NASC", "19800515").com("SG_SEXO", "M").com("CO_MUNICIPIO", "3304557")
                 .com("CO_ORIGEM_PACIENTE", "03").com("CO_DESTINO_PACIENTE", "04")
                 .acao(acaoCompleta("0301050015", "20231205", "1", "225125", {}, {}, {}))
                 .acao(acaoCompleta("0301050074", "20231203", "10", "999999", "000000660123", "0000000077", {})));
    // With errors and already exported: listed all the same.
    g.gravar(registro("3", "202401", "202401", "1234567", kCnsZero, "52998224725", "20240102")
                 .com("DT_NASC", "19751231").com("SG_SEXO", "M").com("CO_MUNICIPIO", "9999999")
                 .com("CO_ORIGEM_PACIENTE", "01").com("CO_DESTINO_PACIENTE", "02").com("FL_ERRO", "S")
                 .com("DT_EXPORTACAO", "20240201")
                 .acao(acaoCompleta("0999999999", "20240105", "1", "225125", "000000880456", "0000000088", {})));
    // Psychosocial records are left out of the extract. The 202401 file still has one row, record
    // 3's, which gives the {1, 3, 1} counts of extractFiles.
    g.gravar(registro("4", "202401", "202401", "1234567", "700000000000003", kCpfZero, "20240103", "PSI")
                 .acao(acao("0301080011", "20240106")));
    // clang-format on
    c.commit();
}

// Function-local statics: the comma expression runs gravarDourada exactly once, on the first call.
// Every later test shares the same populated home, so tests using it must not change its data.
TestHome &casaDourada()
{
    static TestHome home;
    static const bool pronta = (gravarDourada(home.db()), true);
    Q_UNUSED(pronta);
    return home;
}

// The one shared home built with TestHome::Database::Current and "201508" instead of the default
// constructor. Its records and teams are written once, like the other fixtures.
TestHome &casaEras()
{
    static TestHome home(TestHome::Database::Current, QStringLiteral("201508"));
    static const bool pronta = (gravarEras(home.db()), true);
    Q_UNUSED(pronta);
    return home;
}

// Shared by listFilters, mirrorFilters and filterLists. Those only read, so the row order seen by
// each test is unaffected by the order in which the tests run.
TestHome &casaFiltros()
{
    static TestHome home;
    static const bool pronta = (gravarFiltros(home.db()), true);
    Q_UNUSED(pronta);
    return home;
}

// Shared by the extract tests. Each one sets notifier.fallback itself before generating, because
// that answer persists on the shared home between tests.
TestHome &casaPrevia()
{
    static TestHome home;
    static const bool pronta = (gravarPrevia(home.db()), true);
    Q_UNUSED(pronta);
    return home;
}

// --- Reading the outputs ------------------------------------------------------------------

FiltroAtendimentos filtro(const QString &instrumento, const QString &movimento)
{
    // Only the instrument and processing month are set. Every other filter field keeps its
    // default, so the report is restricted by these two alone.
    FiltroAtendimentos f;
    f.instrumento = instrumento;
    f.movimento = movimento;
    return f;
}

// The list's rows as "patient:action".
QStringList linhasRelacao(db::Connection &c, const FiltroAtendimentos &f)
{
    // Rows are pulled until proxima returns false. The action column holds more than the code, so
    // its first ten characters are kept: "700000000000001:0301050011".
    QStringList out;
    const std::unique_ptr<FonteDeLinhas> fonte = FonteRelacao(c, f);
    Linha l;
    while (fonte->proxima(l))
        out << l[RelCnsCpf] + u':' + l[RelAcao].left(10);
    return out;
}

// The mirror as the number of actions under each record, in print order.
QList<int> acoesPorRegistro(LinhasEspelho &fonte)
{
    // A row at level 0 opens a new record count, and any other row adds one to the last count.
    QList<int> out;
    Linha l;
    while (fonte.proxima(l)) {
        if (l.nivel == 0)
            out << 0;
        else if (!out.isEmpty())
            ++out.last();
        else
            out << -1;  // an action before any record
    }
    return out;
}

// An index past the last line gives an empty line through value() rather than an out-of-range
// access. Decoding follows the files' Windows-1252 encoding.
QString linhaDoArquivo(const QString &arquivo, int i) { return win1252::decode(LinhasCrLf(ler(arquivo)).value(i)); }

// Counts regex matches in the PDF text. The mirror tests use it with word boundaries, so a code
// does not count when it is part of a longer number.
int contar(const QString &texto, const QString &padrao) { return int(texto.count(QRegularExpression(padrao))); }

// Skips the column letters and reads the digits as the row number: "AF12" gives 12. A reference
// with no digits gives 0.
int linhaDaReferencia(const QString &referencia)
{
    qsizetype i = 0;
    while (i < referencia.size() && referencia[i].isLetter())
        ++i;
    return referencia.mid(i).toInt();
}

// The list sheet's column names, column 32 as given.
QStringList colunasAd(const QString &coluna32)
{
    // clang-format off
    return {"DT_COMPETENCIA", "CO_QUEX_EXECUTANTE", "CO_CNS_PACIENTE", "CO_CPF_PACIENTE", "DT_INICIO", "NM_PACIENTE",
            "NO_PRONTUARIO", "SG_SEXO", "DT_NASC", "CO_MUNICIPIO", "CO_NACIONALIDADE", "CO_RACA_COR", "CO_ETNIA",
            "NM_MAE", "NM_RESPONSAVEL", "DS_LOGRADOURO", "NO_LOGRADOURO", "DS_COMPLEMENTO", "CO_CEP", "NO_TEL_CEL",
            "NO_TEL_RES", "DT_FIM", "CO_ORIGEM_PACIENTE", "CO_MOTIVO_SAIDA_PERMANENCIA", "CO_CARACT_ATENDIMENTO",
            "CO_CID_PRINCIPAL", "CO_CID_CAUSAS", "FL_COB_EST_SAUDE_FAMILIA", "CO_QUEX_ESF", "CO_DESTINO_PACIENTE",
            "FL_ERRO", coluna32, "CO_ACAO", "CO_CID_PRINCIPAL", "NO_QUANTIDADE", "CO_SERVICO", "CO_CLASSIFICACAO",
            "CO_CNS_MEDICO", "CO_CBO", "DT_REALIZACAO"};
    // clang-format on
}

// Keeps the first 31 AD names (up to FL_ERRO) and drops the team column. After the twelve
// psychosocial names this makes the 43 columns that listSpreadsheets expects.
QStringList colunasPsi()
{
    // clang-format off
    return colunasAd("").mid(0, 31)
           + QStringList{"FL_SITUACAO_RUA", "FL_USUARIO_DROGA", "CO_ACAO", "CO_CID_PRINCIPAL", "NO_QUANTIDADE",
                         "CO_SERVICO", "CO_CLASSIFICACAO", "CO_CNS_MEDICO", "CO_CBO", "FL_LOCAL_REALIZACAO",
                         "CO_AUTORIZACAO", "DT_REALIZACAO"};
    // clang-format on
}

// The 25 extract columns. Index 5 is DT_INICIO and index 12 is CO_ACAO, which are the fields
// wholeRecordKey reads by position. Indexes 17 and 18 are CO_EQUIPE and DS_EQUIPE, read by
// extractTeamNamesByEra.
QStringList colunasPrevia()
{
    // clang-format off
    return {"CO_CNS_PACIENTE", "DT_NASC", "SG_SEXO", "CO_MUNICIPIO", "DS_MUNICIPIO", "DT_INICIO", "DT_FIM",
            "DT_REALIZACAO", "LATITUDE", "LONGITUDE", "CO_QUEX_EAD", "NM_QUEX_EAD", "CO_ACAO", "DS_ACAO",
            "NO_QUANTIDADE", "CO_CBO", "DS_CBO", "CO_EQUIPE", "DS_EQUIPE", "CO_CID_PRINCIPAL_ACAO",
            "DS_CID_PRINCIPAL_ACAO", "CO_CID_CAUSAS", "DS_CID_CAUSAS", "CO_ORIGEM_PACIENTE", "CO_DESTINO_PACIENTE"};
    // clang-format on
}

const QString kFormatoCns = QStringLiteral("0000000000000_);(0000000000000)");

// One expected cell: kind, value and (when not empty) number format.
struct CelulaEsperada {
    // An empty format means the cell's number format is not checked, only its kind and value.
    const char *referencia, *tipo, *valor, *formato;
};

// Every mismatch is collected rather than stopping at the first. An empty result means all cells
// matched, so callers QVERIFY2 on isEmpty() and print the whole list on failure.
QString conferirCelulas(const PlanilhaLida &p, std::initializer_list<CelulaEsperada> esperadas)
{
    QStringList erros;
    for (const CelulaEsperada &e : esperadas) {
        const CelulaLida c = p[QString::fromLatin1(e.referencia)];
        const QString formato = QString::fromUtf8(e.formato);
        // The format is compared only when one is expected, so a cell listed with "" passes
        // whatever format the sheet gives it.
        if (c.tipo != QLatin1String(e.tipo) || c.valor != QString::fromUtf8(e.valor)
            || (!formato.isEmpty() && c.formato != formato))
            erros << QStringLiteral("%1: got %2 \"%3\" [%4], expected %5 \"%6\" [%7]")
                         .arg(QString::fromLatin1(e.referencia), c.tipo, c.valor, c.formato,
                              QString::fromLatin1(e.tipo), QString::fromUtf8(e.valor), formato);
    }
    return erros.join(u'\n');
}

// Every value of the rows below the header is a string (or no value).
QString somenteTextos(const PlanilhaLida &p)
{
    // Row 1 is the header and is skipped. Every data cell must be a string or empty, so a code
    // like "0123456" never turns into a number that loses its leading zero.
    QStringList erros;
    for (auto it = p.celulas.cbegin(); it != p.celulas.cend(); ++it)
        if (linhaDaReferencia(it.key()) > 1 && it->tipo != QLatin1String("texto") && it->tipo != QLatin1String("vazia"))
            erros << it.key() + QStringLiteral(" is ") + it->tipo;
    return erros.join(u'\n');
}

}  // namespace

// QTest runs each private slot as a test. A slot with a _data twin runs once per row that the twin
// adds.
class TstAttendance : public QObject {
    Q_OBJECT

private slots:
    void namesAndItems();
    void listTextFiles_data();
    void listTextFiles();
    void listSpreadsheets();
    void teamColumnEitherSideOf201508_data();
    void teamColumnEitherSideOf201508();
    void listRowsAsPrinted();
    void listFilters_data();
    void listFilters();
    void mirrorFilters_data();
    void mirrorFilters();
    void filterLists();
    void wholeRecordKey();
    void listRefusedOrFailed_data();
    void listRefusedOrFailed();
    void listPdf_data();
    void listPdf();
    void mirrorHomeCarePdf();
    void mirrorPsychosocialPdf();
    void extractFiles();
    void extractSpreadsheets();
    void extractTeamNamesByEra();
    void extractRefusals_data();
    void extractRefusals();
    void extractWriteFailure_data();
    void extractWriteFailure();
};

void TstAttendance::namesAndItems()
{
    // The name is the prefix, then the code, then the month. The extension is upper case for text
    // and lower case for the sheet.
    QCOMPARE(NomeArquivoPrevia("123456", "201507", FormatoArquivo::Texto),
             QStringLiteral("QuiralAD_PREVIA_123456201507.TXT"));
    QCOMPARE(NomeArquivoPrevia("355030", "202401", FormatoArquivo::Planilha),
             QStringLiteral("QuiralAD_PREVIA_355030202401.xlsx"));
    QCOMPARE(MensagemArquivoGerado(FormatoArquivo::Texto), QStringLiteral("Arquivo TXT gerado com sucesso !!!"));
    QCOMPARE(MensagemArquivoGerado(FormatoArquivo::Planilha), QStringLiteral("Arquivo XLS gerado com sucesso !!!"));
    // The item constants map to instruments, and the placeholder item maps to a null QString.
    QCOMPARE(InstrumentoDoItem(kItemAd), QStringLiteral("AD"));
    QCOMPARE(InstrumentoDoItem(kItemPsi), QStringLiteral("PSI"));
    QCOMPARE(InstrumentoDoItem(kItemSelecione), QString());
    // Only the part before the dash is returned: "22-EMAD" gives "22".
    QCOMPARE(CodigoDoItem("22-EMAD"), QStringLiteral("22"));
    QCOMPARE(CodigoDoItem("01-DEMANDA ESPONTANEA"), QStringLiteral("01"));
    QCOMPARE(NomeAbaRelacao("AD"), QStringLiteral("Planilha de Atendimentos - AD"));
    QCOMPARE(NomeAbaRelacao("PSI"), QStringLiteral("Planilha de Atendimentos"));
    QCOMPARE(ColunasPlanilhaPrevia(), colunasPrevia());
    // PSI's columns are the same on either side of 201508, because colunasPsi has no team column
    // to switch.
    QCOMPARE(ColunasPlanilhaRelacao("PSI", "201507"), colunasPsi());
    QCOMPARE(ColunasPlanilhaRelacao("PSI", "201508"), colunasPsi());
}

void TstAttendance::listTextFiles_data()
{
    QTest::addColumn<QString>("instrumento");
    QTest::addColumn<QString>("dourado");
    QTest::newRow("home care") << "AD"
                               << "attendance/relacao_ad.txt";
    QTest::newRow("psychosocial care, fixed widths") << "PSI"
                                                     << "attendance/relacao_psi.txt";
}

// Two rows: three CRLF lines, the header without a final ";", each value
// followed by one, Windows-1252.
void TstAttendance::listTextFiles()
{
    QFETCH(QString, instrumento);
    QFETCH(QString, dourado);
    // The shared golden home. Both rows of listTextFiles_data write to fresh temporary folders, so
    // neither run sees the other's file.
    TestHome &home = casaDourada();
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("relacao.txt");
    const ResultadoArquivo r = GravarRelacao(home.db(), filtro(instrumento, "202401"), FormatoArquivo::Texto, arquivo);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QCOMPARE(r.mensagem, MensagemArquivoGerado(FormatoArquivo::Texto));
    // Two rows per instrument. For AD that is João's duplicated action printed once plus Ana's one
    // action.
    QCOMPARE(r.linhas, qint64(2));
    const QByteArray bytes = ler(arquivo);
    const QList<QByteArray> linhas = LinhasCrLf(bytes);
    // Three lines: the header plus two rows, split on CR LF by LinhasCrLf.
    QCOMPARE(linhas.size(), 3);
    QCOMPARE(linhas[0], win1252::encode(CabecalhoTextoRelacao(instrumento)));
    const QString desvio = CompararComDourado(bytes, dourado);
    QVERIFY2(desvio.isEmpty(), qPrintable(desvio));
    // Only the target is left in the folder, so no temporary or hidden file survives the write.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"relacao.txt"});
}

void TstAttendance::listSpreadsheets()
{
    TestHome &home = casaDourada();
    QTemporaryDir dir;
    const QString ad = dir.filePath("ad.xlsx"), psi = dir.filePath("psi.xlsx");
    ResultadoArquivo r = GravarRelacao(home.db(), filtro("AD", "202401"), FormatoArquivo::Planilha, ad);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QCOMPARE(r.mensagem, MensagemArquivoGerado(FormatoArquivo::Planilha));
    QCOMPARE(r.linhas, qint64(2));
    r = GravarRelacao(home.db(), filtro("PSI", "202401"), FormatoArquivo::Planilha, psi);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    // Two separate writes into one folder leave exactly their two files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"ad.xlsx", "psi.xlsx"}));

    PlanilhaLida p = LerPlanilha(ad);
    // The sheet checks are skipped, not failed, when no sheet reader is available; the skip
    // message comes from p.erro.
    if (p.semLeitor)
        QSKIP(qPrintable(p.erro));
    QVERIFY2(p.erro.isEmpty(), qPrintable(p.erro));
    QCOMPARE(p.abas, QStringList{"Planilha de Atendimentos - AD"});
    // Three rows: the header plus the same two rows as the text file.
    QCOMPARE(p.linhas, 3);
    QCOMPARE(p.colunas, 40);
    // In 202401 the team column is titled CO_INE, and the header function gives the same names as
    // the written sheet.
    QCOMPARE(p.linha(1), colunasAd("CO_INE"));
    QCOMPARE(ColunasPlanilhaRelacao("AD", "202401"), colunasAd("CO_INE"));
    // Leading zeros kept, "=..." a string, the record's CID then the
    // action's, the empty end date an empty cell; the formats on the
    // patient-CNS, team and professional-CNS columns.
    // clang-format off
    QString erros = conferirCelulas(p, {
        {"A2", "texto", "202401", ""},
        {"B2", "texto", "0123456", ""},
        {"C2", "texto", "700000000000009", "0000000000000_);(0000000000000)"},
        {"D2", "texto", "00000000000", ""},
        {"E2", "texto", "05/01/2024", ""},
        {"F2", "texto", "JOÃO DA CONCEIÇÃO", ""},
        {"O2", "texto", "=1+2", ""},
        {"V2", "vazia", "", ""},
        {"Z2", "texto", "A00", ""},
        {"AF2", "texto", "0000000077", "000000000000_);(000000000000)"},
        {"AH2", "texto", "B01", ""},
        {"AL2", "texto", "012345678901234", "0000000000000_);(0000000000000)"},
        {"AN2", "texto", "10/01/2024", ""},
        {"C3", "texto", "000000000000000", "0000000000000_);(0000000000000)"},
        {"D3", "texto", "52998224725", ""},
        {"V3", "texto", "31/12/2023", ""},
        {"AF3", "vazia", "", ""},
    });
    // clang-format on
    QVERIFY2(erros.isEmpty(), qPrintable(erros));
    // Beyond the listed cells, every data value in the sheet must be text or empty.
    erros = somenteTextos(p);
    QVERIFY2(erros.isEmpty(), qPrintable(erros));

    // The reader was already shown to be present for the AD file, so here a missing reader is not
    // skipped and would fail.
    p = LerPlanilha(psi);
    QVERIFY2(p.erro.isEmpty(), qPrintable(p.erro));
    QCOMPARE(p.abas, QStringList{"Planilha de Atendimentos"});
    QCOMPARE(p.linhas, 3);
    // Forty-three columns, as counted by colunasPsi.
    QCOMPARE(p.colunas, 43);
    QCOMPARE(p.linha(1), colunasPsi());
    // Not padded as in the text file.
    // clang-format off
    erros = conferirCelulas(p, {
        {"C2", "texto", "700000000000010", "0000000000000_);(0000000000000)"},
        {"F2", "texto", "JOSÉ ANTÔNIO", ""},
        {"V2", "vazia", "", ""},
        {"AF2", "texto", "N", ""},
        {"AG2", "texto", "AC", ""},
        {"AM2", "texto", "700000000000005", "0000000000000_);(0000000000000)"},
        {"AO2", "texto", "T", ""},
        {"AP2", "texto", "3524210000015", ""},
        {"AQ2", "texto", "08/01/2024", ""},
        {"C3", "texto", "000000000000000", ""},
        {"D3", "texto", "11144477735", ""},
    });
    // clang-format on
    QVERIFY2(erros.isEmpty(), qPrintable(erros));
    erros = somenteTextos(p);
    QVERIFY2(erros.isEmpty(), qPrintable(erros));
}

void TstAttendance::teamColumnEitherSideOf201508_data()
{
    QTest::addColumn<QString>("movimento");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("processing month 201507") << "201507"
                                             << "CO_EQUIPE";
    QTest::newRow("processing month 201508") << "201508"
                                             << "CO_INE";
}

// The header by the processing month; each row's value by its own month:
// the team code (area, then sequence) before 201508, the INE from then.
void TstAttendance::teamColumnEitherSideOf201508()
{
    QFETCH(QString, movimento);
    QFETCH(QString, titulo);
    // The header depends only on the processing month: CO_EQUIPE for 201507 and CO_INE for 201508.
    QCOMPARE(ColunasPlanilhaRelacao("AD", movimento), colunasAd(titulo));
    TestHome &home = casaEras();
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("eras.xlsx");
    const ResultadoArquivo r = GravarRelacao(home.db(), filtro("AD", movimento), FormatoArquivo::Planilha, arquivo);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    // Three rows whichever processing month is chosen, one per action of records 7, 8 and 9.
    QCOMPARE(r.linhas, qint64(3));
    const PlanilhaLida p = LerPlanilha(arquivo);
    if (p.semLeitor)
        QSKIP(qPrintable(p.erro));
    QVERIFY2(p.erro.isEmpty(), qPrintable(p.erro));
    QCOMPARE(p["AF1"].valor, titulo);
    QCOMPARE(p["A2"].valor, QStringLiteral("201507"));
    // Record 7's code 000000110001 is printed area first, as 000100000011, while record 8's INE is
    // printed as stored.
    QCOMPARE(p["AF2"].valor, QStringLiteral("000100000011"));
    QCOMPARE(p["AF3"].valor, QStringLiteral("0000000022"));
    // Record 9's INE matches no team, yet it still fills the cell.
    QCOMPARE(p["AF4"].valor, QStringLiteral("0000000099"));
}

// The printed rows: the CPF of a patient known by CPF; each row's team from
// its own lookup (by code before 201508, by INE from then), its type too.
void TstAttendance::listRowsAsPrinted()
{
    TestHome &home = casaEras();
    // Rows are gathered exactly as the PDF receives them, before any page layout.
    const std::unique_ptr<FonteDeLinhas> fonte = FonteRelacao(home.db(), filtro("AD", "201508"));
    QList<Linha> linhas;
    Linha l;
    while (fonte->proxima(l))
        linhas << l;
    QCOMPARE(linhas.size(), 3);
    // Every row carries RelColunas values, so indexing by the Rel* constants stays in range.
    QCOMPARE(linhas[0].valores.size(), qsizetype(RelColunas));
    // The action date 20150710 is printed as 10/07/2015.
    QCOMPARE(linhas[0][RelRealizacao], QStringLiteral("10/07/2015"));
    QCOMPARE(linhas[0][RelQuex], QStringLiteral("1234567"));
    QCOMPARE(linhas[0][RelCnsCpf], QStringLiteral("700000000000007"));
    QCOMPARE(linhas[0][RelNome], QStringLiteral("PACIENTE SETE"));
    QVERIFY2(linhas[0][RelAcao].startsWith("0301050074"), qPrintable(linhas[0][RelAcao]));
    QVERIFY2(linhas[0][RelCbo].startsWith("225125"), qPrintable(linhas[0][RelCbo]));
    const QString &sete = linhas[0][RelEquipe];
    // The team cell is code, name and type separated by " - ". Record 7's team is found by its
    // code in 201507, so it reads EQUIPE UM and EMAD.
    QVERIFY2(sete.startsWith("000100000011 - EQUIPE UM - ") && sete.contains("EMAD"), qPrintable(sete));
    const QString &oito = linhas[1][RelEquipe];
    // Record 8's team is found by INE in 201508. Its code 000000990009 points nowhere, so only the
    // INE lookup can give EQUIPE DOIS.
    QVERIFY2(oito.startsWith("0000000022 - EQUIPE DOIS - ") && oito.contains("EMAD"), qPrintable(oito));
    // No team found: no name, and no type left over from the row before.
    QCOMPARE(linhas[2][RelCnsCpf], QStringLiteral("52998224725"));
    const QString &nove = linhas[2][RelEquipe];
    // Record 9's row must not inherit record 8's name or EMAD type. Lookup results have to be
    // reset for each row.
    QVERIFY2(nove.startsWith("0000000099") && !nove.contains("EMAD") && !nove.contains("EQUIPE"), qPrintable(nove));
}

void TstAttendance::listFilters_data()
{
    QTest::addColumn<QString>("instrumento");
    QTest::addColumn<QString>("movimento");
    QTest::addColumn<QString>("quex");
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("equipe");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("origem");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("erro");
    QTest::addColumn<QString>("acoes");  // last two digits, ascending
    // clang-format off
    QTest::newRow("every stored month, an action stored twice once") << "AD" << "201508" << "" << "" << "" << "" << "" << "" << "" << "11 12 13 14 16";
    QTest::newRow("psychosocial") << "PSI" << "201508" << "" << "" << "" << "" << "" << "" << "" << "15";
    QTest::newRow("establishment") << "AD" << "201508" << "1234567" << "" << "" << "" << "" << "" << "" << "11 12";
    QTest::newRow("establishment with an apostrophe") << "AD" << "201508" << "12'4567" << "" << "" << "" << "" << "" << "" << "16";
    // A typed apostrophe is matched literally and finds nothing. The query neither breaks nor
    // widens to all establishments.
    QTest::newRow("typed apostrophe matching nothing") << "AD" << "201508" << "1234'67" << "" << "" << "" << "" << "" << "" << "";
    QTest::newRow("month") << "AD" << "201508" << "" << "201507" << "" << "" << "" << "" << "" << "11 12";
    // Before 201508 the team filter is compared with CO_EQUIPE. Actions 12 and 13 both carry
    // 000000220002, whatever their record's month.
    QTest::newRow("team by code before 201508") << "AD" << "201507" << "" << "" << "000000220002" << "" << "" << "" << "" << "12 13";
    QTest::newRow("team by INE from 201508") << "AD" << "201508" << "" << "" << "0000000022" << "" << "" << "" << "" << "12 13";
    // In 201507 an INE value is not read as a team code, so it matches nothing, and the reverse
    // holds from 201508.
    QTest::newRow("an INE before 201508") << "AD" << "201507" << "" << "" << "0000000022" << "" << "" << "" << "" << "";
    QTest::newRow("a team code from 201508") << "AD" << "201508" << "" << "" << "000000220002" << "" << "" << "" << "" << "";
    // The type goes through the team: type 22 is team X, reached only by action 11, in either era.
    QTest::newRow("team type 22 before 201508") << "AD" << "201507" << "" << "" << "" << "22" << "" << "" << "" << "11";
    QTest::newRow("team type 23 before 201508") << "AD" << "201507" << "" << "" << "" << "23" << "" << "" << "" << "12 13";
    QTest::newRow("team type 22 from 201508") << "AD" << "201508" << "" << "" << "" << "22" << "" << "" << "" << "11";
    QTest::newRow("team type 23 from 201508") << "AD" << "201508" << "" << "" << "" << "23" << "" << "" << "" << "12 13";
    // Type 05 names no team, so nothing is listed even though EAB is in the type table.
    QTest::newRow("team type of no team") << "AD" << "201508" << "" << "" << "" << "05" << "" << "" << "" << "";
    QTest::newRow("origin") << "AD" << "201508" << "" << "" << "" << "" << "03" << "" << "" << "13 14";
    QTest::newRow("destination") << "AD" << "201508" << "" << "" << "" << "" << "" << "02" << "" << "11 12 16";
    QTest::newRow("records with errors") << "AD" << "201508" << "" << "" << "" << "" << "" << "" << "S" << "13 14";
    QTest::newRow("records without errors") << "AD" << "201508" << "" << "" << "" << "" << "" << "" << "N" << "11 12 16";
    // Establishment 1234567 has no AD record of month 201508. Record 3 is PSI and record 5 is of
    // 201506, so the two filters together leave nothing.
    QTest::newRow("two filters that exclude each other") << "AD" << "201508" << "1234567" << "201508" << "" << "" << "" << "" << "" << "";
    // clang-format on
}

void TstAttendance::listFilters()
{
    QFETCH(QString, instrumento);
    QFETCH(QString, movimento);
    QFETCH(QString, quex);
    QFETCH(QString, competencia);
    QFETCH(QString, equipe);
    QFETCH(QString, tipo);
    QFETCH(QString, origem);
    QFETCH(QString, destino);
    QFETCH(QString, erro);
    QFETCH(QString, acoes);
    // The shared filter set is only read, so every row of the table sees the same records.
    db::Connection &c = casaFiltros().db();
    const FiltroAtendimentos f{instrumento, movimento, quex, competencia, equipe, tipo, origem, destino, erro};
    // RelacaoTemLinhas must agree with the rows actually produced, so a quick emptiness check
    // never disagrees with the list.
    QCOMPARE(RelacaoTemLinhas(c, f), !acoes.isEmpty());
    QStringList obtidas;
    for (const QString &l : linhasRelacao(c, f))
        obtidas << l.right(2);
    // Sorted before joining, so the table states which actions appear, not their print order.
    std::sort(obtidas.begin(), obtidas.end());
    QCOMPARE(obtidas.join(u' '), acoes);
}

void TstAttendance::mirrorFilters_data()
{
    QTest::addColumn<QString>("instrumento");
    QTest::addColumn<QString>("movimento");
    QTest::addColumn<QString>("quex");
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("equipe");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("origem");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QList<int>>("acoes");  // per record, in print order
    using L = QList<int>;
    // clang-format off
    QTest::newRow("processing month 201507") << "AD" << "201507" << "" << "" << "" << "" << "" << "" << L{2};
    // The mirror covers only processing month 201508. Records 5 (201506, no action), 4 (12'4567)
    // and 2 (7654321) print in that order, giving {0, 1, 3}; record 1 is absent.
    QTest::newRow("processing month 201508, by month and establishment") << "AD" << "201508" << "" << "" << "" << "" << "" << "" << L{0, 1, 3};
    QTest::newRow("psychosocial") << "PSI" << "201508" << "" << "" << "" << "" << "" << "" << L{1};
    QTest::newRow("establishment with an apostrophe") << "AD" << "201508" << "12'4567" << "" << "" << "" << "" << "" << L{1};
    QTest::newRow("typed apostrophe matching nothing") << "AD" << "201508" << "1234'67" << "" << "" << "" << "" << "" << L{};
    QTest::newRow("a month of other processing") << "AD" << "201508" << "" << "201507" << "" << "" << "" << "" << L{};
    // A team filter keeps the whole record. Only action 12 matches 000000220002, yet record 1
    // prints with both its actions.
    QTest::newRow("team by code: the record with all its actions") << "AD" << "201507" << "" << "" << "000000220002" << "" << "" << "" << L{2};
    QTest::newRow("team by INE from 201508") << "AD" << "201508" << "" << "" << "0000000022" << "" << "" << "" << L{3};
    QTest::newRow("a team code from 201508") << "AD" << "201508" << "" << "" << "000000220002" << "" << "" << "" << L{};
    QTest::newRow("team type 22 before 201508") << "AD" << "201507" << "" << "" << "" << "22" << "" << "" << L{2};
    // Team Y exists only in 201508, so with processing month 201507 type 23 finds no record. The
    // list, by contrast, finds actions 12 and 13.
    QTest::newRow("team type of another month's team") << "AD" << "201507" << "" << "" << "" << "23" << "" << "" << L{};
    QTest::newRow("team type 23 from 201508") << "AD" << "201508" << "" << "" << "" << "23" << "" << "" << L{3};
    QTest::newRow("team type 22 from 201508") << "AD" << "201508" << "" << "" << "" << "22" << "" << "" << L{};
    QTest::newRow("origin") << "AD" << "201508" << "" << "" << "" << "" << "03" << "" << L{3};
    // Record 4 is the only AD record of 201508 with destination 02, since record 1 belongs to
    // 201507.
    QTest::newRow("destination") << "AD" << "201508" << "" << "" << "" << "" << "" << "02" << L{1};
    // clang-format on
}

void TstAttendance::mirrorFilters()
{
    QFETCH(QString, instrumento);
    QFETCH(QString, movimento);
    QFETCH(QString, quex);
    QFETCH(QString, competencia);
    QFETCH(QString, equipe);
    QFETCH(QString, tipo);
    QFETCH(QString, origem);
    QFETCH(QString, destino);
    QFETCH(QList<int>, acoes);
    // The error flag is left empty, since the mirror table has no error column.
    const FiltroAtendimentos f{instrumento, movimento, quex, competencia, equipe, tipo, origem, destino, {}};
    const std::unique_ptr<LinhasEspelho> fonte = FonteEspelho(casaFiltros().db(), f);
    // temLinhas is checked before rows are read. Reading starts from the same source afterwards.
    QCOMPARE(fonte->temLinhas(), !acoes.isEmpty());
    QCOMPARE(acoesPorRegistro(*fonte), acoes);
    // registros counts the records printed, including one with no actions, which is why it equals
    // the list's size.
    QCOMPARE(fonte->registros(), qint64(acoes.size()));
}

// The windows' lists: the processing month's records (of the instrument for
// the mirror), codes ascending, months latest first; the instrument's own
// origins and destinations.
void TstAttendance::filterLists()
{
    db::Connection &c = casaFiltros().db();
    // The mirror's lists come from the processing month's records of the instrument. Record 1 of
    // 201507 adds no month here, and from 201508 teams are listed by INE.
    ListasFiltro l = ListasDoEspelho(c, "AD", "201508");
    QCOMPARE(l.estabelecimentos, (QStringList{"12'4567", "1234567", "7654321"}));
    QCOMPARE(l.competencias, (QStringList{"201508", "201506"}));
    QCOMPARE(l.equipes, (QStringList{"0000000022", "0000000044", "0000000066"}));
    // Only types of teams in use are offered: EAB, which has no team, is missing here but offered
    // by ListasDaRelacao.
    QCOMPARE(l.tiposEquipe, (QStringList{"22-EMAD", "23-EMAP"}));
    // AD's origins come from table 28 and its destinations from table 29. PSI's come from tables
    // 62 and 63.
    QCOMPARE(l.origens, (QStringList{"01-DOMICILIO", "03-HOSPITAL"}));
    QCOMPARE(l.destinos, (QStringList{"02-ALTA", "04-OBITO"}));
    l = ListasDoEspelho(c, "PSI", "201508");
    QCOMPARE(l.estabelecimentos, QStringList{"1234567"});
    QCOMPARE(l.equipes, QStringList{"0000000022"});
    QCOMPARE(l.origens, QStringList{"01-DEMANDA ESPONTANEA"});
    QCOMPARE(l.destinos, QStringList{"02-CONTINUIDADE NA ATENCAO BASICA"});
    l = ListasDoEspelho(c, "AD", "201507");
    // Before 201508 the team list holds team codes instead of INEs.
    QCOMPARE(l.equipes, (QStringList{"000000110001", "000000220002"}));
    // With no instrument chosen, the mirror offers no choices at all.
    l = ListasDoEspelho(c, "", "201508");
    QVERIFY(l.estabelecimentos.isEmpty() && l.competencias.isEmpty() && l.equipes.isEmpty());
    QVERIFY(l.origens.isEmpty() && l.destinos.isEmpty());

    // The list's choices do not depend on the instrument as the mirror's do.
    l = ListasDaRelacao(c, "AD", "201508");
    QCOMPARE(l.estabelecimentos, (QStringList{"12'4567", "1234567", "7654321"}));
    QCOMPARE(l.competencias, (QStringList{"201508", "201506"}));
    QCOMPARE(l.equipes, (QStringList{"0000000022", "0000000044", "0000000066"}));
    QCOMPARE(l.tiposEquipe, (QStringList{"05-EAB", "22-EMAD", "23-EMAP"}));
    QCOMPARE(l.origens, (QStringList{"01-DOMICILIO", "03-HOSPITAL"}));
    // Under PSI with processing month 201507 the month and teams come from record 1, an AD record;
    // only the origins and destinations follow the instrument.
    l = ListasDaRelacao(c, "PSI", "201507");
    QCOMPARE(l.estabelecimentos, QStringList{"1234567"});
    QCOMPARE(l.competencias, QStringList{"201507"});
    QCOMPARE(l.equipes, (QStringList{"000000110001", "000000220002"}));
    QCOMPARE(l.destinos, QStringList{"02-CONTINUIDADE NA ATENCAO BASICA"});
    // With no instrument the list still offers establishments, but no origins or destinations.
    l = ListasDaRelacao(c, "", "201508");
    QCOMPARE(l.estabelecimentos, (QStringList{"12'4567", "1234567", "7654321"}));
    QVERIFY(l.origens.isEmpty() && l.destinos.isEmpty());
}

// Records sharing all but one key column never lend each other actions.
void TstAttendance::wholeRecordKey()
{
    // A private home, so the four near-duplicate records never mix with a shared fixture.
    TestHome home;
    db::Connection &c = home.db();
    gravarChaves(c);
    const QStringList ad{"11144477735:0301050001", "11144477735:0301050005", "52998224725:0301050002",
                         "52998224725:0301050003"};
    // Each CPF gets its own actions, in the order patient, then start date, then action.
    QCOMPARE(linhasRelacao(c, filtro("AD", "202401")), ad);
    QCOMPARE(linhasRelacao(c, filtro("PSI", "202401")), QStringList{"11144477735:0301080004"});

    std::unique_ptr<LinhasEspelho> espelho = FonteEspelho(c, filtro("AD", "202401"));
    // Three AD records: K1 with one action, K2 with two, K4 with one. K4 does not borrow K1's
    // action although everything but the start date matches.
    QCOMPARE(acoesPorRegistro(*espelho), (QList<int>{1, 2, 1}));
    espelho = FonteEspelho(c, filtro("PSI", "202401"));
    QCOMPARE(acoesPorRegistro(*espelho), QList<int>{1});

    // The extract also joins on the start date.
    QTemporaryDir dir;
    // The extract is given the processing month with no establishment and no month, so every month
    // in its window is considered.
    const ResultadoPrevia r = GerarPrevia(c, home.notifier, {"202401", {}, {}}, dir.path(), FormatoArquivo::Texto);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QCOMPARE(r.arquivos.size(), 1);
    // Four rows: the three AD records' four actions. K3's PSI action is left out.
    QCOMPARE(r.arquivos[0].linhas, qint64(4));
    const QList<QByteArray> linhas = LinhasCrLf(ler(dir.filePath(kPrevia + "202401.TXT")));
    QCOMPARE(linhas.size(), 5);
    QStringList acoes;
    for (const QByteArray &l : linhas.mid(1))
        acoes << QString::fromLatin1(l.split(';').value(12)) + u'@' + QString::fromLatin1(l.split(';').value(5));
    QCOMPARE(acoes, (QStringList{"0301050001@05/01/2024", "0301050005@10/01/2024", "0301050002@05/01/2024",
                                 "0301050003@05/01/2024"}));
}

void TstAttendance::listRefusedOrFailed_data()
{
    QTest::addColumn<int>("formato");
    // The data column is an int because QTest needs a registered type, and the test casts it back
    // to FormatoArquivo.
    QTest::addColumn<int>("caso");  // 0 nothing matches, 1 a folder that is not there, 2 the name of a folder
    for (const auto &[formato, nome] :
         {std::pair{FormatoArquivo::Texto, "text"}, std::pair{FormatoArquivo::Planilha, "sheet"}}) {
        QTest::addRow("%s, nothing matches", nome) << int(formato) << 0;
        QTest::addRow("%s, missing folder", nome) << int(formato) << 1;
        QTest::addRow("%s, the name of a folder", nome) << int(formato) << 2;
    }
}

// Nothing is written, and an earlier file of the name is kept.
void TstAttendance::listRefusedOrFailed()
{
    QFETCH(int, formato);
    QFETCH(int, caso);
    db::Connection &c = casaDourada().db();
    QTemporaryDir dir;
    // An earlier file of the target name, which must survive a refused write.
    gravarArquivo(dir.filePath("anterior.txt"), "ANTERIOR\r\n");
    // An empty folder, so that a stray entry inside it would also show in the snapshot.
    QVERIFY(QDir(dir.path()).mkdir("pasta"));
    const QMap<QString, QByteArray> antes = conteudo(dir.path());
    FiltroAtendimentos f = filtro("AD", "202401");
    // Case 0 writes over the existing file, case 1 writes into a missing folder, and case 2 names
    // a folder as the target file.
    QString arquivo = dir.filePath(caso == 0 ? "anterior.txt" : caso == 1 ? "falta/relacao.txt" : "pasta");
    if (caso == 0)
        f.quex = QStringLiteral("0123'56");
    const ResultadoArquivo r = GravarRelacao(c, f, FormatoArquivo(formato), arquivo);
    if (caso == 0) {
        // A filter that matches nothing is a refusal, not a failure, and it gives kMsgFiltroVazio.
        QVERIFY(r.recusado());
        QCOMPARE(r.mensagem, kMsgFiltroVazio);
        QVERIFY(!RelacaoTemLinhas(c, f));
    } else {
        // A missing folder or a folder in place of a file fails after the query. Even then nothing
        // may be left behind.
        QVERIFY2(r.falhou(), qPrintable(r.mensagem));
    }
    // Comparing the snapshots proves that neither a new file nor a partial one was created and
    // that anterior.txt kept its bytes.
    QCOMPARE(conteudo(dir.path()), antes);
}

void TstAttendance::listPdf_data()
{
    QTest::addColumn<QString>("instrumento");
    QTest::addColumn<QString>("porCpf");
    QTest::addColumn<QString>("nome");
    QTest::newRow("home care") << "AD"
                               << "52998224725"
                               << "JOÃO DA CONCEIÇÃO";
    // For PSI the patient known only by CPF is record 4, and the accented name belongs to record
    // 3.
    QTest::newRow("psychosocial care") << "PSI"
                                       << "11144477735"
                                       << "JOSÉ ANTÔNIO";
}

void TstAttendance::listPdf()
{
    QFETCH(QString, instrumento);
    QFETCH(QString, porCpf);
    QFETCH(QString, nome);
    db::Connection &c = casaDourada().db();
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("relacao.pdf");
    const std::unique_ptr<FonteDeLinhas> fonte = FonteRelacao(c, filtro(instrumento, "202401"));
    // The header comes from the manager data and the processing month, and it is paired with the
    // instrument's row layout.
    const ResultadoPdf pdf =
        GravarPdf(RelatorioRelacao(LerCabecalhoRelacao(c, "202401"), instrumento), *fonte, arquivo);
    QVERIFY2(pdf.concluido(), qPrintable(pdf.mensagem));
    QCOMPARE(pdf.impressao.linhas, qint64(2));
    // Two rows fit on one page.
    QCOMPARE(pdf.impressao.paginas, qint64(1));
    const QString texto = TextoDoPdf(arquivo);
    // Without pdftotext the text cannot be extracted. The file's creation is still checked before
    // the skip.
    if (texto.isEmpty())
        QSKIP("pdftotext not installed");
    // Line breaks are removed, so phrases that wrap across lines still match.
    const QString t = SemQuebras(texto);
    for (const QString &esperado :
         {QStringLiteral("Relação de Atendimento ") + instrumento, QStringLiteral("Atenção Domiciliar - Quiral-AD"),
          QStringLiteral("SECRETARIA X"), QStringLiteral("01/2024"), QStringLiteral("Nome Paciente"),
          QStringLiteral("Ação Realizada"), QStringLiteral("CBO Profissional"), porCpf, nome})
        QVERIFY2(t.contains(esperado), qPrintable(esperado));
    // A record known by CPF must show its CPF, never the zero CNS.
    QVERIFY(!t.contains(kCnsZero));
}

// Team code of a 201507 record, INE of a 201508 one, each with the team it
// names; a patient known by CPF; an empty end date.
void TstAttendance::mirrorHomeCarePdf()
{
    db::Connection &c = casaEras().db();
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("espelho.pdf");
    const std::unique_ptr<LinhasEspelho> fonte = FonteEspelho(c, filtro("AD", "201508"));
    QVERIFY(fonte->temLinhas());
    const ResultadoPdf pdf = GravarPdf(RelatorioEspelho("AD"), *fonte, arquivo);
    QVERIFY2(pdf.concluido(), qPrintable(pdf.mensagem));
    // registros is counted while the PDF is written, so it is read only after GravarPdf.
    QCOMPARE(fonte->registros(), qint64(3));
    QVERIFY(pdf.impressao.paginas >= 1);
    const QString texto = TextoDoPdf(arquivo);
    if (texto.isEmpty())
        QSKIP("pdftotext not installed");
    const QString t = SemQuebras(texto);
    // The first title line, then the instrument's.
    QVERIFY(t.contains("Espelho de Atendimentos"));
    // The general title must come before the instrument's title in the text.
    QVERIFY(t.indexOf("Espelho de Atendimentos") < t.indexOf(QStringLiteral("Atenção Domiciliar - Quiral-AD")));
    for (const char *esperado : {"Atenção Domiciliar - Quiral-AD", "Dados do Atendimento", "Ações Realizadas",
                                 "Data de Fim", "31/07/2015", "EQUIPE UM", "EQUIPE DOIS", "52998224725"})
        QVERIFY2(t.contains(QString::fromUtf8(esperado)), esperado);
    // Record 7 of 201507 shows its team code, and its INE 0000000033 must not appear.
    QVERIFY(contar(t, "\\b000000110001\\b") >= 1);
    QCOMPARE(contar(t, "\\b0000000033\\b"), 0);
    // Record 8 of 201508 shows its INE, and its code 000000990009 must not appear.
    QVERIFY(contar(t, "\\b0000000022\\b") >= 1);
    QCOMPARE(contar(t, "\\b000000990009\\b"), 0);
    QVERIFY(!t.contains(kCnsZero));
    // A blank end date prints nothing, not its slashes.
    QVERIFY(!t.contains("//"));
    // Also rules out the two slashes split apart by spaces in the extracted text.
    QCOMPARE(contar(t, "(^|\\s)/\\s*/(\\s|$)"), 0);
}

// "[S]" with marks beside Alcool and Crack only; "[N]" without marks; the
// place of each action.
void TstAttendance::mirrorPsychosocialPdf()
{
    db::Connection &c = casaDourada().db();
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("espelho.pdf");
    const std::unique_ptr<LinhasEspelho> fonte = FonteEspelho(c, filtro("PSI", "202401"));
    const ResultadoPdf pdf = GravarPdf(RelatorioEspelho("PSI"), *fonte, arquivo);
    QVERIFY2(pdf.concluido(), qPrintable(pdf.mensagem));
    QCOMPARE(fonte->registros(), qint64(2));
    const QString texto = TextoDoPdf(arquivo);
    if (texto.isEmpty())
        QSKIP("pdftotext not installed");
    const QString t = SemQuebras(texto);
    for (const char *esperado : {"Espelho de Atendimentos", "Atendimento Psicossocial - Quiral-PSI", "Alcool", "Crack",
                                 "Outros", "TERRITÓRIO", "CAPs", "3524210000015", "11144477735", "JOSÉ ANTÔNIO"})
        QVERIFY2(t.contains(QString::fromUtf8(esperado)), esperado);
    // Exactly one of each bracket mark is printed, one per PSI record.
    QCOMPARE(contar(t, "\\[\\s*S\\s*\\]"), 1);
    QCOMPARE(contar(t, "\\[\\s*N\\s*\\]"), 1);
    // Counts an X standing alone between spaces, so the letter inside words is not counted.
    QCOMPARE(contar(t, "(?<!\\S)X(?!\\S)"), 2);
    QVERIFY(!t.contains(kCnsZero));
}

// Three processing months, three files with their headers; an earlier file
// of one name replaced once confirmed.
void TstAttendance::extractFiles()
{
    TestHome &home = casaPrevia();
    // Any confirmation, including the one to replace the existing 202401 file, is answered yes.
    home.notifier.fallback = base::Answer::Yes;
    QTemporaryDir dir;
    // A stale file with the name of the newest month, which must be replaced with the golden
    // content.
    gravarArquivo(dir.filePath(kPrevia + "202401.TXT"), "ANTIGO\r\n");
    const ResultadoPrevia r =
        GerarPrevia(home.db(), home.notifier, {"202401", {}, {}}, dir.path(), FormatoArquivo::Texto);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QCOMPARE(r.mensagem, QStringLiteral("Arquivo TXT gerado com sucesso !!!"));
    const QStringList nomes{kPrevia + "202307.TXT", kPrevia + "202312.TXT", kPrevia + "202401.TXT"};
    QStringList obtidos;
    QList<qint64> linhas;
    for (const ArquivoPrevia &a : r.arquivos) {
        obtidos << a.nome;
        linhas << a.linhas;
    }
    QCOMPARE(obtidos, nomes);
    // One row for 202307, three for 202312 (record 5's action and record 2's two) and one for
    // 202401. The PSI record and the 202306 record are absent.
    QCOMPARE(linhas, (QList<qint64>{1, 3, 1}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), nomes);
    for (const QString &nome : nomes) {
        const QString desvio = CompararComDourado(ler(dir.filePath(nome)), "attendance/previa/" + nome);
        QVERIFY2(desvio.isEmpty(), qPrintable(desvio));
    }
    // The first line of each file is the header, decoded from Windows-1252.
    QCOMPARE(linhaDoArquivo(dir.filePath(nomes[0]), 0), CabecalhoTextoPrevia());
    // The window's lists: six months back, latest first.
    QCOMPARE(MesesDaPrevia(home.db(), "202401"), (QStringList{"202401", "202312", "202307"}));
    QCOMPARE(EstabelecimentosDaPrevia(home.db(), "202401"), QStringList{"1234567"});

    // One processing month chosen, and an establishment.
    QTemporaryDir outra;
    // Filtering by establishment and month writes only that month's file. Its bytes equal the full
    // run's 202312 file.
    const ResultadoPrevia so =
        GerarPrevia(home.db(), home.notifier, {"202401", "1234567", "202312"}, outra.path(), FormatoArquivo::Texto);
    QVERIFY2(so.concluido(), qPrintable(so.mensagem));
    QCOMPARE(QDir(outra.path()).entryList(QDir::Files | QDir::Hidden), QStringList{nomes[1]});
    QCOMPARE(ler(outra.filePath(nomes[1])), ler(dir.filePath(nomes[1])));
}

void TstAttendance::extractSpreadsheets()
{
    TestHome &home = casaPrevia();
    // Set again because the home is shared and another test may have changed the answer.
    home.notifier.fallback = base::Answer::Yes;
    QTemporaryDir dir;
    const ResultadoPrevia r =
        GerarPrevia(home.db(), home.notifier, {"202401", {}, {}}, dir.path(), FormatoArquivo::Planilha);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QCOMPARE(r.mensagem, QStringLiteral("Arquivo XLS gerado com sucesso !!!"));
    const QStringList nomes{kPrevia + "202307.xlsx", kPrevia + "202312.xlsx", kPrevia + "202401.xlsx"};
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), nomes);

    // The 202312 sheet is inspected: header, then record 5, then record 2's two actions.
    PlanilhaLida p = LerPlanilha(dir.filePath(nomes[1]));
    if (p.semLeitor)
        QSKIP(qPrintable(p.erro));
    QVERIFY2(p.erro.isEmpty(), qPrintable(p.erro));
    QCOMPARE(p.abas, QStringList{"Planilha de Atendimentos - AD"});
    // Four rows: the header plus the three actions of 202312.
    QCOMPARE(p.linhas, 4);
    QCOMPARE(p.colunas, 25);
    QCOMPARE(p.linha(1), colunasPrevia());
    // Three dates as dates, the end date as text (an empty cell when blank),
    // the codes as strings in their formats.
    // clang-format off
    const QString erros = conferirCelulas(p, {
        {"A2", "texto", "700000000000001", "0000000000000_);(0000000000000)"},
        {"B2", "data", "2000-02-29", "dd/mm/yyyy"},
        {"C2", "texto", "F", ""},
        {"D2", "texto", "355030", "000000_);(000000)"},
        {"E2", "texto", "SÃO PAULO", ""},
        {"F2", "data", "2023-12-10", "dd/mm/yyyy"},
        {"G2", "texto", "20/12/2023", ""},
        {"H2", "data", "2023-12-11", "dd/mm/yyyy_);(dd/mm/yyyy)"},
        {"I2", "vazia", "", ""},
        {"J2", "vazia", "", ""},
        {"K2", "texto", "1234567", "0000000_);(0000000)"},
        {"L2", "vazia", "", ""},
        {"M2", "texto", "0401010023", "0000000000_);(0000000000)"},
        {"P2", "texto", "225125", "000000_);(000000)"},
        {"V2", "texto", "Z99", ""},
        {"X2", "texto", "01", "00_);(00)"},
        {"Y2", "texto", "02", "00_);(00)"},
        {"G3", "vazia", "", ""},
        {"H3", "data", "2023-12-03", "dd/mm/yyyy_);(dd/mm/yyyy)"},
        {"R3", "texto", "012300000066", "000000000000_);(000000000000)"},
        {"S3", "texto", "EQUIPE SETENTA E SETE", ""},
        {"M4", "texto", "0301050015", "0000000000_);(0000000000)"},
    });
    // clang-format on
    QVERIFY2(erros.isEmpty(), qPrintable(erros));
    p = LerPlanilha(dir.filePath(nomes[2]));
    QVERIFY2(p.erro.isEmpty(), qPrintable(p.erro));
    // Record 3 of 202401 is known by CPF, and its CNS column holds the zero string as text.
    QCOMPARE(p["A2"].tipo, QStringLiteral("texto"));
    QCOMPARE(p["A2"].valor, kCnsZero);
}

// The team's name by the row's own month: area and sequence before 201508,
// the INE from then.
void TstAttendance::extractTeamNamesByEra()
{
    TestHome &home = casaEras();
    QTemporaryDir dir;
    const ResultadoPrevia r =
        GerarPrevia(home.db(), home.notifier, {"201508", {}, {}}, dir.path(), FormatoArquivo::Texto);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QMap<QString, QString> equipes;
    const QList<QByteArray> linhas = LinhasCrLf(ler(dir.filePath(kPrevia + "201508.TXT")));
    for (const QByteArray &l : linhas.mid(1)) {
        // Fields are split on ";", so a description containing ";" would shift them. The team
        // lookups compared here come from records whose fields hold none.
        const QList<QByteArray> f = l.split(';');
        equipes.insert(QString::fromLatin1(f.value(12)),
                       QString::fromLatin1(f.value(17)) + u'|' + QString::fromLatin1(f.value(18)));
    }
    const QMap<QString, QString> esperado{
        {"0301050074", "000100000011|EQUIPE UM"}, {"0301050015", "000900000099|EQUIPE DOIS"}, {"0301050023", "|"}};
    QCOMPARE(equipes, esperado);
}

void TstAttendance::extractRefusals_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<int>("motivo");
    // "*" marks a case whose message is not checked, and an empty string expects an empty message.
    QTest::addColumn<QString>("mensagem");  // "*": not looked at
    // clang-format off
    QTest::newRow("blank manager IBGE") << 0 << int(PreviaSemGestor) << kMsgGestorPrevia;
    QTest::newRow("five-digit manager IBGE") << 1 << int(PreviaSemGestor) << kMsgGestorPrevia;
    QTest::newRow("manager IBGE with a letter") << 2 << int(PreviaSemGestor) << kMsgGestorPrevia;
    QTest::newRow("no row of the establishment") << 3 << int(PreviaSemLinhas) << kMsgSemRegistro;
    QTest::newRow("no row in the chosen month: the processing month named") << 4 << int(PreviaSemLinhas) << kMsgSemRegistro;
    QTest::newRow("typed apostrophe") << 5 << int(PreviaSemLinhas) << kMsgSemRegistro;
    QTest::newRow("folder is a file") << 6 << int(PreviaPastaInvalida) << "*";
    QTest::newRow("folder missing") << 7 << int(PreviaPastaInvalida) << "*";
    QTest::newRow("replacing declined") << 8 << int(PreviaDesistiu) << "";
    // clang-format on
}

void TstAttendance::extractRefusals()
{
    QFETCH(int, caso);
    QFETCH(int, motivo);
    QFETCH(QString, mensagem);
    // A fresh home for each row, since cases 1 and 2 change the manager data.
    TestHome home;
    db::Connection &c = home.db();
    // Case 0 leaves the manager data unwritten, which must refuse with PreviaSemGestor.
    if (caso != 0)
        gravarGestor(c);
    if (caso == 1 || caso == 2) {
        // Every S_CTR row gets the bad IBGE code: five digits for case 1, a letter for case 2.
        c.execute("UPDATE S_CTR SET CTR_IBGE = :ibge", {{"ibge", caso == 1 ? "35503" : "35503X"}});
        c.commit();
    }
    // One home-care row of 202401 is written, so only the filters, the folder or the manager data
    // can cause the refusal.
    GravarAtendimento(c, registro("1", "202401", "202401", "1234567", "700000000000001", kCpfZero, "20240105")
                             .acao(acao("0301050074", "20240110")));
    QTemporaryDir dir;
    // A plain file, used as the folder path in case 6. The snapshot also shows that it is
    // untouched.
    gravarArquivo(dir.filePath("arquivo"), "X");
    if (caso == 8)
        gravarArquivo(dir.filePath(kPrevia + "202401.TXT"), "ANTIGO\r\n");
    const QMap<QString, QByteArray> antes = conteudo(dir.path());
    FiltroPrevia f{"202401", {}, {}};
    if (caso == 3)
        f.quex = QStringLiteral("7654321");
    else if (caso == 4)
        f.competencia = QStringLiteral("202312");
    else if (caso == 5)
        f.quex = QStringLiteral("12'4");
    const QString pasta = caso == 6 ? dir.filePath("arquivo") : caso == 7 ? dir.filePath("falta") : dir.path();
    // Only case 8 answers no. The other cases must refuse before any question would matter.
    home.notifier.fallback = caso == 8 ? base::Answer::No : base::Answer::Yes;

    const ResultadoPrevia r = GerarPrevia(c, home.notifier, f, pasta, FormatoArquivo::Texto);
    QVERIFY2(r.recusado(), qPrintable(r.mensagem));
    QCOMPARE(r.motivo, motivo);
    if (mensagem != QLatin1String("*"))
        QCOMPARE(r.mensagem, mensagem);
    // A refusal reports no files written, and the folder snapshot confirms it.
    QVERIFY(r.arquivos.isEmpty());
    QCOMPARE(conteudo(dir.path()), antes);
}

void TstAttendance::extractWriteFailure_data()
{
    QTest::addColumn<int>("formato");
    QTest::addColumn<QString>("extensao");
    QTest::newRow("text") << int(FormatoArquivo::Texto) << ".TXT";
    QTest::newRow("sheet") << int(FormatoArquivo::Planilha) << ".xlsx";
}

// The last month's name is taken by a folder: the files finished before it
// stay whole, and nothing else is left behind.
void TstAttendance::extractWriteFailure()
{
    QFETCH(int, formato);
    QFETCH(QString, extensao);
    TestHome &home = casaPrevia();
    home.notifier.fallback = base::Answer::Yes;
    QTemporaryDir dir;
    const QString ocupado = kPrevia + "202401" + extensao;
    // A folder holding the name of the newest month's output makes that one write fail after the
    // earlier months are done.
    QVERIFY(QDir(dir.path()).mkdir(ocupado));
    const ResultadoPrevia r =
        GerarPrevia(home.db(), home.notifier, {"202401", {}, {}}, dir.path(), FormatoArquivo(formato));
    QVERIFY2(r.falhou(), qPrintable(r.mensagem));
    // The two earlier months are reported as written even though the run as a whole failed.
    QCOMPARE(r.arquivos.size(), 2);
    const QStringList prontos{kPrevia + "202307" + extensao, kPrevia + "202312" + extensao};
    // Only the two finished files and the blocking folder remain, so no partial or temporary file
    // is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             prontos + QStringList{ocupado});
    // The blocking folder is left empty: nothing was written into it.
    QVERIFY(QDir(dir.filePath(ocupado)).isEmpty());
    // Golden files exist only for the text format, so the sheets' contents are not checked here.
    if (FormatoArquivo(formato) == FormatoArquivo::Texto) {
        for (const QString &nome : prontos) {
            const QString desvio = CompararComDourado(ler(dir.filePath(nome)), "attendance/previa/" + nome);
            QVERIFY2(desvio.isEmpty(), qPrintable(desvio));
        }
    }
}

int main(int argc, char **argv)
{
    // The pages are measured with real fonts, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QGuiApplication is needed so the PDF pages are measured with real fonts. The offscreen
    // platform lets it start without a display, unless QT_QPA_PLATFORM is already set.
    QGuiApplication app(argc, argv);
    TstAttendance t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_attendance.moc"
