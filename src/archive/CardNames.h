#pragma once
// Checks on the card fields that become folder and file names in the archive (brand, model,
// file key). A card must never name a path outside its archive folder, nor a name that the
// file system, or the platform the archive may be copied back to, cannot hold.
#include <QString>

namespace torvex {

class ProgramSettings;

// Why a card field cannot serve as a folder or file name.
enum class EsitoNomeScheda {
    Valido,
    Vuoto,          // nothing left after trimming
    Separatore,     // "/" or "\"
    Punti,          // "." alone or ".." anywhere
    Jolly,          // "*" or "?"
    Controllo,      // a control character
    Vietato,        // < > : " |
    Riservato,      // CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9 (with or without an extension)
};

// The field is taken trimmed, as the archive paths use it.
EsitoNomeScheda ControlloNomeScheda(const QString& testo);
inline bool NomeSchedaValido(const QString& testo)
{
    return ControlloNomeScheda(testo) == EsitoNomeScheda::Valido;
}

// The text that tells the installer why a field was refused: the field's label (as the card
// window shows it), ": " and the rule ("ERRORI", "NOME_SCHEDA_NON_VALIDO").
QString TestoNomeNonValido(const ProgramSettings& settings, const QString& etichetta);

} // namespace torvex
