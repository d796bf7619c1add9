#include "support/Printers.h"

#include <cstdio>
#include <ostream>

void PrintTo(const QString& text, std::ostream* os)
{
    // Frames end in a carriage return and texts may hold line ends: those are shown escaped, so
    // the message stays on its lines and says what the text really holds.
    *os << '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': *os << "\\\""; break;
        case '\\': *os << "\\\\"; break;
        case '\n': *os << "\\n"; break;
        case '\r': *os << "\\r"; break;
        case '\t': *os << "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
                *os << hex;
            } else {
                *os << c;
            }
        }
    }
    *os << '"';
}
