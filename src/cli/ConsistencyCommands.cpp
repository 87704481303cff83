// The month's consistency check.
#include "cli/Commands.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/consistency/Engine.h"

namespace cli {
namespace {

int check(Contexto &ctx, const QStringList &)
{
    const app::Session &session = ctx.session;
    // Refuses before any database work when there is no control record or the working month is
    // empty, because the engine is built around that month.
    if (!session.controle.exists || session.CompetenciaMovimento.isEmpty()) {
        err() << "A competência de trabalho não foi informada." << Qt::endl;
        return Refused;
    }
    CliProgress progress;
    consistency::ClsConsistencia engine(ctx.dm.connection(), ctx.notifier, session.CompetenciaMovimento, &progress);
    const consistency::ResumoConsistencia r = engine.ConsistirProducao();
    // An unfinished run takes its exit code from codigoSaida. A finished run exits Done even when
    // errors were found: only the message and the counts on stdout tell the two apart.
    if (!r.concluido()) {
        err() << "A consistência não foi concluída; nada foi alterado." << Qt::endl;
        return codigoSaida(r);
    }
    err() << (r.limpo() ? "Consistência concluída sem erros."
                        : "Consistência concluída com erros: consulte o relatório de erros.")
          << Qt::endl;
    out() << "records: " << r.registros << "\nwith errors: " << r.registrosComErro << "\nerror rows: " << r.linhasErro
          << Qt::endl;
    return Done;
}

}  // namespace

QList<Comando> ComandosConsistency()
{
    // The check command takes no arguments: its validator accepts only an empty list.
    return {
        {QStringLiteral("check"),
         {},
         {QStringLiteral("consiste a produção da competência")},
         QStringLiteral("OPECON"),
         true,
         true,
         [](const QStringList &a) { return a.isEmpty(); },
         check},
    };
}

}  // namespace cli
