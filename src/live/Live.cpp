#include "live/Live.h"

#include "core/Edition.h"
#include "core/FileNames.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "live/Testi.h"
#include "model/Conversioni.h"
#include "model/StatoUnita.h"
#include "model/Tarature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvex {

namespace {
constexpr int LunghezzaTramaLunga = 51;
constexpr int LunghezzaTramaCorta = 47;
constexpr double MillivoltPerPasso = 4.88;

const QColor ColoriGrafici[4] = {QColor(255, 128, 0), QColor(255, 0, 0), QColor(0, 192, 0), QColor(255, 0, 255)};
const QColor ColoreScalaX(0, 0, 255);
// The chart slots before the graph window's first layout (twips).
constexpr std::array<PosizioneGrafico, 4> PosizioniGraficiIniziali{
    {{2100, 120, 9855, 6975}, {2100, 3610, 9855, 3485}, {7000, 120, 4925, 3485}, {7000, 3610, 4925, 3485}}};
} // namespace

PannelloGrafico::PannelloGrafico()
{
    Geometria = QRect(0, 0, 9855, 7185);
    GeometriaNomeC = QRect(840, 30, 8535, 255);
    BoxScalaY.ImpostoGeometria(120, 30, 705, 6495);
    BoxScalaY.ConAsse = true;
    BoxScalaY.Asse = LineControl{675, 300, 675, 6240, Qt::black, true, false};
    GraficoC.BackColor = Qt::black;
    GraficoC.ImpostoGeometria(840, 300, 8500, 6120);
    BoxScalaX.ImpostoGeometria(360, 6480, 9375, 495);
    BoxScalaX.ConAsse = true;
    BoxScalaX.Asse = LineControl{495, 30, 8940, 30, ColoreScalaX, true, false};
    for (auto& griglia : GraficoC.Griglia)
        griglia.assign(1, LineControl{0, 0, 0, 0, Qt::white, false, true});
}

std::array<PosizioneGrafico, 4> CalcoloPosizioniGrafici(int w, int h)
{
    auto r = [](double v) { return int(toInteger(v)); };
    return {{{r(w * 0.174), r(h * 0.016), r(w * 0.817), r(h * 0.932)},
             {r(w * 0.174), r(h * 0.482), r(w * 0.817), r(h * 0.4656)},
             {r(w * 0.58), r(h * 0.016), r(w * 0.408), r(h * 0.4656)},
             {r(w * 0.58), r(h * 0.482), r(w * 0.408), r(h * 0.4656)}}};
}

namespace {
// The unit's own two calibration points give the pressure line unless the frame kind and
// the sensor model choose a fixed formula. Equal points (both not acquired yet) give no
// line: the live data then shows no pressure rather than a made-up one.
bool PressioneSenzaTaratura(quint8 banco, quint8 tipo, const TabellaTarature& t)
{
    if (tipo == 1 && (t.P1.Dato == 0 || t.P1.Dato == 1))
        return false;
    if (banco == 0)
        return t.MAP[0].Dato == t.MAP[1].Dato;
    return t.MAP[0].DatoSalvato == t.MAP[1].DatoSalvato;
}
} // namespace

Live::Live(const ProgramSettings& settings, const Edizione& edizione, Link& link, StatoCollegamento& collegamento,
           StatoUnita& unita, const TabellaTarature& tarature, const InputResolution& risoluzione, QObject* parent)
    : QObject(parent),
      Lampade(ValoriCanali[0]),
      Campioni(settings.PercorsoProgramma, DescrizioneCanali),
      settings_(settings),
      edizione_(edizione),
      link_(link),
      collegamento_(collegamento),
      unita_(unita),
      tarature_(tarature),
      risoluzione_(risoluzione)
{
    for (int k = 0; k < 4; ++k) {
        Pannelli[size_t(k)].Colore = ColoriGrafici[k];
        Pannelli[size_t(k)].GraficoC.ForeColor = ColoriGrafici[k];
        Pannelli[size_t(k)].BoxScalaY.Asse.BorderColor = ColoriGrafici[k];
    }
    PosizioniGrafici = PosizioniGraficiIniziali;
    ValoriCanali[1].Tempo = -1;
    link_.onLiveData([this](const QString& trama) { ElaboroDatiMotore(trama); });
}

Live::~Live()
{
    link_.onLiveData({});
}

QString Live::LeggoTesto(const QString& sezione, const QString& chiave) const
{
    return settings_.LeggoTesto(sezione, chiave);
}

LookupTesto Live::Testi() const
{
    return [this](const QString& s, const QString& k) { return settings_.LeggoTesto(s, k); };
}

QString Live::FileIni() const
{
    return settings_.file(QLatin1String(torvxini::File));
}

double Live::TipoSonda() const
{
    // The probe kind is the unit's only once a read of it is decoded: after a write the image
    // read before may hold another unit's (or another card's) kind. Until then it is a kind
    // no scaling is known for, and the reading is shown as the unit sends it.
    return ImmagineDecodificata() ? tarature_.Sonda_Lambda[0].DatoSalvato : TipoSondaIgnoto;
}

bool Live::ImmagineDecodificata() const
{
    return unita_.TipoEEPROM >= 0;
}

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------

void Live::CaricoNomiCanali()
{
    unita_.IdentificativoEEPROM.clear();
    unita_.DataValida = false;
    collegamento_.FirmwareVecchio = false;
    collegamento_.AttesaRiconnessione = true;
    ModoUnita = 1;
    for (auto& g : CanaliGrafici)
        g = CanaleGrafico{};
    PosizioniGrafici = PosizioniGraficiIniziali;
    CaricoDescrizioni(DescrizioneCanali, Testi(), edizione_.VersioneEN);
    for (auto& d : DescrizioneCanali)
        d.InGrafico = false;
    // The zone names are shown with every frame: read once, like the channel names.
    for (int i = 1; i <= 7; ++i) {
        const QString chiave = QStringLiteral("ZONA_") + QString::number(i);
        testiZone_[i] = LeggoTesto(QStringLiteral("ZONE"), chiave);
    }

    link_.BufferRicezione.clear();
    Lampade.StatoSpie = -1;
    Lampade.ContaSpie = 0;
    NuovoCampione = false;
    GraficiAttivi = false;
    Campioni.NumCampioniRegistrazione = -1;
    ChiudoGrafico();
    Campioni.FileEsportazione.clear();
    link_.OperazioneInCorso = -1;
    collegamento_.ModoAcquisizione = -1;

    ChiusuraProgramma = false;
    unita_.TipoEEPROM = -1;
    unita_.EEPROMProgrammata = true;
    collegamento_.FlussoDatiAttivo = false;
    TramaLunga = 0;
}

// ---------------------------------------------------------------------------------------
// The live-data frame
// ---------------------------------------------------------------------------------------

void Live::ElaboroDatiMotore(const QString& trama)
{
    const int lunghezza = int(trama.size());
    if (lunghezza != LunghezzaTramaLunga && lunghezza != LunghezzaTramaCorta) {
        Lampade.AggiornoSpie(1);
        return;
    }
    link_.TimeOutDati.stop();
    TramaLunga = lunghezza == LunghezzaTramaLunga ? 1 : 0;
    Lampade.AggiornoSpie(0);

    Campione& c = ValoriCanali[0];
    auto grezzo = [&c](int canale, const QString& testo) { c.Grezzo[size_t(canale)] = AllineoDestra(testo, LarghezzaGrezzo); };
    auto numeroFormattato = [&](int canale, int pos, int len) {
        const QString campo = Posizioni(trama, pos, len);
        if (isNumber(campo))
            grezzo(canale, formatNumber(ConvertoNumero(campo), DescrizioneCanali[size_t(canale)].Formato[0]));
        else
            grezzo(canale, Stelle(LarghezzaGrezzo));
    };

    grezzo(canale::Giri, formatNumber(ConvertoNumero(Posizioni(trama, 3, 4)), QString()));
    grezzo(canale::Lambda, Posizioni(trama, 7, 4));
    grezzo(canale::Tps, Posizioni(trama, 11, 4));

    std::optional<double> mapGrezzo;
    const QString campoMap = Posizioni(trama, 15, 4);
    if (isNumber(campoMap)) {
        double v = ConvertoNumero(campoMap);
        mapGrezzo = v;
        const int modo = collegamento_.ModoAcquisizione;
        std::optional<quint8> banco;
        if (modo == -1)
            banco = 1;
        else if (modo == 5)
            banco = unita_.EEPROMProgrammata ? 1 : 0;
        // The unit's stored calibration is known only from a decoded read of it: after a write
        // to the unit the one read before may no longer be its own.
        const bool taraturaIgnota = banco == quint8(1) && !ImmagineDecodificata();
        if (banco && (taraturaIgnota || PressioneSenzaTaratura(*banco, TramaLunga, tarature_)))
            grezzo(canale::Map, Stelle(LarghezzaGrezzo));
        else
            grezzo(canale::Map, formatNumber(banco ? ConvertoMAP(v, *banco, TramaLunga, tarature_) : v,
                                             DescrizioneCanali[canale::Map].Formato[0]));
    } else {
        grezzo(canale::Map, Stelle(LarghezzaGrezzo));
    }
    if (TramaLunga == 1)
        numeroFormattato(canale::P1, 47, 4);
    else
        grezzo(canale::P1, Stelle(LarghezzaGrezzo));
    grezzo(canale::Temperatura, Posizioni(trama, 19, 4));
    grezzo(canale::Livello, Posizioni(trama, 23, 4));
    numeroFormattato(canale::Step, 27, 3);
    const QString campoCstec = Posizioni(trama, 30, 3);
    if (isNumber(campoCstec)) {
        double v = ConvertoNumero(campoCstec);
        if (v >= 128)
            v -= 256;
        grezzo(canale::Cstec, formatNumber(v, QStringLiteral("#0")));
    } else {
        grezzo(canale::Cstec, campoCstec);
    }
    grezzo(canale::Zone, Posizioni(trama, 41, 3));
    grezzo(canale::RiccoMagro, Posizioni(trama, 36, 1));
    grezzo(canale::Macro, Posizioni(trama, 35, 1));
    grezzo(canale::StatoAA, formatNumber(trama[33].unicode(), QStringLiteral("#0")));
    c.Grezzo[canale::Commut] = QString(trama[38]) + trama[32] + trama[39] + trama[37];
    CarattereStatoUltimaTrama = trama[38];
    grezzo(canale::Quindici, Posizioni(trama, 44, 3));

    // A unit written to is read again by itself once the window that wrote is closed and the
    // link is free: the write's own exchange is over by then.
    if (!collegamento_.AttesaRiconnessione && link_.OperazioneInCorso == -1 && link_.Riletture.ready())
        collegamento_.AttesaRiconnessione = true;
    if (collegamento_.AttesaRiconnessione) {
        collegamento_.AttesaRiconnessione = false;
        if (Agganci.AvvioConnessione)
            Agganci.AvvioConnessione();
        return;
    }
    if (link_.OperazioneInCorso != -1)
        return;

    // Only a unit that was identified and decoded as unprogrammed: after a failed decoding
    // EEPROMProgrammata is false too, and the unit may well be programmed.
    // A run needs the calibration module to carry it: without one the program stays in
    // live view rather than in a run that no window could ever end.
    if (!unita_.EEPROMProgrammata && unita_.TipoEEPROM >= 0 && Agganci.GestiscoAutoTar) {
        const QChar nuovo = c.Grezzo[canale::Commut].at(0);
        const QChar precedente = c.Valore[canale::Commut].at(0);
        const QChar zero = QLatin1Char('0');
        if (collegamento_.ModoAcquisizione == -1 && nuovo != zero && precedente == zero) {
            collegamento_.ModoAcquisizione = -1;
            Agganci.GestiscoAutoTar(0);
            collegamento_.ModoAcquisizione = 0;
        } else if (collegamento_.ModoAcquisizione == 0 && nuovo == zero && precedente != zero) {
            collegamento_.ModoAcquisizione = -1;
            Agganci.GestiscoAutoTar(collegamento_.ModoAcquisizione);
        }
    }

    AggiornoCanali(mapGrezzo);

    const int modo = collegamento_.ModoAcquisizione;
    if (modo < 0) {
        collegamento_.FlussoDatiAttivo = true;
        NuovoCampione = true;
        if (!Campioni.AggiungoCampione(c))
            EsportoConControllo();
    } else {
        NuovoCampione = false;
        const bool passo = modo == 1 || modo == 2 || modo == 3 || modo == 5 || (modo == 0 && edizione_.VersioneEN);
        if (passo && Agganci.PassoCalibrazione)
            Agganci.PassoCalibrazione(modo);
    }
    link_.TimeOutDati.start();
}

// ---------------------------------------------------------------------------------------
// Channel values
// ---------------------------------------------------------------------------------------

QString Live::FormattoTensione(float lettura, int canale) const
{
    return torvex::FormattoTensione(lettura, canale, DescrizioneCanali, ModoUnita);
}

void Live::AggiornoIntervallo(int canale, int k, double v, qint32 tempo)
{
    // A garbled field can still read as a number ("9E99"): keep it within what an axis
    // can hold, so the axis arithmetic never overflows.
    if (!std::isfinite(v))
        return;
    v = std::clamp(v, double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max()));
    DescrizioneCanale& d = DescrizioneCanali[size_t(canale)];
    bool ricalcolo = false;
    if (tempo == 0) {
        d.MinimoVisto[k] = v;
        d.MassimoVisto[k] = v;
        ricalcolo = true;
    } else if (v <= d.MinimoVisto[k]) {
        d.MinimoVisto[k] = v;
        ricalcolo = v <= d.LimiteMin[k];
    } else if (v >= d.MassimoVisto[k]) {
        d.MassimoVisto[k] = v;
        ricalcolo = v >= d.LimiteMax[k];
    }
    if (ricalcolo)
        CalcoloScala(d.MinimoVisto[k], d.MassimoVisto[k], d.MargineScala[k], d.Divisioni[k], d.LimiteMin[k],
                     d.LimiteMax[k]);
}

void Live::AggiornoCanali(std::optional<double> mapGrezzo)
{
    Campione& c = ValoriCanali[0];
    const qint32 tempo = c.Tempo;
    auto formato = [this](int canale, int k) { return DescrizioneCanali[size_t(canale)].Formato[k]; };

    // Raw step: the number rewritten with the first pattern after `converti`, range index 1.
    auto passoGrezzo = [&](int canale, const std::function<double(double)>& converti) -> std::optional<double> {
        QString& g = c.Grezzo[size_t(canale)];
        if (!isNumber(g)) {
            g = Stelle(LarghezzaGrezzo);
            return std::nullopt;
        }
        const double r = converti ? converti(ConvertoNumero(g)) : ConvertoNumero(g);
        g = AllineoDestra(formatNumber(r, formato(canale, 0)), LarghezzaGrezzo);
        AggiornoIntervallo(canale, 1, r, tempo);
        return r;
    };
    auto valore = [&](int canale, const QString& testo, double d) {
        c.Valore[size_t(canale)] = AllineoDestra(testo, LarghezzaValore);
        AggiornoIntervallo(canale, 0, d, tempo);
    };
    auto stelleValore = [&](int canale) { c.Valore[size_t(canale)] = Stelle(LarghezzaValore); };
    // Display text = the raw text without blanks.
    auto valoreDalGrezzo = [&](int canale) {
        const QString& g = c.Grezzo[size_t(canale)];
        if (!isNumber(g)) {
            stelleValore(canale);
            return;
        }
        const QString testo = QString(g).remove(QLatin1Char(' '));
        valore(canale, testo, ConvertoNumero(testo));
    };
    auto valoreMillivolt = [&](int canale, const QString& sorgente, double lettura) {
        if (!isNumber(sorgente)) {
            stelleValore(canale);
            return;
        }
        const double d = lettura * MillivoltPerPasso;
        valore(canale, formatNumber(d, formato(canale, 1)), d);
    };

    passoGrezzo(canale::Giri, {});
    valoreDalGrezzo(canale::Giri);

    if (const auto r = passoGrezzo(canale::Lambda, {})) {
        const QString testo = FormattoTensione(float(*r), canale::Lambda);
        c.Valore[canale::Lambda] = testo;
        AggiornoIntervallo(canale::Lambda, 0, ConvertoNumero(testo), tempo);
    } else {
        stelleValore(canale::Lambda);
    }

    passoGrezzo(canale::Temperatura, [](double r) { return r >= 216 ? r - 256 : r; });
    valoreDalGrezzo(canale::Temperatura);

    if (const auto r = passoGrezzo(canale::Tps, {}))
        valoreMillivolt(canale::Tps, c.Grezzo[canale::Tps], *r);
    else
        stelleValore(canale::Tps);

    // MAP: the frame handler wrote the pressure (or the reading); only the range is updated.
    // The sensor voltage comes from the frame's reading: it is known even while no pressure
    // can be worked out (a sensor not calibrated yet).
    const QString& rawMap = c.Grezzo[canale::Map];
    if (isNumber(rawMap))
        AggiornoIntervallo(canale::Map, 1, ConvertoNumero(rawMap), tempo);
    else
        c.Grezzo[canale::Map] = Stelle(LarghezzaGrezzo);
    if (mapGrezzo) {
        const double d = *mapGrezzo * MillivoltPerPasso;
        valore(canale::Map, formatNumber(d, formato(canale::Map, 1)), d);
    } else {
        stelleValore(canale::Map);
    }

    if (const auto r = passoGrezzo(canale::Livello, {}))
        valoreMillivolt(canale::Livello, c.Grezzo[canale::Livello], *r);
    else
        stelleValore(canale::Livello);

    // P1: in live view the raw text becomes the gas pressure of the sensor model; the
    // display text stays the sensor voltage of the reading. The model is the unit's only once
    // a read of it is decoded: until then no pressure is worked out, as for a model with no
    // formula.
    const QString p1Letto = c.Grezzo[canale::P1];
    if (collegamento_.ModoAcquisizione == -1 && isNumber(p1Letto)) {
        const double r = ConvertoNumero(p1Letto);
        const double modello = ImmagineDecodificata() ? tarature_.P1.Dato : -1;
        QString& g = c.Grezzo[canale::P1];
        if (modello == 0) {
            const QString& m = c.Grezzo[canale::Map];
            g = isNumber(m) ? AllineoDestra(formatNumber(ConvertoP1Sensore0(r, ConvertoNumero(m)), formato(canale::P1, 0)),
                                             LarghezzaGrezzo)
                             : Stelle(LarghezzaGrezzo);
        } else if (modello == 1) {
            g = AllineoDestra(formatNumber(ConvertoP1Sensore1(r), formato(canale::P1, 0)), LarghezzaGrezzo);
        } else {
            g = Stelle(LarghezzaGrezzo);
        }
    }
    passoGrezzo(canale::P1, {});
    valoreMillivolt(canale::P1, p1Letto, ConvertoNumero(p1Letto));

    passoGrezzo(canale::Step, {});
    valoreDalGrezzo(canale::Step);

    // Status channels, left-aligned.
    auto sinistra = [&](int canale, const QString& testo) { c.Valore[size_t(canale)] = TestoLargo(testo, LarghezzaValore); };
    const QString trattini = QStringLiteral("--------");
    const QChar macro = c.Grezzo[canale::Macro].isEmpty() ? QLatin1Char(' ') : c.Grezzo[canale::Macro].back();
    const int zona = macro.isDigit() ? macro.digitValue() : 0;
    if (zona >= 1 && zona <= 6)
        sinistra(canale::Macro, testiZone_[zona == 3 && edizione_.VersioneEN ? 2 : zona]);
    else
        sinistra(canale::Macro, trattini);
    sinistra(canale::Zone, c.Grezzo[canale::Zone]);
    const QChar pompata = c.Grezzo[canale::Pompata].isEmpty() ? QLatin1Char(' ') : c.Grezzo[canale::Pompata].back();
    if (pompata == QLatin1Char('0'))
        sinistra(canale::Pompata, QString());
    else if (pompata == QLatin1Char('1'))
        sinistra(canale::Pompata, testiZone_[7]);
    else
        sinistra(canale::Pompata, trattini);
    for (int k : {canale::RiccoMagro, canale::Quindici, canale::Cstec, canale::StatoAA})
        sinistra(k, c.Grezzo[size_t(k)]);

    ++c.Tempo;
    Campioni.AggiungoFinestra(c);
}

// ---------------------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------------------

bool Live::AvvioRegistrazione(const QString& marcaScheda, const QString& modelloScheda, const QString& fileScheda)
{
    const QString percorso = PercorsoInArchivio(settings_.file(QStringLiteral("ARCHIVI/DIR_DATI")),
                                                {marcaScheda, modelloScheda, fileScheda}, QStringLiteral(".DAT"));
    if (percorso.isEmpty() || !CreoCartella(QFileInfo(percorso).path() + QLatin1Char('/')))
        return false;
    if (QFile::exists(percorso) && !QFile::remove(percorso))
        return false;
    Campioni.FileEsportazione = percorso;
    Campioni.NumCampioniRegistrazione = -1;
    return true;
}

void Live::ChiudoRegistrazione()
{
    if (!Campioni.EsportoGrafico())
        EsportoConControllo();
    Campioni.NumCampioniRegistrazione = -1;
    Campioni.FileEsportazione.clear();
}

// A recording that cannot be written stops, and the installer is told, rather than
// losing its samples batch after batch without a word.
void Live::EsportoConControllo()
{
    const QString file = Campioni.FileEsportazione;
    Campioni.NumCampioniRegistrazione = -1;
    Campioni.FileEsportazione.clear();
    if (file.isEmpty())
        return;
    if (Agganci.MostroErrore)
        Agganci.MostroErrore(LeggoTesto(QStringLiteral("Grafici"), QStringLiteral("SEGNALAZIONE_1")) + QLatin1Char('\n')
                             + QDir::toNativeSeparators(file));
    if (Agganci.PremoChiudiFile)
        Agganci.PremoChiudiFile();
}

// ---------------------------------------------------------------------------------------
// Closing, service key
// ---------------------------------------------------------------------------------------

bool Live::GraficoInUso() const
{
    for (const auto& g : CanaliGrafici)
        if (g.Canale > -1)
            return true;
    return false;
}

bool Live::ChiudoGrafici()
{
    if (!ChiusuraProgramma && GraficoInUso())
        return false;
    GraficiAttivi = false;
    if (Agganci.EsciProgramma)
        Agganci.EsciProgramma();
    return true;
}

bool Live::TastoServizio(int tasto, Qt::KeyboardModifiers modificatori)
{
    const Qt::KeyboardModifiers m = modificatori & ~Qt::KeypadModifier;
    if (m != (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if ((tasto == Qt::Key_A && edizione_.VersioneEN) || (tasto == Qt::Key_M && edizione_.VersioneVXA)) {
        emit RichiestaPassWord();
        return true;
    }
    return false;
}

} // namespace torvex
