/*
 * Turns a running base-map acquisition into numbers and serial frames. It sets each point's rpm
 * window, finds the point or MAP row a reading falls in, spreads an acquired cell's change down
 * its column, fills the cells not acquired directly, and builds the frame queues for opening,
 * storing and leaving. Callers set the windows with FinestrePunti before using PuntoDaGiri, and
 * complete the table with CompletoMappa before CodaMemorizzoMappa. Every cell value written passes
 * through Limito, which keeps it within the map cell limits.
 */
#include "calibration/MappaAcquisita.h"

#include "core/Numbers.h"
#include "link/Link.h"
#include "model/Memoria.h"

#include <algorithm>
#include <cmath>

namespace torvex {

namespace {

qint32 Limito(double v)
{
    // Clamps first and then truncates toward zero, so 17.9 becomes 17.
    return qint32(std::clamp(v, double(mappabase::CellaMin), double(mappabase::CellaMax)));
}

int Intero(double v)
{
    // Halves to even, as the point windows have always been rounded.
    return int(std::nearbyint(v));
}

} // namespace

std::array<bool, mappabase::Punti> FinestrePunti(std::array<PuntoAcquisizione, mappabase::Punti>& punti,
                                                 double minimoSalvato, const std::array<double, mappabase::Colonne>& zone,
                                                 double sogliaFuoriGiri)
{
    std::array<bool, mappabase::Punti> nascosti{};
    punti[0].Minimo = 0;
    // Point 0 uses the stored idle speed instead of a zone: an idle of 850 gives the window
    // 0..1000.
    punti[0].Massimo = Intero(minimoSalvato + 150);
    for (int i = 1; i < mappabase::Punti; ++i) {
        // Point i reads the odd zone 2i + 1, so points 1 to 6 use zones 3 to 13, which match their
        // table columns 2i + 1.
        const double centro = zone[size_t(2 * i + 1)];
        PuntoAcquisizione& p = punti[size_t(i)];
        p.Minimo = Intero(centro - 200);
        p.Massimo = Intero(centro + 200);
        // Minimo + 200 is the rounded centre. A centre of 6100 against a threshold of 6000 hides
        // the point and sets its Stato to 2.
        if (p.Minimo + 200 > sogliaFuoriGiri) {
            nascosti[size_t(i)] = true;
            p.Stato = 2;
        }
    }
    return nascosti;
}

int PuntoDaGiri(double rpm, const std::array<PuntoAcquisizione, mappabase::Punti>& punti)
{
    // Scanning downward makes the higher point win where windows overlap. An rpm exactly on Minimo
    // or Massimo falls outside the window.
    for (int i = mappabase::Punti - 1; i >= 0; --i)
        if (punti[size_t(i)].Minimo < rpm && rpm < punti[size_t(i)].Massimo)
            return i;
    return -1;
}

double LimitoMAP(double grezzo, const double (&zone)[mappabase::Righe])
{
    if (grezzo > zone[mappabase::Righe - 1])
        grezzo = zone[mappabase::Righe - 1];
    if (grezzo < zone[0])
        grezzo = zone[0];
    return grezzo;
}

int RigaDaMAP(double grezzo, const double (&zone)[mappabase::Righe])
{
    constexpr int ultima = mappabase::Righe - 1;
    for (int i = 0; i <= ultima; ++i) {
        // Each band runs between the midpoints to the neighbouring breakpoints, clipped to
        // 0..1023. With breakpoints 100 and 200, a reading of 150 matches the lower row first.
        // Only readings outside 0..1023 reach -1.
        const double lo = i == 0 ? 0 : std::max(0.0, (zone[i - 1] + zone[i]) / 2);
        const double hi = i == ultima ? 1023 : std::min(1023.0, (zone[i] + zone[i + 1]) / 2);
        if (lo <= grezzo && grezzo <= hi)
            return i;
    }
    return -1;
}

void PropagoCorrezione(TabellaMappa& mappa, int riga, int punto)
{
    const int colonna = 2 * punto + 1;
    const CellaMappa& acquisita = mappa[riga][colonna];
    // An acquired 120 against an original 100 gives +20, so another row whose original is 80
    // becomes 100.
    const qint32 differenza = acquisita.Acquisito - acquisita.Originale;
    for (int i = 0; i < mappabase::Righe; ++i)
        if (i != riga)
            mappa[i][colonna].Acquisito = Limito(double(mappa[i][colonna].Originale) + differenza);
}

void CompletoMappa(TabellaMappa& mappa, const std::array<double, mappabase::Colonne>& zone, double sogliaFuoriGiri,
                   bool programmata)
{
    constexpr int righe = mappabase::Righe;
    for (int k = 2; k <= 12; k += 2) {
        const double prima = zone[size_t(k - 1)];
        const double dopo = zone[size_t(k + 1)];
        // If the next point is beyond the threshold, whole cells, Originale included, are copied
        // from the left column into both k and k + 1. When the zones do not rise, the column is
        // left as it is.
        if (dopo > sogliaFuoriGiri) {
            for (int r = 0; r < righe; ++r)
                mappa[r][k] = mappa[r][k + 1] = mappa[r][k - 1];
        } else if (dopo - prima > 0) {
            // For zones 2000, 2500 and 3000, f is 0.5, so neighbours 100 and 120 give 110, rounded
            // half up.
            const double f = (zone[size_t(k)] - prima) / (dopo - prima);
            for (int r = 0; r < righe; ++r) {
                const double a = mappa[r][k - 1].Acquisito;
                const double b = mappa[r][k + 1].Acquisito;
                mappa[r][k].Acquisito = Limito(std::floor(a + f * (b - a) + 0.5));
            }
        }
    }
    // Columns 14 and 15 extrapolate by the absolute step of the two columns before them: 140 and
    // 150 give 160, then 170.
    for (int c = 14; c <= 15; ++c)
        for (int r = 0; r < righe; ++r) {
            const double a = mappa[r][c - 1].Acquisito;
            mappa[r][c].Acquisito = Limito(a + std::abs(a - mappa[r][c - 2].Acquisito));
        }
    // Row 0 is lowered before column 0, so the corner cell comes from the already lowered row 0.
    for (int c = 0; c < mappabase::Colonne; ++c)
        mappa[0][c].Acquisito = Limito(double(mappa[1][c].Acquisito) - 5);
    for (int r = 0; r < righe; ++r)
        mappa[r][0].Acquisito = Limito(double(mappa[r][1].Acquisito) - 5);
    if (programmata)
        mappa[0][0].Acquisito = Limito(double(mappa[1][1].Acquisito) - 10);
}

QString CodaMemorizzoMappa(const TabellaMappa& mappa)
{
    QString coda;
    for (int c = 0; c < mappabase::Colonne; ++c) {
        QString dati;
        for (int r = 0; r < mappabase::Righe; ++r)
            dati += QString::number(quint32(mappa[r][c].Acquisito) & 0xFF, 16).toUpper().rightJustified(2, u'0');
        coda += TramaSeriale(u'I', 48 + 8 * c, 8, dati);
        // The same column goes to two blocks, so column 1 is written at 56 and at 360.
        coda += TramaSeriale(u'I', 352 + 8 * c, 8, dati);
    }
    return coda;
}

std::array<Taratura*, 14> CelleLette(BaseMapCells& celle)
{
    Taratura* b = celle.CelleMappaBase;
    Taratura* f = celle.CelleFunzioniMappa;
    return {&b[0], &b[1], &b[2], &b[3], &b[4], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &b[7], &b[8]};
}

std::vector<Sostituzione> CelleSostituite(BaseMapCells& celle)
{
    Taratura* b = celle.CelleMappaBase;
    Taratura* f = celle.CelleFunzioniMappa;
    const auto campo = [](const Taratura& t, int v) { return CampoEsadecimale(v, t.NByte); };
    // The first two data texts are four digits whatever the cell's length: the unit takes
    // them so.
    const QString zero = QStringLiteral("0000");
    const QString pieno = QStringLiteral("FFFF");
    return {{&b[0], zero}, {&b[1], pieno}, {&b[2], pieno}, {&b[3], pieno}, {&b[4], pieno},
            {&b[7], zero}, {&b[8], zero},  {&f[5], zero},  {&f[6], zero},
            {&f[0], campo(f[0], 100)}, {&f[1], campo(f[1], 255)}, {&f[2], campo(f[2], 255)},
            {&f[4], campo(f[4], 255)}};
}

QString CodaApertura(const MemoriaCentralina& memoria, BaseMapCells& celle)
{
    QString coda;
    for (const Parametro& zona : memoria.RPMZone)
        coda += TramaSeriale(zona.Indirizzo >= 3072 ? u'O' : u'L', zona.Indirizzo, zona.NByte);
    for (int i = 0; i < 8; ++i)
        coda += TramaSeriale(u'L', 48 + 16 * i, 16);
    for (const Taratura* t : CelleLette(celle))
        coda += TramaSeriale(u'R', t->IndirizzoRAM, t->NByte);
    for (const Sostituzione& s : CelleSostituite(celle))
        coda += TramaSeriale(u'W', s.cella->IndirizzoRAM, s.cella->NByte, s.dati);
    return coda + TramaSeriale(QStringLiteral("W022700020000"));
}

QString CodaUscita(const std::vector<const Taratura*>& celle)
{
    // The command byte is cleared first, then every cell gets its Dato back in the order given.
    QString coda = TramaComandoMappa(0);
    for (const Taratura* t : celle)
        coda += TramaSeriale(u'W', t->IndirizzoRAM, t->NByte, CampoEsadecimale(toInteger(t->Dato), t->NByte));
    return coda;
}

QString TramaComandoMappa(int valore)
{
    return TramaSeriale(u'W', 127, 1, CampoEsadecimale(valore, 1));
}

} // namespace torvex
