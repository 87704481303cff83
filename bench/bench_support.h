#pragma once

// Pieces every import benchmark shares: output, a fresh database, a progress
// counter, goal reporting and the peak-memory child process.

#include "core/app/DataModule.h"
#include "core/base/Notifier.h"
#include "core/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace bench {

// One line on stdout, flushed at once.
void linha(const QString &s);
QString seg(double s);
double razao(double x, double piso);
// Prints "GOAL MISSED: qual" when the goal was not reached.
void objetivo(bool atingido, const QString &qual);

// The arguments every benchmark takes, "[work-folder [scale]]": the folder is
// emptied first and kept afterwards; without one (or with an empty one, which
// would name the current folder), a temporary folder is used and removed.
class PastaDeTrabalho {
public:
    explicit PastaDeTrabalho(const QStringList &args);
    ~PastaDeTrabalho();
    PastaDeTrabalho(const PastaDeTrabalho &) = delete;
    PastaDeTrabalho &operator=(const PastaDeTrabalho &) = delete;

    QString base;
    double escala = 1.0;

private:
    std::unique_ptr<QTemporaryDir> m_temporaria;
};

// A fresh installation home with a current database, as the program makes it.
struct Instalacao {
    Instalacao(const QString &pasta, const QString &mes);
    ~Instalacao();
    db::Connection &db() { return dm->connection(); }
    qint64 contar(const QString &tabela);

    QString caminho;
    base::RecordingNotifier notifier;
    std::unique_ptr<app::DmPrincipal> dm;
};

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
