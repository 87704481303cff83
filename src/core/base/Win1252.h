#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252 is the encoding of every file the program exchanges and of the
// database connection. Qt's own codecs depend on ICU and map the five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) inconsistently, so the
// program carries its own table: those bytes decode to the C1 control of the
// same value and encode back, so any byte string survives a round trip.
namespace win1252 {

QString decode(const char *data, qsizetype size);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }

// Characters outside the code page become '?'.
QByteArray encode(const QString &text);

// The byte that encode() would produce for one character, or -1 when the
// character has no Windows-1252 form.
int byteOf(char16_t ch);

}  // namespace win1252
