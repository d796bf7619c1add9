#include "support/InstalledImage.h"

#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "model/Tarature.h"

#include <QtGlobal>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace torvex::test {

namespace {

// ---- the calibration, in the unit's raw readings ---------------------------------------------

// One-bar MAP sensor: its readings at the two calibration pressures (380 and 1000 mbar),
// about 1.09 mbar a count.
constexpr double Map380 = 339;
constexpr double Map1000 = 907;
// Zirconia probe (0-1 V) on the 10-bit input: its lean and rich extremes.
constexpr double ProbeLean = 20;
constexpr double ProbeRich = 174;
// The lambda thresholds the probe step derives from the extremes: the normal pair (rich,
// lean), and the pair of idle and full load, a tenth above it.
constexpr double LambdaRich = 110;
constexpr double LambdaLean = 100;
constexpr double LambdaRichHigh = 121;
constexpr double LambdaLeanHigh = 110;
// Throttle ends and the changeover threshold the throttle step derives from them.
constexpr double ThrottleClosed = 104;
constexpr double ThrottleOpen = 880;
constexpr double ChangeoverThrottle = 150;

constexpr double OverRev = 6200;
constexpr double IdleSpeed = 850;

// The unit's codes of its set-up lists.
constexpr double SpeedSignalCoil = 0xFF;
constexpr double PressureSensorCalibrated = 0xFF;

class Builder {
public:
    Builder()
        : image_(ImmagineEEPROM::cancellata())
        , m_(std::make_unique<MemoriaCentralina>())
    {
        CreoTabellaParametri(*m_, t_, 0, cells_);
        // Pressures reach the cells through the calibration being written.
        for (Taratura* v : t_.Voci())
            v->Dato = v->DatoSalvato = 0;
        t_.MAP[0].Dato = t_.MAP[0].DatoSalvato = Map380;
        t_.MAP[1].Dato = t_.MAP[1].DatoSalvato = Map1000;
        t_.P1.Dato = t_.P1.DatoSalvato = 2;
    }

    ImmagineEEPROM build()
    {
        identification();
        calibration();
        lambda();
        cutOff();
        idle();
        fullLoad();
        overRevsAndSpeeds();
        bands();
        selfAdaptation();
        baseMap();
        settings();
        return image_;
    }

private:
    // ---- writers: a value in the unit the page shows, as the decoding reads it back

    void raw(int address, int bytes, double value)
    {
        const double whole = std::nearbyint(value);
        if (!(whole >= 0 && whole <= MassimoNByte(bytes)) || !image_.impostoValore(address, bytes, quint32(whole)))
            qFatal("installed image: %g does not fit %d byte(s) at %d", value, bytes, address);
    }
    void raw(const Parametro& p, double value) { raw(p.Indirizzo, p.NByte, value); }
    void raw(const Taratura& t, double value) { raw(t.Indirizzo, t.NByte, value); }
    // A list kept as 00 for its first item and FF for its second.
    void choice(const Parametro& p, int item) { raw(p, item * 255); }
    // Actuator speeds in steps per second, kept as a period count.
    void speed(const Parametro& p, double stepsPerSecond) { raw(p, ConvertoFrequenza(stepsPerSecond)); }
    // Pressures in mbar, kept as the sensor's reading (one it cannot read is a table error).
    void pressure(int address, double mbar)
    {
        const std::optional<double> reading = MapReadingFor(mbar, 0, 0, t_);
        if (!reading)
            qFatal("installed image: the sensor does not read %g mbar (at %d)", mbar, address);
        raw(address, 2, *reading);
    }
    void pressure(const Parametro& p, double mbar) { pressure(p.Indirizzo, mbar); }
    // Times in seconds, kept in half seconds.
    void seconds(const Parametro& p, double s) { raw(p, 2 * s); }
    void text(int address, const char* characters)
    {
        for (int i = 0; characters[i] != '\0'; ++i)
            raw(address + i, 1, static_cast<unsigned char>(characters[i]));
    }

    // ---- the table

    void identification()
    {
        raw(IndirizzoBloccoInterno, 1, 0x00); // programmed
        raw(IndirizzoBloccoInterno + 1, 1, 0x12);
        text(4016, "1234567 ");      // serial number: the identifier's digits
        text(4024, "2403");          // lot
        text(4028, "SIMU00010105");  // product code
        text(4040, "GAS-4CL ");      // information
        text(4048, "SSSSSSSS");      // identity suffix
        text(4062, "3");             // test section: the identifier's digit
        text(4064, "0001234567");    // unit identifier
        text(4074, "150324");        // installed on 15/03/24
        text(4080, "MAVEHA01");      // identification code
        // No fault recorded; the self-adaptation history cleared.
        for (int a = 3950; a < 3968; ++a)
            raw(a, 1, 0xFF);
        for (int a = 3808; a < 3824; ++a)
            raw(a, 1, 0);
    }

    void calibration()
    {
        raw(t_.Sonda_Lambda[0], 0); // 0-1 V probe
        raw(t_.Sonda_Lambda[1], 0); // not inverted
        raw(t_.Sonda_Lambda[2], 0); // zirconia
        raw(t_.Sonda_Lambda[3], ProbeLean);
        raw(t_.Sonda_Lambda[4], ProbeRich);
        raw(t_.TPS[0], 0);          // rising
        raw(t_.TPS[1], ThrottleClosed);
        raw(t_.TPS[2], ThrottleOpen);
        raw(t_.TPS[3], 0);          // read rising
        raw(t_.TPS[4], IdleSpeed);
        raw(t_.TPS[5], 1);          // throttle calibrated
        raw(t_.MAP[0], Map380);
        raw(t_.MAP[1], Map1000);
        raw(t_.DivGiri[0], 10);
        raw(t_.DivGiri[1], 1000);
        raw(t_.RuotaFonica, SpeedSignalCoil);
        raw(t_.P1, PressureSensorCalibrated);
    }

    void lambda()
    {
        MemoriaCentralina& m = *m_;
        choice(m.Lambda[0], 1); // fixed thresholds, the only mode of the base edition
        raw(m.Lambda[1], LambdaLean);
        raw(m.Lambda[2], LambdaRich);
        raw(m.Lambda[3], 10);
        raw(m.Lambda[4], 2);
        // Outside the VXA edition the second control speed follows the first.
        speed(m.Lambda[5], 60);
        speed(m.Lambda[6], 60);
        const double zoneRpm[7] = {1200, 1700, 2200, 2700, 3200, 3800, 4500};
        for (int j = 0; j < 7; ++j)
            raw(m.ZoneGiri[j], zoneRpm[j]);
        const double zoneLoad[4] = {450, 600, 750, 900};
        for (int j = 0; j < 4; ++j)
            pressure(m.ZoneTPS[j], zoneLoad[j]);
        for (int i = 0; i < 40; ++i) {
            raw(m.LamInf[i], LambdaLean);
            raw(m.LamSup[i], LambdaRich);
        }
        // The idle thresholds by row, as the guided installation lays them out.
        for (int k = 0; k < 8; ++k) {
            raw(3552 + 4 * k, 2, LambdaRichHigh);
            raw(3554 + 4 * k, 2, LambdaLeanHigh);
        }
    }

    void cutOff()
    {
        Parametro* c = m_->CutOff;
        raw(c[0], 1800);
        raw(c[1], 1500);
        choice(c[2], 0); // on the manifold pressure
        // Just above the idle pressure, as the MAP step sets them.
        pressure(c[3], 397);
        pressure(c[4], 413);
        speed(c[5], 80);
        speed(c[6], 80);
        choice(c[7], 1); // self-adapting
        speed(c[8], 60);
        raw(c[9], 200);
        raw(c[10], 0);   // reset steps by rpm zone
        raw(c[11], 10);
        seconds(c[12], 10);
        resetByRange(m_->GiriResCO, {40, 30, 20});
    }

    // A reset table by rpm zone, one value for the zones below 2000 rpm, one up to 4000 and
    // one above, as the base edition's three rows set it (the base map's columns below).
    void resetByRange(Parametro (&table)[16], const std::array<double, 3>& values)
    {
        for (int k = 0; k < 16; ++k)
            raw(table[k], values[k <= 4 ? 0 : k <= 11 ? 1 : 2]);
    }

    void idle()
    {
        Parametro* i = m_->Minimo;
        // Entry below the cut-off exit, exit 100 rpm above entry (the base edition's rule).
        raw(i[0], 1200);
        raw(i[1], 1300);
        choice(i[2], 0); // on the manifold pressure
        pressure(i[3], 420);
        pressure(i[4], 450);
        raw(i[5], LambdaLeanHigh);
        raw(i[6], LambdaRichHigh);
        speed(i[7], 60);
        speed(i[8], 40);
        raw(i[9], 2);
        choice(i[10], 0); // rich control on
        seconds(i[11], 5);
    }

    void fullLoad()
    {
        Parametro* f = m_->PienoCarico;
        raw(f[0], 2500);
        raw(f[1], 2300);
        // As the MAP step sets them: 87 % of the way from idle to the atmosphere, and 25
        // counts lower.
        pressure(f[2], 919);
        pressure(f[3], 892);
        raw(f[4], 0xFF); // self-adapting steps
        speed(f[5], 100);
        raw(f[6], 20);
        // The probe step keeps the full-load pair here too.
        raw(f[7], LambdaLeanHigh);
        raw(f[8], LambdaRichHigh);
        raw(f[9], 0);       // reset table 1
        choice(f[10], 1);   // fixed thresholds, as the base edition always works
        raw(f[11], LambdaLeanHigh);
        raw(f[12], LambdaRichHigh);
        resetByRange(m_->GiriResPC, {36, 28, 20});
        // The threshold map by rpm row (column 0 is the lambda page's rpm zones).
        for (int j = 0; j < 8; ++j) {
            raw(m_->TabPC(j, 1), LambdaRichHigh);
            raw(m_->TabPC(j, 2), LambdaLeanHigh);
        }
    }

    void overRevsAndSpeeds()
    {
        MemoriaCentralina& m = *m_;
        raw(m.FuoriGiri[0], OverRev);
        raw(m.FuoriGiri[1], 5500);
        // The control speeds the other pages do not already set.
        speed(m.FreqCtrl[3], 100);
        speed(m.FreqCtrl[7], 100);
        speed(m.FreqCtrl[9], 120);
        speed(m.FreqCtrl[11], 120);
        const double stoichiometry[3] = {156, 168, 100};
        for (int k = 0; k < 3; ++k)
            raw(m.Stechiometria[k], stoichiometry[k]);
    }

    void bands()
    {
        MemoriaCentralina& m = *m_;
        Parametro* t = m.Transitori;
        choice(t[0], 0); // transients enabled
        raw(t[1], 100);
        speed(t[2], 120);
        raw(t[3], 50);
        raw(t[4], 100);
        choice(t[5], 0); // pump type A: the fade is kept as 256 - cycles
        raw(t[6], 600);
        choice(m.Rilasci[0], 0); // releases enabled
        raw(m.Rilasci[1], 100);
        // The base edition keeps the releases' bands on the transients' ones and their
        // amounts 10 below.
        const double edges[5] = {800, 2000, 3000, 4500, OverRev};
        for (int r = 0; r < 4; ++r) {
            for (RigaTabella* row : {&m.TabTransitori[r], &m.TabRilasci[r]}) {
                raw((*row)[0], edges[r]);
                raw((*row)[1], edges[r + 1]);
            }
            raw(m.TabTransitori[r][2], 100 - 10 * r);
            raw(m.TabRilasci[r][2], 90 - 10 * r);
            raw(m.TabTransitori[r][3], 20 - 2 * r);
            raw(m.TabTransitori[r][4], 10);
            raw(m.TabTransitori[r][5], 256 - 5);
            raw(m.TabRilasci[r][3], ConvertoFrequenza(100));
            raw(m.TabRilasci[r][4], 10);
            raw(m.TabRilasci[r][5], 0);
        }
    }

    void selfAdaptation()
    {
        MemoriaCentralina& m = *m_;
        // Normal self-adaptation on, at the medium preset (time constants 200, step 6).
        choice(m.AutoA[0], 1);
        seconds(m.AutoA[2], 60);
        raw(m.AutoA[3], 200);
        raw(m.AutoA[4], 200);
        const double perCell[6] = {200, 200, 6, 20, 20, 30};
        for (int k = 0; k < 6; ++k)
            raw(m.AutoA[5 + k], perCell[k]);
        const double second[9] = {10, 40, 4, 3, 20, 10, 40, 4, 100};
        for (int k = 0; k < 9; ++k)
            raw(m.AutoAE[2 + k], second[k]);
        // Idle self-adaptation on, at the medium preset (4 samples).
        choice(m.AutoAM[0], 1);
        raw(m.AutoAM[2], 4);
        raw(m.AutoAM[3], 20);
        raw(m.AutoAM[4], 20);
    }

    void baseMap()
    {
        // The unit keeps the map twice in its external memory, the copy 304 bytes on: the rpm
        // columns (the top one also beside the over-rev threshold), the load rows from the
        // idle pressure to the atmosphere, and the cells rising with load and rpm.
        const double rpm[15] = {800, 1000, 1250, 1500, 1750, 2000, 2250, 2500,
                                2750, 3000, 3400, 3800, 4300, 4900, 5500};
        for (int copy : {0, 304}) {
            for (int c = 0; c < 15; ++c)
                raw(copy + 2 * c, 2, rpm[c]);
            raw(copy + 30, 2, OverRev);
            for (int r = 0; r < 8; ++r)
                pressure(copy + 32 + 2 * r, 380 + r * (1000 - 380) / 7.0);
            for (int c = 0; c < 16; ++c)
                for (int r = 0; r < 8; ++r)
                    raw(copy + 48 + 8 * c + r, 1, 60 + 10 * r + 3 * c);
        }
    }

    void settings()
    {
        MemoriaCentralina& m = *m_;
        // Changeover: automatic, at the throttle threshold the calibration set, 2000 rpm and
        // 40 degrees; delays and overlaps at the pages' defaults.
        Parametro* c = m.Commutazione;
        raw(c[0], 0);
        raw(c[1], ChangeoverThrottle);
        raw(c[2], 2000);
        raw(c[3], 40);
        seconds(c[4], 20);
        seconds(c[5], 1);
        seconds(c[6], 20);
        raw(c[7], ConvertoScala1024Inv(8));
        raw(c[8], ConvertoScala1024Inv(5));
        raw(c[9], 5000);
        raw(c[11], 1);
        // Tank levels rising from empty through reserve and levels 1 to 3 to full and
        // extra-full (indices 0, 2, 3, 4, 5, 1, 6).
        const double tank[7] = {125, 500, 143, 230, 318, 405, 528};
        for (int k = 0; k < 7; ++k)
            raw(m.Serbatoio[k], tank[k]);
        // Lambda emulation: first relay configuration, its six time pairs.
        raw(m.EmuLambda[0], 0);
        for (int k = 0; k < 6; ++k) {
            raw(m.EmuLambda[1 + 2 * k], k == 0 ? 225 : 112);
            raw(m.EmuLambda[2 + 2 * k], k == 0 ? 265 : 133);
        }
        seconds(m.Inibiz[0], 2);
        seconds(m.Inibiz[1], 3);
        // Faults: the solenoid valve watched, thresholds and diagnosis times at the defaults.
        raw(m.Anomalie[0], 0xFF);
        raw(m.Anomalie[1], 4500);
        raw(m.Anomalie[2], 2000);
        seconds(m.Anomalie[3], 120);
        raw(m.Anomalie[4], 60 * 40);
        raw(m.MappaBase[0], 0); // a shaped base map
        raw(m.MappaBase[1], 2000);
        raw(m.Led[0], 1);       // the LED follows the probe
    }

    ImmagineEEPROM image_;
    std::unique_ptr<MemoriaCentralina> m_;
    TabellaTarature t_;
    BaseMapCells cells_;
};

} // namespace

ImmagineEEPROM InstalledImage()
{
    return Builder().build();
}

void CopyWorkingValues(const ImmagineEEPROM& image, QByteArray& liveMemory)
{
    auto m = std::make_unique<MemoriaCentralina>();
    TabellaTarature t;
    BaseMapCells cells;
    CreoTabellaParametri(*m, t, 0, cells);
    const auto copy = [&](int address, int ram, int bytes) {
        for (int k = 0; k < bytes; ++k)
            liveMemory[ram + k] = char(image.cifre(address + k, 1).toInt(nullptr, 16));
    };
    for (const Parametro* p : m->Records())
        if (p->IndirizzoRAM > 0 && p->NByte > 0)
            copy(p->Indirizzo, p->IndirizzoRAM, p->NByte);
    // The probe's set-up byte is the one working copy at address 0.
    for (const Taratura* v : t.Voci())
        if (v->IndirizzoRAM > 0 || v == &t.Sonda_Lambda[0])
            copy(v->Indirizzo, v->IndirizzoRAM, v->NByte);
    // The base map's load breakpoints and cells are no records, but the unit works from their
    // working copies all the same (its rpm breakpoints are records, copied above).
    const struct {
        int address, ram, bytes;
    } baseMap[] = {
        {32, 219, 2},     // the first load breakpoint
        {34, 1052, 12},   // the six between
        {46, 221, 2},     // the last
        {48, 1064, 128},  // the cells, column by column
        {48, 191, 1},     // the first cell once more
    };
    for (const auto& b : baseMap)
        copy(b.address, b.ram, b.bytes);
}

} // namespace torvex::test
