#pragma once

// Generated installations for the benchmarks that need care records: the
// reference rows a manager's care draws on and months of care records as
// clerks and imports leave them, faults included. Deterministic for the same
// arguments.

#include <QString>

namespace db {
class Connection;
}

namespace bench {

// The processing month of a generated installation (its kit must cover it).
inline const QString kMesGerado = QStringLiteral("202406");

// What the generated processing month holds.
struct Movimento {
    qint64 registros = 0, acoes = 0, historico = 0, ad = 0, psi = 0, atrasados = 0, continuados = 0, encerrados = 0,
           comFalha = 0, correcoes = 0;
};

struct InstalacaoGerada {
    qint64 linhasReferencia = 0;  // postal codes, teams, professionals and the other rows written
    qsizetype estabelecimentos = 0;
    double segundosReferencias = 0;
    Movimento movimento;
    double segundosMovimento = 0;
};

// Fills an installation whose national table kit for kMesGerado is already
// imported: the reference rows for `fator` times the establishments (postal
// codes and teams at `escala`), a few earlier processing months, then one
// processing month of `registros` care records of six actions each (home and
// psychosocial care, some delivered late, many continuing earlier months,
// about one in seven with faults of many kinds). Each part is one transaction.
InstalacaoGerada GerarInstalacao(db::Connection &c, int fator, double escala, int registros);

}  // namespace bench
