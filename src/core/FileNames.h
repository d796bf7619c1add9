#pragma once
// The one check on a text typed by the installer (a card's brand, model or file key) that
// becomes a single folder or file name: it must never name a path outside its folder, nor
// a name that the file system, or the platform the archive may be copied back to, cannot
// hold.
#include <QString>
#include <QStringList>

namespace torvex {

// Why a text cannot serve as one folder or file name.
enum class EsitoNomeFile {
    Valido,
    Vuoto,          // nothing left after trimming
    Separatore,     // "/" or "\"
    Punti,          // "." alone or ".." anywhere
    Jolly,          // "*" or "?"
    Controllo,      // a control character
    Vietato,        // < > : " |
    Riservato,      // CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9 (with or without an extension)
};

// The text is taken trimmed, as the archive paths use it.
EsitoNomeFile ControlloNomeFile(const QString& testo);
inline bool NomeFileValido(const QString& testo)
{
    return ControlloNomeFile(testo) == EsitoNomeFile::Valido;
}

// The path of a card's file in the archive: cartella (an existing folder, with or without a
// trailing "/") followed by the names, each trimmed and checked with NomeFileValido, joined
// with "/", the last one followed by estensione (e.g. ".DAT"). A folder or file that already
// exists under another letter case is used with its own spelling: the archive comes from a
// file system that ignores case, and "FIAT" must keep finding the cards filed as "Fiat"
// rather than start a second folder beside it. Empty when a name is refused.
QString PercorsoInArchivio(const QString& cartella, const QStringList& nomi, const QString& estensione);

// percorso as it is spelt on disk: a folder or file of it missing in that spelling but present
// in another letter case takes the spelling it has there (the exact spelling wins when both
// exist); the rest stays as given. The program folder, its archives and its language files
// come from a file system that ignores case, where "Archivi/Archivio.mdb" was the same file as
// "ARCHIVI/ARCHIVIO.MDB": opening the path as spelt here would miss it, and a save would
// start an empty twin beside it.
QString PercorsoSulDisco(const QString& percorso);

} // namespace torvex
