// Every language key the code looks up must have a text in INGLESE.LNG and ITALIANO.LNG.
// Write lookups as literal pairs, LeggoTesto("SECTION", "KEY"), so this test finds them;
// a key built at run time goes into lang/computed-keys.txt as SECTION<TAB>KEY, one a line.
#include "core/Encoding.h"
#include "core/Profile.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

using Key = std::pair<QString, QString>;            // section, key
using KeyUses = std::map<Key, std::set<QString>>;   // where each key is looked up

QString sourceDir()
{
    return QStringLiteral(TORVEX_SOURCE_DIR);
}

// The literal (section, key) pairs of LeggoTesto calls in a source text; each literal
// may be wrapped as QStringLiteral("..") or u".."_s.
QList<Key> literalLookups(const QString& source)
{
    static const QString literal =
        QStringLiteral(R"re((?:\w+\s*\(\s*)?u?"([^"\\]*)"(?:_s)?(?:\s*\))?)re");
    static const QRegularExpression call(
        QStringLiteral(R"(\bLeggoTesto\s*\(\s*)") + literal + QStringLiteral(R"(\s*,\s*)") + literal
        + QStringLiteral(R"(\s*\))"));
    QList<Key> keys;
    for (auto it = call.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        keys.append({m.captured(1), m.captured(2)});
    }
    return keys;
}

QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

KeyUses keysInUse()
{
    KeyUses uses;
    QDirIterator it(sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        for (const Key& k : literalLookups(readAll(path)))
            uses[k].insert(path.mid(sourceDir().size() + 1));
    }
    const QString computed = readAll(sourceDir() + QStringLiteral("/lang/computed-keys.txt"));
    for (const QString& line : computed.split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.trimmed().split(QLatin1Char('\t'));
        if (parts.size() == 2)
            uses[{parts[0].trimmed(), parts[1].trimmed()}].insert(QStringLiteral("lang/computed-keys.txt"));
        else
            ADD_FAILURE() << "lang/computed-keys.txt: not SECTION<TAB>KEY: " << line.toStdString();
    }
    return uses;
}

TEST(LanguageKeys, ScannerFindsLiteralPairs)
{
    const QString sample = QStringLiteral(
        "a = s.LeggoTesto(\"ERRORI\", \"ERRORE_15\");\n"
        "b = s.LeggoTesto(QStringLiteral(\"TASTI\"),\n        QStringLiteral(\"OK.0\"));\n"
        "c = s.LeggoTesto( u\"Torvex\"_s , u\"CAPTION\"_s );\n"
        "d = s.LeggoTesto(\"Torvex\", \"MAIN.\" + QString::number(i));\n"
        "e = s.LeggoTesto(sezione, \"KEY\");\n");
    const QList<Key> expected{{"ERRORI", "ERRORE_15"}, {"TASTI", "OK.0"}, {"Torvex", "CAPTION"}};
    EXPECT_EQ(literalLookups(sample), expected);
}

TEST(LanguageKeys, EveryKeyInUseHasATextInEveryLanguage)
{
    const KeyUses uses = keysInUse();
    const QString missing = QStringLiteral("\x01missing");
    for (const char* language : {"INGLESE.LNG", "ITALIANO.LNG"}) {
        const QString file = sourceDir() + QStringLiteral("/lang/") + QLatin1String(language);
        ASSERT_TRUE(QFile::exists(file)) << language;
        for (const auto& [key, where] : uses) {
            const QString text = torvex::readProfileString(file, key.first, key.second, missing);
            if (text == missing || text.trimmed().isEmpty()) {
                for (const QString& source : where)
                    ADD_FAILURE() << language << ": no text for [" << key.first.toStdString() << "] "
                                  << key.second.toStdString() << ", looked up in " << source.toStdString();
            }
        }
    }
}

// A new unit is offered two of the three pressure-sensor kinds (stored as 11 and FF, the kinds
// a programmed unit lists second and third): the same kind must carry the same name in both
// lists, or the installer picks the sensor by a name that stores another one.
TEST(LanguageKeys, ANewUnitsPressureSensorChoicesNameTheKindsTheyStore)
{
    for (const char* language : {"INGLESE.LNG", "ITALIANO.LNG"}) {
        SCOPED_TRACE(language);
        const QString file = sourceDir() + QStringLiteral("/lang/") + QLatin1String(language);
        for (int i = 0; i < 2; ++i) {
            const QString nuova = torvex::readProfileString(file, QStringLiteral("ABILP1_1"),
                                                            QStringLiteral("ABILP1.%1").arg(i), QString());
            const QString programmata = torvex::readProfileString(file, QStringLiteral("ABILP1"),
                                                                  QStringLiteral("ABILP1.%1").arg(i + 1), QString());
            EXPECT_FALSE(nuova.isEmpty());
            EXPECT_EQ(nuova.toStdString(), programmata.toStdString()) << i;
        }
    }
}

// The offline editor shows the transients and releases band tables in the same grid layout
// as the tuning window (rows 1 and 2 are the band's rpm limits): a row must carry the same
// name in both, or the installer reads a value as another quantity.
TEST(LanguageKeys, TheOfflineBandTablesNameTheirRowsAsTheTuningWindowDoes)
{
    for (const char* language : {"INGLESE.LNG", "ITALIANO.LNG"}) {
        SCOPED_TRACE(language);
        const QString file = sourceDir() + QStringLiteral("/lang/") + QLatin1String(language);
        for (const char* prefix : {"TABTRANS.", "TABRIL."}) {
            for (int row = 0; row <= 6; ++row) {
                const QString key = QLatin1String(prefix) + QString::number(row);
                const QString live = torvex::readProfileString(file, QStringLiteral("MessaP"), key, QString());
                const QString offline = torvex::readProfileString(file, QStringLiteral("VisOff"), key, QString());
                EXPECT_FALSE(live.isEmpty()) << key.toStdString();
                EXPECT_EQ(offline.toStdString(), live.toStdString()) << key.toStdString();
            }
        }
    }
}

// A text that tells the installer which button to press must call it by the caption the
// button shows in that language, or he looks for a button that is not there. Buttons are
// named by their "TASTI" key, or by the fixed caption of the window's own layout (the
// start-up read window's buttons are not translated). The delete windows' question repeats
// the verb of the button that asked it.
TEST(LanguageKeys, TextsThatNameAButtonCallItAsTheButtonReads)
{
    struct Case {
        const char* section;
        const char* key;
        QStringList buttons; // "TASTI" keys, or fixed captions written "=caption"
    };
    const Case cases[] = {
        {"LeggoIn", "SEGNALAZIONE_2", {"=OK"}},
        {"LeggoIn", "SEGNALAZIONE_5", {"=&Continua", "=&Esci"}},
        {"Programma", "SEGNALAZIONE_3", {"ESCI.1"}},
        {"Programma", "SEGNALAZIONE_8", {"ESCI.1"}},
        {"InEEPROM", "SEGNALAZIONE_1", {"ESCI.1"}},
        {"AutoTar", "SEGNALAZIONE_10", {"CONFERMA.0", "ESCI.0"}},
        {"AutoTar", "SEGNALAZIONE_13", {"OK.0"}},
        {"PrimaAcq", "ISTRUZIONE", {"PROGRAMMA.0"}},
        {"PrimaAcq", "SEGNALAZIONE_1", {"ESCI.0"}},
        {"PrimaAcq", "SEGNALAZIONE_2", {"PROGRAMMA.0"}},
        {"PrimaAcq", "SEGNALAZIONE_6", {"PROGRAMMA.0"}},
        {"ProseguoAcq", "SEGNALAZIONE_2", {"SI.0"}},
        {"ProseguoAcq", "SEGNALAZIONE_3", {"NO.0"}},
        {"ProseguoAcq", "NESSUNA_INSTALLAZIONE", {"NO.0"}},
        {"ProseguoAcq", "MAPPA_NON_DELLA_CENTRALINA", {"NO.0"}},
        {"Imposta", "MAPPA_NON_VALIDA", {"ANNULLA.0"}},
        {"AltroF", "SEGNALAZIONE_1", {"SI.0", "NO.0", "RINOMINA.0"}},
        {"CancFile", "SEGNALAZIONE_3", {"CANCELLA.0"}},
        {"CancFileD", "SEGNALAZIONE_3", {"CANCELLA.0"}},
    };
    for (const char* language : {"INGLESE.LNG", "ITALIANO.LNG"}) {
        SCOPED_TRACE(language);
        const QString file = sourceDir() + QStringLiteral("/lang/") + QLatin1String(language);
        for (const Case& c : cases) {
            const QString text =
                torvex::readProfileString(file, QLatin1String(c.section), QLatin1String(c.key), QString());
            ASSERT_FALSE(text.isEmpty()) << c.section << " " << c.key;
            for (const QString& button : c.buttons) {
                QString caption = button.startsWith(u'=')
                                      ? button.mid(1)
                                      : torvex::readProfileString(file, QStringLiteral("TASTI"), button, QString());
                caption.remove(u'&');
                ASSERT_FALSE(caption.isEmpty()) << button.toStdString();
                EXPECT_TRUE(text.contains(caption, Qt::CaseInsensitive))
                    << c.section << " " << c.key << ": \"" << text.toStdString() << "\" does not name \""
                    << caption.toStdString() << "\"";
            }
        }
    }
}

// The code joins these texts straight onto a value (a range such as "0-255", a file name):
// the text's own end must part them. A trailing blank survives only between quotes, as the
// reader drops blanks at either end of a value.
TEST(LanguageKeys, TextsJoinedStraightOntoAValueEndApartFromIt)
{
    const std::pair<const char*, const char*> joined[] = {
        {"MessaP", "RICCOMAGRO.0"},
        {"MessaP", "RICCOMAGRO.1"},
        {"CancFileB", "SEGNALAZIONE_3"},
        {"CancFileS", "SEGNALAZIONE_3"},
    };
    for (const char* language : {"INGLESE.LNG", "ITALIANO.LNG"}) {
        const QString file = sourceDir() + QStringLiteral("/lang/") + QLatin1String(language);
        for (const auto& [section, key] : joined) {
            const QString text = torvex::readProfileString(file, QLatin1String(section), QLatin1String(key), QString());
            ASSERT_FALSE(text.isEmpty()) << language << " " << section << " " << key;
            EXPECT_FALSE(text.back().isLetterOrNumber())
                << language << " " << section << " " << key << ": \"" << text.toStdString() << "\"";
        }
    }
}

// Every text of a language file by "SECTION KEY", as the program reads them (blanks at either
// end dropped).
std::map<QString, QString> allTexts(const char* language)
{
    std::map<QString, QString> texts;
    QString section;
    const QString all = readAll(sourceDir() + QStringLiteral("/lang/") + QLatin1String(language));
    for (const QString& line : all.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u'['))
            section = line.trimmed().mid(1).chopped(1).toUpper();
        else if (line.contains(u'='))
            texts[section + u' ' + line.section(u'=', 0, 0).trimmed().toUpper()] = line.section(u'=', 1).trimmed();
    }
    return texts;
}

// The numbered places (%1, %2...) the code fills in a text, sorted, as "%1 %2".
std::string placeholders(const QString& text)
{
    static const QRegularExpression place(QStringLiteral("%[0-9]"));
    QStringList out;
    for (auto it = place.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    out.sort();
    return out.join(u' ').toStdString();
}

// The code fills these texts' places with a path, a second path and a count: a place the
// translation dropped loses the value, a place it misnumbered shows as a literal "%2".
TEST(LanguageKeys, EachLanguageHasThePlacesTheCodeFills)
{
    const std::pair<const char*, const char*> filled[] = {
        {"ERRORI IMPOSTAZIONI_NON_SCRITTE", "%1"},
        {"TORVEX ARCHIVIO_SPOSTATO", "%1 %2"},
        {"TORVEX ARCHIVIO_RIPARATO", "%1 %2 %3"},
    };
    const auto inglese = allTexts("INGLESE.LNG");
    const auto italiano = allTexts("ITALIANO.LNG");
    for (const auto& [key, places] : filled) {
        EXPECT_EQ(placeholders(inglese.at(QLatin1String(key))), places) << "INGLESE " << key;
        EXPECT_EQ(placeholders(italiano.at(QLatin1String(key))), places) << "ITALIANO " << key;
    }
    // Any other text with places must have the same ones in both languages.
    for (const auto& [key, text] : inglese) {
        const auto other = italiano.find(key);
        ASSERT_NE(other, italiano.end()) << key.toStdString();
        EXPECT_EQ(placeholders(text), placeholders(other->second)) << key.toStdString();
    }
}

// The reader hands out no more than ProfileValueMaxLength characters of a value: a longer
// text shows cut off mid-word, and its end, often the advice, is lost. Every text of both
// files is checked, as any of them may be added or lengthened later.
TEST(LanguageKeys, EveryTextFitsWhatTheReaderHandsOut)
{
    for (const char* language : {"INGLESE.LNG", "ITALIANO.LNG"}) {
        for (const auto& [key, riga] : allTexts(language)) {
            QString text = riga;
            if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
                text = text.mid(1, text.size() - 2);
            EXPECT_LE(text.size(), torvex::ProfileValueMaxLength)
                << language << " " << key.toStdString() << " (" << text.size() << " characters) is read as \""
                << text.left(torvex::ProfileValueMaxLength).toStdString() << "\"";
        }
    }
}

// A caption's '&' marks the letter of its Alt key, "&&" shows one '&'. A '&' before a blank
// or at the end shows nothing and marks no key; a second '&' is never a key of its own; and a
// caption that has its key in one language has one in the other, or keyboard users of one
// edition lose it.
TEST(LanguageKeys, EveryAmpersandMarksOneAltKeyInBothLanguages)
{
    const auto inglese = allTexts("INGLESE.LNG");
    const auto italiano = allTexts("ITALIANO.LNG");
    const auto keys = [](const QString& text) {
        int n = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'&')
                continue;
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                ++i;
                continue;
            }
            if (i + 1 == text.size() || !text[i + 1].isLetterOrNumber())
                return -1;
            ++n;
        }
        return n;
    };
    for (const auto& [key, text] : inglese) {
        const QString& other = italiano.at(key);
        const int en = keys(text);
        const int it = keys(other);
        EXPECT_TRUE(en == 0 || en == 1) << key.toStdString() << ": " << text.toStdString();
        EXPECT_TRUE(it == 0 || it == 1) << key.toStdString() << ": " << other.toStdString();
        EXPECT_EQ(en, it) << key.toStdString() << ": \"" << text.toStdString() << "\" / \"" << other.toStdString()
                          << "\"";
    }
}

// The menus take an item whose text is "-" for a separator line: an item that is a separator
// in one language and a caption in the other shifts the menu of one edition.
TEST(LanguageKeys, MenuSeparatorsAreSeparatorsInBothLanguages)
{
    const auto inglese = allTexts("INGLESE.LNG");
    const auto italiano = allTexts("ITALIANO.LNG");
    for (const auto& [key, text] : inglese)
        EXPECT_EQ(text == QLatin1String("-"), italiano.at(key) == QLatin1String("-")) << key.toStdString();
}

TEST(LanguageKeys, LanguageFilesAreUtf8)
{
    // One encoding per file: texts added in another one would come out garbled.
    for (const char* language : {"INGLESE.LNG", "ITALIANO.LNG"}) {
        QFile f(sourceDir() + QStringLiteral("/lang/") + QLatin1String(language));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << language;
        bool utf8 = false;
        torvex::decodeText(f.readAll(), &utf8);
        EXPECT_TRUE(utf8) << language;
    }
}

// The program reads only the first section of a name and the first key of a name in it: a
// second copy, as a careless merge leaves, hides its texts. One kind of line end, too.
TEST(LanguageKeys, EachSectionAndKeyOnceWithCrLfLineEnds)
{
    for (const char* language : {"INGLESE.LNG", "ITALIANO.LNG"}) {
        const QString testo = readAll(sourceDir() + QStringLiteral("/lang/") + QLatin1String(language));
        ASSERT_TRUE(testo.endsWith(QStringLiteral("\r\n"))) << language;
        QSet<QString> sezioni;
        QSet<QString> chiavi;
        QString sezione;
        const QStringList righe = testo.split(QStringLiteral("\r\n"));
        for (const QString& riga : righe) {
            EXPECT_FALSE(riga.contains(u'\n') || riga.contains(u'\r')) << language << ": a line without CR LF";
            if (riga.startsWith(u'[')) {
                sezione = riga.trimmed().toUpper();
                EXPECT_FALSE(sezioni.contains(sezione)) << language << ": " << sezione.toStdString() << " twice";
                sezioni.insert(sezione);
            } else if (!riga.isEmpty()) {
                // A line of neither form (a merge's leftover, a key lost its name) is no text the
                // program can read, and it hides among the real ones.
                EXPECT_TRUE(riga.contains(u'=') && !riga.section(u'=', 0, 0).trimmed().isEmpty())
                    << language << ": a line that is no section and no key: " << riga.toStdString();
                const QString chiave = sezione + u' ' + riga.section(u'=', 0, 0).trimmed().toUpper();
                EXPECT_FALSE(chiavi.contains(chiave)) << language << ": " << chiave.toStdString() << " twice";
                chiavi.insert(chiave);
            }
        }
    }
}

} // namespace
