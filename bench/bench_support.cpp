/*
 * Shared benchmark helpers: flushed stdout lines, number formatting, goal reporting, and a
 * peak-memory exchange between two processes. The child calls ZerarPico before its measured work
 * and InformarPico after it. That writes one "PEAK" line with VmHWM, the starting VmRSS, a reset
 * flag and a success flag, the figures in kB. medirPico, in the parent, reruns this same
 * executable with the given arguments, parses that line into MiB and echoes every other non-empty
 * child line with a "child:" prefix.
 */
#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <variant>

namespace bench {

void linha(const QString &s)
{
    std::printf("%s\n", qPrintable(s));
    std::fflush(stdout);
}

QString seg(double s) { return QString::number(s, 'f', 2); }

// A floor of zero or below gives 0 instead of a division; a floor run that threw leaves piso at 0,
// so its ratio prints as 0.00.
double razao(double x, double piso) { return piso > 0 ? x / piso : 0; }

void objetivo(bool atingido, const QString &qual)
{
    if (!atingido)
        linha(QStringLiteral("GOAL MISSED: ") + qual);
}

qint64 statusKb(const char *chave)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(chave))
            return l.mid(qsizetype(std::strlen(chave))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

InicioPico ZerarPico()
{
    InicioPico i;
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    i.zerado = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    i.antesKb = statusKb("VmRSS:");
    return i;
}

void InformarPico(const InicioPico &inicio, bool concluida)
{
    std::printf("PEAK %lld %lld %d %d\n", statusKb("VmHWM:"), inicio.antesKb, inicio.zerado ? 1 : 0, concluida ? 1 : 0);
    std::fflush(stdout);
}

Pico medirPico(const QStringList &argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), argumentos);
    p.waitForFinished(-1);
    Pico pico;
    for (const QByteArray &l : p.readAllStandardOutput().split('\n')) {
        if (l.startsWith("PEAK ")) {
            const QList<QByteArray> v = l.split(' ');
            pico.mib = v.value(1).toLongLong() / 1024.0;
            pico.antesMib = v.value(2).toLongLong() / 1024.0;
            pico.zerado = v.value(3) == "1";
            // A child that reported a failed import keeps its starting figure and reset flag, but
            // its peak becomes -1, which the caller prints as failed.
            if (v.value(4) != "1")
                pico.mib = -1;
        } else if (!l.isEmpty()) {
            linha(QStringLiteral("  child: ") + QString::fromLocal8Bit(l));
        }
    }
    return pico;
}

}  // namespace bench
