#include "support/TestHome.h"

#include "core/app/Schema.h"
#include "core/app/SchemaShape.h"
#include "core/app/Startup.h"
#include "core/base/IniFile.h"
#include "core/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <variant>

QString testServerHost() { return qEnvironmentVariable("QUIRAL_TEST_SERVER"); }

namespace {

// The program keeps the engine's lock files in its home, but a test process
// goes through many scratch homes and the engine fixes its folder once: one
// folder beside the test program, set before anything loads the engine.
[[maybe_unused]] const bool g_pastaDeTravas = [] {
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString pasta =
            QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() + "/firebird-travas";
        QDir().mkpath(pasta);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(pasta));
    }
    return true;
}();

}  // namespace

qint64 PidEncerrado()
{
    QProcess p;
    p.start(QStringLiteral("cat"), {});
    if (!p.waitForStarted())
        qFatal("cannot start cat");
    const qint64 pid = p.processId();
    p.closeWriteChannel();
    p.waitForFinished();
    return pid;
}

TestHome::TestHome(Database database, const QString &month, Mode mode) : m_dir(std::make_unique<QTemporaryDir>())
{
    m_path = m_dir->path();
    open(database, month, mode);
}

TestHome::TestHome(const QString &folder, const QString &month) : m_path(folder)
{
    QDir().mkpath(folder);
    open(Database::Current, month, Mode::Embedded);
}

void TestHome::open(Database database, const QString &month, Mode mode)
{
    m_hadHome = qEnvironmentVariableIsSet("QUIRAL_HOME");
    m_oldHome = qgetenv("QUIRAL_HOME");
    qputenv("QUIRAL_HOME", m_path.toLocal8Bit());
    if (mode == Mode::Server) {
        // The server runs under its own account and must reach the folder.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther
                                          | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
        setIni(QStringLiteral("SERVIDOR"), testServerHost());
        setIni(QStringLiteral("SENHA_SERVIDOR"), qEnvironmentVariable("QUIRAL_TEST_SERVER_PASSWORD"));
    }
    dm = std::make_unique<app::DmPrincipal>(m_path, notifier);
    if (database == Database::None)
        return;
    app::CriarBanco(*dm, m_path, month);
    app::Schema schema(*dm);
    if (!schema.ReestruturarBanco() || !schema.AtualizarBancoDeDados())
        qFatal("test database could not be upgraded: %s", qPrintable(notifier.texts().join(u'\n')));
    dm->GravarPastaBanco(m_path);
    app::CarregarSessao(db(), session);
    // Tests start with no work open, as a fresh connection would.
    if (db().inTransaction())
        db().commit();
    notifier.messages.clear();
}

TestHome::~TestHome()
{
    dm->DesconectarBanco();
    if (m_hadHome)
        qputenv("QUIRAL_HOME", m_oldHome);
    else
        qunsetenv("QUIRAL_HOME");
}

qint64 TestHome::count(const QString &table)
{
    const db::Value v = db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : -1;
}

QStringList TestHome::rows(const QString &sql)
{
    QStringList out;
    db::Statement s(db(), sql);
    s.execute();
    while (s.next()) {
        QStringList row;
        for (int i = 0; i < s.columnCount(); ++i)
            row << s.text(i).trimmed();
        out << row.join(u'|');
    }
    out.sort();
    return out;
}

PastaDeTrabalho::PastaDeTrabalho(const QStringList &args)
{
    if (args.size() > 1 && !args[1].trimmed().isEmpty()) {
        base = args[1];
    } else {
        m_temporaria = std::make_unique<QTemporaryDir>();
        base = m_temporaria->path();
    }
    if (args.size() > 2)
        escala = args[2].toDouble();
    QDir(base).removeRecursively();
    QDir().mkpath(base);
}

PastaDeTrabalho::~PastaDeTrabalho() = default;  // a temporary folder removes itself

void TestHome::setIni(const QString &key, const QString &value)
{
    base::IniFile ini(m_path + QStringLiteral("/Quiral.INI"));
    ini.setValue(QStringLiteral("IB"), key, value);
    ini.save(ini.contains(QStringLiteral("IB"), QStringLiteral("SENHA_SERVIDOR")));
}

QStringList TestHome::schemaShape() { return app::FormaDoBanco(db()); }

bool NoBancoDaPasta(const QString &pasta, const std::function<void(db::Connection &)> &trabalho)
{
    base::RecordingNotifier notifier;
    app::DmPrincipal dm(pasta, notifier);
    dm.DefinirCaminhoBanco(dm.settings().folder);
    if (!dm.ConectarBanco())
        return false;
    trabalho(dm.connection());
    dm.DesconectarBanco();
    return true;
}

int ContarNoBancoDaPasta(const QString &pasta, const QString &sql)
{
    int n = -1;
    NoBancoDaPasta(pasta, [&](db::Connection &c) {
        const db::Value v = c.scalar(sql);
        if (std::holds_alternative<qint64>(v))
            n = int(std::get<qint64>(v));
    });
    return n;
}
