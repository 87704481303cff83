#include "core/base/Interrupcao.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace base {
namespace {

std::atomic<int> g_sinal{0};
int g_pipe[2] = {-1, -1};

// The signals are blocked in every thread and taken here, one at a time: no
// system call of the program or of the database engine is ever interrupted
// by them, and no handler of a library gets to act on them.
void esperarSinais(sigset_t conjunto)
{
    for (;;) {
        int sinal = 0;
        if (sigwait(&conjunto, &sinal) != 0)
            continue;
        int esperado = 0;
        if (!g_sinal.compare_exchange_strong(esperado, sinal))
            _exit(CodigoSaidaDoSinal(esperado));  // asked twice: end now
        if (g_pipe[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
        }
    }
}

}  // namespace

void InstalarTratadorDeSinais()
{
    if (g_pipe[0] >= 0)
        return;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    // A signal this process was started ignoring (a background job's SIGINT,
    // nohup) stays ignored.
    sigset_t conjunto;
    sigemptyset(&conjunto);
    for (int sinal : {SIGINT, SIGTERM}) {
        struct sigaction antes = {};
        if (sigaction(sinal, nullptr, &antes) == 0 && antes.sa_handler != SIG_IGN)
            sigaddset(&conjunto, sinal);
    }
    // Threads started from here on inherit the mask.
    pthread_sigmask(SIG_BLOCK, &conjunto, nullptr);
    std::thread(esperarSinais, conjunto).detach();
}

int SinalRecebido() { return g_sinal.load(); }

int DescritorDeSinais() { return g_pipe[0]; }

}  // namespace base
