#pragma once

#include "core/base/Notifier.h"
#include "core/base/Outcome.h"
#include "core/consistency/Engine.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordEntry.h"

#include <QDate>
#include <QStringList>
#include <optional>

namespace capture {

// Whether a typed action passes the rules the record's check will apply to
// it, so the action's mark agrees with the check. Writes nothing. A record
// of a work month outside the three-month window is not checked (passes).
// `classificacaoObrigatoria`: the service/classification rule failed, which
// the window tells with "Classificação é campo obrigatório !!!".
struct ResultadoValidacaoAcao {
    bool consistente = true;
    bool classificacaoObrigatoria = false;
    QList<int> codigos;  // the failing rules, in order
};
ResultadoValidacaoAcao ValidarAcao(consistency::ClsConsistencia &engine, const QString &competenciaMovimento,
                                   const domain::RegistroAtendimento &registro, const domain::RegistroAcao &acao,
                                   const QList<domain::RegistroAcao> &outras);

// How a save ended. Done also when the registry could not be written (its
// failure is in `avisos`) or the check could not run (`consistenciaExecutada`
// false: the record is saved marked "S"); failed when the header could not be
// written or the commit failed, with nothing committed.
struct ResultadoGravacao : base::Resultado {
    QStringList avisos;
    bool consistenciaExecutada = false;
    QString marca;  // the record's FL_ERRO after the save
};

// One visit of the entry window to a care record. What it writes is held in
// one unit of work from the first write until Gravar or Excluir commits it, or
// the visit is given up (Desistir, or leaving without either): nothing of it
// reaches a later commit. Each write inside is a savepoint of its own, so a
// failed one undoes only itself and the visit goes on. A read opens nothing.
class VisitaAtendimento {
public:
    VisitaAtendimento(db::Connection &c, base::Notifier &n, const QString &competenciaMovimento);
    ~VisitaAtendimento();
    VisitaAtendimento(const VisitaAtendimento &) = delete;
    VisitaAtendimento &operator=(const VisitaAtendimento &) = delete;

    // Writes are held that neither Gravar nor Excluir has committed.
    bool pendente() const { return m_visita.has_value(); }
    consistency::ClsConsistencia &engine() { return m_engine; }

    // The action operations of the record `chave`. Failures carry the
    // context text, a carriage return and the database's text; alteration
    // and deletion are refused when the row has gone.
    base::Resultado IncluirAcao(const domain::ChaveAtendimento &chave, const domain::AcaoGravada &a);
    base::Resultado AlterarAcao(const domain::ChaveAtendimento &chave, const QString &linha,
                                const domain::AcaoGravada &a);
    base::Resultado ExcluirAcao(const domain::ChaveAtendimento &chave, const QString &linha);

    // Header (new or stored, with the error mark `marca` for a stored one),
    // the patient registry, the record's check, then one commit of the visit.
    ResultadoGravacao Gravar(const domain::RegistroAtendimento &registro, bool novo, const QString &marca,
                             const QDate &hoje);
    // The record's check without saving (Pendências): its error rows and marks
    // are written inside the visit, so a later Gravar keeps them and giving
    // up the visit discards them. Failed on a database error, with its text.
    struct ResultadoPendencias : base::Resultado {
        QString marca;
        QList<domain::ErroGravado> erros;
    };
    ResultadoPendencias Consistir(const domain::RegistroAtendimento &registro, bool novo, const QDate &hoje);

    // The whole record, inside the visit, which is then committed.
    base::Resultado Excluir(const domain::ChaveAtendimento &chave);
    // Gives up everything the visit holds.
    void Desistir() noexcept;

private:
    // The record as the check reads it, as it is (or will be) saved.
    static domain::RegistroAtendimento copiaParaConsistencia(const domain::RegistroAtendimento &registro, bool novo,
                                                             const QDate &hoje);
    template <typename Escrever> base::Resultado naVisita(const QString &contexto, Escrever escrever);

    db::Connection &m_c;
    // The visit repeats a handful of statements for every action: each is
    // prepared once while the visit lasts.
    db::ReusoDeComandos m_reuso;
    QString m_movimento;
    consistency::ClsConsistencia m_engine;
    std::optional<db::Work> m_visita;
};

}  // namespace capture
