/*
 * Builds and runs the SQL behind the lookup window (modes 0..21) and the consultation window
 * (modes 0..11). Each mode number becomes a Modo that holds select expressions, a FROM clause,
 * conditions, parameters and orderings; some modes query the database first to choose a table, a
 * month or a fallback mode. preparar turns a Modo, a search type and a search text into one
 * SELECT, executes it, and hands the statement to a ConsultaAberta. proximas then reads that
 * statement in batches, with columns in a fixed order: code, shown code, upper-cased description,
 * the extras, then the named values. Consultation mode 1 runs no SQL and serves a fixed list once.
 */
#include "core/reference/Lookups.h"

#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"

namespace reference {
namespace {

// One mode's query recipe; preparar reads it, and nothing here keeps it after the statement is
// opened.
struct Modo {
    QString titulo;
    QStringList itens{QStringLiteral("Código"), QStringLiteral("Descrição")};
    QStringList colunas{QStringLiteral("Código"), QStringLiteral("Descrição")};
    QString codigo, exibido, descricao;  // expressions
    QStringList extras;                  // expressions of the extra columns shown
    QStringList valores;                 // "NAME=expression" handed back on a choice
    QString origem;                      // FROM ...
    QStringList condicoes;
    QList<db::Param> params;
    QString filtroCodigo, filtroTerceiro;  // expressions filtered (default: codigo)
    // True filters the third field with STARTING WITH; false uses an accent-insensitive
    // CONTAINING, as consultation mode 3 does on the modality name.
    bool terceiroPrefixo = true;
    // ordemPadrao applies with no search text and is the fallback for code and third searches; an
    // empty ordemDescricao falls back to "3", the NOME column.
    QString ordemPadrao, ordemCodigo, ordemDescricao, ordemTerceiro;
    bool distinto = false;
    // When set, preparar drops any search text, so the list is always the full filtered set.
    bool semPesquisa = false;
    QList<int> extrasMonetarios;  // extra columns holding money, shown "31.328,08"
};

// Lookup over S_CDN rows of one table number, bound as :vCDN_TB. For example, cdn("...", "50",
// false) orders by CDN_IT alone, while the default also breaks ties on CDN_DSCR.
Modo cdn(const QString &titulo, const QString &tabela, bool porDescricaoTambem = true)
{
    Modo m;
    m.titulo = titulo;
    m.codigo = QStringLiteral("CDN_IT");
    m.descricao = QStringLiteral("CDN_DSCR");
    m.origem = QStringLiteral("FROM S_CDN");
    m.condicoes << QStringLiteral("CDN_TB = :vCDN_TB");
    m.params << db::Param(QStringLiteral("vCDN_TB"), tabela);
    m.ordemPadrao = m.ordemCodigo = porDescricaoTambem ? QStringLiteral("CDN_IT, CDN_DSCR") : QStringLiteral("CDN_IT");
    return m;
}

// Plain table with no conditions or parameters; the same ordering serves the default and code
// searches.
Modo simples(const QString &titulo, const QString &tabela, const QString &codigo, const QString &descricao,
             const QString &ordem)
{
    Modo m;
    m.titulo = titulo;
    m.codigo = codigo;
    m.descricao = descricao;
    m.origem = QStringLiteral("FROM ") + tabela;
    m.ordemPadrao = m.ordemCodigo = ordem;
    return m;
}

// A registry searched by CNS (code) and name.
Modo porCnsENome(const QString &titulo, const QString &tabela, const QString &cns, const QString &nome)
{
    // Orders by code and then name, and relabels the selector items so the first one reads CNS.
    Modo m = simples(titulo, tabela, cns, nome, cns + QStringLiteral(", ") + nome);
    m.itens = {QStringLiteral("CNS"), QStringLiteral("Nome")};
    return m;
}

Modo cids()
{
    return simples(QStringLiteral("Localizar CID."), QStringLiteral("S_CID"), QStringLiteral("CD_COD"),
                   QStringLiteral("CD_DESCR"), QStringLiteral("CD_COD"));
}

Modo municipios()
{
    return simples(QStringLiteral("Localizar Municipio."), QStringLiteral("CADMUN"),
                   QStringLiteral("CODUF || CODMUNIC"), QStringLiteral("NOME"), QStringLiteral("CODUF, CODMUNIC"));
}

// Normalizes a month text with domain::DesformatarCompetencia before it is compared or bound.
QString competencia(const QString &c) { return domain::DesformatarCompetencia(c.trimmed()); }

// True when the query yields at least one row; used to choose between a narrowed query and a
// fallback.
bool existe(db::Connection &c, const QString &sql, const QList<db::Param> &params)
{
    db::Statement s(c, sql);
    s.bind(params).execute();
    return s.next();
}

// Procedures of one month, limited to the PA_DOC values allowed for the instrument (PSI or not).
// The code is PA_ID plus its check digit, but filtering uses PA_ID alone, so a typed prefix
// matches without the digit. The order "1" is the CODIGO column, and DISTINCT removes duplicate
// rows.
Modo procedimentos(db::Connection &c, const ContextoConsulta &x)
{
    Modo m;
    m.titulo = QStringLiteral("Localizar Procedimento.");
    m.codigo = QStringLiteral("PA_ID || PA_DV");
    m.exibido = QStringLiteral("PA_ID || '-' || PA_DV");
    m.filtroCodigo = QStringLiteral("PA_ID");
    m.descricao = QStringLiteral("PA_DC");
    m.origem = QStringLiteral("FROM S_PA");
    const QString docs = x.instrumento == QLatin1String("PSI") ? QStringLiteral("('A')")
                                                               : QStringLiteral("('5','6','7','8','9','C','E')");
    m.condicoes << QStringLiteral("PA_CMP = :vPA_CMP") << QStringLiteral("PA_DOC IN ") + docs;
    // A processing month without procedures of its own lists the month before.
    QString mes = x.competenciaMovimento.trimmed();
    // Only one month back is tried; if that month also lacks rows, the list is simply empty.
    if (!existe(c, QStringLiteral("SELECT FIRST 1 1 FROM S_PA WHERE PA_CMP = :vPA_CMP AND PA_DOC IN ") + docs,
                {{QStringLiteral("vPA_CMP"), mes}}))
        mes = domain::SomarMesesCompetencia(mes, -1);
    m.params << db::Param(QStringLiteral("vPA_CMP"), mes);
    m.ordemPadrao = m.ordemCodigo = QStringLiteral("1");
    m.distinto = true;
    return m;
}

// IBGE code from the establishment's latest S_EQESF row by ESF_CMP, or empty when it has none.
QString municipioDoEstabelecimento(db::Connection &c, const QString &estabelecimento)
{
    db::Statement s(
        c, QStringLiteral("SELECT FIRST 1 ESF_IBGE FROM S_EQESF WHERE ESF_QUEX = :vQUEX ORDER BY ESF_CMP DESC"));
    s.bind(QStringLiteral("vQUEX"), estabelecimento.trimmed()).execute();
    return s.next() ? s.text(0).trimmed() : QString();
}

// Teams valid on the action's date, from the month before the record's month onward. Type 22 must
// belong to the establishment itself, while types 23, 46 and 47 must belong to its municipality.
// The description order "3" is the NOME column, and the code order "1" is CODIGO.
Modo equipes(db::Connection &c, const ContextoConsulta &x)
{
    Modo m;
    m.titulo = QStringLiteral("Localizar Equipe.");
    m.colunas << QStringLiteral("QUEX");
    m.extras << QStringLiteral("ESF_QUEX");
    m.valores << QStringLiteral("ESF_TIPO=ESF_TIPO");
    m.descricao = QStringLiteral("ESF_NOME");
    m.origem = QStringLiteral("FROM S_EQESF");
    const QString cmp = competencia(x.competenciaRegistro);
    m.condicoes
        << QStringLiteral(":vDATA BETWEEN ESF_DT_VIGENCIA_INICIAL AND ESF_DT_VIGENCIA_FINAL")
        << QStringLiteral("ESF_CMP >= :vCMP_MINIMA")
        << QStringLiteral(
               "((ESF_TIPO = '22' AND ESF_QUEX = :vQUEX) OR (ESF_TIPO IN ('23','46','47') AND ESF_IBGE = :vIBGE))");
    m.params << db::Param(QStringLiteral("vDATA"), domain::DataParaAnoMesDia(x.dataExecucao.trimmed()))
             << db::Param(QStringLiteral("vCMP_MINIMA"), domain::SomarMesesCompetencia(cmp, -1))
             << db::Param(QStringLiteral("vQUEX"), x.estabelecimento.trimmed())
             << db::Param(QStringLiteral("vIBGE"), municipioDoEstabelecimento(c, x.estabelecimento));
    // A text comparison; it orders months correctly only while both sides are year-first strings
    // of the same width.
    if (cmp < QLatin1String("201508")) {
        m.codigo = QStringLiteral("ESF_AREA || ESF_SEQ");
        // The search goes sequence first, as the operator reads the team.
        m.filtroCodigo = QStringLiteral("ESF_SEQ || ESF_AREA");
    } else {
        // From 201508 the team is identified by CO_INE, so rows without one are excluded, and
        // DISTINCT merges repeats across months.
        m.codigo = QStringLiteral("CO_INE");
        m.condicoes << QStringLiteral("COALESCE(CO_INE, '') <> ''");
        m.distinto = true;
    }
    m.ordemPadrao = m.ordemDescricao = QStringLiteral("3");
    m.ordemCodigo = QStringLiteral("1");
    return m;
}

// efetivo reports the mode actually served; only mode 19 changes it (to 0). Unknown modes throw
// db::DbError.
Modo modoLocalizar(db::Connection &c, int modo, const ContextoConsulta &x, int &efetivo)
{
    efetivo = modo;
    const QString zeros = domain::kCnsZerado;
    switch (modo) {
    case 0: return cids();
    case 1: return cdn(QStringLiteral("Localizar Caracter Atendimento"), QStringLiteral("53"), false);
    case 2: return cdn(QStringLiteral("Localizar CBO."), QStringLiteral("50"), false);
    case 3: return procedimentos(c, x);
    case 4: return municipios();
    case 5: return cdn(QStringLiteral("Localizar Etnia."), QStringLiteral("58"));
    case 6: return cdn(QStringLiteral("Localizar Nacionalidade."), QStringLiteral("31"));
    case 7: {
        Modo m = porCnsENome(QStringLiteral("Localizar Profissional"), QStringLiteral("CADMED"),
                             QStringLiteral("CADMED_CNS"), QStringLiteral("CADMED_NOME"));
        m.colunas << QStringLiteral("CPF");
        m.extras << QStringLiteral("CADMED_CPF");
        m.valores << QStringLiteral("CPF=CADMED_CPF");
        return m;
    }
    case 8: {
        Modo m;
        m.titulo = QStringLiteral("Localizar Paciente");
        m.itens = {QStringLiteral("CNS/CPF"), QStringLiteral("Nome")};
        m.colunas = {QStringLiteral("CNS/CPF"), QStringLiteral("Nome")};
        // Shows the CPF when the CNS equals domain::kCnsZerado, otherwise the CNS.
        m.codigo =
            QStringLiteral("CASE WHEN CO_CNS_PACIENTE = '%1' THEN CO_CPF_PACIENTE ELSE CO_CNS_PACIENTE END").arg(zeros);
        m.descricao = QStringLiteral("NM_PACIENTE");
        m.valores << QStringLiteral("CNS=CO_CNS_PACIENTE") << QStringLiteral("CPF=CO_CPF_PACIENTE");
        m.origem = QStringLiteral("FROM S_QOX_AD");
        m.distinto = true;
        // Name, then CNS: column 3 is NOME, and column 4 is the first value (CNS), since this mode
        // has no extras.
        m.ordemPadrao = QStringLiteral("3, 4");
        return m;
    }
    case 9:
        return porCnsENome(QStringLiteral("Localizar Autorizador"), QStringLiteral("CADAUTOR"),
                           QStringLiteral("CADAUTOR_CNS"), QStringLiteral("CADAUTOR_NOME"));
    case 10: return cdn(QStringLiteral("Localizar Motivo de Saida/Permanencia."), QStringLiteral("29"));
    case 11: return cdn(QStringLiteral("Localizar Serviço."), QStringLiteral("05"));
    case 12: return cdn(QStringLiteral("Localizar Serviço/Classificação."), QStringLiteral("06"));
    case 13: return equipes(c, x);
    case 14: return cdn(QStringLiteral("Localizar Raça/Cor"), QStringLiteral("54"), false);
    case 15: {
        const QString cmp = competencia(x.competenciaRegistro), pa = x.procedimento.trimmed().left(9);
        // With no CBO linked to the procedure in that month, the mode falls back to the whole CBO
        // table 50.
        if (!existe(c, QStringLiteral("SELECT FIRST 1 1 FROM S_PACBO WHERE PACBO_CMP = :vCMP AND PACBO_PA = :vPA"),
                    {{QStringLiteral("vCMP"), cmp}, {QStringLiteral("vPA"), pa}})) {
            Modo m = cdn(QStringLiteral("Localizar CBO x AÇÃO"), QStringLiteral("50"), false);
            return m;
        }
        Modo m;
        m.titulo = QStringLiteral("Localizar CBO x AÇÃO");
        m.codigo = QStringLiteral("P.PACBO_CBO");
        m.descricao = QStringLiteral("C.CDN_DSCR");
        m.origem = QStringLiteral("FROM S_PACBO P JOIN S_CDN C ON C.CDN_TB = '50' AND C.CDN_IT = P.PACBO_CBO");
        m.condicoes << QStringLiteral("P.PACBO_CMP = :vCMP") << QStringLiteral("P.PACBO_PA = :vPA");
        m.params << db::Param(QStringLiteral("vCMP"), cmp) << db::Param(QStringLiteral("vPA"), pa);
        m.ordemPadrao = m.ordemCodigo = QStringLiteral("1");
        m.distinto = true;
        return m;
    }
    case 16: {
        // Months up to 201312 use table 64; later months use 62 for PSI and 28 for anything else.
        const bool antigo = x.competenciaMovimento.trimmed() <= QLatin1String("201312");
        const QString tabela =
            antigo ? QStringLiteral("64")
                   : (x.instrumento == QLatin1String("PSI") ? QStringLiteral("62") : QStringLiteral("28"));
        return cdn(QStringLiteral("Localizar Origem do Paciente."), tabela);
    }
    case 17:
        return cdn(QStringLiteral("Localizar Destino do Paciente."),
                   x.instrumento == QLatin1String("PSI") ? QStringLiteral("63") : QStringLiteral("29"));
    case 18: return cdn(QStringLiteral("Localizar Logradouro do Paciente."), QStringLiteral("61"));
    case 19: {
        const QString cmp = competencia(x.competenciaRegistro), pa = x.procedimento.trimmed().left(9);
        const QList<db::Param> p{{QStringLiteral("vCMP"), cmp}, {QStringLiteral("vPA"), pa}};
        const QString origem = QStringLiteral("FROM S_PACID P JOIN S_CID C ON C.CD_COD = P.PACID_CID");
        // A procedure with no linked CIDs falls back to mode 0, the full CID list, and reports it
        // through efetivo. An empty procedure keeps the joined query bound with an empty vPA.
        if (!pa.isEmpty()
            && !existe(c,
                       QStringLiteral("SELECT FIRST 1 1 ") + origem
                           + QStringLiteral(" WHERE P.PACID_CMP = :vCMP AND P.PACID_PA = :vPA"),
                       p)) {
            efetivo = 0;
            return modoLocalizar(c, 0, x, efetivo);
        }
        Modo m;
        m.titulo = QStringLiteral("Localizar CID X Ação.");
        m.codigo = QStringLiteral("C.CD_COD");
        m.descricao = QStringLiteral("C.CD_DESCR");
        m.origem = origem;
        m.condicoes << QStringLiteral("P.PACID_CMP = :vCMP") << QStringLiteral("P.PACID_PA = :vPA");
        m.params = p;
        m.ordemPadrao = m.ordemCodigo = QStringLiteral("1");
        m.distinto = true;
        return m;
    }
    case 20: {
        Modo m;
        m.titulo = QStringLiteral("Localizar Paciente");
        m.itens = {QStringLiteral("CNS/CPF"), QStringLiteral("Nome")};
        m.colunas = {QStringLiteral("CNS/CPF"), QStringLiteral("Nome")};
        m.codigo = QStringLiteral("CASE WHEN CNS IS NULL OR CNS = '%1' THEN CPF ELSE CNS END").arg(zeros);
        m.filtroCodigo = QStringLiteral("CNS");
        m.descricao = QStringLiteral("NOME");
        // Each listed CADCNS column goes back under its own name, e.g. "DTNASC=DTNASC", so a
        // choice can fill the patient fields.
        for (const char *col : {"CPF",     "CNS",     "NOME",      "MAEPCN",   "LOGPCN",
                                "NUMPCN",  "CPLPCN",  "NMRES",     "ETNIA",    "NACIONALIDADE",
                                "DTNASC",  "SEXO",    "RACA",      "IBGE",     "CEP",
                                "TEL_CEL", "TEL_RES", "DS_BAIRRO", "DS_EMAIL", "CO_CDN_IT_LOGRADOURO"})
            m.valores << QString::fromLatin1(col) + u'=' + QString::fromLatin1(col);
        m.origem = QStringLiteral("FROM CADCNS");
        m.ordemPadrao = m.ordemCodigo = QStringLiteral("CNS, 3");  // 3: the name as listed (NOME is also a value)
        return m;
    }
    case 21: {
        Modo m;
        m.titulo = QStringLiteral("Visualizar erros de consistência");
        m.colunas = {QStringLiteral("Codigo"), QStringLiteral("Descricao")};
        m.codigo = QStringLiteral("CO_ERRO");
        m.descricao = QStringLiteral("DS_DESCRICAO");
        m.origem = QStringLiteral("FROM S_ERROS_QOX_AD");
        // domain::CondicaoChave builds the condition and adds its parameters to m.params, so both
        // stay consistent.
        m.condicoes << domain::CondicaoChave(x.chaveErros, domain::TabelaAtendimento::Erros, m.params);
        m.ordemPadrao = QStringLiteral("CO_ERRO, DS_DESCRICAO");
        m.semPesquisa = true;
        return m;
    }
    default: throw db::DbError(QStringLiteral("Modo de consulta %1 inexistente.").arg(modo));
    }
}

// Consultation-window modes. Only mode 1 fills fixas; every other mode leaves it empty and returns
// a query recipe.
Modo modoConsulta(db::Connection &c, int modo, const ContextoConsulta &x, QList<LinhaConsulta> &fixas)
{
    switch (modo) {
    case 0: {
        Modo m = cids();
        m.colunas << QStringLiteral("Sub Categoria") << QStringLiteral("Sexo");
        m.extras << QStringLiteral("SUBCAT") << QStringLiteral("RESTRSEXO");
        return m;
    }
    case 1: {
        Modo m;
        m.titulo = QStringLiteral("Localizar Carater de Atendimento.");
        m.itens.clear();
        // Fixed character-of-care list; no table is read for this mode.
        const char *const lista[][2] = {
            {"01", "ELETIVO"},
            {"02", "URGÊNCIA"},
            {"03", "ACIDENTE NO LOCAL DE TRABALHO OU A SERVIÇO DA EMPRESA"},
            {"04", "ACIDENTE NO TRAJETO PARA O TRABALHO"},
            {"05", "OUTROS TIPOS DE ACIDENTE DE TRÂNSITO"},
            {"06", "OUTROS TIPOS DE LESÕES E ENVEN.POR AGENTES QUÍMICOS OU FÍSICOS"},
        };
        // Codes are ASCII, but descriptions hold accented letters, so descriptions are decoded as
        // UTF-8. The code doubles as its shown form.
        for (const auto &[cod, desc] : lista)
            fixas.append({QString::fromLatin1(cod), QString::fromLatin1(cod), QString::fromUtf8(desc), {}, {}});
        return m;
    }
    case 2: return cdn(QStringLiteral("Localizar CBO."), QStringLiteral("50"));
    case 3: {
        Modo m;
        m.titulo = QStringLiteral("Localizar Procedimento.");
        m.itens << QStringLiteral("Modalidade");
        m.colunas << QStringLiteral("Valor") << QStringLiteral("Modalidade");
        m.codigo = QStringLiteral("P.PA_ID || '-' || P.PA_DV");
        m.filtroCodigo = QStringLiteral("P.PA_ID");
        m.descricao = QStringLiteral("P.PA_DC");
        m.extras << QStringLiteral("P.PA_TOTAL") << QStringLiteral("M.CDN_DSCR");
        // Index 0 of the extras, PA_TOTAL, is formatted as money by proximas.
        m.extrasMonetarios << 0;
        // LEFT JOIN keeps procedures whose PA_DOC has no modality row; their modality column comes
        // back null.
        m.origem = QStringLiteral("FROM S_PA P LEFT JOIN S_CDN M ON M.CDN_TB = '51' AND M.CDN_IT = P.PA_DOC");
        m.condicoes << QStringLiteral("P.PA_CMP = :vPA_CMP");
        m.params << db::Param(QStringLiteral("vPA_CMP"), x.competenciaMovimento.trimmed());
        m.filtroTerceiro = QStringLiteral("M.CDN_DSCR");
        m.terceiroPrefixo = false;
        m.ordemPadrao = m.ordemCodigo = QStringLiteral("P.PA_ID");
        m.ordemTerceiro = QStringLiteral("M.CDN_DSCR");
        return m;
    }
    case 4: {
        Modo m = municipios();
        m.colunas << QStringLiteral("Condição");
        m.extras << QStringLiteral("CONDIC || '-' || DTHABIL");
        return m;
    }
    case 5: return cdn(QStringLiteral("Localizar Etnia."), QStringLiteral("58"));
    case 6: return cdn(QStringLiteral("Localizar Nacionalidade."), QStringLiteral("31"));
    case 7:
        return porCnsENome(QStringLiteral("Localizar Profissional"), QStringLiteral("CADMED"),
                           QStringLiteral("CADMED_CNS"), QStringLiteral("CADMED_NOME"));
    case 8:
        return porCnsENome(QStringLiteral("Localizar Usuário"), QStringLiteral("CADCNS"), QStringLiteral("CNS"),
                           QStringLiteral("NOME"));
    case 9: return cdn(QStringLiteral("Localizar Complexidade."), QStringLiteral("45"));
    case 10: return cdn(QStringLiteral("Localizar Tipo de Financiamento."), QStringLiteral("46"));
    case 11: {
        Modo m;
        m.titulo = QStringLiteral("Localizar Equipes");
        m.itens = {QStringLiteral("QUEX"), QStringLiteral("Descricção"), QStringLiteral("IBGE")};
        m.codigo = QStringLiteral("ESF_QUEX");
        m.descricao = QStringLiteral("ESF_NOME");
        m.filtroTerceiro = QStringLiteral("ESF_IBGE");
        m.origem = QStringLiteral("FROM S_EQESF");
        m.condicoes << QStringLiteral("ESF_TIPO <> 'XX'");
        // Turns a year-first ESF_CMP such as "201507" into "07/2015" for display.
        const QString competenciaMostrada =
            QStringLiteral("SUBSTRING(ESF_CMP FROM 5 FOR 2) || '/' || SUBSTRING(ESF_CMP FROM 1 FOR 4)");
        // Turns an eight-character year-first date such as "20150731" into "31/07/2015".
        auto data = [](const char *col) {
            return QStringLiteral(
                       "SUBSTRING(%1 FROM 7 FOR 2) || '/' || SUBSTRING(%1 FROM 5 FOR 2) || '/' || SUBSTRING(%1 FROM 1 FOR 4)")
                .arg(QLatin1String(col));
        };
        if (x.competenciaMovimento.trimmed() < QLatin1String("201508")) {
            m.colunas = {QStringLiteral("QUEX"), QStringLiteral("Nome da Equipe"), QStringLiteral("Area"),
                         QStringLiteral("Sequencia")};
            m.extras << QStringLiteral("ESF_AREA") << QStringLiteral("ESF_SEQ");
            // ESF_CMP closes the order, so one team's months list together; the third search (IBGE
            // prefix) reuses this order.
            m.ordemCodigo = m.ordemTerceiro = QStringLiteral("ESF_QUEX, ESF_AREA, ESF_SEQ, ESF_CMP");
        } else {
            m.colunas = {QStringLiteral("QUEX"), QStringLiteral("Nome da Equipe"), QStringLiteral("Equipe")};
            m.extras << QStringLiteral("CO_INE");
            m.ordemCodigo = m.ordemTerceiro = QStringLiteral("ESF_QUEX, CO_INE, ESF_CMP");
        }
        m.colunas << QStringLiteral("Competência") << QStringLiteral("Vigência Inicial")
                  << QStringLiteral("Vigência Final");
        m.extras << competenciaMostrada << data("ESF_DT_VIGENCIA_INICIAL") << data("ESF_DT_VIGENCIA_FINAL");
        m.ordemPadrao = m.ordemCodigo;
        m.ordemDescricao = QStringLiteral("ESF_NOME, ESF_QUEX");
        return m;
    }
    default: Q_UNUSED(c); throw db::DbError(QStringLiteral("Modo de consulta %1 inexistente.").arg(modo));
    }
}

}  // namespace

ConsultaAberta::~ConsultaAberta() = default;

// Fixed rows are returned all at once, whatever n is, and the query then counts as finished.
// Otherwise rows are read until n are gathered or the statement runs out. m_fim is set only when
// next() fails, so a batch of exactly n rows with nothing after leaves terminou() false until the
// next call returns empty.
QList<LinhaConsulta> ConsultaAberta::proximas(int n)
{
    QList<LinhaConsulta> out;
    if (!m_fixas.isEmpty()) {
        out = m_fixas;
        m_fixas.clear();
        m_fim = true;
        return out;
    }
    if (!m_stmt || m_fim)
        return out;
    while (out.size() < n) {
        if (!m_stmt->next()) {
            m_fim = true;
            break;
        }
        LinhaConsulta l;
        // The chosen code stays untrimmed; the shown code, description and extras are trimmed.
        l.codigo = m_stmt->text(0);
        l.codigoExibido = m_stmt->text(1).trimmed();
        l.descricao = m_stmt->text(2).trimmed();
        for (int i = 0; i < m_extras; ++i) {
            const QString texto = m_stmt->text(3 + i).trimmed();
            l.extras << (m_monetarios.contains(i) ? domain::FormatarValorMonetario(texto) : texto);
        }
        // Values follow the extras in column order, keyed by the names preparar split from
        // "NAME=expression".
        for (int i = 0; i < m_valores.size(); ++i)
            l.valores.insert(m_valores[i], m_stmt->text(3 + m_extras + i));
        out.append(l);
    }
    return out;
}

namespace {

// Text searches ignore accents and case ("COLERA" finds "CÓLERA"): the
// compared expression takes the Portuguese collation that ignores both. Code
// searches compare the bare column, so its index still serves them.
void preparar(db::Connection &c, DefinicaoConsulta &def, const Modo &m, TipoPesquisa tipo, const QString &texto,
              std::unique_ptr<db::Statement> &stmt, int &extras, QList<int> &monetarios, QStringList &valores)
{
    // Copies the mode's presentation into def, then builds the SELECT in the column order proximas
    // expects: CODIGO, EXIBIDO, NOME, extras, values. Numeric orders such as "3" refer to these
    // positions.
    def.titulo = m.titulo;
    def.itensSelecao = m.itens;
    def.colunas = m.colunas;
    def.semPesquisa = m.semPesquisa;
    QStringList campos{m.codigo + QStringLiteral(" AS CODIGO"),
                       (m.exibido.isEmpty() ? m.codigo : m.exibido) + QStringLiteral(" AS EXIBIDO"),
                       QStringLiteral("UPPER(") + m.descricao + QStringLiteral(") AS NOME")};
    campos += m.extras;
    extras = int(m.extras.size());
    monetarios = m.extrasMonetarios;
    valores.clear();
    for (const QString &v : m.valores) {
        // The name is the text before the first '='; the expression is everything after it, so an
        // expression may itself contain '='.
        valores << v.section(u'=', 0, 0);
        campos << v.section(u'=', 1);
    }
    QStringList condicoes = m.condicoes;
    QList<db::Param> params = m.params;
    QString ordem = m.ordemPadrao;
    // A blank text, or a mode with semPesquisa, adds no filter and keeps the default order.
    // Non-blank text is bound as typed, without trimming.
    const QString t = texto.trimmed().isEmpty() || m.semPesquisa ? QString() : texto;
    if (!t.isEmpty()) {
        params << db::Param(QStringLiteral("vTEXTO"), t);
        switch (tipo) {
        case TipoPesquisa::Codigo:
            condicoes << (m.filtroCodigo.isEmpty() ? m.codigo : m.filtroCodigo)
                             + QStringLiteral(" STARTING WITH :vTEXTO");
            ordem = m.ordemCodigo.isEmpty() ? m.ordemPadrao : m.ordemCodigo;
            break;
        case TipoPesquisa::Descricao:
            // For example, mode 5 searched by description for "XAV" gives SELECT CDN_IT AS CODIGO,
            // CDN_IT AS EXIBIDO, UPPER(CDN_DSCR) AS NOME FROM S_CDN WHERE CDN_TB = :vCDN_TB AND
            // the accent-free CDN_DSCR CONTAINING :vTEXTO ORDER BY 3.
            condicoes << domain::SemAcentosNoBanco(m.descricao) + QStringLiteral(" CONTAINING :vTEXTO");
            ordem = m.ordemDescricao.isEmpty() ? QStringLiteral("3") : m.ordemDescricao;
            break;
        case TipoPesquisa::Terceiro:
            // Modes without a third field apply no third filter and keep the default order.
            if (!m.filtroTerceiro.isEmpty()) {
                condicoes << (m.terceiroPrefixo ? m.filtroTerceiro + QStringLiteral(" STARTING WITH :vTEXTO")
                                                : domain::SemAcentosNoBanco(m.filtroTerceiro)
                                                      + QStringLiteral(" CONTAINING :vTEXTO"));
                ordem = m.ordemTerceiro.isEmpty() ? m.ordemPadrao : m.ordemTerceiro;
            }
            break;
        }
    }
    QString sql = QStringLiteral("SELECT ") + (m.distinto ? QStringLiteral("DISTINCT ") : QString())
                  + campos.join(QStringLiteral(", ")) + u' ' + m.origem;
    if (!condicoes.isEmpty())
        sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    if (!ordem.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + ordem;
    // The statement goes into the caller's ConsultaAberta; errors from execute propagate before
    // that object is returned.
    stmt = std::make_unique<db::Statement>(c, sql);
    stmt->bind(params).execute();
}

}  // namespace

// Builds a lookup-window query; the shown mode number in the definition is the effective one.
std::unique_ptr<ConsultaAberta> AbrirLocalizar(db::Connection &c, int modo, TipoPesquisa tipo, const QString &texto,
                                               const ContextoConsulta &contexto)
{
    auto q = std::unique_ptr<ConsultaAberta>(new ConsultaAberta);
    int efetivo = modo;
    const Modo m = modoLocalizar(c, modo, contexto, efetivo);
    // Mode 8 searches by CPF or CNS depending on the length typed.
    Modo ajustado = m;
    // Fewer than 12 characters is taken as a CPF, and 12 or more as a CNS. For example,
    // "12345678901" (11) filters CO_CPF_PACIENTE and orders by column 5 (CPF), then name.
    if (efetivo == 8 && tipo == TipoPesquisa::Codigo && !texto.trimmed().isEmpty()) {
        const bool porCpf = texto.trimmed().size() < 12;
        ajustado.filtroCodigo = porCpf ? QStringLiteral("CO_CPF_PACIENTE") : QStringLiteral("CO_CNS_PACIENTE");
        ajustado.ordemCodigo = porCpf ? QStringLiteral("5, 3") : QStringLiteral("4, 3");
    }
    // Set before preparar, which leaves the mode number alone.
    q->m_def.modo = efetivo;
    preparar(c, q->m_def, ajustado, tipo, texto, q->m_stmt, q->m_extras, q->m_monetarios, q->m_valores);
    return q;
}

std::unique_ptr<ConsultaAberta> AbrirConsulta(db::Connection &c, int modo, TipoPesquisa tipo, const QString &texto,
                                              const ContextoConsulta &contexto)
{
    auto q = std::unique_ptr<ConsultaAberta>(new ConsultaAberta);
    QList<LinhaConsulta> fixas;
    const Modo m = modoConsulta(c, modo, contexto, fixas);
    q->m_def.modo = modo;
    // Mode 1 opens no statement and ignores the search text; m_stmt stays null, so proximas serves
    // only the fixed rows, and the selector items stay empty.
    if (modo == 1) {
        q->m_def.titulo = m.titulo;
        q->m_def.colunas = m.colunas;
        q->m_fixas = fixas;
        return q;
    }
    preparar(c, q->m_def, m, tipo, texto, q->m_stmt, q->m_extras, q->m_monetarios, q->m_valores);
    return q;
}

}  // namespace reference
