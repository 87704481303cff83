/*
 * Converts between bytes and text in Windows-1252, one byte per UTF-16 unit each way. Only
 * 0x80..0x9F go through kHigh; all other bytes map to the code point of the same value.
 */
#include "core/base/Win1252.h"

#include <array>

namespace win1252 {
namespace {

// 0x80..0x9F; undefined positions keep the C1 control of the same value.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// The output has exactly `size` characters, for example 0x80 → U+20AC and 0xE9 → U+00E9.
QString decode(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        dst[i] = QChar(b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

// A linear search over the 32 table entries; U+0081 gives 0x81, but U+0080 gives -1 because slot 0
// holds U+20AC.
int byteOf(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == ch)
            return 0x80 + i;
    return -1;
}

QByteArray encode(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    const QChar *src = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = src[i].unicode();
        // Works per UTF-16 unit, so a character outside the BMP becomes two '?' and the output
        // length equals text.size().
        const int b = ch < 0x80 ? ch : byteOf(ch);
        dst[i] = static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

}  // namespace win1252
