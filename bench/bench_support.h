#pragma once

// Pieces every benchmark shares: output, a progress counter, goal reporting
// and the peak-memory child process. The scratch installation (TestHome) and
// the work folder (PastaDeTrabalho) come from the tests' support library.

#include "support/TestHome.h"

#include "core/base/Notifier.h"

#include <QString>
#include <QStringList>

namespace bench {

// One line on stdout, flushed at once.
void linha(const QString &s);
QString seg(double s);
double razao(double x, double piso);
// Prints "GOAL MISSED: qual" when the goal was not reached.
void objetivo(bool atingido, const QString &qual);

// Counts what an import reports, to show that progress is throttled.
struct ContaProgresso : base::Progress {
    qint64 total = 0, posicoes = 0, textos = 0;
    void setTotal(qint64 t) override { total = t; }
    void setPosition(qint64) override { ++posicoes; }
    void setText(const QString &) override { ++textos; }
};

// ---- peak memory -------------------------------------------------------------
// The parent starts this same program with arguments of its own; the child
// prepares, calls ZerarPico(), runs the import and reports with
// InformarPico(). The parent reads the report with medirPico().

qint64 statusKb(const char *chave);  // a "VmXxx:" figure of /proc/self/status

struct InicioPico {
    qint64 antesKb = -1;
    bool zerado = false;
};
// Resets the process's high-water mark to what it holds now.
InicioPico ZerarPico();
void InformarPico(const InicioPico &inicio, bool concluida);

struct Pico {
    double mib = -1;  // -1 when the child's import failed
    double antesMib = -1;
    bool zerado = false;
};
Pico medirPico(const QStringList &argumentos);

}  // namespace bench
