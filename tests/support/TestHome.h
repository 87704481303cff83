#pragma once

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/base/Notifier.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// One scratch installation, for tests and benchmarks alike: a fresh home with
// a database made by the real creation and upgrade code (schema current),
// connected, with the notifier's messages cleared and the session read. The
// home is a temporary folder, or a folder the caller keeps (benchmarks). In
// server mode the database is reached through the test server
// (QUIRAL_TEST_SERVER, password in QUIRAL_TEST_SERVER_PASSWORD) as the
// settings file says.
struct TestHome {
    enum class Database { None, Current };
    enum class Mode { Embedded, Server };

    explicit TestHome(Database database = Database::Current, const QString &month = QStringLiteral("202401"),
                      Mode mode = Mode::Embedded);
    // A home in `folder` (made when missing, kept afterwards) with a current database.
    TestHome(const QString &folder, const QString &month);
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString path() const { return m_path; }
    db::Connection &db() { return dm->connection(); }
    // Rows of a table; -1 when the count cannot be read.
    qint64 count(const QString &table);
    // The rows of a query, one line each: its columns trimmed and joined by
    // "|", the lines sorted.
    QStringList rows(const QString &sql);
    // Sets [IB] keys in Quiral.INI.
    void setIni(const QString &key, const QString &value);
    // Shape of the database: one sorted line per column, index and key.
    QStringList schemaShape();

    base::RecordingNotifier notifier;
    app::Session session;
    std::unique_ptr<app::DmPrincipal> dm;

private:
    void open(Database database, const QString &month, Mode mode);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QByteArray m_oldHome;
    bool m_hadHome = false;
};

// The arguments every benchmark takes, "[work-folder [scale]]": the folder is
// emptied first and kept afterwards; without one (or with an empty one, which
// would name the current folder), a temporary folder is used and removed.
class PastaDeTrabalho {
public:
    explicit PastaDeTrabalho(const QStringList &args);
    ~PastaDeTrabalho();
    PastaDeTrabalho(const PastaDeTrabalho &) = delete;
    PastaDeTrabalho &operator=(const PastaDeTrabalho &) = delete;

    QString base;
    double escala = 1.0;

private:
    std::unique_ptr<QTemporaryDir> m_temporaria;
};

// Opens the database of the home `pasta` (where its Quiral.INI says) as
// another program would, runs `trabalho` on the connection and closes it.
// False, without running it, when the database cannot be opened.
bool NoBancoDaPasta(const QString &pasta, const std::function<void(db::Connection &)> &trabalho);
// The first column of the first row of `sql` as a number; -1 without one or
// without a database.
int ContarNoBancoDaPasta(const QString &pasta, const QString &sql);

// The id of a process that no longer runs: a child that ended and was reaped.
qint64 PidEncerrado();

// The test server's host, or empty when tests run on the embedded engine only.
QString testServerHost();
