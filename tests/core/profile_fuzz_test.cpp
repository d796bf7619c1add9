// Settings files damaged in every way a cut, a stray byte or a hand edit can leave them:
// whatever a write reports as done must read back, and leave every other key as it was.
#include "core/Profile.h"
#include "support/Mutator.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <utility>

using namespace torvex;
using namespace torvex::test;

namespace {

// Writes the content whole, truncating what was there. A failing ASSERT here ends only this
// helper, not the test.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(content), content.size());
}

// Gives an empty array when the file cannot be opened, so a vanished file shows as empty in
// failure messages.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProfileFuzz, AWriteToADamagedFileReadsBackBesideTheOtherKeys)
{
    // The seed holds a comment, CRLF line ends, blanks around "=" and a quoted value.
    const QByteArray seed = "; comment\r\n[IMPOSTAZIONI]\r\nLingua=ITALIANO\r\nPorta = COM3 \r\n"
                            "[Grafici]\r\nVISUALIZZO.1=\"  quoted  \"\r\nX=1\r\n[ZONE]\r\nZONA_1=cafe\r\n";
    // NUOVA is in no section of the seed, so a write to NUOVA/K must add a section.
    const std::array<std::pair<const char*, const char*>, 6> keys = {{{"IMPOSTAZIONI", "Lingua"},
                                                                      {"IMPOSTAZIONI", "Porta"},
                                                                      {"Grafici", "VISUALIZZO.1"},
                                                                      {"Grafici", "X"},
                                                                      {"ZONE", "ZONA_1"},
                                                                      {"NUOVA", "K"}}};
    const auto read = [](const QString& path, size_t k, const std::array<std::pair<const char*, const char*>, 6>& keys) {
        return readProfileString(path, QLatin1String(keys[k].first), QLatin1String(keys[k].second),
                                 QStringLiteral("<none>"));
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.INI"));
    Mutator m(5);
    // One index serves all 600 rounds, so it must notice each rewrite of the same path rather than
    // return the previous round's content.
    ProfileIndex index;
    for (int i = 0; i < 600; ++i) {
        writeFile(path, m.mutate(seed));
        const QByteArray old = readFile(path);
        std::array<QString, keys.size()> before;
        for (size_t k = 0; k < keys.size(); ++k) {
            before[k] = read(path, k, keys);
            // However damaged the file is, no value read exceeds ProfileValueMaxLength.
            ASSERT_LE(before[k].size(), ProfileValueMaxLength);
            // The index must agree with the plain file reading. The percent-encoded file makes
            // control bytes visible when this fails.
            ASSERT_EQ(index.read(path, QLatin1String(keys[k].first), QLatin1String(keys[k].second),
                                 QStringLiteral("<none>")),
                      before[k])
                << old.toPercentEncoding().constData();
        }
        const size_t target = size_t(m.below(qsizetype(keys.size())));
        // The value is built from blanks, both quote marks, "=", ";" and brackets, which are the
        // characters the file's syntax gives meaning to.
        const QString value = QString::fromLatin1(m.random(" ab\"'=;[]x", 12));
        // A refused write is allowed; only a write reported as done has to hold.
        if (!writeProfileString(path, QLatin1String(keys[target].first), QLatin1String(keys[target].second), value))
            continue;
        // After a reported write, the target key reads back the new value and every other key
        // reads what it read before.
        for (size_t k = 0; k < keys.size(); ++k)
            ASSERT_EQ(read(path, k, keys), k == target ? value : before[k])
                << "key " << k << "\nbefore: " << old.toPercentEncoding().constData()
                << "\nafter:  " << readFile(path).toPercentEncoding().constData();
    }
}
