/*
 * Serves the reference-table answers the consistency checks ask for, querying the database at most
 * once per distinct question while the object lives. Each public method builds a text key from the
 * arguments that decide the answer, and lembrar either returns the answer already kept under that
 * key or runs the domain query and keeps its result. Procedure codes enter keys as their first
 * nine trimmed characters, so longer codes that share those nine characters share one answer. The
 * authorization ranges are read once on first use. Team candidates are kept per key, but the pick
 * by date runs on every call. m_utilizada is emptied by novoRegistro between records.
 */
#include "core/consistency/References.h"

#include "core/domain/ValueRules.h"

namespace consistency {
namespace {

// Arguments joined by a separator no code contains.
QString chave(std::initializer_list<QString> partes)
{
    // Every part, the last one included, is followed by the 0x1F separator. So {"12","3"} gives
    // "12␟3␟" and {"1","23"} gives "1␟23␟", and the two keys stay distinct. An empty part still
    // adds its separator.
    QString k;
    for (const QString &p : partes) {
        k += p;
        k += QChar(0x1f);
    }
    return k;
}

}  // namespace

Referencias::Referencias(db::Connection &c, base::Notifier &n, const QString &competenciaMovimento)
    : m_c(c), m_n(n), m_movimento(competenciaMovimento.trimmed())
{
}

template <class V, class F> V Referencias::lembrar(QHash<QString, V> &memo, const QString &k, F &&ler)
{
    // Answers are kept whatever they say, failure codes included, so a rejected value is not asked
    // about again either.
    auto it = memo.constFind(k);
    // ler() runs before insert, so a query that throws leaves no entry behind and the next call
    // asks again.
    if (it == memo.cend())
        it = memo.insert(k, ler());
    return *it;
}

QString Referencias::origem(const QString &codigo, const QString &instrumento)
{
    return lembrar(m_origem, chave({codigo, instrumento}),
                   [&] { return domain::ConsistirOrigemPaciente(m_c, codigo, instrumento); });
}

QString Referencias::destino(const QString &codigo, const QString &instrumento)
{
    return lembrar(m_destino, chave({codigo, instrumento}),
                   [&] { return domain::ConsistirDestinoPaciente(m_c, codigo, instrumento); });
}

QString Referencias::tipoLogradouro(const QString &codigo)
{
    // The key is the raw, untrimmed code. The movement competência is fixed for the object's life,
    // so it is left out of the key.
    return lembrar(m_tipoLogradouro, codigo, [&] { return domain::ConsistirTipoLogradouro(m_c, codigo, m_movimento); });
}

QString Referencias::nacionalidade(const QString &codigo, const QString &competencia)
{
    return lembrar(m_nacionalidade, chave({codigo, competencia}),
                   [&] { return domain::ConsistirNacionalidade(m_c, codigo, competencia); });
}

QString Referencias::etnia(const QString &etnia, const QString &competencia, const QString &racaCor,
                           const QString &nacionalidade)
{
    return lembrar(m_etnia, chave({etnia, competencia, racaCor, nacionalidade}),
                   [&] { return domain::ConsistirEtnia(m_c, etnia, competencia, racaCor, nacionalidade); });
}

std::optional<QString> Referencias::cep(const QString &cep)
{
    // A missing CEP (nullopt) is kept too, so an unknown CEP costs only one query.
    return lembrar(m_cep, cep, [&] { return domain::CepCadastrado(m_c, cep); });
}

QString Referencias::cid(const QString &cid, const QString &competencia, const QString &procedimento,
                         const QString &sexo, bool topografico)
{
    // The key keeps nine characters of the procedure while the query receives it whole. The
    // topographic flag adds a "T" part or an empty one, so the same CID asked both ways keeps two
    // answers.
    return lembrar(
        m_cid,
        chave({cid, competencia, procedimento.trimmed().left(9), sexo, topografico ? QStringLiteral("T") : QString()}),
        [&] { return domain::ConsistirCid(m_c, cid, competencia, procedimento, sexo, topografico); });
}

QString Referencias::servicoClassificacao(const QString &instrumento, const QString &competencia,
                                          const QString &procedimento, const QString &servico,
                                          const QString &classificacao)
{
    // The procedure does not narrow the search.
    return lembrar(m_servico, chave({instrumento, competencia, servico, classificacao}), [&] {
        return domain::ConsistirServicoClassificacao(m_c, instrumento, competencia, procedimento, servico,
                                                     classificacao, m_movimento);
    });
}

QString Referencias::documentoProcedimento(const QString &instrumento, const QString &procedimento)
{
    return lembrar(m_documento, chave({instrumento, procedimento.trimmed().left(9)}),
                   [&] { return domain::ConsistirDocumentoProcedimento(m_c, instrumento, procedimento, m_movimento); });
}

QString Referencias::sexoProcedimento(const QString &procedimento, const QString &sexo)
{
    return lembrar(m_sexo, chave({procedimento.trimmed().left(9), sexo.trimmed()}),
                   [&] { return domain::ConsistirSexoProcedimento(m_c, procedimento, sexo); });
}

QString Referencias::idadeProcedimento(int idade, const QString &procedimento)
{
    const QString p = procedimento.trimmed().left(9);
    // A blank procedure passes ("0") without any query.
    if (p.isEmpty())
        return QStringLiteral("0");
    // Only the procedure's age band is kept. The record's age is compared against it on every
    // call, so patients of different ages share one lookup.
    return domain::ConsistirIdadeFaixa(
        lembrar(m_faixaIdade, p, [&] { return domain::ObterFaixaIdade(m_c, procedimento); }), idade);
}

bool Referencias::autorizacaoUtilizada(const QString &numero, const domain::ChaveAtendimento &r)
{
    // The key joins the trimmed number with the record's establishment, start, CNS and CPF. It
    // lives only until novoRegistro clears it.
    return lembrar(m_utilizada, chave({numero.trimmed(), r.estabelecimento, r.inicio, r.cns, r.cpf}),
                   [&] { return domain::NumeroAutorizacaoUtilizado(m_c, numero, r); });
}

bool Referencias::numeroEmFaixa(const QString &numero)
{
    // An empty optional means not read yet. If the read throws, it stays empty and the next call
    // tries again.
    if (!m_faixasAutorizacao)
        m_faixasAutorizacao = domain::LerFaixasAutorizacao(m_c);
    return domain::NumeroEmFaixa(*m_faixasAutorizacao, numero);
}

domain::LimiteProcedimento Referencias::limite(const QString &procedimento, const QString &competencia)
{
    return lembrar(m_limite, chave({procedimento.trimmed().left(9), competencia.trimmed()}),
                   [&] { return domain::ObterLimiteProcedimento(m_c, procedimento, competencia); });
}

QString Referencias::cboProcedimento(const QString &cbo, const QString &procedimento, const QString &competencia)
{
    return lembrar(m_cbo, chave({cbo.trimmed(), procedimento.trimmed().left(9), competencia.trimmed()}),
                   [&] { return domain::ConsistirCboProcedimento(m_c, cbo, procedimento, competencia); });
}

domain::EquipeEncontrada Referencias::equipe(const domain::ConsultaEquipe &q)
{
    // The candidates do not depend on the date: keep them, pick by date here.
    const QString k = chave({domain::CompletarComZeros(7, q.estabelecimento), domain::CompletarComZeros(4, q.area),
                             domain::CompletarComZeros(8, q.sequencia), domain::CompletarComZeros(10, q.ine),
                             q.competencia.trimmed() < QLatin1String("201508") ? QStringLiteral("A") : QString(),
                             domain::DesformatarCompetencia(q.competenciaRegistro.trimmed())});
    // EscolherEquipe runs on every call, choosing among the kept candidates by this consulta's
    // date.
    return domain::EscolherEquipe(lembrar(m_equipes, k, [&] { return domain::ListarEquipesCandidatas(m_c, q); }),
                                  q.dataRealizacao);
}

QString Referencias::exigeAutorizacao(const QString &procedimento)
{
    return lembrar(m_autorizacao, procedimento.trimmed().left(9),
                   [&] { return domain::VerificarExigeAutorizacao(m_c, procedimento, m_movimento); });
}

bool Referencias::parListado(const QString &competencia, const QString &tipo, const QString &principal,
                             const QString &secundario)
{
    // The parts are used untrimmed, so values differing only in blanks are kept as separate
    // answers.
    return lembrar(m_par, chave({competencia, tipo, principal, secundario}),
                   [&] { return domain::ParDeAcoesListado(m_c, competencia, tipo, principal, secundario); });
}

}  // namespace consistency
