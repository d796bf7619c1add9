/*
 * Derives a self-adaptation page's speed level by matching the page's current values against the
 * five entries of PresetVelocitaAuto. colonna copies one field of every preset into an array at
 * compile time, and livello returns the index of an exact match. livelloTre requires the same
 * index from both thresholds and from the sample count. AutoAM matches a single value against
 * CampioniPresetM.
 */
#include "model/DecodificaVelocitaAuto.h"

#include "model/DecodificaComune.h"
#include "model/PresetVelocita.h"

namespace torvex {

namespace {

using decodifica::Numero;

// Runs at compile time and keeps the preset order, so an index found in the resulting array is the
// level itself.
constexpr std::array<double, 5> colonna(double PresetVelocita::*campo)
{
    std::array<double, 5> valori{};
    for (size_t i = 0; i < valori.size(); ++i)
        valori[i] = PresetVelocitaAuto[i].*campo;
    return valori;
}

constexpr std::array<double, 5> SogliePreset = colonna(&PresetVelocita::Tempo);
constexpr std::array<double, 5> CampioniPreset = colonna(&PresetVelocita::Passo);

// Exact comparison on purpose: 250.5 matches no preset.
quint8 livello(double valore, const std::array<double, 5>& valori)
{
    for (size_t i = 0; i < valori.size(); ++i) {
        if (valore == valori[i])
            return quint8(i);
    }
    return LivelloManuale;
}

// For example, if both thresholds and the sample count each match preset 2, the result is level 2.
// Matches of 2, 2 and 1, or a value with no match at all, give LivelloManuale.
quint8 livelloTre(int banca, const Parametro& attivo, const Parametro& soglia1,
                  const Parametro& soglia2, const Parametro& campioni)
{
    if (Numero(attivo, banca) == 0)
        return LivelloSpento;
    const quint8 a = livello(Numero(soglia1, banca), SogliePreset);
    const quint8 b = livello(Numero(soglia2, banca), SogliePreset);
    const quint8 c = livello(Numero(campioni, banca), CampioniPreset);
    return (a == b && b == c) ? a : LivelloManuale;
}

} // namespace

quint8 CheVelocitaAuto(int banca, const MemoriaCentralina& t)
{
    return livelloTre(banca, t.AutoA[0], t.AutoA[3], t.AutoA[4], t.AutoA[7]);
}

quint8 CheVelocitaAutoE(int banca, const MemoriaCentralina& t)
{
    return livelloTre(banca, t.AutoAE[0], t.AutoAE[11], t.AutoAE[12], t.AutoAE[13]);
}

quint8 CheVelocitaAutoM(int banca, const MemoriaCentralina& t)
{
    if (Numero(t.AutoAM[0], banca) == 0)
        return LivelloSpento;
    return livello(Numero(t.AutoAM[2], banca), CampioniPresetM);
}

} // namespace torvex
