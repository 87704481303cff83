// quiral-cli: the program's core operations from a terminal.
#include "core/app/Configuration.h"
#include "core/app/Control.h"
#include "core/app/DataModule.h"
#include "core/app/Manager.h"
#include "core/app/Operators.h"
#include "core/app/Rights.h"
#include "core/app/Schema.h"
#include "core/app/Session.h"
#include "core/app/Startup.h"
#include "core/consistency/Engine.h"
#include "core/db/Error.h"
#include "core/reference/KitImport.h"
#include "core/reference/TeamImports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

enum Exit { Done = 0, Refused = 1, Usage = 2, Failure = 3 };

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Messages go to stderr; questions take their default answer.
class CliNotifier : public base::Notifier {
public:
    base::Answer show(const base::Message &m) override
    {
        err() << (m.caption.isEmpty() ? QString() : m.caption + QStringLiteral(": ")) << m.text << Qt::endl;
        switch (m.buttons) {
        case base::Buttons::YesNo:
        case base::Buttons::YesNoCancel:
            return base::Answer::Yes;
        default:
            return base::Answer::Ok;
        }
    }
};

// A progress line on a terminal; nothing when stderr is a file or a pipe.
class CliProgress : public base::Progress {
public:
    void setTotal(qint64 total) override { m_total = total; }
    void setPosition(qint64 position) override
    {
        if (m_tty && m_total > 0)
            std::fprintf(stderr, "\r%3lld%%", static_cast<long long>(position * 100 / m_total));
    }
    ~CliProgress() override
    {
        if (m_tty && m_total > 0)
            std::fprintf(stderr, "\r    \r");
    }

private:
    const bool m_tty = isatty(2);
    qint64 m_total = 0;
};

// The one mapping of an outcome to the exit code.
int codigoSaida(const base::Resultado &r)
{
    switch (r.situacao) {
    case base::Situacao::Concluido:
        return Done;
    case base::Situacao::Recusado:
        return Refused;
    case base::Situacao::Falhou:
        break;
    }
    return Failure;
}

int usage()
{
    err() << "uso: quiral-cli [--home PASTA] [--user OPERADOR] <comando>\n"
             "comandos (todos menos init pedem --user, com a senha em QUIRAL_PASSWORD):\n"
             "  init --month AAAAMM            cria o banco (quando falta) e o atualiza\n"
             "  upgrade                        atualiza a estrutura de um banco existente\n"
             "  status                         mostra competência, versões e instrumentos\n"
             "  advance-month                  passa para a competência seguinte\n"
             "  set-manager CAMPO=VALOR ...    grava os dados do gestor\n"
             "  import-kit PASTA               importa o KIT de tabelas nacionais da pasta\n"
             "  check                          consiste a produção da competência\n"
             "  import-cep ZIP                 importa a tabela de CEP (CEP.txt do arquivo)\n"
             "  import-teams ZIP               importa as equipes (EQUIPESESFBRASIL.txt)\n"
             "  import-team-members ZIP [--municipio CODIGO]...\n"
             "                                 importa os profissionais das equipes (todos os\n"
             "                                 municípios quando nenhum é indicado)\n"
             "                                 (NOME, SIGLA, CNPJ, SECRETARIA, TIPO, IBGE, UF)\n"
          << Qt::flush;
    return Usage;
}

bool validMonth(const QString &m)
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}(0[1-9]|1[0-2])$"));
    return re.match(m).hasMatch();
}

QString versao(int v) { return QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0')); }

int connectOrFail(app::DmPrincipal &dm)
{
    const app::DatabaseSettings s = dm.settings();
    dm.DefinirCaminhoBanco(s.folder);
    if (dm.ConectarBanco())
        return Done;
    err() << "Não foi possível conectar ao banco de dados " << s.connectionString() << "\n" << dm.lastError() << Qt::endl;
    return Failure;
}

int upgrade(app::DmPrincipal &dm)
{
    app::Schema schema(dm);
    const int v = schema.LerVersaoBanco();
    if (v > app::kVersaoEsquema) {
        err() << "O BANCO DE DADOS ESTÁ NA VERSÃO " << versao(v) << ", MAIS NOVA QUE A DESTE PROGRAMA ("
              << versao(app::kVersaoEsquema) << ")." << Qt::endl;
        return Refused;
    }
    if (!schema.ReestruturarBanco() || !schema.AtualizarBancoDeDados())
        return Failure;
    out() << "schema " << versao(schema.LerVersaoBanco()) << Qt::endl;
    return Done;
}

int cmdInit(app::DmPrincipal &dm, const QString &month)
{
    const app::DatabaseSettings s = dm.settings();
    dm.DefinirCaminhoBanco(s.folder);
    if (!dm.ConectarBanco()) {
        if (s.server.isEmpty() && QFileInfo::exists(s.filePath())) {
            err() << "Não foi possível conectar ao banco de dados " << s.filePath() << "\n" << dm.lastError() << Qt::endl;
            return Failure;
        }
        app::CriarBanco(dm, s.folder, month);
        if (!s.folderConfigured)
            dm.GravarPastaBanco(s.folder);
    }
    return upgrade(dm);
}

// Logs the operator in and checks that the rights reach the menu item the
// command stands for (none for the commands every operator has).
int entrar(app::DmPrincipal &dm, app::Session &session, const QString &usuario, const QString &item)
{
    const app::ResultadoLogin r =
        app::VerificarLogin(dm.connection(), usuario, qEnvironmentVariable("QUIRAL_PASSWORD"));
    if (r != app::ResultadoLogin::Ok) {
        err() << app::TextoLogin(r) << Qt::endl;
        return Refused;
    }
    app::DefinirOperador(dm.connection(), session, usuario);
    if (!item.isEmpty() && !session.podeUsar(item)) {
        err() << "O operador " << session.OperadorAtual << " não tem acesso a esta operação (menu " << item << ")."
              << Qt::endl;
        return Refused;
    }
    return Done;
}

int cmdAdvanceMonth(app::DmPrincipal &dm, const app::Session &session)
{
    const app::ResultadoNovaCompetencia r = app::AvancarCompetencia(dm.connection(), session.CompetenciaMovimento);
    err() << r.mensagem << Qt::endl;
    if (!r.concluido())
        return codigoSaida(r);
    out() << "competencia: " << r.competencia << Qt::endl;
    return Done;
}

int cmdSetManager(app::DmPrincipal &dm, const QStringList &pairs)
{
    app::DadosGestor d = app::LerDadosGestor(dm.connection());
    for (const QString &p : pairs) {
        const QString key = p.section(u'=', 0, 0).trimmed().toUpper();
        const QString value = p.section(u'=', 1);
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
    const app::ResultadoGestor r = app::GravarDadosGestor(dm.connection(), d);
    if (!r.concluido())
        err() << r.mensagem << Qt::endl;
    return codigoSaida(r);
}

int cmdImportKit(app::DmPrincipal &dm, const app::Session &session, const QString &pasta)
{
    CliProgress progress;
    const reference::ResultadoImportacaoKit r = reference::ImportarKit(
        dm.connection(), pasta,
        session.controle.exists ? session.CompetenciaMovimento : QStringLiteral("nao informado"), &progress);
    if (r.concluido())
        reference::GravarPastaKit(dm.home(), QDir(pasta).absolutePath());
    err() << r.mensagem << Qt::endl;
    if (r.concluido())
        out() << "kit: " << r.versaoKit << "\nregistros: " << r.registros << Qt::endl;
    return codigoSaida(r);
}

int relatar(const reference::ResultadoImportacao &r)
{
    err() << r.mensagem << Qt::endl;
    if (r.concluido())
        out() << "linhas: " << r.linhas << "\ngravadas: " << r.gravadas << Qt::endl;
    return codigoSaida(r);
}

int cmdCheck(app::DmPrincipal &dm, const app::Session &session, base::Notifier &notifier)
{
    if (!session.controle.exists || session.CompetenciaMovimento.isEmpty()) {
        err() << "A competência de trabalho não foi informada." << Qt::endl;
        return Refused;
    }
    CliProgress progress;
    consistency::ClsConsistencia engine(dm.connection(), notifier, session.CompetenciaMovimento, &progress);
    const consistency::ResumoConsistencia r = engine.ConsistirProducao();
    if (!r.concluido()) {
        err() << "A consistência não foi concluída; nada foi alterado." << Qt::endl;
        return codigoSaida(r);
    }
    err() << (r.limpo()
                  ? "Consistência concluída sem erros."
                  : "Consistência concluída com erros: consulte o relatório de erros.")
          << Qt::endl;
    out() << "records: " << r.registros << "\nwith errors: " << r.registrosComErro << "\nerror rows: " << r.linhasErro
          << Qt::endl;
    return Done;
}

int cmdStatus(const app::Session &session)
{
    auto flag = [](const std::optional<bool> &f) { return f.value_or(false) ? QStringLiteral("S") : QStringLiteral("N"); };
    out() << "competencia: " << session.CompetenciaMovimento << "\n"
          << "schema: " << versao(session.VersaoBanco) << "\n"
          << "kit: " << session.VersaoKit << "\n"
          << "AD: " << flag(session.instrumentos.ad) << "\n"
          << "PSI: " << flag(session.instrumentos.psi) << Qt::endl;
    return Done;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication qapp(argc, argv);
    QStringList args = qapp.arguments().mid(1);

    QString home, user;
    while (args.size() >= 2 && (args[0] == QLatin1String("--home") || args[0] == QLatin1String("--user"))) {
        (args[0] == QLatin1String("--home") ? home : user) = args[1];
        args = args.mid(2);
    }
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    static const QRegularExpression managerField(QStringLiteral("^(NOME|SIGLA|CNPJ|SECRETARIA|TIPO|IBGE|UF)=.*$"),
                                                 QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::DotMatchesEverythingOption);
    QString month;
    if (command == QLatin1String("init")) {
        if (args.size() != 2 || args[0] != QLatin1String("--month") || !validMonth(args[1]))
            return usage();
        month = args[1];
    } else if (command == QLatin1String("set-manager")) {
        if (args.isEmpty())
            return usage();
        for (const QString &a : args)
            if (!managerField.match(a).hasMatch())
                return usage();
    } else if (command == QLatin1String("import-kit") || command == QLatin1String("import-cep")
               || command == QLatin1String("import-teams")) {
        if (args.size() != 1)
            return usage();
    } else if (command == QLatin1String("import-team-members")) {
        if (args.isEmpty() || args.size() % 2 != 1)
            return usage();
        for (int i = 1; i < args.size(); i += 2)
            if (args[i] != QLatin1String("--municipio") || args[i + 1].trimmed().size() != 6)
                return usage();
    } else if (command == QLatin1String("upgrade") || command == QLatin1String("status")
               || command == QLatin1String("advance-month") || command == QLatin1String("check")) {
        if (!args.isEmpty())
            return usage();
    } else {
        return usage();
    }
    if (command != QLatin1String("init") && user.trimmed().isEmpty())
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
    try {
        if (command == QLatin1String("init"))
            return cmdInit(dm, month);
        if (const int rc = connectOrFail(dm); rc != Done)
            return rc;
        QString item;
        if (command == QLatin1String("advance-month"))
            item = QStringLiteral("OPECMP");
        else if (command == QLatin1String("set-manager"))
            item = QStringLiteral("OPEGES");
        else if (command == QLatin1String("import-kit"))
            item = QStringLiteral("OPEXUF");
        else if (command == QLatin1String("check"))
            item = QStringLiteral("OPECON");
        else if (command == QLatin1String("import-cep"))
            item = QStringLiteral("ImportarTabeladeCEP1");
        else if (command == QLatin1String("import-teams") || command == QLatin1String("import-team-members"))
            // The members' own menu item cannot be named by a right (its name
            // is longer than a right's three parts), so it follows the teams'.
            item = QStringLiteral("ImportarEquipe1");
        app::Session session;
        app::CarregarSessao(dm.connection(), session);
        if (const int rc = entrar(dm, session, user, item); rc != Done)
            return rc;
        if (command == QLatin1String("upgrade"))
            return upgrade(dm);
        if (command == QLatin1String("advance-month"))
            return cmdAdvanceMonth(dm, session);
        if (command == QLatin1String("set-manager"))
            return cmdSetManager(dm, args);
        if (command == QLatin1String("import-kit"))
            return cmdImportKit(dm, session, args[0]);
        if (command == QLatin1String("check"))
            return cmdCheck(dm, session, notifier);
        if (command == QLatin1String("import-cep"))
            return relatar(reference::ImportarCep(dm.connection(), args[0]));
        const QString &mes = session.CompetenciaMovimento;
        if (command == QLatin1String("import-teams"))
            return relatar(reference::ImportarEquipes(dm.connection(), args[0], mes));
        if (command == QLatin1String("import-team-members")) {
            QStringList municipios;
            for (int i = 2; i < args.size(); i += 2)
                municipios << args[i].trimmed();
            return relatar(reference::ImportarProfissionais(dm.connection(), args[0], mes, municipios));
        }
        return cmdStatus(session);
    } catch (const db::DbError &e) {
        err() << e.text() << Qt::endl;
        return Failure;
    } catch (const std::exception &e) {
        err() << e.what() << Qt::endl;
        return Failure;
    }
}
