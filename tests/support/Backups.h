#pragma once

// What the backup tests of both engines share: a seeded database and a
// fingerprint of every table's rows.

#include <QMap>
#include <QString>

namespace db {
class Connection;
}

// Operators, manager data, a small kit, AD and PSI records with accented
// names; committed.
void SemearParaBackup(db::Connection &c);

// Every user table's row count and a digest of its rows, in any order.
QMap<QString, QString> ImpressaoDasTabelas(db::Connection &c);
