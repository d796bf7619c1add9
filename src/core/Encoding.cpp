/*
 * Converts between Windows-1252 bytes and text, and decodes a file that may be either encoding.
 * Bytes 0x80 to 0x9F go through a 32-entry table and every other byte is its own code point, so
 * encoding searches that same table backwards. decodeText tries strict UTF-8 first and falls back
 * to Windows-1252 when the UTF-8 is invalid.
 */
#include "core/Encoding.h"

#include <QStringDecoder>

#include <array>

namespace torvex {

namespace {

// Code points of the bytes 0x80 to 0x9F; every other byte is its own code point.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Byte 0x41 gives U+0041, byte 0xE9 gives U+00E9; only 0x80 to 0x9F go through the table.
        text.append(b >= 0x80 && b <= 0x9F ? QChar(kHigh1252[b - 0x80]) : QChar(b));
    }
    return text;
}

QByteArray encodeWindows1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // ASCII and U+00A0 to U+00FF map to the byte of the same value; anything else is looked up
        // among the 32 table entries.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(static_cast<char>(u));
            continue;
        }
        // A character found neither above nor in the table, such as U+4E2D, becomes "?".
        char out = '?';
        for (std::size_t i = 0; i < kHigh1252.size(); ++i) {
            if (kHigh1252[i] == u) {
                out = static_cast<char>(0x80 + i);
                break;
            }
        }
        bytes.append(out);
    }
    return bytes;
}

QString decodeText(const QByteArray& bytes, bool* isUtf8, bool* hadBom)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = bom ? bytes.mid(3) : bytes;
    // Stateless, so one call decodes the whole body and hasError reports any invalid sequence in
    // it.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(body);
    const bool valid = !utf8.hasError();
    if (isUtf8)
        *isUtf8 = valid;
    // A BOM is reported only when the rest decoded as UTF-8.
    if (hadBom)
        *hadBom = valid && bom;
    // The fallback decodes the full input, including any leading BOM bytes.
    return valid ? text : decodeWindows1252(bytes);
}

} // namespace torvex
