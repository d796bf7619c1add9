#include "core/Numbers.h"

#include "core/Helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace torvex {

namespace {

struct Pattern {
    QStringView prefix;
    QStringView suffix;
    int minIntegerDigits = 0; // "0" placeholders before the point
    bool point = false;
    int fixedDecimals = 0;    // "0" placeholders after the point
    int decimals = 0;         // all placeholders after the point
};

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

Pattern parsePattern(const QString& formato)
{
    Pattern p;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < formato.size(); ++i) {
        if (isPlaceholder(formato[i]) || formato[i] == u'.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        p.prefix = formato;
        return p;
    }
    p.prefix = QStringView(formato).left(first);
    p.suffix = QStringView(formato).mid(last + 1);
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = formato[i];
        if (c == u'.') {
            p.point = true;
        } else if (isPlaceholder(c)) {
            if (!p.point) {
                p.minIntegerDigits += c == u'0' ? 1 : 0;
            } else {
                ++p.decimals;
                if (c == u'0')
                    p.fixedDecimals = p.decimals; // "0" after "#" makes those fixed too
            }
        }
    }
    return p;
}

// Digits of a number laid out around its point, in a fixed buffer: the live view formats
// thousands of readings a second, and building them a character at a time in strings cost
// more than the rest of decoding a frame.
struct Cifre {
    static constexpr int Massimo = 400; // 309 integer digits of the largest double, decimals
    char integer[Massimo];               // without leading zeros, maybe empty
    int nInteger = 0;
    char fraction[Massimo];
    int nFraction = 0;
};

// |value| rounded half away from zero to `decimals` decimals, on its 15-significant-digit
// decimal form: the integer digits (no leading zeros, maybe empty) and exactly `decimals`
// fraction digits.
void roundedDigits(double magnitude, int decimals, Cifre* out)
{
    // d0.d1...d14 e exponent: the 15 significant digits, correctly rounded, as printf writes them.
    char buf[40];
    const auto fine = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14).ptr;
    char digits[Cifre::Massimo + 2];
    int n = 0;
    int exponent = 0;
    for (const char* c = buf; c < fine; ++c) {
        if (*c >= '0' && *c <= '9') {
            digits[n++] = *c;
        } else if (*c == 'e') {
            std::from_chars(c + (c[1] == '+' ? 2 : 1), fine, exponent);
            break;
        }
    }
    // digits d0 d1 ... stand for d0.d1... x 10^exponent; the point lies after pointAt digits.
    int pointAt = exponent + 1;
    const int keep = pointAt + decimals;
    if (keep < 0) {
        n = 0;
    } else if (keep < n) {
        const bool up = digits[keep] >= '5';
        n = keep;
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                std::memmove(digits + 1, digits, size_t(n));
                digits[0] = '1';
                ++n;
                ++pointAt;
            }
        }
    }
    // Lay the kept digits out around the point: zeros before them when the point lies to
    // their left, zeros after them up to the decimals asked.
    const int lead = pointAt < 0 ? -pointAt : 0;
    if (pointAt < 0)
        pointAt = 0;
    auto cifra = [&](int i) { return i < lead || i - lead >= n ? '0' : digits[i - lead]; };
    out->nInteger = 0;
    for (int i = 0; i < pointAt; ++i) {
        const char c = cifra(i);
        if (out->nInteger > 0 || c != '0')
            out->integer[out->nInteger++] = c;
    }
    out->nFraction = decimals;
    for (int i = 0; i < decimals; ++i)
        out->fraction[i] = cifra(pointAt + i);
}

} // namespace

QString TestoIntervallo(const QString& basso, const QString& alto)
{
    return basso + QStringLiteral(" - ") + alto;
}

QString TestoIntervallo(double basso, double alto, const QString& formato)
{
    return TestoIntervallo(formatNumber(basso, formato), formatNumber(alto, formato));
}

QString formatNumber(double value, const QString& formato)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (formato.isEmpty())
        return QString::number(value, 'g', 15);

    const Pattern p = parsePattern(formato);
    // Decimals past what a double's 15 significant digits reach are zeros: the buffer holds
    // fewer, and the fixed ones beyond it are written as zeros at the end.
    const int decimali = std::min(p.decimals, Cifre::Massimo - 1);
    Cifre c;
    const double magnitude = std::fabs(value);
    if (magnitude < 1e15 && magnitude == std::floor(magnitude)) {
        // A whole number of at most 15 digits needs no rounding: the live readings are such
        // numbers, formatted by the thousand every second.
        const qint64 m = qint64(magnitude);
        if (m != 0)
            c.nInteger = int(std::to_chars(c.integer, c.integer + sizeof c.integer, m).ptr - c.integer);
        c.nFraction = decimali;
        std::fill_n(c.fraction, decimali, '0');
    } else {
        roundedDigits(magnitude, decimali, &c);
    }
    const bool zero = std::all_of(c.integer, c.integer + c.nInteger, [](char d) { return d == '0'; })
        && std::all_of(c.fraction, c.fraction + c.nFraction, [](char d) { return d == '0'; });

    while (c.nFraction > p.fixedDecimals && c.fraction[c.nFraction - 1] == '0')
        --c.nFraction;

    // sign, zeros to the least integer digits, the digits, the point and the decimals
    const int zeri = std::max(0, p.minIntegerDigits - c.nInteger);
    QString out;
    out.reserve(p.prefix.size() + 1 + zeri + c.nInteger + 1 + c.nFraction + p.suffix.size());
    out += p.prefix;
    if (value < 0 && !zero)
        out += u'-';
    if (zeri > 0)
        out += QString(zeri, u'0');
    out += QLatin1String(c.integer, c.nInteger);
    if (p.point) {
        out += u'.';
        out += QLatin1String(c.fraction, c.nFraction);
        if (p.fixedDecimals > decimali)
            out += QString(p.fixedDecimals - decimali, u'0');
    }
    out += p.suffix;
    return out;
}

qint64 toInteger(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double limit = 9.2233720368547748e18; // 2^63, the first value out of range
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    double whole = std::round(value); // halves away from zero ...
    if (std::fabs(value - std::trunc(value)) == 0.5)
        whole = 2.0 * std::round(value / 2.0); // ... except exact halves, which go to even
    return static_cast<qint64>(whole);
}

} // namespace torvex

namespace torvex {

bool isNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    auto digits = [&](auto accept) {
        const qsizetype start = i;
        while (i < t.size() && accept(t[i]))
            ++i;
        return i - start;
    };
    auto decimal = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (t.startsWith(u"&H", Qt::CaseInsensitive)) {
        i = 2;
        const auto hex = [](QChar c) { return (c >= u'0' && c <= u'9') || (c.toUpper() >= u'A' && c.toUpper() <= u'F'); };
        return digits(hex) > 0 && i == t.size();
    }
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype mantissa = digits(decimal);
    if (i < t.size() && (t[i] == u'.' || t[i] == u','))
        ++i, mantissa += digits(decimal);
    if (mantissa == 0)
        return false;
    if (i < t.size() && QStringLiteral("EeDd").contains(t[i])) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        if (digits(decimal) == 0)
            return false;
    }
    return i == t.size();
}


namespace {
// A plain decimal between blanks: optional sign, digits, optional point and digits, with at
// least one digit. Anything else (exponents, "&H", a comma, inner blanks) is left to the
// general reading, so both paths give the same value.
template <typename Char>
std::optional<double> DecimaleSemplice(const Char* dati, qsizetype n)
{
    qsizetype i = 0;
    while (i < n && dati[i] == Char(' '))
        ++i;
    while (n > i && dati[n - 1] == Char(' '))
        --n;
    if (i == n || n - i > 64)
        return std::nullopt;
    char testo[64];
    qsizetype k = 0;
    qsizetype cifre = 0;
    bool punto = false;
    for (qsizetype j = i; j < n; ++j) {
        const auto c = dati[j];
        if (c >= Char('0') && c <= Char('9')) {
            ++cifre;
        } else if (c == Char('.') && !punto) {
            punto = true;
        } else if ((c == Char('-') || c == Char('+')) && j == i) {
        } else {
            return std::nullopt;
        }
        testo[k++] = char(c);
    }
    if (cifre == 0)
        return std::nullopt;
    const char* inizio = testo[0] == '+' ? testo + 1 : testo;
    double v = 0;
    const auto r = std::from_chars(inizio, testo + k, v);
    if (r.ec != std::errc() || r.ptr != testo + k)
        return std::nullopt; // out of range: let the general reading decide
    return v;
}
} // namespace

std::optional<double> LeggoNumero(QStringView text)
{
    if (auto v = DecimaleSemplice(text.utf16(), text.size()))
        return v;
    const QString t = text.toString();
    if (!isNumber(t))
        return std::nullopt;
    return ConvertoNumero(t);
}

std::optional<double> LeggoNumero(QByteArrayView latin1)
{
    if (auto v = DecimaleSemplice(latin1.data(), latin1.size()))
        return v;
    return LeggoNumero(QString::fromLatin1(latin1));
}

} // namespace torvex
