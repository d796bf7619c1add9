/*
 * Runs a calibration in the AutoTar window: GestiscoAutoTar ends a run, opens the set-up page
 * through AproPagina, or starts a graph step through AvvioPasso. Each operation on the unit goes
 * out as a queue of frames through InvioOperazione, which locks the window. The handlers
 * registered in RegistroCodici take each reply by its code, count acknowledged frames in
 * link_.IndiceParametro, send the next frame with InvioProssimaTrama, and unlock the window after
 * the last one. The run's mode lives in link_.Stato.ModoAcquisizione. Passo holds the running
 * step, while scelteInviate_, sogliaInviata_ and vociConferma_ hold what was sent until the unit
 * acknowledges it. A refusal or time-out either ends the run with a message or leaves it open with
 * a status text.
 */
#include "calibration/Calibrazione.h"

#include "calibration/AutoTar.h"
#include "calibration/FileAMP.h"
#include "core/Edition.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "core/WindowTitles.h"
#include "link/Link.h"
#include "live/Canali.h"
#include "live/Live.h"
#include "live/Widgets.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "model/StatoUnita.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace torvex {

namespace {

// The settings section from which Testo reads every text of the window.
const QString Sezione = QStringLiteral("AutoTar");

// The unit's command byte cleared (the end of a calibration) or set to FF (a run opened
// from the menu); sent with no pending code.
QString TramaComando(const QString& valore)
{
    // Only the two characters of valore change; AvvioDaMenu sends "FF", while Esci and ScrivoReset
    // send "00".
    return TramaSeriale(QStringLiteral("W01270001") + valore);
}

QString Formattato(const Taratura& t, double v)
{
    // Uses the entry's own Formato, so a value shows the same digits in the window and in the
    // acquisition file.
    return formatNumber(v, t.Formato);
}

} // namespace

Calibrazione::Calibrazione(const ProgramSettings& settings, const Edizione& edizione, const InputResolution& risoluzione,
                           Link& link, Live& live, StatoUnita& unita, TabellaTarature& tarature,
                           MemoriaCentralina& memoria, BaseMapCells& celle, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , edizione_(edizione)
    , risoluzione_(risoluzione)
    , link_(link)
    , live_(live)
    , unita_(unita)
    , tarature_(tarature)
    , memoria_(memoria)
    , celle_(celle)
{
    // Registered once for the object's lifetime; the destructor replaces each of these handlers.
    RegistroCodici();
}

Calibrazione::~Calibrazione()
{
    // Covers each of the nine codes that RegistroCodici registers, so link_ keeps no handler that
    // captures this destroyed object.
    for (int codice : {CodiceLetturaTarature, CodiceAvvioTaratura, CodiceAccettoTaratura, CodiceTaraturaLambda,
                       CodiceScritturaMAP, CodiceConfermaMAP, CodiceConfermaTPS, CodiceConfermaLambda,
                       CodiceConfermaImpostazione}) {
        link_.onReply({codice}, u"wlosi", nullptr);
        link_.onTimeOut({codice}, nullptr);
    }
    if (finestra_) {
        // Cut first, so nothing the window emits while it is being deleted reaches the run, such
        // as the Chiusa lambda that calls AbilitoPrincipale.
        disconnect(finestra_, nullptr, this, nullptr);
        delete finestra_.data();
    }
}

int Calibrazione::ModoAcquisizione() const
{
    // Mode acquisizione::Nessuno means no run; every step below writes the mode here in
    // link_.Stato, not in this object.
    return link_.Stato.ModoAcquisizione;
}

AutoTar* Calibrazione::Finestra() const
{
    return finestra_;
}

QString Calibrazione::Testo(const QString& chiave) const
{
    return settings_.LeggoTesto(Sezione, chiave);
}

bool Calibrazione::TempoScaduto(double inizio, double secondi) const
{
    // When an Orologio callable is set, it supplies the current time in place of SecondiOrologio.
    return torvex::TempoScaduto(inizio, secondi, Orologio ? Orologio() : SecondiOrologio());
}

void Calibrazione::AzzeroAcquisizioni()
{
    torvex::AzzeroAcquisizioni(tarature_);
}

void Calibrazione::AzzeroPuntiAcquisizione()
{
    for (PuntoAcquisizione& p : PuntiAcquisizione)
        p.Stato = 0;
}

void Calibrazione::ScrivoAMP(const QString& riga, bool nuovo) const
{
    // Each line is appended to the acquisition file under the program's path; Avanti passes nuovo
    // as true for its first line only.
    ScrivoFileAMP(settings_.PercorsoProgramma, QString::fromLatin1(BaseFileAcquisizione), riga, nuovo);
}

void Calibrazione::RiarmoTimeOutDati()
{
    // Used after an operation's time-out: the data watchdog resumes only if data are flowing, and
    // stays stopped otherwise.
    if (link_.Stato.FlussoDatiAttivo)
        link_.TimeOutDati.start();
    else
        link_.TimeOutDati.stop();
}

void Calibrazione::ScrivoValoreAMP(const QString& nome, const Taratura& t) const
{
    // For example, nome "TPS(5)" writes "*TPS(5).Dato=" followed by Dato in the entry's format.
    ScrivoAMP(u'*' + nome + QStringLiteral(".Dato=") + Formattato(t, t.Dato));
}

bool Calibrazione::InvioOperazione(int codice, const QString& coda, Invio modo)
{
    // When link_ does not take the frames, the window stays enabled and false tells the caller
    // nothing is pending; Accetta restores its dividers on false.
    if (!link_.InvioTrama(codice, coda, modo, finestra_))
        return false;
    // Stays locked until the reply or time-out handler for this code calls AbilitoFinestra(true).
    AbilitoFinestra(false);
    return true;
}

void Calibrazione::AbilitoFinestra(bool stato)
{
    if (finestra_)
        finestra_->setEnabled(stato);
}

void Calibrazione::AbilitoPrincipale(bool stato)
{
    // FinestraPrincipale may be unset. activateWindow runs only when unlocking, to hand the focus
    // back to the main window.
    if (!FinestraPrincipale)
        return;
    FinestraPrincipale->setEnabled(stato);
    if (stato)
        FinestraPrincipale->activateWindow();
}

// ---------------------------------------------------------------------------------------
// Opening, steps and end of a run
// ---------------------------------------------------------------------------------------

void Calibrazione::GestiscoAutoTar(int modo, bool nuovaConnessione)
{
    // Every opening, step and ending starts with an empty receive buffer and no plotted point; -1
    // marks coordinates and extremes as not yet seen.
    link_.BufferRicezione.clear();
    Passo.NuovoPunto = false;
    Passo.PuntoX = Passo.PuntoXPrec = Passo.PuntoY = Passo.PuntoYPrec = -1;
    Passo.MinimoRilevato = Passo.MassimoRilevato = -1;

    // A negative mode ends the run; callers ending a run pass acquisizione::Nessuno here.
    if (modo < 0) {
        FineRun(nuovaConnessione);
        return;
    }

    for (QString& testo : live_.TestoDatiMot)
        testo.clear();
    // The mode is Nessuno only when a run is being opened (AvvioDaMenu clears it before calling).
    // Other run windows then close, and pending commands are dropped. A step that follows a step
    // keeps its mode and skips this.
    if (ModoAcquisizione() == acquisizione::Nessuno) {
        ChiudoFinestreDelRun();
        if (Agganci.AbilitoComandi)
            Agganci.AbilitoComandi(false);
        link_.OperazioneInCorso = -1;
        link_.CodaComandi.clear();
        link_.TimeOutComandi.stop();
    }
    // One window per run, reused across its steps; the Chiusa connection clears finestra_, so the
    // next opening builds a new window.
    if (!finestra_) {
        finestra_ = new AutoTar(*this);
        connect(finestra_, &AutoTar::Chiusa, this, [this] {
            finestra_ = nullptr;
            // A window closed by any road never leaves the main window locked once no
            // run holds it.
            if (ModoAcquisizione() < 0)
                AbilitoPrincipale(true);
        });
    }
    AutoTar& f = *finestra_;
    // All seven panel rows and the six reference lines (0..5) are hidden; each step shows only the
    // ones it uses.
    for (int i = 0; i < 7; ++i) {
        f.DatiAuto[size_t(i)]->clear();
        f.DatiAuto[size_t(i)]->hide();
        f.LabAuto[size_t(i)]->hide();
    }
    for (int l = 0; l < 6; ++l)
        f.NascondoLinea(l);
    AutoTar::Mostro(f.GiriAlMin1, false);

    // Modes from MAP through Lambda are graph steps; any other mode leaves the window prepared but
    // shows no page.
    if (modo == acquisizione::Impostazione)
        AproPagina(modo);
    else if (modo >= acquisizione::MAP && modo <= acquisizione::Lambda)
        AvvioPasso(modo);
}

void Calibrazione::FineRun(bool nuovaConnessione)
{
    // The mode goes first, so the calibration window's close rule sees no run to leave.
    link_.Stato.ModoAcquisizione = acquisizione::Nessuno;
    AbilitoPrincipale(true);
    ChiudoFinestreDelRun();
    Passo.PassoAcquisizione = 0;
    Passo.NuovoPunto = false;

    // There are three endings. A programmed unit stops the data watchdog and gets full commands. A
    // blank unit after a new connection (as Esci asks) gets full commands and waits for
    // reconnection with the watchdog running. Otherwise reduced commands are enabled and the
    // watchdog stops.
    if (unita_.EEPROMProgrammata) {
        link_.TimeOutDati.stop();
        if (Agganci.AbilitoComandi)
            Agganci.AbilitoComandi(true);
    } else if (nuovaConnessione) {
        if (Agganci.AbilitoComandi)
            Agganci.AbilitoComandi(true);
        link_.Stato.AttesaRiconnessione = true;
        link_.TimeOutDati.start();
    } else {
        if (Agganci.AbilitoComandiRidotti)
            Agganci.AbilitoComandiRidotti();
        link_.Stato.AttesaRiconnessione = false;
        link_.TimeOutDati.stop();
    }
    if (Agganci.FuocoGrafici)
        Agganci.FuocoGrafici();
}

void Calibrazione::ChiudoFinestreDelRun()
{
    // Set around the closes and restored afterwards, so a nested call (TerminoConErrore, then
    // GestiscoAutoTar, then FineRun) leaves the outer caller's value as it found it.
    const bool prima = chiusuraInterna_;
    chiusuraInterna_ = true;
    if (Agganci.ChiudoFinestre)
        Agganci.ChiudoFinestre();
    // close() runs the window's closeEvent; when the close is accepted, Chiusa clears finestra_.
    if (finestra_)
        finestra_->close();
    chiusuraInterna_ = prima;
}

void Calibrazione::TerminoConErrore(const QString& chiave)
{
    // The run ends before the message appears; chiave picks the text from the AutoTar section.
    Beep();
    link_.Stato.ModoAcquisizione = acquisizione::Nessuno;
    GestiscoAutoTar(acquisizione::Nessuno, false);
    if (Agganci.MostroErrore)
        Agganci.MostroErrore(Testo(chiave));
}

void Calibrazione::AproPagina(int modo)
{
    // The page is the same whatever mode is passed.
    Q_UNUSED(modo);
    AutoTar& f = *finestra_;
    const bool programmata = unita_.EEPROMProgrammata;
    // In the EN edition the set-up controls keep their contents, and only the buttons below
    // change.
    if (!edizione_.VersioneEN) {
        // A new run on a blank unit starts from zeros and a threshold of 6200. A programmed unit
        // shows DatoSalvato instead, through valore.
        for (Taratura* t : {&tarature_.Sonda_Lambda[0], &tarature_.Sonda_Lambda[1], &tarature_.Sonda_Lambda[2],
                            &tarature_.TPS[0], &tarature_.TPS[5], &tarature_.RuotaFonica, &tarature_.P1})
            t->Dato = 0;
        tarature_.SogliaFG.Dato = 6200;

        AutoTar::Mostro(f.BoxPAcq[0], true);
        AutoTar::Mostro(f.BoxPAcq[1], false);
        f.setWindowTitle(Testo(QStringLiteral("CAPTION")));
        const auto valore = [programmata](const Taratura& t) { return programmata ? t.DatoSalvato : t.Dato; };
        const auto scelta = [&](QComboBox* lista, const Taratura& t) {
            // A value outside the list, such as a stored -1 or a number at or above count, leaves
            // the box empty (-1); ScelteComplete then refuses it.
            const qint64 i = toInteger(valore(t));
            lista->setCurrentIndex(i >= 0 && i < lista->count() ? int(i) : -1);
        };
        scelta(f.TipoS, tarature_.Sonda_Lambda[0]);
        scelta(f.DirInv, tarature_.Sonda_Lambda[1]);
        scelta(f.Assorb, tarature_.Sonda_Lambda[2]);
        scelta(f.TTPS, tarature_.TPS[0]);
        scelta(f.AutoAdatt, tarature_.TPS[5]);
        scelta(f.Fonica, tarature_.RuotaFonica);
        scelta(f.CompP1, tarature_.P1);
        f.SogliaFG->setText(Formattato(tarature_.SogliaFG, valore(tarature_.SogliaFG)));
    }
    // A programmed unit gets Esci and Conferma, to store the choices. A blank one gets Avanti and
    // Annulla, to send the set-up and start the steps.
    AutoTar::Mostro(f.Esci[0], programmata);
    AutoTar::Mostro(f.Conferma[0], programmata);
    AutoTar::Mostro(f.Avanti, !programmata);
    AutoTar::Mostro(f.Annulla[0], !programmata);
    f.AdattoAllaPagina();
    MostroSopra(f, FinestraPrincipale);
    f.raise();
    // The main window is locked while the page is shown; the calibration window has no parent, so
    // it stays enabled.
    AbilitoPrincipale(false);
}

void Calibrazione::AvvioPasso(int modo)
{
    AutoTar& f = *finestra_;
    StatoPasso& p = Passo;
    // The X axis runs from 0 to 600, and its third value is an offset added to both ends when the
    // axis is drawn.
    p.LimitiScalaX = {0, 600, 0};
    p.TempoInizio = p.TempoAvviso = -1;
    p.SottoPassoAcquisizione = 0;
    // 1 means the step is running; LetturaTarature drops it to 0 until its reads are answered.
    p.PassoAcquisizione = 1;
    AutoTar::Mostro(f.BoxPAcq[0], false);
    AutoTar::Mostro(f.BoxPAcq[1], true);

    const bool bit10 = risoluzione_.Risoluzione10Bit;
    const auto cp = [](double v, double scala) { return CalcoloProporzione(v, scala, 255, true); };
    QString prefisso;
    int etichette = 0;
    int divisioni = 16;
    QString segnalazione;
    if (modo == acquisizione::MAP) {
        // -1 marks each of the step's results as not yet acquired; DivGiri[0] starts from the 1000
        // placeholder that FineDivisori refers to.
        tarature_.MAP[0].Dato = tarature_.MAP[1].Dato = tarature_.TPS[4].Dato = -1;
        tarature_.DivGiri[0].Dato = 1000;
        p.LimitiScalaY = {0, 1024};
        prefisso = QStringLiteral("TMAP");
        etichette = 6;
        segnalazione = QStringLiteral("SEGNALAZIONE_1");
    } else if (modo == acquisizione::TPS) {
        tarature_.TPS[1].Dato = tarature_.TPS[2].Dato = tarature_.TPS[3].Dato = -1;
        p.MassimoRilevato = p.MinimoRilevato = p.LimiteAltoTPS = p.LimiteBassoTPS = -1;
        p.ConteggioPressioni = 0;
        // The TPS scale follows the input resolution: 0..1024 at 10 bits, 0..256 otherwise.
        p.LimitiScalaY = {0, bit10 ? 1024 : 256};
        prefisso = QStringLiteral("TTPS");
        etichette = 5;
        segnalazione = QStringLiteral("SEGNALAZIONE_2");
    } else {
        tarature_.Sonda_Lambda[3].Dato = tarature_.Sonda_Lambda[4].Dato = -1;
        p.ContaRicco = p.ContaMagro = 0;
        p.StatoLambdaPrec = -1;
        // The range comes from the run's Sonda_Lambda[0].Dato. For range 1 at 8 bits, the scale is
        // 0..255, and the thresholds 210 and 220 (taken on a 470 scale) are converted by
        // CalcoloProporzione to 255.
        const qint64 range = toInteger(tarature_.Sonda_Lambda[0].Dato);
        if (range == 0) {
            p.LimitiScalaY = {0, 256};
            p.SogliaMagro = 90;
            p.SogliaRicco = 100;
        } else if (range == 1) {
            p.LimitiScalaY = {0, bit10 ? 470 : 255};
            p.SogliaMagro = bit10 ? 210 : cp(210, 470);
            p.SogliaRicco = bit10 ? 220 : cp(220, 470);
            divisioni = 10;
        } else {
            // Any range other than 0 or 1 takes its top from the Lambda channel's ScalaMax[1],
            // converted from 1023 when the input has 8 bits.
            const double m = live_.DescrizioneCanali[canale::Lambda].ScalaMax[1];
            p.LimitiScalaY = {0, qint32(bit10 ? m : cp(m, 1023))};
            p.SogliaMagro = bit10 ? 450 : cp(450, 1023);
            p.SogliaRicco = bit10 ? 500 : cp(500, 1023);
        }
        prefisso = QStringLiteral("TLAMBDA");
        etichette = 7;
        segnalazione = QStringLiteral("SEGNALAZIONE_3");
        // Filled from the run's own values; for a programmed unit the block after LetturaTarature
        // overwrites them from DatoSalvato.
        const LookupTesto testi = live_.Testi();
        f.LambdaTar[2]->setText(NomeRangeLambda(int(range)));
        f.LambdaTar[3]->setText(NomeTipoLambda(int(toInteger(tarature_.Sonda_Lambda[1].Dato)), testi));
        f.LambdaTar[4]->setText(NomeTipoLambda1(int(toInteger(tarature_.Sonda_Lambda[2].Dato)), testi));
    }
    f.setWindowTitle(Testo(QStringLiteral("CAPTION1")).trimmed());
    f.NomeA->setText(Testo(prefisso + QStringLiteral(".0")).trimmed());
    // Row 0 carries the step's own key, row 1 the title's; the lambda step's last two rows
    // share one key.
    for (int i = 0; i < etichette; ++i) {
        // Traced, the lambda step reads keys 1,0,2,3,4,5,5 for its seven rows, and MAP reads
        // 1,0,2,3,4,5.
        const int chiave = i == 0 ? 1 : i == 1 ? 0 : std::min(i, modo == acquisizione::Lambda ? 5 : i);
        f.LabAuto[size_t(i)]->setText(Testo(prefisso + u'.' + QString::number(chiave)).trimmed());
        f.LabAuto[size_t(i)]->show();
        // Data boxes appear on at most five rows, or seven for lambda, so MAP's sixth row shows a
        // label only.
        if (i < (modo == acquisizione::Lambda ? 7 : 5))
            f.DatiAuto[size_t(i)]->show();
    }
    if (modo == acquisizione::MAP)
        AutoTar::Mostro(f.GiriAlMin1, true);
    // The colour flips on each call, so a step's first message differs in colour from the text
    // shown before it.
    f.SegnalazioneAlternata(Testo(segnalazione));

    // Cancella receives the empty graph, which later ticks use to repaint the background.
    PreparoGrafico(f.SuperficieGrafico(), p.LimitiScalaY[0], p.LimitiScalaY[1], p.LimitiScalaX[0], p.LimitiScalaX[1], 1,
                   f.Cancella);
    DisegnoAsseTempoEsteso(f.SuperficieScalaY(), f.SuperficieScalaY().Asse, p.LimitiScalaY[0], p.LimitiScalaY[1], f.SuperficieScalaY().Asse.BorderColor,
                           divisioni, 1, QStringLiteral("#0"));
    DisegnoAsseTempo(f.SuperficieScalaX(), f.SuperficieScalaX().Asse, p.LimitiScalaX[0] + p.LimitiScalaX[2],
                     p.LimitiScalaX[1] + p.LimitiScalaX[2], f.SuperficieScalaX().Asse.BorderColor, 6, 10, QStringLiteral("#0"));
    if (modo == acquisizione::Lambda) {
        // Soglia1 and Soglia2 are drawn at the lean and rich thresholds chosen above.
        f.MostroLinea(2, p.SogliaMagro, QColor(0xE0, 0xE0, 0xE0));
        f.MostroLinea(3, p.SogliaRicco, QColor(0xE0, 0xE0, 0xE0));
    }
    f.AggiornoGrafico();

    const bool programmata = unita_.EEPROMProgrammata;
    // A programmed unit reads two cells before MAP or TPS; Conferma uses their flags to choose
    // which frames go out.
    if (programmata && (modo == acquisizione::MAP || modo == acquisizione::TPS))
        LetturaTarature();

    // The calibrated values: the run's own for a new unit, the stored ones otherwise.
    const LookupTesto testi = live_.Testi();
    if (!programmata) {
        f.TPSTar[3]->setText(NomeTipoTPS1(formatNumber(tarature_.TPS[0].Dato, QStringLiteral("#0")).trimmed(), testi));
        f.LambdaTar[3]->setText(NomeTipoLambda(int(toInteger(tarature_.Sonda_Lambda[1].Dato)), testi));
        f.LambdaTar[4]->setText(NomeTipoLambda1(int(toInteger(tarature_.Sonda_Lambda[2].Dato)), testi));
    } else {
        const Taratura* tps = tarature_.TPS;
        // A stored -1 means nothing is stored, and it shows as an empty panel.
        const auto salvato = [](const Taratura& t, const std::function<QString(double)>& testo) {
            return t.DatoSalvato == -1 ? QString() : testo(t.DatoSalvato);
        };
        const auto lettura = [&](double v, double scala) {
            // A 10-bit input, or a scale of 0, shows the raw value; otherwise the value is
            // converted to 255. For example, lambda type 0 gives scale 0 and shows raw values.
            return formatNumber(bit10 || scala == 0 ? v : cp(v, scala), QStringLiteral("#0"));
        };
        f.TPSTar[0]->setText(salvato(tps[1], [&](double v) { return lettura(v, 1023); }));
        f.TPSTar[1]->setText(salvato(tps[2], [&](double v) { return lettura(v, 1023); }));
        f.TPSTar[2]->setText(salvato(tps[3], [&](double v) {
            return NomeTipoTPS(int(ConvertoNumero(Formattato(tps[3], v).trimmed())), testi);
        }));
        // The emptiness of each TPS panel looks at the entry after it.
        f.TPSTar[3]->setText(salvato(tps[4], [&](double) {
            return NomeTipoTPS1(formatNumber(tps[0].DatoSalvato, QStringLiteral("#0")).trimmed(), testi);
        }));
        const qint64 tipo = toInteger(tarature_.Sonda_Lambda[0].DatoSalvato);
        // Stored lambda type 2 reads on 1023, type 1 on 470, and any other type raw.
        const double scala = tipo == 2 ? 1023 : tipo == 1 ? 470 : 0;
        for (int i = 0; i < 2; ++i)
            f.LambdaTar[size_t(i)]->setText(
                salvato(tarature_.Sonda_Lambda[3 + i], [&](double v) { return lettura(v, scala); }));
        f.LambdaTar[2]->setText(NomeRangeLambda(int(tipo)));
        f.LambdaTar[3]->setText(NomeTipoLambda(int(toInteger(tarature_.Sonda_Lambda[1].DatoSalvato)), testi));
        f.LambdaTar[4]->setText(NomeTipoLambda1(int(toInteger(tarature_.Sonda_Lambda[2].DatoSalvato)), testi));
        for (int i = 0; i < 2; ++i)
            f.MAPTar[size_t(i)]->setText(salvato(tarature_.MAP[i], [&](double v) { return Formattato(tarature_.MAP[i], v); }));
        f.MAPTar[2]->setText(salvato(tps[4], [&](double v) { return Formattato(tps[4], v); }));
    }
    // A programmed unit may leave the step; a blank one can only cancel it.
    AutoTar::Mostro(f.Esci[1], programmata);
    AutoTar::Mostro(f.Annulla[1], !programmata);
    f.AdattoAllaPagina();
    MostroSopra(f, FinestraPrincipale);
    f.raise();
    // The graph takes the keyboard focus only while it is enabled.
    if (f.GraficoA->isEnabled())
        f.GraficoA->setFocus();
    AbilitoPrincipale(false);
}

void Calibrazione::AvvioDaMenu(int voce)
{
    // The command byte goes out first. The mode is cleared so that GestiscoAutoTar treats the call
    // as an opening, and it is set to the chosen item only afterwards.
    link_.ScrivoPorta(TramaComando(QStringLiteral("FF")));
    link_.Stato.ModoAcquisizione = acquisizione::Nessuno;
    GestiscoAutoTar(voce, true);
    link_.Stato.ModoAcquisizione = voce;
}

// ---------------------------------------------------------------------------------------
// The reads before a step (code 280)
// ---------------------------------------------------------------------------------------

void Calibrazione::LetturaTarature()
{
    QString coda;
    // The frame letter depends on whether the parameter's address is below 3072.
    for (const Parametro* r : {&memoria_.CutOff[2], &memoria_.Minimo[2]})
        coda += TramaSeriale(r->Indirizzo < 3072 ? u'L' : u'O', r->Indirizzo, r->NByte);
    // The data watchdog stops and the step pauses while the reads are pending; -1 makes the first
    // reply count as 0.
    link_.TimeOutDati.stop();
    Passo.PassoAcquisizione = 0;
    link_.IndiceParametro = -1;
    InvioOperazione(CodiceLetturaTarature, coda);
}

void Calibrazione::RispostaLettura(const QString& trama)
{
    const int n = ++link_.IndiceParametro;
    // Reply 0 fills CutOff[2] and reply 1 fills Minimo[2]; any nonzero value is kept as 1.
    if (n == 0 || n == 1) {
        Parametro& r = n == 0 ? memoria_.CutOff[2] : memoria_.Minimo[2];
        const qint64 v = ValoreRisposta(trama, 0, r.NByte);
        r.ImpostoValore(0, v != 0 ? 1 : 0);
    }
    // True while frames remain: the next reply comes back here.
    if (link_.InvioProssimaTrama())
        return;
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    link_.TimeOutDati.start();
    Passo.PassoAcquisizione = 1;
    AbilitoFinestra(true);
}

// ---------------------------------------------------------------------------------------
// The set-up page (code 82) and the rpm calibration (code 310)
// ---------------------------------------------------------------------------------------

void Calibrazione::Avanti()
{
    AutoTar* f = finestra_;
    if (!f)
        return;
    ScelteImpostazione s;
    if (!ScelteComplete(s))
        return;
    const double soglia = ConvertoNumero(f->SogliaFG->text());
    // The box takes five digits, the unit keeps the threshold in its bytes: a larger one
    // would go into the base map as its low bytes (70000 as 4464 rpm).
    if (soglia < 4000 || soglia > MassimoNByte(tarature_.SogliaFG.NByte)) {
        Beep();
        f->SogliaFG->setFocus();
        return;
    }

    const QStringList trame = TrameImpostazione(s, tarature_);
    try {
        // Written in the order the unit gets the frames, so a resumed installation replays them
        // the same way.
        ScrivoAMP(QStringLiteral("*SogliaFG.Dato=") + Formattato(tarature_.SogliaFG, soglia), true);
        ScrivoAMP(trame[0]);
        ScrivoAMP(trame[1]);
        ScrivoAMP(QStringLiteral("*RuotaFonica.Dato=") + Formattato(tarature_.RuotaFonica, s.Fonica));
        ScrivoAMP(trame[2]);
    } catch (const ErroreEsecuzione&) {
        // Without its acquisition file a first installation could not be resumed: nothing
        // goes to the unit.
        Beep();
        if (Agganci.MostroErrore)
            Agganci.MostroErrore(Testo(QStringLiteral("FILE_NON_SCRITTO")));
        return;
    }
    QString coda;
    for (const QString& t : trame)
        coda += TramaSeriale(t);
    // Kept until RispostaImpostazione, which copies them into the entries only once every frame is
    // acknowledged.
    scelteInviate_ = s;
    sogliaInviata_ = soglia;
    // One frame at a time: each must be acknowledged before the next goes out.
    InvioOperazione(CodiceAvvioTaratura, coda);
}

void Calibrazione::RispostaImpostazione(const QString& trama)
{
    // Any refused frame ends the whole run.
    if (!RispostaOk(trama)) {
        TerminoPerRifiuto();
        return;
    }
    if (link_.InvioProssimaTrama())
        return;
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    AbilitoFinestra(true);

    const ScelteImpostazione& s = scelteInviate_;
    // Both values are set, because the unit now holds them.
    const auto salvo = [](Taratura& t, double v) { t.Dato = t.DatoSalvato = v; };
    const int sonda[3] = {s.TipoS, s.DirInv, s.Assorb};
    for (int i = 0; i < 3; ++i)
        salvo(tarature_.Sonda_Lambda[i], sonda[i]);
    salvo(tarature_.TPS[0], s.TTPS);
    salvo(tarature_.TPS[5], s.AutoAdatt);
    salvo(tarature_.RuotaFonica, s.Fonica);
    salvo(tarature_.P1, ValoreP1(s.CompP1));
    salvo(tarature_.SogliaFG, sogliaInviata_);
    // The unit took the whole page: a file that cannot record it must not be told as the
    // unit's failure, which the reply's error trap would make of it.
    try {
        for (int i = 0; i < 3; ++i)
            ScrivoValoreAMP(QStringLiteral("Sonda_Lambda(%1)").arg(i), tarature_.Sonda_Lambda[i]);
        ScrivoValoreAMP(QStringLiteral("TPS(0)"), tarature_.TPS[0]);
        ScrivoValoreAMP(QStringLiteral("TPS(5)"), tarature_.TPS[5]);
    } catch (const ErroreEsecuzione&) {
        TerminoConErrore(QStringLiteral("FILE_NON_SCRITTO"));
        return;
    }

    // A completed set-up goes straight to the MAP step.
    link_.Stato.ModoAcquisizione = acquisizione::MAP;
    GestiscoAutoTar(acquisizione::MAP, false);
}

void Calibrazione::TerminoPerRifiuto()
{
    // The window is unlocked, the run ends, and the refusal is then reported.
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    AbilitoFinestra(true);
    link_.Stato.ModoAcquisizione = acquisizione::Nessuno;
    GestiscoAutoTar(acquisizione::Nessuno, false);
    Beep();
    if (Agganci.MostroErrore)
        Agganci.MostroErrore(Testo(QStringLiteral("SCRITTURA_RIFIUTATA")));
}

void Calibrazione::Accetta()
{
    AutoTar* f = finestra_;
    if (!f)
        return;
    // A speed of 0 (what a cleared box leaves) would send dividers of 1: refused like no number.
    if (!isNumber(f->GiriAlMin1->text()) || ConvertoNumero(f->GiriAlMin1->text()) <= 0) {
        Beep();
        f->GiriAlMin1->setFocus();
        return;
    }
    f->SegnalazioneAlternata(Testo(QStringLiteral("SEGNALAZIONE_2")));
    Taratura* div = tarature_.DivGiri;
    const Divisori prima{div[0].Dato, div[1].Dato};  // put back when nothing could be sent
    // Built from the raw live rpm reading, the typed speed, whether the unit is programmed, and
    // the stored thousands divider.
    const Divisori d = CalcoloDivisori(live_.ValoriCanali[0].Grezzo[canale::Giri], f->GiriAlMin1->text(),
                                       unita_.EEPROMProgrammata, div[1].DatoSalvato);
    div[0].Dato = d.Dieci;
    div[1].Dato = d.Mille;

    // The Accept button hides and the box locks while the dividers are being sent.
    Beep();
    AutoTar::Mostro(f->Accetta, false);
    f->GiriAlMin1->setReadOnly(true);
    f->Informo->clear();
    f->Informo->hide();
    if (!InvioOperazione(CodiceAccettoTaratura,
                         TramaSeriale(CorpoScritturaTaratura(div[0])) + TramaSeriale(CorpoScritturaTaratura(div[1])))) {
        div[0].Dato = prima.Dieci;
        div[1].Dato = prima.Mille;
    }
}

void Calibrazione::RispostaDivisori(const QString& trama)
{
    if (!RispostaOk(trama)) {
        FineDivisori();
        return;
    }
    if (link_.InvioProssimaTrama())
        return;
    Taratura* div = tarature_.DivGiri;
    // Only a blank unit counts them as stored here; a programmed unit's DatoSalvato changes when
    // Conferma stores the MAP step.
    if (!unita_.EEPROMProgrammata) {
        div[0].DatoSalvato = div[0].Dato;
        div[1].DatoSalvato = div[1].Dato;
    }
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    AbilitoFinestra(true);
    // Recorded once the unit holds them, so a resumed installation replays what it took. The
    // unit did take them: a file that cannot record them must not be told as a refusal.
    try {
        ScrivoAMP(QStringLiteral("*DIVGIRI_10=") + formatNumber(div[0].Dato, QStringLiteral("#0")));
        ScrivoAMP(CorpoScritturaTaratura(div[0]));
        ScrivoAMP(QStringLiteral("*DIVGIRI_1000=") + formatNumber(div[1].Dato, QStringLiteral("#0")));
        ScrivoAMP(CorpoScritturaTaratura(div[1]));
    } catch (const ErroreEsecuzione&) {
        TerminoConErrore(QStringLiteral("FILE_NON_SCRITTO"));
        return;
    }
    // Set to the same step value as FineDivisori sets, so the step moves on whether the unit took
    // the dividers or kept its own.
    Passo.PassoAcquisizione = 11;
    if (finestra_)
        finestra_->GraficoA->setFocus();
}

void Calibrazione::FineDivisori()
{
    // Refused or unanswered: the unit keeps its dividers, and so must the run. What it keeps
    // is what was last stored, not the step's starting placeholder (1000 in a one-byte cell,
    // which a later store would write as E8). A blank unit has nothing stored: its run ends.
    Taratura* div = tarature_.DivGiri;
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    AbilitoFinestra(true);
    if (div[0].DatoSalvato < 0 || div[1].DatoSalvato < 0) {
        TerminoConErrore();
        return;
    }
    div[0].Dato = div[0].DatoSalvato;
    div[1].Dato = div[1].DatoSalvato;
    Passo.PassoAcquisizione = 11;
    Beep();
    if (finestra_)
        finestra_->Segnalazione->setText(Testo(QStringLiteral("SCRITTURA_NON_RIUSCITA")));
}

// ---------------------------------------------------------------------------------------
// Leaving
// ---------------------------------------------------------------------------------------

void Calibrazione::Esci(int indice)
{
    // Indices 0 and 1, on the set-up page and the graph page, drop every unsaved change. Indices 2
    // and 3 appear only after a successful store and skip this.
    if (indice == 0 || indice == 1) {
        for (Taratura* t : tarature_.Voci())
            t->Dato = t->DatoSalvato;
    }
    // The command byte is cleared, and the run ends as after a new connection, so a blank unit
    // waits to reconnect.
    link_.ScrivoPorta(TramaComando(QStringLiteral("00")));
    link_.Stato.ModoAcquisizione = acquisizione::Nessuno;
    GestiscoAutoTar(acquisizione::Nessuno, true);
}

void Calibrazione::Annulla(int)
{
    // Sends nothing to the unit and ends without a new connection, so a blank unit gets reduced
    // commands.
    link_.Stato.ModoAcquisizione = acquisizione::Nessuno;
    GestiscoAutoTar(acquisizione::Nessuno, false);
}

// ---------------------------------------------------------------------------------------
// Storing a step's results or the set-up page in the unit's EEPROM
// ---------------------------------------------------------------------------------------

bool Calibrazione::ScelteComplete(ScelteImpostazione& s)
{
    AutoTar& f = *finestra_;
    // An empty box gives -1.
    s.TipoS = f.TipoS->currentIndex();
    s.DirInv = f.DirInv->currentIndex();
    s.Assorb = f.Assorb->currentIndex();
    s.TTPS = f.TTPS->currentIndex();
    s.AutoAdatt = f.AutoAdatt->currentIndex();
    s.Fonica = f.Fonica->currentIndex();
    s.CompP1 = f.CompP1->currentIndex();
    const std::array<QComboBox*, 7> liste{f.TipoS, f.DirInv, f.Assorb, f.TTPS, f.AutoAdatt, f.Fonica, f.CompP1};
    // InOrdine must list the choices in the same order as liste, or the focus would land on the
    // wrong box.
    const std::array<int, 7> scelte = s.InOrdine();
    for (size_t i = 0; i < liste.size(); ++i) {
        if (scelte[i] < 0) {
            liste[i]->setFocus();
            return false;
        }
    }
    return true;
}

void Calibrazione::ScrivoReset()
{
    // The reset frame is kept in CodaComandi as well as written to the port.
    link_.CodaComandi = TramaComando(QStringLiteral("00"));
    link_.ScrivoPorta(link_.CodaComandi);
}

void Calibrazione::Conferma(int indice)
{
    AutoTar* f = finestra_;
    if (!f)
        return;
    TabellaTarature& t = tarature_;
    vociConferma_.clear();
    QStringList corpi;
    // Pairs each frame body with the entries it stores, so vociConferma_[k] belongs to the k-th
    // frame; an empty list stores none.
    const auto trama = [&](const QString& corpo, std::vector<Taratura*> voci) {
        corpi << corpo;
        vociConferma_.push_back(std::move(voci));
    };
    int codice = -1;
    const int modo = ModoAcquisizione();
    // Index 1 is the graph page's store, chosen by the running step; index 0 is the set-up page's.
    if (indice == 1 && modo == acquisizione::MAP) {
        codice = CodiceConfermaMAP;
        trama(CorpoMemorizzazione({&t.MAP[0], &t.MAP[1], &t.Altri_MAP[0], &t.Altri_MAP[1]}),
              {&t.MAP[0], &t.MAP[1], &t.Altri_MAP[0], &t.Altri_MAP[1]});
        QString zone;
        // Each zone becomes two hex digits, and the length field counts bytes: 8 zones give 16
        // characters and a length of 8.
        for (double z : celle_.ZoneMAP)
            zone += CampoEsadecimale(toInteger(z), 2);
        trama(QStringLiteral("I0032") + CampoDecimale(zone.size() / 2, 2) + zone, {});
        trama(CorpoMemorizzazione(t.P1.Indirizzo, {{CodiceP1(t.P1.Dato), t.P1.NByte}}), {&t.P1});
        // The CutOff[2] and Minimo[2] flags choose where these pairs go: with the MAP store when
        // 0, with the TPS store when 1.
        if (ConvertoNumero(memoria_.CutOff[2].Dato[0]) == 0)
            trama(CorpoMemorizzazione({&t.Altri_TPS[0], &t.Altri_TPS[1]}), {&t.Altri_TPS[0], &t.Altri_TPS[1]});
        if (ConvertoNumero(memoria_.Minimo[2].Dato[0]) == 0)
            trama(CorpoMemorizzazione({&t.Altri_MAP[2], &t.Altri_MAP[3]}), {&t.Altri_MAP[2], &t.Altri_MAP[3]});
        trama(CorpoMemorizzazione({&t.TPS[5], &t.DivGiri[0]}), {&t.TPS[5], &t.DivGiri[0]});
        trama(CorpoMemorizzazione({&t.TPS[4]}), {&t.TPS[4]});
        // A speed below 50 is written as 0: 45 gives 0, while 1200 is sent as 1200.
        const qint64 giri = t.TPS[4].Dato < 50 ? 0 : toInteger(t.TPS[4].Dato);
        // The same two-byte value goes to both addresses.
        for (const char* indirizzo : {"I0002", "I0306"})
            trama(QString::fromLatin1(indirizzo) + QStringLiteral("0002") + CampoEsadecimale(giri, 2), {});
        trama(CorpoMemorizzazione({&t.DivGiri[1]}), {&t.DivGiri[1]});
    } else if (indice == 1 && modo == acquisizione::TPS) {
        codice = CodiceConfermaTPS;
        trama(CorpoMemorizzazione({&t.TPS[1], &t.TPS[2]}), {&t.TPS[1], &t.TPS[2]});
        trama(CorpoMemorizzazione({&t.Altri_TPS[2], &t.TPS[3]}), {&t.Altri_TPS[2], &t.TPS[3]});
        if (ConvertoNumero(memoria_.CutOff[2].Dato[0]) == 1)
            trama(CorpoMemorizzazione({&t.Altri_TPS[0], &t.Altri_TPS[1]}), {&t.Altri_TPS[0], &t.Altri_TPS[1]});
        if (ConvertoNumero(memoria_.Minimo[2].Dato[0]) == 1)
            trama(CorpoMemorizzazione({&t.Altri_MAP[2], &t.Altri_MAP[3]}), {&t.Altri_MAP[2], &t.Altri_MAP[3]});
    } else if (indice == 1 && modo == acquisizione::Lambda) {
        codice = CodiceConfermaLambda;
        // Every lambda value goes in one frame from Sonda_Lambda[3]'s address: Sonda_Lambda 3 and
        // 4 first, then each Altri_Lambda entry.
        std::vector<Taratura*> voci{&t.Sonda_Lambda[3], &t.Sonda_Lambda[4]};
        for (Taratura& a : t.Altri_Lambda)
            voci.push_back(&a);
        std::vector<std::pair<qint64, int>> campi;
        for (const Taratura* v : voci)
            campi.emplace_back(toInteger(v->Dato), v->NByte);
        trama(CorpoMemorizzazione(t.Sonda_Lambda[3].Indirizzo, campi), voci);
    } else if (indice == 0 && modo == acquisizione::Impostazione) {
        f->Segnalazione1->clear();
        if (edizione_.VersioneEN) {
            f->GiriMinimoInModifica = false;
            // An idle speed of 0 would store a divider of 1: refused like no number.
            if (!isNumber(f->GiriAlMin->text()) || ConvertoNumero(f->GiriAlMin->text()) <= 0) {
                Beep();
                f->GiriAlMin->setFocus();
                // F5 pressed in the box gives it no new focus: the installer types there again
                // all the same, and the live speed must not overwrite it.
                f->GiriMinimoInModifica = true;
                return;
            }
            // Stays 10 when there is no numeric reading or the stored divider is 0.
            qint16 k = 10;
            const QString& letti = live_.ValoriCanali[0].Grezzo[canale::Giri];
            // A stored divider of 0 cannot take the reading back: as if there were none.
            if (isNumber(letti) && t.DivGiri[0].DatoSalvato != 0)
                k = ScaloValore(ConvertoNumero(letti) * 10 / t.DivGiri[0].DatoSalvato,
                                ConvertoNumero(f->GiriAlMin->text()), 10);
            f->FCorr->setText(formatNumber(k, QStringLiteral("#0")));
            const Taratura& d = t.DivGiri[0];
            // Two frames are built: k written at the divider's RAM address, then a store from
            // TPS[5]'s address of TPS[5] unchanged followed by k. Neither frame records entries in
            // vociConferma_.
            corpi << CorpoScrittura(d.IndirizzoRAM, CampoEsadecimale(k, d.NByte))
                  << CorpoMemorizzazione(t.TPS[5].Indirizzo, {{toInteger(t.TPS[5].Dato), t.TPS[5].NByte}, {k, d.NByte}});
        } else {
            // The choices are checked as on a new unit's page: an empty one would store -1.
            ScelteImpostazione s;
            if (!ScelteComplete(s))
                return;
            // Wheel choice 1 is stored as FE, choice 2 as 00, and any other as FF.
            const int fonica = s.Fonica == 1 ? 0xFE : s.Fonica == 2 ? 0x00 : 0xFF;
            corpi << CorpoMemorizzazione(t.Sonda_Lambda[0].Indirizzo,
                                         {{s.TipoS, t.Sonda_Lambda[0].NByte},
                                          {s.DirInv, t.Sonda_Lambda[1].NByte},
                                          {s.Assorb, t.Sonda_Lambda[2].NByte},
                                          {qint64(s.TTPS) * 255, t.TPS[0].NByte},
                                          {s.AutoAdatt, t.TPS[5].NByte},
                                          {toInteger(t.DivGiri[0].DatoSalvato), t.DivGiri[0].NByte},
                                          {fonica, t.RuotaFonica.NByte}})
                  << CorpoMemorizzazione(t.P1.Indirizzo,
                                         {{s.CompP1 == 1 ? 0x11 : s.CompP1 == 0 ? 0x00 : 0xFF, t.P1.NByte}});
            scelteInviate_ = s;
        }
        codice = CodiceConfermaImpostazione;
    }
    // No case matched (for example, index 1 on the set-up page), so nothing is sent.
    if (corpi.isEmpty())
        return;
    QString coda;
    for (const QString& c : corpi)
        coda += TramaSeriale(c);
    // -1 makes the first reply count as 0, matching vociConferma_[0].
    link_.IndiceParametro = -1;
    InvioOperazione(codice, coda);
}

void Calibrazione::RispostaConferma(const QString& trama)
{
    if (!RispostaOk(trama)) {
        FineConfermaRifiutata();
        return;
    }
    const int k = ++link_.IndiceParametro;
    // Only entries of frames acknowledged so far become stored, so a refusal halfway leaves the
    // later entries unsaved.
    if (k >= 0 && k < int(vociConferma_.size()))
        for (Taratura* v : vociConferma_[size_t(k)])
            v->DatoSalvato = v->Dato;
    if (link_.InvioProssimaTrama())
        return;
    link_.OperazioneInCorso = -1;
    // After the last frame, the command byte is cleared. Esci[2] replaces Esci[1] and Conferma is
    // disabled, so the step cannot be stored twice.
    ScrivoReset();
    setHourglass(false);
    AbilitoFinestra(true);
    if (AutoTar* f = finestra_) {
        AutoTar::Mostro(f->Esci[2], true);
        f->Conferma[1]->setEnabled(false);
        AutoTar::Mostro(f->Esci[1], false);
        f->SegnalazioneAlternata(Testo(QStringLiteral("SEGNALAZIONE_4")));
    }
}

void Calibrazione::FineConfermaRifiutata()
{
    // The frames taken before stay stored, and their entries saved.
    ScrivoReset();
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    AbilitoFinestra(true);
    // Said on the page the installer is looking at: a set-up store fails on the set-up page.
    if (finestra_)
        finestra_->SegnalazioneInVista()->setText(Testo(QStringLiteral("SEGNALAZIONE_5")));
}

void Calibrazione::RispostaConfermaImpostazione(const QString& trama)
{
    if (!RispostaOk(trama)) {
        FineConfermaRifiutata();
        return;
    }
    TabellaTarature& t = tarature_;
    const auto salvo = [](Taratura& e, double v) { e.Dato = e.DatoSalvato = v; };
    // The first frame stores the sensor choices: their entries follow at once, so a refusal of
    // the pressure-sensor frame after it leaves them saying what the unit now holds.
    if (++link_.IndiceParametro == 0 && !edizione_.VersioneEN) {
        const ScelteImpostazione& s = scelteInviate_;
        salvo(t.Sonda_Lambda[0], s.TipoS);
        salvo(t.Sonda_Lambda[1], s.DirInv);
        salvo(t.Sonda_Lambda[2], s.Assorb);
        salvo(t.TPS[0], s.TTPS);
        salvo(t.TPS[5], s.AutoAdatt);
        salvo(t.RuotaFonica, s.Fonica);
    }
    if (link_.InvioProssimaTrama())
        return;
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    AutoTar* f = finestra_;
    if (!f)
        return;
    AutoTar::Mostro(f->Esci[3], true);
    AutoTar::Mostro(f->Esci[0], false);
    f->Segnalazione1->setText(Testo(QStringLiteral("SEGNALAZIONE_4")));
    bool p1Cambiato = false;
    if (!edizione_.VersioneEN) {
        const ScelteImpostazione& s = scelteInviate_;
        // p1Cambiato is true only when the sent choice differs from the one stored before.
        t.P1.Dato = s.CompP1;
        p1Cambiato = t.P1.Dato != t.P1.DatoSalvato;
        t.P1.DatoSalvato = t.P1.Dato;
        // The threshold is taken from the box as it reads now.
        salvo(t.SogliaFG, ConvertoNumero(f->SogliaFG->text()));
    } else {
        // FCorr holds the factor k that Conferma computed and sent.
        salvo(t.DivGiri[0], ConvertoNumero(f->FCorr->text()));
    }
    AbilitoFinestra(true);
    if (p1Cambiato) {
        // A new pressure sensor needs its MAP calibration.
        link_.Stato.ModoAcquisizione = acquisizione::MAP;
        GestiscoAutoTar(acquisizione::MAP, true);
        return;
    }
    // With no MAP step to follow, the command byte is cleared and the graph page's status also
    // reports success.
    ScrivoReset();
    f->Segnalazione->setText(Testo(QStringLiteral("SEGNALAZIONE_4")));
}

// ---------------------------------------------------------------------------------------
// Replies and time-outs
// ---------------------------------------------------------------------------------------

void Calibrazione::RegistroCodici()
{
    link_.onReply({CodiceLetturaTarature}, u"lo", [this](const QString& t) { RispostaLettura(t); });
    // A read time-out keeps the run. The store is disabled and Esci[2] is enabled, so the
    // installer can still leave.
    link_.onTimeOut({CodiceLetturaTarature}, [this] {
        Beep();
        if (finestra_) {
            finestra_->Segnalazione->setText(settings_.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_18")));
            finestra_->Conferma[1]->setEnabled(false);
            finestra_->Esci[2]->setEnabled(true);
        }
        AbilitoFinestra(true);
        RiarmoTimeOutDati();
    });

    link_.onReply({CodiceAvvioTaratura}, u"w", [this](const QString& t) { RispostaImpostazione(t); });
    link_.onReply({CodiceScritturaMAP}, u"w", [this](const QString& t) { RispostaP1(t); });
    link_.onReply({CodiceTaraturaLambda}, u"w", [this](const QString& t) { RispostaLambda(t); });
    // The run ends and its window goes: the installer is told why, not left with a beep.
    link_.onTimeOut({CodiceAvvioTaratura, CodiceScritturaMAP, CodiceTaraturaLambda}, [this] {
        AbilitoFinestra(true);
        link_.TimeOutDati.start();
        TerminoConErrore();
    });
    link_.onReply({CodiceConfermaMAP, CodiceConfermaTPS, CodiceConfermaLambda}, u"si",
                  [this](const QString& t) { RispostaConferma(t); });
    link_.onReply({CodiceConfermaImpostazione}, u"siw", [this](const QString& t) { RispostaConfermaImpostazione(t); });
    // A store time-out keeps the run open. The message goes on the page in view, the command byte
    // is cleared, and the data watchdog follows the data flow.
    link_.onTimeOut({CodiceConfermaMAP, CodiceConfermaTPS, CodiceConfermaLambda, CodiceConfermaImpostazione}, [this] {
        Beep();
        if (finestra_)
            finestra_->SegnalazioneInVista()->setText(Testo(QStringLiteral("SEGNALAZIONE_17")));
        AbilitoFinestra(true);
        ScrivoReset();
        RiarmoTimeOutDati();
    });

    link_.onReply({CodiceAccettoTaratura}, u"w", [this](const QString& t) { RispostaDivisori(t); });
    // A time-out on the dividers is handled like a refusal: the unit's stored dividers are kept.
    link_.onTimeOut({CodiceAccettoTaratura}, [this] {
        FineDivisori();
        RiarmoTimeOutDati();
    });
}

} // namespace torvex
