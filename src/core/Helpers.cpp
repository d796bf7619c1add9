/*
 * Reads numbers and hexadecimal texts typed in the old reader's way, checks and makes files and
 * folders through QFileInfo and QDir, and trims, searches, pads and classifies short texts.
 * ConvertoNumero is the one number reader: it skips blanks, turns a leading "&H" over to readHex,
 * and otherwise rebuilds the number in plain C form for from_chars. ConvertoHex and HexInCarattere
 * reuse it by putting "&H" before their text. No function keeps state between calls.
 */
#include "core/Helpers.h"

#include "core/Numbers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace torvex {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

int hexDigitValue(QChar c)
{
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

// Hexadecimal digits from position i: up to 4 digits are a signed 16-bit value, more a
// signed 32-bit one, as the old reader typed them.
double readHex(const QString& s, qsizetype i)
{
    // The value is kept in 32 bits, so a ninth digit shifts the first one out; "FFFF" has 4 digits
    // and gives -1, while "10000" has 5 and gives 65536.
    quint32 value = 0;
    int digits = 0;
    for (; i < s.size(); ++i) {
        // Blanks between digits are skipped, so "&H1 F" reads as 0x1F; with no digits at all the
        // value is 0.
        if (isBlank(s[i]))
            continue;
        const int d = hexDigitValue(s[i]);
        if (d < 0)
            break;
        value = (value << 4) | static_cast<quint32>(d);
        ++digits;
    }
    if (digits <= 4)
        return static_cast<qint16>(static_cast<quint16>(value));
    return static_cast<qint32>(value);
}

} // namespace

double ConvertoNumero(const QString& text)
{
    QString s = text;
    // Only the first comma becomes a point; a second one is neither digit nor first point, so it
    // ends the number: "1,5,2" reads 1.5.
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0)
        s[comma] = u'.';

    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && isBlank(s[i]))
            ++i;
    };
    skipBlanks();
    if (i + 1 < s.size() && s[i] == u'&' && (s[i + 1] == u'H' || s[i + 1] == u'h'))
        return readHex(s, i + 2);

    // Collect the number in plain C form and let from_chars read it.
    std::string number;
    // Blanks after the sign are skipped by the loop below, so "- 12" gives "-12".
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        number += static_cast<char>(s[i++].unicode());
    bool point = false;
    bool mantissaDigits = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isBlank(c))
            continue;
        if (isAsciiDigit(c)) {
            number += static_cast<char>(c.unicode());
            mantissaDigits = true;
        } else if (c == u'.' && !point) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or "." never reaches from_chars and gives 0.
    if (!mantissaDigits)
        return 0.0;
    // The exponent is kept only when it has digits: "1D3" gives 1000, while "2E" and "2E+" give 2.
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e' || s[i] == u'D' || s[i] == u'd')) {
        std::string exponent = "e";
        qsizetype j = i + 1;
        while (j < s.size() && isBlank(s[j]))
            ++j;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
            exponent += static_cast<char>(s[j++].unicode());
        bool expDigits = false;
        for (; j < s.size(); ++j) {
            if (isBlank(s[j]))
                continue;
            if (!isAsciiDigit(s[j]))
                break;
            exponent += static_cast<char>(s[j].unicode());
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    // from_chars reads "." whatever the process locale: strtod follows LC_NUMERIC, which the
    // toolkit sets from the environment, and with an Italian one read "12.5" as 12.
    const char* inizio = number.c_str() + (number.front() == '+' ? 1 : 0);
    double value = 0.0;
    // from_chars takes no leading "+", so that sign is stepped over above; a value out of a
    // double's range fails here and gives 0.
    if (std::from_chars(inizio, number.c_str() + number.size(), value).ec != std::errc())
        return 0.0;
    return std::isfinite(value) ? value : 0.0;
}

bool EsisteFile(const QString& path, int attributes)
{
    if (path.trimmed().isEmpty())
        return false;
    const bool folders = (attributes & AttributoCartella) != 0;
    QString dir;
    QString name;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash >= 0) {
        dir = path.left(slash + 1);
        name = path.mid(slash + 1);
    } else {
        dir = QStringLiteral(".");
        name = path;
    }
    if (name.isEmpty())
        name = QStringLiteral("*"); // "folder/" searches the folder's entries
    // Wildcards are matched only in the last name; a pattern in the folder part gives false.
    if (dir.contains(u'*') || dir.contains(u'?'))
        return false;

    // With no wildcard the path is looked up directly, so a folder counts only when
    // AttributoCartella is set.
    if (!name.contains(u'*') && !name.contains(u'?')) {
        const QFileInfo info(path);
        if (!info.exists() || info.isHidden())
            return false;
        return info.isFile() || (folders && info.isDir());
    }
    // QDir::Hidden is not among the filters, so hidden entries never match.
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (folders)
        filters |= QDir::Dirs;
    const QDir d(dir);
    if (!d.exists())
        return false;
    return !d.entryList({name}, filters).isEmpty();
}

int CercoInLista(const QString& text, const QStringList& list)
{
    const QString wanted = text.trimmed();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool CreoCartella(const QString& path)
{
    const QString p = path.trimmed();
    if (p.size() <= 1) // the root folder (or nothing)
        return true;
    // chopped(1) drops the trailing "/": for "a/b/" it checks "a/b".
    if (QFileInfo(p.chopped(1)).isDir())
        return true;
    // Levels end at each "/" after the first character (a leading "/" is the root).
    for (qsizetype at = p.indexOf(u'/', 1); at > 0; at = p.indexOf(u'/', at + 1)) {
        // For "/a/b/" the levels are "/a" and "/a/b"; for "a/b" only "a" is made.
        const QString level = p.left(at);
        const QFileInfo info(level);
        if (info.isDir())
            continue;
        // A level taken by a file, or a mkdir that fails, stops the walk with false.
        if (info.exists() || !QDir().mkdir(level))
            return false;
    }
    return true;
}

QString TolgoSpazi(const QString& text)
{
    qsizetype inizio = 0;
    qsizetype fine = text.size();
    while (inizio < fine && text[inizio] == u' ')
        ++inizio;
    while (fine > inizio && text[fine - 1] == u' ')
        --fine;
    return text.mid(inizio, fine - inizio);
}

QString TolgoAmpersand(const QString& text)
{
    QString t = text;
    return t.remove(u'&');
}

qint32 ConvertoHex(const QString& text)
{
    quint32 result = 0;
    // Each pair is read through ConvertoNumero as "&H" plus two digits, so it stays within 0 to
    // 255 and keeps its sign bit clear. For "1A2B" this gives 0x1A*256+0x2B = 6699. A trailing
    // single digit "A" counts as 0x0A.
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const auto pair = static_cast<qint16>(toInteger(ConvertoNumero(QStringLiteral("&H") + text.mid(i, 2))));
        result = result * 256u + static_cast<quint32>(static_cast<qint32>(pair));
    }
    return static_cast<qint32>(result);
}

QString HexInCarattere(const QString& s)
{
    // A "FFFF" reads as -1 and falls outside the range.
    const double code = ConvertoNumero(QStringLiteral("&H") + s);
    if (code < 0 || code > 255)
        return QStringLiteral(" ");
    return QString(QChar(static_cast<char16_t>(code)));
}

QString AllineoDatiFF(const QString& dati)
{
    const qint64 r = toInteger(static_cast<double>(dati.size()) / 2.0);
    // k is the byte count rounded up to an even number. For "12", r is 1 and k is 2, so the text
    // is padded to 4 characters, "12FF".
    const auto k = 2 * static_cast<qsizetype>(std::floor(static_cast<double>(r) / 2.0 + 0.6));
    return (dati + QString(2 * k, u'F')).left(2 * k);
}

QString DescrizioneTipoEE(const QVariant& valore)
{
    double number = 0.0; // Null counts as 0
    // A value that cannot be read as a number gives "AFTM" at once.
    if (!valore.isNull()) {
        bool ok = false;
        number = valore.toString().trimmed().toDouble(&ok);
        if (!ok)
            return QStringLiteral("AFTM");
    }
    if (number == 1.0)
        return QStringLiteral("S_OEM");
    if (number == 2.0)
        return QStringLiteral("OEM");
    return QStringLiteral("AFTM");
}

int ControlloCodiceIdent(QString& codice)
{
    auto all = [&](char16_t c) {
        return std::all_of(codice.cbegin(), codice.cend(), [c](QChar ch) { return ch == c; });
    };
    // Empty is tested first, because all_of holds on an empty text.
    if (codice.isEmpty() || all(0xFF))
        return 0;
    if (all(u'S'))
        return 1;
    // Positions count from 1. Positions 6 and 7 take digits only, and 9 to 11 take digits or
    // letters. Every other position, those past 11 included, takes letters only.
    for (qsizetype i = 0; i < codice.size(); ++i) {
        const qsizetype p = i + 1;
        const QChar c = codice[i];
        const bool digitPlace = p == 6 || p == 7 || p == 9 || p == 10 || p == 11;
        const bool letterPlace = p != 6 && p != 7;
        const bool allowed = (isAsciiDigit(c) && digitPlace) || (isAsciiLetter(c) && letterPlace);
        if (!allowed)
            return 0;
    }
    // codice is changed only after every character has passed.
    codice = codice.left(11).leftJustified(11, u' ');
    // A short code is blank-padded, so "ABCDE" has a blank at index 5 and gives 0.
    if (!isAsciiDigit(codice[5]) || !isAsciiDigit(codice[6]))
        return 0;
    return codice[7] == u'R' || codice[7] == u'H' ? 2 : 0;
}

} // namespace torvex
