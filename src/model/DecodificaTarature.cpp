// Calibration entries, the pressure kind and the base-map working cells of the image.
#include "model/DecodificaComune.h"

namespace torvex::decodifica {

namespace {

// Each entry may hold only a few codes; anything else becomes the code the unit treats as
// its default.
double Controllo(const Contesto& c, const Taratura& voce, double x)
{
    const TabellaTarature& t = c.Tarature;
    if (&voce == &t.Sonda_Lambda[0])
        return x > 2 ? 2 : x;
    if (&voce == &t.Sonda_Lambda[1])
        return x > 1 ? 0 : x;
    if (&voce == &t.Sonda_Lambda[2])
        return x > (c.VXAoEN() ? 2 : 1) ? 0 : x;
    if (&voce == &t.TPS[0])
        return x != 0 ? 1 : 0;
    if (&voce == &t.TPS[5])
        return x > 1 ? 0 : x;
    // The third speed-signal kind ("other signal") is stored in the EEPROM as 00, AA being its
    // live-memory code: both read back as it, or confirming the page again would store FF over it.
    if (&voce == &t.RuotaFonica)
        return x == 254 ? 1 : x == 170 || x == 0 ? 2 : 0;
    if (&voce == &t.P1)
        return x == 17 ? 1 : x == 0 ? 0 : 2;
    return x;
}

} // namespace

void DecodificoTarature(Contesto& c)
{
    const bool programmata = c.Stato.EEPROMProgrammata;
    for (Taratura* voce : c.Tarature.Voci()) {
        const double x = Controllo(c, *voce, c.Grezzo(*voce));
        voce->Dato = programmata ? x : -1;
        voce->DatoSalvato = voce->Dato;
    }

    c.TipoPressione = c.Tarature.P1.DatoSalvato == 2 ? 0 : 1;

    // The base-map cells are taken whether the unit is programmed or not.
    BaseMapCells& celle = c.Celle;
    for (int i = 0; i < 7; ++i)
        celle.ZoneMAP[i] = c.Valore(32 + 2 * i, 2);
    celle.ZoneMAP[7] = c.Valore(3106, 2);
    for (int colonna = 0; colonna < 16; ++colonna) {
        for (int riga = 0; riga < 8; ++riga) {
            const auto v = static_cast<qint32>(c.Valore(48 + 8 * colonna + riga, 1));
            celle.MappaReset[riga][colonna] = {v, v};
        }
    }
    for (Taratura& voce : celle.CelleMappaBase)
        voce.Dato = c.Grezzo(voce);
    for (Taratura& voce : celle.CelleFunzioniMappa)
        voce.Dato = c.Grezzo(voce);
}

} // namespace torvex::decodifica
