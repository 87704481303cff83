#pragma once

#include <QString>
#include <exception>

namespace base {

// SIGINT and SIGTERM ask the running work to stop instead of ending the
// process on the spot: every Progress answers stopRequested() once one has
// come, the work rolls back, and the program ends in order. A second signal
// ends the process at once, with the same exit status. Called first thing in
// main, before any other thread exists: the signals are blocked in every
// thread and taken by one of their own (a child process the program starts
// must unblock them).
void InstalarTratadorDeSinais();

// The first signal received (SIGINT or SIGTERM); 0 while none.
int SinalRecebido();

// The exit status of a program ended by that signal: 130 or 143.
inline int CodigoSaidaDoSinal(int sinal) { return 128 + sinal; }

// Read end of a pipe that gets one byte per signal, for an event loop to
// watch; -1 before the handlers are installed.
int DescritorDeSinais();

// Thrown by work that stopped on request; whatever it had done is rolled back.
class Interrompido : public std::exception {
public:
    const char *what() const noexcept override { return "Operação interrompida: nada foi gravado."; }
    static QString texto() { return QStringLiteral("Operação interrompida: nada foi gravado."); }
};

}  // namespace base
