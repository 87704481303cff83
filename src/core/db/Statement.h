#pragma once

#include "core/db/Connection.h"
#include "core/db/Value.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
}  // namespace Firebird

namespace db {

// SQL with ":name" parameters rewritten to positional markers. Names are
// case-insensitive; one name may appear several times.
struct ParsedSql {
    QString sql;
    QStringList names;  // name of each positional marker, upper case
};
ParsedSql parseNamedParameters(const QString &sql);

// A statement prepared once on first use and executed as often as needed in
// the connection's main transaction. Values stay bound between executions.
class Statement {
public:
    Statement(Connection &connection, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(const QString &name, const Value &value);
    Statement &bind(const QString &name, const QString &text) { return bind(name, Value(text)); }
    Statement &bind(const QString &name, const char *text) { return bind(name, Value(QString::fromUtf8(text))); }
    Statement &bind(const QString &name, int v) { return bind(name, Value(qint64(v))); }
    Statement &bind(const QString &name, qint64 v) { return bind(name, Value(v)); }
    Statement &bindNull(const QString &name) { return bind(name, Value()); }
    Statement &bind(std::initializer_list<Param> params);
    Statement &bind(const QList<Param> &params);
    // Binds the n-th parameter marker (0-based, in statement order); for bulk
    // loops whose statements name each parameter once.
    Statement &bindAt(int position, const Value &value);
    int parameterCount() const { return int(m_slots.size()); }

    // Runs the statement; a select opens its cursor, read with next().
    void execute();
    // Rows changed by the last insert, update or delete.
    quint64 affectedRows();
    bool next();
    void close();
    bool isSelect();
    // The engine's access plan of the statement, as "PLAN ..." text.
    QString plan();

    int columnCount() const { return int(m_columns.size()); }
    QString columnName(int i) const;
    int column(const QString &name) const;  // -1 when absent

    bool isNull(int col) const;
    // Text of a column; CHAR values lose their trailing blanks.
    QString text(int col) const;
    QString rawText(int col) const;
    // The stored bytes of a CHAR or VARCHAR column (Windows-1252, CHAR with
    // its blanks), valid until the next fetch; empty for NULL or another type.
    QByteArrayView bytes(int col) const;
    qint64 integer(int col) const;
    double number(int col) const;
    QDate date(int col) const;
    Value value(int col) const;

    bool isNull(const QString &name) const { return isNull(need(name)); }
    QString text(const QString &name) const { return text(need(name)); }
    QString rawText(const QString &name) const { return rawText(need(name)); }
    qint64 integer(const QString &name) const { return integer(need(name)); }
    double number(const QString &name) const { return number(need(name)); }
    QDate date(const QString &name) const { return date(need(name)); }
    Value value(const QString &name) const { return value(need(name)); }

    const QString &sql() const { return m_sql; }

private:
    friend class Connection;
    enum class Kind { Text, Int, Double, Date };
    struct InSlot {
        Kind kind = Kind::Text;
        unsigned capacity = 0;
        unsigned declaredText = 0;  // the declared length in bytes of a CHAR/VARCHAR parameter; 0 for other types
        bool bound = false;
        Value value;
    };
    struct OutColumn {
        QString name;
        unsigned type = 0, subType = 0, length = 0, offset = 0, nullOffset = 0;
        int scale = 0;
    };

    void prepare();
    void layoutInput();
    void writeInput();
    int need(const QString &name) const;
    const unsigned char *field(int col) const;
    void release() noexcept;  // connection going away

    Connection *m_connection;
    QString m_sql;
    ParsedSql m_parsed;
    Firebird::IStatement *m_statement = nullptr;
    Firebird::IResultSet *m_cursor = nullptr;
    Firebird::IMessageMetadata *m_declaredIn = nullptr;
    Firebird::IMessageMetadata *m_in = nullptr;
    Firebird::IMessageMetadata *m_out = nullptr;
    unsigned m_type = 0;
    std::vector<InSlot> m_slots;
    std::vector<unsigned> m_inOffsets, m_inNullOffsets;
    std::vector<unsigned char> m_inBuffer, m_outBuffer;
    bool m_inDirty = true;
    std::vector<OutColumn> m_columns;
    QHash<QString, int> m_columnIndex;
    quint64 m_cursorSerial = 0;
    bool m_hasRow = false;
};

// While one lives, the statements that Comando makes on its connection are
// prepared once and kept for the next call with the same text: a checking run
// repeats a handful of queries thousands of times, and preparing costs several
// times more than executing. Nothing outlives it, so schema changes never meet
// a statement held prepared. Scopes nest: an inner one uses the outer's.
class ReusoDeComandos {
public:
    explicit ReusoDeComandos(Connection &connection);
    ~ReusoDeComandos();
    ReusoDeComandos(const ReusoDeComandos &) = delete;
    ReusoDeComandos &operator=(const ReusoDeComandos &) = delete;

private:
    friend class Comando;
    struct Guardado {
        std::unique_ptr<Statement> statement;
        bool emUso = false;
    };
    Connection &m_connection;
    bool m_ativo = false;
    QHash<QString, Guardado *> m_comandos;
    std::vector<std::unique_ptr<Guardado>> m_guardados;
};

// A statement for one call: borrowed from the connection's reuse scope when
// one is active (its cursor closed when the call ends), else its own.
class Comando {
public:
    Comando(Connection &connection, const QString &sql);
    ~Comando();
    Comando(const Comando &) = delete;
    Comando &operator=(const Comando &) = delete;
    Statement *operator->() { return m_statement; }
    Statement &operator*() { return *m_statement; }

private:
    std::unique_ptr<Statement> m_proprio;
    Statement *m_statement = nullptr;
    bool *m_emUso = nullptr;
};

// Recomputes the selectivity the engine keeps for each index of the tables.
// It is computed when an index is made, usually on an empty table, and not
// again: after a large load the planner would otherwise combine every index
// it could use, the unselective ones too. Committed at once; a failure only
// leaves the old figures.
void AtualizarEstatisticas(Connection &connection, const QStringList &tabelas);

}  // namespace db
