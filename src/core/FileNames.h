#pragma once
// The one check on a text typed by the installer (a card's brand, model or file key) that
// becomes a single folder or file name: it must never name a path outside its folder, nor
// a name that the file system, or the platform the archive may be copied back to, cannot
// hold.
#include <QString>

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

} // namespace torvex
