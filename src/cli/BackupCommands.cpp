// Backup and restore of the database.
#include "cli/Commands.h"

#include "core/app/Backup.h"
#include "core/app/DataModule.h"
#include "core/app/Schema.h"

#include <QDateTime>

namespace cli {
namespace {

// The service's lines, as they come, on stderr.
class LinhasDoServico : public base::Progress {
public:
    // Empty lines from the service are dropped. The rest go to stderr, so stdout carries only the
    // final result.
    void setText(const QString &text) override
    {
        if (!text.isEmpty())
            err() << text << Qt::endl;
    }
};

int backup(Contexto &ctx, const QStringList &args)
{
    app::DmPrincipal &dm = ctx.dm;
    // With no care record in the database, the backup is refused with exit 1 and the service is
    // never called.
    if (!app::ExisteAtendimento(dm.connection())) {
        err() << app::kSemAtendimentos << Qt::endl;
        return Refused;
    }
    // The validator allows only no arguments or ["--to", FILE], so value(1) is the file. Without
    // --to, the name is built from the current time.
    const QString arquivo = args.isEmpty() ? app::NomeBackupPadrao(dm, QDateTime::currentDateTime()) : args.value(1);
    LinhasDoServico linhas;
    const app::ResultadoBackup r = app::FazerBackup(dm, arquivo, &linhas);
    if (!r.concluido()) {
        err() << r.mensagem << Qt::endl;
        return codigoSaida(r);
    }
    // Path and byte count reach stdout only after a concluded backup.
    out() << "backup: " << r.arquivo << "\nbytes: " << r.bytes << Qt::endl;
    return Done;
}

int restore(Contexto &ctx, const QStringList &args)
{
    LinhasDoServico linhas;
    // value(0) is the single non-empty file name the validator requires.
    const app::ResultadoRestauracao r = app::RestaurarBackup(ctx.dm, args.value(0), &linhas);
    if (!r.concluido()) {
        err() << r.mensagem << Qt::endl;
        return codigoSaida(r);
    }
    out() << "schema: " << app::TextoVersao(r.versao) << "\ncompetencia: " << r.competencia << Qt::endl;
    return Done;
}

}  // namespace

QList<Comando> ComandosBackup()
{
    return {
        {QStringLiteral("backup"),
         QStringLiteral("[--to ARQUIVO]"),
         {QStringLiteral("faz o backup do banco de dados (sem --to: na pasta de backup,"),
          QStringLiteral("Quiral_AAAAMMDD_HHMMSS.GBK); um arquivo existente só é trocado por um backup concluído")},
         QStringLiteral("OPEBKP"),
         true,
         true,
         [](const QStringList &a) {
             // A bare "--to", or "--to" with an empty name, is refused.
             return a.isEmpty() || (a.size() == 2 && a[0] == QLatin1String("--to") && !a[1].isEmpty());
         },
         backup},
        {QStringLiteral("restore"),
         QStringLiteral("ARQUIVO"),
         {QStringLiteral("restaura o banco de dados do backup, sem perguntar; o banco atual só é trocado"),
          QStringLiteral("depois que o restaurado foi verificado e atualizado")},
         QStringLiteral("OPEBKP"),
         true,
         true,
         [](const QStringList &a) { return a.size() == 1 && !a[0].isEmpty(); },
         restore},
    };
}

}  // namespace cli
