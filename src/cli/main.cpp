// quiral-cli: the program's core operations from a terminal.
#include "app/Configuration.h"
#include "app/Control.h"
#include "app/DataModule.h"
#include "app/Schema.h"
#include "app/Session.h"
#include "app/Startup.h"
#include "db/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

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
class CliNotifier : public app::Notifier {
public:
    app::Answer show(const app::Message &m) override
    {
        err() << (m.caption.isEmpty() ? QString() : m.caption + QStringLiteral(": ")) << m.text << Qt::endl;
        switch (m.buttons) {
        case app::Buttons::YesNo:
        case app::Buttons::YesNoCancel:
            return app::Answer::Yes;
        default:
            return app::Answer::Ok;
        }
    }
};

int usage()
{
    err() << "uso: quiral-cli [--home PASTA] <comando>\n"
             "comandos:\n"
             "  init --month AAAAMM   cria o banco (quando falta) e o atualiza\n"
             "  upgrade               atualiza a estrutura de um banco existente\n"
             "  status                mostra competência, versões e instrumentos\n"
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

int cmdStatus(app::DmPrincipal &dm)
{
    app::Schema schema(dm);
    const app::Controle ctr = app::LerControle(dm.connection());
    const app::Instrumentos inst = app::LerConfiguracao(dm.connection());
    auto flag = [](const std::optional<bool> &f) { return f.value_or(false) ? QStringLiteral("S") : QStringLiteral("N"); };
    out() << "competencia: " << ctr.mvm << "\n"
          << "schema: " << versao(schema.LerVersaoBanco()) << "\n"
          << "kit: " << app::ObterVersaoTabelas(dm.connection()) << "\n"
          << "AD: " << flag(inst.ad) << "\n"
          << "PSI: " << flag(inst.psi) << Qt::endl;
    return Done;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication qapp(argc, argv);
    QStringList args = qapp.arguments().mid(1);

    QString home;
    if (args.size() >= 2 && args[0] == QLatin1String("--home")) {
        home = args[1];
        args = args.mid(2);
    }
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    QString month;
    if (command == QLatin1String("init")) {
        if (args.size() != 2 || args[0] != QLatin1String("--month") || !validMonth(args[1]))
            return usage();
        month = args[1];
    } else if ((command != QLatin1String("upgrade") && command != QLatin1String("status")) || !args.isEmpty()) {
        return usage();
    }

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
        if (command == QLatin1String("upgrade"))
            return upgrade(dm);
        return cmdStatus(dm);
    } catch (const db::DbError &e) {
        err() << e.text() << Qt::endl;
        return Failure;
    } catch (const std::exception &e) {
        err() << e.what() << Qt::endl;
        return Failure;
    }
}
