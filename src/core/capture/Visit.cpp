/*
 * Runs one editing visit of a care record inside an outer unit of work, m_visita, opened by the
 * first step that needs it. Each step goes through naVisita, which wraps it in an inner unit that
 * commits or rolls back alone, so a failed step leaves earlier ones in place. Only Gravar and
 * Excluir commit the outer unit; Desistir, also run by the destructor, rolls it back. ValidarAcao
 * checks one action against the consistency rules without writing.
 */
#include "core/capture/Visit.h"

#include "core/capture/EntryRules.h"
#include "core/db/Error.h"

namespace capture {
namespace {

// Shown when the action to change or delete is no longer stored.
const QString kLinhaSumiu = QStringLiteral("A AÇÃO NÃO FOI ENCONTRADA; A LISTA DE AÇÕES FOI RELIDA.");

}  // namespace

// Outside the window the default-built result comes back with no codes. Otherwise the rules see
// the other actions plus this one, and any failure marked servicoClassificacao makes
// classification required.
ResultadoValidacaoAcao ValidarAcao(consistency::ClsConsistencia &engine, const QString &competenciaMovimento,
                                   const domain::RegistroAtendimento &registro, const domain::RegistroAcao &acao,
                                   const QList<domain::RegistroAcao> &outras)
{
    ResultadoValidacaoAcao out;
    if (ForaDaJanela(registro.DT_COMPETENCIA, competenciaMovimento))
        return out;
    QList<domain::RegistroAcao> todas = outras;
    todas << acao;
    for (const consistency::ClsConsistencia::FalhaAcao &f : engine.RegrasDaAcao(registro, acao, todas)) {
        out.codigos << f.codigo;
        out.classificacaoObrigatoria = out.classificacaoObrigatoria || f.servicoClassificacao;
    }
    // The typed professional CNS is checked as a number of its own too.
    if (const int cns = engine.Autorizacao.ValidarCnsProfissional(acao.CO_CNS_MEDICO);
        cns != 0 && !out.codigos.contains(cns))
        out.codigos << cns;
    out.consistente = out.codigos.isEmpty();
    return out;
}

// m_movimento keeps the trimmed month, while the engine is given the month as passed.
VisitaAtendimento::VisitaAtendimento(db::Connection &c, base::Notifier &n, const QString &competenciaMovimento)
    : m_c(c), m_reuso(c), m_movimento(competenciaMovimento.trimmed()), m_engine(c, n, competenciaMovimento)
{
}

VisitaAtendimento::~VisitaAtendimento() { Desistir(); }

// Only a concluded Resultado commits the inner unit. A Recusado or Falhou result, and any
// db::DbError, roll it back; the error becomes Falhou with `contexto` in front of its text.
template <typename Escrever> base::Resultado VisitaAtendimento::naVisita(const QString &contexto, Escrever escrever)
{
    if (!m_visita)
        m_visita.emplace(m_c);
    db::Work escrita(m_c);
    try {
        base::Resultado r = escrever();
        if (r.concluido())
            escrita.commit();
        else
            escrita.rollback();
        return r;
    } catch (const db::DbError &e) {
        escrita.rollback();
        return base::Resultado::Falhou(contexto + e.text());
    }
}

base::Resultado VisitaAtendimento::IncluirAcao(const domain::ChaveAtendimento &chave, const domain::AcaoGravada &a)
{
    return naVisita(QStringLiteral("Erro ao incluir ação \r"), [&] {
        domain::IncluirAcao(m_c, chave, a);
        return base::Resultado::Concluido();
    });
}

base::Resultado VisitaAtendimento::AlterarAcao(const domain::ChaveAtendimento &chave, const QString &linha,
                                               const domain::AcaoGravada &a)
{
    return naVisita(QStringLiteral("Erro ao atualizar ação \r"), [&] {
        // When no row matched, the result is a refusal and the inner unit is rolled back.
        return domain::AlterarAcao(m_c, chave, linha, a) ? base::Resultado::Concluido()
                                                         : base::Resultado::Recusado(kLinhaSumiu);
    });
}

base::Resultado VisitaAtendimento::ExcluirAcao(const domain::ChaveAtendimento &chave, const QString &linha)
{
    return naVisita(QStringLiteral("Erro ao excluir ação \r"), [&] {
        return domain::ExcluirAcao(m_c, chave, linha)
                   ? base::Resultado::Concluido(QStringLiteral("Registro excluído com sucesso !!!"))
                   : base::Resultado::Recusado(kLinhaSumiu);
    });
}

// The order is header, then patient registry, then consistency, then the outer commit. Only a
// header failure or a failed commit makes the result a failure; registry and consistency problems
// become warnings.
ResultadoGravacao VisitaAtendimento::Gravar(const domain::RegistroAtendimento &registro, bool novo,
                                            const QString &marca, const QDate &hoje)
{
    ResultadoGravacao out;
    const domain::ChaveAtendimento chave = registro.chave();
    const QString &movimento = m_movimento;

    // The header first: without it nothing else is saved, and the visit
    // stays as it was for the operator to try again or give up.
    const base::Resultado cabecalho = naVisita(QStringLiteral("ERRO AO GRAVAR ATENDIMENTO!\r\n"), [&] {
        if (novo) {
            try {
                // A duplicate-key error from a concurrent insert becomes a refusal; any other
                // error is rethrown to naVisita, which reports it as Falhou.
                domain::IncluirAtendimento(m_c, registro, movimento, hoje);
            } catch (const db::DbError &e) {
                // Another seat saved the same record first.
                if (!domain::AtendimentoRepetido(e))
                    throw;
                return base::Resultado::Recusado(QStringLiteral("ERRO AO GRAVAR ATENDIMENTO!\r\n")
                                                 + domain::kMsgAtendimentoRepetido
                                                 + QStringLiteral("\r\nNADA FOI GRAVADO."));
            }
            return base::Resultado::Concluido();
        }
        return domain::AlterarAtendimento(m_c, registro, movimento, marca)
                   ? base::Resultado::Concluido()
                   : base::Resultado::Falhou(QStringLiteral("ERRO AO GRAVAR ATENDIMENTO!\r\nO atendimento não foi "
                                                            "encontrado no banco de dados."));
    });
    if (!cabecalho.concluido()) {
        out.falhar(cabecalho.mensagem);
        return out;
    }

    // The registry, found by the patient's document: its failure is told, the save goes on.
    bool existe = false;
    // A failed lookup is swallowed, leaving `existe` false, so an inclusion is tried.
    try {
        // The registry's own duplicate check: a patient is one row, whichever
        // document finds it.
        existe = domain::OutroPacienteComDocumento(m_c, chave.cns, chave.cpf);
    } catch (const db::DbError &) {
    }
    const base::Resultado cadastro = naVisita(existe ? QStringLiteral("ERRO AO ATUALIZAR PACIENTE!\r\n")
                                                     : QStringLiteral("ERRO AO INCLUIR PACIENTE!\r\n"),
                                              [&] {
                                                  if (existe)
                                                      domain::AtualizarPacienteCadcns(m_c, registro);
                                                  else
                                                      domain::IncluirPacienteCadcns(m_c, registro);
                                                  return base::Resultado::Concluido();
                                              });
    // The registry's inner unit was rolled back, but the header stays saved in the visit.
    if (!cadastro.concluido())
        out.avisos << cadastro.mensagem;

    // The check, over the record as saved.
    domain::RegistroAtendimento copia = copiaParaConsistencia(registro, novo, hoje);
    // Every part of the check is switched on before it runs.
    m_engine.FlagExecucao = m_engine.FlagRegistro = m_engine.FlagAcoes = true;
    try {
        m_engine.ConsistirAtendimento(copia, chave.instrumento);
        out.consistenciaExecutada = true;
        out.marca = m_engine.MarcaErro;
    } catch (const db::DbError &e) {
        // Saved anyway, marked as not clean, and said so.
        out.marca = QStringLiteral("S");
        out.avisos << QStringLiteral("ATENDIMENTO GRAVADO, MAS A CONSISTÊNCIA NÃO FOI EXECUTADA!\r\n") + e.text();
        naVisita(QString(), [&] {
            domain::AtualizarFlagErroCabecalho(m_c, chave, out.marca);
            return base::Resultado::Concluido();
        });
    }

    // The visit is reset whether or not the commit succeeds, so the next step opens a new one.
    try {
        m_visita->commit();
        m_visita.reset();
    } catch (const db::DbError &e) {
        m_visita.reset();
        out.falhar(QStringLiteral("ERRO AO GRAVAR ATENDIMENTO!\r\n") + e.text());
        return out;
    }
    out.concluir(QStringLiteral("ATENDIMENTO GRAVADO COM SUCESSO!"));
    return out;
}

// The check sees DT_FIM as DT_OBITO_ALTA, no secondary CIDs and characterization "01". Only a new
// record gets today's date as DT_REGISTRO, in "yyyyMMdd" form.
domain::RegistroAtendimento VisitaAtendimento::copiaParaConsistencia(const domain::RegistroAtendimento &registro,
                                                                     bool novo, const QDate &hoje)
{
    domain::RegistroAtendimento copia = registro;
    copia.DT_OBITO_ALTA = copia.DT_FIM;
    copia.CO_CID_SECUNDARIO1.clear();
    copia.CO_CID_SECUNDARIO2.clear();
    copia.CO_CID_SECUNDARIO3.clear();
    copia.CO_CARACT_ATENDIMENTO = QStringLiteral("01");
    if (novo)
        copia.DT_REGISTRO = hoje.toString(QStringLiteral("yyyyMMdd"));
    return copia;
}

// The outer unit is not committed here, so the errors are read inside the visit and still go if
// the operator gives up.
VisitaAtendimento::ResultadoPendencias VisitaAtendimento::Consistir(const domain::RegistroAtendimento &registro,
                                                                    bool novo, const QDate &hoje)
{
    ResultadoPendencias out;
    // Inside the visit, so the check's own commit is only a savepoint.
    if (!m_visita)
        m_visita.emplace(m_c);
    domain::RegistroAtendimento copia = copiaParaConsistencia(registro, novo, hoje);
    m_engine.FlagExecucao = m_engine.FlagRegistro = m_engine.FlagAcoes = true;
    try {
        m_engine.ConsistirAtendimento(copia, registro.chave().instrumento);
        out.marca = m_engine.MarcaErro;
        out.erros = domain::LerErrosDoAtendimento(m_c, registro.chave());
    } catch (const db::DbError &e) {
        out.falhar(e.text());
        return out;
    }
    out.concluir();
    return out;
}

// A failed delete leaves the visit open. After a successful delete the outer unit is committed, so
// the deletion becomes lasting here.
base::Resultado VisitaAtendimento::Excluir(const domain::ChaveAtendimento &chave)
{
    const base::Resultado r = naVisita(QStringLiteral("Erro ao excluir  \r"), [&] {
        domain::ExcluirAtendimento(m_c, chave);
        return base::Resultado::Concluido();
    });
    if (!r.concluido())
        return r;
    try {
        m_visita->commit();
        m_visita.reset();
    } catch (const db::DbError &e) {
        m_visita.reset();
        return base::Resultado::Falhou(QStringLiteral("Erro ao excluir  \r") + e.text());
    }
    return r;
}

// Does nothing when no visit is open, so calling it after Gravar, Excluir or a second time is
// harmless.
void VisitaAtendimento::Desistir() noexcept
{
    if (!m_visita)
        return;
    m_visita->rollback();
    m_visita.reset();
}

}  // namespace capture
