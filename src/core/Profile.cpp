#include "core/Profile.h"

#include "core/Encoding.h"
#include "core/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QStringTokenizer>

#include <optional>

#include <sys/stat.h>

namespace torvex {

namespace {

// A profile file held as its lines, each with its own line end, so a write changes
// only the lines it must and everything else goes back byte for byte.
struct ProfileText {
    QStringList lines; // each line with its terminator ("\n" or "\r\n"), the last maybe none
    bool utf8 = true;
    bool bom = false;
    QString eol = QStringLiteral("\r\n"); // for lines we add
};

enum class LineKind { Other, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QStringView name;  // section or key name, trimmed
    QStringView value; // entry value, trimmed
};

QStringView withoutTerminator(QStringView line)
{
    if (line.endsWith(u'\n'))
        line.chop(1);
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

// The line end of a line: "\n" or "\r\n". A carriage return with no line feed after it (a
// file cut short just past it) ends nothing: taken for a line end, the line written after it
// would join it, and a section added there would be read as part of that line.
QString terminatorOf(const QString& line)
{
    if (line.endsWith(u"\r\n"))
        return QStringLiteral("\r\n");
    return line.endsWith(u'\n') ? QStringLiteral("\n") : QString();
}

ParsedLine parseLine(QStringView line)
{
    const QStringView t = withoutTerminator(line).trimmed();
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        return {LineKind::Section, (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed(), {}};
    }
    if (t.startsWith(u';'))
        return {};
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0)
        return {};
    return {LineKind::Entry, t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

bool sameName(QStringView a, const QString& b)
{
    return a.compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// The decoded file; nullopt when it exists but cannot be read, empty when missing.
std::optional<QString> readDecoded(const QString& path, bool* exists, bool* utf8, bool* bom)
{
    const QFileInfo info(path);
    *exists = info.isFile();
    if (!*exists)
        return info.exists() ? std::nullopt : std::optional(QString());
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeText(f.readAll(), utf8, bom);
}

std::optional<ProfileText> load(const QString& path, bool* exists)
{
    ProfileText text;
    const std::optional<QString> all = readDecoded(path, exists, &text.utf8, &text.bom);
    if (!all)
        return std::nullopt;
    qsizetype start = 0;
    while (start < all->size()) {
        const qsizetype nl = all->indexOf(u'\n', start);
        const qsizetype end = nl < 0 ? all->size() : nl + 1;
        text.lines.append(all->mid(start, end - start));
        start = end;
    }
    for (const QString& line : text.lines) {
        const QString term = terminatorOf(line);
        if (!term.isEmpty()) {
            text.eol = term;
            break;
        }
    }
    return text;
}

// Index of the section header line, or -1.
qsizetype findSection(const ProfileText& text, const QString& section)
{
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        const ParsedLine p = parseLine(text.lines[i]);
        if (p.kind == LineKind::Section && sameName(p.name, section))
            return i;
    }
    return -1;
}

// One past the last line of the section whose header is at header.
qsizetype sectionEnd(const ProfileText& text, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < text.lines.size() && parseLine(text.lines[i]).kind != LineKind::Section)
        ++i;
    return i;
}

QString cutToBuffer(const QString& value)
{
    if (value.size() <= ProfileValueMaxLength)
        return value;
    QString cut = value.left(ProfileValueMaxLength);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

QString unquoted(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// The value as it goes into its line. A value the reading would give back changed (blanks at
// either end, which it trims, or a quote at both ends, which it takes off) is written between
// double quotes, which the reading removes again, so the value comes back exactly as written;
// the platform's own reader does the same, so the file stays as readable elsewhere.
QString storedValue(const QString& value)
{
    if (QStringView(value).trimmed().size() != value.size() || unquoted(value) != value)
        return u'"' + value + u'"';
    return value;
}

// A line end inside a name or a value would cut its line in two: the rest would become a line
// of its own (another key, or a section header taking the keys after it away from theirs).
bool breaksLine(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

void appendLine(ProfileText& text, qsizetype at, const QString& content)
{
    // A last line without a terminator gets one before anything follows it (a CR left alone
    // by a cut completed to the file's CR LF).
    if (at > 0 && terminatorOf(text.lines[at - 1]).isEmpty()) {
        QString& ultima = text.lines[at - 1];
        ultima += ultima.endsWith(u'\r') && text.eol == u"\r\n" ? QStringLiteral("\n") : text.eol;
    }
    text.lines.insert(at, content + text.eol);
}

bool save(const QString& path, const ProfileText& text)
{
    const QString all = text.lines.join(QString());
    QByteArray bytes;
    if (text.utf8) {
        if (text.bom)
            bytes = "\xEF\xBB\xBF";
        bytes += all.toUtf8();
    } else {
        bytes = encodeWindows1252(all);
    }
    // A program folder installed read-only may still hold writable settings files: no copy can
    // be made beside them, so they are written in place instead.
    return ScrivoFileIntero(path, bytes, true) == SaveResult::Saved;
}

// A missing file, or one that is no plain file, has the empty stamp, size -1.
ProfileIndex::Stamp stampOf(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino),  qint64(st.st_size),
            qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec),
            qint64(st.st_ctim.tv_nsec)};
}

// The decoded text of a file for reading only (empty when missing, nullopt when unreadable).
std::optional<QString> readText(const QString& path)
{
    bool exists = false;
    bool utf8 = true;
    bool bom = false;
    return readDecoded(path, &exists, &utf8, &bom);
}

} // namespace

QString readProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& def)
{
    // A single lookup: scan the text in place rather than building the line list a write
    // needs (repeated lookups of one file go through ProfileIndex).
    const std::optional<QString> all = readText(file);
    if (!all)
        return cutToBuffer(def);
    bool inSection = false;
    for (QStringView line : QStringTokenizer(*all, u'\n')) {
        const ParsedLine p = parseLine(line);
        if (p.kind == LineKind::Section) {
            if (inSection)
                break; // only the first section of that name counts
            inSection = sameName(p.name, section);
        } else if (inSection && p.kind == LineKind::Entry && sameName(p.name, key)) {
            return cutToBuffer(unquoted(p.value.toString()));
        }
    }
    return cutToBuffer(def);
}

QString ProfileIndex::read(const QString& file, const QString& section, const QString& key, const QString& def)
{
    // Taken before the read: a change made while the file is read shows at the next lookup.
    const Stamp stamp = stampOf(file);
    if (!valid_ || file != file_ || stamp != stamp_) {
        valid_ = false;
        sections_.clear();
        const std::optional<QString> all = readText(file);
        if (!all)
            return cutToBuffer(def);
        QHash<QString, QString>* current = nullptr;
        for (QStringView line : QStringTokenizer(*all, u'\n')) {
            const ParsedLine p = parseLine(line);
            if (p.kind == LineKind::Section) {
                const QString name = p.name.toString().toCaseFolded();
                current = sections_.contains(name) ? nullptr : &sections_[name];
            } else if (current && p.kind == LineKind::Entry) {
                const QString name = p.name.toString().toCaseFolded();
                if (!current->contains(name))
                    current->insert(name, cutToBuffer(unquoted(p.value.toString())));
            }
        }
        file_ = file;
        stamp_ = stamp;
        valid_ = true;
    }
    const auto s = sections_.constFind(section.trimmed().toCaseFolded());
    if (s != sections_.cend()) {
        const auto v = s->constFind(key.trimmed().toCaseFolded());
        if (v != s->cend())
            return *v;
    }
    return cutToBuffer(def);
}

namespace {

// Sets key in section of the text held in memory (see writeProfileString).
void setEntry(ProfileText& text, const QString& section, const QString& key, const QString& value)
{
    const QString scritto = storedValue(value);
    const qsizetype header = findSection(text, section);
    if (header < 0) {
        appendLine(text, text.lines.size(), u'[' + section + u']');
        appendLine(text, text.lines.size(), key + u'=' + scritto);
        return;
    }
    const qsizetype end = sectionEnd(text, header);
    qsizetype lastContent = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        const ParsedLine p = parseLine(text.lines[i]);
        if (p.kind == LineKind::Entry && sameName(p.name, key)) {
            QString& line = text.lines[i];
            line = p.name.toString() + u'=' + scritto + terminatorOf(line);
            return;
        }
        if (!withoutTerminator(text.lines[i]).trimmed().isEmpty())
            lastContent = i;
    }
    appendLine(text, lastContent + 1, key + u'=' + scritto);
}

} // namespace

bool writeProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value)
{
    return writeProfileStrings(file, {{section, key, value}});
}

bool writeProfileStrings(const QString& file, const QList<ProfileEntry>& entries)
{
    for (const ProfileEntry& e : entries) {
        if (breaksLine(e.section) || breaksLine(e.key) || breaksLine(e.value))
            return false;
    }
    bool exists = false;
    std::optional<ProfileText> text = load(file, &exists);
    if (!text)
        return false;
    for (const ProfileEntry& e : entries)
        setEntry(*text, e.section, e.key, e.value);
    return save(file, *text);
}

} // namespace torvex
