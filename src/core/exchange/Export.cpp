/*
 * Writes the production file and its protocol for one movement month from the error-free care
 * records and their actions. ExportarProducao runs the steps in order: it checks the managing
 * state, validates the file name, runs the consistency check, counts the records, asks about
 * records with errors, and opens both outputs. Inside one database work it then has
 * tClsExportar::GerarArquivo write the file and builds the protocol from that run's header and
 * totals. tClsExportar keeps the header, the running control, the totals, the write buffer and the
 * progress position in members, so MontarCabecalho must run before the two exportar passes and the
 * final header rewrite. The files take their names before the stamp commit, and both are undone if
 * anything throws.
 */
#include "core/exchange/Export.h"

#include "core/app/Control.h"
#include "core/app/DataModule.h"
#include "core/base/Interrupcao.h"
#include "core/base/Notifier.h"
#include "core/base/SafeOutput.h"
#include "core/base/Win1252.h"
#include "core/consistency/Engine.h"
#include "core/consistency/References.h"
#include "core/db/Connection.h"
#include "core/db/Error.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/ReferenceChecks.h"
#include "core/domain/ValueRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace exchange {
namespace {

// Records flagged "N" in FL_ERRO are the only ones counted, selected, stamped and written.
const QString kNaoErro = QStringLiteral("N");
const QString kAd = QStringLiteral("AD");
const QString kPsi = QStringLiteral("PSI");
// 65536 bytes: the buffer goes to the device once it holds at least this much.
constexpr qsizetype kBloco = 1 << 16;

// The columns a record line reads, in this order after the row's db key.
const char *const kColunasAtendimento[] = {
    // clang-format off
    "DT_COMPETENCIA", "CO_QUEX_EXECUTANTE", "CO_CNS_PACIENTE", "DT_INICIO", "DT_FIM", "NM_PACIENTE", "NO_PRONTUARIO",
    "NM_MAE", "DS_LOGRADOURO", "NO_LOGRADOURO", "DS_COMPLEMENTO", "CO_CEP", "CO_MUNICIPIO", "DT_NASC", "SG_SEXO",
    "CO_RACA_COR", "NM_RESPONSAVEL", "CO_NACIONALIDADE", "CO_ETNIA", "NO_TEL_RES", "NO_TEL_CEL",
    "CO_MOTIVO_SAIDA_PERMANENCIA", "DT_OBITO_ALTA", "CO_CID_PRINCIPAL", "CO_CID_SECUNDARIO1", "CO_CID_SECUNDARIO2",
    "CO_CID_SECUNDARIO3", "CO_CID_CAUSAS", "CO_CARACT_ATENDIMENTO", "CO_ORIGEM_PACIENTE", "FL_COB_EST_SAUDE_FAMILIA",
    "CO_QUEX_ESF", "CO_DESTINO_PACIENTE", "DS_SIS_ORIGEM", "DS_BAIRRO", "CO_CDN_IT_LOGRADOURO", "DS_EMAIL",
    "FL_SITUACAO_RUA", "FL_USUARIO_DROGA", "NO_AUTORIZACAO", "CO_CPF_PACIENTE",
    // clang-format on
};

// The columns an action line reads, in this order after its record's db key;
// also the order of a record's actions, after the first four.
const char *const kColunasAcao[] = {
    // clang-format off
    "DT_COMPETENCIA", "CO_QUEX_EXECUTANTE", "CO_CNS_PACIENTE", "DT_INICIO", "DT_REALIZACAO", "CO_ACAO",
    "CO_CNS_MEDICO", "CO_CBO", "CO_SERVICO", "CO_CLASSIFICACAO", "CO_EQUIPE", "NO_QUANTIDADE", "DS_SIS_ORIGEM",
    "CO_CID_PRINCIPAL", "CO_INE", "FL_LOCAL_REALIZACAO", "CO_CPF_PACIENTE",
    // clang-format on
};

// Gives "H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE, ..." in array order. Every query puts the db key
// first, so array entry i is read back as column i + 1.
QString lista(const char *const *colunas, size_t n, const QString &alias)
{
    QStringList out;
    for (size_t i = 0; i < n; ++i)
        out << alias + u'.' + QString::fromLatin1(colunas[i]);
    return out.join(QStringLiteral(", "));
}

// The records of an instrument the file carries.
QString condicaoSelecao(const QString &instrumento)
{
    // For AD the movement month must match, and the competência may be up to three months older:
    // movement "202403" gives the minimum "202312".
    if (instrumento == kAd)
        return QStringLiteral("H.DT_MOVIMENTO = :vDT_MOVIMENTO AND H.DT_COMPETENCIA >= :vDT_COMPETENCIA_MINIMA"
                              " AND H.FL_ERRO = :vFL_ERRO AND H.TP_INSTRUMENTO = :vTP_INSTRUMENTO");
    // Psychosocial care goes by its work month, whatever month it was booked to.
    return QStringLiteral("H.DT_COMPETENCIA = :vDT_COMPETENCIA AND H.FL_ERRO = :vFL_ERRO"
                          " AND H.TP_INSTRUMENTO = :vTP_INSTRUMENTO");
}

// Records in a reproducible order; the db key keeps apart records that
// share every key column, and ties the action cursor to them.
const QString kOrdemRegistros =
    QStringLiteral("H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE, H.CO_CPF_PACIENTE, H.DT_INICIO,"
                   " H.NU_ATENDIMENTO, H.RDB$DB_KEY");

// Uses the same condition and order as sqlAcoes. The record loop in exportar depends on both
// cursors walking the records in step.
QString sqlRegistros(const QString &instrumento)
{
    return QStringLiteral("SELECT H.RDB$DB_KEY, ")
           + lista(kColunasAtendimento, std::size(kColunasAtendimento), QStringLiteral("H"))
           + QStringLiteral(" FROM S_QOX_AD H WHERE ") + condicaoSelecao(instrumento) + QStringLiteral(" ORDER BY ")
           + kOrdemRegistros;
}

// Each record's actions by its full key, instrument included, as the check
// that passed them found them; in the records' order (the lines of a record
// are put in order once built).
QString sqlAcoes(const QString &instrumento)
{
    // The first column is the record's db key, not the action's. Ordering by the record order and
    // then the action's db key puts each record's actions together and in the same sequence as the
    // record cursor.
    return QStringLiteral("SELECT H.RDB$DB_KEY, ") + lista(kColunasAcao, std::size(kColunasAcao), QStringLiteral("A"))
           + QStringLiteral(" FROM S_QOX_AD H JOIN S_QOX_AD_ACOES A ON A.NU_ATENDIMENTO = H.NU_ATENDIMENTO"
                            " AND A.DT_COMPETENCIA = H.DT_COMPETENCIA AND A.CO_QUEX_EXECUTANTE = H.CO_QUEX_EXECUTANTE"
                            " AND A.DT_INICIO = H.DT_INICIO AND A.TP_INSTRUMENTO = H.TP_INSTRUMENTO AND ")
           + domain::JuncaoPaciente(QStringLiteral("H"), QStringLiteral("A")) + QStringLiteral(" WHERE ")
           + condicaoSelecao(instrumento) + QStringLiteral(" ORDER BY ") + kOrdemRegistros
           + QStringLiteral(", A.RDB$DB_KEY");
}

// The record select, the action select and the stamp update all bind through here, so all three
// see the same rows. A movement that is not "YYYYMM" makes the AD minimum the empty text.
void vincularSelecao(db::Statement &s, const QString &instrumento, const QString &movimento)
{
    if (instrumento == kAd)
        s.bind({{QStringLiteral("vDT_MOVIMENTO"), movimento},
                {QStringLiteral("vDT_COMPETENCIA_MINIMA"), domain::SomarMesesCompetencia(movimento, -3)}});
    else
        s.bind(QStringLiteral("vDT_COMPETENCIA"), movimento);
    s.bind({{QStringLiteral("vFL_ERRO"), kNaoErro}, {QStringLiteral("vTP_INSTRUMENTO"), instrumento}});
}

// Fills every field from the current row, skipping the db key in column 0. The fields are
// QByteArrayViews, which do not own their bytes, so the result is consumed before the cursor
// moves.
CamposAtendimento camposAtendimento(const db::Statement &s)
{
    CamposAtendimento r;
    QByteArrayView *campos[] = {
        &r.DT_COMPETENCIA,
        &r.CO_QUEX_EXECUTANTE,
        &r.CO_CNS_PACIENTE,
        &r.DT_INICIO,
        &r.DT_FIM,
        &r.NM_PACIENTE,
        &r.NO_PRONTUARIO,
        &r.NM_MAE,
        &r.DS_LOGRADOURO,
        &r.NO_LOGRADOURO,
        &r.DS_COMPLEMENTO,
        &r.CO_CEP,
        &r.CO_MUNICIPIO,
        &r.DT_NASC,
        &r.SG_SEXO,
        &r.CO_RACA_COR,
        &r.NM_RESPONSAVEL,
        &r.CO_NACIONALIDADE,
        &r.CO_ETNIA,
        &r.NO_TEL_RES,
        &r.NO_TEL_CEL,
        &r.CO_MOTIVO_SAIDA_PERMANENCIA,
        &r.DT_OBITO_ALTA,
        &r.CO_CID_PRINCIPAL,
        &r.CO_CID_SECUNDARIO1,
        &r.CO_CID_SECUNDARIO2,
        &r.CO_CID_SECUNDARIO3,
        &r.CO_CID_CAUSAS,
        &r.CO_CARACT_ATENDIMENTO,
        &r.CO_ORIGEM_PACIENTE,
        &r.FL_COB_EST_SAUDE_FAMILIA,
        &r.CO_QUEX_ESF,
        &r.CO_DESTINO_PACIENTE,
        &r.DS_SIS_ORIGEM,
        &r.DS_BAIRRO,
        &r.CO_CDN_IT_LOGRADOURO,
        &r.DS_EMAIL,
        &r.FL_SITUACAO_RUA,
        &r.FL_USUARIO_DROGA,
        &r.NO_AUTORIZACAO,
        &r.CO_CPF_PACIENTE,
    };
    // This check catches a length mismatch only; the order of the pointers must still follow
    // kColunasAtendimento by hand.
    static_assert(std::size(campos) == std::size(kColunasAtendimento));
    for (size_t i = 0; i < std::size(campos); ++i)
        *campos[i] = s.bytes(int(i) + 1);
    return r;
}

// Same mapping for an action row. Its field order must follow kColunasAcao.
CamposAcao camposAcao(const db::Statement &s)
{
    CamposAcao a;
    QByteArrayView *campos[] = {
        &a.DT_COMPETENCIA,  &a.CO_QUEX_EXECUTANTE,
        &a.CO_CNS_PACIENTE, &a.DT_INICIO,
        &a.DT_REALIZACAO,   &a.CO_ACAO,
        &a.CO_CNS_MEDICO,   &a.CO_CBO,
        &a.CO_SERVICO,      &a.CO_CLASSIFICACAO,
        &a.CO_EQUIPE,       &a.NO_QUANTIDADE,
        &a.DS_SIS_ORIGEM,   &a.CO_CID_PRINCIPAL,
        &a.CO_INE,          &a.FL_LOCAL_REALIZACAO,
        &a.CO_CPF_PACIENTE,
    };
    static_assert(std::size(campos) == std::size(kColunasAcao));
    for (size_t i = 0; i < std::size(campos); ++i)
        *campos[i] = s.bytes(int(i) + 1);
    return a;
}

// A quantity's value for the protocol's sum; 0 when it is not a number.
qint64 valorQuantidade(QByteArrayView v)
{
    // At most 18 digits, so n * 10 + 9 stays below the qint64 limit. " 12 " gives 12, while "-3",
    // "1.5" and "" give 0.
    v = v.trimmed();
    if (v.isEmpty() || v.size() > 18)
        return 0;
    qint64 n = 0;
    for (char ch : v) {
        if (ch < '0' || ch > '9')
            return 0;
        n = n * 10 + (ch - '0');
    }
    return n;
}

// A record's action lines go out by realization date, procedure,
// professional and CBO, then by the rest of the line as written (the
// control apart); lines alike keep the order they were stored in.
struct LinhaAcao {
    // Offset and length of one built line inside the record's side buffer, CRLF included.
    qsizetype inicio, tamanho;
};

// A strict weak ordering for std::stable_sort. Lines equal under it keep the action cursor's
// order.
class OrdemAcoes {
public:
    // Holds a reference to the side buffer, which lives in exportar and outlasts every sort call.
    OrdemAcoes(const QByteArray &linhas, bool psi) : m_linhas(linhas), m_psi(psi) {}
    bool operator()(const LinhaAcao &a, const LinhaAcao &b) const
    {
        // Offsets in the line: date 72-79, procedure 41-50, professional
        // 57-71, CBO 51-56, then 80 to the control and what follows it.
        static constexpr std::pair<int, int> kCampos[] = {{71, 8}, {40, 10}, {56, 15}, {50, 6}};
        // Offsets are zero-based: {71, 8} is bytes 72 to 79 counted from one. The first field that
        // differs decides.
        for (const auto &[de, n] : kCampos)
            if (const int c = campo(a, de, n).compare(campo(b, de, n)))
                return c < 0;
        // After the four key fields, bytes 79 up to 106 (PSI) or 110 (AD) are compared. The
        // control the earlier comment mentions is skipped, and the comparison resumes at offset
        // 114.
        const int fim = m_psi ? 106 : 110;
        if (const int c = campo(a, 79, fim - 79).compare(campo(b, 79, fim - 79)))
            return c < 0;
        // The team code written after the control.
        return campo(a, 114, 10).compare(campo(b, 114, 10)) < 0;
    }

private:
    QByteArrayView campo(const LinhaAcao &l, int de, int n) const
    {
        // The CRLF is excluded. A field starting at or past the end gives an empty view, which
        // sorts before any non-empty one, and a field running past the end is cut. In a 126-byte
        // line, campo(114, 10) reads bytes 114 to 123.
        const qsizetype fim = l.tamanho - 2;  // CRLF
        if (de >= fim)
            return {};
        return QByteArrayView(m_linhas).sliced(l.inicio + de, qMin<qsizetype>(n, fim - de));
    }
    const QByteArray &m_linhas;
    bool m_psi;
};

// Pads each protocol line with blanks to 85 characters; longer lines pass unchanged.
QString linhaDoProtocolo(const QString &t) { return t.size() >= 85 ? t : t + QString(85 - t.size(), u' '); }

}  // namespace

// --- Names ----------------------------------------------------------------------

QString NormalizarNomeArquivo(const QString &digitado)
{
    // " ab12 " gives "AB12". "ABC-1", seven characters, or an accented letter (still outside A-Z
    // after toUpper) gives the empty text, which the caller refuses.
    const QString nome = digitado.trimmed().toUpper();
    if (nome.isEmpty() || nome.size() > 6)
        return {};
    for (QChar ch : nome)
        if (!((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9')))
            return {};
    return nome;
}

// Empty unless the abbreviated competência starts with three letters A-Z other than "XXX". Both
// file names rely on this as their extension.
QString ExtensaoArquivo(const QString &movimento)
{
    // A month that is not a number reads "XXX"; one out of 1..12 has no letters.
    const QString letras = app::FormatarCompetenciaAbreviada(movimento).left(3);
    const bool mes = letras.size() == 3 && letras != QLatin1String("XXX")
                     && std::all_of(letras.begin(), letras.end(), [](QChar ch) { return ch >= u'A' && ch <= u'Z'; });
    return mes ? letras : QString();
}

QString NomeArquivoProducao(const QString &nome, const QString &movimento)
{
    // "AB12" gives "AAAB12." followed by the three letters. With no letters the name would end in
    // a dot, so ExportarProducao refuses before building it.
    return QStringLiteral("AA") + nome + u'.' + ExtensaoArquivo(movimento);
}

QString NomeArquivoProtocolo(const QString &nome, const QString &movimento)
{
    return QStringLiteral("AA") + nome + QStringLiteral("_PROTOCOLO.") + ExtensaoArquivo(movimento);
}

// --- Writer ---------------------------------------------------------------------

tClsExportar::tClsExportar(db::Connection &c, base::Notifier &n, const QString &movimento, base::Progress *progresso)
    : m_c(c), m_movimento(movimento.trimmed()), m_progresso(progresso),
      m_referencias(std::make_unique<consistency::Referencias>(c, n, m_movimento))
{
    // The UF part of the format is set later, in MontarCabecalho, from the control row.
    m_formato.movimento = m_movimento;
}

tClsExportar::~tClsExportar() = default;

// Counts under the AD window with no instrument filter. The count feeds the provisional header,
// the progress total and the "nothing to export" check.
qint64 tClsExportar::ContarAtendimentos()
{
    db::Statement s(m_c, QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD WHERE DT_MOVIMENTO = :vDT_MOVIMENTO"
                                        " AND DT_COMPETENCIA >= :vDT_COMPETENCIA AND FL_ERRO = :vFL_ERRO"));
    s.bind({{QStringLiteral("vDT_MOVIMENTO"), m_movimento},
            {QStringLiteral("vDT_COMPETENCIA"), domain::SomarMesesCompetencia(m_movimento, -3)},
            {QStringLiteral("vFL_ERRO"), kNaoErro}});
    s.execute();
    // An empty result gives 0.
    return s.next() ? s.integer(0) : 0;
}

// Resets the control and feeds it a provisional header line with count 0. It then returns the line
// carrying the control's record count and value. GerarArquivo later requires the final header to
// have exactly this length.
QByteArray tClsExportar::MontarCabecalho(const QString &versao, const QDateTime &agora)
{
    const app::Controle ctr = app::LerControle(m_c);
    m_cabecalho = {};
    m_cabecalho.movimento = ctr.mvm;
    m_cabecalho.nome = ctr.nome;
    m_cabecalho.sigla = ctr.sigla;
    m_cabecalho.cgc = ctr.cgc;
    m_cabecalho.nmss = ctr.nmss;
    m_cabecalho.tipo = ctr.tipo;
    m_cabecalho.uf = ctr.uf;
    // The first two characters of the state become its IBGE code, or "XX" when they name no state.
    m_formato.uf = win1252::encode(domain::ObterCodigoUf(ctr.uf.left(2)));
    m_registrosCabecalho = ContarAtendimentos();
    m_dataGeracao = agora.toString(QStringLiteral("yyyyMMdd"));
    m_versaoTabelas = app::ObterVersaoTabelas(m_c);
    m_controle = {};
    // The header line itself enters the control, so the control's record count includes it.
    m_controle.acrescentar(LinhaCabecalho(m_cabecalho, 0, m_dataGeracao, versao, m_versaoTabelas));
    m_cabecalho.controle = QString::fromLatin1(m_controle.controle());
    return LinhaCabecalho(m_cabecalho, m_controle.registros(), m_dataGeracao, versao, m_versaoTabelas);
}

// Cached by "instrument|procedure" for the exporter's lifetime, so each pair reaches the reference
// tables once. The procedure is padded to ten characters, and it is admitted only when the
// reference check answers "0".
bool tClsExportar::admitida(const QString &instrumento, QByteArrayView procedimento)
{
    const QByteArray chave = instrumento.toLatin1() + '|' + procedimento.toByteArray();
    const auto it = m_admitidas.constFind(chave);
    if (it != m_admitidas.cend())
        return *it;
    const QString codigo =
        domain::CompletarADireita(win1252::decode(procedimento.data(), procedimento.size()), 10, QStringLiteral(" "));
    const bool sim = m_referencias->documentoProcedimento(instrumento, codigo) == QLatin1String("0");
    m_admitidas.insert(chave, sim);
    return sim;
}

void tClsExportar::descarregar(QIODevice &saida, bool tudo)
{
    // Below kBloco nothing is written unless tudo asks for everything. A short write throws, and
    // ExportarProducao reports that as a failure.
    if (m_buffer.size() < kBloco && !tudo)
        return;
    if (!m_buffer.isEmpty() && saida.write(m_buffer) != m_buffer.size())
        throw std::runtime_error("o arquivo não pôde ser gravado");
    // Cleared only after a complete write, so a throw leaves the bytes in place.
    m_buffer.clear();
}

// Walks the record cursor and the action cursor together, writing each record line followed by its
// admitted, sorted action lines. It returns whether the instrument had any record.
bool tClsExportar::exportar(const QString &instrumento, QIODevice &saida, const QString &carimbo)
{
    const bool psi = instrumento == kPsi;
    // Stamped first: the rows are then ours until the commit, and only a
    // record that joined the selection meanwhile can make the counts differ.
    const qint64 carimbados = carimbo.isEmpty() ? -1 : GravarDataExportacao(instrumento, carimbo);
    qint64 escritos = 0;
    db::Statement registros(m_c, sqlRegistros(instrumento));
    vincularSelecao(registros, instrumento, m_movimento);
    registros.execute();
    db::Statement acoes(m_c, sqlAcoes(instrumento));
    vincularSelecao(acoes, instrumento, m_movimento);
    acoes.execute();
    // The first action row is read ahead, so the inner loop can test its key against each record.
    bool haAcao = acoes.next();

    base::ProgressoLimitado progresso(m_progresso);
    QByteArray linhasAcoes;
    std::vector<LinhaAcao> ordem;
    bool algum = false;
    while (registros.next()) {
        algum = true;
        // This key is compared with the action cursor's column 0, which is the record's db key.
        const QByteArrayView chave = registros.bytes(0);
        // The record's actions follow on the second cursor: all are counted,
        // the admitted ones written.
        qint64 guardadas = 0;
        linhasAcoes.clear();
        ordem.clear();
        // A record's actions are contiguous, so reading stops at the first row belonging to
        // another record.
        while (haAcao && acoes.bytes(0) == chave) {
            // Every stored action is counted, admitted or not; the count goes into the record
            // line.
            ++guardadas;
            const CamposAcao a = camposAcao(acoes);
            if (admitida(instrumento, a.CO_ACAO)) {
                // Action lines go into a side buffer so they can be sorted before following the
                // record line.
                const qsizetype inicio = linhasAcoes.size();
                if (psi)
                    AcrescentarAcaoPsi(linhasAcoes, m_formato, a);
                else
                    AcrescentarAcaoAd(linhasAcoes, m_formato, a);
                ordem.push_back({inicio, linhasAcoes.size() - inicio});
                ++m_totais.acoes;
                m_totais.quantidade += valorQuantidade(a.NO_QUANTIDADE);
            }
            haAcao = acoes.next();
        }
        // The record line is built after its actions because it carries their count.
        const CamposAtendimento r = camposAtendimento(registros);
        const qsizetype inicio = m_buffer.size();
        if (psi)
            AcrescentarAtendimentoPsi(m_buffer, m_formato, r, guardadas);
        else
            AcrescentarAtendimentoAd(m_buffer, m_formato, r, guardadas);
        // Each line enters the control without its CRLF, header and actions alike.
        m_controle.acrescentar(QByteArrayView(m_buffer).sliced(inicio).chopped(2));
        std::stable_sort(ordem.begin(), ordem.end(), OrdemAcoes(linhasAcoes, psi));
        for (const LinhaAcao &l : ordem) {
            const QByteArrayView linha = QByteArrayView(linhasAcoes).sliced(l.inicio, l.tamanho);
            m_buffer.append(linha);
            m_controle.acrescentar(linha.chopped(2));
        }
        ++escritos;
        ++m_totais.registros;
        // m_posicao carries on across both instruments, so the progress counts AD and PSI records
        // together.
        progresso.avancar(++m_posicao);
        descarregar(saida, false);
    }
    // A differing count means the selection changed between the stamp and the read. The DbError
    // reaches ExportarProducao's catch, so the stamps are never committed.
    if (carimbados >= 0 && carimbados != escritos)
        throw db::DbError(QStringLiteral("Erro ao atualizar data de exportação\rOs atendimentos da competência "
                                         "mudaram durante a exportação."));
    return algum;
}

// Runs the header, then AD, then PSI, flushes, and finally rewrites the header over its
// provisional version.
void tClsExportar::GerarArquivo(QIODevice &saida, const QString &versao, const QDateTime &agora, const QString &carimbo)
{
    m_totais = {};
    m_buffer.clear();
    m_psiVazio = false;
    m_buffer.append(MontarCabecalho(versao, agora));
    // The header's length is kept so the final header can be required to match it.
    const qsizetype tamanhoCabecalho = m_buffer.size();

    m_posicao = 0;
    base::ProgressoLimitado progresso(m_progresso);
    // The progress total comes from the count taken in MontarCabecalho.
    progresso.total(m_registrosCabecalho);
    progresso.avancar(0, {}, true);

    exportar(kAd, saida, carimbo);
    // Only PSI's emptiness is recorded; the AD result is not used.
    m_psiVazio = !exportar(kPsi, saida, carimbo);
    descarregar(saida, true);

    // The header states what the file holds, known only now: its count and
    // control go in place over the provisional ones (same width).
    m_cabecalho.controle = QString::fromLatin1(m_controle.controle());
    const QByteArray cabecalho =
        LinhaCabecalho(m_cabecalho, m_controle.registros(), m_dataGeracao, versao, m_versaoTabelas);
    // The device must be seekable. The final header is written over the first bytes, and the
    // position returns to the end; a header of another length would spill into the first record,
    // so it throws instead.
    const qint64 fim = saida.pos();
    if (cabecalho.size() != tamanhoCabecalho || !saida.seek(0) || saida.write(cabecalho) != cabecalho.size()
        || !saida.seek(fim))
        throw std::runtime_error("o arquivo não pôde ser gravado");
    progresso.avancar(m_posicao, {}, true);
}

// Sets DT_EXPORTACAO on exactly the rows the selection reads and returns how many changed.
qint64 tClsExportar::GravarDataExportacao(const QString &instrumento, const QString &data)
{
    db::Statement s(m_c, QStringLiteral("UPDATE S_QOX_AD H SET DT_EXPORTACAO = :vDT_EXPORTACAO WHERE ")
                             + condicaoSelecao(instrumento));
    vincularSelecao(s, instrumento, m_movimento);
    s.bind(QStringLiteral("vDT_EXPORTACAO"), data);
    s.execute();
    return qint64(s.affectedRows());
}

// --- Protocol -------------------------------------------------------------------

QByteArray MontarProtocolo(const CabecalhoArquivo &cab, const TotaisExportacao &totais, const QString &arquivo,
                           const QDateTime &agora, const QString &versao)
{
    // Every protocol line is padded to 85 characters; the asterisk, dash and blank lines are
    // already that wide.
    const QString estrelas(85, u'*'), regua(85, u'-'), branca(85, u' ');
    QStringList l;
    l << estrelas;
    l << QString(26, u' ') + QStringLiteral("SISTEMA QUIRAL") + QString(6, u' ') + versao;
    l << agora.toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss"))
             + QStringLiteral("    RELATORIO DE OCORRENCIA NA EXPORTAÇÃO DO QUIRAL        ")
             + app::FormatarCompetenciaAbreviada(cab.movimento);
    l << estrelas << branca;
    l << regua << QStringLiteral("                          ORGAO RESPONSAVEL PELA INFORMACAO") << regua << branca;
    l << QStringLiteral("     NOME : ") + cab.nome << QStringLiteral("     SIGLA: ") + cab.sigla
      << QStringLiteral("     CGC  : ") + cab.cgc << branca;
    l << QStringLiteral("     Carimbo e Assinatura: ________________________") << branca;
    l << regua << QStringLiteral("                   SECRETARIA DE SAUDE DE DESTINO DOS ATENDIMENTOS") << regua
      << branca;
    l << QStringLiteral("     NOME  : ") + cab.nmss
      << QStringLiteral("     ORGAO : ")
             + (cab.tipo.trimmed() == QLatin1String("M") ? QStringLiteral("MUNICIPAL") : QStringLiteral("ESTADUAL"))
      << branca;
    l << regua << QStringLiteral("                                   ARQUIVO GERADO") << regua << branca;
    l << QStringLiteral("     NOME: ") + arquivo;
    l << QStringLiteral("     ATENDIMENTOS EXPORTADOS : ") + QString::number(totais.registros)
      << QStringLiteral("     TOTAL DE AÇÕES          : ") + QString::number(totais.acoes)
      << QStringLiteral("     SOMA DAS QUANT DAS AÇÕES: ") + QString::number(totais.quantidade) << branca;
    l << regua << QStringLiteral("                                TIPO DE PROCESSAMENTO") << regua << branca;
    l << QStringLiteral("     NORMAL[  ] - CORRECAO [  ] - SUBSTITUICAO [  ]") << branca << branca;
    l << QStringLiteral("     CAMPO DE CONTROLE DA REMESSA A SUBSTITUIR: __________") << branca << branca;
    l << QStringLiteral("     DATA GERACAO DA REMESSA A SUBSTITUIR     : __/__/____") << branca;
    // The header passed in is the one GerarArquivo rewrote, so this is the final control of the
    // file.
    l << regua << QStringLiteral("CAMPO DE CONTROLE : ") + cab.controle << regua << branca << branca;
    l << QStringLiteral("Setor de Recebimento: _____________________________________________ Data: __/__/____")
      << branca << branca;
    l << QStringLiteral("Carimbo e Assinatura: _____________________________________________") << branca << branca
      << branca;
    l << QStringLiteral("(ENCAMINHAR ESTE RELATORIO JUNTAMENTE COM O DISQUETE DE ATENDIMENTOS GERADOS).");
    QByteArray out;
    for (const QString &linha : std::as_const(l))
        out += win1252::encode(linhaDoProtocolo(linha)) + "\r\n";
    return out;
}

// --- The export -----------------------------------------------------------------

ResultadoExportacao ExportarProducao(db::Connection &c, base::Notifier &n, const QString &movimento,
                                     const PedidoExportacao &pedido, base::Progress *progresso)
{
    // Each refusal or failure returns at once with its code; only a full run reaches the success
    // messages.
    ResultadoExportacao r;
    const QString mvm = movimento.trimmed();
    try {
        // A database error while checking the managing state counts as a write failure, with the
        // error text as detail.
        if (domain::VerificarUfGestor(c).isEmpty()) {
            r.recusar(kMsgSemGestor, SemGestor);
            return r;
        }
    } catch (const db::DbError &e) {
        r.falhar(kMsgNaoGerou, GravacaoFalhou);
        r.detalhe = e.text();
        return r;
    }
    const QString nome = NormalizarNomeArquivo(pedido.nome);
    // A movement month with no letters for the extension refuses the name too.
    if (nome.isEmpty() || ExtensaoArquivo(mvm).isEmpty()) {
        r.recusar(kMsgNomeArquivo, NomeInvalido);
        return r;
    }

    // The check first: the marks it leaves decide what goes out.
    if (pedido.consistindo)
        pedido.consistindo(true);
    consistency::ResumoConsistencia resumo;
    {
        consistency::ClsConsistencia engine(c, n, mvm, progresso);
        resumo = engine.ConsistirProducao();
    }
    if (pedido.consistindo)
        pedido.consistindo(false);
    if (!resumo.concluido()) {
        // Only an operator interruption passes its message on; other causes leave it empty.
        r.falhar(resumo.motivo == consistency::InterrompidaPeloOperador ? resumo.mensagem : QString(),
                 ConsistenciaFalhou);
        return r;
    }
    r.registrosComErro = resumo.registrosComErro;

    tClsExportar exportador(c, n, mvm, progresso);
    try {
        // Zero records refuses; a database error here is a failure with detail.
        if (exportador.ContarAtendimentos() == 0) {
            r.recusar(kMsgNenhumArquivo, NadaAExportar);
            return r;
        }
    } catch (const db::DbError &e) {
        r.falhar(kMsgNaoGerou, GravacaoFalhou);
        r.detalhe = e.text();
        return r;
    }
    // With records in error the user is asked, and No is the default answer. Any answer but Yes
    // refuses.
    if (resumo.registrosComErro > 0) {
        base::Message pergunta;
        pergunta.caption = QStringLiteral("AVISO");
        pergunta.text = kMsgComErros;
        pergunta.icon = base::Icon::Question;
        pergunta.buttons = base::Buttons::YesNo;
        pergunta.defaultNo = true;
        if (n.show(pergunta) != base::Answer::Yes) {
            r.recusar(QString(), RecusouComErros);
            return r;
        }
    }
    if (pedido.antesDeGravar)
        pedido.antesDeGravar();

    // An injected clock replaces the current time. One instant serves the header date, the stamp
    // and the protocol.
    const QDateTime agora = pedido.relogio ? pedido.relogio() : QDateTime::currentDateTime();
    const QDir pasta(pedido.pasta);
    const QString arquivo = QFileInfo(pasta.filePath(NomeArquivoProducao(nome, mvm))).absoluteFilePath();
    const QString protocolo = QFileInfo(pasta.filePath(NomeArquivoProtocolo(nome, mvm))).absoluteFilePath();
    // Only a non-blank path that is an existing directory is accepted.
    if (pedido.pasta.trimmed().isEmpty() || !QFileInfo(pedido.pasta).isDir()) {
        r.falhar(kMsgNaoGerou, GravacaoFalhou);
        r.detalhe = QStringLiteral("a pasta não pode receber os arquivos");
        return r;
    }
    // Both files are written aside and finished before either takes its
    // name; the earlier files of those names are kept under other names
    // until the stamps are committed, and come back if the commit fails.
    base::SaidaSegura saida(arquivo), saidaProtocolo(protocolo);
    // Both outputs must open before anything is written. A refusal and an open error get different
    // result kinds.
    for (base::SaidaSegura *s : {&saida, &saidaProtocolo}) {
        if (!s->abrir()) {
            if (s->recusado())
                r.recusar(kMsgNaoGerou, GravacaoFalhou);
            else
                r.falhar(kMsgNaoGerou, GravacaoFalhou);
            r.detalhe = s->alvo() + QStringLiteral(": ") + s->erro();
            return r;
        }
    }
    QByteArray textoProtocolo;
    const base::SaidaSegura *falhou = nullptr;
    try {
        db::Work work(c);
        // The stamp is the generation date as "yyyyMMdd", the same date the header carries.
        exportador.GerarArquivo(saida.dispositivo(), app::kVersaoPrograma, agora,
                                agora.toString(QStringLiteral("yyyyMMdd")));
        // A stop request is checked once, after the file is generated.
        if (progresso && progresso->stopRequested())
            throw base::Interrompido();
        textoProtocolo =
            MontarProtocolo(exportador.Cabecalho(), exportador.Totais(), arquivo, agora, app::kVersaoPrograma);
        saidaProtocolo.gravar(textoProtocolo);
        // Both files are finished before either is renamed, so a failure here leaves the earlier
        // files in place.
        for (base::SaidaSegura *s : {&saida, &saidaProtocolo})
            if (!s->terminar()) {
                falhou = s;
                throw std::runtime_error("o arquivo não pôde ser gravado");
            }
        for (base::SaidaSegura *s : {&saida, &saidaProtocolo})
            if (!s->colocar()) {
                falhou = s;
                throw std::runtime_error("o arquivo não pôde tomar o seu nome");
            }
        // Committed last: the stamps stay only when both files already carry their names.
        work.commit();
    } catch (const std::exception &e) {
        // The detail comes from the database error first, then from the first output with an
        // error, then from what().
        const auto *banco = dynamic_cast<const db::DbError *>(&e);
        if (!falhou)
            for (base::SaidaSegura *s : {&saida, &saidaProtocolo})
                if (!falhou && !s->erro().isEmpty())
                    falhou = s;
        r.falhar(kMsgNaoGerou, GravacaoFalhou);
        if (banco)
            r.detalhe = banco->text();
        else if (falhou)
            r.detalhe = falhou->alvo() + QStringLiteral(": ") + falhou->erro();
        else
            r.detalhe = QString::fromUtf8(e.what());
        // Nothing new stays and the earlier files are back: the stamps were
        // not kept.
        saida.desfazer();
        saidaProtocolo.desfazer();
        return r;
    }
    // Confirmed only after the commit succeeded.
    saida.confirmar();
    saidaProtocolo.confirmar();

    r.arquivo = arquivo;
    r.protocolo = protocolo;
    r.cabecalho = exportador.Cabecalho();
    r.totais = exportador.Totais();
    r.psiVazio = exportador.PsiVazio();
    r.textoProtocolo = textoProtocolo;
    r.concluir(kMsgSucesso);
    // The empty-PSI notice comes before the success message. The numbers 1 and 3 are passed to
    // MostrarMensagem as they stand.
    if (r.psiVazio)
        base::MostrarMensagem(n, kMsgPsiVazio, QStringLiteral("AVISO"), 1);
    base::MostrarMensagem(n, kMsgSucesso, QStringLiteral("SUCESSO"), 3);
    return r;
}

}  // namespace exchange
