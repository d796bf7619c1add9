#include "calibration/Acquisizione.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/Conversioni.h"

#include <QTime>

#include <cmath>

namespace torvex {

double SecondiDaMezzanotte()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

bool TempoScaduto(double inizio, double secondi, double adesso)
{
    const double partenza = std::floor(inizio * 100) / 100;
    double trascorso = adesso - partenza;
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
    azzero(t.DivGiri[0]);
}

namespace {

QString ultime(const QString& testo, int nByte)
{
    const int larghezza = 2 * std::max(nByte, 0);
    return QString(larghezza, QLatin1Char('0')).append(testo).right(larghezza);
}

} // namespace

QString CampoDecimale(qint64 valore, int nByte)
{
    return ultime(QString::number(valore), nByte);
}

QString CampoEsadecimale(qint64 valore, int nByte)
{
    const quint64 bit = valore < 0 && valore >= -32768 ? quint64(quint16(qint16(valore))) : quint64(valore);
    return ultime(QString::number(bit, 16).toUpper(), nByte);
}

QString CorpoScrittura(int indirizzo, const QString& dati)
{
    const auto campo = [](int n) { return QStringLiteral("0000").append(QString::number(n)).right(4); };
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
    const QString b = CampoEsadecimale(qint64(s.TTPS) * 255, t.TPS[0].NByte) + CampoDecimale(s.AutoAdatt, t.TPS[5].NByte);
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
        letti = letti * 1000 / salvato1000;
    }
    const double digitati = ConvertoNumero(giriDigitati);
    d.Dieci = ScaloValore(letti, digitati, 10);
    d.Mille = ScaloValore(letti, digitati, 1000);
    return d;
}

} // namespace torvex
