/*
 * Fills one database with a synthetic installation for the benchmarks. gravarReferencias writes,
 * in one transaction, four months of procedure rules, CIDs, coded tables, the installation's
 * municipalities and postal codes next to a national set, establishments and teams. It returns the
 * in-memory Tabelas that the next stage draws from. GeradorMovimento then creates whole
 * attendances until the current month holds the requested number of records. It writes earlier
 * months' records with an error mark, writes the records delivered with this month without one,
 * and breaks about 12% of those on purpose. GerarInstalacao runs the two stages in order and times
 * each one.
 */
#include "installation_generator.h"

#include "support/CareRecords.h"
#include "support/Documentos.h"

#include "core/db/Statement.h"
#include "core/domain/CareRecordStore.h"
#include "core/domain/ValueRules.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace bench {
namespace {

using domain::RegistroAcao;
using domain::RegistroAtendimento;

// An alias of kMesGerado; every competence below is counted back from it.
const QString &kMes = kMesGerado;
// Each generated record carries six actions.
constexpr int kAcoesPorRegistro = 6;

// Counts back in whole months from kMes through the domain rule, so the result is a YYYYMM text.
QString mesesAntes(int n) { return domain::SomarMesesCompetencia(kMes, -n); }
// "202406" gives 2024-06-01; records build their dates from this first day.
QDate primeiroDia(const QString &competencia)
{
    return QDate(competencia.left(4).toInt(), competencia.mid(4, 2).toInt(), 1);
}
QString ymd(const QDate &d) { return d.toString(QStringLiteral("yyyyMMdd")); }
QString competenciaDe(const QDate &d) { return d.toString(QStringLiteral("yyyyMM")); }

// ---- drawing ---------------------------------------------------------------

class Sorteio {
public:
    explicit Sorteio(quint64 semente) : m_g(semente) {}
    // The remainder of a 64-bit draw; n must be at least 1, and ate(10) yields 0..9.
    int ate(int n) { return int(m_g() % quint64(n)); }  // 0 .. n-1
    // Both ends are included: entre(2, 3) yields 2 or 3.
    int entre(int a, int b) { return a + ate(b - a + 1); }
    // Compares in millionths: chance(0.12) is true when the draw modulo 1000000 falls below
    // 120000.
    bool chance(double p) { return double(m_g() % 1000000) < p * 1e6; }
    QString digitos(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + ate(10));
        return s;
    }
    // Uniform pick of an element; the list must not be empty.
    template <class T> const T &um(const QList<T> &l) { return l[ate(int(l.size()))]; }

private:
    std::mt19937_64 m_g;
};

// ---- identifiers -------------------------------------------------------------

// Definitive CNS: the holder's eleven digits and their check part.
QString cnsDefinitivo(Sorteio &s)
{
    // The holder part is "1" or "2" followed by ten digits. Draws are repeated until CnsComPrefixo
    // returns a non-empty number.
    for (;;)
        if (const QString cns = CnsComPrefixo(QString::number(1 + s.ate(2)) + s.digitos(10)); !cns.isEmpty())
            return cns;
}

// Provisional CNS (first digit 7, 8 or 9): the last digit that closes the weighted sum.
QString cnsProvisorio(Sorteio &s)
{
    // A first digit of 7, 8 or 9 followed by thirteen digits. Draws are repeated until
    // CnsProvisorio accepts them and returns the number.
    for (;;)
        if (const QString cns = CnsProvisorio(QString::number(7 + s.ate(3)) + s.digitos(13)); !cns.isEmpty())
            return cns;
}

QString cpf(Sorteio &s) { return CpfComPrefixo(s.digitos(9)); }

QString estabelecimento(Sorteio &s)
{
    // A six-digit code from 100000..999999, closed by the weighted check digit with weights
    // 7,6,5,4,3,2.
    return domain::CalcularDigitoPesos(QString::number(s.entre(100000, 999999)), 6, QStringLiteral("765432"));
}

// State, year, '2', a sequence of seven and the check digit.
QString autorizacao(const QString &uf, int sequencia)
{
    // Twelve characters. With uf "35", kMes "202406" and sequence 5, the result is "35" + "24" +
    // "2" + "0000005" = "352420000005"; the check digit then makes thirteen.
    const QString doze = uf + kMes.mid(2, 2) + u'2' + QString::number(sequencia).rightJustified(7, u'0');
    return doze + domain::CalcularDigitoAutorizacao(doze);
}

// The same text with its last digit changed.
QString outroDigito(const QString &t)
{
    // Raises the last character by one modulo 10, so "1234" becomes "1235" and a final 9 becomes
    // 0. The text must end in a digit.
    return t.left(t.size() - 1) + QString::number((t.back().unicode() - u'0' + 1) % 10);
}

// ---- reference rows this installation's care needs ---------------------------

struct Ocupacao {
    const char *cbo, *descricao;
};
// Every CBO that the procedure lists below use. Each establishment gets one professional for each
// entry, and all of them are written to coded table 50.
const Ocupacao kOcupacoes[] = {
    // clang-format off
    {"225142", "MEDICO DA ESTRATEGIA DE SAUDE FAMILIA"}, {"225125", "MEDICO CLINICO"},
    {"225133", "MEDICO PSIQUIATRA"}, {"223505", "ENFERMEIRO"}, {"322205", "TECNICO DE ENFERMAGEM"},
    {"223605", "FISIOTERAPEUTA GERAL"}, {"223810", "FONOAUDIOLOGO"}, {"223710", "NUTRICIONISTA"},
    {"251510", "PSICOLOGO CLINICO"}, {"251605", "ASSISTENTE SOCIAL"}, {"223905", "TERAPEUTA OCUPACIONAL"},
    // clang-format on
    {"515105", "AGENTE COMUNITARIO DE SAUDE"},
};

// Procedures of the two instruments. Codes 030113xxx (home care) and
// 030114xxx (psychosocial care): forms the generated kit never draws.
struct ModeloProcedimento {
    const char *codigo, *descricao, *cbos;
    // Relative weight in procedimentoAd; a 0 keeps a procedure out of the weighted draw.
    int peso;  // how often a record uses it
    int idadeMinima = 0;
    // 'A' admits either sex; 'F' marks the one female-only procedure.
    char sexo = 'A';
    // Alternate-day procedures get quantity 1 per action and stored limits "C2" and 0 instead of
    // 31.
    bool diasAlternados = false;
    const char *cids = "";  // the CIDs it admits; empty: any
    // Sets whether a psychosocial attendance that uses it needs an authorization number.
    bool autorizacao = false;
};
// Fifteen entries, with weights summing to 111. falhar refers to some by index: 0 as the other
// instrument's procedure, 3 (CID-restricted), 11 (minimum age 60) and 14 (women only).
const ModeloProcedimento kProcedimentosAd[] = {
    {"030113001", "VISITA DOMICILIAR POR PROFISSIONAL DE NIVEL SUPERIOR",
     "225142 225125 223505 223605 223810 223710 251510 251605 223905", 30},
    {"030113002", "VISITA DOMICILIAR POR PROFISSIONAL DE NIVEL MEDIO", "322205", 20},
    {"030113003", "ATENDIMENTO MEDICO EM ATENCAO DOMICILIAR", "225142 225125", 10},
    {"030113004", "CURATIVO ESPECIAL EM ATENCAO DOMICILIAR", "223505 322205", 8, 0, 'A', true,
     "L890 L891 L892 L893 L899"},
    {"030113005", "ADMINISTRACAO DE MEDICAMENTOS EM ATENCAO DOMICILIAR", "223505 322205", 8},
    {"030113006", "FISIOTERAPIA EM ATENCAO DOMICILIAR", "223605", 8, 0, 'A', true, "I694 I698 G819 M545 S720 G200"},
    {"030113007", "ATENDIMENTO FONOAUDIOLOGICO EM ATENCAO DOMICILIAR", "223810", 3},
    {"030113008", "ACOMPANHAMENTO NUTRICIONAL EM ATENCAO DOMICILIAR", "223710", 3},
    {"030113009", "OXIGENOTERAPIA DOMICILIAR", "225142 225125 223505", 3},
    {"030113010", "SONDAGEM VESICAL EM ATENCAO DOMICILIAR", "223505", 2},
    {"030113011", "CUIDADOS PALIATIVOS EM ATENCAO DOMICILIAR", "225142 225125 223505 251510 251605", 3},
    {"030113012", "ASSISTENCIA DOMICILIAR A PESSOA IDOSA", "225142 225125 223505 322205 223605", 6, 60},
    {"030113013", "COLETA DE MATERIAL PARA EXAME LABORATORIAL EM DOMICILIO", "223505 322205", 3},
    {"030113014", "ORIENTACAO AO CUIDADOR EM ATENCAO DOMICILIAR", "223505 251605 223905", 3},
    {"030113015", "CONSULTA GINECOLOGICA EM ATENCAO DOMICILIAR", "225142 225125 223505", 1, 0, 'F'},
};
// Twelve entries. Indices 0-7 need no authorization, 8-10 do, and 11 has weight 0.
const ModeloProcedimento kProcedimentosPsi[] = {
    {"030114001", "ACOLHIMENTO INICIAL POR CENTRO DE ATENCAO PSICOSSOCIAL", "225133 251510 223505 251605", 10},
    {"030114002", "ATENDIMENTO INDIVIDUAL DE PACIENTE EM CAPS", "225133 251510 223505 223905", 30},
    {"030114003", "ATENDIMENTO EM GRUPO DE PACIENTE EM CAPS", "251510 223905 223505 251605", 20},
    {"030114004", "ATENDIMENTO FAMILIAR EM CAPS", "251510 251605", 10},
    {"030114005", "PRATICAS CORPORAIS EM CAPS", "223905 223605", 8},
    {"030114006", "PRATICAS EXPRESSIVAS E COMUNICATIVAS EM CAPS", "223905 251510", 8},
    {"030114007", "ATENCAO AS SITUACOES DE CRISE", "225133 223505 322205", 5},
    {"030114008", "ACOES DE REDUCAO DE DANOS", "251605 223505 322205", 5},
    {"030114009", "ACOLHIMENTO NOTURNO DE PACIENTE EM CAPS", "223505 322205 225133", 10, 0, 'A', false, "", true},
    {"030114010", "ACOLHIMENTO EM TERCEIRO TURNO DE PACIENTE EM CAPS", "223505 322205 225133", 5, 0, 'A', false, "",
     true},
    {"030114011", "ATENCAO EM UNIDADE DE ACOLHIMENTO", "251510 223505 322205", 5, 0, 'A', false, "", true},
    // No pair of it is listed: it goes with no other action.
    {"030114012", "MATRICIAMENTO DE EQUIPES DA ATENCAO BASICA", "225133 251510", 0},
};
// Index of the last psychosocial entry. It is left out of the stored pairs and out of every
// attendance's candidate procedures, so it appears only through the ParIncompativel fault.
constexpr int kPsiIncompativel = 11;

struct Procedimento {
    QString codigo;  // ten characters, with the check digit
    QStringList cbos, cids;
    int peso = 0, idadeMinima = 0;
    QString sexo;
    bool diasAlternados = false, autorizacao = false;
};

// Turns the static models into working entries. The nine-digit code gains its check digit (ten
// characters), and the space-separated CBO and CID texts become lists, empty when the text is
// empty.
QList<Procedimento> procedimentos(const ModeloProcedimento *m, int n)
{
    QList<Procedimento> out;
    for (int i = 0; i < n; ++i) {
        Procedimento p;
        p.codigo = domain::CalcularDigitoProcedimento(QString::fromLatin1(m[i].codigo));
        p.cbos = QString::fromLatin1(m[i].cbos).split(u' ', Qt::SkipEmptyParts);
        p.cids = QString::fromLatin1(m[i].cids).split(u' ', Qt::SkipEmptyParts);
        p.peso = m[i].peso;
        p.idadeMinima = m[i].idadeMinima;
        p.sexo = QString(QChar::fromLatin1(m[i].sexo));
        p.diasAlternados = m[i].diasAlternados;
        p.autorizacao = m[i].autorizacao;
        out.append(p);
    }
    return out;
}

struct Cid {
    const char *codigo, *descricao;
    // The character is stored as RESTRSEXO; it also decides which sex-specific list a CID joins.
    char restricao;  // 1 men only, 3 women only, 5 none
};
const Cid kCidsAd[] = {
    // clang-format off
    {"I694", "SEQUELAS DE ACIDENTE VASCULAR CEREBRAL", '5'}, {"I698", "SEQUELAS DE OUTRAS DOENCAS CEREBROVASCULARES", '5'},
    {"G309", "DOENCA DE ALZHEIMER NAO ESPECIFICADA", '5'},   {"G200", "DOENCA DE PARKINSON", '5'},
    {"G819", "HEMIPLEGIA NAO ESPECIFICADA", '5'},           {"J449", "DOENCA PULMONAR OBSTRUTIVA CRONICA", '5'},
    {"E149", "DIABETES MELLITUS SEM COMPLICACOES", '5'},     {"I500", "INSUFICIENCIA CARDIACA CONGESTIVA", '5'},
    {"N189", "DOENCA RENAL CRONICA", '5'},                   {"C349", "NEOPLASIA MALIGNA DOS PULMOES", '5'},
    {"C189", "NEOPLASIA MALIGNA DO COLON", '5'},             {"L890", "ULCERA DE DECUBITO ESTAGIO I", '5'},
    {"L891", "ULCERA DE DECUBITO ESTAGIO II", '5'},          {"L892", "ULCERA DE DECUBITO ESTAGIO III", '5'},
    {"L893", "ULCERA DE DECUBITO ESTAGIO IV", '5'},          {"L899", "ULCERA DE DECUBITO NAO ESPECIFICADA", '5'},
    {"M545", "DOR LOMBAR BAIXA", '5'},                       {"S720", "FRATURA DO COLO DO FEMUR", '5'},
    // clang-format on
};
const Cid kCidsPsi[] = {
    // clang-format off
    {"F200", "ESQUIZOFRENIA PARANOIDE", '5'},          {"F209", "ESQUIZOFRENIA NAO ESPECIFICADA", '5'},
    {"F319", "TRANSTORNO AFETIVO BIPOLAR", '5'},        {"F329", "EPISODIO DEPRESSIVO NAO ESPECIFICADO", '5'},
    {"F102", "TRANSTORNOS DEVIDOS AO USO DE ALCOOL", '5'}, {"F192", "TRANSTORNOS DEVIDOS AO USO DE DROGAS", '5'},
    {"F840", "AUTISMO INFANTIL", '5'},                  {"F412", "TRANSTORNO MISTO ANSIOSO E DEPRESSIVO", '5'},
    // clang-format on
    {"F431", "ESTADO DE STRESS POS-TRAUMATICO", '5'},
};
const Cid kCidsRestritos[] = {
    {"N400", "HIPERPLASIA DA PROSTATA", '1'},
    {"C619", "NEOPLASIA MALIGNA DA PROSTATA", '1'},
    {"C539", "NEOPLASIA MALIGNA DO COLO DO UTERO", '3'},
    {"N951", "ESTADOS DA MENOPAUSA E DO CLIMATERIO", '3'},
};
// Valid until the end of 2020 only.
const Cid kCidVencido = {"U049", "SINDROME RESPIRATORIA AGUDA GRAVE", '5'};

struct ItemCdn {
    const char *tabela, *item, *descricao;
};
// Rows for coded table S_CDN, grouped by table code. Origins drawn as 01..06 and 01..08 and
// destinations 01..06 fall inside tables 28, 62 and 29.
const ItemCdn kItensCdn[] = {
    // clang-format off
    {"28", "01", "ATENCAO BASICA"}, {"28", "02", "SERVICO DE URGENCIA E EMERGENCIA"},
    {"28", "03", "INTERNACAO HOSPITALAR"}, {"28", "04", "ATENCAO ESPECIALIZADA"},
    {"28", "05", "INICIATIVA DO PACIENTE"}, {"28", "06", "OUTROS"},
    {"29", "00", "PERMANENCIA"}, {"29", "01", "ALTA CLINICA"}, {"29", "02", "ALTA A PEDIDO"},
    {"29", "03", "ALTA POR ABANDONO"}, {"29", "04", "INTERNACAO HOSPITALAR"},
    {"29", "05", "ENCAMINHAMENTO A OUTRO SERVICO"}, {"29", "06", "OBITO"},
    {"62", "01", "DEMANDA ESPONTANEA"}, {"62", "02", "ATENCAO BASICA"}, {"62", "03", "SERVICO DE URGENCIA"},
    {"62", "04", "OUTRO CAPS"}, {"62", "05", "HOSPITAL GERAL"}, {"62", "06", "HOSPITAL PSIQUIATRICO"},
    {"62", "07", "SISTEMA DE JUSTICA"}, {"62", "08", "OUTROS"},
    {"63", "00", "PERMANENCIA"}, {"63", "01", "ALTA"}, {"63", "02", "ALTA A PEDIDO"}, {"63", "03", "ABANDONO"},
    {"63", "04", "TRANSFERENCIA PARA OUTRO CAPS"}, {"63", "05", "ENCAMINHAMENTO A ATENCAO BASICA"},
    // clang-format on
    {"63", "06", "OBITO"},
    // clang-format off
    {"61", "081", "RUA"}, {"61", "008", "AVENIDA"}, {"61", "100", "TRAVESSA"}, {"61", "031", "ESTRADA"},
    {"61", "065", "PRACA"}, {"61", "004", "ALAMEDA"}, {"61", "090", "RODOVIA"}, {"61", "014", "BECO"},
    {"61", "054", "LADEIRA"}, {"61", "073", "VIELA"},
    {"31", "010", "BRASILEIRO"}, {"31", "020", "NATURALIZADO BRASILEIRO"}, {"31", "021", "ARGENTINO"},
    {"31", "023", "BOLIVIANO"}, {"31", "025", "PARAGUAIO"}, {"31", "026", "URUGUAIO"}, {"31", "035", "PORTUGUES"},
    {"31", "045", "VENEZUELANO"}, {"31", "050", "HAITIANO"},
    // clang-format on
};
// Table-31 items other than "010", which paciente() gives to 97% of the patients.
const char *const kNacionalidadesEstrangeiras[] = {"020", "021", "023", "025", "026", "035", "045", "050"};
// Repeated entries weight the draw: RUA comes up 3 times in 9 and AVENIDA 2 in 9.
// kNomesTipoLogradouro is read at the same index.
const char *const kTiposLogradouro[] = {"081", "081", "081", "008", "008", "100", "031", "065", "004"};
const char *const kNomesTipoLogradouro[] = {"RUA",      "RUA",     "RUA",   "AVENIDA", "AVENIDA",
                                            "TRAVESSA", "ESTRADA", "PRACA", "ALAMEDA"};

const char *const kNomes[] = {"MARIA",     "JOSÉ",   "ANA",       "JOÃO",   "ANTÔNIO",  "FRANCISCA",
                              "CARLOS",    "PAULO",  "LÚCIA",     "PEDRO",  "RAIMUNDA", "SEBASTIÃO",
                              "TEREZINHA", "MANOEL", "CONCEIÇÃO", "JOSEFA", "LUIZ",     "ADRIANA",
                              "MARCOS",    "ROSA",   "BENEDITO",  "SÔNIA",  "GERALDO",  "IRENE"};
const char *const kSobrenomes[] = {"SILVA",   "SANTOS",     "OLIVEIRA", "SOUZA",   "RODRIGUES", "FERREIRA",
                                   "ALVES",   "PEREIRA",    "LIMA",     "GOMES",   "COSTA",     "RIBEIRO",
                                   "MARTINS", "CARVALHO",   "ARAÚJO",   "MELO",    "BARBOSA",   "ROCHA",
                                   "DIAS",    "NASCIMENTO", "MOREIRA",  "ASSUNÇÃO"};
const char *const kLogradouros[] = {"DAS FLORES",         "SÃO JOÃO",    "BRASIL",   "SETE DE SETEMBRO", "TIRADENTES",
                                    "DOM PEDRO II",       "DAS ACÁCIAS", "PARANÁ",   "SANTOS DUMONT",    "DA CONCEIÇÃO",
                                    "QUINZE DE NOVEMBRO", "JOÃO PESSOA", "DOS IPÊS", "BELA VISTA"};
const char *const kBairros[] = {"CENTRO",          "JARDIM AMÉRICA", "VILA NOVA",         "SÃO CRISTÓVÃO",
                                "BOA VISTA",       "SANTA LUZIA",    "PARQUE INDUSTRIAL", "CONJUNTO HABITACIONAL",
                                "JARDIM PAULISTA", "VILA SÃO JOSÉ"};
// Picks a random entry of a fixed array; the array's size comes from the template parameter N.
template <size_t N> QString um(Sorteio &s, const char *const (&lista)[N])
{
    return QString::fromUtf8(lista[s.ate(int(N))]);
}

struct Municipio {
    // ibge6 is the state code plus four digits, used in team rows; ibge7 adds one more digit and
    // goes into postal-code rows and patient records.
    QString uf, ibge6, ibge7;
    QStringList ceps;
};

struct Estabelecimento {
    QString codigo;
    int municipio = 0;
    bool psi = false;                   // a psychosocial care centre; else a home-care base
    // Ten-character team codes. They are left empty for psychosocial centres, which have no teams.
    QStringList ines;                   // its home-care teams
    QHash<QString, QString> cnsPorCbo;  // one professional of each occupation
    // Incremented for each new attendance, so attendance numbers are unique within one
    // establishment, not across establishments.
    int numeros = 0;                    // attendance numbers drawn this year
};

struct Tabelas {
    QList<Municipio> municipios;
    QList<Estabelecimento> estabelecimentos;
    // Indices into estabelecimentos, split by kind, so an attendance draws an establishment of its
    // own instrument.
    QList<int> estabelecimentosAd, estabelecimentosPsi;
    QList<Procedimento> ad, psi;
    QStringList cidsAd, cidsPsi, cidsMasculinos, cidsFemininos;
    QStringList etnias, unidadesEsf;
    // Sum of the home-care weights (111), the range of procedimentoAd's draw.
    int totalPesoAd = 0;
};

// Rows for the four months the kit covers (M-3..M).
QStringList mesesDoKit() { return {mesesAntes(3), mesesAntes(2), mesesAntes(1), kMes}; }

struct Insercao {
    // Builds the INSERT from the column names: table T with columns {A, B} gives "INSERT INTO T
    // (A, B) VALUES (:A, :B)".
    Insercao(db::Connection &c, const QString &tabela, const QStringList &colunas)
        : s(c, QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                   .arg(tabela, colunas.join(QStringLiteral(", ")), colunas.join(QStringLiteral(", :"))))
    {
    }
    // Values are bound by position, in list order, so each call must give them in the same order
    // as the column list.
    void operator()(std::initializer_list<db::Value> valores)
    {
        int i = 0;
        for (const db::Value &v : valores)
            s.bindAt(i++, v);
        s.execute();
        ++linhas;
    }
    db::Statement s;
    qint64 linhas = 0;
};

QString tx(const char *t) { return QString::fromUtf8(t); }

// The installation's reference rows over the imported kit, and national
// postal codes and teams of real size. `fator` multiplies the installation
// (municipalities, establishments, patients); `escala` the national tables.
Tabelas gravarReferencias(db::Connection &c, int fator, double escala, qint64 &linhas)
{
    // Fixed seed 7: the reference rows and the in-memory lists are the same for equal fator and
    // escala.
    Sorteio s(7);
    Tabelas t;
    t.ad = procedimentos(kProcedimentosAd, int(std::size(kProcedimentosAd)));
    t.psi = procedimentos(kProcedimentosPsi, int(std::size(kProcedimentosPsi)));
    for (const Procedimento &p : t.ad)
        t.totalPesoAd += p.peso;
    // One transaction around every reference row, committed just before the statistics update.
    db::Work work(c);

    // Procedures, their services, occupations, CID lists and psychosocial pairs.
    Insercao pa(c, QStringLiteral("S_PA"),
                {QStringLiteral("PA_CMP"), QStringLiteral("PA_ID"), QStringLiteral("PA_DV"), QStringLiteral("PA_TOTAL"),
                 QStringLiteral("PA_DC"), QStringLiteral("PA_RUB"), QStringLiteral("PA_TPCC"), QStringLiteral("PA_CPX"),
                 QStringLiteral("PA_CTF"), QStringLiteral("PA_DOC"), QStringLiteral("PA_IDADEMX"),
                 QStringLiteral("PA_IDADEMN"), QStringLiteral("PA_SEXO"), QStringLiteral("PA_QTDMAX"),
                 QStringLiteral("PA_CCMANAL"), QStringLiteral("PA_EXIGE_AUTORIZACAO"), QStringLiteral("PA_AUX")});
    Insercao srv(c, QStringLiteral("S_PASRV"),
                 {QStringLiteral("PASRV_CMP"), QStringLiteral("PASRV_PA"), QStringLiteral("PASRV_SRV"),
                  QStringLiteral("PASRV_CSF"), QStringLiteral("PASRV_AUX")});
    Insercao cbo(c, QStringLiteral("S_PACBO"),
                 {QStringLiteral("PACBO_CMP"), QStringLiteral("PACBO_PA"), QStringLiteral("PACBO_CBO"),
                  QStringLiteral("PACBO_AUX")});
    Insercao pacid(c, QStringLiteral("S_PACID"),
                   {QStringLiteral("PACID_CMP"), QStringLiteral("PACID_PA"), QStringLiteral("PACID_CID"),
                    QStringLiteral("PACID_PRIN"), QStringLiteral("PACID_AUX")});
    Insercao papa(c, QStringLiteral("S_PAPA"),
                  {QStringLiteral("PAPA_CMP"), QStringLiteral("PAPA_TRAT"), QStringLiteral("PAPA_PRINC"),
                   QStringLiteral("PAPA_SECUN"), QStringLiteral("PAPA_QTMAX"), QStringLiteral("PAPA_AUX")});
    // The seven document codes are cycled by procedure index (i % 7) for home-care procedures;
    // psychosocial ones all get "A".
    static const char *const documentosAd[] = {"5", "6", "7", "8", "9", "C", "E"};
    // For each of the four months: every procedure with its services, CBOs and CIDs. Then ordered
    // pairs within the free psychosocial procedures (0-7: 8 × 7 = 56) and within those needing
    // authorization (8-10: 3 × 2 = 6), 62 per month. Index 11 is paired with nothing.
    for (const QString &mes : mesesDoKit()) {
        for (int instr = 0; instr < 2; ++instr) {
            const bool psi = instr == 1;
            const QList<Procedimento> &lista = psi ? t.psi : t.ad;
            const ModeloProcedimento *modelos = psi ? kProcedimentosPsi : kProcedimentosAd;
            for (int i = 0; i < lista.size(); ++i) {
                const Procedimento &p = lista[i];
                const QString id = p.codigo.left(9);
                // The price is drawn as 500..9000 hundredths, 5.00..90.00. Alternate-day
                // procedures store 0 and "C2" where the others store 31 and two spaces.
                pa({mes, id, p.codigo.right(1), double(s.entre(500, 9000)) / 100, tx(modelos[i].descricao),
                    QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0001"),
                    psi ? QStringLiteral("A") : tx(documentosAd[i % 7]), qint64(130), qint64(p.idadeMinima), p.sexo,
                    qint64(p.diasAlternados ? 0 : 31), p.diasAlternados ? QStringLiteral("C2") : QStringLiteral("  "),
                    p.autorizacao ? QStringLiteral("S") : QStringLiteral("N"), QStringLiteral(" ")});
                if (psi) {
                    // Psychosocial procedures get service 115 with classes 001 and 002, and
                    // home-care ones service 113 with 003 and 004. These match the classifications
                    // and services that registro puts on each action.
                    for (const char *csf : {"001", "002"})
                        srv({mes, id, QStringLiteral("115"), tx(csf), QStringLiteral(" ")});
                } else {
                    for (const char *csf : {"003", "004"})
                        srv({mes, id, QStringLiteral("113"), tx(csf), QStringLiteral(" ")});
                }
                for (const QString &o : p.cbos)
                    cbo({mes, id, o, QStringLiteral(" ")});
                for (const QString &cid : p.cids)
                    pacid({mes, id, cid, QStringLiteral("S"), QStringLiteral(" ")});
            }
        }
        // Every pair within the free psychosocial procedures and within those
        // that need an authorization.
        for (int i = 0; i < t.psi.size(); ++i)
            for (int j = 0; j < t.psi.size(); ++j)
                if (i != j && i != kPsiIncompativel && j != kPsiIncompativel
                    && t.psi[i].autorizacao == t.psi[j].autorizacao)
                    papa({mes, QStringLiteral("01"), t.psi[i].codigo.left(9), t.psi[j].codigo.left(9),
                          QStringLiteral("0"), QStringLiteral(" ")});
    }

    // CIDs: these replace whatever the generated kit drew under the same codes.
    {
        // Each CID is deleted before its insert, so a code the kit already holds ends up with only
        // this row.
        db::Statement apagar(c, QStringLiteral("DELETE FROM S_CID WHERE CD_COD = :CD_COD"));
        Insercao cid(c, QStringLiteral("S_CID"),
                     {QStringLiteral("CD_COD"), QStringLiteral("CD_DESCR"), QStringLiteral("RESTRSEXO"),
                      QStringLiteral("CMP_INI"), QStringLiteral("CMP_FIM"), QStringLiteral("CID_AUX")});
        // A null list writes the row without offering the code to any drawing list.
        auto gravar = [&](const Cid &k, const char *fim, QStringList *lista) {
            apagar.bindAt(0, tx(k.codigo));
            apagar.execute();
            cid({tx(k.codigo), tx(k.descricao), QString(QChar::fromLatin1(k.restricao)), QStringLiteral("201001"),
                 tx(fim), QStringLiteral(" ")});
            if (lista)
                lista->append(tx(k.codigo));
        };
        for (const Cid &k : kCidsAd)
            gravar(k, "999999", &t.cidsAd);
        for (const Cid &k : kCidsPsi)
            gravar(k, "999999", &t.cidsPsi);
        for (const Cid &k : kCidsRestritos)
            gravar(k, "999999", k.restricao == '1' ? &t.cidsMasculinos : &t.cidsFemininos);
        // The only row whose end competence is not 999999.
        gravar(kCidVencido, "202012", nullptr);
        linhas += cid.linhas;
    }

    // Coded tables: origins, destinations, street types, nationalities,
    // occupations, ethnicities.
    {
        Insercao cdn(c, QStringLiteral("S_CDN"),
                     {QStringLiteral("CDN_TB"), QStringLiteral("CDN_IT"), QStringLiteral("CDN_DSCR"),
                      QStringLiteral("CDN_AUX")});
        for (const ItemCdn &i : kItensCdn)
            cdn({tx(i.tabela), tx(i.item), tx(i.descricao), QStringLiteral(" ")});
        for (const Ocupacao &o : kOcupacoes)
            cdn({QStringLiteral("50"), tx(o.cbo), tx(o.descricao), QStringLiteral(" ")});
        // 250 ethnicities, "0001" to "0250", in table 58; paciente() draws from the same list.
        for (int e = 1; e <= 250; ++e) {
            const QString item = QString::number(e).rightJustified(4, u'0');
            t.etnias << item;
            cdn({QStringLiteral("58"), item, QStringLiteral("ETNIA ") + item, QStringLiteral(" ")});
        }
        linhas += cdn.linhas;
    }

    // Municipalities of the installation and their postal codes ("9" and the
    // municipality's number: the national ones below stay under 90000000).
    static const char *const ufs[] = {"35", "31", "33", "29", "41", "43", "26", "23"};
    // Installation codes start with 9. The national loop's codes stay below 90000000, so the two
    // sets cannot meet.
    Insercao cep(c, QStringLiteral("S_CEP"),
                 {QStringLiteral("CO_CEP"), QStringLiteral("CO_IBGE"), QStringLiteral("SG_UF")});
    // 6 × fator municipalities, cycling through the eight state codes: municipality 8 reuses the
    // first.
    for (int m = 0; m < 6 * fator; ++m) {
        Municipio mun;
        mun.uf = tx(ufs[m % 8]);
        // (m * 37) % 8999 + 1000 keeps four digits (1000..9998): m = 1 gives 1037, so ibge6 is
        // "311037" and ibge7 "3110371".
        mun.ibge6 = mun.uf + QString::number(1000 + m * 37 % 8999).rightJustified(4, u'0');
        mun.ibge7 = mun.ibge6 + QString::number(m % 10);
        for (int k = 0; k < 400; ++k) {
            // '9', the municipality number in four digits, then an odd three-digit number: m = 1,
            // k = 0 gives "90001001". 400 codes per municipality, ending at 799.
            const QString codigo =
                u'9' + QString::number(m).rightJustified(4, u'0') + QString::number(k * 2 + 1).rightJustified(3, u'0');
            mun.ceps << codigo;
            cep({codigo, mun.ibge7, QStringLiteral("SP")});
        }
        t.municipios << mun;
    }
    for (qint64 i = 0, n = qint64(1000000 * escala); i < n; ++i) {
        // 7919 is prime to 80,000,000: distinct codes, in no order.
        const qint64 codigo = 10000000 + (i * 7919) % 80000000;
        // ((i % 5570) × 97) % 4200000 is at most 540193, so the codes run 1100000..1640193; i = 1
        // gives 1100097.
        cep({QString::number(codigo), QString::number(1100000 + i % 5570 * 97 % 4200000), QStringLiteral("MG")});
    }
    linhas += cep.linhas;

    // Establishments: home-care bases with two or three teams each, and
    // psychosocial care centres; one professional of every occupation.
    QSet<QString> codigos;
    // Draws check-digit codes until one is new. The 20 family-health units and all establishments
    // therefore never share a code.
    auto novoCodigo = [&] {
        QString k;
        do
            k = estabelecimento(s);
        while (codigos.contains(k));
        codigos.insert(k);
        return k;
    };
    for (int i = 0; i < 20; ++i)
        t.unidadesEsf << novoCodigo();
    // Home-care team codes count up from here, so the first is "0009000001".
    int ine = 9000000;
    // 24 × fator establishments, spread round-robin over the municipalities. Every fourth one (e %
    // 4 == 3) is psychosocial, which gives 6 × fator of them and 18 × fator home-care bases.
    for (int e = 0; e < 24 * fator; ++e) {
        Estabelecimento est;
        est.codigo = novoCodigo();
        est.municipio = e % int(t.municipios.size());
        est.psi = e % 4 == 3;
        if (!est.psi)
            for (int k = s.entre(2, 3); k > 0; --k)
                est.ines << QString::number(++ine).rightJustified(10, u'0');
        for (const Ocupacao &o : kOcupacoes)
            est.cnsPorCbo.insert(tx(o.cbo), cnsDefinitivo(s));
        (est.psi ? t.estabelecimentosPsi : t.estabelecimentosAd) << int(t.estabelecimentos.size());
        t.estabelecimentos << est;
    }

    // Teams: the whole country's (as the monthly team file brings them, four
    // months kept), the installation's home-care teams and one support team
    // per municipality.
    Insercao eq(c, QStringLiteral("S_EQESF"),
                {QStringLiteral("ESF_CMP"), QStringLiteral("ESF_IBGE"), QStringLiteral("ESF_QUEX"),
                 QStringLiteral("ESF_AREA"), QStringLiteral("ESF_SEQ"), QStringLiteral("ESF_NOME"),
                 QStringLiteral("ESF_TIPO"), QStringLiteral("ESF_DT_VIGENCIA_INICIAL"),
                 QStringLiteral("ESF_DT_VIGENCIA_FINAL"), QStringLiteral("CO_INE"), QStringLiteral("ESF_AUX")});
    // Team types for the national rows, weighted by repetition: "70" is drawn 4 times in 12.
    static const char *const tipos[] = {"70", "70", "70", "70", "71", "76", "16", "17", "22", "23", "46", "47"};
    const int nacionais = int(40000 * escala);
    for (const QString &mes : mesesDoKit()) {
        // Reseeded with the same value for each month, so all four months hold identical national
        // teams.
        Sorteio r(11);  // the same teams every month
        for (int i = 0; i < nacionais; ++i) {
            const QString quex = QString::number(r.entre(2000000, 9999999));
            eq({mes, QString::number(r.entre(110000, 539999)), quex, r.digitos(4), r.digitos(8),
                QStringLiteral("EQUIPE ") + QString::number(i), tx(tipos[r.ate(int(std::size(tipos)))]),
                QStringLiteral("2015") + QString::number(r.entre(1, 12)).rightJustified(2, u'0') + QStringLiteral("01"),
                QStringLiteral("20991231"), QString::number(1000000 + i).rightJustified(10, u'0'),
                QStringLiteral(" ")});
        }
        // Also reseeded for each month. The installation's teams, their closures and their drawn
        // fields repeat in every month.
        Sorteio p(12);
        for (const Estabelecimento &est : std::as_const(t.estabelecimentos)) {
            const Municipio &mun = t.municipios[est.municipio];
            for (const QString &codigo : est.ines) {
                // Now and then a team was closed in the middle of the month.
                const bool encerrada = p.ate(80) == 0;
                eq({mes, mun.ibge6, est.codigo, p.digitos(4), p.digitos(8), QStringLiteral("EMAD ") + codigo.right(4),
                    QStringLiteral("22"),
                    QStringLiteral("2019") + QString::number(p.entre(1, 12)).rightJustified(2, u'0')
                        + QStringLiteral("01"),
                    encerrada ? kMes + QStringLiteral("10") : QStringLiteral("20991231"), codigo, QStringLiteral(" ")});
            }
        }
        // One support team per municipality, attached to establishment m modulo the establishment
        // count, with codes counting from 0008000000.
        for (int m = 0; m < t.municipios.size(); ++m)
            eq({mes, t.municipios[m].ibge6, t.estabelecimentos[m % t.estabelecimentos.size()].codigo,
                QStringLiteral("0001"), QStringLiteral("00000001"), QStringLiteral("EMAP MUNICIPAL"),
                QStringLiteral("23"), QStringLiteral("20190101"), QStringLiteral("20991231"),
                QString::number(8000000 + m).rightJustified(10, u'0'), QStringLiteral(" ")});
    }

    // Authorization ranges of other states.
    Insercao faixa(c, QStringLiteral("S_FXJAVU"), {QStringLiteral("FX_INI"), QStringLiteral("FX_FIM")});
    // 50 ranges of 100000 numbers under prefix "1124": i = 1 covers "112400100000" to
    // "112400199999".
    for (int i = 0; i < 50; ++i)
        faixa({QStringLiteral("1124") + QString::number(i * 100000).rightJustified(8, u'0'),
               QStringLiteral("1124") + QString::number(i * 100000 + 99999).rightJustified(8, u'0')});

    work.commit();
    // Postal codes and teams come in through their imports, which leave the
    // index statistics current; here they went in by plain inserts.
    db::AtualizarEstatisticas(c, {QStringLiteral("S_CEP"), QStringLiteral("S_EQESF")});
    // CID, coded-table and postal-code rows were added to linhas earlier; this adds the rest.
    linhas += pa.linhas + srv.linhas + cbo.linhas + pacid.linhas + papa.linhas + eq.linhas + faixa.linhas;
    return t;
}

// ---- care records ------------------------------------------------------------

// What may be wrong with a record, each as an operator or an import gets it wrong.
enum class Falha {
    // clang-format off
    CnsInvalido, CpfInvalido, NomeVazio, SexoVazio, NascimentoPosterior, NacionalidadeDesconhecida, RacaSemInformacao,
    EtniaAusente, CepDesconhecido, MaeVazia, LogradouroVazio, SemTelefone, CaraterInvalido, TipoLogradouroDesconhecido,
    BairroVazio, OrigemDesconhecida, DestinoDesconhecido, FimAntesDaUltimaAcao, FimEmBranco, UnidadeEsfInvalida,
    CidCausaVencido, CidSecundarioDoOutroSexo, InicioPosterior, CidPrincipalVazio, SituacaoRuaVazia, DrogaSemNome,
    // clang-format on
    DrogaVazia,
    // clang-format off
    ServicoErrado, CnsProfissionalInvalido, CnsProfissionalDoPaciente, ProcedimentoDoOutroInstrumento, DigitoErrado,
    ProcedimentoDoOutroSexo, ProcedimentoDeOutraIdade, QuantidadeExcessiva, CboNaoAdmitido, CboDesconhecido,
    RealizacaoEmOutroMes, RealizacaoAntesDoInicio, RealizacaoAposOFim, CidDaAcaoForaDaLista, EquipeDesconhecida,
    LocalVazio, AutorizacaoAusente, AutorizacaoMalformada, AutorizacaoRepetida, ParIncompativel, SemAcoes,
    // clang-format on
};

// A fault and its relative weight in sortearFalha.
struct PesoFalha {
    Falha falha;
    int peso;
};
// Each fault appears once; the weights sum to 75, so CepDesconhecido, at 4, is drawn 4 times in
// 75.
const PesoFalha kFalhas[] = {
    // clang-format off
    {Falha::CnsInvalido, 3}, {Falha::CpfInvalido, 1}, {Falha::NomeVazio, 1}, {Falha::SexoVazio, 1},
    {Falha::NascimentoPosterior, 2}, {Falha::NacionalidadeDesconhecida, 1}, {Falha::RacaSemInformacao, 3},
    {Falha::EtniaAusente, 1}, {Falha::CepDesconhecido, 4}, {Falha::MaeVazia, 2}, {Falha::LogradouroVazio, 1},
    {Falha::SemTelefone, 3}, {Falha::CaraterInvalido, 1}, {Falha::TipoLogradouroDesconhecido, 1},
    {Falha::BairroVazio, 3}, {Falha::OrigemDesconhecida, 1}, {Falha::DestinoDesconhecido, 1},
    {Falha::FimAntesDaUltimaAcao, 2}, {Falha::FimEmBranco, 1}, {Falha::UnidadeEsfInvalida, 1},
    {Falha::CidCausaVencido, 1}, {Falha::CidSecundarioDoOutroSexo, 1}, {Falha::InicioPosterior, 1},
    {Falha::CidPrincipalVazio, 2}, {Falha::SituacaoRuaVazia, 1}, {Falha::DrogaSemNome, 2}, {Falha::DrogaVazia, 1},
    {Falha::ServicoErrado, 2}, {Falha::CnsProfissionalInvalido, 3}, {Falha::CnsProfissionalDoPaciente, 1},
    {Falha::ProcedimentoDoOutroInstrumento, 2}, {Falha::DigitoErrado, 1}, {Falha::ProcedimentoDoOutroSexo, 1},
    {Falha::ProcedimentoDeOutraIdade, 1}, {Falha::QuantidadeExcessiva, 2}, {Falha::CboNaoAdmitido, 3},
    {Falha::CboDesconhecido, 1}, {Falha::RealizacaoEmOutroMes, 3}, {Falha::RealizacaoAntesDoInicio, 1},
    {Falha::RealizacaoAposOFim, 1}, {Falha::CidDaAcaoForaDaLista, 1}, {Falha::EquipeDesconhecida, 2},
    {Falha::LocalVazio, 1}, {Falha::AutorizacaoAusente, 1}, {Falha::AutorizacaoMalformada, 1},
    {Falha::AutorizacaoRepetida, 1}, {Falha::ParIncompativel, 2}, {Falha::SemAcoes, 1},
    // clang-format on
};
// Chance that a record delivered with this month gets a fault; one in ten of those gets a second
// one.
constexpr double kChanceDeFalha = 0.12;

struct Paciente {
    // Both start zeroed; paciente() draws a real value for one of them on each pass of its loop.
    QString cns = domain::kCnsZerado, cpf = domain::kCpfZerado;
    QString nome, mae, sexo, nascimento, nacionalidade, raca, etnia, cep, municipio, logradouro, tipoLogradouro, numero,
        complemento, bairro, celular, residencial, email, prontuario;
    // Age in whole years at the attendance's start; it steers the minimum-age procedure and the
    // responsible person.
    int idadeAnos = 0;
};

// One attendance: a patient cared for by one establishment from one start
// date under one instrument; one record per work month it was active.
struct Atendimento {
    int estabelecimento = 0;
    bool psi = false;
    Paciente paciente;
    QString numero, inicio, origem, classificacao, ine, cid, cidSecundario, cidCausas, autorizacao, unidadeEsf;
    // Indices into Tabelas::psi, drawn so that any two of them form a stored pair.
    QList<int> procedimentos;  // psychosocial care: the few it uses
    // Only digitado records carry a registration date.
    bool autorizado = false, digitado = true;
};

struct Gerado {
    RegistroAtendimento r;
    QList<RegistroAcao> acoes;
    // Records of earlier months get "S" or "N"; a null here stores FL_ERRO as a null value.
    QString flErro;  // null for this month's records
};

// Header columns as stored, taken from the record's fields of the same name.
const std::pair<const char *, QString RegistroAtendimento::*> kColunasRegistro[] = {
    {"NU_ATENDIMENTO", &RegistroAtendimento::NU_ATENDIMENTO},
    {"DT_COMPETENCIA", &RegistroAtendimento::DT_COMPETENCIA},
    {"CO_QUEX_EXECUTANTE", &RegistroAtendimento::CO_QUEX_EXECUTANTE},
    {"CO_CNS_PACIENTE", &RegistroAtendimento::CO_CNS_PACIENTE},
    // clang-format off
    {"CO_CPF_PACIENTE", &RegistroAtendimento::CO_CPF_PACIENTE}, {"DT_INICIO", &RegistroAtendimento::DT_INICIO},
    {"DT_MOVIMENTO", &RegistroAtendimento::DT_MOVIMENTO}, {"NM_PACIENTE", &RegistroAtendimento::NM_PACIENTE},
    {"NO_PRONTUARIO", &RegistroAtendimento::NO_PRONTUARIO}, {"SG_SEXO", &RegistroAtendimento::SG_SEXO},
    {"DT_NASC", &RegistroAtendimento::DT_NASC}, {"CO_MUNICIPIO", &RegistroAtendimento::CO_MUNICIPIO},
    {"CO_NACIONALIDADE", &RegistroAtendimento::CO_NACIONALIDADE}, {"CO_RACA_COR", &RegistroAtendimento::CO_RACA_COR},
    {"CO_ETNIA", &RegistroAtendimento::CO_ETNIA}, {"NM_MAE", &RegistroAtendimento::NM_MAE},
    {"NM_RESPONSAVEL", &RegistroAtendimento::NM_RESPONSAVEL}, {"DS_LOGRADOURO", &RegistroAtendimento::DS_LOGRADOURO},
    {"NO_LOGRADOURO", &RegistroAtendimento::NO_LOGRADOURO}, {"DS_COMPLEMENTO", &RegistroAtendimento::DS_COMPLEMENTO},
    {"CO_CEP", &RegistroAtendimento::CO_CEP}, {"NO_TEL_CEL", &RegistroAtendimento::NO_TEL_CEL},
    {"NO_TEL_RES", &RegistroAtendimento::NO_TEL_RES}, {"DT_FIM", &RegistroAtendimento::DT_FIM},
    // clang-format on
    {"CO_ORIGEM_PACIENTE", &RegistroAtendimento::CO_ORIGEM_PACIENTE},
    {"CO_DESTINO_PACIENTE", &RegistroAtendimento::CO_DESTINO_PACIENTE},
    {"CO_MOTIVO_SAIDA_PERMANENCIA", &RegistroAtendimento::CO_MOTIVO_SAIDA_PERMANENCIA},
    {"CO_CARACT_ATENDIMENTO", &RegistroAtendimento::CO_CARACT_ATENDIMENTO},
    {"CO_CID_PRINCIPAL", &RegistroAtendimento::CO_CID_PRINCIPAL},
    {"CO_CID_CAUSAS", &RegistroAtendimento::CO_CID_CAUSAS},
    {"CO_CID_SECUNDARIO1", &RegistroAtendimento::CO_CID_SECUNDARIO1},
    {"CO_CID_SECUNDARIO2", &RegistroAtendimento::CO_CID_SECUNDARIO2},
    {"CO_CID_SECUNDARIO3", &RegistroAtendimento::CO_CID_SECUNDARIO3},
    {"FL_COB_EST_SAUDE_FAMILIA", &RegistroAtendimento::FL_COB_EST_SAUDE_FAMILIA},
    {"CO_QUEX_ESF", &RegistroAtendimento::CO_QUEX_ESF},
    {"DT_REGISTRO", &RegistroAtendimento::DT_REGISTRO},
    {"FL_SITUACAO_RUA", &RegistroAtendimento::FL_SITUACAO_RUA},
    {"FL_USUARIO_DROGA", &RegistroAtendimento::FL_USUARIO_DROGA},
    {"NO_AUTORIZACAO", &RegistroAtendimento::NO_AUTORIZACAO},
    {"DS_BAIRRO", &RegistroAtendimento::DS_BAIRRO},
    {"DS_EMAIL", &RegistroAtendimento::DS_EMAIL},
    {"CO_CDN_IT_LOGRADOURO", &RegistroAtendimento::CO_CDN_IT_LOGRADOURO},
    {"TP_INSTRUMENTO", &RegistroAtendimento::TP_INSTRUMENTO},
};
// Pointer-to-member table, so gravar copies every action field under its column name without
// listing them again.
const std::pair<const char *, QString RegistroAcao::*> kColunasAcao[] = {
    // clang-format off
    {"CO_ACAO", &RegistroAcao::CO_ACAO}, {"DT_REALIZACAO", &RegistroAcao::DT_REALIZACAO},
    {"NO_QUANTIDADE", &RegistroAcao::NO_QUANTIDADE}, {"CO_CID_PRINCIPAL", &RegistroAcao::CO_CID_PRINCIPAL},
    {"CO_CNS_MEDICO", &RegistroAcao::CO_CNS_MEDICO}, {"CO_CBO", &RegistroAcao::CO_CBO},
    {"CO_EQUIPE", &RegistroAcao::CO_EQUIPE}, {"FL_LOCAL_REALIZACAO", &RegistroAcao::FL_LOCAL_REALIZACAO},
    {"CO_SERVICO", &RegistroAcao::CO_SERVICO}, {"CO_CLASSIFICACAO", &RegistroAcao::CO_CLASSIFICACAO},
    // clang-format on
    {"CO_INE", &RegistroAcao::CO_INE},
};

// Builds the movement from seed 42 over the reference lists it shares by reference. It raises each
// establishment's attendance counter in those lists and sends every record to its recorder as it
// is made.
class GeradorMovimento {
public:
    // The fault weights are summed once here (75) as the range for sortearFalha.
    GeradorMovimento(db::Connection &c, Tabelas &t) : m_t(t), m_s(42), m_gravador(c)
    {
        int soma = 0;
        for (const PesoFalha &f : kFalhas)
            soma += f.peso;
        m_pesoFalhas = soma;
    }

    // Attendances until this month holds `registros` records.
    Movimento gerar(int registros)
    {
        // Whole attendances only. One attendance can add up to three counted records (late month,
        // this month, a conflicting copy), so the total can exceed the target by two. Earlier
        // months' records are not counted.
        while (m_m.registros < registros)
            atendimento();
        return m_m;
    }

private:
    QString nomeCompleto()
    {
        QString n = um(m_s, kNomes) + u' ' + um(m_s, kSobrenomes);
        if (m_s.chance(0.7))
            n += u' ' + um(m_s, kSobrenomes);
        // Names are cut to 30 characters; a 70% chance adds a second surname.
        return n.left(30);
    }

    Paciente paciente(const Estabelecimento &est, bool psi, const QDate &inicio)
    {
        Paciente p;
        // About 15% of patients are drawn a CPF and the rest a CNS, one in ten of those
        // provisional. The pair cns + cpf is redrawn until no earlier patient holds it.
        do {
            if (m_s.chance(0.15))
                p.cpf = cpf(m_s);
            else
                p.cns = m_s.chance(0.1) ? cnsProvisorio(m_s) : cnsDefinitivo(m_s);
        } while (m_documentos.contains(p.cns + p.cpf));
        m_documentos.insert(p.cns + p.cpf);
        // 1% "I", the rest split evenly between "F" and "M"; CidSecundarioDoOutroSexo skips "I".
        p.sexo = m_s.chance(0.01) ? QStringLiteral("I") : m_s.chance(0.5) ? QStringLiteral("F") : QStringLiteral("M");
        const int x = m_s.ate(100);
        // Psychosocial patients are 12-17 in 15% of draws and otherwise 18-64. Home-care patients
        // are 2-17 in 8%, 18-59 in 22% and 60-97 in 70%, which feeds the 60-year minimum of one
        // procedure.
        p.idadeAnos = psi ? (x < 15 ? m_s.entre(12, 17) : m_s.entre(18, 64))
                          : (x < 8    ? m_s.entre(2, 17)
                             : x < 30 ? m_s.entre(18, 59)
                                      : m_s.entre(60, 97));
        // A further 1..360 days back keeps the age at the start at exactly idadeAnos.
        p.nascimento = ymd(inicio.addYears(-p.idadeAnos).addDays(-m_s.entre(1, 360)));
        p.nome = nomeCompleto();
        // A drawn first name plus every word of the patient's name after the first, cut to 30
        // characters.
        p.mae = (um(m_s, kNomes) + u' ' + p.nome.section(u' ', 1)).left(30);
        p.nacionalidade = m_s.chance(0.97) ? QStringLiteral("010") : um(m_s, kNacionalidadesEstrangeiras);
        // Only Brazilian-born patients ("010") can get race "05", in 2% of draws, together with an
        // ethnicity; everyone else gets race 01..04 and no ethnicity.
        if (p.nacionalidade == QLatin1String("010") && m_s.chance(0.02)) {
            p.raca = QStringLiteral("05");
            p.etnia = m_s.um(m_t.etnias);
        } else {
            p.raca = QString::number(m_s.entre(1, 4)).rightJustified(2, u'0');
        }
        const Municipio &mun = m_t.municipios[est.municipio];
        // A postal code of the establishment's own municipality, so the patient's address and
        // municipality agree.
        p.cep = m_s.um(mun.ceps);
        p.municipio = mun.ibge7;
        const int tipo = m_s.ate(int(std::size(kTiposLogradouro)));
        p.tipoLogradouro = tx(kTiposLogradouro[tipo]);
        p.logradouro = (tx(kNomesTipoLogradouro[tipo]) + u' ' + um(m_s, kLogradouros)).left(30);
        p.numero = m_s.chance(0.05) ? QStringLiteral("S/N") : QString::number(m_s.entre(1, 3999));
        p.complemento = m_s.chance(0.2) ? QStringLiteral("APTO ") + QString::number(m_s.entre(11, 304)) : QString();
        p.bairro = um(m_s, kBairros);
        p.celular = m_s.chance(0.85) ? QStringLiteral("119") + m_s.digitos(8) : QString();
        // A residential number is added whenever there is no mobile, and in 30% of the other
        // cases, so every patient has at least one phone.
        p.residencial = p.celular.isEmpty() || m_s.chance(0.3) ? QStringLiteral("11") + m_s.digitos(8) : QString();
        p.email =
            m_s.chance(0.2) ? p.nome.section(u' ', 0, 0).toLower() + QStringLiteral("@exemplo.com.br") : QString();
        p.prontuario = QString::number(m_s.entre(1, 999999));
        return p;
    }

    void atendimento()
    {
        Atendimento a;
        // A quarter of the attendances are psychosocial.
        a.psi = m_s.chance(0.25);
        const QList<int> &lista = a.psi ? m_t.estabelecimentosPsi : m_t.estabelecimentosAd;
        a.estabelecimento = m_s.um(lista);
        Estabelecimento &est = m_t.estabelecimentos[a.estabelecimento];

        // New this month, continuing earlier months, or delivered late (last
        // month's record comes with this month's).
        const int tipo = m_s.ate(100);
        const bool novo = tipo < 40, atrasado = tipo >= 85;
        const QDate mes = primeiroDia(kMes);
        QDate inicio;
        if (novo)
            inicio = mes.addDays(m_s.ate(25));
        else if (atrasado)
            inicio = mes.addMonths(-m_s.entre(1, 2)).addDays(m_s.ate(25));
        else
            inicio = mes.addMonths(-m_s.entre(1, 5)).addDays(m_s.ate(27));
        a.inicio = ymd(inicio);
        a.paciente = paciente(est, a.psi, inicio);
        a.numero = QString::number(++est.numeros);
        // Origins 01..08 for psychosocial care and 01..06 for home care, the item counts of tables
        // 62 and 28.
        a.origem = QString::number(m_s.entre(1, a.psi ? 8 : 6)).rightJustified(2, u'0');
        a.digitado = m_s.chance(0.7);
        if (a.psi) {
            a.cid = m_s.um(m_t.cidsPsi);
            a.classificacao = m_s.chance(0.5) ? QStringLiteral("001") : QStringLiteral("002");
            // One in five psychosocial attendances needs an authorization. The candidates are
            // indices 8-10 for those and 0-7 for the rest, never 11, and one to three distinct
            // ones are taken.
            a.autorizado = m_s.chance(0.2);
            QList<int> candidatos;
            for (int i = 0; i < m_t.psi.size(); ++i)
                if (i != kPsiIncompativel && m_t.psi[i].autorizacao == a.autorizado)
                    candidatos << i;
            for (int k = m_s.entre(1, 3); k > 0 && !candidatos.isEmpty(); --k)
                a.procedimentos << candidatos.takeAt(m_s.ate(int(candidatos.size())));
            if (a.autorizado) {
                // Numbers count up across the whole run under the municipality's state; all are
                // kept for AutorizacaoRepetida.
                a.autorizacao = autorizacao(m_t.municipios[est.municipio].uf, ++m_autorizacoes);
                m_numerosAutorizacao << a.autorizacao;
            }
        } else {
            a.cid = m_s.um(m_t.cidsAd);
            a.classificacao = m_s.chance(0.6) ? QStringLiteral("003") : QStringLiteral("004");
            // A team of the attendance's own establishment; only home-care bases have teams.
            a.ine = m_s.um(est.ines);
            if (m_s.chance(0.3))
                a.cidSecundario = m_s.um(m_t.cidsAd);
            if (m_s.chance(0.1))
                a.cidCausas = m_s.um(m_t.cidsAd);
        }
        if (m_s.chance(0.6))
            a.unidadeEsf = m_s.um(m_t.unidadesEsf);

        // Earlier months already delivered (at most the last three).
        if (!novo) {
            const QString primeiro = competenciaDe(inicio);
            const int antes = atrasado ? 2 : 1;
            for (int k = 3; k >= antes; --k) {
                const QString cmp = mesesAntes(k);
                if (cmp < primeiro)
                    continue;
                // Earlier months are never closed, and their movement month is their own
                // competence.
                Gerado g = registro(a, cmp, cmp, false);
                g.flErro = m_s.chance(0.02) ? QStringLiteral("S") : QStringLiteral("N");
                gravar(g);
                ++m_m.historico;
            }
        }
        // The late record for last month comes with this month's movement. In 20% of cases it
        // closes the attendance, and then no record for this month follows.
        if (atrasado) {
            ++m_m.atrasados;
            const bool encerrado = m_s.chance(0.2);
            mesDoMovimento(a, mesesAntes(1), encerrado);
            if (encerrado)
                return;
        } else if (!novo) {
            ++m_m.continuados;
        }
        mesDoMovimento(a, kMes, m_s.chance(0.12));

        // A patient now and then holds a second open home-care attendance
        // elsewhere: both records conflict.
        if (!a.psi && m_s.chance(0.004)) {
            Atendimento b = a;
            b.estabelecimento = m_s.um(m_t.estabelecimentosAd);
            Estabelecimento &outro = m_t.estabelecimentos[b.estabelecimento];
            b.numero = QString::number(++outro.numeros);
            b.ine = m_s.um(outro.ines);
            b.inicio = ymd(mes.addDays(m_s.ate(20)));
            if (b.inicio != a.inicio)
                mesDoMovimento(b, kMes, false);
        }
    }

    void mesDoMovimento(const Atendimento &a, const QString &competencia, bool encerra)
    {
        // Records written here carry kMes as their movement month, the late one included.
        Gerado g = registro(a, competencia, kMes, encerra);
        if (encerra)
            ++m_m.encerrados;
        if (m_s.chance(kChanceDeFalha)) {
            ++m_m.comFalha;
            falhar(a, g);
            if (m_s.chance(0.1))
                falhar(a, g);
        }
        // What the run corrects by itself.
        if (m_s.chance(0.08)) {
            g.r.NM_RESPONSAVEL.clear();
            ++m_m.correcoes;
        }
        if (m_s.chance(0.04)) {
            g.r.CO_MUNICIPIO = QStringLiteral("0000000");
            ++m_m.correcoes;
        }
        if (m_s.chance(0.03)) {
            g.r.CO_MOTIVO_SAIDA_PERMANENCIA.clear();
            ++m_m.correcoes;
        }
        gravar(g);
        ++m_m.registros;
        ++(a.psi ? m_m.psi : m_m.ad);
        m_m.acoes += g.acoes.size();
    }

    // The record of one work month, clean: actions inside the month and the
    // care period, by the establishment's own professionals.
    Gerado registro(const Atendimento &a, const QString &competencia, const QString &movimento, bool encerra)
    {
        const Estabelecimento &est = m_t.estabelecimentos[a.estabelecimento];
        const Paciente &p = a.paciente;
        const QDate mes = primeiroDia(competencia), inicio = QDate::fromString(a.inicio, QStringLiteral("yyyyMMdd"));
        const QDate de = std::max(mes, inicio), ultimo = mes.addMonths(1).addDays(-1);
        QDate ate = ultimo;
        if (encerra)
            ate = de.addDays(m_s.ate(int(de.daysTo(ultimo)) + 1));

        Gerado g;
        RegistroAtendimento &r = g.r;
        r.NU_ATENDIMENTO = a.numero;
        r.DT_COMPETENCIA = competencia;
        r.CO_QUEX_EXECUTANTE = est.codigo;
        r.CO_CNS_PACIENTE = p.cns;
        r.CO_CPF_PACIENTE = p.cpf;
        r.DT_INICIO = a.inicio;
        r.DT_MOVIMENTO = movimento;
        r.NM_PACIENTE = p.nome;
        r.NO_PRONTUARIO = p.prontuario;
        r.SG_SEXO = p.sexo;
        r.DT_NASC = p.nascimento;
        r.CO_MUNICIPIO = p.municipio;
        r.CO_NACIONALIDADE = p.nacionalidade;
        r.CO_RACA_COR = p.raca;
        r.CO_ETNIA = p.etnia;
        r.NM_MAE = p.mae;
        // A patient under 18 has the mother as the responsible person; everyone else is their own.
        r.NM_RESPONSAVEL = p.idadeAnos < 18 ? p.mae : p.nome;
        r.DS_LOGRADOURO = p.logradouro;
        r.NO_LOGRADOURO = p.numero;
        r.DS_COMPLEMENTO = p.complemento;
        r.CO_CEP = p.cep;
        r.NO_TEL_CEL = p.celular;
        r.NO_TEL_RES = p.residencial;
        r.DT_FIM = encerra ? ymd(ate) : QString();
        r.CO_ORIGEM_PACIENTE = a.origem;
        // "00" for open records; closed ones get 01..06. The exit reason is derived on a scratch
        // record and only that field is copied.
        r.CO_DESTINO_PACIENTE =
            encerra ? QString::number(m_s.entre(1, 6)).rightJustified(2, u'0') : QStringLiteral("00");
        domain::RegistroAtendimento motivo;
        domain::DefinirMotivoSaidaPorDestino(motivo, r.CO_DESTINO_PACIENTE);
        r.CO_MOTIVO_SAIDA_PERMANENCIA = motivo.CO_MOTIVO_SAIDA_PERMANENCIA;
        r.CO_CARACT_ATENDIMENTO = QStringLiteral("01");
        r.CO_CID_PRINCIPAL = a.cid;
        r.CO_CID_CAUSAS = a.cidCausas;
        r.CO_CID_SECUNDARIO1 = a.cidSecundario;
        r.FL_COB_EST_SAUDE_FAMILIA = a.unidadeEsf.isEmpty() ? QStringLiteral("N") : QStringLiteral("S");
        r.CO_QUEX_ESF = a.unidadeEsf;
        // 1..5 days after the competence's last day, and only for the 70% of attendances drawn as
        // typed in.
        r.DT_REGISTRO = a.digitado ? ymd(ultimo.addDays(m_s.entre(1, 5))) : QString();
        r.FL_SITUACAO_RUA = a.psi ? (m_s.chance(0.05) ? QStringLiteral("S") : QStringLiteral("N")) : QString();
        r.FL_USUARIO_DROGA = a.psi ? (m_s.chance(0.3) ? QStringLiteral("SALC") : QStringLiteral("N")) : QString();
        r.NO_AUTORIZACAO = a.autorizacao;
        r.DS_BAIRRO = p.bairro;
        r.DS_EMAIL = p.email;
        r.CO_CDN_IT_LOGRADOURO = p.tipoLogradouro;
        r.TP_INSTRUMENTO = a.psi ? QStringLiteral("PSI") : QStringLiteral("AD");

        // dias counts both ends, so de + ate(dias) spans de..ate and every action falls inside the
        // month and the care period.
        const int dias = int(de.daysTo(ate)) + 1;
        for (int k = 0; k < kAcoesPorRegistro; ++k) {
            // Psychosocial actions reuse the attendance's own procedures. Home-care ones are drawn
            // anew per action, among procedures the patient's age and sex allow.
            const Procedimento &proc = a.psi ? m_t.psi[m_s.um(a.procedimentos)] : procedimentoAd(p);
            RegistroAcao acao;
            acao.CO_ACAO = proc.codigo;
            acao.DT_REALIZACAO = ymd(de.addDays(m_s.ate(dias)));
            acao.NO_QUANTIDADE = QString::number(proc.diasAlternados ? 1 : m_s.entre(1, 3));
            acao.CO_CBO = m_s.um(proc.cbos);
            // The establishment's professional of the drawn CBO, so CBO and professional agree.
            acao.CO_CNS_MEDICO = est.cnsPorCbo.value(acao.CO_CBO);
            acao.CO_CLASSIFICACAO = a.classificacao;
            if (a.psi) {
                acao.CO_SERVICO = QStringLiteral("115");
                acao.FL_LOCAL_REALIZACAO = m_s.chance(0.8) ? QStringLiteral("C") : QStringLiteral("T");
            } else {
                acao.CO_SERVICO = QStringLiteral("113");
                acao.CO_INE = a.ine;
                if (m_s.chance(0.5))
                    acao.CO_CID_PRINCIPAL = proc.cids.isEmpty() ? a.cid : m_s.um(proc.cids);
            }
            g.acoes << acao;
        }
        return g;
    }

    // Weighted draw over 111. Landing on a procedure the patient's age or sex excludes restarts
    // the whole draw. For example, x = 100 falls on the 60-year procedure (cumulative 98..103),
    // and a 40-year-old patient draws again.
    const Procedimento &procedimentoAd(const Paciente &p)
    {
        for (;;) {
            int x = m_s.ate(m_t.totalPesoAd);
            for (const Procedimento &proc : m_t.ad) {
                x -= proc.peso;
                if (x < 0) {
                    if (p.idadeAnos >= proc.idadeMinima && (proc.sexo == QLatin1String("A") || proc.sexo == p.sexo))
                        return proc;
                    break;
                }
            }
        }
    }

    // Cumulative walk over the 75 weight units: x = 0..2 gives CnsInvalido and x = 3 gives
    // CpfInvalido.
    Falha sortearFalha()
    {
        int x = m_s.ate(m_pesoFalhas);
        for (const PesoFalha &f : kFalhas) {
            x -= f.peso;
            if (x < 0)
                return f.falha;
        }
        return Falha::SemAcoes;
    }

    // One fault, drawn among those that fit the record.
    void falhar(const Atendimento &a, Gerado &g)
    {
        RegistroAtendimento &r = g.r;
        const bool psi = a.psi, cnsPaciente = r.CO_CNS_PACIENTE != domain::kCnsZerado;
        const bool encerrado = !r.DT_FIM.isEmpty();
        const QDate mes = primeiroDia(r.DT_COMPETENCIA);
        // Null when the record has no actions, for example after an earlier SemAcoes.
        auto umaAcao = [&]() -> RegistroAcao * {
            return g.acoes.isEmpty() ? nullptr : &g.acoes[m_s.ate(int(g.acoes.size()))];
        };
        for (int tentativa = 0; tentativa < 20; ++tentativa) {
            RegistroAcao *acao = umaAcao();
            switch (sortearFalha()) {
            case Falha::CnsInvalido:
                if (!cnsPaciente)
                    continue;
                r.CO_CNS_PACIENTE = outroDigito(r.CO_CNS_PACIENTE);
                return;
            case Falha::CpfInvalido:
                if (cnsPaciente)
                    continue;
                r.CO_CPF_PACIENTE = outroDigito(r.CO_CPF_PACIENTE);
                return;
            case Falha::NomeVazio: r.NM_PACIENTE.clear(); return;
            case Falha::SexoVazio: r.SG_SEXO.clear(); return;
            case Falha::NascimentoPosterior:
                r.DT_NASC = ymd(QDate::fromString(r.DT_INICIO, QStringLiteral("yyyyMMdd")).addDays(m_s.entre(1, 60)));
                return;
            case Falha::NacionalidadeDesconhecida: r.CO_NACIONALIDADE = QStringLiteral("999"); return;
            case Falha::RacaSemInformacao: r.CO_RACA_COR = QStringLiteral("99"); return;
            case Falha::EtniaAusente:
                r.CO_RACA_COR = QStringLiteral("05");
                r.CO_NACIONALIDADE = QStringLiteral("010");
                r.CO_ETNIA.clear();
                return;
            case Falha::CepDesconhecido: r.CO_CEP = QStringLiteral("98") + m_s.digitos(6); return;
            case Falha::MaeVazia: r.NM_MAE.clear(); return;
            case Falha::LogradouroVazio: r.DS_LOGRADOURO.clear(); return;
            case Falha::SemTelefone:
                r.NO_TEL_CEL.clear();
                r.NO_TEL_RES.clear();
                return;
            case Falha::CaraterInvalido: r.CO_CARACT_ATENDIMENTO = QStringLiteral("02"); return;
            case Falha::TipoLogradouroDesconhecido: r.CO_CDN_IT_LOGRADOURO = QStringLiteral("999"); return;
            case Falha::BairroVazio: r.DS_BAIRRO.clear(); return;
            case Falha::OrigemDesconhecida: r.CO_ORIGEM_PACIENTE = QStringLiteral("99"); return;
            case Falha::DestinoDesconhecido:
                r.CO_DESTINO_PACIENTE = QStringLiteral("09");
                r.CO_MOTIVO_SAIDA_PERMANENCIA.clear();
                return;
            // Moves the end to the day before the latest action. yyyyMMdd texts compare like
            // dates, so a latest action on 20240620 gives an end of 20240619. A latest action on
            // day 1, or one not after the start, does not fit.
            case Falha::FimAntesDaUltimaAcao: {
                if (!encerrado || g.acoes.isEmpty())
                    continue;
                QString maxima;
                for (const RegistroAcao &x : g.acoes)
                    maxima = std::max(maxima, x.DT_REALIZACAO);
                const QDate m = QDate::fromString(maxima, QStringLiteral("yyyyMMdd"));
                if (m.day() == 1 || maxima <= r.DT_INICIO)
                    continue;
                r.DT_FIM = ymd(m.addDays(-1));
                return;
            }
            case Falha::FimEmBranco:
                if (!encerrado)
                    continue;
                r.DT_FIM.clear();
                return;
            case Falha::UnidadeEsfInvalida:
                r.FL_COB_EST_SAUDE_FAMILIA = QStringLiteral("S");
                // A real unit code with its last digit changed, so the code is one of no unit.
                r.CO_QUEX_ESF = outroDigito(m_s.um(m_t.unidadesEsf));
                return;
            case Falha::CidCausaVencido: r.CO_CID_CAUSAS = tx(kCidVencido.codigo); return;
            case Falha::CidSecundarioDoOutroSexo:
                if (r.SG_SEXO == QLatin1String("I"))
                    continue;
                // Women get a male-only CID and men a female-only one.
                r.CO_CID_SECUNDARIO1 = m_s.um(r.SG_SEXO == QLatin1String("F") ? m_t.cidsMasculinos : m_t.cidsFemininos);
                return;
            case Falha::InicioPosterior:
                // Only this month's open records: the start moves to day 1..10 of the following
                // month.
                if (r.DT_COMPETENCIA != kMes || !r.DT_FIM.isEmpty())
                    continue;
                r.DT_INICIO = ymd(mes.addMonths(1).addDays(m_s.ate(10)));
                return;
            case Falha::CidPrincipalVazio:
                if (!psi)
                    continue;
                r.CO_CID_PRINCIPAL.clear();
                return;
            case Falha::SituacaoRuaVazia:
                if (!psi)
                    continue;
                r.FL_SITUACAO_RUA.clear();
                return;
            case Falha::DrogaSemNome:
                if (!psi)
                    continue;
                r.FL_USUARIO_DROGA = QStringLiteral("S");
                return;
            case Falha::DrogaVazia:
                if (!psi)
                    continue;
                r.FL_USUARIO_DROGA.clear();
                return;
            case Falha::ServicoErrado:
                if (!acao)
                    continue;
                // Swaps the instrument's service: 113 for psychosocial care and 114 for home care.
                acao->CO_SERVICO = psi ? QStringLiteral("113") : QStringLiteral("114");
                return;
            case Falha::CnsProfissionalInvalido:
                if (!acao)
                    continue;
                acao->CO_CNS_MEDICO = outroDigito(acao->CO_CNS_MEDICO);
                return;
            case Falha::CnsProfissionalDoPaciente:
                if (!acao || !cnsPaciente)
                    continue;
                acao->CO_CNS_MEDICO = r.CO_CNS_PACIENTE;
                return;
            case Falha::ProcedimentoDoOutroInstrumento:
                if (!acao)
                    continue;
                // Psychosocial records get the first home-care procedure; home-care records get
                // psychosocial index 1.
                acao->CO_ACAO = psi ? m_t.ad[0].codigo : m_t.psi[1].codigo;
                return;
            case Falha::DigitoErrado:
                if (!acao)
                    continue;
                acao->CO_ACAO = outroDigito(acao->CO_ACAO);
                return;
            case Falha::ProcedimentoDoOutroSexo:
                // The women-only consultation on a male patient, with a CBO it admits and no CID,
                // so only the sex rule is broken.
                if (!acao || psi || r.SG_SEXO != QLatin1String("M"))
                    continue;
                acao->CO_ACAO = m_t.ad[14].codigo;
                acao->CO_CBO = QStringLiteral("223505");
                acao->CO_CID_PRINCIPAL.clear();
                return;
            case Falha::ProcedimentoDeOutraIdade:
                if (!acao || psi || a.paciente.idadeAnos >= 60)
                    continue;
                // The 60-year procedure for a younger patient, with an admitted CBO and no CID, so
                // only the age rule is broken.
                acao->CO_ACAO = m_t.ad[11].codigo;
                acao->CO_CBO = QStringLiteral("223505");
                acao->CO_CID_PRINCIPAL.clear();
                return;
            case Falha::QuantidadeExcessiva:
                if (!acao)
                    continue;
                acao->NO_QUANTIDADE = QStringLiteral("99");
                // 99 in general, 40 for the alternate-day dressing procedure.
                if (!psi && acao->CO_ACAO.startsWith(QLatin1String("030113004")))
                    acao->NO_QUANTIDADE = QStringLiteral("40");
                return;
            case Falha::CboNaoAdmitido: {
                if (!acao)
                    continue;
                const QList<Procedimento> &lista = psi ? m_t.psi : m_t.ad;
                // An action whose code an earlier fault changed is not found in the list, and the
                // fault does not fit.
                const auto p = std::find_if(lista.begin(), lista.end(),
                                            [&](const Procedimento &x) { return x.codigo == acao->CO_ACAO; });
                if (p == lista.end())
                    continue;
                const Ocupacao &o = kOcupacoes[m_s.ate(int(std::size(kOcupacoes)))];
                if (p->cbos.contains(tx(o.cbo)))
                    continue;
                acao->CO_CBO = tx(o.cbo);
                // The professional follows the new CBO, so only the CBO's admission is broken.
                acao->CO_CNS_MEDICO = m_t.estabelecimentos[a.estabelecimento].cnsPorCbo.value(acao->CO_CBO);
                return;
            }
            case Falha::CboDesconhecido:
                if (!acao)
                    continue;
                acao->CO_CBO = QStringLiteral("999999");
                return;
            case Falha::RealizacaoEmOutroMes:
                if (!acao)
                    continue;
                // Day 1..28 of the competence month, then one month later.
                acao->DT_REALIZACAO = ymd(mes.addDays(m_s.ate(28)).addMonths(1));
                return;
            case Falha::RealizacaoAntesDoInicio: {
                const QDate inicio = QDate::fromString(r.DT_INICIO, QStringLiteral("yyyyMMdd"));
                // Needs a start on day 3 or later within the competence month, so the day before
                // stays in that month: start 20240610 gives 20240609.
                if (!acao || inicio.day() < 3 || competenciaDe(inicio) != r.DT_COMPETENCIA)
                    continue;
                acao->DT_REALIZACAO = ymd(inicio.addDays(-1));
                return;
            }
            case Falha::RealizacaoAposOFim: {
                if (!acao || !encerrado)
                    continue;
                const QDate fim = QDate::fromString(r.DT_FIM, QStringLiteral("yyyyMMdd"));
                // Skipped when the end is the month's last day, so the day after stays inside the
                // month.
                if (fim.addDays(1).month() != fim.month())
                    continue;
                acao->DT_REALIZACAO = ymd(fim.addDays(1));
                return;
            }
            case Falha::CidDaAcaoForaDaLista:
                if (!acao || psi)
                    continue;
                acao->CO_ACAO = m_t.ad[3].codigo;
                acao->CO_CBO = QStringLiteral("223505");
                acao->NO_QUANTIDADE = QStringLiteral("1");
                acao->CO_CID_PRINCIPAL = QStringLiteral("J449");
                return;
            case Falha::EquipeDesconhecida: {
                if (psi)
                    continue;
                // Ten characters whose value is below 1000000, under every generated team code:
                // national ones start at 1000000, support ones at 8000000 and home-care ones at
                // 9000001.
                const QString ine = QStringLiteral("0000") + m_s.digitos(6);
                for (RegistroAcao &x : g.acoes)
                    x.CO_INE = ine;
                return;
            }
            case Falha::LocalVazio:
                if (!acao || !psi)
                    continue;
                acao->FL_LOCAL_REALIZACAO.clear();
                return;
            case Falha::AutorizacaoAusente:
                if (!a.autorizado)
                    continue;
                r.NO_AUTORIZACAO.clear();
                return;
            case Falha::AutorizacaoMalformada:
                if (!a.autorizado)
                    continue;
                r.NO_AUTORIZACAO = outroDigito(r.NO_AUTORIZACAO);
                return;
            case Falha::AutorizacaoRepetida:
                if (!a.autorizado || m_numerosAutorizacao.size() < 2)
                    continue;
                // Drawn among all issued numbers but the last; the record's own number does not
                // fit.
                r.NO_AUTORIZACAO = m_numerosAutorizacao[m_s.ate(int(m_numerosAutorizacao.size()) - 1)];
                if (r.NO_AUTORIZACAO == a.autorizacao)
                    continue;
                return;
            case Falha::ParIncompativel:
                if (!acao || !psi)
                    continue;
                // The procedure of index 11 has no stored pair, so it conflicts with every other
                // action of the record. CBO 251510 is on its list and the professional matches.
                acao->CO_ACAO = m_t.psi[kPsiIncompativel].codigo;
                acao->CO_CBO = QStringLiteral("251510");
                acao->CO_CNS_MEDICO = m_t.estabelecimentos[a.estabelecimento].cnsPorCbo.value(acao->CO_CBO);
                return;
            // Clears every action, so this record has none.
            case Falha::SemAcoes: g.acoes.clear(); return;
            }
        }
    }

    // The recorder receives maps keyed by column name: one for the header and one per action.
    void gravar(const Gerado &g)
    {
        NovoAtendimento a;
        for (const auto &c : kColunasRegistro)
            a.cabecalho.insert(QString::fromLatin1(c.first), g.r.*(c.second));
        // This month's records have no mark yet.
        a.cabecalho.insert(QStringLiteral("FL_ERRO"), g.flErro.isNull() ? db::Value() : db::Value(g.flErro));
        for (const RegistroAcao &acao : g.acoes) {
            Colunas colunas;
            for (const auto &c : kColunasAcao)
                colunas.insert(QString::fromLatin1(c.first), acao.*(c.second));
            a.acoes.append(colunas);
        }
        m_gravador.gravar(a);
    }

    Tabelas &m_t;
    Sorteio m_s;
    GravadorAtendimentos m_gravador;
    int m_pesoFalhas = 0;
    int m_autorizacoes = 0;
    // Every authorization number issued so far, in order.
    QStringList m_numerosAutorizacao;
    // Every cns + cpf pair already given to a patient.
    QSet<QString> m_documentos;
    // Running counters, returned by gerar.
    Movimento m_m;
};

}  // namespace

// References are committed inside gravarReferencias; the movement gets its own transaction. Each
// stage's seconds are measured separately. The establishment count is 24 × fator.
InstalacaoGerada GerarInstalacao(db::Connection &c, int fator, double escala, int registros)
{
    InstalacaoGerada out;
    QElapsedTimer t;
    t.start();
    Tabelas tabelas = gravarReferencias(c, fator, escala, out.linhasReferencia);
    out.estabelecimentos = tabelas.estabelecimentos.size();
    out.segundosReferencias = t.nsecsElapsed() / 1e9;
    t.restart();
    {
        db::Work work(c);
        GeradorMovimento gerador(c, tabelas);
        out.movimento = gerador.gerar(registros);
        work.commit();
    }
    out.segundosMovimento = t.nsecsElapsed() / 1e9;
    return out;
}

}  // namespace bench
