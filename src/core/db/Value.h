/*
 * The value type that statements bind and return, with std::monostate as SQL NULL, and the
 * name-value pairs that Statement::bind takes as a list.
 */
#pragma once

#include <QDate>
#include <QString>
#include <variant>

namespace db {

// A parameter or column value. monostate is SQL NULL.
using Value = std::variant<std::monostate, QString, qint64, double, QDate>;

struct Param {
    QString name;
    Value value;

    Param(QString n, Value v) : name(std::move(n)), value(std::move(v)) {}
    Param(QString n, const char *text) : name(std::move(n)), value(QString::fromUtf8(text)) {}
    Param(QString n, const QString &text) : name(std::move(n)), value(text) {}
    // An int is widened to qint64, so it holds the same alternative as a 64-bit integer.
    Param(QString n, int v) : name(std::move(n)), value(qint64(v)) {}
    Param(QString n, qint64 v) : name(std::move(n)), value(v) {}
    Param(QString n, double v) : name(std::move(n)), value(v) {}
    Param(QString n, const QDate &v) : name(std::move(n)), value(v) {}
};

}  // namespace db
