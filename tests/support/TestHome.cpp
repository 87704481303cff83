/*
 * Builds and tears down scratch installations for tests and benchmarks, and reads their database
 * back as sorted text for comparison. A TestHome points QUIRAL_HOME at its folder; open() then
 * builds the data module, creates the database for the month, runs the restructure and upgrade,
 * records the folder and loads the session. The destructor disconnects and restores the variable.
 * NoBancoDaPasta and ContarNoBancoDaPasta open a home's database through a separate data module,
 * leaving any TestHome untouched.
 */
#include "support/TestHome.h"

#include "core/app/Schema.h"
#include "core/app/Startup.h"
#include "core/base/IniFile.h"
#include "core/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <variant>

// Empty when the variable is unset.
QString testServerHost() { return qEnvironmentVariable("QUIRAL_TEST_SERVER"); }

TestHome::TestHome(Database database, const QString &month, Mode mode) : m_dir(std::make_unique<QTemporaryDir>())
{
    m_path = m_dir->path();
    open(database, month, mode);
}

// m_dir stays null here, so nothing removes this folder afterwards; mkpath also makes any missing
// parents.
TestHome::TestHome(const QString &folder, const QString &month) : m_path(folder)
{
    QDir().mkpath(folder);
    open(Database::Current, month, Mode::Embedded);
}

void TestHome::open(Database database, const QString &month, Mode mode)
{
    // Whether the variable was set is kept apart from its value, so the destructor can tell unset
    // from set to empty.
    m_hadHome = qEnvironmentVariableIsSet("QUIRAL_HOME");
    m_oldHome = qgetenv("QUIRAL_HOME");
    // This is set before the data module is made and the database created below.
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
    // With Database::None the home gets a data module but no database, no upgrade and no session.
    if (database == Database::None)
        return;
    app::CriarBanco(*dm, m_path, month);
    app::Schema schema(*dm);
    // Either step failing aborts the whole run with the notifier's texts; the upgrade is skipped
    // when the restructure fails.
    if (!schema.ReestruturarBanco() || !schema.AtualizarBancoDeDados())
        qFatal("test database could not be upgraded: %s", qPrintable(notifier.texts().join(u'\n')));
    dm->GravarPastaBanco(m_path);
    app::CarregarSessao(db(), session);
    // Tests start with no work open, as a fresh connection would.
    if (db().inTransaction())
        db().commit();
    // Messages left by creation and upgrade are dropped, so a test sees only its own.
    notifier.messages.clear();
}

TestHome::~TestHome()
{
    // This happens in the body because m_dir, declared after dm, is destroyed and its folder
    // removed before dm itself.
    dm->DesconectarBanco();
    if (m_hadHome)
        qputenv("QUIRAL_HOME", m_oldHome);
    else
        qunsetenv("QUIRAL_HOME");
}

qint64 TestHome::count(const QString &table)
{
    const db::Value v = db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    // -1 when the scalar is anything other than a 64-bit integer.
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
    // Sorted, so the query's row order never affects a comparison.
    out.sort();
    return out;
}

PastaDeTrabalho::PastaDeTrabalho(const QStringList &args)
{
    // A blank second argument counts as absent, as does a missing one.
    if (args.size() > 1 && !args[1].trimmed().isEmpty()) {
        base = args[1];
    } else {
        m_temporaria = std::make_unique<QTemporaryDir>();
        base = m_temporaria->path();
    }
    // Text that is not a number gives a scale of 0.
    if (args.size() > 2)
        escala = args[2].toDouble();
    // A kept folder is emptied on each run; a temporary one is removed and made again.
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

QStringList TestHome::schemaShape()
{
    QStringList lines;
    // Only user relations: a system flag of 0 or null. One line per column.
    db::Statement cols(
        db(), QStringLiteral("SELECT R.RDB$RELATION_NAME, R.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, "
                             "F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, R.RDB$NULL_FLAG, F.RDB$NULL_FLAG "
                             "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                             "JOIN RDB$RELATIONS T ON T.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
                             "WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0"));
    cols.execute();
    while (cols.next()) {
        QString type;
        const qint64 len = cols.integer(3);
        switch (cols.integer(2)) {
        case 14: type = QStringLiteral("CHAR(%1)").arg(len); break;
        case 37: type = QStringLiteral("VARCHAR(%1)").arg(len); break;
        case 8: type = QStringLiteral("INTEGER"); break;
        case 7: type = QStringLiteral("SMALLINT"); break;
        case 12: type = QStringLiteral("DATE"); break;
        // The scale is stored negative: precision 15 and scale -2 give NUMERIC(15,2).
        case 16: type = QStringLiteral("NUMERIC(%1,%2)").arg(cols.integer(4)).arg(-cols.integer(5)); break;
        // Type codes the switch does not name show as TYPE and the number, so a change still shows
        // up.
        default: type = QStringLiteral("TYPE%1").arg(cols.integer(2)); break;
        }
        // NOT NULL when either the column or its domain carries the flag.
        const bool notNull = cols.integer(6) == 1 || cols.integer(7) == 1;
        lines << QStringLiteral("%1.%2 %3%4")
                     .arg(cols.text(0), cols.text(1), type, notNull ? QStringLiteral(" NOT NULL") : QString());
    }
    // Ordered so each index's rows are contiguous and its columns come in position order; the LEFT
    // JOINs keep indexes with no columns or no constraint.
    db::Statement idx(
        db(),
        QStringLiteral(
            "SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, S.RDB$FIELD_NAME, I.RDB$UNIQUE_FLAG, C.RDB$CONSTRAINT_TYPE, "
            "I.RDB$EXPRESSION_SOURCE "
            "FROM RDB$INDICES I LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
            "LEFT JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
            "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION"));
    idx.execute();
    QString current, line;
    while (idx.next()) {
        // A primary key's index carries the constraint's name.
        const QString name = idx.text(0);
        // A new index name closes the previous index's line.
        if (name != current) {
            if (!line.isEmpty())
                lines << line + u')';
            current = name;
            // A primary key wins over the unique flag.
            const QString kind = idx.text(4) == QLatin1String("PRIMARY KEY") ? QStringLiteral("KEY")
                                 : idx.integer(3) == 1                       ? QStringLiteral("UNIQUE")
                                                                             : QStringLiteral("INDEX");
            line = QStringLiteral("%1 %2 ON %3(").arg(kind, name, idx.text(1));
            // An index over an expression has no columns: its text stands for them.
            if (const QString expressao = idx.text(5).trimmed(); !expressao.isEmpty())
                line = QStringLiteral("%1 %2 ON %3 COMPUTED BY %4").arg(kind, name, idx.text(1), expressao.chopped(1));
        } else {
            line += u',';
        }
        line += idx.text(2);
    }
    // Closes the last index's line, which the loop never reaches.
    if (!line.isEmpty())
        lines << line + u')';
    lines.sort();
    return lines;
}

bool NoBancoDaPasta(const QString &pasta, const std::function<void(db::Connection &)> &trabalho)
{
    base::RecordingNotifier notifier;
    // A separate notifier and data module; both are destroyed on return.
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
    // Stays -1 when the database cannot be opened or the result is not an integer.
    int n = -1;
    NoBancoDaPasta(pasta, [&](db::Connection &c) {
        const db::Value v = c.scalar(sql);
        if (std::holds_alternative<qint64>(v))
            n = int(std::get<qint64>(v));
    });
    return n;
}
