#pragma once

// What a process of this program leaves beside its files while it works,
// each name carrying the process id so that another start can tell whether
// its owner still runs: an output written aside (".NOME.<pid>-<hex>.parcial"),
// a restore's new database ("Quiral-restauracao-<pid>-<hex>.GDB") and the
// database a restore replaced ("Quiral.GDB.anterior-<pid>-<hex>"), kept until
// the next successful start.

#include <QString>
#include <QStringList>

namespace app {

class DmPrincipal;

inline const QString kPrefixoRestauracao = QStringLiteral("Quiral-restauracao-");
inline const QString kSufixoRestauracao = QStringLiteral(".GDB");
// After the database's own file name.
inline const QString kMarcaAnterior = QStringLiteral(".anterior-");
inline const QString kSufixoParcial = QStringLiteral(".parcial");

// Whether the process still runs (one we may not signal runs too).
bool ProcessoVivo(qint64 pid);

// At start, before the database is opened: a database whose swap was cut
// between its two renames is put back (and the notifier says so), and what
// processes that no longer run left in the database folder, the home and the
// backup folder is removed. The database folder is looked at on the embedded
// engine, or through a server on this machine; only the embedded engine's
// database is put back. Answers what was removed.
QStringList LimparSobras(DmPrincipal &dm);

// After a successful start: the databases that finished restores replaced.
QStringList RemoverBancosAnteriores(DmPrincipal &dm);

}  // namespace app
