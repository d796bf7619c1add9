/*
 * Pure helpers for a calibration run: a 24-hour clock and its timeout test, fixed-width decimal
 * and hexadecimal fields, the write ("W") and store ("S") frame bodies built from them, and the
 * arithmetic each calibration step applies to its readings. None of them touches a window or a
 * port; they work only on their arguments and on the TabellaTarature passed in.
 */
#include "calibration/Acquisizione.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/Conversioni.h"

#include <chrono>
#include <cmath>

namespace torvex {

double SecondiOrologio()
{
    using namespace std::chrono;
    // The monotonic clock's count is folded onto a one-day dial of 86,400,000 ms, so the result
    // runs from 0 up to just under 86400 seconds.
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return double(ms % 86'400'000) / 1000.0;
}

bool TempoScaduto(double inizio, double secondi, double adesso)
{
    // The start is cut down to hundredths: 12.349 counts as 12.34.
    const double partenza = std::floor(inizio * 100) / 100;
    double trascorso = adesso - partenza;
    // A negative span means the dial wrapped: a start of 86399.5 and a now of 2.0 give -86397.5,
    // plus 86400 is 2.5 seconds.
    if (trascorso < 0)
        trascorso += 86400;
    return trascorso >= secondi;
}

void AzzeroAcquisizioni(TabellaTarature& t)
{
    auto azzero = [](Taratura& v) {
        v.Dato = -1;
        v.DatoSalvato = -1;
    };
    for (Taratura& v : t.MAP) azzero(v);
    for (Taratura& v : t.Altri_MAP) azzero(v);
    for (Taratura& v : t.Sonda_Lambda) azzero(v);
    for (Taratura& v : t.Altri_Lambda) azzero(v);
    for (Taratura& v : t.TPS) azzero(v);
    for (Taratura& v : t.Altri_TPS) azzero(v);
    // Only the first rpm divider is reset; DivGiri[1] keeps its value.
    azzero(t.DivGiri[0]);
}

namespace {

QString ultime(const QString& testo, int nByte)
{
    // A negative byte count is treated as 0, which gives an empty field.
    const int larghezza = 2 * std::max(nByte, 0);
    // Zeros are put in front and the rightmost digits kept: 5 in 2 bytes is "0005", and 12345 in 2
    // bytes is "2345".
    return QString(larghezza, QLatin1Char('0')).append(testo).right(larghezza);
}

} // namespace

QString CampoDecimale(qint64 valore, int nByte)
{
    return ultime(QString::number(valore), nByte);
}

QString CampoEsadecimale(qint64 valore, int nByte)
{
    // Values from -32768 to -1 are written as 16-bit two's complement: -1 becomes FFFF, so "FFFF"
    // in 2 bytes and "FF" in 1.
    const quint64 bit = valore < 0 && valore >= -32768 ? quint64(quint16(qint16(valore))) : quint64(valore);
    return ultime(QString::number(bit, 16).toUpper(), nByte);
}

QString CorpoScrittura(int indirizzo, const QString& dati)
{
    // Each number is cut to its four rightmost digits: address 4 with "00FF" gives "W000400020
    // 0FF" without the space, that is "W0004" + "0002" + "00FF".
    const auto campo = [](int n) { return QStringLiteral("0000").append(QString::number(n)).right(4); };
    // The byte count is half the hex text's length, two digits per byte.
    return QStringLiteral("W") + campo(indirizzo) + campo(int(dati.size() / 2)) + dati;
}

QString CorpoScritturaTaratura(const Taratura& t)
{
    return CorpoScrittura(t.IndirizzoRAM, CampoEsadecimale(toInteger(t.Dato), t.NByte));
}

QStringList TrameImpostazione(const ScelteImpostazione& s, const TabellaTarature& t)
{
    const QString a = CampoDecimale(s.TipoS, t.Sonda_Lambda[0].NByte) + CampoDecimale(s.DirInv, t.Sonda_Lambda[1].NByte) +
                      CampoDecimale(s.Assorb, t.Sonda_Lambda[2].NByte);
    // The throttle choice is scaled by 255, so choice 1 is written as FF and choice 0 as 00.
    const QString b = CampoEsadecimale(qint64(s.TTPS) * 255, t.TPS[0].NByte) + CampoDecimale(s.AutoAdatt, t.TPS[5].NByte);
    // Phonic wheel choice 0 is written as FF, 1 as FE and any other as AA; the pressure-sensor
    // choice 0 as 11 and any other as FF.
    const int fonica = s.Fonica == 0 ? 0xFF : s.Fonica == 1 ? 0xFE : 0xAA;
    const int p1 = s.CompP1 == 0 ? 0x11 : 0xFF;
    return {CorpoScrittura(0, a), CorpoScrittura(4, b),
            CorpoScrittura(t.RuotaFonica.IndirizzoRAM, CampoEsadecimale(fonica, t.RuotaFonica.NByte)),
            CorpoScrittura(t.P1.IndirizzoRAM, CampoEsadecimale(p1, t.P1.NByte))};
}

int ValoreP1(int sceltaCompP1)
{
    return sceltaCompP1 == 0 ? 1 : 2;
}

Divisori CalcoloDivisori(const QString& giriLetti, const QString& giriDigitati, bool programmata,
                         double salvato1000)
{
    Divisori d;
    if (!isNumber(giriLetti))
        return d;
    double letti = ConvertoNumero(giriLetti);
    if (programmata) {
        // A stored divider of 0 cannot take the reading back to the bare speed.
        if (salvato1000 == 0)
            return d;
        // The reading is taken back to the bare speed: 3000 read with a stored divider of 1500
        // gives 2000.
        letti = letti * 1000 / salvato1000;
    }
    const double digitati = ConvertoNumero(giriDigitati);
    // Returning d before this point leaves the Divisori initial values, 10 and 1000.
    d.Dieci = ScaloValore(letti, digitati, 10);
    d.Mille = ScaloValore(letti, digitati, 1000);
    return d;
}

QString CorpoMemorizzazione(int indirizzo, const std::vector<std::pair<qint64, int>>& campi)
{
    QString dati;
    for (const auto& [valore, nByte] : campi)
        dati += CampoEsadecimale(valore, nByte);
    // The byte count below is taken after AllineoDatiFF, so it counts the added characters too.
    dati = AllineoDatiFF(dati);
    const auto campo = [](qint64 n) { return QStringLiteral("0000").append(QString::number(n)).right(4); };
    return QStringLiteral("S") + campo(indirizzo) + campo(dati.size() / 2) + dati;
}

QString CorpoMemorizzazione(std::initializer_list<const Taratura*> voci)
{
    std::vector<std::pair<qint64, int>> campi;
    for (const Taratura* t : voci)
        campi.emplace_back(toInteger(t->Dato), t->NByte);
    // The address is the first entry's EEPROM Indirizzo, not its IndirizzoRAM, and the list must
    // hold at least one entry.
    return CorpoMemorizzazione((*voci.begin())->Indirizzo, campi);
}

int CodiceP1(double p1)
{
    return p1 == 0 ? 0x00 : p1 == 1 ? 0x11 : 0xFF;
}

RisultatiMAP CalcoloMAP(double minimo, double massimo, double p1, bool programmata, double tipoCutOff,
                        double tipoMinimo, const TabellaTarature& t)
{
    RisultatiMAP r;
    const double d = massimo - minimo;
    // With idle 100 and atmospheric 500 the span is 400: AltriMAP[0] is 448 and AltriMAP[1] 423.
    r.AltriMAP[0] = minimo + 0.87 * d;
    r.AltriMAP[1] = r.AltriMAP[0] - 25;
    // A kind of 2 stays 2; otherwise an atmospheric reading under 420 gives 0 and 420 or more
    // gives 1 (500 gives 1).
    r.P1 = p1 == 2 ? 2 : massimo < 420 ? 0 : 1;
    // With the same 100 and 500, the MAP-based cut-off thresholds are 110.8 and 125.8, and the
    // idle ones below are 108 and 123.
    if (programmata && tipoCutOff == 0) {
        r.SoglieTPS = true;
        r.AltriTPS[0] = minimo + 0.027 * d;
        r.AltriTPS[1] = r.AltriTPS[0] + 15;
    }
    if (programmata && tipoMinimo == 0) {
        r.SoglieMinimo = true;
        r.AltriMAP[2] = minimo + 0.02 * d;
        r.AltriMAP[3] = r.AltriMAP[2] + 15;
    }
    // The lowest zone lies 100 mbar below idle, on the sensor now chosen and the new points.
    TabellaTarature nuove = t;
    nuove.MAP[0].Dato = minimo;
    nuove.MAP[1].Dato = massimo;
    nuove.P1.Dato = r.P1;
    const quint8 tipo = r.P1 == 2 ? 0 : 1;
    r.ZoneMAP[0] = ConvertoMAPGrezzo(ConvertoMAP(minimo, 0, tipo, nuove) - 100, 1, tipo, nuove);
    r.ZoneMAP[1] = minimo;
    r.ZoneMAP[7] = massimo;
    // The five middle zones split idle to atmospheric in sixths: 100 and 500 give about 166.7,
    // 233.3, 300, 366.7 and 433.3.
    for (int i = 2; i <= 6; ++i)
        r.ZoneMAP[i] = r.ZoneMAP[1] + (i - 1) * (r.ZoneMAP[7] - r.ZoneMAP[1]) / 6;
    return r;
}

RisultatiTPS CalcoloTPS(double chiusa, double aperta, bool programmata, double tipoCutOff, double tipoMinimo)
{
    RisultatiTPS r;
    const double d = aperta - chiusa;
    // With closed 50 and full 950 the span is 900: AltriTPS[2] is 99.3, and the thresholds below
    // are 74.3 and 94.3, then 68 and 83.
    r.AltriTPS[2] = chiusa + 0.027 * d + 25;
    // The conditions mirror CalcoloMAP's: an unprogrammed unit always sets these thresholds here,
    // a programmed one only for type 1, while CalcoloMAP covers type 0.
    if (!programmata || tipoCutOff == 1) {
        r.SoglieTPS = true;
        r.AltriTPS[0] = chiusa + 0.027 * d;
        r.AltriTPS[1] = r.AltriTPS[0] + 20;
    }
    if (!programmata || tipoMinimo == 1) {
        r.SoglieMinimo = true;
        r.AltriMAP[0] = chiusa + 0.02 * d;
        r.AltriMAP[1] = r.AltriMAP[0] + 15;
    }
    return r;
}

std::array<double, 6> CalcoloLambda(double magro, double ricco, int range)
{
    // With lean 100, rich 300 and range 0: the midpoint at 55 % is 210, a[0] 215, a[1] 205, a[2]
    // and a[4] 236.5, a[3] and a[5] 225.5.
    const double m = magro + 0.55 * (ricco - magro);
    // Ranges 0 and 1 use a margin of 5; any other range uses 25.
    const double margine = range == 0 || range == 1 ? 5 : 25;
    std::array<double, 6> a{};
    a[0] = m + margine;
    a[1] = m - margine;
    a[2] = a[4] = a[0] * 1.1;
    a[3] = a[5] = a[1] * 1.1;
    return a;
}

} // namespace torvex
