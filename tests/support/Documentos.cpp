/*
 * Finds valid patient document numbers by brute force. Each function appends every possible check
 * suffix in ascending order and returns the first one the domain validators accept, or an empty
 * string if none is accepted.
 */
#include "support/Documentos.h"

#include "core/domain/ValueRules.h"

QString CnsComPrefixo(const QString &onzeDigitos)
{
    for (int s = 0; s < 10000; ++s) {
        const QString c = onzeDigitos + QStringLiteral("%1").arg(s, 4, 10, QLatin1Char('0'));
        if (domain::CnsValido(c))
            return c;
    }
    return {};
}

QString CnsProvisorio(const QString &quatorzeDigitos)
{
    for (int d = 0; d < 10; ++d)
        if (domain::CnsValido(quatorzeDigitos + QString::number(d)))
            return quatorzeDigitos + QString::number(d);
    return {};
}

QString CpfComPrefixo(const QString &noveDigitos)
{
    for (int d = 0; d < 100; ++d) {
        const QString c = noveDigitos + QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
        if (domain::CpfValido(c))
            return c;
    }
    return {};
}

// For example, i = 0 gives the prefix "10000000001"; each i gives a distinct prefix.
QString CnsDeTeste(int i) { return CnsComPrefixo(QStringLiteral("1%1").arg(i + 1, 10, 10, QLatin1Char('0'))); }

// For example, i = 0 gives the nine-digit prefix 123456000.
QString CpfDeTeste(int i) { return CpfComPrefixo(QStringLiteral("%1").arg(123456000 + i, 9, 10, QLatin1Char('0'))); }
