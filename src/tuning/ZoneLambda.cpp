/*
 * Computes the lambda chart's geometry from the unit memory. A value is placed in a zone by the
 * stored zone limits, then within it by its fraction of the zone's width, which gives twip
 * positions. ScalaSoglie converts thresholds between the raw and shown scales, and CalcoloZone
 * builds the three boxes from the lambda thresholds.
 */
#include "tuning/ZoneLambda.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"

#include <algorithm>

namespace torvex {

double ScalaSoglie::D(double grezzo) const
{
    if (dieciBit)
        return grezzo;
    // Range 2 maps 0..1023 onto 0..255 and range 1 maps 0..470 onto it; for example, raw 94 with
    // range 1 shows 51.
    if (sonda == 2)
        return CalcoloProporzione(grezzo, 1023, 255, true);
    if (sonda == 1)
        return CalcoloProporzione(grezzo, 470, 255, true);
    return grezzo;
}

double ScalaSoglie::U(double mostrato) const
{
    if (dieciBit)
        return mostrato;
    if (sonda == 2)
        return CalcoloProporzione(mostrato, 255, 1023, true);
    if (sonda == 1)
        return CalcoloProporzione(mostrato, 255, 470, true);
    return mostrato;
}

Zona CheZona(double valore, const std::vector<double>& limiti, double cima)
{
    const int n = int(limiti.size());
    for (int i = 0; i < n; ++i) {
        if (valore <= limiti[i])
            return {i, i == 0 ? 0.0 : double(toInteger(limiti[i - 1])), double(toInteger(limiti[i]))};
    }
    return {n, n > 0 ? double(toInteger(limiti[n - 1])) : 0.0, cima};
}

namespace {

std::vector<double> limitiSalvati(const Parametro* records, int n)
{
    std::vector<double> l;
    for (int i = 0; i < n; ++i)
        l.push_back(ConvertoNumero(records[i].Dato[0]));
    return l;
}

double frazione(double v, const Zona& z)
{
    // A zone with equal bounds has no width: the value sits at its start.
    if (z.alto == z.basso)
        return 0;
    // Clamped so a value outside its zone's bounds still draws inside its own column or row.
    return std::clamp((v - z.basso) / (z.alto - z.basso), 0.0, 1.0);
}

int posizioneX(double v, const Zona& z)
{
    // Zone 2 at half its width gives 1080 + 2160 + 540 = 3780 twips.
    return int(grafico::Sinistra + grafico::Colonna * z.indice + grafico::Colonna * frazione(v, z));
}

int altezza(double v, const Zona& z)
{
    return int(grafico::Riga * z.indice + grafico::Riga * frazione(v, z));
}

QRect pienoCarico(const MemoriaCentralina& m, const Parametro& soglie)
{
    const double map = ConvertoNumero(soglie.Dato[0]);
    const double giri = ConvertoNumero(soglie.Dato[1]);
    // The height runs from the top line down to the load and never drops below zero. The rpm edge
    // is held at the right line plus 15, so the width cannot turn negative.
    const int h = std::max(0, 4215 - altezza(map, CheZonaMAP(m, map)));
    const int x = std::min(posizioneX(giri, CheZonaGiri(m, giri)), grafico::Destra + 15);
    return {x, grafico::Alto, grafico::Destra + 15 - x, h};
}

} // namespace

Zona CheZonaMAP(const MemoriaCentralina& m, double valore)
{
    return CheZona(valore, limitiSalvati(m.ZoneTPS, 4), 1023);
}

Zona CheZonaGiri(const MemoriaCentralina& m, double valore)
{
    return CheZona(valore, limitiSalvati(m.ZoneGiri, 7), 10000);
}

ZoneGrafico CalcoloZone(const MemoriaCentralina& m)
{
    ZoneGrafico z;
    const double giriMin = ConvertoNumero(m.SoglieLam[0].Dato[1]);
    const double mapMin = ConvertoNumero(m.SoglieLam[0].Dato[0]);
    // With a throttle threshold the idle zone is a strip along the bottom edge.
    const int hMin = ConvertoNumero(m.Minimo[2].Dato[0]) == 0 ? altezza(mapMin, CheZonaMAP(m, mapMin)) : 35;
    const int xMin = posizioneX(giriMin, CheZonaGiri(m, giriMin));
    z.minimo = QRect(grafico::Sinistra, grafico::Basso - hMin, std::max(0, xMin - grafico::Sinistra), hMin);
    z.uscitaPC = pienoCarico(m, m.SoglieLam[4]);
    z.entrataPC = pienoCarico(m, m.SoglieLam[2]);
    return z;
}

} // namespace torvex
