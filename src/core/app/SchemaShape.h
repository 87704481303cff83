#pragma once

// The shape of a database as its catalog tells it, and the shape this
// program's schema steps make (the golden file the tests keep, built in).

#include "core/db/Connection.h"

#include <QString>
#include <QStringList>

namespace app {

// One sorted line per column ("TABELA.COLUNA TIPO[ NOT NULL]"), index
// ("INDEX nome ON TABELA(colunas)"), unique index and primary key.
QStringList FormaDoBanco(db::Connection &c);

// The shape of a current database, in the same lines.
QStringList FormaEsperada();

// The columns of the current shape that the database lacks or holds with
// another type, as "TABELA.COLUNA TIPO"; empty for a whole database.
QStringList ColunasAusentes(db::Connection &c);

}  // namespace app
