#pragma once

#include <QString>

// Patient documents for fixtures and generated data, made valid by their
// check digits.

// The first valid CNS that begins with these eleven digits (a definitive
// card: the holder's number, then its check part); empty when none does.
QString CnsComPrefixo(const QString &onzeDigitos);

// A provisional CNS (first digit 7, 8 or 9): the fourteen digits and the
// digit that closes the weighted sum; empty when none does.
QString CnsProvisorio(const QString &quatorzeDigitos);

// The valid CPF with these nine digits.
QString CpfComPrefixo(const QString &noveDigitos);

// The i-th of a fixed series, for tests that need a few distinct patients.
QString CnsDeTeste(int i);
QString CpfDeTeste(int i);
