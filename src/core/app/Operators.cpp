#include "app/Operators.h"

#include "domain/Win1252.h"

namespace app {
namespace {

constexpr int kA = 3, kB = 125, kC = 2;

int offsetAt(qsizetype position)
{
    const int i = int(position);
    return (i % 2 ? kA * i : kC * i) + kB;
}

QString shift(const QString &text, int direction)
{
    QByteArray bytes = win1252::encode(text);
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const int v = static_cast<unsigned char>(bytes[k]) + direction * offsetAt(k + 1);
        bytes[k] = static_cast<char>(((v % 256) + 256) % 256);
    }
    return win1252::decode(bytes);
}

}  // namespace

QString CifrarSenha(const QString &plain) { return shift(plain, +1); }
QString DecifrarSenha(const QString &scrambled) { return shift(scrambled, -1); }

}  // namespace app
