// The MAP, TPS and lambda-probe steps of a calibration run: each live sample handed over
// with no operation pending moves the running step on; every wait is timed on the clock.
#include "calibration/AutoTar.h"
#include "calibration/Calibrazione.h"
#include "calibration/FileAMP.h"
#include "core/Edition.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "live/Canali.h"
#include "live/Live.h"
#include "live/Widgets.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "model/StatoUnita.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace torvex {

namespace {
// Text keys used by more than one step: S7 is the warning AvvisoDopo5s shows once its wait has run
// out, and S10 is the instruction shown when a programmed unit's step ends and waits for
// confirmation.
const QString S7 = QStringLiteral("SEGNALAZIONE_7");
const QString S10 = QStringLiteral("SEGNALAZIONE_10");

double Numero(const QString& testo)
{
    return ConvertoNumero(testo);
}
} // namespace

// Every wait in the steps is measured on this value. When the Orologio hook is set, it takes the
// place of SecondiOrologio.
double Calibrazione::Adesso() const
{
    return Orologio ? Orologio() : SecondiOrologio();
}

// NuovoPunto is raised before any check, so even a frame with unreadable values counts as a new
// point. Only the raw values of the first channel set are checked. The first listed channel that
// is not a number raises warning 1 with the step's own text key, and the frame is skipped.
bool Calibrazione::LettureValide(std::initializer_list<int> canali, const QString& chiave)
{
    Passo.NuovoPunto = true;
    const auto& g = live_.ValoriCanali[0].Grezzo;
    for (int c : canali) {
        if (!isNumber(g[size_t(c)])) {
            Avviso(1, chiave);
            return false;
        }
    }
    return true;
}

// Beeps only when the warning number differs from the one already standing. A state that stays
// wrong frame after frame therefore beeps once, while its text is rewritten on every frame.
void Calibrazione::Avviso(int numero, const QString& chiave)
{
    if (finestra_) {
        finestra_->Informo->setText(Testo(chiave));
        finestra_->Informo->show();
    }
    if (Passo.SottoPassoAcquisizione != numero)
        Beep();
    Passo.SottoPassoAcquisizione = numero;
}

// The first wrong frame stamps TempoAvviso, and S7 is shown only when 5 s have passed since that
// stamp. The stamp survives until a step sets it back to -1, so a state that goes wrong again
// later does not restart the 5 s.
void Calibrazione::AvvisoDopo5s(int numero)
{
    if (Passo.TempoAvviso == -1)
        Passo.TempoAvviso = Adesso();
    if (Scaduto(Passo.TempoAvviso, 5))
        Avviso(numero, S7);
}

// Setting the sub-step back to 0 means the next Avviso, whatever its number, beeps again.
void Calibrazione::NessunAvviso()
{
    Passo.SottoPassoAcquisizione = 0;
    if (finestra_) {
        finestra_->Informo->clear();
        finestra_->Informo->hide();
    }
}

// Each accepted sample clears any warning, moves the sample's x position on by one and records the
// value as its y.
void Calibrazione::Campione(double y)
{
    NessunAvviso();
    Passo.PuntoX += 1;
    Passo.PuntoY = y;
}

// Only the first call of a window stamps the start. Later calls keep the window running until a
// step resets TempoInizio to -1.
void Calibrazione::AvvioFinestra()
{
    if (Passo.TempoInizio == -1) {
        Passo.TempoInizio = Adesso();
        // A wrong state seen later in this window is reported at once.
        Passo.TempoAvviso = Passo.TempoInizio - 5;
    }
}

void Calibrazione::Istruzione(const QString& chiave)
{
    if (finestra_)
        finestra_->SegnalazioneAlternata(Testo(chiave));
}

// Mode 5 goes to the base-map hook whether or not the calibration window exists. With no hook set,
// the frame is dropped. Every other step needs the window.
void Calibrazione::PassoCalibrazione(int modo)
{
    if (modo == 5) {
        if (PassoMappaBase)
            PassoMappaBase();
        return;
    }
    // In the EN edition the setting mode only shows the idle speed and runs no step.
    if (modo == acquisizione::Impostazione && edizione_.VersioneEN && finestra_) {
        finestra_->MostroGiriMinimo();
        return;
    }
    if (!finestra_)
        return;
    try {
        if (modo == acquisizione::MAP)
            AcquisizioneMAP();
        else if (modo == acquisizione::TPS)
            AcquisizioneTPS();
        else if (modo == acquisizione::Lambda)
            AcquisizioneLambda();
    } catch (const ErroreEsecuzione&) {
        // The acquisition file could not take the step's results: a first installation
        // could not be resumed from it, so the run stops here.
        TerminoConErrore(QStringLiteral("FILE_NON_SCRITTO"));
    }
}

// The end of every step: after 2 s a blank unit goes on to the next step, a programmed one
// waits for the installer's confirmation.
void Calibrazione::Finale(int prossimo)
{
    // Entering phase 20 with TempoInizio at -1 is what starts the 2 s; ValutazioneMAP, FineTPS and
    // FineLambda all reset it before that phase is reached.
    StatoPasso& p = Passo;
    if (p.TempoInizio == -1)
        p.TempoInizio = Adesso();
    if (!Scaduto(p.TempoInizio, 2))
        return;
    finestra_->Informo->clear();
    finestra_->Informo->hide();
    if (!unita_.EEPROMProgrammata) {
        Beep();
        Beep();
        // A blank unit is passed straight to the next mode. A programmed unit stays in phase 99
        // until Conferma[1] is used.
        link_.Stato.ModoAcquisizione = prossimo;
        GestiscoAutoTar(prossimo, false);
        return;
    }
    p.PassoAcquisizione = 99;
    Beep();
    Istruzione(S10);
    AutoTar::Mostro(finestra_->Conferma[1], true);
}

// ---------------------------------------------------------------------------------------
// MAP sensor
// ---------------------------------------------------------------------------------------

void Calibrazione::AcquisizioneMAP()
{
    // The phases below are tested one after another, not as alternatives. A frame that moves the
    // step from 1 to 2, or from 11 to 12, is also handled by the new phase in that same frame.
    StatoPasso& p = Passo;
    const auto& g = live_.ValoriCanali[0].Grezzo;
    if (LettureValide({canale::Giri, canale::Map, canale::Temperatura}, QStringLiteral("SEGNALAZIONE_15"))) {
        const double giri = Numero(g[canale::Giri]);
        const double map = Numero(g[canale::Map]);
        const double temperatura = Numero(g[canale::Temperatura]);
        // Idle means the engine is turning but below 1300 rpm; zero or negative rpm means the
        // engine is stopped.
        const bool minimo = giri > 0 && giri < 1300;
        // Returns true for a temperature outside 35..150, after resetting the window and warning
        // with `sotto` below the band or `sopra` above it. A true result skips the sample, and the
        // reset window makes the next good sample restart the extreme being tracked.
        const auto temperaturaFuori = [&](int sotto, int sopra) {
            if (temperatura >= 35 && temperatura <= 150)
                return false;
            p.TempoInizio = -1;
            if (temperatura < 35)
                Avviso(sotto, QStringLiteral("SEGNALAZIONE_14"));
            else
                Avviso(sopra, QStringLiteral("SEGNALAZIONE_20"));
            return true;
        };
        Taratura* mapT = tarature_.MAP;
        // Phase 1: the engine must stay stopped for 10 s without a break. A running engine
        // restarts the wait and, after 5 s, raises warning 2.
        if (p.PassoAcquisizione == 1) {
            if (giri <= 0) {
                Campione(map);
                AvvioFinestra();
                if (Scaduto(p.TempoInizio, 10)) {
                    p.TempoInizio = p.TempoAvviso = p.MassimoRilevato = -1;
                    p.PassoAcquisizione = 2;
                }
            } else {
                AvvisoDopo5s(2);
                p.TempoInizio = -1;
            }
        }
        // Phase 2: with the engine stopped and the temperature in range, the highest MAP reading
        // over 10 s becomes MAP(1). For example, readings 980, 990 and 985 give 990.
        if (p.PassoAcquisizione == 2) {
            if (giri > 0) {
                AvvisoDopo5s(3);
                p.TempoInizio = p.MassimoRilevato = -1;
            } else if (!temperaturaFuori(4, 5)) {
                Campione(map);
                if (p.TempoInizio == -1) {
                    AvvioFinestra();
                    mapT[1].Dato = p.MassimoRilevato = -1;
                }
                p.MassimoRilevato = p.MassimoRilevato == -1 ? map : std::max(p.MassimoRilevato, map);
                if (Scaduto(p.TempoInizio, 10)) {
                    Beep();
                    mapT[1].Dato = p.MassimoRilevato;
                    Istruzione(QStringLiteral("SEGNALAZIONE_18"));
                    p.TempoInizio = p.TempoAvviso = -1;
                    p.PassoAcquisizione = 10;
                }
            }
        }
        // Phase 10: the engine must run for 5 s. Phase 99 then waits for Accetta, and the rpm
        // calibration moves the step on to 11.
        if (p.PassoAcquisizione == 10) {
            if (giri <= 0) {
                AvvisoDopo5s(6);
                p.TempoInizio = -1;
            } else {
                NessunAvviso();
                if (p.TempoInizio == -1)
                    p.TempoInizio = Adesso();
                if (Scaduto(p.TempoInizio, 5)) {
                    p.TempoInizio = p.TempoAvviso = -1;
                    Beep();
                    Istruzione(QStringLiteral("SEGNALAZIONE_13"));
                    AutoTar::Mostro(finestra_->Accetta, true);
                    finestra_->GraficoA->setFocus();
                    p.PassoAcquisizione = 99;  // the rpm calibration moves it to 11
                }
            }
        }
        // Phase 11: 5 s of steady idle before sampling. Leaving idle restarts the wait.
        if (p.PassoAcquisizione == 11) {
            if (!minimo) {
                AvvisoDopo5s(7);
                p.TempoInizio = -1;
            } else {
                p.SottoPassoAcquisizione = 0;
                if (p.TempoInizio == -1)
                    p.TempoInizio = Adesso();
                if (Scaduto(p.TempoInizio, 5)) {
                    p.TempoInizio = p.MinimoRilevato = -1;
                    p.PassoAcquisizione = 12;
                }
            }
        }
        // Phase 12: at idle, the lowest MAP reading over 10 s is tracked. The lowest rpm seen goes
        // into TPS(4), and only when the window completes is the result judged.
        if (p.PassoAcquisizione == 12) {
            if (!minimo) {
                AvvisoDopo5s(8);
                p.TempoInizio = p.MinimoRilevato = -1;
            } else if (!temperaturaFuori(10, 11)) {
                Campione(map);
                if (p.TempoInizio == -1) {
                    AvvioFinestra();
                    mapT[0].Dato = p.MinimoRilevato = -1;
                }
                p.MinimoRilevato = p.MinimoRilevato == -1 ? map : std::min(p.MinimoRilevato, map);
                Taratura& giriMinimo = tarature_.TPS[4];
                giriMinimo.Dato = giriMinimo.Dato == -1 ? giri : std::min(giriMinimo.Dato, giri);
                if (Scaduto(p.TempoInizio, 10))
                    ValutazioneMAP();
            }
        }
    }
    // Phase 20 is set only by RispostaP1, after the unit has taken the P1 write.
    if (p.PassoAcquisizione == 20)
        Finale(acquisizione::TPS);
}

void Calibrazione::ValutazioneMAP()
{
    StatoPasso& p = Passo;
    AutoTar& f = *finestra_;
    Taratura* mapT = tarature_.MAP;
    // The stopped-engine maximum must exceed the idle minimum by at least 100. For example, 1000
    // and 950 differ by 50, so the run offers only Annulla and stays in phase 99.
    if (mapT[1].Dato - p.MinimoRilevato < 100) {
        Beep();
        Istruzione(QStringLiteral("SEGNALAZIONE_12"));
        AutoTar::Mostro(f.Annulla[1], true);
        AutoTar::Mostro(f.Esci[1], false);
        p.PassoAcquisizione = 99;
        return;
    }
    mapT[0].Dato = p.MinimoRilevato;
    const Taratura& giriMinimo = tarature_.TPS[4];
    f.MAPTar[0]->setText(formatNumber(mapT[0].Dato, mapT[0].Formato));
    f.MAPTar[1]->setText(formatNumber(mapT[1].Dato, mapT[1].Formato));
    f.MAPTar[2]->setText(formatNumber(giriMinimo.Dato, giriMinimo.Formato));

    const bool programmata = unita_.EEPROMProgrammata;
    const RisultatiMAP r = CalcoloMAP(mapT[0].Dato, mapT[1].Dato, tarature_.P1.Dato, programmata,
                                      Numero(memoria_.CutOff[2].Dato[0]), Numero(memoria_.Minimo[2].Dato[0]), tarature_);
    Taratura* altri = tarature_.Altri_MAP;
    altri[0].Dato = r.AltriMAP[0];
    altri[1].Dato = r.AltriMAP[1];
    tarature_.P1.Dato = r.P1;
    // The TPS thresholds and the idle thresholds are copied only when CalcoloMAP marks them as
    // computed; otherwise the earlier values stand.
    if (r.SoglieTPS) {
        tarature_.Altri_TPS[0].Dato = r.AltriTPS[0];
        tarature_.Altri_TPS[1].Dato = r.AltriTPS[1];
    }
    if (r.SoglieMinimo) {
        altri[2].Dato = r.AltriMAP[2];
        altri[3].Dato = r.AltriMAP[3];
    }
    std::copy(std::begin(r.ZoneMAP), std::end(r.ZoneMAP), celle_.ZoneMAP);

    // Only a blank unit's run writes its results to the acquisition file, one row per value, plus
    // the eight ZoneMAP cells.
    if (!programmata) {
        const auto riga = [this](const QString& nome, const Taratura& t) { ScrivoValoreAMP(nome, t); };
        riga(QStringLiteral("MAP(0)"), mapT[0]);
        riga(QStringLiteral("MAP(1)"), mapT[1]);
        riga(QStringLiteral("TPS(4)"), giriMinimo);
        riga(QStringLiteral("Altri_MAP(0)"), altri[0]);
        riga(QStringLiteral("Altri_MAP(1)"), altri[1]);
        riga(QStringLiteral("P1"), tarature_.P1);
        for (int i = 0; i < 8; ++i)
            ScrivoAMP(QStringLiteral("*ZoneMAP(%1)=").arg(i) + formatNumber(celle_.ZoneMAP[i], QStringLiteral("#0")));
    }
    const Taratura& p1 = tarature_.P1;
    // P1 is encoded by CodiceP1 into a hexadecimal field of NByte bytes at its RAM address. The
    // same body is logged to the acquisition file and sent, and phase 98 leaves the step waiting
    // for RispostaP1.
    const QString corpo = CorpoScrittura(p1.IndirizzoRAM, CampoEsadecimale(CodiceP1(p1.Dato), p1.NByte));
    ScrivoAMP(corpo);
    InvioOperazione(CodiceScritturaMAP, TramaSeriale(corpo));
    p.TempoInizio = p.TempoAvviso = -1;
    p.PassoAcquisizione = 98;
}

// The link and the window are released before the answer is judged, so both are free again even
// when the run ends with an error.
void Calibrazione::RispostaP1(const QString& trama)
{
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    AbilitoFinestra(true);
    if (!RispostaOk(trama)) {
        TerminoConErrore();
        return;
    }
    // Marking P1 as saved happens only after the unit accepted it. Phase 20 then lets the next
    // frame run Finale towards the TPS step.
    tarature_.P1.DatoSalvato = tarature_.P1.Dato;
    Passo.PassoAcquisizione = 20;
}

// ---------------------------------------------------------------------------------------
// Throttle position sensor
// ---------------------------------------------------------------------------------------

void Calibrazione::AcquisizioneTPS()
{
    StatoPasso& p = Passo;
    const auto& g = live_.ValoriCanali[0].Grezzo;
    if (LettureValide({canale::Giri, canale::Tps}, QStringLiteral("SEGNALAZIONE_9"))) {
        const double giri = Numero(g[canale::Giri]);
        const double grezzo = Numero(g[canale::Tps]);
        const bool minimo = giri > 0 && giri < 1300;
        Taratura* tps = tarature_.TPS;
        // Phase 1: 1 s at idle. NuovoPunto is lowered again here, so these frames add no sample.
        if (p.PassoAcquisizione == 1) {
            if (!minimo) {
                AvvisoDopo5s(2);
                p.TempoInizio = -1;
            } else {
                NessunAvviso();
                p.NuovoPunto = false;
                AvvioFinestra();
                if (Scaduto(p.TempoInizio, 1)) {
                    p.TempoInizio = p.TempoAvviso = -1;
                    p.PassoAcquisizione = 2;
                }
            }
        }
        // Phase 2 finds the rest position and the sensor's direction. Readings above 700 mean the
        // sensor rises towards rest, and the highest of them is kept; otherwise the lowest reading
        // is kept. Inverted samples are plotted as 1023 minus the reading.
        if (p.PassoAcquisizione == 2) {
            if (!minimo) {
                AvvisoDopo5s(3);
                p.TempoInizio = -1;
            } else {
                Campione(grezzo);
                if (p.TempoInizio == -1) {
                    AvvioFinestra();
                    tps[1].Dato = p.MinimoRilevato = -1;
                }
                double& m = p.MinimoRilevato;
                if (m == -1)
                    m = grezzo;
                if (grezzo > 700 && m > 700) {
                    m = std::max(m, grezzo);
                    p.PuntoY = 1023 - grezzo;
                } else if ((grezzo > 700) != (m > 700)) {
                    // In the next frame TempoInizio is -1, so the window restarts and
                    // MinimoRilevato takes that frame's reading.
                    p.TempoInizio = -1;  // a reading that crosses 700 starts the window again
                } else {
                    m = std::min(m, grezzo);
                }
                // The TempoInizio guard keeps a frame that has just restarted the window from
                // completing it.
                if (p.TempoInizio != -1 && Scaduto(p.TempoInizio, 10)) {
                    // TPS(3) records the direction, and TPS(1) the rest value mirrored into the
                    // rising scale. For example, an inverted rest of 1000 gives TPS(3)=1 and
                    // TPS(1)=23.
                    tps[3].Dato = m > 700 ? 1 : 0;
                    if (m > 700)
                        m = 1023 - m;
                    tps[1].Dato = m;
                    p.ConteggioPressioni = 0;
                    p.MassimoRilevato = tps[2].Dato = p.LimiteAltoTPS = p.LimiteBassoTPS = -1;
                    p.TempoInizio = p.TempoAvviso = -1;
                    Beep();
                    p.PassoAcquisizione = 10;
                    Istruzione(QStringLiteral("SEGNALAZIONE_8"));
                }
            }
        }
        // Phase 10 counts full presses with the engine running, on readings mirrored when the
        // sensor is inverted. A press starts more than 150 above rest and ends when the reading
        // falls below rest + 70, and the gap between the two limits stops noise from counting.
        if (p.PassoAcquisizione == 10) {
            if (giri <= 0) {
                AvvisoDopo5s(4);
                p.TempoInizio = -1;
            } else {
                Campione(grezzo);
                const double v = tps[3].Dato == 1 ? 1023 - grezzo : grezzo;
                p.PuntoY = v;
                if (v > tps[1].Dato + 150) {
                    // Once the first press has set the band, peaks at or below its lower limit are
                    // not tracked, so a shallow press releases without counting.
                    if (p.LimiteBassoTPS == -1 || v > p.LimiteBassoTPS)
                        p.MassimoRilevato = p.MassimoRilevato == -1 ? v : std::max(p.MassimoRilevato, v);
                    if (p.LimiteAltoTPS != -1 && p.MassimoRilevato != -1 && p.MassimoRilevato > p.LimiteAltoTPS) {
                        // Far above the first presses: the counting starts again.
                        tps[2].Dato = p.MassimoRilevato = p.LimiteAltoTPS = p.LimiteBassoTPS = -1;
                        p.ConteggioPressioni = 0;
                    }
                } else if (v < tps[1].Dato + 70 && p.MassimoRilevato != -1) {
                    if (tps[2].Dato == -1 || tps[2].Dato < p.MassimoRilevato)
                        tps[2].Dato = p.MassimoRilevato;
                    ++p.ConteggioPressioni;
                    p.MassimoRilevato = -1;
                    if (p.LimiteAltoTPS == -1) {
                        p.LimiteBassoTPS = tps[2].Dato - 80;
                        p.LimiteAltoTPS = std::min(tps[2].Dato + 80, 1023.0);
                    }
                    // Three counted presses end the step. FineTPS sets phase 20, so Finale starts
                    // its wait in this same frame.
                    if (p.ConteggioPressioni >= 3)
                        FineTPS();
                }
            }
        }
    }
    if (p.PassoAcquisizione == 20)
        Finale(acquisizione::Lambda);
}

void Calibrazione::FineTPS()
{
    StatoPasso& p = Passo;
    AutoTar& f = *finestra_;
    Taratura* tps = tarature_.TPS;
    const bool bit10 = risoluzione_.Risoluzione10Bit;
    // Without 10-bit resolution, the shown values go through CalcoloProporzione with 1023 and 255,
    // while the stored values stay raw.
    const auto scala = [bit10](double v) { return bit10 ? v : CalcoloProporzione(v, 1023, 255, true); };
    f.TPSTar[0]->setText(formatNumber(scala(tps[1].Dato), tps[1].Formato));
    f.TPSTar[1]->setText(formatNumber(scala(tps[2].Dato), tps[2].Formato));
    f.TPSTar[2]->setText(NomeTipoTPS(int(toInteger(tps[3].Dato)), live_.Testi()));

    const bool programmata = unita_.EEPROMProgrammata;
    const RisultatiTPS r = CalcoloTPS(tps[1].Dato, tps[2].Dato, programmata, Numero(memoria_.CutOff[2].Dato[0]),
                                      Numero(memoria_.Minimo[2].Dato[0]));
    Taratura* altri = tarature_.Altri_TPS;
    // Altri_TPS(2) is always taken from CalcoloTPS. The other values are taken only when its flags
    // mark them as computed.
    altri[2].Dato = r.AltriTPS[2];
    if (r.SoglieTPS) {
        altri[0].Dato = r.AltriTPS[0];
        altri[1].Dato = r.AltriTPS[1];
    }
    if (r.SoglieMinimo) {
        tarature_.Altri_MAP[2].Dato = r.AltriMAP[0];
        tarature_.Altri_MAP[3].Dato = r.AltriMAP[1];
    }
    if (!programmata) {
        const auto riga = [this](const QString& nome, const Taratura& t) { ScrivoValoreAMP(nome, t); };
        for (int i = 1; i <= 3; ++i)
            riga(QStringLiteral("TPS(%1)").arg(i), tps[i]);
        for (int i = 0; i < 3; ++i)
            riga(QStringLiteral("Altri_TPS(%1)").arg(i), altri[i]);
        riga(QStringLiteral("Altri_MAP(2)"), tarature_.Altri_MAP[2]);
        riga(QStringLiteral("Altri_MAP(3)"), tarature_.Altri_MAP[3]);
    }
    p.TempoInizio = p.TempoAvviso = -1;
    p.PassoAcquisizione = 20;
}

// ---------------------------------------------------------------------------------------
// Lambda probe
// ---------------------------------------------------------------------------------------

void Calibrazione::AcquisizioneLambda()
{
    StatoPasso& p = Passo;
    const auto& g = live_.ValoriCanali[0].Grezzo;
    if (!LettureValide({canale::Giri, canale::Lambda}, QStringLiteral("SEGNALAZIONE_11")))
        return;
    const double giri = Numero(g[canale::Giri]);
    const double grezzo = Numero(g[canale::Lambda]);
    Taratura* sonda = tarature_.Sonda_Lambda;
    // Phase 1 samples only between 1500 and 5000 rpm, both limits excluded.
    if (p.PassoAcquisizione == 1) {
        p.PuntoY = grezzo;
        if (giri <= 1500 || giri >= 5000) {
            AvvisoDopo5s(2);
            p.TempoInizio = -1;
        } else {
            p.PuntoX += 1;
            NessunAvviso();
            const qint64 range = toInteger(sonda[0].Dato);
            double v = grezzo;
            // The thresholds are compared on the 255 scale when the unit is not 10-bit and range
            // is 1 or 2, with a full scale of 1023 for range 2 and 470 for range 1. The extremes
            // are kept as raw readings.
            if (!risoluzione_.Risoluzione10Bit && (range == 1 || range == 2))
                v = CalcoloProporzione(grezzo, range == 2 ? 1023 : 470, 255, true);
            // StatoLambdaPrec makes each swing count once: consecutive rich frames add one to
            // ContaRicco until a lean frame comes. Readings between the two thresholds change
            // nothing.
            if (v > p.SogliaRicco) {
                if (p.StatoLambdaPrec != 1) {
                    ++p.ContaRicco;
                    p.StatoLambdaPrec = 1;
                }
                if (sonda[4].Dato == -1 || sonda[4].Dato < grezzo)
                    sonda[4].Dato = grezzo;
            } else if (v < p.SogliaMagro) {
                if (p.StatoLambdaPrec != 0) {
                    ++p.ContaMagro;
                    p.StatoLambdaPrec = 0;
                }
                if (sonda[3].Dato == -1 || sonda[3].Dato > grezzo)
                    sonda[3].Dato = grezzo;
            }
            // Ten swings each way end the sampling.
            if (p.ContaMagro >= 10 && p.ContaRicco >= 10)
                FineLambda();
        }
    }
    // Phase 2 is the 3 s pause FineLambda sets for a blank unit before its cells are written.
    if (p.PassoAcquisizione == 2) {
        if (p.TempoInizio == -1)
            p.TempoInizio = Adesso();
        if (Scaduto(p.TempoInizio, 3))
            p.PassoAcquisizione = 20;
    }
    if (p.PassoAcquisizione != 20)
        return;
    // Phase 99 is set before anything is sent, so frames arriving while the write is pending do
    // nothing.
    p.PassoAcquisizione = 99;
    if (unita_.EEPROMProgrammata) {
        Beep();
        Istruzione(S10);
        AutoTar::Mostro(finestra_->Conferma[1], true);
        return;
    }
    Beep();
    Beep();
    QString coda;
    // The two cells go out as a single operation, queued one frame after the other and sent with
    // Invio::TestaTolta. RispostaLambda advances through the queue.
    const qint16 indirizzi[2] = {unita_.IndirizzoAcqLambda0, unita_.IndirizzoAcqLambda1};
    for (int i = 0; i < 2; ++i) {
        const Taratura& t = tarature_.Altri_Lambda[i];
        const QString corpo = CorpoScrittura(indirizzi[i], CampoEsadecimale(toInteger(t.Dato), t.NByte));
        ScrivoAMP(corpo);
        coda += TramaSeriale(corpo);
    }
    InvioOperazione(CodiceTaraturaLambda, coda, Invio::TestaTolta);
}

void Calibrazione::FineLambda()
{
    AutoTar& f = *finestra_;
    Taratura* sonda = tarature_.Sonda_Lambda;
    const bool programmata = unita_.EEPROMProgrammata;
    // A programmed unit's display is scaled with the range it has stored, while the range name
    // shown comes from the current value.
    const qint64 range = toInteger(programmata ? sonda[0].DatoSalvato : sonda[0].Dato);
    const auto scala = [&](double v) {
        if (risoluzione_.Risoluzione10Bit || (range != 1 && range != 2))
            return v;
        return CalcoloProporzione(v, range == 2 ? 1023 : 470, 255, true);
    };
    f.LambdaTar[0]->setText(formatNumber(scala(sonda[3].Dato), sonda[3].Formato));
    f.LambdaTar[1]->setText(formatNumber(scala(sonda[4].Dato), sonda[4].Formato));
    const LookupTesto testi = live_.Testi();
    f.LambdaTar[2]->setText(NomeRangeLambda(int(toInteger(sonda[0].Dato))));
    f.LambdaTar[3]->setText(NomeTipoLambda(int(toInteger(sonda[1].Dato)), testi));
    f.LambdaTar[4]->setText(NomeTipoLambda1(int(toInteger(sonda[2].Dato)), testi));

    const std::array<double, 6> a = CalcoloLambda(sonda[3].Dato, sonda[4].Dato, int(toInteger(sonda[0].Dato)));
    for (int i = 0; i < 6; ++i)
        tarature_.Altri_Lambda[i].Dato = a[size_t(i)];
    // A programmed unit's run writes nothing to the acquisition file and goes straight to phase
    // 20. The caller handles that phase in the same frame.
    if (programmata) {
        Passo.PassoAcquisizione = 20;
        return;
    }
    for (int i = 3; i <= 4; ++i)
        ScrivoValoreAMP(QStringLiteral("Sonda_Lambda(%1)").arg(i), sonda[i]);
    for (int i = 0; i < 6; ++i)
        ScrivoValoreAMP(QStringLiteral("Altri_Lambda(%1)").arg(i), tarature_.Altri_Lambda[i]);
    Passo.TempoInizio = -1;
    Passo.PassoAcquisizione = 2;
}

void Calibrazione::RispostaLambda(const QString& trama)
{
    // A positive answer while InvioTramaNonInviata still has a queued frame to send keeps the
    // operation open for that frame's answer.
    if (RispostaOk(trama) && link_.InvioTramaNonInviata())
        return;
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    AbilitoFinestra(true);
    if (!RispostaOk(trama)) {
        TerminoConErrore();
        return;
    }
    // Both cells taken: the guided installation goes on with the base map.
    ChiudoFinestreDelRun();
    // Without the AproCilindrata hook the guided run stops here with no acquisition mode. With it,
    // mode 4 is set before the hook is called.
    if (!Agganci.AproCilindrata) {
        link_.Stato.ModoAcquisizione = acquisizione::Nessuno;
        GestiscoAutoTar(acquisizione::Nessuno, false);
        return;
    }
    link_.Stato.ModoAcquisizione = 4;
    Agganci.AproCilindrata();
}

} // namespace torvex
