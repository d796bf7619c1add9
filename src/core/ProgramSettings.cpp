#include "core/ProgramSettings.h"

#include "core/FileNames.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/Profile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace torvex {

namespace {

// The language name comes from a file the user may edit: it must stay a plain file
// name inside the program folder (no separator, no wildcard).
bool isPlainName(const QString& name)
{
    static const QString forbidden = QStringLiteral("/\\*?");
    return !name.isEmpty() && name != u"." && name != u".."
        && std::none_of(name.cbegin(), name.cend(), [](QChar c) { return forbidden.contains(c); });
}

} // namespace

ProgramSettings::ProgramSettings(QString programFolder)
    : PercorsoProgramma(std::move(programFolder))
{
}

QString ProgramSettings::file(const QString& name) const
{
    return PercorsoSulDisco(PercorsoProgramma + u'/' + name);
}

QString ProgramSettings::languageFile() const
{
    return file(NomeLingua + QLatin1String(LanguageFileSuffix));
}

QString ProgramSettings::LeggoTesto(const QString& section, const QString& key) const
{
    return lingua_.read(languageFile(), section, key, QString());
}

void ProgramSettings::ImpostoLingua()
{
    using namespace torvxini;
    const QString ini = file(File);
    const QString suffix = QLatin1String(LanguageFileSuffix);

    const QString name = readProfileString(ini, SectionImpostazioni, KeyLingua, DefaultLingua);
    const QString trovato = isPlainName(name) ? file(name + suffix) : QString();
    if (!trovato.isEmpty() && EsisteFile(trovato, AttributoNormale)) {
        // As spelt on disk, as the fallback below names it.
        NomeLingua = QFileInfo(trovato).fileName().chopped(suffix.size());
    } else {
        // Sorted by name, so the fallback is the same on every machine. The suffix in any
        // case, as file() finds the file whatever the case it is spelt in.
        const QStringList languages = QDir(PercorsoProgramma).entryList({u'*' + suffix}, QDir::Files, QDir::Name);
        NomeLingua = QString::fromLatin1(FallbackLingua);
        bool found = false;
        // A name differing only in case still means that language's file.
        for (const QString& candidate : languages) {
            if (isPlainName(name) && candidate.chopped(suffix.size()).compare(name, Qt::CaseInsensitive) == 0) {
                NomeLingua = candidate.chopped(suffix.size());
                found = true;
                break;
            }
        }
        if (!found && !languages.isEmpty())
            NomeLingua = languages.front().chopped(suffix.size());
    }

    ModoComputer = 1;
    const QString computer = readProfileString(ini, SectionImpostazioni, KeyComputer, QStringLiteral("1"));
    if (isNumber(computer)) {
        const double value = ConvertoNumero(computer);
        if (value == 0.0 || value == 1.0) {
            ModoComputer = static_cast<int>(value);
            return;
        }
    }
    ScrivoImpostazione(ini, SectionImpostazioni, KeyComputer, QString::number(ModoComputer));
}

bool ProgramSettings::ScrivoImpostazione(const QString& percorso, const QString& section, const QString& key,
                                         const QString& value) const
{
    if (writeProfileString(percorso, section, key, value))
        return true;
    if (ScritturaNonRiuscita)
        ScritturaNonRiuscita(percorso);
    return false;
}

bool ProgramSettings::ScrivoImpostazioni(const QString& percorso, const QList<ProfileEntry>& voci) const
{
    if (writeProfileStrings(percorso, voci))
        return true;
    if (ScritturaNonRiuscita)
        ScritturaNonRiuscita(percorso);
    return false;
}

void ProgramSettings::CreoIniDefault() const
{
    using namespace torvxini;
    const QString ini = file(File);
    if (EsisteFile(ini, AttributoNormale))
        return;
    const QString grafico = QLatin1String(KeyGraficoPrefix);
    const QString grafici = QLatin1String(SectionGrafici);
    // Charts 1 to 4 start on channels 0, 2, 1 and 4; the keys stand in the order 1, 3, 2, 4.
    // One replacement: a program ended midway must not leave a file that exists, and so is
    // never completed, with only some of them.
    ScrivoImpostazioni(ini, {{grafici, grafico + u'1', QStringLiteral("0")},
                             {grafici, grafico + u'3', QStringLiteral("1")},
                             {grafici, grafico + u'2', QStringLiteral("2")},
                             {grafici, grafico + u'4', QStringLiteral("4")},
                             {QLatin1String(SectionSchemi), QLatin1String(KeyDirectory), QString()}});
}

} // namespace torvex
