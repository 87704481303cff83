#pragma once

// Calls into the engine that can block (creating or opening a database, a
// service) run on a thread of their own, watched from the calling one: a
// call that gives no sign of life for LimiteSemResposta() is given up, and a
// stop (a signal, Cancelar) is honoured while it runs. A blocked engine call
// cannot be interrupted, so a call given up is left behind on its thread;
// it owns everything it touches, and undoes its own work if it ever returns.

#include "core/db/Error.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace base {
class Progress;
}

namespace db {

// Seconds of silence after which a service, a creation or an opening is
// given up, unless QUIRAL_LIMITE_MOTOR (whole seconds) says otherwise.
inline constexpr int kSegundosSemResposta = 60;

// The limit in force: DefinirLimiteSemResposta's, else QUIRAL_LIMITE_MOTOR's,
// else kSegundosSemResposta.
std::chrono::milliseconds LimiteSemResposta();
// Sets the limit for this process (tests shorten it); zero goes back to the
// environment's or the default.
void DefinirLimiteSemResposta(std::chrono::milliseconds limite);

// The folder of the embedded engine's lock files, as this process uses it.
QString PastaDeTravasDoMotor();

// A call given up for its silence. The text names the likely cause and what
// the operator can do.
class MotorSemResposta : public DbError {
public:
    explicit MotorSemResposta(bool embutido);
    static QString texto(bool embutido);
};

// Whether this process left an engine call behind. The engine's own exit
// then waits for it forever: the process must end without it (_exit).
bool HaChamadaAbandonada();

// What the worker shares with the caller. Everything else it uses it owns.
class Vigia {
public:
    virtual ~Vigia() = default;
    // A sign of life, and what to show for it.
    virtual void texto(const QString &linha) = 0;
    virtual void posicao(qint64 valor) = 0;
    virtual void vivo() = 0;
    // The caller asked it to stop, or gave up on it: end as soon as the
    // engine lets it.
    virtual bool pararPedido() const = 0;
    // Hands the result over, atomically against a give-up: false when the
    // caller is gone, and the worker must then undo its work itself.
    virtual bool entregar() = 0;
};

// Runs `trabalho` on its own thread and waits for it, passing its text and
// position on to `progresso` (whose stopRequested() is asked every few tens
// of milliseconds, which lets a window process its events). Rethrows what
// the work threw. Throws MotorSemResposta when it gave no sign of life
// within the limit, and base::Interrompido when a stop was asked for and the
// work ended in error or was given up (five seconds on, or the limit if
// shorter); work that finished all the same is returned. `embutido` picks
// the message's cause.
void ExecutarComLimite(const std::function<void(Vigia &)> &trabalho, base::Progress *progresso, bool embutido);

}  // namespace db
