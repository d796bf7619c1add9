/*
 * Builds the refusal text for a card field: the trimmed label, ": ", then the rule read from the
 * settings.
 */
#include "archive/CardNames.h"

#include "core/ProgramSettings.h"

namespace torvex {

QString TestoNomeNonValido(const ProgramSettings& settings, const QString& etichetta)
{
    const QString regola = settings.LeggoTesto("ERRORI", "NOME_SCHEDA_NON_VALIDO");
    const QString campo = etichetta.trimmed();
    // A blank or all-space label yields the rule alone, with no dangling ": " prefix.
    return campo.isEmpty() ? regola : campo + QStringLiteral(": ") + regola;
}

} // namespace torvex
