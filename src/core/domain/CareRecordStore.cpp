/*
 * Reads and writes the care-record store. It turns stored header rows into RegistroAtendimento
 * values with padded codes and display dates, reads actions, looks for a patient's open or
 * error-marked attendances, and updates error flags, single fields and the CADCNS patient
 * registry. LeitorMes walks one processing month: it first loads every header's internal row key
 * in a fixed order, then fetches each header by key. It pairs each header with the action rows of
 * a single join cursor sorted the same way, consuming them in step. Sequence numbers per
 * establishment and year are reserved in S_CTR_SEQUENCIAL, with retries on write conflicts. Most
 * WHERE clauses come from CondicaoChave or CondicaoPaciente, which also append their bound values.
 */
#include "core/domain/CareRecordStore.h"

#include "core/base/Win1252.h"
#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"

#include <QThread>

namespace domain {
namespace {

// The empty-date markers "//" and "/  /" count as no date; any other value is returned trimmed.
QString semBarras(const QString &data)
{
    const QString t = data.trimmed();
    return t == QLatin1String("//") || t == QLatin1String("/  /") ? QString() : t;
}

// A key with no instrument: the operations that read "any instrument".
ChaveAtendimento semInstrumento(ChaveAtendimento k)
{
    // The key is taken by value, so the caller's key keeps its instrument.
    k.instrumento.clear();
    return k;
}

QString paraDiaMesAno(const QString &ymd)
{
    const QString t = ymd.trimmed();
    // A blank stored date becomes "//", the marker that semBarras treats as empty.
    return t.isEmpty() ? QStringLiteral("//") : DataParaDiaMesAno(t);
}

}  // namespace

ChaveAtendimento RegistroAtendimento::chave() const
{
    return ChaveAtendimento::de(NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, CO_CPF_PACIENTE,
                                DT_INICIO, TP_INSTRUMENTO);
}

// Column positions are read once per statement, so loading many rows looks each field up by name
// without asking the statement again.
ColunasRegistro::ColunasRegistro(const db::Statement &q)
{
    for (int i = 0; i < q.columnCount(); ++i) {
        const QByteArray nome = q.columnName(i).toLatin1();
        m_nomes.push_back(nome.toStdString());
    }
    for (size_t i = 0; i < m_nomes.size(); ++i)
        m_indices.emplace(m_nomes[i], int(i));
}

int ColunasRegistro::indice(std::string_view nome) const
{
    const auto it = m_indices.find(nome);
    return it == m_indices.end() ? -1 : it->second;
}

// Builds a fresh column map on every call. A reader of many rows from one statement should pass a
// map built once, as LeitorMes::registro does.
RegistroAtendimento CarregarRegistroConsistencia(const db::Statement &q)
{
    return CarregarRegistroConsistencia(q, ColunasRegistro(q));
}

RegistroAtendimento CarregarRegistroConsistencia(const db::Statement &q, const ColunasRegistro &colunas)
{
    // A column absent from the result gives an empty string, so the same loader serves SELECT *
    // results of different shapes.
    auto col = [&](std::string_view name) {
        const int i = colunas.indice(name);
        return i < 0 ? QString() : q.text(i);
    };
    RegistroAtendimento r;
    r.NU_ATENDIMENTO = col("NU_ATENDIMENTO");
    // Codes are padded to fixed widths, documents are canonicalised and dates are turned into
    // display form. The plain text fields below are copied as stored, untrimmed.
    r.DT_COMPETENCIA = FormatarCompetencia(col("DT_COMPETENCIA").trimmed());
    r.CO_QUEX_EXECUTANTE = CompletarComZeros(7, col("CO_QUEX_EXECUTANTE"));
    r.CO_CNS_PACIENTE = CnsCanonico(col("CO_CNS_PACIENTE"));
    r.CO_CPF_PACIENTE = CpfCanonico(col("CO_CPF_PACIENTE"));
    r.DT_INICIO = paraDiaMesAno(col("DT_INICIO"));
    r.DT_NASC = paraDiaMesAno(col("DT_NASC"));
    r.DT_FIM = paraDiaMesAno(col("DT_FIM"));
    r.DT_OBITO_ALTA = paraDiaMesAno(col("DT_OBITO_ALTA"));
    r.CO_NACIONALIDADE = CompletarComZeros(3, col("CO_NACIONALIDADE"));
    r.CO_RACA_COR = CompletarComZeros(2, col("CO_RACA_COR"));
    r.CO_ETNIA = CompletarComZeros(4, col("CO_ETNIA"));
    r.CO_ORIGEM_PACIENTE = CompletarComZeros(2, col("CO_ORIGEM_PACIENTE"));
    r.CO_DESTINO_PACIENTE = CompletarComZeros(2, col("CO_DESTINO_PACIENTE"));
    r.CO_CARACT_ATENDIMENTO = CompletarComZeros(2, col("CO_CARACT_ATENDIMENTO"));
    r.CO_QUEX_ESF = CompletarComZeros(7, col("CO_QUEX_ESF"));
    r.CO_CEP = FormatarCep(col("CO_CEP"));
    r.NM_PACIENTE = col("NM_PACIENTE");
    r.NO_PRONTUARIO = col("NO_PRONTUARIO");
    r.SG_SEXO = col("SG_SEXO");
    r.NM_MAE = col("NM_MAE");
    r.NM_RESPONSAVEL = col("NM_RESPONSAVEL");
    r.DS_LOGRADOURO = col("DS_LOGRADOURO");
    r.NO_LOGRADOURO = col("NO_LOGRADOURO");
    r.DS_COMPLEMENTO = col("DS_COMPLEMENTO");
    r.CO_MUNICIPIO = col("CO_MUNICIPIO");
    r.NO_TEL_CEL = col("NO_TEL_CEL");
    r.NO_TEL_RES = col("NO_TEL_RES");
    r.CO_CID_PRINCIPAL = col("CO_CID_PRINCIPAL");
    r.CO_CID_CAUSAS = col("CO_CID_CAUSAS");
    r.CO_CID_SECUNDARIO1 = col("CO_CID_SECUNDARIO1");
    r.CO_CID_SECUNDARIO2 = col("CO_CID_SECUNDARIO2");
    r.CO_CID_SECUNDARIO3 = col("CO_CID_SECUNDARIO3");
    r.FL_COB_EST_SAUDE_FAMILIA = col("FL_COB_EST_SAUDE_FAMILIA");
    r.DT_REGISTRO = col("DT_REGISTRO");
    r.FL_SITUACAO_RUA = col("FL_SITUACAO_RUA");
    r.FL_USUARIO_DROGA = col("FL_USUARIO_DROGA");
    r.NO_AUTORIZACAO = col("NO_AUTORIZACAO");
    r.TP_INSTRUMENTO = col("TP_INSTRUMENTO");
    r.DS_BAIRRO = col("DS_BAIRRO");
    r.DS_EMAIL = col("DS_EMAIL");
    r.CO_CDN_IT_LOGRADOURO = col("CO_CDN_IT_LOGRADOURO");
    return r;
}

void DefinirMotivoSaidaPorDestino(RegistroAtendimento &r, const QString &destino)
{
    // A blank destination clears both destination and motive.
    if (destino.trimmed().isEmpty()) {
        r.CO_DESTINO_PACIENTE.clear();
        r.CO_MOTIVO_SAIDA_PERMANENCIA.clear();
        return;
    }
    // Indexed by the destination number. For example, destination "4" sets the motive to
    // motivos[4], the same as "5".
    static const char *const motivos[] = {"21", "11", "12", "18", "31", "31", "41"};
    bool ok = false;
    const int n = destino.trimmed().toInt(&ok);
    // A non-number or a value outside 0..6 leaves the record unchanged.
    if (!ok || n < 0 || n > 6)
        return;
    // The destination is stored as passed in, untrimmed.
    r.CO_DESTINO_PACIENTE = destino;
    r.CO_MOTIVO_SAIDA_PERMANENCIA = QString::fromLatin1(motivos[n]);
}

QString ComporCodigoEquipe(const QString &area, const QString &sequencia)
{
    // Sequence padded to 8, then area padded to 4: the 12-character form that lerAcao splits back
    // into its parts.
    return CompletarComZeros(8, sequencia) + CompletarComZeros(4, area);
}

AtendimentosComErro VerificarAtendimentosComErro(db::Connection &c, const QString &competencia, const QString &cns,
                                                 const QString &cpf, const QString &instrumento, const QString &inicio,
                                                 const QString &estabelecimento)
{
    QList<db::Param> params;
    // Only months before the given competência whose row is flagged 'S'. DISTINCT with ORDER BY
    // lists each month once, in ascending order.
    const QString sql = QStringLiteral("SELECT DISTINCT DT_COMPETENCIA FROM S_QOX_AD WHERE ")
                        + CondicaoPaciente(cns, cpf, params)
                        + QStringLiteral(" AND CO_QUEX_EXECUTANTE = :vCO_QUEX AND DT_INICIO = :vDT_INICIO"
                                         " AND TP_INSTRUMENTO = :vTP_INSTRUMENTO AND DT_COMPETENCIA < :vDT_COMPETENCIA"
                                         " AND FL_ERRO = 'S' ORDER BY DT_COMPETENCIA");
    // Appended after CondicaoPaciente has added its own values; binding is by name, so the order
    // does not matter.
    params.append({QStringLiteral("vCO_QUEX"), CompletarComZeros(7, estabelecimento)});
    params.append({QStringLiteral("vDT_INICIO"), DataParaAnoMesDia(inicio.trimmed())});
    params.append({QStringLiteral("vTP_INSTRUMENTO"), instrumento});
    params.append({QStringLiteral("vDT_COMPETENCIA"), DesformatarCompetencia(competencia.trimmed())});
    db::Comando s(c, sql);
    s->bind(params).execute();
    QStringList lista;
    while (s->next())
        lista << s->text(0).trimmed();
    // The first member is true when nothing was found; the second is the comma-joined months, for
    // example "202401,202402".
    return {lista.isEmpty(), lista.join(u',')};
}

QString ObterDataRealizacaoMaxima(db::Connection &c, const ChaveAtendimento &chave)
{
    QList<db::Param> params;
    // The instrument is cleared, so the actions of every instrument under this key count toward
    // the latest date.
    db::Comando s(c, QStringLiteral("SELECT MAX(DT_REALIZACAO) FROM S_QOX_AD_ACOES WHERE ")
                         + CondicaoChave(semInstrumento(chave), TabelaAtendimento::Acoes, params));
    s->bind(params).execute();
    // Empty when the query returns no row.
    return s->next() ? s->text(0).trimmed() : QString();
}

QList<AcaoGravada> LerAcoesDoAtendimento(db::Connection &c, const ChaveAtendimento &chave)
{
    QList<db::Param> params;
    db::Comando s(c, QStringLiteral("SELECT * FROM S_QOX_AD_ACOES WHERE ")
                         + CondicaoChave(semInstrumento(chave), TabelaAtendimento::Acoes, params)
                         + QStringLiteral(" ORDER BY DT_REALIZACAO, CO_ACAO"));
    s->bind(params).execute();
    QList<AcaoGravada> out;
    // Looks each column up by name on every row, so a missing column gives an empty value.
    auto col = [&s](const char *name) {
        const int i = s->column(QString::fromLatin1(name));
        return i < 0 ? QString() : s->text(i);
    };
    while (s->next())
        out.append({col("CO_EQUIPE"), col("CO_ACAO"), col("CO_CID_PRINCIPAL"), col("DT_REALIZACAO"),
                    col("NO_QUANTIDADE"), col("CO_SERVICO"), col("CO_CLASSIFICACAO"), col("CO_CNS_MEDICO"),
                    col("CO_CBO"), col("FL_ERRO"), col("DS_SIS_ORIGEM"), col("FL_LOCAL_REALIZACAO"),
                    col("CO_AUTORIZACAO"), col("TP_INSTRUMENTO"), col("CO_INE")});
    return out;
}

AtendimentoEmAberto VerificarAtendimentoEmAberto(db::Connection &c, const ParametrosEmAberto &p)
{
    AtendimentoEmAberto out;
    // A record that already has an end date is not checked: the result stays at its defaults, with
    // encontrado false.
    if (!semBarras(p.fimDoRegistro).isEmpty())
        return out;

    QList<db::Param> params;
    // A null end date and a blank one both count as open.
    const QString semFim = QStringLiteral("COALESCE(TRIM(%1.DT_FIM), '') = ''");
    // "Closed": a row of the same attendance (same document columns,
    // establishment, start and instrument) holds an end date. The rows of A
    // all hold the searched document, so B is found by it; the other column
    // is compared as an expression, never through its index (it holds the
    // zeros of every patient keyed by the other document).
    const bool porCns = CnsCanonico(p.cns) != kCnsZerado;
    // The subquery's parenthesis is left open on purpose. Each branch below closes it, and the
    // previous-months branch first adds a window condition on B, so only end dates inside the
    // window close an attendance.
    QString fechado =
        QStringLiteral("EXISTS (SELECT 1 FROM S_QOX_AD B WHERE ")
        + (porCns
               ? QStringLiteral("B.CO_CNS_PACIENTE = :vCNS_PACIENTE AND B.CO_CPF_PACIENTE || '' = A.CO_CPF_PACIENTE")
               : QStringLiteral("B.CO_CPF_PACIENTE = :vCPF_PACIENTE AND B.CO_CNS_PACIENTE || '' = A.CO_CNS_PACIENTE"))
        + QStringLiteral(" AND B.CO_QUEX_EXECUTANTE = A.CO_QUEX_EXECUTANTE AND B.DT_INICIO = A.DT_INICIO"
                         " AND B.TP_INSTRUMENTO = A.TP_INSTRUMENTO AND COALESCE(TRIM(B.DT_FIM), '') <> ''");
    QString sql = QStringLiteral("SELECT DISTINCT A.DT_COMPETENCIA, A.CO_QUEX_EXECUTANTE, A.CO_CNS_PACIENTE,"
                                 " A.CO_CPF_PACIENTE, A.DT_INICIO FROM S_QOX_AD A WHERE ")
                  + CondicaoPaciente(p.cns, p.cpf, params, QStringLiteral("A"), RegraPaciente::CnsPrimeiro)
                  + QStringLiteral(" AND A.TP_INSTRUMENTO = :vTP_INSTRUMENTO AND ") + semFim.arg(QStringLiteral("A"));
    params.append({QStringLiteral("vTP_INSTRUMENTO"), p.instrumento});
    // Three months before the record's competência; only the previous-months branch uses it.
    const QString c3 = SomarMesesCompetencia(p.competencia, -3);
    // Three modes. Previous months looks at the three months up to, but not including, the
    // competência. Same month looks for another start date in that month. Otherwise every month
    // from three months before the processing month is searched.
    if (p.mesesAnteriores) {
        sql += QStringLiteral(" AND A.DT_COMPETENCIA >= :vINICIO_JANELA AND A.DT_COMPETENCIA < :vCOMPETENCIA AND NOT ")
               + fechado + QStringLiteral(" AND B.DT_COMPETENCIA >= :vINICIO_JANELA)");
        params.append({QStringLiteral("vINICIO_JANELA"), c3});
        params.append({QStringLiteral("vCOMPETENCIA"), p.competencia});
    } else if (p.mesmoMes) {
        sql += QStringLiteral(" AND A.DT_COMPETENCIA = :vCOMPETENCIA AND A.DT_INICIO <> :vDT_INICIO AND NOT ") + fechado
               + u')';
        params.append({QStringLiteral("vCOMPETENCIA"), p.competencia});
        params.append({QStringLiteral("vDT_INICIO"), p.inicio});
    } else {
        sql += QStringLiteral(" AND A.DT_COMPETENCIA >= :vINICIO_JANELA AND NOT ") + fechado + u')';
        params.append({QStringLiteral("vINICIO_JANELA"), SomarMesesCompetencia(p.competenciaMovimento, -3)});
    }
    // The latest attendance first, so the choice does not depend on storage order.
    sql += QStringLiteral(" ORDER BY 1 DESC, 5 DESC");
    db::Comando s(c, sql);
    s->bind(params).execute();
    if (!s->next())
        return out;
    const QString estab = s->text(1).trimmed(), cns = s->text(2), cpf = s->text(3), inicio = s->text(4).trimmed();
    // The first cursor is closed before the second statement runs on the same connection.
    s->close();

    out.encontrado = true;
    out.estabelecimento = CompletarComZeros(7, estab);
    // The patient is shown by CPF when the row's CPF differs from kCpfZerado; otherwise it is
    // shown by CNS.
    out.paciente = CpfCanonico(cpf) != kCpfZerado ? CpfCanonico(cpf) : CnsCanonico(cns);
    out.inicio = DataParaDiaMesAno(inicio);
    QList<db::Param> p2;
    // The latest competência of this attendance across all instruments, since no instrument
    // condition is added.
    db::Comando maxima(c, QStringLiteral("SELECT MAX(DT_COMPETENCIA) FROM S_QOX_AD WHERE ")
                              + CondicaoPaciente(cns, cpf, p2)
                              + QStringLiteral(" AND CO_QUEX_EXECUTANTE = :vCO_QUEX AND DT_INICIO = :vDT_INICIO"));
    // The establishment is bound trimmed as read, not padded.
    p2.append({QStringLiteral("vCO_QUEX"), estab});
    p2.append({QStringLiteral("vDT_INICIO"), inicio});
    maxima->bind(p2).execute();
    if (maxima->next())
        out.competencia = FormatarCompetencia(maxima->text(0).trimmed());
    // A PSI record reports false and any other instrument reports true, whenever an open
    // attendance was found.
    out.resultado = p.instrumento != QLatin1String("PSI");
    return out;
}

namespace {

// The action columns the rules read, in this order.
const char *const kColunasAcao = "CO_ACAO, DT_REALIZACAO, NO_QUANTIDADE, CO_CID_PRINCIPAL, CO_CNS_MEDICO, CO_CBO, "
                                 "CO_EQUIPE, FL_LOCAL_REALIZACAO, CO_SERVICO, CO_CLASSIFICACAO, CO_INE";

// The action as the rules hold it, read from column `first` on.
RegistroAcao lerAcao(const db::Statement &s, int first)
{
    // The offset lets the same reader serve the plain action query (0) and the month join, whose
    // column 0 is the header's row key (1). Reads must follow the column order of kColunasAcao.
    RegistroAcao a;
    a.CO_ACAO = s.text(first).trimmed();
    a.DT_REALIZACAO = s.text(first + 1).trimmed();
    a.NO_QUANTIDADE = CompletarComZeros(6, s.text(first + 2));
    a.CO_CID_PRINCIPAL = s.text(first + 3).trimmed();
    a.CO_CNS_MEDICO = s.text(first + 4);
    a.CO_CBO = s.text(first + 5);
    a.CO_EQUIPE = s.text(first + 6);
    a.FL_LOCAL_REALIZACAO = s.text(first + 7);
    a.CO_SERVICO = s.text(first + 8);
    a.CO_CLASSIFICACAO = s.text(first + 9);
    a.CO_INE = s.text(first + 10);
    // Stored as sequence (8) followed by area (4).
    a.sequencia = a.CO_EQUIPE.left(8);
    a.area = a.CO_EQUIPE.mid(8, 4);
    return a;
}

// A value cut to its column's width.
QString cortar(const QString &t, int largura) { return t.size() > largura ? t.left(largura) : t; }

}  // namespace

QList<RegistroAcao> LerAcoesDoRegistro(db::Connection &c, const ChaveAtendimento &chave)
{
    // An empty instrument returns no actions, rather than matching any instrument.
    if (chave.instrumento.isEmpty())
        return {};
    QList<db::Param> params;
    const QString condicao = CondicaoChave(chave, TabelaAtendimento::Acoes, params, {}, RegraPaciente::CnsPrimeiro);
    db::Comando s(c, QStringLiteral("SELECT ") + QString::fromLatin1(kColunasAcao)
                         + QStringLiteral(" FROM S_QOX_AD_ACOES WHERE ") + condicao);
    s->bind(params).execute();
    QList<RegistroAcao> out;
    while (s->next())
        out.append(lerAcao(*s, 0));
    return out;
}

// --- Month reader ---------------------------------------------------------------

struct LeitorMes::Estado {
    // registros is prepared once and re-executed for each row key; acoes is the month join,
    // executed once by the constructor.
    explicit Estado(db::Connection &c)
        : registros(c, QStringLiteral("SELECT H.* FROM S_QOX_AD H WHERE H.RDB$DB_KEY = :vLINHA")), acoes(c, sqlAcoes())
    {
    }

    static QString sqlAcoes()
    {
        // Splitting on ", " and prefixing A. keeps the columns in the order lerAcao expects,
        // starting after the header key.
        QStringList colunas = QString::fromLatin1(kColunasAcao).split(QStringLiteral(", "));
        for (QString &coluna : colunas)
            coluna.prepend(QStringLiteral("A."));
        // Sorted like the key list and then by the action's own key. Each header's actions
        // therefore arrive together and in the same sequence in which proximo visits headers.
        return QStringLiteral("SELECT H.RDB$DB_KEY, ") + colunas.join(QStringLiteral(", "))
               + QStringLiteral(
                   " FROM S_QOX_AD H JOIN S_QOX_AD_ACOES A ON A.NU_ATENDIMENTO = H.NU_ATENDIMENTO"
                   " AND A.DT_COMPETENCIA = H.DT_COMPETENCIA AND A.CO_QUEX_EXECUTANTE = H.CO_QUEX_EXECUTANTE"
                   " AND A.DT_INICIO = H.DT_INICIO AND A.TP_INSTRUMENTO = H.TP_INSTRUMENTO AND ")
               + JuncaoPaciente(QStringLiteral("H"), QStringLiteral("A"))
               + QStringLiteral(" WHERE H.DT_MOVIMENTO = :vDT_MOVIMENTO ORDER BY H.DT_COMPETENCIA,"
                                " H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE, H.DT_INICIO, H.RDB$DB_KEY, A.RDB$DB_KEY");
    }

    // linhas holds the headers' internal keys in visiting order; proxima is the index of the next
    // key to fetch.
    QStringList linhas;
    qsizetype proxima = 0;
    db::Statement registros;
    db::Statement acoes;
    // True while the join cursor holds a row that has not yet been consumed.
    bool haAcao = false;
    // Built from the first header fetched, then reused for every later row of the same SELECT H.*.
    std::optional<ColunasRegistro> colunas;
    int colMotivo = -1, colMarca = -1, colCns = -1, colCpf = -1, colEstab = -1, colInicio = -1, colInstr = -1,
        colComp = -1;
    QList<RegistroAcao> doRegistro;
    LinhaMes linha;
};

// Every key is loaded before the join opens. Both use the same processing month and the same sort,
// which is what keeps them in step.
LeitorMes::LeitorMes(db::Connection &c, const QString &competenciaMovimento) : m(std::make_unique<Estado>(c))
{
    db::Statement ordem(c, QStringLiteral("SELECT H.RDB$DB_KEY FROM S_QOX_AD H WHERE H.DT_MOVIMENTO = :vDT_MOVIMENTO "
                                          "ORDER BY H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE, "
                                          "H.DT_INICIO, H.RDB$DB_KEY"));
    ordem.bind(QStringLiteral("vDT_MOVIMENTO"), competenciaMovimento).execute();
    while (ordem.next())
        m->linhas << ordem.rawText(0);
    m->acoes.bind(QStringLiteral("vDT_MOVIMENTO"), competenciaMovimento).execute();
    m->haAcao = m->acoes.next();
}

LeitorMes::~LeitorMes() = default;

qint64 LeitorMes::total() const { return m->linhas.size(); }

bool LeitorMes::proximo()
{
    Estado &e = *m;
    while (e.proxima < e.linhas.size()) {
        const QString &chave = e.linhas[e.proxima++];
        e.registros.bind(QStringLiteral("vLINHA"), chave).execute();
        // A key whose row is no longer found is skipped.
        if (!e.registros.next())
            continue;
        const db::Statement &r = e.registros;
        // Column positions are resolved once, from the first row fetched.
        if (!e.colunas) {
            e.colunas.emplace(r);
            e.colMotivo = r.column(QStringLiteral("CO_MOTIVO_SAIDA_PERMANENCIA"));
            e.colMarca = r.column(QStringLiteral("FL_ERRO"));
            e.colCns = r.column(QStringLiteral("CO_CNS_PACIENTE"));
            e.colCpf = r.column(QStringLiteral("CO_CPF_PACIENTE"));
            e.colEstab = r.column(QStringLiteral("CO_QUEX_EXECUTANTE"));
            e.colInicio = r.column(QStringLiteral("DT_INICIO"));
            e.colInstr = r.column(QStringLiteral("TP_INSTRUMENTO"));
            e.colComp = r.column(QStringLiteral("DT_COMPETENCIA"));
        }
        // The record's actions are the rows that follow on the second cursor.
        e.doRegistro.clear();
        // Consumes join rows while their header key equals this row's key; this depends on both
        // cursors sharing one order.
        while (e.haAcao && e.acoes.rawText(0) == chave) {
            e.doRegistro.append(lerAcao(e.acoes, 1));
            e.haAcao = e.acoes.next();
        }
        // Null or absent columns give an empty string; others keep leading blanks and lose only
        // trailing ones.
        auto bruto = [&](int i) { return i < 0 || r.isNull(i) ? QString() : SemBrancosFinais(r.text(i)); };
        // A single LinhaMes is overwritten on each call, so a reference from linha() shows the
        // newest row.
        LinhaMes &l = e.linha;
        l.chaveInterna = chave;
        l.marca = e.colMarca < 0 ? QString() : r.text(e.colMarca).trimmed();
        l.motivoGravado = e.colMotivo < 0 ? QString() : r.text(e.colMotivo);
        l.cns = bruto(e.colCns);
        l.cpf = bruto(e.colCpf);
        l.estabelecimento = bruto(e.colEstab);
        l.inicio = bruto(e.colInicio);
        l.instrumento = bruto(e.colInstr);
        l.competencia = bruto(e.colComp);
        return true;
    }
    return false;
}

// Reads the current registros row. It is meaningful only after proximo returned true and before
// the next call.
RegistroAtendimento LeitorMes::registro() const { return CarregarRegistroConsistencia(m->registros, *m->colunas); }

const QList<RegistroAcao> &LeitorMes::acoes() const { return m->doRegistro; }

const LinhaMes &LeitorMes::linha() const { return m->linha; }

void LerMarcadosForaDoMes(db::Connection &c, const QString &competenciaMovimento,
                          const std::function<void(const LinhaMes &)> &cadaUm)
{
    // Error-flagged records from every processing month except the given one.
    db::Statement marcados(c, QStringLiteral("SELECT CO_CNS_PACIENTE, CO_CPF_PACIENTE, CO_QUEX_EXECUTANTE, DT_INICIO, "
                                             "TP_INSTRUMENTO, DT_COMPETENCIA FROM S_QOX_AD WHERE FL_ERRO = 'S' "
                                             "AND DT_MOVIMENTO <> :vDT_MOVIMENTO"));
    marcados.bind(QStringLiteral("vDT_MOVIMENTO"), competenciaMovimento).execute();
    auto col = [&](int i) { return marcados.isNull(i) ? QString() : SemBrancosFinais(marcados.text(i)); };
    LinhaMes l;
    while (marcados.next()) {
        // A row missing part of its key can never match a record.
        if (marcados.isNull(2) || marcados.isNull(3) || marcados.isNull(4) || marcados.isNull(5))
            continue;
        l.cns = col(0);
        l.cpf = col(1);
        l.estabelecimento = col(2);
        l.inicio = col(3);
        l.instrumento = col(4);
        l.competencia = col(5);
        // The same LinhaMes is refilled for each row, so the callback must copy anything it keeps.
        // Null documents arrive as empty strings.
        cadaUm(l);
    }
}

void AtualizarFlagErroCabecalho(db::Connection &c, const ChaveAtendimento &chave, const QString &flag)
{
    QList<db::Param> params{{QStringLiteral("vFL_ERRO"), flag}};
    db::Comando s(c, QStringLiteral("UPDATE S_QOX_AD SET FL_ERRO = :vFL_ERRO WHERE ")
                         + CondicaoChave(chave, TabelaAtendimento::Cabecalho, params));
    s->bind(params).execute();
}

void AtualizarFlagErroAcao(db::Connection &c, const ChaveAtendimento &chave, const RegistroAcao &acao,
                           const QString &flag)
{
    QList<db::Param> params{{QStringLiteral("vFL_ERRO"), flag}};
    // The team code is rebuilt from area and sequence unless both are blank, in which case the
    // stored CO_EQUIPE is used as is. COALESCE lets an empty code match a null stored team.
    const QString equipe = acao.area.trimmed().isEmpty() && acao.sequencia.trimmed().isEmpty()
                               ? acao.CO_EQUIPE.trimmed()
                               : ComporCodigoEquipe(acao.area, acao.sequencia);
    db::Comando s(c, QStringLiteral("UPDATE S_QOX_AD_ACOES SET FL_ERRO = :vFL_ERRO WHERE ")
                         + CondicaoChave(chave, TabelaAtendimento::Acoes, params)
                         + QStringLiteral(" AND CO_ACAO = :vCO_ACAO AND COALESCE(CO_EQUIPE, '') = :vCO_EQUIPE"
                                          " AND DT_REALIZACAO = :vDT_REALIZACAO AND CO_CNS_MEDICO = :vCO_CNS_MEDICO"
                                          " AND CO_CBO = :vCO_CBO"));
    // Each value is normalised to its stored form, so the match is by value and not by how it was
    // typed.
    params.append({QStringLiteral("vCO_ACAO"), CompletarComZeros(10, acao.CO_ACAO)});
    params.append({QStringLiteral("vCO_EQUIPE"), equipe});
    params.append({QStringLiteral("vDT_REALIZACAO"), DataParaAnoMesDia(acao.DT_REALIZACAO.trimmed())});
    params.append({QStringLiteral("vCO_CNS_MEDICO"), CnsCanonico(acao.CO_CNS_MEDICO)});
    params.append({QStringLiteral("vCO_CBO"), CompletarComZeros(6, acao.CO_CBO)});
    s->bind(params).execute();
}

// Removes the error rows of every record in every month.
void ExcluirTodosErros(db::Connection &c) { c.execute(QStringLiteral("Delete from s_erros_qox_ad")); }

void ExcluirErrosDoAtendimento(db::Connection &c, const ChaveAtendimento &chave, const QString &competenciaMovimento)
{
    QList<db::Param> params{{QStringLiteral("vDT_MOVIMENTO"), competenciaMovimento.trimmed()}};
    // Only the given processing month's error rows for this key are removed.
    db::Comando s(c, QStringLiteral("DELETE FROM S_ERROS_QOX_AD WHERE DT_MOVIMENTO = :vDT_MOVIMENTO AND ")
                         + CondicaoChave(chave, TabelaAtendimento::Erros, params));
    s->bind(params).execute();
}

void ExcluirAtendimento(db::Connection &c, const ChaveAtendimento &chave)
{
    // The three deletes share one unit of work; a throw before commit leaves none of them
    // committed.
    db::Work work(c);
    for (const auto &[tabela, nome] :
         {std::pair{TabelaAtendimento::Cabecalho, "S_QOX_AD"}, std::pair{TabelaAtendimento::Acoes, "S_QOX_AD_ACOES"},
          std::pair{TabelaAtendimento::Erros, "S_ERROS_QOX_AD"}}) {
        QList<db::Param> params;
        db::Comando s(c, QStringLiteral("DELETE FROM %1 WHERE ").arg(QLatin1String(nome))
                             + CondicaoChave(chave, tabela, params));
        s->bind(params).execute();
    }
    work.commit();
}

void MarcarErroDaLinha(db::Connection &c, const QString &chaveInterna, const QString &marca)
{
    // Addresses a single header by its internal row key, as LeitorMes reports it in chaveInterna.
    db::Comando s(c, QStringLiteral("UPDATE S_QOX_AD SET FL_ERRO = :vFL_ERRO WHERE RDB$DB_KEY = :vLINHA"));
    s->bind({{QStringLiteral("vFL_ERRO"), marca}, {QStringLiteral("vLINHA"), chaveInterna}}).execute();
}

void CorrigirCampoAtendimento(db::Connection &c, const ChaveAtendimento &chave, CampoCorrigido campo,
                              const QString &valor)
{
    // The default covers any enum value the switch does not list. Column names come only from
    // these literals, so the %1 substitution never carries caller text.
    const char *coluna = "NM_RESPONSAVEL";
    switch (campo) {
    case CampoCorrigido::MotivoSaida: coluna = "CO_MOTIVO_SAIDA_PERMANENCIA"; break;
    case CampoCorrigido::Municipio: coluna = "CO_MUNICIPIO"; break;
    case CampoCorrigido::Responsavel: coluna = "NM_RESPONSAVEL"; break;
    }
    QList<db::Param> params{{QStringLiteral("vVALOR"), valor}};
    db::Comando s(c, QStringLiteral("UPDATE S_QOX_AD SET %1 = :vVALOR WHERE ").arg(QLatin1String(coluna))
                         + CondicaoChave(chave, TabelaAtendimento::Cabecalho, params));
    s->bind(params).execute();
}

void GravarErroAtendimento(db::Connection &c, const LinhaErro &e)
{
    db::Comando s(
        c,
        QStringLiteral("INSERT INTO S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, "
                       "CO_CNS_PACIENTE, DT_INICIO, CO_ERRO, DS_DESCRICAO, FL_ORIGEM, CO_CPF_PACIENTE, TP_INSTRUMENTO) "
                       "VALUES (:vDT_MOVIMENTO, :vNU_ATENDIMENTO, :vDT_COMPETENCIA, :vCO_QUEX, :vCO_CNS_PACIENTE, "
                       ":vDT_INICIO, :vCO_ERRO, :vDS_DESCRICAO, :vFL_ORIGEM, :vCO_CPF_PACIENTE, :vTP_INSTRUMENTO)"));
    // Each value is cut to its column width, so longer input is truncated rather than rejected; a
    // 20-character number keeps its first 15. FL_ORIGEM is bound uncut.
    s->bind({{QStringLiteral("vDT_MOVIMENTO"), cortar(e.movimento, 6)},
             {QStringLiteral("vNU_ATENDIMENTO"), cortar(e.chave.numero, 15)},
             {QStringLiteral("vDT_COMPETENCIA"), cortar(e.chave.competencia, 6)},
             {QStringLiteral("vCO_QUEX"), cortar(e.chave.estabelecimento, 7)},
             {QStringLiteral("vCO_CNS_PACIENTE"), cortar(e.chave.cns, 15)},
             {QStringLiteral("vDT_INICIO"), cortar(e.chave.inicio, 8)},
             {QStringLiteral("vCO_ERRO"), cortar(e.codigo, 4)},
             {QStringLiteral("vDS_DESCRICAO"), cortar(e.descricao, kLarguraDescricaoErro)},
             {QStringLiteral("vFL_ORIGEM"), e.origem},
             {QStringLiteral("vCO_CPF_PACIENTE"), cortar(e.chave.cpf, 11)},
             {QStringLiteral("vTP_INSTRUMENTO"), cortar(e.chave.instrumento, 3)}});
    s->execute();
}

namespace {

QList<db::Param> camposPaciente(const RegistroAtendimento &r)
{
    // Shared by insert and update; only the insert adds phones and street situation.
    return {
        {QStringLiteral("vNOME"), r.NM_PACIENTE},
        {QStringLiteral("vMAEPCN"), r.NM_MAE},
        {QStringLiteral("vLOGPCN"), r.DS_LOGRADOURO},
        {QStringLiteral("vNUMPCN"), r.NO_LOGRADOURO},
        {QStringLiteral("vCPLPCN"), r.DS_COMPLEMENTO},
        {QStringLiteral("vNMRES"), r.NM_RESPONSAVEL},
        {QStringLiteral("vETNIA"), r.CO_ETNIA},
        {QStringLiteral("vNACIONALIDADE"), r.CO_NACIONALIDADE},
        {QStringLiteral("vDTNASC"), DataParaAnoMesDia(r.DT_NASC.trimmed())},
        {QStringLiteral("vSEXO"), r.SG_SEXO},
        {QStringLiteral("vRACA"), r.CO_RACA_COR},
        {QStringLiteral("vIBGE"), r.CO_MUNICIPIO},
        {QStringLiteral("vCEP"), RetirarMascaraCep(r.CO_CEP)},
        {QStringLiteral("vDS_BAIRRO"), r.DS_BAIRRO},
        {QStringLiteral("vDS_EMAIL"), r.DS_EMAIL},
        {QStringLiteral("vCO_CDN_IT_LOGRADOURO"), r.CO_CDN_IT_LOGRADOURO},
        {QStringLiteral("vCNS"), CnsCanonico(r.CO_CNS_PACIENTE)},
        {QStringLiteral("vCPF"), CpfCanonico(r.CO_CPF_PACIENTE)},
    };
}

}  // namespace

void IncluirPacienteCadcns(db::Connection &c, const RegistroAtendimento &r)
{
    QList<db::Param> params = camposPaciente(r);
    params.append({QStringLiteral("vTEL_CEL"), r.NO_TEL_CEL});
    params.append({QStringLiteral("vTEL_RES"), r.NO_TEL_RES});
    params.append({QStringLiteral("vFL_SITUACAO_RUA"), r.FL_SITUACAO_RUA});
    db::Comando s(
        c,
        QStringLiteral(
            "INSERT INTO CADCNS (CNS, NOME, MAEPCN, LOGPCN, NUMPCN, CPLPCN, NMRES, ETNIA, NACIONALIDADE, DTNASC, SEXO, "
            "RACA, IBGE, DS_BAIRRO, DS_EMAIL, CO_CDN_IT_LOGRADOURO, CEP, TEL_CEL, TEL_RES, FL_SITUACAO_RUA, CPF) "
            "VALUES (:vCNS, :vNOME, :vMAEPCN, :vLOGPCN, :vNUMPCN, :vCPLPCN, :vNMRES, :vETNIA, :vNACIONALIDADE, :vDTNASC, "
            ":vSEXO, :vRACA, :vIBGE, :vDS_BAIRRO, :vDS_EMAIL, :vCO_CDN_IT_LOGRADOURO, :vCEP, :vTEL_CEL, :vTEL_RES, "
            ":vFL_SITUACAO_RUA, :vCPF)"));
    s->bind(params).execute();
}

void AtualizarPacienteCadcns(db::Connection &c, const RegistroAtendimento &r)
{
    // The row is found by CPF when the record's CPF differs from kCpfZerado; otherwise it is found
    // by CNS.
    const bool porCpf = CpfCanonico(r.CO_CPF_PACIENTE) != kCpfZerado;
    // The document the row is found by stays; the other one is written only
    // when the record holds it, never replaced by zeros.
    const QString outro = porCpf ? QStringLiteral("CNS = CASE WHEN :vCNS = '000000000000000' THEN CNS ELSE :vCNS END")
                                 : QStringLiteral("CPF = CASE WHEN :vCPF = '00000000000' THEN CPF ELSE :vCPF END");
    const QString onde = porCpf ? QStringLiteral("CPF = :vCPF") : QStringLiteral("CNS = :vCNS");
    db::Comando s(c, QStringLiteral("UPDATE CADCNS SET NOME = :vNOME, MAEPCN = :vMAEPCN, LOGPCN = :vLOGPCN, "
                                    "NUMPCN = :vNUMPCN, CPLPCN = :vCPLPCN, NMRES = :vNMRES, ETNIA = :vETNIA, "
                                    "NACIONALIDADE = :vNACIONALIDADE, DTNASC = :vDTNASC, SEXO = :vSEXO, RACA = :vRACA, "
                                    "IBGE = :vIBGE, CEP = :vCEP, DS_BAIRRO = :vDS_BAIRRO, DS_EMAIL = :vDS_EMAIL, "
                                    "CO_CDN_IT_LOGRADOURO = :vCO_CDN_IT_LOGRADOURO, ")
                         + outro + QStringLiteral(" WHERE ") + onde);
    // Both vCNS and vCPF are bound: one identifies the row and the other feeds the conditional
    // assignment.
    s->bind(camposPaciente(r)).execute();
}

bool PacienteExistePorCns(db::Connection &c, const QString &cns)
{
    db::Comando s(c, QStringLiteral("SELECT 1 FROM CADCNS WHERE CNS = :vCNS"));
    s->bind(QStringLiteral("vCNS"), CnsCanonico(cns)).execute();
    return s->next();
}

bool PacienteExistePorCpf(db::Connection &c, const QString &cpf)
{
    db::Comando s(c, QStringLiteral("SELECT 1 FROM CADCNS WHERE CPF = :vCPF"));
    s->bind(QStringLiteral("vCPF"), CpfCanonico(cpf)).execute();
    return s->next();
}

bool OutroPacienteComDocumento(db::Connection &c, const QString &cns, const QString &cpf, const QByteArray &excetoLinha)
{
    // Only documents that differ from their zero constants are searched; with neither present the
    // answer is false.
    const QString n = CnsCanonico(cns), f = CpfCanonico(cpf);
    QStringList documentos;
    QList<db::Param> params;
    if (n != kCnsZerado) {
        documentos << QStringLiteral("CNS = :vCNS");
        params.append({QStringLiteral("vCNS"), n});
    }
    if (f != kCpfZerado) {
        documentos << QStringLiteral("CPF = :vCPF");
        params.append({QStringLiteral("vCPF"), f});
    }
    if (documentos.isEmpty())
        return false;
    QString sql = QStringLiteral("SELECT 1 FROM CADCNS WHERE (") + documentos.join(QStringLiteral(" OR ")) + u')';
    // A non-empty excetoLinha leaves that row out, so the row being edited does not count against
    // itself.
    if (!excetoLinha.isEmpty()) {
        sql += QStringLiteral(" AND RDB$DB_KEY <> :vLINHA");
        // The key's bytes travel as Windows-1252 text, which keeps every byte.
        params.append({QStringLiteral("vLINHA"), win1252::decode(excetoLinha)});
    }
    db::Comando s(c, sql + QStringLiteral(" ROWS 1"));
    s->bind(params).execute();
    return s->next();
}

void TravarCadastroPacientes(db::Connection &c)
{
    // S_CTR holds the installation's control row; rewriting it as it is takes
    // its write lock until the transaction ends, without changing anything.
    db::Comando s(c, QStringLiteral("UPDATE S_CTR SET CTR_MVM = CTR_MVM"));
    s->execute();
}

QString ListarPacientesPorDocumento(db::Connection &c, const QString &prefixo)
{
    const QString p = prefixo.trimmed();
    // Same length rule as elsewhere: a prefix under 12 characters searches CPF, otherwise CNS.
    // Returns the first matching name alphabetically, upper-cased, or empty.
    const QString coluna = p.size() < 12 ? QStringLiteral("CPF") : QStringLiteral("CNS");
    db::Comando s(
        c,
        QStringLiteral("SELECT FIRST 1 NOME FROM CADCNS WHERE %1 STARTING WITH :vPREFIXO ORDER BY NOME").arg(coluna));
    s->bind(QStringLiteral("vPREFIXO"), p).execute();
    return s->next() ? s->text(0).toUpper() : QString();
}

int ReservarSequenciais(db::Connection &propria, const QString &estabelecimento, const QString &ano, int quantidade)
{
    const QString quex = CompletarComZeros(7, estabelecimento);
    // At least one number is reserved, even for a zero or negative quantity.
    const int n = qMax(1, quantidade);
    // Another seat drawing at the same moment makes one of the two writes
    // fail at once (no wait); the loser simply draws again.
    for (int tentativa = 0;; ++tentativa) {
        try {
            // Each attempt runs in its own unit of work on propria and commits before returning.
            db::Work work(propria);
            db::Comando up(propria, QStringLiteral("UPDATE S_CTR_SEQUENCIAL SET CO_SEQ = CO_SEQ + :vQUANTIDADE "
                                                   "WHERE CO_QUEX = :vCO_QUEX AND NO_ANO = :vNO_ANO RETURNING CO_SEQ"));
            up->bind({{QStringLiteral("vQUANTIDADE"), n},
                      {QStringLiteral("vCO_QUEX"), quex},
                      {QStringLiteral("vNO_ANO"), ano}})
                .execute();
            // With no counter row, the row is inserted at n, so the first range is 1..n. Otherwise
            // the counter's new value is the last number reserved: a counter at 10 with quantidade
            // 3 becomes 13, and the function returns 11, reserving 11, 12 and 13.
            int ultimo = n;
            if (up->affectedRows() > 0 && up->next())
                ultimo = int(up->integer(0));
            else
                propria.execute(QStringLiteral("INSERT INTO S_CTR_SEQUENCIAL (CO_QUEX, NO_ANO, CO_SEQ) VALUES "
                                               "(:vCO_QUEX, :vNO_ANO, :vCO_SEQ)"),
                                {{QStringLiteral("vCO_QUEX"), quex},
                                 {QStringLiteral("vNO_ANO"), ano},
                                 {QStringLiteral("vCO_SEQ"), n}});
            work.commit();
            return ultimo - n + 1;
        } catch (const db::DbError &e) {
            const int kind = db::ClassificarErroBanco(e);
            // Only RecordChanged and KeyViolation are retried; two seats inserting the same
            // missing row collide on the key. Up to 21 attempts run, waiting 10, 20, ... up to 200
            // ms between them; any other error is rethrown at once.
            const bool conflito =
                kind == int(db::ErrorClass::RecordChanged) || kind == int(db::ErrorClass::KeyViolation);
            if (!conflito || tentativa >= 20)
                throw;
            QThread::msleep(unsigned(10 * (tentativa + 1)));
        }
    }
}

int ObterProximoSequencial(const db::ConnectionParams &banco, const QString &estabelecimento, const QString &ano)
{
    // A separate connection, so this single reservation commits on its own, outside the caller's
    // transaction.
    db::Connection own;
    own.attach(banco);
    return ReservarSequenciais(own, estabelecimento, ano, 1);
}

void GravarSequencial(db::Connection &c, const QString &estabelecimento, const QString &ano, int numero)
{
    const QString quex = CompletarComZeros(7, estabelecimento);
    // The counter only moves upward. A stored 50 with numero 40 updates nothing, the existence
    // check then finds the row, and the counter is left at 50.
    db::Comando up(c, QStringLiteral("UPDATE S_CTR_SEQUENCIAL SET CO_SEQ = :vCO_SEQ WHERE CO_QUEX = :vCO_QUEX "
                                     "AND NO_ANO = :vNO_ANO AND CO_SEQ < :vCO_SEQ"));
    up->bind(
          {{QStringLiteral("vCO_SEQ"), numero}, {QStringLiteral("vCO_QUEX"), quex}, {QStringLiteral("vNO_ANO"), ano}})
        .execute();
    if (up->affectedRows() > 0)
        return;
    db::Comando existe(
        c, QStringLiteral("SELECT 1 FROM S_CTR_SEQUENCIAL WHERE CO_QUEX = :vCO_QUEX AND NO_ANO = :vNO_ANO"));
    existe->bind({{QStringLiteral("vCO_QUEX"), quex}, {QStringLiteral("vNO_ANO"), ano}}).execute();
    if (existe->next())
        return;
    // Reached only when no counter row exists for this establishment and year.
    c.execute(
        QStringLiteral("INSERT INTO S_CTR_SEQUENCIAL (CO_QUEX, NO_ANO, CO_SEQ) VALUES (:vCO_QUEX, :vNO_ANO, :vCO_SEQ)"),
        {{QStringLiteral("vCO_QUEX"), quex}, {QStringLiteral("vNO_ANO"), ano}, {QStringLiteral("vCO_SEQ"), numero}});
}

}  // namespace domain
