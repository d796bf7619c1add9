#pragma once
// Settings and language files in the classic private-profile INI format.
//
// Reading: section and key names match regardless of case; leading and trailing blanks
// around names and values are ignored; a value enclosed in matching quotes (" or ')
// comes back without them; the first occurrence of a section or key wins. Every value
// (and every default) comes back cut to its first 254 characters, the size of the one
// shared buffer the old program read through, which existing files may rely on.
// Files are decoded as UTF-8 when valid, otherwise as Windows-1252.
//
// Writing: creates the file and the section when missing, replaces the value of an
// existing key in its place, appends a new key after the last entry of its section and
// leaves every other line (comments, order, other sections) byte for byte as it was. A value
// that reading would change (blanks at either end, a quote at both ends) is written between
// double quotes, so it reads back as written; a line end in a name or value is refused.
// The file keeps the encoding and line ends it was read with (new files: UTF-8, CRLF)
// and is replaced atomically, or written in place where its folder allows no new file.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace torvex {

// The longest value any read returns.
inline constexpr int ProfileValueMaxLength = 254;

// The value of key in section of file; def when the file, the section or the key is
// missing or the file cannot be read. Never longer than ProfileValueMaxLength.
QString readProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& def);

// readProfileString of one file with the file read and indexed once, and read again only
// when it changed: the language file is looked up hundreds of times at start-up and every
// text would otherwise read and parse the whole file.
class ProfileIndex {
public:
    QString read(const QString& file, const QString& section, const QString& key, const QString& def);

    // What tells one content of a file from another without reading it: the file itself (a
    // whole-file write renames a new one in), its size, and its modification and change times
    // to the nanosecond, as two writes of the same size within a millisecond differ in no more.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;
        qint64 changedSeconds = 0;
        qint64 changedNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };

private:
    QString file_;
    Stamp stamp_;
    bool valid_ = false;
    // The first section of each name, and in it the first value of each key (folded names).
    QHash<QString, QHash<QString, QString>> sections_;
};

// Sets key in section of file to value (see above). False when the file cannot be read
// or written, or when the section, key or value holds a line end; the file is then left
// unchanged.
bool writeProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value);

struct ProfileEntry {
    QString section, key, value;
};
// Sets every entry, in order, as writeProfileString would one after the other, in one
// replacement of the file: a program ended midway leaves the file as it was or with all of
// them. False, with the file unchanged, when any would be refused or the file cannot be
// written.
bool writeProfileStrings(const QString& file, const QList<ProfileEntry>& entries);

} // namespace torvex
