/*
 * Looks up speed presets by bar position and fetches each position's caption from the program
 * settings. It also copies a preset's time and step into the second self-adaptation page's
 * records. The lookups return an empty optional outside 0..4, so positions 5 and 6 leave the table
 * unchanged.
 */
#include "model/PresetVelocita.h"

#include "core/Numbers.h"
#include "core/ProgramSettings.h"

#include <stdexcept>

namespace torvex {

std::optional<PresetVelocita> PresetDelLivello(int livello)
{
    if (livello < 0 || livello >= int(PresetVelocitaAuto.size()))
        return std::nullopt;
    return PresetVelocitaAuto[size_t(livello)];
}

std::optional<double> CampioniDelLivelloM(int livello)
{
    if (livello < 0 || livello >= int(CampioniPresetM.size()))
        return std::nullopt;
    return CampioniPresetM[size_t(livello)];
}

QString TestoVelocita(const ProgramSettings& settings, double posizione)
{
    // Positions 0 to 5 give their own key. Any position outside that range, such as -1 or 7, gives
    // "VELO.6". A fractional position is rounded by the "#0" pattern before it joins the key.
    const QString chiave = posizione < 0 || posizione > LivelloSpento
                               ? QStringLiteral("VELO.6")
                               : QStringLiteral("VELO.") + formatNumber(posizione, QStringLiteral("#0"));
    return settings.LeggoTesto(QStringLiteral("VELOAUTO"), chiave);
}

void ImpostoPreset(int indice, int livello, MemoriaCentralina& tabella)
{
    // The check runs before the lookup. So an index or level out of range throws even where the
    // lookup alone would just return nothing.
    if (indice < 0 || indice > 1 || livello < 0 || livello > LivelloMassimo)
        throw std::out_of_range("ImpostoPreset: level or index out of range");
    // The two highest positions leave the installer's own values.
    const auto p = PresetDelLivello(livello);
    if (!p)
        return;
    tabella.AutoAE[11].ImpostoValore(indice, p->Tempo);
    tabella.AutoAE[12].ImpostoValore(indice, p->Tempo);
    tabella.AutoAE[13].ImpostoValore(indice, p->Passo);
}

} // namespace torvex
