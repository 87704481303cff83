#pragma once

#include "core/app/Session.h"
#include "core/base/Notifier.h"

#include <QString>
#include <functional>
#include <optional>

namespace app {

class DmPrincipal;

// The windows start-up may need; each is optional.
struct StartupHooks {
    // The initial processing month of a new database ("YYYYMM"), or nothing.
    std::function<std::optional<QString>()> askInitialMonth;
    // Shown when the database has no schema version yet (manager data).
    std::function<void()> newInstallation;
};

enum class StartupOutcome {
    Ready,           // connected, schema current
    End,             // a fatal failure was shown; the program ends
    ChooseDatabase,  // the configured database cannot be opened; offer the folder window
};

struct StartupResult {
    StartupOutcome outcome = StartupOutcome::End;
    bool created = false;  // a new database was made
    QString message;       // what was shown for End / ChooseDatabase
};

// Creates folder + "Quiral.GDB" with the whole creation script and leaves the
// connection on it; a half-made file is removed. Throws db::DbError, and
// base::Interrompido when the progress asked it to stop (nothing is left).
void CriarBanco(DmPrincipal &dm, const QString &folder, const std::optional<QString> &competenciaInicial,
                base::Progress *progress = nullptr);

// Connects (creating the database only where DmPrincipal::PodeCriarBanco
// allows), then creates or upgrades the schema.
StartupResult IniciarBanco(DmPrincipal &dm, Session &session, const StartupHooks &hooks,
                           base::Progress *progress = nullptr);

}  // namespace app
