// Commands that load the national reference tables.
#include "cli/Commands.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/domain/ValueRules.h"
#include "core/reference/KitImport.h"
#include "core/reference/TeamImports.h"

#include <QDir>

namespace cli {
namespace {

bool umArgumento(const QStringList &args) { return args.size() == 1; }

int relatar(const reference::ResultadoImportacao &r)
{
    err() << r.mensagem << Qt::endl;
    if (r.concluido())
        out() << "linhas: " << r.linhas << "\ngravadas: " << r.gravadas << Qt::endl;
    return codigoSaida(r);
}

// A processing month that is there but cannot be read would make the imports
// skip their month checks.
bool mesLegivel(const QString &mes) { return !domain::SomarMesesCompetencia(mes, 0).isEmpty(); }

int mesIlegivel(const QString &mes)
{
    err() << "A competência de trabalho (\"" << mes << "\") não é válida: informe-a antes de importar." << Qt::endl;
    return Refused;
}

int importKit(Contexto &ctx, const QStringList &args)
{
    const QString &pasta = args[0];
    const app::Session &session = ctx.session;
    // An empty month is left to the load, which then takes the kit's month.
    if (!session.CompetenciaMovimento.isEmpty() && !mesLegivel(session.CompetenciaMovimento))
        return mesIlegivel(session.CompetenciaMovimento);
    CliProgress progress;
    const reference::ResultadoImportacaoKit r = reference::ImportarKit(
        ctx.dm.connection(), pasta,
        session.controle.exists ? session.CompetenciaMovimento : QStringLiteral("nao informado"), &progress);
    if (r.concluido()) {
        // The kit is loaded and committed: a folder that cannot be remembered
        // costs only the next opening's starting point.
        try {
            reference::GravarPastaKit(ctx.dm.home(), QDir(pasta).absolutePath());
        } catch (const std::exception &e) {
            err() << "Aviso: a pasta do KIT não foi lembrada: " << QString::fromLocal8Bit(e.what()) << Qt::endl;
        }
    }
    err() << r.mensagem << Qt::endl;
    if (r.concluido())
        out() << "kit: " << r.versaoKit << "\nregistros: " << r.registros << Qt::endl;
    return codigoSaida(r);
}

int importCep(Contexto &ctx, const QStringList &args)
{
    CliProgress progress;
    return relatar(reference::ImportarCep(ctx.dm.connection(), args[0], &progress));
}

int importTeams(Contexto &ctx, const QStringList &args)
{
    if (!mesLegivel(ctx.session.CompetenciaMovimento))
        return mesIlegivel(ctx.session.CompetenciaMovimento);
    CliProgress progress;
    return relatar(
        reference::ImportarEquipes(ctx.dm.connection(), args[0], ctx.session.CompetenciaMovimento, &progress));
}

// ZIP [--municipio CODE]...
bool argumentosProfissionais(const QStringList &args)
{
    if (args.isEmpty() || args.size() % 2 != 1)
        return false;
    for (int i = 1; i < args.size(); i += 2)
        if (args[i] != QLatin1String("--municipio") || args[i + 1].trimmed().size() != 6)
            return false;
    return true;
}

int importTeamMembers(Contexto &ctx, const QStringList &args)
{
    if (!mesLegivel(ctx.session.CompetenciaMovimento))
        return mesIlegivel(ctx.session.CompetenciaMovimento);
    QStringList municipios;
    for (int i = 2; i < args.size(); i += 2)
        municipios << args[i].trimmed();
    CliProgress progress;
    return relatar(reference::ImportarProfissionais(ctx.dm.connection(), args[0], ctx.session.CompetenciaMovimento,
                                                    municipios, &progress));
}

}  // namespace

QList<Comando> ComandosReference()
{
    return {
        {QStringLiteral("import-kit"),
         QStringLiteral("PASTA"),
         {QStringLiteral("importa o KIT de tabelas nacionais da pasta")},
         QStringLiteral("OPEXUF"),
         true,
         true,
         umArgumento,
         importKit},
        {QStringLiteral("import-cep"),
         QStringLiteral("ZIP"),
         {QStringLiteral("importa a tabela de CEP (CEP.txt do arquivo)")},
         QStringLiteral("ImportarTabeladeCEP1"),
         true,
         true,
         umArgumento,
         importCep},
        {QStringLiteral("import-teams"),
         QStringLiteral("ZIP"),
         {QStringLiteral("importa as equipes (EQUIPESESFBRASIL.txt)")},
         QStringLiteral("ImportarEquipe1"),
         true,
         true,
         umArgumento,
         importTeams},
        // The members' own menu item cannot be named by a right (its name is
        // longer than a right's three parts), so it follows the teams'.
        {QStringLiteral("import-team-members"),
         QStringLiteral("ZIP [--municipio CODIGO]..."),
         {QStringLiteral("importa os profissionais das equipes (todos os"),
          QStringLiteral("municípios quando nenhum é indicado)")},
         QStringLiteral("ImportarEquipe1"),
         true,
         true,
         argumentosProfissionais,
         importTeamMembers},
    };
}

}  // namespace cli
