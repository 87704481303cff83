#pragma once

#include <QString>

namespace app {
class DmPrincipal;
}

// The folders the exchange windows start in: QOX.INI [XUF] keeps the last
// one each used ("EXP" the export's, "IMP" the import's).

// The folder remembered under `chave` while it still exists; else the home.
QString PastaLembrada(const app::DmPrincipal &dm, const QString &chave);
// Remembers the folder; a failure is shown (only the next start is lost).
void LembrarPasta(app::DmPrincipal &dm, const QString &chave, const QString &pasta);
