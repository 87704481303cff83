#pragma once

#include "core/db/Error.h"
#include "core/db/Value.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <set>

namespace base {
class Progress;
}
namespace Firebird {
class IAttachment;
class ITransaction;
class IMaster;
class IUtil;
}  // namespace Firebird

namespace db {

class Statement;
class ReusoDeComandos;

// The client library's own handlers for SIGINT and SIGTERM shut the engine
// down from under the program (which then crashes at exit); this turns that
// down, so the program's own handling stops the work and ends it in order.
// Called once at start.
void RecusarParadaDoMotorPorSinal();

// Whether the embedded engine takes each database file for itself (an
// exclusive lock on the file: its server mode is Super, the default of the
// engine's firebird.conf), so that every other engine is refused the file
// whatever folder keeps its lock files. Reads the configuration file only,
// so FIREBIRD_LOCK can still be set afterwards.
bool MotorTomaOArquivoParaSi();

struct ConnectionParams {
    // "host:path" for a server, a plain path for the embedded engine.
    QString database;
    QString user = QStringLiteral("SYSDBA");
    // Sent only when not empty; the embedded engine needs none.
    QString password;
    // The database file is opened by the engine in this process only: when it
    // is missing or cannot be opened that is the answer at once, never handed
    // on to a server that may run on this machine.
    bool embutido = false;
};

// The program's one connection and its one main transaction. The transaction
// is read committed, record versions, no wait, and starts on demand: the first
// statement after a commit or rollback starts a new one.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opening and creating wait on the engine watched (EngineWatch.h): given
    // up after LimiteSemResposta() (MotorSemResposta), or on a stop asked for
    // through `progresso` or by a signal (base::Interrompido).
    void attach(const ConnectionParams &params, base::Progress *progresso = nullptr);
    // Creates the database file (dialect 3, page size 4096, WIN1252) and
    // leaves this connection attached to it.
    void create(const ConnectionParams &params, base::Progress *progresso = nullptr);
    // Drops the attachment; a pending transaction is rolled back.
    void detach() noexcept;
    // Deletes the attached database file, wherever the engine keeps it (a
    // server's file cannot be removed from here otherwise); detaches in any
    // case. False when the engine refused (another attachment, say).
    bool drop() noexcept;
    bool isConnected() const { return m_attachment != nullptr; }
    // Asks the engine whether the attachment still answers.
    bool ping() noexcept;
    const QString &databaseName() const { return m_params.database; }

    bool inTransaction() const { return m_transaction != nullptr; }
    void startTransaction();
    void commit();
    void rollback();

    // One-off statements (DDL, short updates) in the main transaction.
    void execute(const QString &sql, std::initializer_list<Param> params = {});
    // First column of the first row, or monostate when there is no row.
    Value scalar(const QString &sql, std::initializer_list<Param> params = {});

    // Internals shared with Statement.
    Firebird::IAttachment *attachmentHandle() const;
    Firebird::ITransaction *transactionHandle();
    quint64 transactionSerial() const { return m_serial; }
    static Firebird::IMaster *master();
    static Firebird::IUtil *util();

private:
    friend class Statement;
    friend class ReusoDeComandos;
    friend class Comando;
    void registerStatement(Statement *s) { m_statements.insert(s); }
    void unregisterStatement(Statement *s) { m_statements.erase(s); }
    void closeCursors();
    void releaseStatements();
    void abandonarTransacao() noexcept;
    QByteArray dpb(const ConnectionParams &params, bool creating) const;
    void open(const ConnectionParams &params, bool creating, base::Progress *progresso);

    ConnectionParams m_params;
    Firebird::IAttachment *m_attachment = nullptr;
    Firebird::ITransaction *m_transaction = nullptr;
    quint64 m_serial = 0;
    std::set<Statement *> m_statements;
    int m_workDepth = 0;
    ReusoDeComandos *m_reuso = nullptr;
    friend class Work;
};

// A unit of work that ends its own changes. The outermost one owns the main
// transaction (starting it if reads have not already) and commits or rolls it
// back; one opened inside work that is still held open (a window keeping its
// changes until the operator saves) uses a savepoint instead, so a failure
// undoes only its own part.
class Work {
public:
    explicit Work(Connection &connection);
    ~Work();
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;

    void commit();
    void rollback() noexcept;
    bool ownsTransaction() const { return m_owns; }

private:
    Connection &m_connection;
    QString m_savepoint;
    bool m_owns = false;
    bool m_done = false;
};

}  // namespace db
