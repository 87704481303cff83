// Attendance list, mirror and preliminary extract benchmark, run by
// bench_reports after the error report. Fills an installation with 8,334
// home-care records of six actions each over ten establishments: 5,000 in the
// processing month and the rest over the six processing months before (50,004
// actions in all), patients by CNS and by CPF, with the procedures,
// occupations, CIDs, municipalities and teams they name. Measures, each the
// best of three alternating with its floor:
//   - the list to xlsx against libxlsxwriter writing the same cells in
//     constant-memory mode from memory: goal <= 2x;
//   - the list to text against one SELECT of the same rows over the same join
//     (no DISTINCT, no lookups, the same leading sort keys) written as ";"
//     lines in Windows-1252 with CRLF: goal <= 1.5x;
//   - the list to PDF against its texts drawn on a PDF QPrinter from memory
//     (no database, no measuring): goal <= 3x;
//   - the mirror of the month's 5,000 records to PDF, against the same kind
//     of floor: goal <= 3x;
//   - the extract of the seven processing months to text and to xlsx, against
//     the same floors over its own join: goals <= 1.5x and <= 2x;
//   - the peak memory of each output for one establishment (a tenth of the
//     rows) and for all, each in a child that has first read the tables
//     once: goal <= 1.1x.
#include "bench_support.h"

#include "core/base/Win1252.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/ValueRules.h"
#include "core/reports/AttendanceList.h"
#include "core/reports/AttendanceMirror.h"
#include "core/reports/PreliminaryExtract.h"
#include "support/Documentos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPrinter>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace bench {

namespace {

// Builds a synthetic home-care installation and times each attendance output against a floor that
// does the least comparable work, then measures peak memory in child processes. gerar fills the
// reference tables and the records with their actions in one transaction and returns counts in
// Gerado, which MedirAtendimentos later uses to label results. The floors (pisoTexto,
// pisoPlanilha, pisoPdf) work from one SELECT, from cells read beforehand, or from report rows
// read beforehand; each pass records a floor time and an output time in a Medida, and relatar
// compares the best of each against a goal. FilhoAtendimentos is the child side: it reads the
// tables once, resets the peak, runs the output named by its mode and reports the peak. The
// connection is committed after each timed output, and the installation is disconnected before any
// child opens its folder.
const QString kMes = QStringLiteral("202406");
// Filler for the patient identifier a record does not use: gerar gives records by CPF this CNS and
// records by CNS the CPF below, so both key columns are set on every record and on its actions.
const QString kCnsZero = QStringLiteral("000000000000000");
const QString kCpfZero = QStringLiteral("00000000000");
// Establishment of record i is i % 10 and establishment of team t is t % 10, so there are 100
// teams, ten per establishment, and a record's team always shares its establishment.
constexpr int kEstabelecimentos = 10;
constexpr int kEquipesPorEstabelecimento = 10;
constexpr int kProcedimentos = 200;
constexpr int kCbos = 60;
constexpr int kCids = 300;
constexpr int kMunicipios = 20;
constexpr int kProfissionais = 80;
constexpr int kAcoesPorRegistro = 6;
// Records spread over the months 1 to 6 before kMes; the reference tables cover these seven
// competências, the teams one more, and the extract reads from the oldest of the seven.
constexpr int kMesesAntes = 6;

// The source literals hold accented UTF-8 text, so they are converted as UTF-8 rather than
// Latin-1.
QString tx(const char *t) { return QString::fromUtf8(t); }
// The index wraps modulo the array length, so any non-negative value picks an entry: de(kNomes,
// 20) gives kNomes[2], "ANA".
template <size_t N> QString de(const char *const (&lista)[N], int i) { return tx(lista[size_t(i) % N]); }
// Two digits, zero-padded: 5 gives "05", 12 gives "12".
QString dd(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
// The competência n months before kMes, computed by domain::SomarMesesCompetencia with a negative
// count.
QString mesesAntes(int n) { return domain::SomarMesesCompetencia(kMes, -qint64(n)); }

// "DD/MM/YYYY" from "YYYYMMDD"; empty for a blank date.
QString diaMesAno(const QString &s)
{
    // Whitespace-only values count as blank too, so the record ends left open stay empty cells
    // instead of becoming "//".
    if (s.trimmed().isEmpty())
        return {};
    // Positions are taken without checking the length: "20240628" gives "28/06/2024".
    return s.mid(6, 2) + u'/' + s.mid(4, 2) + u'/' + s.left(4);
}

// ---- generated installation ------------------------------------------------

const char *const kNomes[] = {"MARIA",  "JOSÉ",    "ANA",       "JOÃO",      "ANTÔNIO",   "FRANCISCA",
                              "CARLOS", "LÚCIA",   "SEBASTIÃO", "TEREZINHA", "CONCEIÇÃO", "BENEDITO",
                              "SÔNIA",  "GERALDO", "IRACEMA",   "MARCOS",    "RAIMUNDA",  "INÊS"};
// Accented entries here and in the lists around make every output and floor convert non-ASCII text
// into its encoding.
const char *const kSobrenomes[] = {"SILVA",     "SANTOS",   "OLIVEIRA",  "SOUZA",   "ARAÚJO",
                                   "CONCEIÇÃO", "ASSUNÇÃO", "GONÇALVES", "RIBEIRO", "NASCIMENTO",
                                   "MAGALHÃES", "BRANDÃO",  "ROCHA",     "FALCÃO",  "DAMIÃO"};
const char *const kRuas[] = {"RUA DAS ACÁCIAS",   "AVENIDA SÃO JOÃO",       "RUA SETE DE SETEMBRO",
                             "TRAVESSA DOS IPÊS", "RUA DOM PEDRO II",       "ALAMEDA SANTOS DUMONT",
                             "RUA PARANÁ",        "ESTRADA DA CONCEIÇÃO",   "RUA QUINZE DE NOVEMBRO",
                             "PRAÇA JOÃO PESSOA", "AVENIDA GETÚLIO VARGAS", "RUA BARÃO DE MAUÁ"};
const char *const kBairros[] = {"CENTRO",    "JARDIM AMÉRICA", "VILA NOVA",         "SÃO CRISTÓVÃO",
                                "BOA VISTA", "SANTA LUZIA",    "PARQUE INDUSTRIAL", "VILA SÃO JOSÉ"};
const char *const kMunicipiosNomes[] = {"SÃO PAULO",      "SÃO JOSÉ DO RIO PRETO",
                                        "RIBEIRÃO PRETO", "SÃO JOÃO DA BOA VISTA",
                                        "CAMPINAS",       "SOROCABA",
                                        "JUNDIAÍ",        "BAURU",
                                        "MARÍLIA",        "ARAÇATUBA",
                                        "PIRACICABA",     "SÃO CARLOS",
                                        "TAUBATÉ",        "GUARATINGUETÁ",
                                        "ITAPETININGA",   "BOTUCATU",
                                        "FRANCA",         "LIMEIRA",
                                        "AVARÉ",          "ASSIS"};
const char *const kAcoesTexto[] = {"VISITA DOMICILIAR POR PROFISSIONAL DE NÍVEL SUPERIOR",
                                   "ATENDIMENTO MÉDICO EM ATENÇÃO DOMICILIAR",
                                   "CURATIVO ESPECIAL EM ATENÇÃO DOMICILIAR",
                                   "ADMINISTRAÇÃO DE MEDICAMENTOS EM DOMICÍLIO",
                                   "FISIOTERAPIA EM ATENÇÃO DOMICILIAR",
                                   "ACOMPANHAMENTO NUTRICIONAL EM DOMICÍLIO",
                                   "OXIGENOTERAPIA DOMICILIAR",
                                   "CUIDADOS PALIATIVOS EM ATENÇÃO DOMICILIAR",
                                   "SONDAGEM VESICAL EM ATENÇÃO DOMICILIAR",
                                   "ORIENTAÇÃO AO CUIDADOR EM ATENÇÃO DOMICILIAR"};
const char *const kOcupacoes[] = {"MÉDICO DA ESTRATÉGIA DE SAÚDE DA FAMÍLIA",
                                  "ENFERMEIRO",
                                  "TÉCNICO DE ENFERMAGEM",
                                  "FISIOTERAPEUTA GERAL",
                                  "FONOAUDIÓLOGO",
                                  "NUTRICIONISTA",
                                  "PSICÓLOGO CLÍNICO",
                                  "ASSISTENTE SOCIAL",
                                  "TERAPEUTA OCUPACIONAL",
                                  "MÉDICO CLÍNICO"};
const char *const kDoencas[] = {"SEQUELAS DE ACIDENTE VASCULAR CEREBRAL",
                                "DOENÇA DE ALZHEIMER NÃO ESPECIFICADA",
                                "DOENÇA PULMONAR OBSTRUTIVA CRÔNICA",
                                "INSUFICIÊNCIA CARDÍACA CONGESTIVA",
                                "ÚLCERA DE DECÚBITO",
                                "NEOPLASIA MALIGNA DOS BRÔNQUIOS",
                                "FRATURA DO COLO DO FÊMUR",
                                "HEMIPLEGIA NÃO ESPECIFICADA"};

// Seven-digit establishment codes, distinct for 0..9: e = 0 gives "2000003", e = 1 gives
// "2104732".
QString estabelecimento(int e) { return QString::number(2000003 + e * 104729); }
// Six-digit municipality codes, the first two digits are "35": m = 0 gives "351000", m = 19 gives
// "356149".
QString municipio6(int m) { return QStringLiteral("35") + QString::number(1000 + m * 271); }
QString procedimento(int p)
{
    // Nine digits, "03011" and the index padded to four, then the check digit added by
    // domain::CalcularDigitoProcedimento; callers split the result with left(9) and right(1).
    return domain::CalcularDigitoProcedimento(QStringLiteral("03011%1").arg(p, 4, 10, QLatin1Char('0')));
}
// Six-digit occupation codes: j = 0 gives "223500", j = 59 gives "223913".
QString cbo(int j) { return QString::number(223500 + j * 7); }
QString cid(int j)
{
    // A letter from A to T by j % 20 and three digits from j / 20; for j below 300 the digits stay
    // below 1000 and every code is distinct: j = 21 gives "B037", j = 299 gives "T518".
    return QString(QChar(char16_t(u'A' + j % 20)))
           + QStringLiteral("%1").arg((j / 20) * 37 % 1000, 3, 10, QLatin1Char('0'));
}
// Team t belongs to establishment t % 10.
QString ine(int t) { return QStringLiteral("%1").arg(1900000 + t * 37, 10, 10, QLatin1Char('0')); }
// Eight digits, t + 1: team 23 gives "00000024".
QString sequencia(int t) { return QStringLiteral("%1").arg(t + 1, 8, 10, QLatin1Char('0')); }
// Four digits, the team's place within its establishment: teams 0..9 get "0001", team 23 gets
// "0003". Together with sequencia it forms the 12-character CO_EQUIPE of the actions.
QString area(int t) { return QStringLiteral("%1").arg(t / kEstabelecimentos + 1, 4, 10, QLatin1Char('0')); }

// Up to 30 characters; some longer ones are cut.
QString nomeDe(int i)
{
    // i = 0 gives "MARIA SILVA CONCEIÇÃO DOS OLIVEIRA" (34 characters), cut below to "MARIA SILVA
    // CONCEIÇÃO DOS OLIV"; the extra surname is added only when i % 5 == 0.
    QString n = de(kNomes, i) + u' ' + de(kSobrenomes, i / 7) + u' ' + de(kSobrenomes, i / 3 + 5);
    if (i % 5 == 0)
        n += QStringLiteral(" DOS ") + de(kSobrenomes, i / 11 + 2);
    // Every character in the lists is a single UTF-16 unit, so left(30) cuts at 30 letters.
    return n.left(30);
}

// Prepares "INSERT INTO T (A, B) VALUES (:A, :B)" once for a table and column list, then each call
// binds one row's values by position and executes. The values must come in the same order and
// count as the column names given to the constructor.
struct Insercao {
    Insercao(db::Connection &c, const QString &tabela, const QStringList &colunas)
        : s(c, QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                   .arg(tabela, colunas.join(QStringLiteral(", ")), colunas.join(QStringLiteral(", :"))))
    {
    }
    void operator()(std::initializer_list<QString> valores)
    {
        // Positions start at 0 and follow the initializer list, which lines up with the
        // placeholders because they were written in the column order.
        int i = 0;
        for (const QString &v : valores)
            s.bindAt(i++, v);
        s.execute();
    }
    db::Statement s;
};

// Every description the outputs look up.
void gravarReferencias(db::Connection &c)
{
    // One description per procedure for each of the seven competências, from the oldest (m = 6) to
    // kMes: 7 × 200 = 1,400 rows. PA_ID holds the nine digits and PA_DV the check digit; the " Nº"
    // suffix makes each description distinct before the cut to 60.
    Insercao pa(c, QStringLiteral("S_PA"),
                {QStringLiteral("PA_CMP"), QStringLiteral("PA_ID"), QStringLiteral("PA_DV"), QStringLiteral("PA_DC")});
    for (int m = kMesesAntes; m >= 0; --m)
        for (int p = 0; p < kProcedimentos; ++p) {
            const QString codigo = procedimento(p);
            pa({mesesAntes(m), codigo.left(9), codigo.right(1),
                (de(kAcoesTexto, p) + QStringLiteral(" Nº ") + QString::number(p + 1)).left(60)});
        }

    // Table "50" holds the 60 occupation codes that the actions' CO_CBO values name, each
    // described in at most 40 characters.
    Insercao cdn(c, QStringLiteral("S_CDN"),
                 {QStringLiteral("CDN_TB"), QStringLiteral("CDN_IT"), QStringLiteral("CDN_DSCR")});
    for (int j = 0; j < kCbos; ++j)
        cdn({QStringLiteral("50"), cbo(j), (de(kOcupacoes, j) + u' ' + QString::number(j + 1)).left(40)});
    // Fixed items of the other CDN tables, written as they stand after the occupations.
    static const char *const kItens[][3] = {
        {"28", "01", "ATENÇÃO BÁSICA"},
        {"28", "02", "SERVIÇO DE URGÊNCIA E EMERGÊNCIA"},
        {"28", "03", "INTERNAÇÃO HOSPITALAR"},
        {"28", "04", "ATENÇÃO ESPECIALIZADA"},
        {"28", "05", "INICIATIVA DO PACIENTE"},
        {"28", "06", "OUTROS"},
        {"29", "00", "PERMANÊNCIA"},
        {"29", "01", "ALTA CLÍNICA"},
        {"29", "02", "ALTA A PEDIDO"},
        {"29", "03", "ALTA POR ABANDONO"},
        {"29", "04", "INTERNAÇÃO HOSPITALAR"},
        {"29", "05", "ENCAMINHAMENTO A OUTRO SERVIÇO"},
        {"29", "06", "ÓBITO"},
        {"31", "010", "BRASILEIRO"},
        {"31", "020", "NATURALIZADO BRASILEIRO"},
        {"31", "021", "ARGENTINO"},
        {"54", "01", "BRANCA"},
        {"54", "02", "PRETA"},
        {"54", "03", "PARDA"},
        {"54", "04", "AMARELA"},
        {"54", "05", "INDÍGENA"},
        {"54", "99", "SEM INFORMAÇÃO"},
        {"58", "0001", "ACONÃ"},
        {"58", "0002", "AIKANÃ"},
        {"58", "0003", "AJURU"},
        {"59", "22", "EMAD - ATENÇÃO DOMICILIAR"},
        {"59", "23", "EMAP - APOIO À ATENÇÃO DOMICILIAR"},
    };
    for (const auto &item : kItens)
        cdn({tx(item[0]), tx(item[1]), tx(item[2])});

    // The six-digit code is stored split into its first two digits and the rest; lerCelulasPrevia
    // joins them back with CODUF || CODMUNIC.
    Insercao mun(c, QStringLiteral("CADMUN"),
                 {QStringLiteral("CODUF"), QStringLiteral("CODMUNIC"), QStringLiteral("NOME")});
    for (int m = 0; m < kMunicipios; ++m)
        mun({municipio6(m).left(2), municipio6(m).mid(2), de(kMunicipiosNomes, m)});

    // Every CID is valid from 201001 to 209912, a span that covers all generated competências.
    Insercao cids(
        c, QStringLiteral("S_CID"),
        {QStringLiteral("CD_COD"), QStringLiteral("CD_DESCR"), QStringLiteral("CMP_INI"), QStringLiteral("CMP_FIM")});
    for (int j = 0; j < kCids; ++j)
        cids({cid(j), (de(kDoencas, j) + u' ' + cid(j)).left(50), QStringLiteral("201001"), QStringLiteral("209912")});

    // Each competência's teams are found in its own import and in the one before.
    Insercao esf(c, QStringLiteral("S_EQESF"),
                 {QStringLiteral("ESF_CMP"), QStringLiteral("ESF_IBGE"), QStringLiteral("ESF_QUEX"),
                  QStringLiteral("ESF_SEQ"), QStringLiteral("ESF_AREA"), QStringLiteral("ESF_NOME"),
                  QStringLiteral("ESF_TIPO"), QStringLiteral("ESF_DT_VIGENCIA_INICIAL"),
                  QStringLiteral("ESF_DT_VIGENCIA_FINAL"), QStringLiteral("CO_INE")});
    // Eight competências (m = 7 down to 0), one more than the records use, each holding all 100
    // teams: 800 rows. Team t's ESF_QUEX is establishment t % 10 and its CO_INE is ine(t), the
    // same INE the actions carry.
    for (int m = kMesesAntes + 1; m >= 0; --m)
        for (int t = 0; t < kEstabelecimentos * kEquipesPorEstabelecimento; ++t) {
            const int e = t % kEstabelecimentos;
            esf({mesesAntes(m), municipio6(e), estabelecimento(e), sequencia(t), area(t),
                 (QStringLiteral("EMAD ") + de(kMunicipiosNomes, e) + u' ' + dd(t / kEstabelecimentos + 1)).left(60),
                 QStringLiteral("22"), QStringLiteral("20000101"), QStringLiteral("20991231"), ine(t)});
        }

    // The UPDATE has no WHERE, so it sets these header fields on every row of S_CTR; the name is
    // bound as a parameter because it holds non-ASCII text.
    c.execute(QStringLiteral("UPDATE S_CTR SET CTR_IBGE = '355030', CTR_NOME = :NOME, CTR_SIGL = 'SMS', "
                             "CTR_CGC = '46395000000139'"),
              {db::Param(QStringLiteral("NOME"), tx("SECRETARIA MUNICIPAL DE SAÚDE"))});
}

// Counts of what gerar wrote. registrosMes and registrosMesUmEstab count records of kMes only, for
// the mirror; acoes and acoesUmEstab count actions over all months, for the other outputs.
// "UmEstab" means establishment 0.
struct Gerado {
    int registros = 0, registrosMes = 0, registrosMesUmEstab = 0;
    qint64 acoes = 0, acoesUmEstab = 0;
};

// `registrosMes` records in the processing month, `registrosAntes` spread over
// the six months before; establishment i % 10; one patient in four by CPF.
Gerado gerar(db::Connection &c, int registrosMes, int registrosAntes)
{
    Gerado g;
    // The transaction is opened before the reference tables are written, so references, records
    // and actions are committed together.
    db::Work work(c);
    gravarReferencias(c);
    // 42 columns split on spaces; the values in h(...) below must follow this order one by one.
    Insercao h(c, QStringLiteral("S_QOX_AD"),
               QString::fromLatin1(
                   "NU_ATENDIMENTO DT_COMPETENCIA CO_QUEX_EXECUTANTE CO_CNS_PACIENTE CO_CPF_PACIENTE DT_INICIO "
                   "DT_MOVIMENTO TP_INSTRUMENTO NM_PACIENTE NO_PRONTUARIO SG_SEXO DT_NASC CO_MUNICIPIO "
                   "CO_NACIONALIDADE CO_RACA_COR CO_ETNIA NM_MAE NM_RESPONSAVEL DS_LOGRADOURO NO_LOGRADOURO "
                   "DS_COMPLEMENTO DS_BAIRRO CO_CDN_IT_LOGRADOURO CO_CEP NO_TEL_CEL NO_TEL_RES DT_FIM "
                   "CO_ORIGEM_PACIENTE CO_MOTIVO_SAIDA_PERMANENCIA CO_CARACT_ATENDIMENTO CO_CID_PRINCIPAL "
                   "CO_CID_CAUSAS CO_CID_SECUNDARIO1 CO_CID_SECUNDARIO2 CO_CID_SECUNDARIO3 FL_COB_EST_SAUDE_FAMILIA "
                   "CO_QUEX_ESF DT_REGISTRO CO_DESTINO_PACIENTE FL_ERRO FL_SITUACAO_RUA FL_USUARIO_DROGA")
                   .split(u' '));
    // 18 columns; the first seven repeat the record's key and patient identifiers, so each action
    // matches its record on the whole join key that juncao uses.
    Insercao a(c, QStringLiteral("S_QOX_AD_ACOES"),
               QString::fromLatin1("NU_ATENDIMENTO DT_COMPETENCIA CO_QUEX_EXECUTANTE CO_CNS_PACIENTE CO_CPF_PACIENTE "
                                   "DT_INICIO TP_INSTRUMENTO CO_EQUIPE CO_INE CO_ACAO CO_CID_PRINCIPAL DT_REALIZACAO "
                                   "NO_QUANTIDADE CO_SERVICO CO_CLASSIFICACAO CO_CNS_MEDICO CO_CBO FL_ERRO")
                   .split(u' '));
    QStringList profissionais;
    // Professional CNS seeds start at 500000, above every patient index at full scale.
    for (int k = 0; k < kProfissionais; ++k)
        profissionais << CnsDeTeste(500000 + k);
    const QString ad = QStringLiteral("AD");
    const int total = registrosMes + registrosAntes;
    for (int i = 0; i < total; ++i) {
        const int e = i % kEstabelecimentos;
        // The first registrosMes records fall in kMes; the rest cycle through the months 1..6
        // before it: i = registrosMes gives one month before, i = registrosMes + 5 six, i =
        // registrosMes + 6 one again.
        const QString mes = i < registrosMes ? kMes : mesesAntes(1 + (i - registrosMes) % kMesesAntes);
        // Numbers start at 100001 and grow with i, so no two records share a key.
        const QString numero = QString::number(100001 + i);
        const QString quex = estabelecimento(e);
        // Every fourth record (i = 0, 4, 8, …) identifies its patient by CPF only.
        const bool porCpf = i % 4 == 0;
        const QString cns = porCpf ? kCnsZero : CnsDeTeste(i);
        const QString cpf = porCpf ? CpfDeTeste(i) : kCpfZero;
        // Start day 01..10 of the record's month, so it lies before every action date below.
        const QString inicio = mes + dd(1 + i % 10);
        // The municipality changes every three records and cycles through the 20.
        const int m = (i / 3) % kMunicipios;
        // One record in three (i % 3 == 0) has no end date; those get exit reason "21" and
        // destination "00", the others end on day 28.
        const QString fim = i % 3 == 0 ? QString() : mes + QStringLiteral("28");
        // Odd records are covered, their CO_QUEX_ESF naming the next establishment (establishment
        // 9 wraps to 0); even records leave it blank.
        const bool coberto = i % 2 == 1;
        h({numero,
           mes,
           quex,
           cns,
           cpf,
           inicio,
           mes,
           ad,
           nomeDe(i),
           QString::number(200000 + i),
           i % 2 ? QStringLiteral("F") : QStringLiteral("M"),
           QString::number(1930 + i % 80) + dd(1 + i % 12) + dd(1 + i % 28),
           municipio6(m) + QString::number(m % 10),
           QStringLiteral("010"),
           dd(1 + i % 5),
           i % 5 == 4 ? QStringLiteral("%1").arg(1 + i % 3, 4, 10, QLatin1Char('0')) : QString(),
           nomeDe(i * 7 + 3),
           nomeDe(i * 11 + 5),
           de(kRuas, i),
           QString::number(1 + i % 2000),
           i % 3 == 0 ? QStringLiteral("APTO ") + QString::number(11 + i % 90) : QString(),
           de(kBairros, i / 5),
           QStringLiteral("081"),
           QStringLiteral("%1").arg(1000000 + (qint64(i) * 7919) % 98000000, 8, 10, QLatin1Char('0')),
           QStringLiteral("119%1").arg(10000000 + i % 89999999, 8, 10, QLatin1Char('0')),
           i % 2 ? QStringLiteral("113%1").arg(1000000 + i % 8999999, 7, 10, QLatin1Char('0')) : QString(),
           fim,
           dd(1 + i % 6),
           fim.isEmpty() ? QStringLiteral("21") : QStringLiteral("11"),
           QStringLiteral("01"),
           cid(i % kCids),
           cid((i * 7) % kCids),
           cid((i * 11) % kCids),
           i % 2 ? cid((i * 13) % kCids) : QString(),
           QString(),
           coberto ? QStringLiteral("S") : QStringLiteral("N"),
           coberto ? estabelecimento((e + 1) % kEstabelecimentos) : QString(),
           mes + QStringLiteral("05"),
           fim.isEmpty() ? QStringLiteral("00") : dd(1 + i % 6),
           i % 9 == 0 ? QStringLiteral("S") : QStringLiteral("N"),
           QStringLiteral("N"),
           QStringLiteral("N")});
        // Every ten records move to the next team of the same establishment: i = 23 gives e = 3
        // and t = 3 + 10 × 2 = 23, and t % 10 == e always holds.
        const int t = e + kEstabelecimentos * ((i / kEstabelecimentos) % kEquipesPorEstabelecimento);
        for (int k = 0; k < kAcoesPorRegistro; ++k) {
            // The six actions use professionals i, i + 17, i + 34, … modulo 80, and each
            // professional's CBO is prof % 60.
            const int prof = (i + k * 17) % kProfissionais;
            // Action dates are day 1 + i % 10 + 3k, at most 10 + 15 = 25, so they stay within the
            // month; the procedure index (i × 7 + k × 31) % 200 varies across the actions.
            a({numero, mes, quex, cns, cpf, inicio, ad, sequencia(t) + area(t), ine(t),
               procedimento((i * 7 + k * 31) % kProcedimentos), cid((i + k * 13) % kCids), mes + dd(1 + i % 10 + 3 * k),
               QString::number(1 + (i + k) % 4), QStringLiteral("113"),
               k % 2 ? QStringLiteral("003") : QStringLiteral("004"), profissionais[prof], cbo(prof % kCbos),
               QStringLiteral("N")});
        }
        ++g.registros;
        g.acoes += kAcoesPorRegistro;
        if (i < registrosMes)
            ++g.registrosMes;
        // Establishment 0's actions are counted over all months, its records only in kMes,
        // matching how the peak lines count each output.
        if (e == 0) {
            g.acoesUmEstab += kAcoesPorRegistro;
            if (i < registrosMes)
                ++g.registrosMesUmEstab;
        }
    }
    work.commit();
    // Runs after the commit, over every table the outputs and floors read.
    db::AtualizarEstatisticas(c, {QStringLiteral("S_QOX_AD"), QStringLiteral("S_QOX_AD_ACOES"),
                                  QStringLiteral("S_EQESF"), QStringLiteral("S_PA"), QStringLiteral("S_CID"),
                                  QStringLiteral("S_CDN"), QStringLiteral("CADMUN")});
    return g;
}

// ---- the statements of the floors ------------------------------------------

// Records joined to their actions on the whole key, as the outputs join them.
QString juncao()
{
    // Five key columns plus the patient condition that domain::JuncaoPaciente builds for the
    // aliases H and A. Both floors, the extract's statement and lerTabelas use this join, so they
    // read the rows the outputs read.
    return QStringLiteral(" FROM S_QOX_AD H JOIN S_QOX_AD_ACOES A ON A.NU_ATENDIMENTO = H.NU_ATENDIMENTO"
                          " AND A.DT_COMPETENCIA = H.DT_COMPETENCIA AND A.CO_QUEX_EXECUTANTE = H.CO_QUEX_EXECUTANTE"
                          " AND A.DT_INICIO = H.DT_INICIO AND A.TP_INSTRUMENTO = H.TP_INSTRUMENTO AND ")
           + domain::JuncaoPaciente(QStringLiteral("H"), QStringLiteral("A"));
}

// The list's text fields in the file's order.
const char *const kColunasTextoRelacao =
    "H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE, H.DT_INICIO, H.NM_PACIENTE, H.NO_PRONTUARIO, "
    "H.SG_SEXO, H.DT_NASC, H.CO_MUNICIPIO, H.CO_NACIONALIDADE, H.CO_RACA_COR, H.CO_ETNIA, H.NM_MAE, "
    "H.NM_RESPONSAVEL, H.DS_LOGRADOURO, H.NO_LOGRADOURO, H.DS_COMPLEMENTO, H.CO_CEP, H.NO_TEL_CEL, H.NO_TEL_RES, "
    "H.DT_FIM, H.CO_ORIGEM_PACIENTE, H.CO_MOTIVO_SAIDA_PERMANENCIA, H.CO_CARACT_ATENDIMENTO, H.CO_CID_PRINCIPAL, "
    "H.CO_CID_CAUSAS, H.FL_COB_EST_SAUDE_FAMILIA, H.CO_QUEX_ESF, H.CO_DESTINO_PACIENTE, H.FL_ERRO, A.CO_EQUIPE, "
    "A.CO_ACAO, A.CO_CID_PRINCIPAL, A.NO_QUANTIDADE, A.CO_SERVICO, A.CO_CLASSIFICACAO, A.CO_CNS_MEDICO, A.CO_CBO, "
    "A.DT_REALIZACAO, H.CO_CPF_PACIENTE";
// The list's sheet columns (the team by INE: every competência is recent).
const char *const kColunasPlanilhaRelacao =
    "H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE, H.CO_CPF_PACIENTE, H.DT_INICIO, H.NM_PACIENTE, "
    "H.NO_PRONTUARIO, H.SG_SEXO, H.DT_NASC, H.CO_MUNICIPIO, H.CO_NACIONALIDADE, H.CO_RACA_COR, H.CO_ETNIA, "
    "H.NM_MAE, H.NM_RESPONSAVEL, H.DS_LOGRADOURO, H.NO_LOGRADOURO, H.DS_COMPLEMENTO, H.CO_CEP, H.NO_TEL_CEL, "
    "H.NO_TEL_RES, H.DT_FIM, H.CO_ORIGEM_PACIENTE, H.CO_MOTIVO_SAIDA_PERMANENCIA, H.CO_CARACT_ATENDIMENTO, "
    "H.CO_CID_PRINCIPAL, H.CO_CID_CAUSAS, H.FL_COB_EST_SAUDE_FAMILIA, H.CO_QUEX_ESF, H.CO_DESTINO_PACIENTE, "
    "H.FL_ERRO, A.CO_INE, A.CO_ACAO, A.CO_CID_PRINCIPAL, A.NO_QUANTIDADE, A.CO_SERVICO, A.CO_CLASSIFICACAO, "
    "A.CO_CNS_MEDICO, A.CO_CBO, A.DT_REALIZACAO";
// Positions in kColunasPlanilhaRelacao of H.DT_INICIO (4), H.DT_NASC (8), H.DT_FIM (21) and
// A.DT_REALIZACAO (39); lerCelulasRelacao turns those values into DD/MM/YYYY text.
const int kDatasPlanilhaRelacao[] = {4, 8, 21, 39};

// `distintas`: the list's rows are its distinct actions, so its text floor
// reads them as the output's statement does.
QString sqlRelacao(const char *colunas, bool distintas = false)
{
    // Ordering starts with H.CO_CEP, the list's leading key; the sheet floor reads the plain form,
    // the text floor the DISTINCT form.
    return (distintas ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ")) + QString::fromLatin1(colunas)
           + juncao()
           + QStringLiteral(" WHERE H.TP_INSTRUMENTO = 'AD' ORDER BY H.CO_CEP, H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE,"
                            " H.CO_CNS_PACIENTE, H.CO_CPF_PACIENTE, H.DT_INICIO, A.DT_REALIZACAO, A.CO_ACAO,"
                            " A.CO_CNS_MEDICO, A.CO_CBO");
}

// The extract's columns, the processing month first.
enum ColPrevia {
    // Each enumerator is the zero-based position of a column in sqlPrevia's select list, so
    // lerCelulasPrevia reads the right values only while both keep the same order.
    pMovimento,
    pCns,
    pNascimento,
    pSexo,
    pMunicipio,
    pInicio,
    pFim,
    pRealizacao,
    pQuex,
    pAcao,
    pQuantidade,
    pCbo,
    pEquipe,
    pIne,
    pCidAcao,
    pCausas,
    pOrigem,
    pDestino,
    pCompetencia
};
QString sqlPrevia()
{
    // Ordering by DT_MOVIMENTO first keeps each month's rows together, which the per-month file
    // switching in pisoTexto and pisoPlanilha depends on.
    return QStringLiteral("SELECT H.DT_MOVIMENTO, H.CO_CNS_PACIENTE, H.DT_NASC, H.SG_SEXO, H.CO_MUNICIPIO, "
                          "H.DT_INICIO, H.DT_FIM, A.DT_REALIZACAO, H.CO_QUEX_EXECUTANTE, A.CO_ACAO, A.NO_QUANTIDADE, "
                          "A.CO_CBO, A.CO_EQUIPE, A.CO_INE, A.CO_CID_PRINCIPAL, H.CO_CID_CAUSAS, "
                          "H.CO_ORIGEM_PACIENTE, H.CO_DESTINO_PACIENTE, H.DT_COMPETENCIA")
           + juncao()
           + QStringLiteral(" WHERE H.TP_INSTRUMENTO = 'AD' AND H.DT_MOVIMENTO >= :MES ORDER BY H.DT_MOVIMENTO,"
                            " H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE, H.CO_CPF_PACIENTE,"
                            " H.DT_INICIO, A.DT_REALIZACAO, A.CO_ACAO, A.CO_CNS_MEDICO, A.CO_CBO");
}
// The lower bound is six months before kMes, so the extract spans the seven months gerar fills.
QList<db::Param> parametrosPrevia() { return {db::Param(QStringLiteral("MES"), mesesAntes(kMesesAntes))}; }

// ---- floors ------------------------------------------------------------------

// The text floor: the statement's values, each followed by ";", in
// Windows-1252 lines ending in CRLF; with `porMes`, a file for each value of
// the first column (which is not written).
double pisoTexto(db::Connection &c, const QString &sql, const QList<db::Param> &params, const QString &cabecalho,
                 const QString &prefixo, bool porMes, qint64 &linhas)
{
    // Timing covers executing the statement and writing every file, not the commit at the end.
    QElapsedTimer t;
    t.start();
    db::Statement s(c, sql);
    s.bind(params);
    s.execute();
    const int n = s.columnCount();
    // With porMes, column 0 names the file and is not written.
    const int primeira = porMes ? 1 : 0;
    QFile arquivo;
    QByteArray buffer;
    QString mes, texto;
    linhas = 0;
    // Writes what is left in the buffer and closes the file; when no file was opened (no rows, or
    // an open failure) it does nothing.
    auto fechar = [&] {
        if (!arquivo.isOpen())
            return;
        arquivo.write(buffer);
        buffer.clear();
        arquivo.close();
    };
    while (s.next()) {
        // A new file opens on the first row and whenever the month changes. The rows must be
        // ordered by that column: a month seen again would reopen its file with Truncate and lose
        // the earlier rows.
        if (!arquivo.isOpen() || (porMes && s.text(0) != mes)) {
            fechar();
            mes = s.text(0);
            // With porMes: prefixo ".../piso-previa-txt/" and month "202406" give
            // ".../piso-previa-txt/202406.txt"; without it, prefixo plus ".txt".
            arquivo.setFileName(prefixo + (porMes ? mes.trimmed() : QString()) + QStringLiteral(".txt"));
            // On failure the message is logged and reading stops; the rows counted so far stay in
            // linhas.
            if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                bench::linha(QStringLiteral("  the text floor could not write ") + arquivo.fileName());
                break;
            }
            // Each file begins with the header line in the same encoding and line ending as the
            // rows.
            buffer += win1252::encode(cabecalho);
            buffer += "\r\n";
        }
        texto.clear();
        // Every value is followed by ";", the last one too: values "A" and "B" give "A;B;".
        for (int i = primeira; i < n; ++i) {
            texto += s.text(i);
            texto += u';';
        }
        buffer += win1252::encode(texto);
        buffer += "\r\n";
        // Writing in 256 KiB blocks keeps the floor's memory bounded whatever the number of rows.
        if (buffer.size() >= 256 * 1024) {
            arquivo.write(buffer);
            buffer.clear();
        }
        ++linhas;
    }
    fechar();
    const double segundos = t.elapsed() / 1000.0;
    // Ends the read transaction outside the timing, as the outputs' wrappers below do.
    c.commit();
    return segundos;
}

// A sheet as the floor writes it: names in row 1, a number format per column
// (empty: none), the date columns (their values "YYYYMMDD").
struct Esquema {
    // Sheet name given to workbook_add_worksheet in each workbook.
    QString aba;
    // Parallel lists of the same length: the header of each column and its number format, an empty
    // format meaning none.
    QStringList nomes, formatos;
    // Columns whose values are "YYYYMMDD" and are written as dates rather than strings.
    QList<int> datas;
};

// Zero-padded number format shared by the list's columns 2 and 37 and the extract's column 0.
const QString kFmtCns = QStringLiteral("0000000000000_);(0000000000000)");

Esquema esquemaRelacao()
{
    // Columns 2 and 37 hold the patient and professional CNS and column 31 the INE in
    // kColunasPlanilhaRelacao; no column is a date because lerCelulasRelacao already writes dates
    // as text.
    Esquema e;
    e.aba = reports::NomeAbaRelacao(QStringLiteral("AD"));
    e.nomes = reports::ColunasPlanilhaRelacao(QStringLiteral("AD"), kMes);
    for (int i = 0; i < e.nomes.size(); ++i)
        e.formatos << QString();
    e.formatos[2] = kFmtCns;
    e.formatos[37] = kFmtCns;
    e.formatos[31] = QStringLiteral("000000000000_);(000000000000)");
    return e;
}

Esquema esquemaPrevia()
{
    // Indices count the cells after the month in lerCelulasPrevia: 0 CNS, 1 birth date, 3
    // municipality, 5 start, 7 action date, 10 establishment, 12 procedure, 15 CBO, 17 team, 23
    // origin, 24 destination. Column 6, the end date, is already text, so only 1, 5 and 7 are
    // dates.
    Esquema e;
    e.aba = QStringLiteral("Planilha de Atendimentos - AD");
    e.nomes = reports::ColunasPlanilhaPrevia();
    for (int i = 0; i < e.nomes.size(); ++i)
        e.formatos << QString();
    const QString dataFmt = QStringLiteral("dd/mm/yyyy");
    e.formatos[0] = kFmtCns;
    e.formatos[1] = dataFmt;
    e.formatos[3] = QStringLiteral("000000_);(000000)");
    e.formatos[5] = dataFmt;
    e.formatos[7] = QStringLiteral("dd/mm/yyyy_);(dd/mm/yyyy)");
    e.formatos[10] = QStringLiteral("0000000_);(0000000)");
    e.formatos[12] = QStringLiteral("0000000000_);(0000000000)");
    e.formatos[15] = QStringLiteral("000000_);(000000)");
    e.formatos[17] = QStringLiteral("000000000000_);(000000000000)");
    e.formatos[23] = QStringLiteral("00_);(00)");
    e.formatos[24] = QStringLiteral("00_);(00)");
    e.datas = {1, 5, 7};
    return e;
}

// The xlsx floor: libxlsxwriter in constant-memory mode writing cells held in
// memory; with `porMes`, a workbook for each value of the rows' first element
// (which is not a cell).
double pisoPlanilha(const Esquema &e, const QList<QStringList> &linhas, const QString &prefixo, bool porMes)
{
    QElapsedTimer t;
    t.start();
    const int n = int(e.nomes.size());
    const int primeira = porMes ? 1 : 0;
    // One flag per column, set for the schema's date columns.
    std::vector<char> ehData(size_t(n), 0);
    for (int col : e.datas)
        ehData[size_t(col)] = 1;
    // Formats belong to a workbook, so abrir fills this again for every new workbook.
    std::vector<lxw_format *> formatos(size_t(n), nullptr);
    lxw_workbook *livro = nullptr;
    lxw_worksheet *folha = nullptr;
    lxw_row_t r = 0;
    QString mes;
    bool ok = true;
    // workbook_close writes the file; any error only sets ok, and both handles are cleared so the
    // next abrir starts anew.
    auto fechar = [&] {
        if (livro && workbook_close(livro) != LXW_NO_ERROR)
            ok = false;
        livro = nullptr;
        folha = nullptr;
    };
    // In constant-memory mode libxlsxwriter flushes each row once a later row is written, so cells
    // must go in increasing row order, as the loop below writes them; zip64 lets large workbooks
    // be stored.
    auto abrir = [&](const QString &arquivo) {
        lxw_workbook_options opcoes{};
        opcoes.constant_memory = LXW_TRUE;
        opcoes.use_zip64 = LXW_TRUE;
        livro = workbook_new_opt(QFile::encodeName(arquivo).constData(), &opcoes);
        if (!livro)
            return false;
        folha = workbook_add_worksheet(livro, e.aba.toUtf8().constData());
        // Columns with the same format text share one lxw_format: the extract's columns 23 and 24
        // use a single one.
        QHash<QString, lxw_format *> porTexto;
        for (int i = 0; i < n; ++i) {
            formatos[size_t(i)] = nullptr;
            const QString &f = e.formatos.at(i);
            if (f.isEmpty())
                continue;
            lxw_format *&x = porTexto[f];
            if (!x) {
                x = workbook_add_format(livro);
                format_set_num_format(x, f.toUtf8().constData());
            }
            formatos[size_t(i)] = x;
        }
        // Header in row 0; data rows start at 1.
        for (int i = 0; i < n; ++i)
            worksheet_write_string(folha, 0, lxw_col_t(i), e.nomes.at(i).toUtf8().constData(), nullptr);
        r = 1;
        // A workbook whose worksheet could not be added counts as a failure, and the caller stops.
        return folha != nullptr;
    };
    for (const QStringList &l : linhas) {
        // A new workbook starts on the first row and whenever the first element changes, so the
        // rows must be grouped by it, as sqlPrevia's order leaves them.
        if (!livro || (porMes && l.at(0) != mes)) {
            fechar();
            mes = l.at(0);
            // With porMes: ".../piso-previa-xlsx/" and "202406" give
            // ".../piso-previa-xlsx/202406.xlsx".
            if (!abrir(prefixo + (porMes ? mes : QString()) + QStringLiteral(".xlsx"))) {
                ok = false;
                break;
            }
        }
        for (int i = 0; i < n; ++i) {
            // Cell i reads element i + primeira, skipping the month when porMes is set.
            const QString &v = l.at(i + primeira);
            lxw_format *f = formatos[size_t(i)];
            // An empty value writes a blank only where the column has a format; otherwise the cell
            // is not written.
            if (v.isEmpty()) {
                if (f)
                    worksheet_write_blank(folha, r, lxw_col_t(i), f);
            } else if (ehData[size_t(i)]) {
                // "20240605" gives 2024, 6 and 5, with the time fields left at zero.
                lxw_datetime d{};
                d.year = QStringView(v).mid(0, 4).toInt();
                d.month = QStringView(v).mid(4, 2).toInt();
                d.day = QStringView(v).mid(6, 2).toInt();
                worksheet_write_datetime(folha, r, lxw_col_t(i), &d, f);
            } else {
                // Other values, digit codes included, are written as strings with the column's
                // format.
                worksheet_write_string(folha, r, lxw_col_t(i), v.toUtf8().constData(), f);
            }
        }
        ++r;
    }
    fechar();
    // A failure is only logged; the time is still returned and recorded.
    if (!ok)
        bench::linha(QStringLiteral("  the xlsx floor failed writing ") + prefixo);
    return t.elapsed() / 1000.0;
}

// The list's sheet cells, read once by one plain statement.
QList<QStringList> lerCelulasRelacao(db::Connection &c)
{
    // Reads every joined row without DISTINCT, so the floor may hold more rows than the list;
    // relatar prints both counts.
    QList<QStringList> out;
    db::Statement s(c, sqlRelacao(kColunasPlanilhaRelacao));
    s.execute();
    const int n = s.columnCount();
    while (s.next()) {
        QStringList l;
        l.reserve(n);
        for (int i = 0; i < n; ++i)
            l << s.text(i).trimmed();
        // Dates are converted here, outside the floor's timing, which then only writes.
        for (int i : kDatasPlanilhaRelacao)
            l[i] = diaMesAno(l[i]);
        out.append(l);
    }
    c.commit();
    return out;
}

// Maps trimmed column 0 to trimmed column 1. On a repeated key QHash::insert keeps the last row
// read: with ORDER BY PA_CMP the latest competência's description wins, and each INE's eight team
// rows collapse into one entry.
QHash<QString, QString> mapa(db::Connection &c, const QString &sql, bool maiusculas = false)
{
    QHash<QString, QString> out;
    db::Statement s(c, sql);
    s.execute();
    while (s.next()) {
        const QString v = s.text(1).trimmed();
        out.insert(s.text(0).trimmed(), maiusculas ? v.toUpper() : v);
    }
    return out;
}

// The extract's 25 cells of each row after its processing month, the
// descriptions looked up beforehand in memory.
QList<QStringList> lerCelulasPrevia(db::Connection &c)
{
    // All descriptions are loaded before the main statement, so each row needs only hash lookups.
    const QHash<QString, QString> municipios = mapa(c, QStringLiteral("SELECT CODUF || CODMUNIC, NOME FROM CADMUN"));
    const QHash<QString, QString> procedimentos =
        mapa(c, QStringLiteral("SELECT PA_ID, PA_DC FROM S_PA ORDER BY PA_CMP"));
    const QHash<QString, QString> cbos =
        mapa(c, QStringLiteral("SELECT CDN_IT, CDN_DSCR FROM S_CDN WHERE CDN_TB = '50'"));
    const QHash<QString, QString> cids = mapa(c, QStringLiteral("SELECT CD_COD, CD_DESCR FROM S_CID"));
    const QHash<QString, QString> equipes = mapa(c, QStringLiteral("SELECT CO_INE, ESF_NOME FROM S_EQESF"), true);
    QList<QStringList> out;
    db::Statement s(c, sqlPrevia());
    s.bind(parametrosPrevia());
    s.execute();
    while (s.next()) {
        // Trimmed text of the column at the enumerator's position in sqlPrevia.
        auto v = [&](ColPrevia col) { return s.text(col).trimmed(); };
        // The stored code has a seventh digit: "3510000" becomes "351000", the same key as
        // CADMUN's CODUF || CODMUNIC.
        const QString municipio = v(pMunicipio).left(6);
        // Padded to 12 so the slices below never run short; the team is reordered as area then
        // sequence: "000000240003" becomes "000300000024".
        const QString equipe = s.rawText(pEquipe).leftJustified(12, u' ');
        // 26 elements: the month, which names the workbook, and the 25 cells of esquemaPrevia.
        // Four cells are left empty, and the procedure is looked up by its first nine characters
        // because S_PA keys PA_ID without the check digit.
        out.append(QStringList{v(pMovimento),
                               v(pCns),
                               v(pNascimento),
                               v(pSexo),
                               municipio,
                               municipios.value(municipio),
                               v(pInicio),
                               diaMesAno(v(pFim)),
                               v(pRealizacao),
                               QString(),
                               QString(),
                               v(pQuex),
                               QString(),
                               v(pAcao),
                               procedimentos.value(v(pAcao).left(9)),
                               v(pQuantidade),
                               v(pCbo),
                               cbos.value(v(pCbo)),
                               (equipe.mid(8, 4) + equipe.left(8)).trimmed(),
                               equipes.value(v(pIne)),
                               v(pCidAcao),
                               cids.value(v(pCidAcao)),
                               v(pCausas),
                               cids.value(v(pCausas)),
                               v(pOrigem),
                               v(pDestino)});
    }
    // Ends the read transaction before the cells are used.
    c.commit();
    return out;
}

// Every row of a report's source, kept in memory.
QList<reports::Linha> lerLinhas(reports::FonteDeLinhas &fonte)
{
    // proxima refills the same Linha each time, and append stores a copy, so every row stays in
    // memory once the source is done.
    QList<reports::Linha> out;
    reports::Linha l;
    while (fonte.proxima(l))
        out.append(l);
    return out;
}

// The PDF floor: the texts of the report's page header, detail and
// sub-detail bands drawn where its elements place them, from rows in memory:
// no database, no measuring, no cutting, no rules or backgrounds.
double pisoPdf(const reports::Relatorio &r, const QList<reports::Linha> &linhas, const QString &arquivo)
{
    QElapsedTimer t;
    t.start();
    // setFullPage makes coordinates start at the paper's edge, so the margins are added by hand
    // below.
    QPrinter p(QPrinter::HighResolution);
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(arquivo);
    p.setFullPage(true);
    p.setPageSize(QPageSize(r.papel));
    p.setPageOrientation(r.orientacao);
    QPainter pintor(&p);
    // One font per role, built once; the painter switches font only when an element's role differs
    // from the last one drawn.
    QFont fontes[reports::kPapeis];
    for (int i = 0; i < reports::kPapeis; ++i)
        fontes[i] = reports::Fonte(reports::Papel(i));
    // Device units per millimetre: with logicalDpiY at 1200, one millimetre is about 47.2 units.
    const double mm = p.logicalDpiY() / 25.4;
    // Paper size in millimetres, transposed for landscape so height is the vertical extent.
    QSizeF folha = QPageSize(r.papel).size(QPageSize::Millimeter);
    if (r.orientacao == QPageLayout::Landscape)
        folha.transpose();
    const double x0 = r.margensMm.left() * mm;
    // Bottom limit of the printable area in device units; bands are not started below it.
    const double limite = (folha.height() - r.margensMm.bottom()) * mm;
    reports::Contexto ctx;
    int papel = -1;
    // Draws only text elements that have a text function and a non-empty result, each at the left
    // margin plus its left edge, with its baseline on its box's bottom edge.
    auto banda = [&](const reports::Banda &b, double y) {
        for (const reports::Elemento &e : b.elementos) {
            if (e.tipo != reports::Elemento::Tipo::Texto || !e.texto)
                continue;
            const QString texto = e.texto(ctx);
            if (texto.isEmpty())
                continue;
            if (int(e.papel) != papel) {
                papel = int(e.papel);
                pintor.setFont(fontes[papel]);
            }
            pintor.drawText(QPointF(x0 + e.mm.left() * mm, y + e.mm.bottom() * mm), texto);
        }
    };
    double y = 0;
    // Starts a new page except for the first, numbers it before drawing the page header so its
    // texts can read the number, and moves below the header.
    auto pagina = [&] {
        if (ctx.pagina > 0)
            p.newPage();
        ++ctx.pagina;
        y = r.margensMm.top() * mm;
        banda(r.cabecalhoPagina, y);
        y += r.cabecalhoPagina.alturaMm * mm;
    };
    pagina();
    for (const reports::Linha &l : linhas) {
        // Rows with nivel above zero use the sub-detail band, the others the detail band.
        const reports::Banda &b = l.nivel > 0 ? r.subDetalhe : r.detalhe;
        const double altura = b.alturaMm * mm;
        // A band that would cross the limit moves to a new page first; one taller than a whole
        // page is still drawn there.
        if (y + altura > limite)
            pagina();
        // Points at the row inside the list, which outlives the loop, so the element text
        // functions can read it.
        ctx.linha = &l;
        banda(b, y);
        y += altura;
        ++ctx.linhas;
    }
    // Ending the painter finishes the PDF file, and this is included in the timing.
    pintor.end();
    return t.elapsed() / 1000.0;
}

// ---- the outputs -------------------------------------------------------------

reports::FiltroAtendimentos filtro(const QString &quex)
{
    // The benchmark passes an empty quex for every establishment and establishment(0)'s code for
    // one.
    reports::FiltroAtendimentos f;
    f.instrumento = QStringLiteral("AD");
    f.movimento = kMes;
    f.quex = quex;
    return f;
}

// Times GravarRelacao alone; the commit and the failure message fall outside the timing, and the
// row count is taken even after a failure.
double gravarRelacao(db::Connection &c, reports::FormatoArquivo formato, const QString &arquivo, qint64 &linhas)
{
    QElapsedTimer t;
    t.start();
    const reports::ResultadoArquivo r = reports::GravarRelacao(c, filtro({}), formato, arquivo);
    const double segundos = t.elapsed() / 1000.0;
    c.commit();
    if (!r.concluido())
        bench::linha(QStringLiteral("  the list failed: ") + r.mensagem);
    linhas = r.linhas;
    return segundos;
}

// The extract into a fresh folder (no question about files that exist).
double gerarPrevia(db::Connection &c, base::Notifier &n, reports::FormatoArquivo formato, const QString &pasta,
                   qint64 &linhas, qsizetype &arquivos)
{
    // Folder removed and recreated before the timing starts, so GerarPrevia never finds existing
    // files to ask about.
    QDir(pasta).removeRecursively();
    QDir().mkpath(pasta);
    reports::FiltroPrevia f;
    f.movimento = kMes;
    QElapsedTimer t;
    t.start();
    const reports::ResultadoPrevia r = reports::GerarPrevia(c, n, f, pasta, formato);
    const double segundos = t.elapsed() / 1000.0;
    c.commit();
    if (!r.concluido())
        bench::linha(QStringLiteral("  the extract failed: ") + r.mensagem);
    linhas = 0;
    // Rows summed over all files the extract wrote; arquivos is how many there were.
    for (const reports::ArquivoPrevia &a : r.arquivos)
        linhas += a.linhas;
    arquivos = r.arquivos.size();
    return segundos;
}

// Starts at 1e99 so the first registrar sets both minima; each run's seconds are also kept as
// text, formatted by seg, for the log line.
struct Medida {
    double piso = 1e99, saida = 1e99;
    QStringList pisos, saidas;
    void registrar(double p, double s)
    {
        piso = std::min(piso, p);
        saida = std::min(saida, s);
        pisos << seg(p);
        saidas << seg(s);
    }
};

// Logs every run, then the ratio of the best output to the best floor; objetivo records a miss
// when that ratio exceeds meta. A 1.2 s floor and a 2.1 s output against goal 2 give 1.75 and
// pass.
void relatar(const QString &nome, const Medida &m, double meta, const QString &detalhe)
{
    bench::linha(QStringLiteral("  %1: floor %2 s; output %3 s (%4)")
                     .arg(nome, m.pisos.join(u' '), m.saidas.join(u' '), detalhe));
    bench::linha(
        QStringLiteral("%1: %2 of the floor (goal <= %3)").arg(nome).arg(razao(m.saida, m.piso), 0, 'f', 2).arg(meta));
    objetivo(m.saida <= meta * m.piso, nome + QStringLiteral(" is too slow"));
}

// Each child reads what the outputs read once before its peak is reset, so
// the engine's page cache holds the same for both sizes.
void lerTabelas(db::Connection &c)
{
    // Each count filters on a text column, so the engine reads the rows' values and not only their
    // number.
    const QString consultas[] = {
        QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD WHERE NM_PACIENTE <> ''"),
        QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD_ACOES WHERE CO_ACAO <> ''"),
        QStringLiteral("SELECT COUNT(*)") + juncao() + QStringLiteral(" WHERE H.TP_INSTRUMENTO = 'AD'"),
        QStringLiteral("SELECT COUNT(*) FROM S_PA WHERE PA_DC <> ''"),
        QStringLiteral("SELECT COUNT(*) FROM S_CDN WHERE CDN_DSCR <> ''"),
        QStringLiteral("SELECT COUNT(*) FROM CADMUN WHERE NOME <> ''"),
        QStringLiteral("SELECT COUNT(*) FROM S_CID WHERE CD_DESCR <> ''"),
        QStringLiteral("SELECT COUNT(*) FROM S_EQESF WHERE ESF_NOME <> ''"),
    };
    for (const QString &sql : consultas)
        c.scalar(sql);
}

// modo is the child's command-line mode, nome the label in the log lines.
struct Saida {
    const char *modo, *nome;
    bool espelho;  // counted in records, not rows
};
// Six outputs, each run twice as a child: for establishment 0 and for all.
const Saida kSaidas[] = {
    {"--pico-lista-txt", "list to text", false},     {"--pico-lista-xlsx", "list to xlsx", false},
    {"--pico-lista-pdf", "list to PDF", false},      {"--pico-espelho", "mirror to PDF", true},
    {"--pico-previa-txt", "extract to text", false}, {"--pico-previa-xlsx", "extract to xlsx", false},
};

}  // namespace

void MedirAtendimentos(const QString &pastaBase, double escala)
{
    // Scaled counts with floors: escala 1 gives 5,000 and 3,334 records; escala 0.001 gives 5 and
    // 3, raised to 50 and 34.
    const int registrosMes = std::max(50, int(5000 * escala));
    const int registrosAntes = std::max(34, int(3334 * escala));
    const QString casa = pastaBase + QStringLiteral("/attendance");
    Gerado g;
    {
        // The installation lives in this block, so it is disconnected and released before the
        // children open the same folder.
        TestHome inst(casa, kMes);
        db::Connection &c = inst.db();
        QElapsedTimer t;
        t.start();
        g = gerar(c, registrosMes, registrosAntes);
        bench::linha(QStringLiteral("generated %1 home-care records (%2 in %3) of %4 actions each, %5 actions, over %6 "
                                    "establishments in %7 s")
                         .arg(g.registros)
                         .arg(g.registrosMes)
                         .arg(kMes)
                         .arg(kAcoesPorRegistro)
                         .arg(g.acoes)
                         .arg(kEstabelecimentos)
                         .arg(seg(t.elapsed() / 1000.0)));

        // The list to xlsx.
        {
            // Cells are read once outside the loop, so the floor's time covers only writing.
            const QList<QStringList> celulas = lerCelulasRelacao(c);
            const Esquema esquema = esquemaRelacao();
            Medida m;
            qint64 linhas = 0;
            // Floor and output alternate three times, and relatar compares the best of each.
            for (int rep = 0; rep < 3; ++rep) {
                const double p = pisoPlanilha(esquema, celulas, casa + QStringLiteral("/piso-relacao"), false);
                m.registrar(p, gravarRelacao(c, reports::FormatoArquivo::Planilha,
                                             casa + QStringLiteral("/relacao.xlsx"), linhas));
            }
            relatar(QStringLiteral("list to xlsx"), m, 2,
                    QStringLiteral("%1 rows, the floor %2").arg(linhas).arg(celulas.size()));
        }

        // The list to text.
        {
            Medida m;
            qint64 linhas = 0, linhasPiso = 0;
            for (int rep = 0; rep < 3; ++rep) {
                // Unlike the sheet floor, this one runs the DISTINCT statement on every pass,
                // streaming from the database as the output does.
                const double p = pisoTexto(c, sqlRelacao(kColunasTextoRelacao, true), {},
                                           reports::CabecalhoTextoRelacao(QStringLiteral("AD")),
                                           casa + QStringLiteral("/piso-relacao"), false, linhasPiso);
                m.registrar(
                    p, gravarRelacao(c, reports::FormatoArquivo::Texto, casa + QStringLiteral("/relacao.txt"), linhas));
            }
            relatar(QStringLiteral("list to text"), m, 1.5,
                    QStringLiteral("%1 rows, the floor %2").arg(linhas).arg(linhasPiso));
        }

        // The list to PDF.
        {
            // The layout, with its header read from the database, is built once and shared by
            // floor and output.
            const reports::Relatorio r =
                reports::RelatorioRelacao(reports::LerCabecalhoRelacao(c, kMes), QStringLiteral("AD"));
            // The floor's rows come from the same source the output reads, read once outside the
            // timing.
            const QList<reports::Linha> textos = lerLinhas(*reports::FonteRelacao(c, filtro({})));
            c.commit();
            Medida m;
            qint64 paginas = 0, linhas = 0;
            for (int rep = 0; rep < 3; ++rep) {
                const double p = pisoPdf(r, textos, casa + QStringLiteral("/piso-relacao.pdf"));
                // The output's time includes creating its source and running its statement.
                t.restart();
                std::unique_ptr<reports::FonteDeLinhas> fonte = reports::FonteRelacao(c, filtro({}));
                const reports::ResultadoPdf pdf = reports::GravarPdf(r, *fonte, casa + QStringLiteral("/relacao.pdf"));
                m.registrar(p, t.elapsed() / 1000.0);
                c.commit();
                if (!pdf.concluido())
                    bench::linha(QStringLiteral("  the list failed: ") + pdf.mensagem);
                paginas = pdf.impressao.paginas;
                linhas = pdf.impressao.linhas;
            }
            relatar(QStringLiteral("list to PDF"), m, 3, QStringLiteral("%1 rows, %2 pages").arg(linhas).arg(paginas));
        }

        // The mirror of the processing month.
        {
            const reports::Relatorio r = reports::RelatorioEspelho(QStringLiteral("AD"));
            // The mirror's floor rows are read once from its own source, then the read transaction
            // is ended.
            const QList<reports::Linha> textos = lerLinhas(*reports::FonteEspelho(c, filtro({})));
            c.commit();
            Medida m;
            qint64 paginas = 0, registros = 0;
            for (int rep = 0; rep < 3; ++rep) {
                const double p = pisoPdf(r, textos, casa + QStringLiteral("/piso-espelho.pdf"));
                t.restart();
                std::unique_ptr<reports::LinhasEspelho> fonte = reports::FonteEspelho(c, filtro({}));
                const reports::ResultadoPdf pdf = reports::GravarPdf(r, *fonte, casa + QStringLiteral("/espelho.pdf"));
                m.registrar(p, t.elapsed() / 1000.0);
                c.commit();
                if (!pdf.concluido())
                    bench::linha(QStringLiteral("  the mirror failed: ") + pdf.mensagem);
                paginas = pdf.impressao.paginas;
                // Records are counted by the source after the PDF has consumed it.
                registros = fonte->registros();
            }
            relatar(QStringLiteral("mirror to PDF"), m, 3,
                    QStringLiteral("%1 records, %2 rows, %3 pages").arg(registros).arg(textos.size()).arg(paginas));
        }

        // The extract of the seven processing months.
        {
            Medida m;
            qint64 linhas = 0, linhasPiso = 0;
            qsizetype arquivos = 0;
            for (int rep = 0; rep < 3; ++rep) {
                // Recreated on every pass; files of the same month are truncated on reopening.
                const QString pastaPiso = casa + QStringLiteral("/piso-previa-txt");
                QDir().mkpath(pastaPiso);
                const double p = pisoTexto(c, sqlPrevia(), parametrosPrevia(), reports::CabecalhoTextoPrevia(),
                                           pastaPiso + QStringLiteral("/"), true, linhasPiso);
                // The folder is emptied inside gerarPrevia, so the installation's notifier is
                // never asked about existing files.
                m.registrar(p, gerarPrevia(c, inst.notifier, reports::FormatoArquivo::Texto,
                                           casa + QStringLiteral("/previa-txt"), linhas, arquivos));
            }
            relatar(QStringLiteral("extract to text"), m, 1.5,
                    QStringLiteral("%1 rows in %2 files, the floor %3").arg(linhas).arg(arquivos).arg(linhasPiso));
        }
        {
            // Each row carries its month first, so the floor runs with porMes and writes one
            // workbook per month.
            const QList<QStringList> celulas = lerCelulasPrevia(c);
            const Esquema esquema = esquemaPrevia();
            const QString pastaPiso = casa + QStringLiteral("/piso-previa-xlsx");
            QDir().mkpath(pastaPiso);
            Medida m;
            qint64 linhas = 0;
            qsizetype arquivos = 0;
            for (int rep = 0; rep < 3; ++rep) {
                const double p = pisoPlanilha(esquema, celulas, pastaPiso + QStringLiteral("/"), true);
                m.registrar(p, gerarPrevia(c, inst.notifier, reports::FormatoArquivo::Planilha,
                                           casa + QStringLiteral("/previa-xlsx"), linhas, arquivos));
            }
            relatar(QStringLiteral("extract to xlsx"), m, 2,
                    QStringLiteral("%1 rows in %2 files, the floor %3").arg(linhas).arg(arquivos).arg(celulas.size()));
        }
        // Disconnects before the children measure, so none of them shares the database with this
        // process.
        inst.dm->DesconectarBanco();
    }

    // Peak memory: one establishment (a tenth) against all of them.
    for (const Saida &s : kSaidas) {
        const QString modo = QString::fromLatin1(s.modo);
        // The small run covers establishment 0, a tenth of the rows; the empty code makes the
        // large run cover all.
        const Pico pequeno = medirPico({modo, casa, estabelecimento(0)});
        const Pico grande = medirPico({modo, casa, QString()});
        const QString unidade = s.espelho ? QStringLiteral("records") : QStringLiteral("rows");
        // The mirror counts kMes records, the others actions over all months: at full scale the
        // mirror's rows are 500 against 5,000.
        bench::linha(QStringLiteral("peak memory, %1: %2 MiB for %3 %4, %5 MiB for %6: %7 (goal <= 1.1)")
                         .arg(QString::fromLatin1(s.nome))
                         .arg(pequeno.mib, 0, 'f', 1)
                         .arg(s.espelho ? qint64(g.registrosMesUmEstab) : g.acoesUmEstab)
                         .arg(unidade)
                         .arg(grande.mib, 0, 'f', 1)
                         .arg(s.espelho ? qint64(g.registrosMes) : g.acoes)
                         .arg(razao(grande.mib, pequeno.mib), 0, 'f', 3));
        // A zero peak, reported by a failed child, fails the goal; otherwise 40.0 MiB small and
        // 43.0 MiB large give 1.075 and pass.
        objetivo(pequeno.mib > 0 && grande.mib > 0 && grande.mib <= 1.1 * pequeno.mib,
                 QString::fromLatin1(s.nome) + QStringLiteral(": the memory grows with the rows"));
    }
}

// A child: one output for one establishment (or all), its peak memory reported.
//   --pico-<output> home-folder [establishment]
int FilhoAtendimentos(const QStringList &args)
{
    // Element 0 is the program; value() gives an empty string for a missing element, so without an
    // establishment the output covers all of them.
    const QString modo = args.value(1), pasta = args.value(2), quex = args.value(3);
    bool ok = false;
    // Stays default-built when the mode is unknown, and is then reported with ok false.
    InicioPico inicio;
    NoBancoDaPasta(pasta, [&](db::Connection &c) {
        // Tables read before the peak is reset, so the page cache they fill is not counted in
        // either size.
        lerTabelas(c);
        const QString saida = pasta + QStringLiteral("/pico");
        if (modo == QLatin1String("--pico-lista-txt") || modo == QLatin1String("--pico-lista-xlsx")) {
            const bool planilha = modo.endsWith(QLatin1String("xlsx"));
            // Reset just before the output, after everything that does not grow with the rows.
            inicio = ZerarPico();
            ok = reports::GravarRelacao(c, filtro(quex),
                                        planilha ? reports::FormatoArquivo::Planilha : reports::FormatoArquivo::Texto,
                                        saida + (planilha ? QStringLiteral(".xlsx") : QStringLiteral(".txt")))
                     .concluido();
        } else if (modo == QLatin1String("--pico-lista-pdf")) {
            const reports::Relatorio r =
                reports::RelatorioRelacao(reports::LerCabecalhoRelacao(c, kMes), QStringLiteral("AD"));
            // The layout is built before the reset and the source after it, so only the source and
            // the PDF writing count.
            inicio = ZerarPico();
            std::unique_ptr<reports::FonteDeLinhas> fonte = reports::FonteRelacao(c, filtro(quex));
            ok = reports::GravarPdf(r, *fonte, saida + QStringLiteral(".pdf")).concluido();
        } else if (modo == QLatin1String("--pico-espelho")) {
            const reports::Relatorio r = reports::RelatorioEspelho(QStringLiteral("AD"));
            inicio = ZerarPico();
            std::unique_ptr<reports::LinhasEspelho> fonte = reports::FonteEspelho(c, filtro(quex));
            ok = reports::GravarPdf(r, *fonte, saida + QStringLiteral("-espelho.pdf")).concluido();
        } else if (modo == QLatin1String("--pico-previa-txt") || modo == QLatin1String("--pico-previa-xlsx")) {
            const bool planilha = modo.endsWith(QLatin1String("xlsx"));
            const QString destino = saida + QStringLiteral("-previa");
            // A fresh folder, as in gerarPrevia; the notifier answers yes to any question all the
            // same.
            QDir(destino).removeRecursively();
            QDir().mkpath(destino);
            base::RecordingNotifier n;
            n.fallback = base::Answer::Yes;
            reports::FiltroPrevia f;
            f.movimento = kMes;
            f.quex = quex;
            inicio = ZerarPico();
            ok = reports::GerarPrevia(c, n, f, destino,
                                      planilha ? reports::FormatoArquivo::Planilha : reports::FormatoArquivo::Texto)
                     .concluido();
        } else {
            bench::linha(QStringLiteral("unknown mode ") + modo);
        }
    });
    // Reported after NoBancoDaPasta returns, with ok false when the output failed or the mode was
    // unknown.
    InformarPico(inicio, ok);
    // The exit code is 0 in every case; success travels through InformarPico.
    return 0;
}

}  // namespace bench
