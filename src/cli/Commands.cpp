/*
 * Shared plumbing for the commands: process-wide text streams on stdout and stderr, the
 * outcome-to-exit-code mapping, and a percentage line drawn only on a terminal once a total is
 * known.
 */
#include "cli/Commands.h"

#include <cstdio>
#include <unistd.h>

namespace cli {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int codigoSaida(const base::Resultado &r)
{
    switch (r.situacao) {
    case base::Situacao::Concluido: return Done;
    case base::Situacao::Recusado: return Refused;
    case base::Situacao::Falhou: break;
    }
    return Failure;
}

CliProgress::CliProgress() : m_tty(isatty(2)) {}

CliProgress::~CliProgress()
{
    if (m_tty && m_total > 0)
        std::fprintf(stderr, "\r    \r");
}

void CliProgress::setPosition(qint64 position)
{
    // Position 250 of 1000 prints "\r 25%", overwriting the previous value in place.
    if (m_tty && m_total > 0)
        std::fprintf(stderr, "\r%3lld%%", static_cast<long long>(position * 100 / m_total));
}

}  // namespace cli
