// Commands of the installation: database, processing month, manager data.
#include "cli/Commands.h"

#include "core/app/DataModule.h"
#include "core/app/Leftovers.h"
#include "core/app/Manager.h"
#include "core/app/Schema.h"
#include "core/app/Session.h"
#include "core/app/Startup.h"

#include <QRegularExpression>

namespace cli {
namespace {

// The month must be exactly YYYYMM with a month of 01..12: "202401" passes, while "202400" and
// "202413" fail.
bool mesValido(const QString &m)
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}(0[1-9]|1[0-2])$"));
    return re.match(m).hasMatch();
}

bool semArgumentos(const QStringList &args) { return args.isEmpty(); }

// novo marks a database just made by init. The version check comes first, then restructuring, then
// the update, and the result is judged by the version read back afterwards.
int atualizar(app::DmPrincipal &dm, bool novo = false)
{
    app::Schema schema(dm);
    schema.definirBancoNovo(novo);
    // Non-empty text from RecusaDeVersao means the database is left untouched. The text goes to
    // stderr and the exit is Refused.
    if (const QString recusa = app::RecusaDeVersao(schema.LerVersaoBanco(), true); !recusa.isEmpty()) {
        err() << recusa << Qt::endl;
        return Refused;
    }
    // The || stops at the first false, so the update never runs after a failed restructure.
    if (!schema.ReestruturarBanco() || !schema.AtualizarBancoDeDados())
        return Failure;
    const int versao = schema.LerVersaoBanco();
    out() << "schema " << app::TextoVersao(versao) << Qt::endl;
    // A step that waits for the operator (it said why) leaves the database older.
    return versao < app::kVersaoEsquema ? Refused : Done;
}

// Creates the database where the settings say, with the initial month, as
// the desktop's first start does. An existing database is only reported, and
// none is made where a configured one cannot be reached; through a server it
// is made in the server's folder that BANCO names.
int init(Contexto &ctx, const QStringList &args)
{
    // The validator accepts only ["--month", AAAAMM], so args[1] is always the month.
    const QString mes = args[1];
    // The month is turned into MM/YYYY for the validator: "202403" becomes "03/2024".
    const app::ResultadoCompetenciaInicial competencia =
        app::ValidarCompetenciaInicial(mes.mid(4, 2) + u'/' + mes.left(4));
    if (competencia.tipo != app::ResultadoCompetenciaInicial::Ok) {
        // When the validator gives no message of its own, a generic one is built around the month
        // as typed.
        err() << (competencia.mensagem.isEmpty() ? QStringLiteral("Competência inválida: ") + mes
                                                 : competencia.mensagem)
              << Qt::endl;
        return Refused;
    }
    app::DmPrincipal &dm = ctx.dm;
    const app::DatabaseSettings s = dm.settings();
    app::LimparSobras(dm);
    dm.DefinirCaminhoBanco(s.folder);
    // A successful connection means a database is already there, so it is only reported, never
    // recreated.
    if (dm.ConectarBanco()) {
        err() << "O banco de dados " << s.connectionString() << " já existe: use upgrade para atualizá-lo." << Qt::endl;
        return Refused;
    }
    if (const QString recusa = app::RecusaCriacaoNoServidor(s); !recusa.isEmpty()) {
        err() << recusa << Qt::endl;
        return Refused;
    }
    // If the database cannot be created at the configured place, the exit is Failure (3), not
    // Refused.
    if (!dm.PodeCriarBanco()) {
        err() << "Não foi possível conectar ao banco de dados " << s.connectionString() << "\n"
              << dm.lastError() << Qt::endl;
        return Failure;
    }
    CliProgress progresso;
    app::CriarBanco(dm, s.folder, competencia.competencia, &progresso);
    // The folder is recorded only after creation. The fresh database is then brought to the
    // current schema with novo set.
    dm.GravarPastaBanco(s.folder);
    return atualizar(dm, true);
}

int status(Contexto &ctx, const QStringList &)
{
    const app::Session &session = ctx.session;
    // An unset optional prints N, the same as false.
    auto flag = [](const std::optional<bool> &f) {
        return f.value_or(false) ? QStringLiteral("S") : QStringLiteral("N");
    };
    out() << "competencia: " << session.CompetenciaMovimento << "\n"
          << "schema: " << app::TextoVersao(session.VersaoBanco) << "\n"
          << "kit: " << session.VersaoKit << "\n"
          << "AD: " << flag(session.instrumentos.ad) << "\n"
          << "PSI: " << flag(session.instrumentos.psi) << Qt::endl;
    return Done;
}

int advanceMonth(Contexto &ctx, const QStringList &)
{
    const app::ResultadoNovaCompetencia r =
        app::AvancarCompetencia(ctx.dm.connection(), ctx.session.CompetenciaMovimento);
    // The message always goes to stderr, whatever the outcome; the new month is printed on stdout
    // only when the step concluded.
    err() << r.mensagem << Qt::endl;
    if (r.concluido())
        out() << "competencia: " << r.competencia << Qt::endl;
    return codigoSaida(r);
}

const QRegularExpression &campoGestor()
{
    // Keys match in any case and the value may be anything, newlines included: "uf=sp" passes,
    // while "CEP=1" and a bare "NOME" fail.
    static const QRegularExpression re(QStringLiteral("^(NOME|SIGLA|CNPJ|SECRETARIA|TIPO|IBGE|UF)=.*$"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

int setManager(Contexto &ctx, const QStringList &pares)
{
    // The stored data is read first, so any field not given keeps its current value.
    app::DadosGestor d = app::LerDadosGestor(ctx.dm.connection());
    for (const QString &p : pares) {
        // The key is the text before the first '=', and the value is everything after it. So
        // "NOME=A=B" sets nome to "A=B", and a repeated key lets the last one win.
        const QString key = p.section(u'=', 0, 0).trimmed().toUpper();
        const QString value = p.section(u'=', 1);
        // Only TIPO and UF are trimmed and upper-cased; every other value is stored exactly as
        // typed.
        if (key == QLatin1String("NOME"))
            d.nome = value;
        else if (key == QLatin1String("SIGLA"))
            d.sigla = value;
        else if (key == QLatin1String("CNPJ"))
            d.cnpj = value;
        else if (key == QLatin1String("SECRETARIA"))
            d.secretaria = value;
        else if (key == QLatin1String("TIPO"))
            d.tipo = value.trimmed().toUpper();
        else if (key == QLatin1String("IBGE"))
            d.ibge = value;
        else if (key == QLatin1String("UF"))
            d.uf = value.trimmed().toUpper();
    }
    // The save result decides the exit code; its message is shown only when it did not conclude.
    const app::ResultadoGestor r = app::GravarDadosGestor(ctx.dm.connection(), d);
    if (!r.concluido())
        err() << r.mensagem << Qt::endl;
    return codigoSaida(r);
}

}  // namespace

QList<Comando> ComandosApp()
{
    // init has login and sessao false, so it runs with no connection or operator; upgrade logs in
    // but skips reading the session, since the schema may still be old.
    return {
        {QStringLiteral("init"),
         QStringLiteral("--month AAAAMM"),
         {QStringLiteral("cria o banco (quando falta) e o atualiza")},
         {},
         false,
         false,
         [](const QStringList &a) { return a.size() == 2 && a[0] == QLatin1String("--month") && mesValido(a[1]); },
         init},
        {QStringLiteral("upgrade"),
         {},
         {QStringLiteral("atualiza a estrutura de um banco existente")},
         {},
         true,
         false,
         semArgumentos,
         [](Contexto &ctx, const QStringList &) { return atualizar(ctx.dm); }},
        {QStringLiteral("status"),
         {},
         {QStringLiteral("mostra competência, versões e instrumentos")},
         {},
         true,
         true,
         semArgumentos,
         status},
        {QStringLiteral("advance-month"),
         {},
         {QStringLiteral("passa para a competência seguinte")},
         QStringLiteral("OPECMP"),
         true,
         true,
         semArgumentos,
         advanceMonth},
        {QStringLiteral("set-manager"),
         QStringLiteral("CAMPO=VALOR ..."),
         {QStringLiteral("grava os dados do gestor"),
          QStringLiteral("(NOME, SIGLA, CNPJ, SECRETARIA, TIPO, IBGE, UF)")},
         QStringLiteral("OPEGES"),
         true,
         true,
         [](const QStringList &a) {
             // set-manager needs at least one pair, and every pair must match campoGestor.
             if (a.isEmpty())
                 return false;
             for (const QString &p : a)
                 if (!campoGestor().match(p).hasMatch())
                     return false;
             return true;
         },
         setManager},
    };
}

}  // namespace cli
