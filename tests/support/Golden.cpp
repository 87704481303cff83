/*
 * Compares output with expected files under tests/data, or under the folder named by
 * QUIRAL_TEST_DATA, and turns the first difference into a readable message. When
 * QUIRAL_REGENERATE_GOLDEN is 1, the output overwrites the file and a non-empty message is still
 * returned. LinhasCrLf splits output that must use CR LF endings on every line.
 */
#include "support/Golden.h"

#include <QFile>

namespace {

QString caminhoDourado(const QString &nome)
{
    const QString pasta = qEnvironmentVariable("QUIRAL_TEST_DATA");
    return (pasta.isEmpty() ? QStringLiteral("tests/data") : pasta) + u'/' + nome;
}

QString byteLegivel(const QByteArray &b, qsizetype i)
{
    if (i >= b.size())
        return QStringLiteral("end of file");
    const uchar c = uchar(b[i]);
    // Only printable ASCII gets a character after the hex, as in 0x41 'A'; other bytes show the
    // hex alone.
    const QString texto = c >= 0x20 && c < 0x7f ? QStringLiteral(" '%1'").arg(QChar(c)) : QString();
    return QStringLiteral("0x%1%2").arg(c, 2, 16, QLatin1Char('0')).arg(texto);
}

QString linhaEm(const QByteArray &b, qsizetype i)
{
    // Finds the line start one past the previous newline; an i beyond the end is clamped, so the
    // last line is shown.
    const qsizetype inicio = i <= 0 ? 0 : b.lastIndexOf('\n', qMin(i, b.size()) - 1) + 1;
    qsizetype fim = b.indexOf('\n', inicio);
    if (fim < 0)
        fim = b.size();
    // Lines are cut to 200 bytes and read as Latin-1, so every byte maps to one character.
    return QString::fromLatin1(b.mid(inicio, qMin<qsizetype>(fim - inicio, 200)));
}

}  // namespace

QString CompararComDourado(const QByteArray &obtido, const QString &nome)
{
    const QString caminho = caminhoDourado(nome);
    // Only the value 1 regenerates the file.
    if (qEnvironmentVariableIntValue("QUIRAL_REGENERATE_GOLDEN") == 1) {
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(obtido) != obtido.size())
            return QStringLiteral("could not write %1").arg(caminho);
        return QStringLiteral("%1 regenerated: review it with git diff, then run the test without "
                              "QUIRAL_REGENERATE_GOLDEN")
            .arg(caminho);
    }
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("missing golden file %1 (run the test with QUIRAL_REGENERATE_GOLDEN=1 to write it)")
            .arg(caminho);
    const QByteArray esperado = f.readAll();
    if (esperado == obtido)
        return {};
    qsizetype i = 0;
    // Stops i at the first differing byte, or at the shorter length when one content is a prefix
    // of the other.
    while (i < esperado.size() && i < obtido.size() && esperado[i] == obtido[i])
        ++i;
    const qsizetype linha = esperado.left(i).count('\n') + 1;
    const qsizetype coluna = i - (esperado.lastIndexOf('\n', i - 1) + 1) + 1;
    return QStringLiteral("%1 differs at byte %2 (line %3, column %4): expected %5, got %6\n"
                          "  expected line: %7\n  got line:      %8\n"
                          "(%9 bytes expected, %10 got; if the new output is right, run the test again with "
                          "QUIRAL_REGENERATE_GOLDEN=1 and review the file with git diff)")
        .arg(nome)
        .arg(i)
        .arg(linha)
        .arg(coluna)
        .arg(byteLegivel(esperado, i), byteLegivel(obtido, i), linhaEm(esperado, i), linhaEm(obtido, i))
        .arg(esperado.size())
        .arg(obtido.size());
}

QList<QByteArray> LinhasCrLf(const QByteArray &arquivo)
{
    // Splitting a file that ends in CR LF leaves a final empty piece, which is removed; a
    // non-empty last piece means the last line lacks its ending.
    QList<QByteArray> out = arquivo.split('\n');
    if (out.isEmpty() || !out.takeLast().isEmpty())
        return {};
    for (QByteArray &l : out) {
        if (!l.endsWith('\r'))
            return {};
        l.chop(1);
    }
    return out;
}
