#pragma once

#include <QString>
#include <QVector>
#include <stdexcept>

namespace db {

// A failure reported by the database engine (or by this layer on its behalf).
// Carries the engine's error codes, in the order the engine listed them, and
// its formatted text.
class DbError : public std::runtime_error {
public:
    DbError(QString text, QVector<qint64> codes = {}, int sqlCode = 0);

    const QString &text() const { return m_text; }
    const QVector<qint64> &codes() const { return m_codes; }
    qint64 code() const { return m_codes.isEmpty() ? 0 : m_codes.first(); }
    bool hasCode(qint64 code) const { return m_codes.contains(code); }
    int sqlCode() const { return m_sqlCode; }
    // The operating system's error number the engine passed on (a file it
    // could not open or create, on this machine or on the server); 0 if none.
    int erroSistema() const { return m_erroSistema; }
    void definirErroSistema(int numero) { m_erroSistema = numero; }

private:
    QString m_text;
    QVector<qint64> m_codes;
    int m_sqlCode;
    int m_erroSistema = 0;
};

// What the operator reads when another program holds the database.
inline const QString kBancoEmUso = QStringLiteral("O banco de dados está em uso por outro programa.");

// Kind of failure, as the registry windows react to it.
enum class ErrorClass {
    Validation = 0,    // a value broke a column rule (null, check)
    KeyViolation = 1,  // duplicate primary or unique key
    ForeignKey = 2,
    RecordChanged = 3,  // another connection holds or changed the row
    Other = 4,
};

// Classifies by engine code first; the texts the engine and older client
// libraries print are the fallback for errors that carry no code.
int ClassificarErroBanco(const DbError &error);
int ClassificarErroBanco(const QString &message);

// Error codes the program reacts to.
namespace code {
constexpr qint64 deadlock = 335544336;
constexpr qint64 lockConflict = 335544345;
constexpr qint64 notValid = 335544347;
constexpr qint64 noDup = 335544349;
constexpr qint64 updateConflict = 335544451;
constexpr qint64 foreignKey = 335544466;
constexpr qint64 uniqueKeyViolation = 335544665;
constexpr qint64 nullViolation = 335544347;  // reported as a validation error
constexpr qint64 checkConstraint = 335544558;
// Another process's engine holds the database file (the embedded engine
// opens it for one process only).
constexpr qint64 alreadyOpened = 335545107;
}  // namespace code

}  // namespace db
