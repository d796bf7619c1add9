#pragma once
// Conversions between the unit's raw numbers and engineering units, and the setting that
// says whether the unit's analogue inputs count to 1023 or to 255.
#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>
#include <utility>

namespace torvex {

class ProgramSettings;
struct TabellaTarature;

// An arithmetic failure (division by zero, a result outside the integer range) of a
// conversion that leaves its handling to the caller.
class ErroreCalcolo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// value rescaled from 0..scale to 0..full: value * full / scale. With limit the result is
// rounded (halves to even) and clamped to 0..full. Throws ErroreCalcolo for a zero scale
// or a quotient outside the 32-bit signed range (even without limit).
double CalcoloProporzione(double value, double scale, double full, bool limit);

// Period count <-> frequency in Hz: 1000 / x / 1.024, and 1 for x = 0. Its own inverse.
double ConvertoFrequenza(double x);

// Stored count -> shown value: x * 1.024 / 100.
double ConvertoScala1024(double x);
// Shown value -> stored count: x * 100 / 1.024.
double ConvertoScala1024Inv(double x);

// A time typed in seconds for a count the unit keeps in half seconds: true when it is a whole
// number of halves. Any other figure would reach the unit rounded to a time the box does not
// show.
bool MezziSecondiInteri(double secondi);

// rpm divider from a measured quantity: round(round(kind * value) / scale), at least 1,
// at most 255 for kind 10. Any arithmetic failure (zero scale, above 32767) gives kind.
qint16 ScaloValore(double scale, double value, qint16 kind);

// A live reading of an input counting to `fondo` (1023, or 470 for a narrow-band probe) as
// the 0..255 a unit with 8-bit inputs shows: CalcoloProporzione limited to 0..255. A reading
// past either end gives that end, never an arithmetic failure: a garbled field of a frame
// can still read as a number ("9E99").
double LetturaOttoBit(double lettura, double fondo);

// Manifold pressure, raw reading -> mbar. kind 1 with P1.Dato 0 or 1 uses the fixed
// sensor formulas; anything else the two calibration points of `tarature` (see
// ConvertoMAPTarato for the bank).
double ConvertoMAP(double raw, quint8 bank, quint8 kind, const TabellaTarature& tarature);
// Manifold pressure, mbar -> raw reading, with the same choice of formula.
double ConvertoMAPGrezzo(double mbar, quint8 bank, quint8 kind, const TabellaTarature& tarature);

double ConvertoMAPTipo0(double raw);  // raw * 121 / 50 + 93
double ConvertoMAPTipo1(double raw);  // (raw - 182) * 3230 / 1023
// Straight line through MAP(0) (380 mbar) and MAP(1) (1000 mbar): bank 0 their Dato,
// bank 1 their DatoSalvato. At least MapMinimoMostrato; 1000 for another bank or any arithmetic
// failure.
double ConvertoMAPTarato(double raw, quint8 bank, const TabellaTarature& tarature);

// The lowest pressure a calibrated line shows: every reading below it shows this figure.
inline constexpr double MapMinimoMostrato = 100;
// True when ConvertoMAP shows `raw` as MapMinimoMostrato while its calibrated line reads it lower:
// the figure shown is then not the pressure of that reading.
bool MapShownAtFloor(double raw, quint8 bank, quint8 kind, const TabellaTarature& tarature);

// The sensor's reading for a pressure typed in mbar, with ConvertoMAPGrezzo's choice of formula
// and bank, unrounded; none when the reading (0..1023, once rounded) cannot hold it: a pressure
// past the sensor's span, or any pressure on a flat calibration (both points alike, or neither
// acquired). A pressure ConvertoMAPGrezzo would clip to an end is refused here, so that what
// reaches the unit is never another figure than the one typed.
std::optional<double> MapReadingFor(double mbar, quint8 bank, quint8 kind, const TabellaTarature& tarature);

// A pressure typed where pressures are shown with ConvertoMAP: MapReadingFor's reading, and none
// either below what ConvertoMAP can show (MapMinimoMostrato on a calibrated line). Such a pressure
// would go out as a reading the page shows back as another figure, and a later apply of that
// unchanged figure would send the old reading again.
std::optional<double> MapEntryReading(double mbar, quint8 bank, quint8 kind, const TabellaTarature& tarature);
// The first and last whole pressures from `minimo` to `massimo` (either may be infinite) that
// MapEntryReading takes, for a box's range tip; none when it takes none of them.
std::optional<std::pair<double, double>> MapEntryRange(double minimo, double massimo, quint8 bank, quint8 kind,
                                                       const TabellaTarature& tarature);

// Two readings as the unit gets them (each rounded to the count sent), ordered by the pressures
// they stand for on the line MapReadingFor inverts (whose readings may fall as pressures rise):
// negative when `a` stands for the lower pressure, 0 for the same count, positive otherwise.
int MapCompareSent(double a, double b, quint8 bank, quint8 kind, const TabellaTarature& tarature);
// Two readings of a pair in order as they go out: `lower`'s stands for a pressure not above
// `upper`'s (`strict`: below it, never the same count). A reading that is no number is left to
// the write's own check, which refuses it with its text.
bool MapPairInOrder(double lower, double upper, quint8 bank, quint8 kind, const TabellaTarature& tarature,
                    bool strict);
// MapEntryRange for one box of a pair whose partner goes out as `partner`'s reading: only the
// pressures whose reading stands for a pressure on the box's own side of the partner's
// (`partnerAbove`: below it), and with `strict` never on the partner's count. Two figures a
// whole mbar apart can round to one count, and the unit would then hold one threshold twice.
// Without a partner reading (none, or not a number) MapEntryRange alone.
std::optional<std::pair<double, double>> MapPairRange(double minimo, double massimo, quint8 bank, quint8 kind,
                                                      const TabellaTarature& tarature, std::optional<double> partner,
                                                      bool partnerAbove, bool strict);

double ConvertoMAPGrezzoTipo0(double mbar);  // (mbar - 93) * 50 / 121, limited to 0..1023
double ConvertoMAPGrezzoTipo1(double mbar);  // mbar * 1023 / 3230 + 182, limited to 0..1023
// Inverse line: bank 0 takes DatoSalvato, any other bank Dato (the opposite convention of
// ConvertoMAPTarato). Limited to 0..1023; 1023 on any arithmetic failure.
double ConvertoMAPGrezzoTarato(double mbar, quint8 bank, const TabellaTarature& tarature);

// Gas pressure P1 for sensor kind 0 (needs the manifold pressure) and kind 1.
double ConvertoP1Sensore0(double raw, double mbar);  // raw * 483 / 100 + mbar - 565
double ConvertoP1Sensore1(double raw);               // (raw - 41) * 4444 / 1023

// The input-resolution setting; one per program, held by the application context.
class InputResolution {
public:
    // True: analogue inputs with full scale 1023; false: 255.
    bool Risoluzione10Bit = false;

    // Full scale of the analogue inputs: 1023 or 255.
    int FondoScala() const { return Risoluzione10Bit ? 1023 : 255; }

    // Reads "Risoluzione" of section "RISOLUZIONE" of "TORVX.INI" in the program folder
    // (default "1"). A number: 0 means 10-bit, any other 8-bit. Not a number: the edition's
    // default, 10-bit only in the VXA edition. Never fails.
    void LeggoRisoluzione(const ProgramSettings& settings, bool versioneVXA);
};

} // namespace torvex
