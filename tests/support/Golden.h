#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Golden files: expected output kept byte for byte in tests/data.
//
// Compares `obtido` with the file `nome` there. Answers the empty text when
// they are equal; otherwise where they first differ (offset, line and column,
// both bytes, and the two lines) and how to regenerate the file: run the test
// again with QUIRAL_REGENERATE_GOLDEN=1, which writes `obtido` over the file
// (and still fails, so a regeneration is never mistaken for a pass).
QString CompararComDourado(const QByteArray &obtido, const QString &nome);

// The lines of a file, each of which must end with CR LF (the line ends
// removed); empty when one does not.
QList<QByteArray> LinhasCrLf(const QByteArray &arquivo);
