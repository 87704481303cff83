/*
 * Sorts engine failures into the kinds the registry windows react to. One overload looks at the
 * error codes a DbError carries and falls back to the other, which searches the message text. In
 * both, the first rule that matches wins, in the order validation, foreign key, key violation,
 * record changed, with Other when nothing matches.
 */
#include "core/db/Error.h"

namespace db {

DbError::DbError(QString text, QVector<qint64> codes, int sqlCode)
    : std::runtime_error(text.toStdString()), m_text(std::move(text)), m_codes(std::move(codes)), m_sqlCode(sqlCode)
{
}

// Rules are tried top to bottom, so a message holding both a validation text and a key text counts
// as Validation.
int ClassificarErroBanco(const QString &message)
{
    if (message.contains(QLatin1String("validation error")))
        return int(ErrorClass::Validation);
    if (message.contains(QLatin1String("violation of FOREIGN KEY")))
        return int(ErrorClass::ForeignKey);
    if (message.contains(QLatin1String("Key violation"))
        || message.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY")))
        return int(ErrorClass::KeyViolation);
    if (message.contains(QLatin1String("Record not found or changed by another user")))
        return int(ErrorClass::RecordChanged);
    return int(ErrorClass::Other);
}

int ClassificarErroBanco(const DbError &error)
{
    // Same precedence as the text rules: validation before keys before conflicts.
    if (error.hasCode(code::notValid) || error.hasCode(code::checkConstraint))
        return int(ErrorClass::Validation);
    if (error.hasCode(code::foreignKey))
        return int(ErrorClass::ForeignKey);
    if (error.hasCode(code::uniqueKeyViolation) || error.hasCode(code::noDup))
        return int(ErrorClass::KeyViolation);
    if (error.hasCode(code::updateConflict) || error.hasCode(code::lockConflict) || error.hasCode(code::deadlock))
        return int(ErrorClass::RecordChanged);
    // Reached when no code matched, whether the error carries no codes or only ones not listed
    // above; its text then decides.
    return ClassificarErroBanco(error.text());
}

}  // namespace db
