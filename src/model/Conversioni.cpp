#include "model/Conversioni.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"
#include "model/Tarature.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace torvex {

namespace {

// A floating result that left the number range: the old platform raised an overflow here.
double verifico(double x)
{
    if (!std::isfinite(x))
        throw ErroreCalcolo("overflow");
    return x;
}

// Division as the old platform did it: a zero divisor is an error, not an infinity.
double divido(double a, double b)
{
    if (b == 0)
        throw ErroreCalcolo("division by zero");
    return verifico(a / b);
}

// Whole-number conversion to 32 bits, halves to even; out of range is an overflow.
qint32 interoLungo(double x)
{
    if (!(x > -2147483648.5 && x < 2147483647.5))
        throw ErroreCalcolo("overflow");
    return static_cast<qint32>(toInteger(x));
}

// The pressure lines the other way, unlimited: mbar -> raw reading.
double grezzoTipo0(double mbar)
{
    return (mbar - 93) * 50 / 121;
}

double grezzoTipo1(double mbar)
{
    return mbar * 1023 / 3230 + 182;
}

// The calibration's two points as ConvertoMAPGrezzoTarato reads them: bank 0 the stored ones.
std::pair<double, double> puntiGrezzo(quint8 bank, const TabellaTarature& tarature)
{
    const bool salvato = bank == 0;
    return {salvato ? tarature.MAP[0].DatoSalvato : tarature.MAP[0].Dato,
            salvato ? tarature.MAP[1].DatoSalvato : tarature.MAP[1].Dato};
}

double grezzoTarato(double mbar, double punto380, double punto1000)
{
    const double pendenza = (punto1000 - punto380) / 620;
    return (mbar - 380) * pendenza + punto380;
}

// ConvertoMAP's choice: true where the calibration's two points make the line, with its floor.
bool lineaTarata(quint8 kind, const TabellaTarature& tarature)
{
    return !(kind == 1 && (tarature.P1.Dato == 0 || tarature.P1.Dato == 1));
}

// The pressure of a raw reading on the line MapReadingFor inverts, unlimited; none on a flat one.
std::optional<double> mbarDi(double raw, quint8 bank, quint8 kind, const TabellaTarature& tarature)
{
    if (!lineaTarata(kind, tarature))
        return tarature.P1.Dato == 0 ? raw * 121 / 50 + 93 : (raw - 182) * 3230 / 1023;
    const auto [punto380, punto1000] = puntiGrezzo(bank, tarature);
    if (punto380 == punto1000)
        return std::nullopt;
    return (raw - punto380) * 620 / (punto1000 - punto380) + 380;
}

// ConvertoMAPTarato's line before its floor: none for another bank or an arithmetic failure.
std::optional<double> lineaMostrata(double raw, quint8 bank, const TabellaTarature& tarature)
{
    if (bank > 1)
        return std::nullopt;
    const double punto380 = bank == 0 ? tarature.MAP[0].Dato : tarature.MAP[0].DatoSalvato;
    const double punto1000 = bank == 0 ? tarature.MAP[1].Dato : tarature.MAP[1].DatoSalvato;
    try {
        const double pendenza = divido(620, punto1000 - punto380);
        return verifico((raw - punto380) * pendenza + 380);
    } catch (const ErroreCalcolo&) {
        return std::nullopt;
    }
}

double limito(double x, double minimo, double massimo)
{
    if (x < minimo)
        return minimo;
    if (x > massimo)
        return massimo;
    return x;
}

} // namespace

double CalcoloProporzione(double value, double scale, double full, bool limit)
{
    const double q = divido(verifico(value * full), scale);
    // The rounding runs in every case, so a quotient too large for it fails even unlimited.
    const qint32 arrotondato = interoLungo(q);
    if (!limit)
        return q;
    if (arrotondato < 0)
        return 0;
    if (arrotondato > full)
        return full;
    return arrotondato;
}

double ConvertoFrequenza(double x)
{
    if (x == 0)
        return 1;
    return verifico(divido(1000, x) / 1.024);
}

double ConvertoScala1024(double x)
{
    return verifico(x * 1.024 / 100);
}

double ConvertoScala1024Inv(double x)
{
    return verifico(x * 100 / 1.024);
}

bool MezziSecondiInteri(double secondi)
{
    const double mezzi = secondi * 2;
    return mezzi == std::floor(mezzi);
}

qint16 ScaloValore(double scale, double value, qint16 kind)
{
    try {
        const qint32 t = interoLungo(kind * value);
        qint32 r = interoLungo(divido(t, scale));
        if (r < 1)
            r = 1;
        if (kind == 10 && r > 255)
            r = 255;
        if (r > std::numeric_limits<qint16>::max())
            return kind;
        return static_cast<qint16>(r);
    } catch (const ErroreCalcolo&) {
        return kind;
    }
}

double LetturaOttoBit(double lettura, double fondo)
{
    // Clamped first: past the ends the limited proportion is the end anyway, and only there
    // can its rounding overflow.
    return CalcoloProporzione(std::clamp(lettura, 0.0, fondo), fondo, 255, true);
}

double ConvertoMAP(double raw, quint8 bank, quint8 kind, const TabellaTarature& tarature)
{
    if (kind == 1 && tarature.P1.Dato == 0)
        return ConvertoMAPTipo0(raw);
    if (kind == 1 && tarature.P1.Dato == 1)
        return ConvertoMAPTipo1(raw);
    return ConvertoMAPTarato(raw, bank, tarature);
}

double ConvertoMAPGrezzo(double mbar, quint8 bank, quint8 kind, const TabellaTarature& tarature)
{
    if (kind == 1 && tarature.P1.Dato == 0)
        return ConvertoMAPGrezzoTipo0(mbar);
    if (kind == 1 && tarature.P1.Dato == 1)
        return ConvertoMAPGrezzoTipo1(mbar);
    return ConvertoMAPGrezzoTarato(mbar, bank, tarature);
}

double ConvertoMAPTipo0(double raw)
{
    return verifico(raw * 121 / 50 + 93);
}

double ConvertoMAPTipo1(double raw)
{
    return verifico((raw - 182) * 3230 / 1023);
}

double ConvertoMAPTarato(double raw, quint8 bank, const TabellaTarature& tarature)
{
    // 1000 e.g. with both points not acquired (-1).
    const double mbar = lineaMostrata(raw, bank, tarature).value_or(1000);
    return mbar < MapMinimoMostrato ? MapMinimoMostrato : mbar;
}

bool MapShownAtFloor(double raw, quint8 bank, quint8 kind, const TabellaTarature& tarature)
{
    if (!lineaTarata(kind, tarature))
        return false;
    const auto mbar = lineaMostrata(raw, bank, tarature);
    return mbar && *mbar < MapMinimoMostrato;
}

std::optional<double> MapReadingFor(double mbar, quint8 bank, quint8 kind, const TabellaTarature& tarature)
{
    double raw = 0;
    if (kind == 1 && tarature.P1.Dato == 0) {
        raw = grezzoTipo0(mbar);
    } else if (kind == 1 && tarature.P1.Dato == 1) {
        raw = grezzoTipo1(mbar);
    } else {
        const auto [punto380, punto1000] = puntiGrezzo(bank, tarature);
        // On a flat line every pressure reads the same: no reading stands for the one typed.
        if (punto380 == punto1000)
            return std::nullopt;
        raw = grezzoTarato(mbar, punto380, punto1000);
    }
    if (!std::isfinite(raw) || std::nearbyint(raw) < 0 || std::nearbyint(raw) > 1023)
        return std::nullopt;
    return raw;
}

std::optional<double> MapEntryReading(double mbar, quint8 bank, quint8 kind, const TabellaTarature& tarature)
{
    if (lineaTarata(kind, tarature) && mbar < MapMinimoMostrato)
        return std::nullopt;
    return MapReadingFor(mbar, bank, kind, tarature);
}

std::optional<std::pair<double, double>> MapEntryRange(double minimo, double massimo, quint8 bank, quint8 kind,
                                                       const TabellaTarature& tarature)
{
    // The readings that round into 0..1023 span the pressures from the line's -0.5 to its 1023.5:
    // whole pressures near those ends, within the range given, then each end moved onto the last
    // pressure taken, as MapEntryReading itself decides.
    const auto basso = mbarDi(-0.5, bank, kind, tarature);
    const auto alto = mbarDi(1023.5, bank, kind, tarature);
    if (!basso || !alto || !std::isfinite(*basso) || !std::isfinite(*alto))
        return std::nullopt;
    const double primo = std::ceil(minimo), ultimo = std::floor(massimo);
    double lo = std::max(std::ceil(std::min(*basso, *alto)), primo);
    double hi = std::min(std::floor(std::max(*basso, *alto)), ultimo);
    if (lineaTarata(kind, tarature))
        lo = std::max(lo, std::ceil(MapMinimoMostrato));
    const auto preso = [&](double mbar) {
        return mbar >= primo && mbar <= ultimo && MapEntryReading(mbar, bank, kind, tarature).has_value();
    };
    for (int passo = 0; passo < 3; ++passo) {
        if (!preso(lo) && lo <= hi)
            ++lo;
        else if (preso(lo - 1))
            --lo;
        if (!preso(hi) && hi >= lo)
            --hi;
        else if (preso(hi + 1))
            ++hi;
    }
    if (lo > hi || !preso(lo) || !preso(hi))
        return std::nullopt;
    return std::pair{lo, hi};
}

int MapCompareSent(double a, double b, quint8 bank, quint8 kind, const TabellaTarature& tarature)
{
    const double ca = std::nearbyint(a), cb = std::nearbyint(b);
    if (ca == cb)
        return 0;
    bool rising = true;
    if (lineaTarata(kind, tarature)) {
        const auto [punto380, punto1000] = puntiGrezzo(bank, tarature);
        rising = punto1000 >= punto380;
    }
    return (ca < cb) == rising ? -1 : 1;
}

bool MapPairInOrder(double lower, double upper, quint8 bank, quint8 kind, const TabellaTarature& tarature,
                    bool strict)
{
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return true;
    const int verso = MapCompareSent(lower, upper, bank, kind, tarature);
    return strict ? verso < 0 : verso <= 0;
}

std::optional<std::pair<double, double>> MapPairRange(double minimo, double massimo, quint8 bank, quint8 kind,
                                                      const TabellaTarature& tarature, std::optional<double> partner,
                                                      bool partnerAbove, bool strict)
{
    auto campo = MapEntryRange(minimo, massimo, bank, kind, tarature);
    if (!campo || !partner || !std::isfinite(*partner))
        return campo;
    // The readings rise or fall with the pressure: the figures taken stay one run, cut on the
    // partner's side.
    const auto inOrdine = [&](double mbar) {
        const auto lettura = MapEntryReading(mbar, bank, kind, tarature);
        if (!lettura)
            return false;
        return partnerAbove ? MapPairInOrder(*lettura, *partner, bank, kind, tarature, strict)
                            : MapPairInOrder(*partner, *lettura, bank, kind, tarature, strict);
    };
    auto& [lo, hi] = *campo;
    if (partnerAbove)
        while (hi >= lo && !inOrdine(hi))
            --hi;
    else
        while (lo <= hi && !inOrdine(lo))
            ++lo;
    if (lo > hi)
        return std::nullopt;
    return campo;
}

double ConvertoMAPGrezzoTipo0(double mbar)
{
    return limito(verifico(grezzoTipo0(mbar)), 0, 1023);
}

double ConvertoMAPGrezzoTipo1(double mbar)
{
    return limito(verifico(grezzoTipo1(mbar)), 0, 1023);
}

double ConvertoMAPGrezzoTarato(double mbar, quint8 bank, const TabellaTarature& tarature)
{
    const auto [punto380, punto1000] = puntiGrezzo(bank, tarature);
    const double raw = grezzoTarato(mbar, punto380, punto1000);
    if (!std::isfinite(raw))
        return 1023;
    return limito(raw, 0, 1023);
}

double ConvertoP1Sensore0(double raw, double mbar)
{
    return verifico(raw * 483 / 100 + mbar - 565);
}

double ConvertoP1Sensore1(double raw)
{
    return verifico((raw - 41) * 4444 / 1023);
}

void InputResolution::LeggoRisoluzione(const ProgramSettings& settings, bool versioneVXA)
{
    const QString testo =
        readProfileString(settings.file(QLatin1String(torvxini::File)), QLatin1String(torvxini::SectionRisoluzione),
                          QLatin1String(torvxini::KeyRisoluzione), QStringLiteral("1"));
    Risoluzione10Bit = versioneVXA;
    if (isNumber(testo))
        Risoluzione10Bit = ConvertoNumero(testo) == 0;
}

} // namespace torvex
