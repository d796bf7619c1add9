#pragma once
// The ranges of the idle and cut-off speeds and of the cut-off and idle thresholds that the program sets
// itself rather than reading them from the image. The unit's decoding, the live pages and the
// offline editor all take them from here, so a card the live page takes is never refused by
// the offline editor (nor the reverse).
#include "core/Edition.h"
#include "model/Conversioni.h"
#include "model/Parametro.h"

#include <algorithm>
#include <span>

namespace torvex::limiti {

struct Campo {
    double minimo, massimo;
};

// Idle speeds (rpm): both from 500, the exit up to the cut-off speed. The entry stops 100 rpm
// below it, except in the VXA edition, where idle may reach the cut-off speed itself.
inline constexpr double GiriMinimo = 500;
inline constexpr double ScartoUscitaMinimo = 100;

inline Campo EntrataMinimo(double giriCutOff, const Edizione& e)
{
    return {GiriMinimo, e.VersioneVXA ? giriCutOff : giriCutOff - ScartoUscitaMinimo};
}

inline Campo UscitaMinimo(double giriCutOff)
{
    return {GiriMinimo, giriCutOff};
}

// The base edition has no box for the idle exit speed: it goes 100 rpm above the entry, held
// within its own range.
inline double UscitaMinimoBase(double entrata, double giriCutOff)
{
    const Campo c = UscitaMinimo(giriCutOff);
    return std::max(std::min(entrata + ScartoUscitaMinimo, c.massimo), c.minimo);
}

// Cut-off speeds (rpm): from the idle exit speed the unit holds up to the over-rev threshold.
inline Campo GiriCutOff(double uscitaMinimo, double fuoriGiri)
{
    return {uscitaMinimo, fuoriGiri};
}

// Two values that keep their order (the upper one not below the lower one) within the range both
// share, `comune`: cut-off and full-load speeds, threshold pairs, lambda pairs. Leaving one box
// bounds the other by its figure, first held within `comune` by this rule: while the figure lies
// outside, the other box states what it will take once this one is put right (the page refuses
// this one first), never a range that starts below the page's floor nor an empty one.
inline double Tenuto(double x, Campo comune)
{
    return std::clamp(x, comune.minimo, std::max(comune.minimo, comune.massimo));
}

// The box of such a pair whose figure lies outside `comune`, the lower one first: a page refuses
// it before it looks at the pair's order. Its partner's range only follows that figure held
// within `comune` (Tenuto), so an order check first would send the installer to the box that is
// right. Every pair check of the live pages and the offline editor starts here.
enum class Lato { Nessuno, Basso, Alto };

inline Lato FuoriComune(double basso, double alto, Campo comune)
{
    const auto fuori = [&](double x) { return x < comune.minimo || x > comune.massimo; };
    return fuori(basso) ? Lato::Basso : fuori(alto) ? Lato::Alto : Lato::Nessuno;
}

// The range a pair of pressures shares, as far as the sensor's calibration reads whole pressures
// in it (MapEntryRange, kind `tipo`, bank 0): a figure past what it reads is its own box's fault.
// As given when it reads none of them: the write refuses those pressures with its own text.
inline Campo ComunePressioni(Campo comune, quint8 tipo, const TabellaTarature& tarature)
{
    const auto letto = MapEntryRange(comune.minimo, comune.massimo, 0, tipo, tarature);
    return letto ? Campo{letto->first, letto->second} : comune;
}

// The over-rev threshold (rpm) and its release, at least 150 rpm below it: what each box takes
// given the other's figure, that figure first held within its own range (as Tenuto).
inline constexpr Campo SogliaFuoriGiri{4500, 10000};
inline constexpr double MinimoRilascioFuoriGiri = 1500;
inline constexpr double ScartoRilascioFuoriGiri = 150;

inline Campo RilascioFuoriGiri(double soglia)
{
    return {MinimoRilascioFuoriGiri, Tenuto(soglia, SogliaFuoriGiri) - ScartoRilascioFuoriGiri};
}

inline Campo SogliaConRilascio(double rilascio)
{
    const double rilascioTenuto =
        Tenuto(rilascio, {MinimoRilascioFuoriGiri, SogliaFuoriGiri.massimo - ScartoRilascioFuoriGiri});
    return {std::max(SogliaFuoriGiri.minimo, rilascioTenuto + ScartoRilascioFuoriGiri), SogliaFuoriGiri.massimo};
}

// The base map's cells: one byte each, which every writer of the map (typing, interpolation,
// acquisition) keeps within this range.
inline constexpr Campo ValoreCellaMappa{5, 210};

// The over-rev threshold (rpm), which the unit also keeps as the base map's last rpm point: within
// SogliaFuoriGiri, at least 150 above its release `rilascio`, and never below another rpm point of
// the map (`altriGiri`, each first held within 0 up to the threshold's top). Every page that edits
// that cell, the over-revs page and the base map, live and offline, takes and tips this range.
inline Campo SogliaFuoriGiriCampo(double rilascio, std::span<const double> altriGiri)
{
    const Campo soglia = SogliaConRilascio(rilascio);
    double minimo = soglia.minimo;
    for (const double g : altriGiri)
        minimo = std::max(minimo, Tenuto(g, {0, soglia.massimo}));
    return {minimo, soglia.massimo};
}

// The base map's rpm breakpoints, `giri` all of them, the last being the over-rev threshold itself
// (whose release is `rilascio`): each of the others from 0 up to the last, and the last within the
// threshold's range (SogliaFuoriGiriCampo), so that with every box at an end of its range the map
// still holds. A figure that bounds another box is first held within its own range (Tenuto).
inline Campo PuntoGiri(std::span<const double> giri, size_t k, double rilascio)
{
    const size_t ultimo = giri.size() - 1;
    if (k < ultimo)
        return {0, Tenuto(giri[ultimo], SogliaConRilascio(rilascio))};
    return SogliaFuoriGiriCampo(rilascio, giri.first(ultimo));
}

// A time the unit keeps in half units in two bytes (the cut-off's and idle's delay boxes): the
// largest figure a box takes, so its tip stops where the bytes do.
inline constexpr double MassimoMezzi = 65535 / 2.0;

// A control speed (steps per second), shown as ConvertoFrequenza of the period count the unit
// keeps: every box and table cell showing one takes this range, and its tip says so. A speed of 0
// has no period (its count would read back as 977), so every speed starts at 1.
inline constexpr Campo VelocitaControllo{1, 130};

// A speed a page refuses: one typed outside VelocitaControllo. The figure as read from the unit
// or loaded from a card (`comeLetta`: its count is kept beside it, Parametro::GrezzoDi) is the
// unit's own and goes back as its count came, so it never blocks a write while untouched,
// whatever it shows (count 1 shows 977, count 65535 shows 0).
inline bool VelocitaRifiutata(double mostrato, bool comeLetta)
{
    return !comeLetta && (mostrato < VelocitaControllo.minimo || mostrato > VelocitaControllo.massimo);
}

// The same for a speed record whose working side (Dato[1], as read or loaded) keeps its count.
inline bool VelocitaRifiutata(const Parametro& r, double mostrato)
{
    return VelocitaRifiutata(mostrato, r.GrezzoDi(1, mostrato).has_value());
}

// A speed record's range, as the decoders give it.
inline void LimitiVelocita(Parametro& r)
{
    r.LimiteMin = VelocitaControllo.minimo;
    r.LimiteMax = VelocitaControllo.massimo;
}

// The threshold pairs of the cut-off and idle pages: as pressures (mbar, further held to what
// the sensor's calibration reads) or as throttle readings on the 10-bit scale.
inline constexpr Campo SoglieCutOffMAP{0, 1000};
inline constexpr Campo SoglieMinimoMAP{400, 1000};
inline constexpr Campo SoglieTPS{0, 1023};

} // namespace torvex::limiti
