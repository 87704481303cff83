// quiral-cli: the program's core operations from a terminal.
#include "cli/Commands.h"

#include "core/app/Control.h"
#include "core/app/DataModule.h"
#include "core/app/Leftovers.h"
#include "core/app/Operators.h"
#include "core/app/Schema.h"
#include "core/app/Session.h"
#include "core/base/Interrupcao.h"
#include "core/db/Connection.h"
#include "core/db/EngineWatch.h"
#include "core/db/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

using namespace cli;

// Messages go to stderr; questions take their default answer.
class CliNotifier : public base::Notifier {
public:
    base::Answer show(const base::Message &m) override
    {
        err() << (m.caption.isEmpty() ? QString() : m.caption + QStringLiteral(": ")) << m.text << Qt::endl;
        switch (m.buttons) {
        case base::Buttons::YesNo:
        case base::Buttons::YesNoCancel: return base::Answer::Yes;
        default: return base::Answer::Ok;
        }
    }
};

const QList<Comando> &comandos()
{
    static const QList<Comando> todos = ComandosApp() + ComandosReference() + ComandosConsistency() + ComandosCapture()
                                        + ComandosReports() + ComandosBackup() + ComandosExchange();
    return todos;
}

// The command table as help: on stdout when asked for (--help), on stderr
// after a usage error.
void ajuda(QTextStream &saida)
{
    constexpr int kColuna = 31;
    saida << "uso: quiral-cli [--home PASTA] [--user OPERADOR] <comando>\n"
             "comandos (todos menos init pedem --user, com a senha em QUIRAL_PASSWORD):\n";
    for (const Comando &c : comandos()) {
        const QString sintaxe = c.uso.isEmpty() ? c.nome : c.nome + u' ' + c.uso;
        QStringList linhas = c.ajuda;
        if (sintaxe.size() < kColuna && !linhas.isEmpty())
            saida << "  " << sintaxe.leftJustified(kColuna) << linhas.takeFirst() << '\n';
        else
            saida << "  " << sintaxe << '\n';
        for (const QString &l : std::as_const(linhas))
            saida << QString(kColuna + 2, u' ') << l << '\n';
    }
    saida << Qt::flush;
}

int usage()
{
    ajuda(err());
    return Usage;
}

int conectar(app::DmPrincipal &dm)
{
    const app::DatabaseSettings s = dm.settings();
    app::LimparSobras(dm);
    dm.DefinirCaminhoBanco(s.folder);
    if (dm.ConectarBanco())
        return Done;
    err() << "Não foi possível conectar ao banco de dados " << s.connectionString() << "\n"
          << dm.lastError() << Qt::endl;
    return Failure;
}

// Only a database of this program's schema is worked on: a newer one belongs
// to a newer program, an older one is upgraded first.
int versaoUtilizavel(app::DmPrincipal &dm)
{
    const QString recusa = app::RecusaDeVersao(app::LerVersaoBanco(dm.connection()), false);
    if (recusa.isEmpty())
        return Done;
    err() << recusa << Qt::endl;
    return Refused;
}

// Logs the operator in, with the password from the environment, and checks
// that the rights reach the menu item the command stands for.
// After failures in a row the password is checked only once the operator's
// wait is over, as in the login window, and across runs.
int entrar(app::DmPrincipal &dm, app::Session &session, const QString &usuario, const QString &item)
{
    const QString senha = qEnvironmentVariable("QUIRAL_PASSWORD");
    QElapsedTimer relogio;
    relogio.start();
    const int espera = app::EsperaDeLogin(dm.connection(), usuario);
    while (relogio.elapsed() < espera && !base::SinalRecebido())
        QThread::msleep(20);
    if (base::SinalRecebido())
        return Refused;
    const app::ResultadoLogin r = app::VerificarLogin(dm.connection(), usuario, senha);
    if (r != app::ResultadoLogin::Ok) {
        err() << app::TextoLogin(r) << Qt::endl;
        return Refused;
    }
    if (app::UsaSenhaInicialDoMestre(usuario, senha))
        err() << app::AvisoSenhaInicial() << Qt::endl;
    app::DefinirOperador(dm.connection(), session, usuario);
    if (!item.isEmpty() && !session.podeUsar(item)) {
        err() << "O operador " << session.OperadorAtual << " não tem acesso a esta operação (menu " << item << ")."
              << Qt::endl;
        return Refused;
    }
    return Done;
}

// A signal stops the running work through its progress (all or nothing); the
// command then ends in order with the signal's status. Work that was already
// committed when the signal came stands: that is said, and the exit is 0, so
// a script tells "stopped, nothing kept" from "done".
int encerrarPorSinal(int rc)
{
    const int sinal = base::SinalRecebido();
    if (sinal == 0)
        return rc;
    const char *nome = sinal == SIGINT ? "SIGINT" : "SIGTERM";
    if (rc == Done) {
        err() << "Sinal recebido (" << nome << ") depois de concluído: o trabalho foi mantido." << Qt::endl;
        return Done;
    }
    err() << "Encerrado por sinal (" << nome << ")." << Qt::endl;
    return base::CodigoSaidaDoSinal(sinal);
}

int executar(const Comando &comando, Contexto &ctx, const QString &user, const QStringList &args)
{
    app::DmPrincipal &dm = ctx.dm;
    if (comando.login) {
        if (const int rc = conectar(dm); rc != Done)
            return rc;
        if (comando.sessao)
            if (const int rc = versaoUtilizavel(dm); rc != Done)
                return rc;
        // Opened as it should be: the database a finished restore replaced goes.
        app::RemoverBancosAnteriores(dm);
        const QString item = comando.itemMenuDosArgumentos ? comando.itemMenuDosArgumentos(args) : comando.itemMenu;
        if (const int rc = entrar(dm, ctx.session, user, item); rc != Done)
            return rc;
        if (comando.sessao)
            app::CarregarSessao(dm.connection(), ctx.session);
        if (base::SinalRecebido())
            return Refused;
    }
    return comando.executar(ctx, args);
}

// Whether the command named on the line paints pages (looked up before any
// application object exists, since that decides which one to make).
bool pintaPaginas(int argc, char **argv)
{
    int i = 1;
    while (i + 1 < argc && (qstrcmp(argv[i], "--home") == 0 || qstrcmp(argv[i], "--user") == 0))
        i += 2;
    if (i >= argc)
        return false;
    const QString nome = QString::fromLocal8Bit(argv[i]);
    for (const Comando &c : comandos())
        if (c.nome == nome)
            return c.pinta;
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    base::InstalarTratadorDeSinais();
    db::RecusarParadaDoMotorPorSinal();
    std::unique_ptr<QCoreApplication> aplicacao;
    if (pintaPaginas(argc, argv)) {
        // Pages are painted, never shown: no display is needed (nor a stale
        // one trusted).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without a session there is no runtime folder; the one Qt would
        // fall back to, made private, keeps its warning off stderr.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QString pasta = QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(getuid());
            if (QDir().mkpath(pasta)
                && QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                qputenv("XDG_RUNTIME_DIR", pasta.toLocal8Bit());
        }
        aplicacao = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        aplicacao = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = aplicacao->arguments().mid(1);

    QString home, user;
    while (args.size() >= 2 && (args[0] == QLatin1String("--home") || args[0] == QLatin1String("--user"))) {
        (args[0] == QLatin1String("--home") ? home : user) = args[1];
        args = args.mid(2);
    }
    if (args.isEmpty())
        return usage();
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        ajuda(out());
        return Done;
    }
    const QString nome = args.takeFirst();
    const Comando *comando = nullptr;
    for (const Comando &c : comandos())
        if (c.nome == nome)
            comando = &c;
    if (!comando || !comando->argumentosValidos(args) || (comando->login && user.trimmed().isEmpty()))
        return usage();

    if (!home.isEmpty()) {
        if (!QDir().mkpath(home)) {
            err() << "Não foi possível usar a pasta " << home << Qt::endl;
            return Failure;
        }
        qputenv("QUIRAL_HOME", QDir(home).absolutePath().toLocal8Bit());
    }

    CliNotifier notifier;
    app::DmPrincipal dm(app::homeFolder(), notifier);
    app::Session session;
    Contexto ctx{dm, session, notifier};
    int rc = Failure;
    try {
        rc = executar(*comando, ctx, user, args);
    } catch (const base::Interrompido &) {
        err() << base::Interrompido::texto() << Qt::endl;
        rc = Refused;
    } catch (const db::DbError &e) {
        err() << e.text() << Qt::endl;
    } catch (const std::exception &e) {
        err() << e.what() << Qt::endl;
    }
    if (db::HaChamadaAbandonada()) {
        // An engine call left blocked would hold the engine's own exit (and
        // the detach) forever: the process ends here, its files closed by
        // the system.
        rc = encerrarPorSinal(rc);
        out().flush();
        err().flush();
        std::fflush(nullptr);
        _exit(rc);
    }
    dm.DesconectarBanco();
    return encerrarPorSinal(rc);
}
