/*
 * Turns the database's catalog and the built-in expected schema into sorted text lines of one
 * format, so that the two can be compared line by line. FormaDoBanco reads user columns and then
 * user indexes from the system tables. FormaEsperada splits the built-in text. ColunasAusentes
 * compares only the column lines of both, with NOT NULL stripped, and lists the expected columns
 * the database lacks or holds with another type.
 */
#include "core/app/SchemaShape.h"

#include "core/app/SchemaShapeGolden.h"
#include "core/db/Statement.h"

#include <QSet>

namespace app {
namespace {

// Any line that does not start with KEY, INDEX or UNIQUE is taken as a column line.
bool linhaDeColuna(const QString &linha)
{
    return !linha.startsWith(QLatin1String("KEY ")) && !linha.startsWith(QLatin1String("INDEX "))
           && !linha.startsWith(QLatin1String("UNIQUE "));
}

// "TABELA.COLUNA TIPO": whether a column may be null is not compared.
QString colunaETipo(const QString &linha)
{
    static const QString kNotNull = QStringLiteral(" NOT NULL");
    // "T.C INTEGER NOT NULL" becomes "T.C INTEGER"; a line without the suffix is returned
    // unchanged.
    return linha.endsWith(kNotNull) ? linha.chopped(kNotNull.size()) : linha;
}

}  // namespace

QStringList FormaDoBanco(db::Connection &c)
{
    QStringList lines;
    // A null system flag counts as 0, so such relations are kept as user tables.
    db::Statement cols(
        c, QStringLiteral("SELECT R.RDB$RELATION_NAME, R.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, "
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
        // The catalog's scale is negated: precision 9 with a stored scale of -2 prints as
        // NUMERIC(9,2).
        case 16: type = QStringLiteral("NUMERIC(%1,%2)").arg(cols.integer(4)).arg(-cols.integer(5)); break;
        // An unmapped type code still yields a line, as TYPE plus the code, so it shows up as a
        // mismatch rather than vanishing.
        default: type = QStringLiteral("TYPE%1").arg(cols.integer(2)); break;
        }
        // The column counts as NOT NULL when either its own flag or its domain's flag is 1.
        const bool notNull = cols.integer(6) == 1 || cols.integer(7) == 1;
        lines << QStringLiteral("%1.%2 %3%4")
                     .arg(cols.text(0).trimmed(), cols.text(1).trimmed(), type,
                          notNull ? QStringLiteral(" NOT NULL") : QString());
    }
    cols.close();
    db::Statement idx(
        c,
        QStringLiteral(
            "SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, S.RDB$FIELD_NAME, I.RDB$UNIQUE_FLAG, C.RDB$CONSTRAINT_TYPE, "
            "I.RDB$EXPRESSION_SOURCE "
            "FROM RDB$INDICES I LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
            "LEFT JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
            "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION"));
    idx.execute();
    // current is the index whose segment rows are being gathered; line is its text so far, emitted
    // once another index begins.
    QString current, line;
    while (idx.next()) {
        // A primary key's index carries the constraint's name.
        const QString name = idx.text(0).trimmed();
        // Rows come ordered by index name and then segment position, so a new name means the
        // previous index's line is complete and gets its closing parenthesis.
        if (name != current) {
            if (!line.isEmpty())
                lines << line + u')';
            current = name;
            // A primary key constraint takes precedence over the unique flag, so a key's index
            // prints as KEY and not as UNIQUE.
            const QString kind = idx.text(4).trimmed() == QLatin1String("PRIMARY KEY") ? QStringLiteral("KEY")
                                 : idx.integer(3) == 1                                 ? QStringLiteral("UNIQUE")
                                                                                       : QStringLiteral("INDEX");
            line = QStringLiteral("%1 %2 ON %3(").arg(kind, name, idx.text(1).trimmed());
            // An index over an expression has no columns: its text stands for them.
            if (const QString expressao = idx.text(5).trimmed(); !expressao.isEmpty())
                line = QStringLiteral("%1 %2 ON %3 COMPUTED BY %4")
                           .arg(kind, name, idx.text(1).trimmed(), expressao.chopped(1));
        } else {
            line += u',';
        }
        // Both the first segment and each later one append their column name here.
        line += idx.text(2).trimmed();
    }
    // The last index is flushed after the loop, because no name change follows it.
    if (!line.isEmpty())
        lines << line + u')';
    // Sorting makes the output independent of catalog order and matches the sorted lines of
    // FormaEsperada.
    lines.sort();
    return lines;
}

QStringList FormaEsperada()
{
    // Blank lines of the built-in text are skipped, and the lines are sorted the same way as
    // FormaDoBanco's.
    QStringList lines = QString::fromUtf8(detail::kFormaEsperada).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

QStringList ColunasAusentes(db::Connection &c)
{
    // The set holds "TABELA.COLUNA TIPO" for each column in the database, without nullability.
    QSet<QString> tem;
    for (const QString &l : FormaDoBanco(c))
        if (linhaDeColuna(l))
            tem.insert(colunaETipo(l));
    QStringList faltam;
    // The type is part of the compared text, so an expected column with another type is reported
    // as well. Columns found only in the database are never reported.
    for (const QString &l : FormaEsperada())
        if (linhaDeColuna(l) && !tem.contains(colunaETipo(l)))
            faltam << colunaETipo(l);
    return faltam;
}

}  // namespace app
