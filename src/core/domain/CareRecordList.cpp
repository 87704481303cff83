/*
 * Builds and runs the queries behind one instrument's care-record list. A single WHERE builder
 * (condicao) turns a FiltroLista into SQL text and appends the bound values in step, so the count,
 * the list and the plan text always select the same rows. CursorLista reads the list forward in
 * batches. For a one-month list in the default order, it starts from a query that follows the list
 * index. On the second batch it switches to a sorted copy of the same query, skipping the rows
 * already handed out. The file also checks for a continuation in the next month, finds a record by
 * its key without its number, reads a registry patient, and deletes the filter's error-marked
 * records in one unit of work.
 */
#include "core/domain/CareRecordList.h"

#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"

namespace domain {
namespace {

// The identifiers as listed: zeros when absent or empty.
const QString kColunasLista = QStringLiteral(
    "H.NU_ATENDIMENTO, H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE, "
    "CASE WHEN H.CO_CNS_PACIENTE IS NULL OR H.CO_CNS_PACIENTE = '' THEN '000000000000000' "
    "ELSE H.CO_CNS_PACIENTE END AS CO_CNS_PACIENTE, "
    "CASE WHEN H.CO_CPF_PACIENTE IS NULL OR H.CO_CPF_PACIENTE = '' THEN '00000000000' "
    "ELSE H.CO_CPF_PACIENTE END AS CO_CPF_PACIENTE, "
    "H.DT_INICIO, H.DT_FIM, H.NM_PACIENTE, H.NM_MAE, H.DS_LOGRADOURO, H.NO_LOGRADOURO, H.FL_ERRO, H.TP_INSTRUMENTO, "
    // The record's actions by its whole key, so the action index finds them
    // directly: a CPF patient's actions carry the zeros of its CNS and its CPF.
    "(SELECT COUNT(*) FROM S_QOX_AD_ACOES A WHERE A.NU_ATENDIMENTO = H.NU_ATENDIMENTO "
    "AND A.DT_COMPETENCIA = H.DT_COMPETENCIA AND A.CO_QUEX_EXECUTANTE = H.CO_QUEX_EXECUTANTE "
    "AND A.CO_CNS_PACIENTE = H.CO_CNS_PACIENTE AND A.DT_INICIO = H.DT_INICIO "
    "AND A.TP_INSTRUMENTO = H.TP_INSTRUMENTO "
    "AND (H.CO_CNS_PACIENTE <> '000000000000000' OR A.CO_CPF_PACIENTE = H.CO_CPF_PACIENTE)) AS QT_ACOES");

// Ties of a sort go by the key, so a list comes the same every time; a
// one-month list by name follows the list index S_QOX_AD_LISTA exactly.
const QString kDesempate =
    QStringLiteral("H.NU_ATENDIMENTO, H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE, H.CO_CPF_PACIENTE, H.DT_INICIO");

// Indexed by ColunaLista, so a grid position maps straight to its sort expression; for example
// ColNome (6) sorts by H.NM_PACIENTE.
const char *const kColunasOrdem[QuantidadeColunasLista] = {
    "H.DT_COMPETENCIA", "H.CO_QUEX_EXECUTANTE", "H.CO_CNS_PACIENTE", "H.CO_CPF_PACIENTE", "H.DT_INICIO",
    "H.DT_FIM",         "H.NM_PACIENTE",        "H.NM_MAE",          "H.DS_LOGRADOURO",   "H.NO_LOGRADOURO"};

// Every caller passes an empty params list. The instrument condition always comes first, so each
// optional part can start with AND. A filter with only instrument and ComErros yields
// "H.TP_INSTRUMENTO = :vINSTR AND H.FL_ERRO = :vERRO" with two parameters.
QString condicao(const FiltroLista &f, QList<db::Param> &params)
{
    QString sql = QStringLiteral("H.TP_INSTRUMENTO = :vINSTR");
    params.append({QStringLiteral("vINSTR"), f.instrumento});
    // Each optional filter is applied only when it is non-blank after trimming; a blank one
    // matches any value.
    if (!f.competencia.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND H.DT_COMPETENCIA = :vCMP");
        params.append({QStringLiteral("vCMP"), DesformatarCompetencia(f.competencia.trimmed())});
    }
    if (!f.estabelecimento.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND H.CO_QUEX_EXECUTANTE = :vQUEX");
        params.append({QStringLiteral("vQUEX"), f.estabelecimento.trimmed()});
    }
    const QString id = f.identificador.trimmed();
    if (!id.isEmpty()) {
        // Length decides the document: an 11-character entry is compared as a CPF, and a
        // 15-character one as a CNS. Each is canonicalised first, so it matches the stored form.
        if (id.size() < 12) {
            sql += QStringLiteral(" AND H.CO_CPF_PACIENTE = :vDOC");
            params.append({QStringLiteral("vDOC"), CpfCanonico(id)});
        } else {
            sql += QStringLiteral(" AND H.CO_CNS_PACIENTE = :vDOC");
            params.append({QStringLiteral("vDOC"), CnsCanonico(id)});
        }
    }
    if (!f.inicio.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND H.DT_INICIO = :vINICIO");
        params.append({QStringLiteral("vINICIO"), f.inicio.trimmed()});
    }
    if (f.erros != FiltroErro::Todos) {
        sql += QStringLiteral(" AND H.FL_ERRO = :vERRO");
        params.append(
            {QStringLiteral("vERRO"), f.erros == FiltroErro::ComErros ? QStringLiteral("S") : QStringLiteral("N")});
    }
    return sql;
}

QString ordem(const FiltroLista &f, const OrdemLista &o)
{
    // Any coluna outside 0..QuantidadeColunasLista-1, including the default -1, falls through to
    // name order. With a month filter, name order is grouped by month and instrument, which is the
    // order pelaNavegacao relies on.
    if (o.coluna >= 0 && o.coluna < QuantidadeColunasLista)
        return QLatin1String(kColunasOrdem[o.coluna])
               + (o.descendente ? QStringLiteral(" DESC, ") : QStringLiteral(", ")) + kDesempate;
    if (!f.competencia.trimmed().isEmpty())
        return QStringLiteral("H.DT_COMPETENCIA, H.TP_INSTRUMENTO, H.NM_PACIENTE, ") + kDesempate;
    return QStringLiteral("H.NM_PACIENTE, H.DT_COMPETENCIA, ") + kDesempate;
}

// A month's list by name comes straight from the list index, so its first
// rows arrive at once; the rest of it is read in storage order and sorted,
// which costs far less than visiting every record (and its actions) in name
// order. Both give exactly the same order.
bool pelaNavegacao(const FiltroLista &f, const OrdemLista &o)
{
    // True only for the default order with a month filter: the single case in which ler switches
    // to consultaOrdenada after the first batch.
    return o.coluna < 0 && !f.competencia.trimmed().isEmpty();
}

QString consultaOrdenada(const FiltroLista &f, QList<db::Param> &params)
{
    // The list query becomes a derived table sorted outside it, so rows are read in storage order
    // and then sorted. K_CNS and K_CPF carry the raw stored documents, because the outer document
    // columns are the zero-filled expressions. Sorting by the raw columns reproduces kDesempate
    // exactly, so row N here is row N of the navigation order.
    return QStringLiteral("SELECT D.NU_ATENDIMENTO, D.DT_COMPETENCIA, D.CO_QUEX_EXECUTANTE, D.CO_CNS_PACIENTE, "
                          "D.CO_CPF_PACIENTE, D.DT_INICIO, D.DT_FIM, D.NM_PACIENTE, D.NM_MAE, D.DS_LOGRADOURO, "
                          "D.NO_LOGRADOURO, D.FL_ERRO, D.TP_INSTRUMENTO, D.QT_ACOES FROM (SELECT ")
           + kColunasLista
           + QStringLiteral(", H.CO_CNS_PACIENTE AS K_CNS, H.CO_CPF_PACIENTE AS K_CPF FROM S_QOX_AD H WHERE ")
           + condicao(f, params)
           + QStringLiteral(") D ORDER BY D.DT_COMPETENCIA, D.TP_INSTRUMENTO, D.NM_PACIENTE, D.NU_ATENDIMENTO, "
                            "D.CO_QUEX_EXECUTANTE, D.K_CNS, D.K_CPF, D.DT_INICIO");
}

QString consulta(const FiltroLista &f, const OrdemLista &o, QList<db::Param> &params)
{
    // condicao fills params as a side effect; the caller binds them to the returned text.
    return QStringLiteral("SELECT ") + kColunasLista + QStringLiteral(" FROM S_QOX_AD H WHERE ") + condicao(f, params)
           + QStringLiteral(" ORDER BY ") + ordem(f, o);
}

}  // namespace

ChaveAtendimento LinhaLista::chave() const
{
    return ChaveAtendimento::de(NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, CO_CPF_PACIENTE,
                                DT_INICIO, TP_INSTRUMENTO);
}

qint64 ContarAtendimentos(db::Connection &c, const FiltroLista &filtro)
{
    QList<db::Param> params;
    // Uses the same condicao as the list, so the count equals the number of rows a CursorLista
    // would return for this filter.
    db::Statement s(c, QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD H WHERE ") + condicao(filtro, params));
    s.bind(params).execute();
    // An empty result gives 0.
    return s.next() ? s.integer(0) : 0;
}

QString TextoConsultaLista(const FiltroLista &filtro, const OrdemLista &o)
{
    // The parameters are built only to satisfy condicao and are then dropped; only the text is
    // wanted.
    QList<db::Param> params;
    return consulta(filtro, o, params);
}

CursorLista::CursorLista(db::Connection &c, const FiltroLista &filtro, const OrdemLista &o)
    : m_c(c), m_filtro(filtro), m_navegacao(pelaNavegacao(filtro, o))
{
    QList<db::Param> params;
    // The statement is executed here, so the first ler fetches rows without another round trip.
    m_s = std::make_unique<db::Statement>(c, consulta(filtro, o, params));
    m_s->bind(params).execute();
}

CursorLista::~CursorLista() = default;

QList<LinhaLista> CursorLista::ler(int n)
{
    QList<LinhaLista> out;
    // Once the end is reached, every later call returns an empty batch without touching the
    // statement.
    if (m_fim)
        return out;
    // On the first call after navigation rows were handed out, the sorted query is opened and
    // exactly m_lidas rows are skipped. After a first batch of 500, for example, rows 1 to 500 are
    // skipped and this batch starts at row 501. If the sorted query runs out while skipping, the
    // list ends with an empty batch.
    if (m_navegacao && m_lidas > 0) {
        // Past the first batch: the same order, sorted, from the row after the last one read.
        QList<db::Param> params;
        auto ordenada = std::make_unique<db::Statement>(m_c, consultaOrdenada(m_filtro, params));
        ordenada->bind(params).execute();
        for (qint64 i = 0; i < m_lidas; ++i)
            if (!ordenada->next()) {
                m_fim = true;
                return out;
            }
        // Replacing m_s closes the navigation statement; clearing m_navegacao keeps this switch
        // from running again.
        m_s = std::move(ordenada);
        m_navegacao = false;
    }
    db::Statement &s = *m_s;
    // Null becomes an empty string; other text is trimmed at both ends.
    auto t = [&s](int i) { return s.isNull(i) ? QString() : s.text(i).trimmed(); };
    while (out.size() < n) {
        if (!s.next()) {
            m_fim = true;
            break;
        }
        LinhaLista l;
        l.NU_ATENDIMENTO = t(0);
        l.DT_COMPETENCIA = t(1);
        l.CO_QUEX_EXECUTANTE = t(2);
        l.CO_CNS_PACIENTE = t(3);
        l.CO_CPF_PACIENTE = t(4);
        l.DT_INICIO = t(5);
        l.DT_FIM = t(6);
        l.NM_PACIENTE = t(7);
        l.NM_MAE = t(8);
        l.DS_LOGRADOURO = t(9);
        l.NO_LOGRADOURO = t(10);
        l.FL_ERRO = t(11);
        l.TP_INSTRUMENTO = t(12);
        // A null action count is taken as 0.
        l.acoes = s.isNull(13) ? 0 : int(s.integer(13));
        out.append(l);
    }
    // m_lidas counts every row handed out; it is the skip count the switch above needs.
    m_lidas += out.size();
    return out;
}

bool ExisteContinuidade(db::Connection &c, const QString &competencia, const QString &estabelecimento,
                        const QString &inicio, const QString &cpf, const QString &cns, const QString &instrumento,
                        const QString &competenciaMovimento)
{
    // The month after the record's own. If it lies beyond the processing month, no such row can
    // exist, so the query is skipped.
    const QString seguinte = SomarMesesCompetencia(DesformatarCompetencia(competencia.trimmed()), 1);
    if (seguinte > competenciaMovimento.trimmed())
        return false;
    QList<db::Param> params{{QStringLiteral("vCMP"), seguinte},
                            {QStringLiteral("vQUEX"), estabelecimento.trimmed()},
                            {QStringLiteral("vINICIO"), DataParaAnoMesDia(inicio.trimmed())},
                            {QStringLiteral("vINSTR"), instrumento}};
    // CondicaoPaciente appends its own bound values to params; the CnsPrimeiro rule picks the
    // column it compares.
    const QString paciente =
        CondicaoPaciente(CnsCanonico(cns), CpfCanonico(cpf), params, QString(), RegraPaciente::CnsPrimeiro);
    // FIRST 1 1 only tests existence. An end date that is null or empty counts as still open.
    db::Comando s(c, QStringLiteral("SELECT FIRST 1 1 FROM S_QOX_AD WHERE DT_COMPETENCIA = :vCMP AND "
                                    "CO_QUEX_EXECUTANTE = :vQUEX AND ")
                         + paciente
                         + QStringLiteral(" AND DT_INICIO = :vINICIO AND (DT_FIM IS NULL OR DT_FIM = '') AND "
                                          "TP_INSTRUMENTO = :vINSTR"));
    s->bind(params).execute();
    return s->next();
}

std::optional<AtendimentoLido> BuscarAtendimento(db::Connection &c, const QString &desde, const QString &ate,
                                                 const QString &estabelecimento, const QString &identificador,
                                                 const QString &inicio, const QString &instrumento)
{
    const QString id = identificador.trimmed();
    // The same length rule as the list filter: under 12 characters is a CPF.
    const bool porCpf = id.size() < 12;
    QList<db::Param> params{{QStringLiteral("vDE"), DesformatarCompetencia(desde.trimmed())},
                            {QStringLiteral("vATE"), DesformatarCompetencia(ate.trimmed())},
                            {QStringLiteral("vQUEX"), CompletarComZeros(7, estabelecimento.trimmed())},
                            {QStringLiteral("vDOC"), porCpf ? CpfCanonico(id) : CnsCanonico(id)},
                            {QStringLiteral("vINICIO"), DataParaAnoMesDia(inicio.trimmed())},
                            {QStringLiteral("vINSTR"), instrumento}};
    db::Statement s(c, QStringLiteral("SELECT FIRST 1 NU_ATENDIMENTO, DT_COMPETENCIA, CO_CNS_PACIENTE, "
                                      "CO_CPF_PACIENTE FROM S_QOX_AD WHERE DT_COMPETENCIA BETWEEN :vDE AND :vATE "
                                      "AND CO_QUEX_EXECUTANTE = :vQUEX AND ")
                           + (porCpf ? QStringLiteral("CO_CPF_PACIENTE") : QStringLiteral("CO_CNS_PACIENTE"))
                           + QStringLiteral(" = :vDOC AND DT_INICIO = :vINICIO AND TP_INSTRUMENTO = :vINSTR "
                                            "ORDER BY DT_COMPETENCIA DESC, NU_ATENDIMENTO"));
    s.bind(params).execute();
    if (!s.next())
        return std::nullopt;
    // The key combines the found row's number, competência and documents with the caller's padded
    // establishment, converted start date and instrument. Null documents become empty.
    const ChaveAtendimento chave =
        ChaveAtendimento::de(s.text(0).trimmed(), s.text(1).trimmed(), CompletarComZeros(7, estabelecimento.trimmed()),
                             s.isNull(2) ? QString() : s.text(2), s.isNull(3) ? QString() : s.text(3),
                             DataParaAnoMesDia(inicio.trimmed()), instrumento);
    return LerAtendimento(c, chave);
}

std::optional<RegistroAtendimento> LerPacienteDoCadastro(db::Connection &c, const QString &identificador)
{
    const QString id = identificador.trimmed();
    const bool porCpf = id.size() < 12;
    // ROWS 1: when several registry rows share the document, only the first one returned is used.
    db::Comando s(c, porCpf ? QStringLiteral("SELECT * FROM CADCNS WHERE CPF = :vDOC ROWS 1")
                            : QStringLiteral("SELECT * FROM CADCNS WHERE CNS = :vDOC ROWS 1"));
    s->bind(QStringLiteral("vDOC"), porCpf ? CpfCanonico(id) : CnsCanonico(id)).execute();
    if (!s->next())
        return std::nullopt;
    RegistroAtendimento r;
    // Each pair links a CADCNS column name to a record field. Columns are looked up by name, so
    // the order of SELECT * does not matter.
    const std::pair<const char *, QString *> campos[] = {
        {"NOME", &r.NM_PACIENTE},
        {"MAEPCN", &r.NM_MAE},
        {"LOGPCN", &r.DS_LOGRADOURO},
        {"NUMPCN", &r.NO_LOGRADOURO},
        {"CPLPCN", &r.DS_COMPLEMENTO},
        {"NMRES", &r.NM_RESPONSAVEL},
        {"ETNIA", &r.CO_ETNIA},
        {"NACIONALIDADE", &r.CO_NACIONALIDADE},
        {"DTNASC", &r.DT_NASC},
        {"SEXO", &r.SG_SEXO},
        {"RACA", &r.CO_RACA_COR},
        {"IBGE", &r.CO_MUNICIPIO},
        {"CEP", &r.CO_CEP},
        {"TEL_CEL", &r.NO_TEL_CEL},
        {"TEL_RES", &r.NO_TEL_RES},
        {"FL_SITUACAO_RUA", &r.FL_SITUACAO_RUA},
        {"DS_BAIRRO", &r.DS_BAIRRO},
        {"DS_EMAIL", &r.DS_EMAIL},
        {"CO_CDN_IT_LOGRADOURO", &r.CO_CDN_IT_LOGRADOURO},
        {"CNS", &r.CO_CNS_PACIENTE},
        {"CPF", &r.CO_CPF_PACIENTE},
    };
    for (const auto &[nome, campo] : campos) {
        const int i = s->column(QString::fromLatin1(nome));
        // A column that is missing from the result, or null, leaves the field at its default empty
        // value.
        if (i >= 0 && !s->isNull(i))
            *campo = s->text(i).trimmed();
    }
    return r;
}

qint64 ExcluirAtendimentosDoFiltro(db::Connection &c, const FiltroLista &filtro)
{
    // Only records with errors, whatever the filter asked.
    FiltroLista comErros = filtro;
    // The copy of the filter is forced to ComErros, so the caller's error setting never widens the
    // deletion.
    comErros.erros = FiltroErro::ComErros;
    db::Work work(c);
    // All keys are collected first, and the cursor is destroyed at the end of the block before any
    // row is deleted. Deleting while reading would change the rows the cursor still has to return.
    QList<ChaveAtendimento> chaves;
    {
        CursorLista cursor(c, comErros);
        for (QList<LinhaLista> lote = cursor.ler(500); !lote.isEmpty(); lote = cursor.ler(500))
            for (const LinhaLista &l : lote)
                // A record without either document cannot be told from a CPF
                // patient's record sharing its other key columns: it stays.
                if (l.CO_CNS_PACIENTE != kCnsZerado || l.CO_CPF_PACIENTE != kCpfZerado)
                    chaves.append(l.chave());
    }
    for (const ChaveAtendimento &k : chaves)
        ExcluirAtendimento(c, k);  // header, actions and errors of exactly this record
    // Reached only when every delete succeeded; a throw leaves work uncommitted.
    work.commit();
    // The number of keys deleted; records skipped for lacking both documents are not counted.
    return chaves.size();
}

}  // namespace domain
