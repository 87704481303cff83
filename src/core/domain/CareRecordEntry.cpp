/*
 * Reads and writes care records held in three tables: the header in S_QOX_AD, its actions in
 * S_QOX_AD_ACOES and its recorded errors in S_ERROS_QOX_AD. Each query narrows to one record
 * through CondicaoChave, which returns the SQL condition and appends the values it names to the
 * caller's parameter list, so that list is bound only after the SQL text is complete. Actions are
 * addressed by a text handle built from RDB$DB_KEY, which CarregarAcoes hands out and AlterarAcao
 * and ExcluirAcao check and take back. The action statements go through Comando, so inside a reuse
 * scope each distinct SQL text is prepared once; the lookup lists retry the month before when the
 * given month has no rows.
 */
#include "core/domain/CareRecordEntry.h"

#include "core/db/Statement.h"
#include "core/domain/ReferenceChecks.h"
#include "core/domain/ValueRules.h"

#include <QHash>
#include <QRegularExpression>

namespace domain {

// Returns the name and trimmed text of each column of one header row, in select order, with NULL
// read as an empty string; the list is empty when no row matches. When several rows match, ROWS 1
// after ORDER BY RDB$DB_KEY picks the one with the lowest key, so repeated calls read the same
// row.
QList<QPair<QString, QString>> LerColunasCabecalho(db::Connection &c, const ChaveAtendimento &chave)
{
    QList<db::Param> params;
    db::Statement s(c, QStringLiteral("SELECT * FROM S_QOX_AD WHERE ")
                           + CondicaoChave(chave, TabelaAtendimento::Cabecalho, params)
                           + QStringLiteral(" ORDER BY RDB$DB_KEY ROWS 1"));
    s.bind(params).execute();
    QList<QPair<QString, QString>> out;
    if (!s.next())
        return out;
    for (int i = 0; i < s.columnCount(); ++i)
        out.append({s.columnName(i), s.isNull(i) ? QString() : s.text(i).trimmed()});
    return out;
}

// Copies the header row into an AtendimentoLido by column name; std::nullopt only when
// LerColunasCabecalho found no row.
std::optional<AtendimentoLido> LerAtendimento(db::Connection &c, const ChaveAtendimento &chave)
{
    const QList<QPair<QString, QString>> colunas = LerColunasCabecalho(c, chave);
    if (colunas.isEmpty())
        return std::nullopt;
    AtendimentoLido out;
    RegistroAtendimento &r = out.registro;
    // The map holds pointers into out, so it is built after out and used only before out is
    // returned; FL_ERRO goes to out.marca rather than to the record.
    const QHash<QString, QString *> campos{
        {QStringLiteral("NU_ATENDIMENTO"), &r.NU_ATENDIMENTO},
        {QStringLiteral("DT_COMPETENCIA"), &r.DT_COMPETENCIA},
        {QStringLiteral("CO_QUEX_EXECUTANTE"), &r.CO_QUEX_EXECUTANTE},
        {QStringLiteral("CO_CNS_PACIENTE"), &r.CO_CNS_PACIENTE},
        {QStringLiteral("CO_CPF_PACIENTE"), &r.CO_CPF_PACIENTE},
        {QStringLiteral("DT_INICIO"), &r.DT_INICIO},
        {QStringLiteral("DT_MOVIMENTO"), &r.DT_MOVIMENTO},
        {QStringLiteral("NM_PACIENTE"), &r.NM_PACIENTE},
        {QStringLiteral("NO_PRONTUARIO"), &r.NO_PRONTUARIO},
        {QStringLiteral("SG_SEXO"), &r.SG_SEXO},
        {QStringLiteral("DT_NASC"), &r.DT_NASC},
        {QStringLiteral("CO_MUNICIPIO"), &r.CO_MUNICIPIO},
        {QStringLiteral("CO_NACIONALIDADE"), &r.CO_NACIONALIDADE},
        {QStringLiteral("CO_RACA_COR"), &r.CO_RACA_COR},
        {QStringLiteral("CO_ETNIA"), &r.CO_ETNIA},
        {QStringLiteral("NM_MAE"), &r.NM_MAE},
        {QStringLiteral("NM_RESPONSAVEL"), &r.NM_RESPONSAVEL},
        {QStringLiteral("DS_LOGRADOURO"), &r.DS_LOGRADOURO},
        {QStringLiteral("NO_LOGRADOURO"), &r.NO_LOGRADOURO},
        {QStringLiteral("DS_COMPLEMENTO"), &r.DS_COMPLEMENTO},
        {QStringLiteral("CO_CEP"), &r.CO_CEP},
        {QStringLiteral("NO_TEL_CEL"), &r.NO_TEL_CEL},
        {QStringLiteral("NO_TEL_RES"), &r.NO_TEL_RES},
        {QStringLiteral("DT_FIM"), &r.DT_FIM},
        {QStringLiteral("CO_ORIGEM_PACIENTE"), &r.CO_ORIGEM_PACIENTE},
        {QStringLiteral("CO_DESTINO_PACIENTE"), &r.CO_DESTINO_PACIENTE},
        {QStringLiteral("CO_MOTIVO_SAIDA_PERMANENCIA"), &r.CO_MOTIVO_SAIDA_PERMANENCIA},
        {QStringLiteral("CO_CARACT_ATENDIMENTO"), &r.CO_CARACT_ATENDIMENTO},
        {QStringLiteral("DT_OBITO_ALTA"), &r.DT_OBITO_ALTA},
        {QStringLiteral("CO_CID_PRINCIPAL"), &r.CO_CID_PRINCIPAL},
        {QStringLiteral("CO_CID_CAUSAS"), &r.CO_CID_CAUSAS},
        {QStringLiteral("CO_CID_SECUNDARIO1"), &r.CO_CID_SECUNDARIO1},
        {QStringLiteral("CO_CID_SECUNDARIO2"), &r.CO_CID_SECUNDARIO2},
        {QStringLiteral("CO_CID_SECUNDARIO3"), &r.CO_CID_SECUNDARIO3},
        {QStringLiteral("FL_COB_EST_SAUDE_FAMILIA"), &r.FL_COB_EST_SAUDE_FAMILIA},
        {QStringLiteral("CO_QUEX_ESF"), &r.CO_QUEX_ESF},
        {QStringLiteral("DT_REGISTRO"), &r.DT_REGISTRO},
        {QStringLiteral("FL_SITUACAO_RUA"), &r.FL_SITUACAO_RUA},
        {QStringLiteral("FL_USUARIO_DROGA"), &r.FL_USUARIO_DROGA},
        {QStringLiteral("NO_AUTORIZACAO"), &r.NO_AUTORIZACAO},
        {QStringLiteral("TP_INSTRUMENTO"), &r.TP_INSTRUMENTO},
        {QStringLiteral("DT_EXPORTACAO"), &r.DT_EXPORTACAO},
        {QStringLiteral("CO_CDN_IT_LOGRADOURO"), &r.CO_CDN_IT_LOGRADOURO},
        {QStringLiteral("DS_BAIRRO"), &r.DS_BAIRRO},
        {QStringLiteral("DS_EMAIL"), &r.DS_EMAIL},
        {QStringLiteral("FL_ERRO"), &out.marca},
    };
    // Columns with no entry in the map are dropped, and a field whose column is absent keeps its
    // default value.
    for (const auto &[nome, valor] : colunas)
        if (QString *campo = campos.value(nome))
            *campo = valor;
    return out;
}

// Reads the columns listed in kColunasAcaoExibidas, in that order, as trimmed text for each action
// row, with NULL as an empty string.
QList<QStringList> LerAcoesExibidas(db::Connection &c, const ChaveAtendimento &chave)
{
    QList<db::Param> params;
    // RDB$DB_KEY as the last sort key makes the order total, so actions with equal date and code
    // come out in the same order on each call.
    db::Statement s(c, QStringLiteral("SELECT ") + kColunasAcaoExibidas.join(QStringLiteral(", "))
                           + QStringLiteral(" FROM S_QOX_AD_ACOES WHERE ")
                           + CondicaoChave(chave, TabelaAtendimento::Acoes, params)
                           + QStringLiteral(" ORDER BY DT_REALIZACAO, CO_ACAO, RDB$DB_KEY"));
    s.bind(params).execute();
    QList<QStringList> out;
    while (s.next()) {
        QStringList linha;
        for (int i = 0; i < s.columnCount(); ++i)
            linha << (s.isNull(i) ? QString() : s.text(i).trimmed());
        out.append(linha);
    }
    return out;
}

// Each error row becomes movement month, error code and description, each trimmed, ordered by code
// and then by key.
QList<ErroGravado> LerErrosDoAtendimento(db::Connection &c, const ChaveAtendimento &chave)
{
    QList<db::Param> params;
    db::Statement s(c, QStringLiteral("SELECT DT_MOVIMENTO, CO_ERRO, DS_DESCRICAO FROM S_ERROS_QOX_AD WHERE ")
                           + CondicaoChave(chave, TabelaAtendimento::Erros, params)
                           + QStringLiteral(" ORDER BY CO_ERRO, RDB$DB_KEY"));
    s.bind(params).execute();
    QList<ErroGravado> out;
    while (s.next())
        out.append({s.text(0).trimmed(), s.text(1).trimmed(), s.text(2).trimmed()});
    return out;
}

namespace {

// A row's handle travels as text: its 8-byte key twice, in the engine's UUID
// notation; the condition takes the key back from it.
const QString kHandle = QStringLiteral(
    "UUID_TO_CHAR(CAST(RDB$DB_KEY AS CHAR(8) CHARACTER SET OCTETS) || CAST(RDB$DB_KEY AS CHAR(8) CHARACTER SET OCTETS))");
// LEFT(..., 8) keeps the first half of the 16 decoded bytes, which is the key; the second copy in
// the handle is not compared.
const QString kPelaLinha =
    QStringLiteral("RDB$DB_KEY = CAST(LEFT(CHAR_TO_UUID(:vLINHA), 8) AS CHAR(8) CHARACTER SET OCTETS)");

// The instrument is compared exactly, with no trimming, so only the text PSI counts.
bool psi(const ChaveAtendimento &chave) { return chave.instrumento == QLatin1String("PSI"); }

// The values an action's insertion and alteration both write.
QList<db::Param> valoresDaAcao(const AcaoGravada &a)
{
    // Only DT_REALIZACAO is trimmed; the other fields go to the engine as the caller gave them.
    return {{QStringLiteral("vACAO"), a.CO_ACAO},
            {QStringLiteral("vDATA"), a.DT_REALIZACAO.trimmed()},
            {QStringLiteral("vQTD"), a.NO_QUANTIDADE},
            {QStringLiteral("vSERV"), a.CO_SERVICO},
            {QStringLiteral("vCLASS"), a.CO_CLASSIFICACAO},
            {QStringLiteral("vCNSMED"), a.CO_CNS_MEDICO},
            {QStringLiteral("vCBO"), a.CO_CBO},
            {QStringLiteral("vAUT"), a.CO_AUTORIZACAO},
            {QStringLiteral("vERRO"), a.FL_ERRO}};
}

// Accepts only the 8-4-4-4-12 hex form that kHandle produces, in either letter case, so a
// malformed handle makes AlterarAcao and ExcluirAcao return false instead of being passed to
// CHAR_TO_UUID.
bool handleValido(const QString &linha)
{
    // Static, so the pattern is compiled once and shared by every call.
    static const QRegularExpression forma(QStringLiteral("^[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}$"));
    return forma.match(linha).hasMatch();
}

}  // namespace

// Lists a record's actions, each as its handle and its fields read by name. Through Comando,
// repeated calls inside a reuse scope run one prepared statement.
QList<LinhaAcao> CarregarAcoes(db::Connection &c, const ChaveAtendimento &chave)
{
    QList<db::Param> params;
    db::Comando comando(c, QStringLiteral("SELECT ") + kHandle
                               + QStringLiteral(" AS LINHA, A.* FROM S_QOX_AD_ACOES A WHERE ")
                               + CondicaoChave(chave, TabelaAtendimento::Acoes, params)
                               + QStringLiteral(" ORDER BY DT_REALIZACAO, CO_ACAO, RDB$DB_KEY"));
    db::Statement &s = *comando;
    s.bind(params).execute();
    QList<LinhaAcao> out;
    // Looks each column up by name on every row; a column missing from the result, or a NULL,
    // yields an empty string, and values are not trimmed, unlike the handle.
    auto col = [&s](const char *nome) {
        const int i = s.column(QString::fromLatin1(nome));
        return i < 0 || s.isNull(i) ? QString() : s.text(i);
    };
    // Column 0 is LINHA, the handle that AlterarAcao and ExcluirAcao take back.
    while (s.next())
        out.append({s.text(0).trimmed(),
                    {col("CO_EQUIPE"), col("CO_ACAO"), col("CO_CID_PRINCIPAL"), col("DT_REALIZACAO"),
                     col("NO_QUANTIDADE"), col("CO_SERVICO"), col("CO_CLASSIFICACAO"), col("CO_CNS_MEDICO"),
                     col("CO_CBO"), col("FL_ERRO"), col("DS_SIS_ORIGEM"), col("FL_LOCAL_REALIZACAO"),
                     col("CO_AUTORIZACAO"), col("TP_INSTRUMENTO"), col("CO_INE")}});
    return out;
}

// Chooses which of the two team columns an action carries from the competence month, compared as
// text: for six-digit year-month strings this orders by date, so "201507" gets the code composed
// from area and sequence with an empty INE, while "201508" and later get an empty team code and
// the INE passed through CompletarAEsquerda with width 10 and "0".
EquipeDaAcao ColunasEquipe(const QString &competencia, const QString &area, const QString &sequencia,
                           const QString &ine)
{
    if (competencia.trimmed() < QLatin1String("201508"))
        return {ComporCodigoEquipe(area, sequencia), QString()};
    return {QString(), CompletarAEsquerda(ine.trimmed(), 10, QStringLiteral("0"))};
}

// Inserts one action under the record's key. The key's patient identifier is written as one of CPF
// or CNS, the other column getting its zeroed constant.
void IncluirAcao(db::Connection &c, const ChaveAtendimento &chave, const AcaoGravada &a)
{
    // A key with a real CPF writes that CPF and kCnsZerado; a key whose CPF equals kCpfZerado
    // writes its CNS and kCpfZerado.
    const bool porCpf = chave.cpf != kCpfZerado;
    QList<db::Param> params = valoresDaAcao(a);
    params << db::Param(QStringLiteral("vNU"), chave.numero) << db::Param(QStringLiteral("vCMP"), chave.competencia)
           << db::Param(QStringLiteral("vQUEX"), chave.estabelecimento)
           << db::Param(QStringLiteral("vCNS"), porCpf ? kCnsZerado : chave.cns)
           << db::Param(QStringLiteral("vCPF"), porCpf ? chave.cpf : kCpfZerado)
           << db::Param(QStringLiteral("vINICIO"), chave.inicio)
           << db::Param(QStringLiteral("vINSTR"), chave.instrumento)
           << db::Param(QStringLiteral("vEQUIPE"), a.CO_EQUIPE) << db::Param(QStringLiteral("vINE"), a.CO_INE)
           << db::Param(QStringLiteral("vCID"), psi(chave) ? QString() : a.CO_CID_PRINCIPAL)
           << db::Param(QStringLiteral("vLOCAL"), a.FL_LOCAL_REALIZACAO);
    db::Comando s(c, QStringLiteral("INSERT INTO S_QOX_AD_ACOES (NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX_EXECUTANTE, "
                                    "CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, TP_INSTRUMENTO, CO_EQUIPE, CO_INE, "
                                    "CO_ACAO, CO_CID_PRINCIPAL, DT_REALIZACAO, NO_QUANTIDADE, CO_SERVICO, "
                                    "CO_CLASSIFICACAO, CO_CNS_MEDICO, CO_CBO, FL_ERRO, FL_LOCAL_REALIZACAO, "
                                    "CO_AUTORIZACAO) VALUES (:vNU, :vCMP, :vQUEX, :vCNS, :vCPF, :vINICIO, :vINSTR, "
                                    ":vEQUIPE, :vINE, :vACAO, :vCID, :vDATA, :vQTD, :vSERV, :vCLASS, :vCNSMED, :vCBO, "
                                    ":vERRO, :vLOCAL, :vAUT)"));
    s->bind(params).execute();
}

// Updates the action row named by the handle; false when the handle is malformed or no row
// changed. The key condition is ANDed with the row match, so a handle from another record's action
// changes nothing.
bool AlterarAcao(db::Connection &c, const ChaveAtendimento &chave, const QString &linha, const AcaoGravada &a)
{
    if (!handleValido(linha))
        return false;
    QList<db::Param> params = valoresDaAcao(a);
    params << db::Param(QStringLiteral("vLINHA"), linha);
    QString campos = QStringLiteral("CO_ACAO = :vACAO, DT_REALIZACAO = :vDATA, NO_QUANTIDADE = :vQTD, "
                                    "CO_SERVICO = :vSERV, CO_CLASSIFICACAO = :vCLASS, CO_CNS_MEDICO = :vCNSMED, "
                                    "CO_CBO = :vCBO, CO_AUTORIZACAO = :vAUT, FL_ERRO = :vERRO");
    // PSI and other instruments set different columns, giving two SQL texts that a reuse scope
    // keeps prepared separately.
    if (psi(chave)) {
        campos += QStringLiteral(", FL_LOCAL_REALIZACAO = :vLOCAL");
        params.append({QStringLiteral("vLOCAL"), a.FL_LOCAL_REALIZACAO});
    } else {
        campos += QStringLiteral(", CO_EQUIPE = :vEQUIPE, CO_INE = :vINE, CO_CID_PRINCIPAL = :vCID");
        params.append({QStringLiteral("vEQUIPE"), a.CO_EQUIPE});
        params.append({QStringLiteral("vINE"), a.CO_INE});
        params.append({QStringLiteral("vCID"), a.CO_CID_PRINCIPAL});
    }
    // kPelaLinha needs vLINHA, added above; CondicaoChave then adds its own values to the same
    // list before it is bound.
    db::Comando s(c, QStringLiteral("UPDATE S_QOX_AD_ACOES SET ") + campos + QStringLiteral(" WHERE ") + kPelaLinha
                         + QStringLiteral(" AND ") + CondicaoChave(chave, TabelaAtendimento::Acoes, params));
    s->bind(params).execute();
    return s->affectedRows() > 0;
}

// Deletes the action row named by the handle, under the same handle check and key condition as
// AlterarAcao; true only when a row went away.
bool ExcluirAcao(db::Connection &c, const ChaveAtendimento &chave, const QString &linha)
{
    if (!handleValido(linha))
        return false;
    QList<db::Param> params{{QStringLiteral("vLINHA"), linha}};
    db::Comando s(c, QStringLiteral("DELETE FROM S_QOX_AD_ACOES WHERE ") + kPelaLinha + QStringLiteral(" AND ")
                         + CondicaoChave(chave, TabelaAtendimento::Acoes, params));
    s->bind(params).execute();
    return s->affectedRows() > 0;
}

namespace {

// Runs `ler` for the month, then for the month before when it found nothing.
template <typename Ler> auto comMesAnterior(const QString &competenciaMovimento, Ler ler)
{
    // The month is trimmed before each use. Only one earlier month is tried, and its result, empty
    // or not, is returned.
    auto out = ler(competenciaMovimento.trimmed());
    if (out.isEmpty())
        out = ler(SomarMesesCompetencia(competenciaMovimento.trimmed(), -1));
    return out;
}

// Normalizes a code for the three-character columns through CompletarAEsquerda with width 3 and
// "0"; query parameters and read codes both pass through it so they compare alike.
QString tres(const QString &codigo) { return CompletarAEsquerda(codigo.trimmed(), 3, QStringLiteral("0")); }

}  // namespace

// Returns the service's code and upper-cased description for the month, from code table '05'
// entries that also appear as services in S_PASRV. Each try prepares its own Statement, so nothing
// is reused across calls.
QList<ItemCodigo> ListarServicos(db::Connection &c, const QString &servico, const QString &competenciaMovimento)
{
    return comMesAnterior(competenciaMovimento, [&](const QString &mes) {
        db::Statement s(c, QStringLiteral("SELECT DISTINCT CDN_IT, UPPER(CDN_DSCR) FROM S_CDN, S_PASRV "
                                          "WHERE CDN_TB = '05' AND PASRV_CMP = :vPASRV_CMP AND CDN_IT = PASRV_SRV "
                                          "AND CDN_IT = :vSERVICO ORDER BY 1"));
        s.bind({{QStringLiteral("vPASRV_CMP"), mes}, {QStringLiteral("vSERVICO"), servico.trimmed()}}).execute();
        QList<ItemCodigo> out;
        while (s.next())
            out.append({tres(s.text(0)), s.text(1).trimmed()});
        return out;
    });
}

// Lists the classifications of a service for the month, each paired with its description. PSI
// narrows by procedure, using its first nine characters; other instruments admit only
// classifications '003' and '004'.
QList<ItemCodigo> ListarClassificacoes(db::Connection &c, const QString &instrumento, const QString &servico,
                                       const QString &procedimento, const QString &competenciaMovimento)
{
    const bool psi = instrumento == QLatin1String("PSI");
    const QStringList codigos = comMesAnterior(competenciaMovimento, [&](const QString &mes) {
        db::Statement s(c, psi ? QStringLiteral("SELECT DISTINCT PASRV_CSF FROM S_PASRV WHERE PASRV_SRV = :vPASRV_SRV "
                                                "AND PASRV_CMP = :vPASRV_CMP AND PASRV_PA = :vPASRV_PA ORDER BY 1")
                               : QStringLiteral("SELECT DISTINCT PASRV_CSF FROM S_PASRV WHERE (PASRV_CSF = '003' OR "
                                                "PASRV_CSF = '004') AND PASRV_SRV = :vPASRV_SRV AND PASRV_CMP = "
                                                ":vPASRV_CMP ORDER BY 1"));
        QList<db::Param> params{{QStringLiteral("vPASRV_SRV"), tres(servico)}, {QStringLiteral("vPASRV_CMP"), mes}};
        // vPASRV_PA is added only for PSI because only that SQL text has the marker.
        if (psi)
            params.append({QStringLiteral("vPASRV_PA"), procedimento.trimmed().left(9)});
        s.bind(params).execute();
        QStringList out;
        while (s.next())
            out << tres(s.text(0));
        return out;
    });
    QList<ItemCodigo> out;
    // One description lookup per code; a code whose description comes back empty is left out.
    for (const QString &codigo : codigos) {
        const QString nome = ObterDescricaoClassificacao(c, tres(servico), codigo);
        if (!nome.isEmpty())
            out.append({codigo, nome});
    }
    return out;
}

namespace {

// A blank field stays empty rather than becoming a run of zeros; otherwise the trimmed text goes
// through CompletarAEsquerda with width n.
QString zeros(const QString &texto, int n)
{
    const QString t = texto.trimmed();
    return t.isEmpty() ? t : CompletarAEsquerda(t, n, QStringLiteral("0"));
}

// The columns the save writes, with their stored forms.
QList<db::Param> colunasGravadas(const RegistroAtendimento &r)
{
    // The CEP keeps its digits alone: "01310-100" is stored as "01310100".
    QString cep;
    for (QChar ch : r.CO_CEP)
        if (ch.isDigit())
            cep += ch;
    // Each parameter name is also the column name, which IncluirAtendimento and AlterarAtendimento
    // both rely on. CO_CARACT_ATENDIMENTO is always "01"; CO_MUNICIPIO is cut to 6 characters and
    // CO_ETNIA to 4; name, address and e-mail text is written untrimmed.
    return {{QStringLiteral("NM_PACIENTE"), r.NM_PACIENTE.trimmed()},
            {QStringLiteral("NO_PRONTUARIO"), r.NO_PRONTUARIO.trimmed()},
            {QStringLiteral("SG_SEXO"), r.SG_SEXO},
            {QStringLiteral("DT_NASC"), r.DT_NASC.trimmed()},
            {QStringLiteral("DT_FIM"), r.DT_FIM.trimmed()},
            {QStringLiteral("CO_MUNICIPIO"), r.CO_MUNICIPIO.trimmed().left(6)},
            {QStringLiteral("CO_NACIONALIDADE"), zeros(r.CO_NACIONALIDADE, 3)},
            {QStringLiteral("CO_RACA_COR"), zeros(r.CO_RACA_COR, 2)},
            {QStringLiteral("CO_ETNIA"), r.CO_ETNIA.left(4)},
            {QStringLiteral("NM_MAE"), r.NM_MAE},
            {QStringLiteral("NM_RESPONSAVEL"), r.NM_RESPONSAVEL},
            {QStringLiteral("DS_LOGRADOURO"), r.DS_LOGRADOURO},
            {QStringLiteral("NO_LOGRADOURO"), r.NO_LOGRADOURO},
            {QStringLiteral("DS_COMPLEMENTO"), r.DS_COMPLEMENTO},
            {QStringLiteral("DS_BAIRRO"), r.DS_BAIRRO},
            {QStringLiteral("DS_EMAIL"), r.DS_EMAIL},
            {QStringLiteral("CO_CDN_IT_LOGRADOURO"), r.CO_CDN_IT_LOGRADOURO},
            {QStringLiteral("FL_SITUACAO_RUA"), r.FL_SITUACAO_RUA},
            {QStringLiteral("CO_CID_PRINCIPAL"), r.CO_CID_PRINCIPAL},
            {QStringLiteral("CO_CID_CAUSAS"), r.CO_CID_CAUSAS},
            {QStringLiteral("FL_COB_EST_SAUDE_FAMILIA"), r.FL_COB_EST_SAUDE_FAMILIA},
            {QStringLiteral("CO_CEP"), cep},
            {QStringLiteral("NO_TEL_CEL"), r.NO_TEL_CEL.trimmed()},
            {QStringLiteral("NO_TEL_RES"), r.NO_TEL_RES.trimmed()},
            {QStringLiteral("CO_ORIGEM_PACIENTE"), zeros(r.CO_ORIGEM_PACIENTE, 2)},
            {QStringLiteral("CO_DESTINO_PACIENTE"), r.CO_DESTINO_PACIENTE},
            {QStringLiteral("CO_MOTIVO_SAIDA_PERMANENCIA"), zeros(r.CO_MOTIVO_SAIDA_PERMANENCIA, 2)},
            {QStringLiteral("CO_CARACT_ATENDIMENTO"), QStringLiteral("01")},
            {QStringLiteral("CO_QUEX_ESF"), zeros(r.CO_QUEX_ESF, 7)},
            {QStringLiteral("FL_USUARIO_DROGA"), r.FL_USUARIO_DROGA},
            {QStringLiteral("NO_AUTORIZACAO"), r.NO_AUTORIZACAO}};
}

}  // namespace

// Inserts a header row with the saved columns plus the key, the processing month as DT_MOVIMENTO,
// today as yyyyMMdd in DT_REGISTRO and FL_ERRO "N".
void IncluirAtendimento(db::Connection &c, const RegistroAtendimento &r, const QString &competenciaMovimento,
                        const QDate &hoje)
{
    const ChaveAtendimento k = r.chave();
    QList<db::Param> params = colunasGravadas(r);
    params << db::Param(QStringLiteral("NU_ATENDIMENTO"), k.numero)
           << db::Param(QStringLiteral("DT_COMPETENCIA"), k.competencia)
           << db::Param(QStringLiteral("CO_QUEX_EXECUTANTE"), k.estabelecimento)
           << db::Param(QStringLiteral("CO_CNS_PACIENTE"), k.cns) << db::Param(QStringLiteral("CO_CPF_PACIENTE"), k.cpf)
           << db::Param(QStringLiteral("DT_INICIO"), k.inicio)
           << db::Param(QStringLiteral("TP_INSTRUMENTO"), k.instrumento)
           << db::Param(QStringLiteral("DT_MOVIMENTO"), competenciaMovimento.trimmed())
           << db::Param(QStringLiteral("DT_REGISTRO"), hoje.toString(QStringLiteral("yyyyMMdd")))
           << db::Param(QStringLiteral("FL_ERRO"), QStringLiteral("N"));
    // Column list and markers come from the same names in the same order, so the text reads
    // "INSERT INTO S_QOX_AD (NM_PACIENTE, ...) VALUES (:NM_PACIENTE, ...)" and a column added to
    // colunasGravadas is written with no change here.
    QStringList colunas, marcadores;
    for (const db::Param &p : params) {
        colunas << p.name;
        marcadores << u':' + p.name;
    }
    db::Statement s(c, QStringLiteral("INSERT INTO S_QOX_AD (%1) VALUES (%2)")
                           .arg(colunas.join(QStringLiteral(", ")), marcadores.join(QStringLiteral(", "))));
    s.bind(params).execute();
}

// Updates the header row of the record's key with the saved columns and FL_ERRO set to marca; key
// columns are not in the SET list. Returns whether a row changed.
bool AlterarAtendimento(db::Connection &c, const RegistroAtendimento &r, const QString &competenciaMovimento,
                        const QString &marca)
{
    QList<db::Param> params = colunasGravadas(r);
    params << db::Param(QStringLiteral("FL_ERRO"), marca);
    // A record long past the processing month stays where it was delivered.
    const QString inicioJanela = SomarMesesCompetencia(competenciaMovimento.trimmed(), -3);
    // Competences are compared as text. With a window start of "202403", a record of "202402"
    // keeps its DT_MOVIMENTO while one of "202403" takes the processing month.
    if (!(r.DT_COMPETENCIA.trimmed() < inicioJanela))
        params << db::Param(QStringLiteral("DT_MOVIMENTO"), competenciaMovimento.trimmed());
    // The SET list is built before CondicaoChave appends its values, so key parameters go only
    // into the WHERE clause; building it afterwards would add them to SET as well.
    QStringList campos;
    for (const db::Param &p : params)
        campos << p.name + QStringLiteral(" = :") + p.name;
    db::Statement s(c, QStringLiteral("UPDATE S_QOX_AD SET ") + campos.join(QStringLiteral(", "))
                           + QStringLiteral(" WHERE ")
                           + CondicaoChave(r.chave(), TabelaAtendimento::Cabecalho, params));
    s.bind(params).execute();
    return s.affectedRows() > 0;
}

}  // namespace domain
