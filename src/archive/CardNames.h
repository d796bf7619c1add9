#pragma once
// Why a card field (brand, model, file key) was refused as a folder or file name. The
// check itself is core's (core/FileNames.h): the live recording uses it too.
#include <QString>

namespace torvex {

class ProgramSettings;

// The text that tells the installer why a field was refused: the field's label (as the card
// window shows it), ": " and the rule ("ERRORI", "NOME_SCHEDA_NON_VALIDO").
QString TestoNomeNonValido(const ProgramSettings& settings, const QString& etichetta);

} // namespace torvex
