#pragma once

#include <QString>

namespace app {

// The operator every new database starts with, holding the right "TUDO".
inline const QString kUsuarioMestre = QStringLiteral("QUIRAL");
inline const QString kSenhaMestrePadrao = QStringLiteral("Q");

// Character-shift scrambling: position i (1-based) moves by a*i+b when odd and
// c*i+b when even, modulo 256. With a=3, b=125, c=2 the first six positions
// shift by 128..140, so the characters a password or a control number can
// hold (0x21..0x60) land on printable Windows-1252 letters (0xA1..0xEC):
// never a blank or a control, so the stored value survives trimming.
QString CifrarSenha(const QString &plain);
QString DecifrarSenha(const QString &scrambled);

}  // namespace app
