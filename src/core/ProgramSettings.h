#pragma once
// The program folder, the chosen language and the computer-speed setting, with the
// language-text lookup and the program's own settings file "TORVX.INI".
// One instance lives in the application context; tests build their own.
#include "core/Profile.h"

#include <QString>

#include <functional>

namespace torvex {

// Names inside "TORVX.INI" (sections upper case, keys as the file has always had them).
namespace torvxini {
inline constexpr char File[] = "TORVX.INI";
inline constexpr char SectionImpostazioni[] = "IMPOSTAZIONI";
inline constexpr char KeyLingua[] = "Lingua";         // language file base name, default "INGLESE"
inline constexpr char KeyComputer[] = "Computer";     // "0" slow or "1" fast computer, default "1"
inline constexpr char SectionGrafici[] = "GRAFICI";
inline constexpr char KeyGraficoPrefix[] = "Grafico_"; // + 1..4: channel of that chart, -1 none
inline constexpr char SectionSchemi[] = "SCHEMI";
inline constexpr char KeyDirectory[] = "Directory";   // written empty, never read
inline constexpr char SectionRisoluzione[] = "RISOLUZIONE";
inline constexpr char KeyRisoluzione[] = "Risoluzione"; // input resolution, default "1"
inline constexpr char DefaultLingua[] = "INGLESE";
inline constexpr char FallbackLingua[] = "ITALIANO";  // when the folder has no language file
} // namespace torvxini

// Extension of the language files ("ITALIANO" is "ITALIANO.LNG").
inline constexpr char LanguageFileSuffix[] = ".LNG";

class ProgramSettings {
public:
    // programFolder: the folder holding the program's files (no trailing "/").
    explicit ProgramSettings(QString programFolder = {});

    QString PercorsoProgramma; // the program folder
    QString NomeLingua;        // base name of the current language file, e.g. "ITALIANO"
    int ModoComputer = 1;      // 1 fast computer, 0 slow

    // The program folder joined with a name such as "TORVX.INI" or "ARCHIVI/ARCHIVIO.MDB",
    // spelt as on disk when it is there in another letter case (see PercorsoSulDisco).
    QString file(const QString& name) const;
    // The current language file: file(NomeLingua + ".LNG").
    QString languageFile() const;

    // The text of key in section of the current language file; empty when the file, the
    // section or the key is missing. The file is read again whenever it changed, so an
    // edited language file shows its new texts at their next use. At most 254 characters.
    QString LeggoTesto(const QString& section, const QString& key) const;

    // Sets key in section of the settings file at percorso (see writeProfileString). A write
    // that fails is reported through ScritturaNonRiuscita with the file's path, then false.
    bool ScrivoImpostazione(const QString& percorso, const QString& section, const QString& key,
                            const QString& value) const;
    // Sets every entry in one replacement of the file (see writeProfileStrings); a failure is
    // reported as by ScrivoImpostazione.
    bool ScrivoImpostazioni(const QString& percorso, const QList<ProfileEntry>& voci) const;
    // Told of every settings write that failed (the application shows it); may stay unset.
    std::function<void(const QString& percorso)> ScritturaNonRiuscita;

    // Start-up: chooses NomeLingua ("Lingua" of "TORVX.INI" when that language file
    // exists, else the first "*.LNG" of the folder by name, else "ITALIANO"; the names and
    // the suffix in any letter case) and reads
    // ModoComputer ("Computer", 0 or 1; any other value sets 1 and rewrites the key "1";
    // a missing key or file sets 1 and writes nothing).
    void ImpostoLingua();

    // Start-up: creates "TORVX.INI" with its defaults when no such file exists (an
    // existing one, even empty, is left alone). Writes, in this order and in one replacement
    // of the file: "GRAFICI" Grafico_1=0, Grafico_3=1, Grafico_2=2, Grafico_4=4, then "SCHEMI"
    // Directory= . A write that fails is reported once.
    void CreoIniDefault() const;

private:
    mutable ProfileIndex lingua_;
};

} // namespace torvex
