#pragma once

#include "core/db/Connection.h"
#include "core/domain/ReferenceChecks.h"

#include <QHash>
#include <QString>
#include <optional>

namespace base {
class Notifier;
}

namespace consistency {

// The reference answers one check needs, each read from the database once and
// then kept for the rest of the run under the arguments the rules ask with.
// Only reference tables are kept: the care records change during a run and
// are read afresh (an authorization number's use is kept for one record's
// actions only). One object per run (or per entry window);
// the reference tables do not change while it lives.
class Referencias {
public:
    Referencias(db::Connection &c, base::Notifier &n, const QString &competenciaMovimento);

    db::Connection &conexao() { return m_c; }
    base::Notifier &notifier() { return m_n; }
    const QString &movimento() const { return m_movimento; }

    QString origem(const QString &codigo, const QString &instrumento);
    QString destino(const QString &codigo, const QString &instrumento);
    QString tipoLogradouro(const QString &codigo);
    QString nacionalidade(const QString &codigo, const QString &competencia);
    QString etnia(const QString &etnia, const QString &competencia, const QString &racaCor,
                  const QString &nacionalidade);
    std::optional<QString> cep(const QString &cep);
    QString cid(const QString &cid, const QString &competencia, const QString &procedimento, const QString &sexo,
                bool topografico);
    QString servicoClassificacao(const QString &instrumento, const QString &competencia, const QString &procedimento,
                                 const QString &servico, const QString &classificacao);
    QString documentoProcedimento(const QString &instrumento, const QString &procedimento);
    QString sexoProcedimento(const QString &procedimento, const QString &sexo);
    QString idadeProcedimento(int idade, const QString &procedimento);
    // Inside a range of issued numbers (the ranges read once).
    bool numeroEmFaixa(const QString &numero);
    // Held by another psychosocial attendance than the record's; remembered
    // until the next record starts.
    void novoRegistro() { m_utilizada.clear(); }
    bool autorizacaoUtilizada(const QString &numero, const domain::ChaveAtendimento &registro);
    domain::LimiteProcedimento limite(const QString &procedimento, const QString &competencia);
    QString cboProcedimento(const QString &cbo, const QString &procedimento, const QString &competencia);
    domain::EquipeEncontrada equipe(const domain::ConsultaEquipe &consulta);
    QString exigeAutorizacao(const QString &procedimento);
    bool parListado(const QString &competencia, const QString &tipo, const QString &principal,
                    const QString &secundario);

private:
    // The answer kept under the key, read on first use.
    template <class V, class F> V lembrar(QHash<QString, V> &memo, const QString &chave, F &&ler);

    db::Connection &m_c;
    base::Notifier &m_n;
    QString m_movimento;
    QHash<QString, QString> m_origem, m_destino, m_tipoLogradouro, m_nacionalidade, m_etnia, m_cid, m_servico,
        m_documento, m_sexo, m_idade, m_cbo, m_autorizacao;
    QHash<QString, bool> m_par, m_utilizada;
    QHash<QString, std::optional<QString>> m_cep;
    QHash<QString, domain::LimiteProcedimento> m_limite;
    QHash<QString, domain::FaixaIdade> m_faixaIdade;
    std::optional<domain::FaixasAutorizacao> m_faixasAutorizacao;
    QHash<QString, QList<domain::EquipeCandidata>> m_equipes;
};

}  // namespace consistency
