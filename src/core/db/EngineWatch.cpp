/*
 * Runs a blocking engine call on a detached worker thread while the caller's thread waits for it.
 * The caller gives up when the worker stays silent past the limit, or when a stop request is
 * followed by a grace period. An Estado shared through shared_ptr carries texts, a position and
 * liveness from the worker's Vigia calls. The caller's loop wakes at least every 50 ms to pass
 * these to Progress, check the clock and rethrow the worker's error. entregar, under the mutex,
 * either marks the result as taken or reports the caller gone, so a result is never both delivered
 * and abandoned.
 */
#include "core/db/EngineWatch.h"

#include "core/base/Interrupcao.h"
#include "core/base/Notifier.h"

#include <QDir>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace db {
namespace {

using Relogio = std::chrono::steady_clock;

// 0 means unset: the limit then comes from the environment, or else from kSegundosSemResposta.
std::atomic<qint64> g_limiteMs{0};
// Once a call has been abandoned this stays true for the rest of the process.
std::atomic<bool> g_abandonada{false};

// Shared by the caller and the worker; whoever ends last frees it.
class Estado final : public Vigia {
public:
    // Every text or position report also counts as a sign of life for the silence clock.
    void texto(const QString &linha) override
    {
        std::lock_guard l(m);
        textos.push_back(linha);
        ultimoSinal = Relogio::now();
        cv.notify_all();
    }
    void posicao(qint64 valor) override
    {
        std::lock_guard l(m);
        pos = valor;
        ultimoSinal = Relogio::now();
        cv.notify_all();
    }
    // Only the clock is refreshed; there is nothing to forward, so no one is woken.
    void vivo() override
    {
        std::lock_guard l(m);
        ultimoSinal = Relogio::now();
    }
    bool pararPedido() const override { return parar.load(); }
    // Once entregue is set, the caller no longer abandons the call even past the limit.
    bool entregar() override
    {
        std::lock_guard l(m);
        if (abandonado)
            return false;
        entregue = true;
        return true;
    }

    std::mutex m;
    std::condition_variable cv;
    std::deque<QString> textos;
    std::optional<qint64> pos;
    Relogio::time_point ultimoSinal = Relogio::now();
    std::atomic<bool> parar{false};
    bool entregue = false;
    bool abandonado = false;
    // The worker sets terminou under the lock after storing any error, so the caller sees both
    // together.
    bool terminou = false;
    std::exception_ptr erro;
};

}  // namespace

std::chrono::milliseconds LimiteSemResposta()
{
    // A limit set in code wins over the environment.
    if (const qint64 ms = g_limiteMs.load(); ms > 0)
        return std::chrono::milliseconds(ms);
    bool ok = false;
    // Read in seconds: "30" gives 30 s, while a non-number, zero or a negative value gives
    // kSegundosSemResposta.
    const int s = qEnvironmentVariableIntValue("QUIRAL_LIMITE_MOTOR", &ok);
    return std::chrono::seconds(ok && s > 0 ? s : kSegundosSemResposta);
}

void DefinirLimiteSemResposta(std::chrono::milliseconds limite) { g_limiteMs = limite.count(); }

QString PastaDeTravasDoMotor()
{
    const QString pasta = qEnvironmentVariable("FIREBIRD_LOCK");
    // An unset variable means /tmp/firebird; cleanPath turns "/var/lock//fb/" into "/var/lock/fb".
    return QDir::cleanPath(pasta.isEmpty() ? QStringLiteral("/tmp/firebird") : pasta);
}

QString MotorSemResposta::texto(bool embutido)
{
    const qint64 s = std::chrono::duration_cast<std::chrono::seconds>(LimiteSemResposta()).count();
    // Whole seconds, truncated: a 1500 ms limit reads "1 SEGUNDOS", and 500 ms reads "MENOS DE UM
    // SEGUNDO".
    const QString tempo = s >= 1 ? QStringLiteral("%1 SEGUNDOS").arg(s) : QStringLiteral("MENOS DE UM SEGUNDO");
    QString t = QStringLiteral("O BANCO DE DADOS NÃO RESPONDEU EM %1: A OPERAÇÃO FOI ABANDONADA E NADA FOI GRAVADO.\n")
                    .arg(tempo);
    if (embutido)
        t += QStringLiteral("PROVÁVEL CAUSA: OS ARQUIVOS DE TRAVA DO FIREBIRD (%1) PRESOS POR UM PROGRAMA QUE "
                            "TERMINOU DE FORMA ANORMAL.\nFECHE OS OUTROS PROGRAMAS QUE USAM BANCOS FIREBIRD E TENTE "
                            "DE NOVO; SE NÃO RESOLVER, REINICIE O COMPUTADOR.")
                 .arg(PastaDeTravasDoMotor());
    else
        t += QStringLiteral("PROVÁVEL CAUSA: O SERVIDOR DO BANCO DE DADOS PAROU OU A REDE CAIU.\nVERIFIQUE O SERVIDOR "
                            "E A REDE E TENTE DE NOVO; SE NÃO RESOLVER, REINICIE O SERVIDOR.");
    return t;
}

MotorSemResposta::MotorSemResposta(bool embutido) : DbError(texto(embutido)) {}

bool HaChamadaAbandonada() { return g_abandonada.load(); }

void ExecutarComLimite(const std::function<void(Vigia &)> &trabalho, base::Progress *progresso, bool embutido)
{
    auto estado = std::make_shared<Estado>();
    // Signals stay with the program's own thread for them: the worker
    // inherits the mask of a caller that blocked them.
    std::thread([estado, trabalho] {
        try {
            // An exception from the work is kept for the caller instead of ending the thread.
            trabalho(*estado);
        } catch (...) {
            std::lock_guard l(estado->m);
            estado->erro = std::current_exception();
        }
        std::lock_guard l(estado->m);
        estado->terminou = true;
        estado->cv.notify_all();
    }).detach();

    base::Progress semProgresso;  // a stop by signal only
    base::Progress *p = progresso ? progresso : &semProgresso;
    const auto limite = LimiteSemResposta();
    // Once asked to stop, the work has a few seconds to end in order (a
    // service sees it within its one-second wait); one stuck in the engine is
    // then left behind, as a silent one is.
    const auto graca = std::min<Relogio::duration>(limite, std::chrono::seconds(5));
    bool pararPedido = false;
    Relogio::time_point pararEm;
    for (;;) {
        std::deque<QString> textos;
        std::optional<qint64> pos;
        bool terminou = false;
        std::exception_ptr erro;
        bool calado = false;
        {
            std::unique_lock l(estado->m);
            // The 50 ms ceiling keeps the clock and the stop request checked even while the worker
            // is silent.
            estado->cv.wait_for(l, std::chrono::milliseconds(50),
                                [&] { return estado->terminou || !estado->textos.empty() || estado->pos; });
            // Swapping empties the shared queue, so each text is forwarded once, in order, outside
            // the lock.
            textos.swap(estado->textos);
            pos.swap(estado->pos);
            terminou = estado->terminou;
            erro = estado->erro;
            // A result handed over is taken, whatever the clock says.
            const auto agora = Relogio::now();
            if (!terminou && !estado->entregue
                && (agora - estado->ultimoSinal > limite || (pararPedido && agora - pararEm > graca))) {
                estado->abandonado = true;
                estado->parar = true;
                calado = true;
            }
        }
        for (const QString &t : textos)
            p->setText(t);
        if (pos)
            p->setPosition(*pos);
        // A finished worker is handled before silence, so its result or error always wins.
        if (terminou) {
            if (erro) {
                // After a stop request, any failure of the work is reported as an interruption
                // instead of its own error.
                if (pararPedido)
                    throw base::Interrompido();
                std::rethrow_exception(erro);
            }
            return;
        }
        if (calado) {
            // The worker is left running with parar set; only the flag and this exception record
            // it.
            g_abandonada = true;
            if (pararPedido)
                throw base::Interrompido();
            throw MotorSemResposta(embutido);
        }
        // The stop request is taken only once; parar is what the worker sees through pararPedido.
        if (!pararPedido && p->stopRequested()) {
            pararPedido = true;
            pararEm = Relogio::now();
            estado->parar = true;
        }
    }
}

}  // namespace db
