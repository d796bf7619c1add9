#pragma once
// Text files of the old program are Windows-1252; files written since may be UTF-8.
#include <QByteArray>
#include <QString>

namespace torvex {

// bytes decoded as UTF-8 when they are valid UTF-8 (an initial BOM is dropped and
// reported), otherwise as Windows-1252. isUtf8/hadBom, when given, say which.
QString decodeText(const QByteArray& bytes, bool* isUtf8 = nullptr, bool* hadBom = nullptr);

// Windows-1252, every byte mapped (the five unassigned ones to U+0081, U+008D, U+008F,
// U+0090, U+009D), so decoding and encoding back gives the same bytes.
QString decodeWindows1252(const QByteArray& bytes);
// Characters Windows-1252 cannot hold are written as "?".
QByteArray encodeWindows1252(const QString& text);

} // namespace torvex
