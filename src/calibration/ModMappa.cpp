/*
 * Runs the base-map acquisition window. It handles an opening exchange with the unit (or, on a
 * first installation, the acquisition file), a live view refreshed every 200 ms, point-by-point
 * sampling, and the store and exit exchanges. Link replies and timeouts reach the Risposta and
 * Scaduta handlers by command code and reply letter; they are registered in the constructor and
 * removed in the destructor. Calibrazione drives sampling through the PassoMappaBase hook, which
 * runs AcquisizioneMappaBase, while PassoAcquisizione keeps the step between calls. Zones and
 * cells live in the shared MemoriaCentralina and BaseMapCells.
 */
#include "calibration/ModMappa.h"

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
#include "model/Parametro.h"
#include "model/StatoUnita.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace torvex {

namespace {

// Serves both as the settings section for the window's texts and as the dialog's object name.
const QString Sezione = QStringLiteral("ModMappa");

// The frames of the opening before the overriding writes: zones, table blocks, cell reads.
constexpr int FramePrimaDelleSostituzioni = 16 + 8 + 14;
// Indices 0 to 15 are the zones, and the eight table blocks advance the index by two each (16 to
// 31). The first cell read therefore lands at 32, and the 14 cell reads take 32 to 45.
constexpr int PrimaCella = 32;   // IndiceParametro of the first cell read

// Point lamp colours: state 0 (not acquired) is red, 1 (being sampled) yellow, 2 (acquired) green,
// and any other value grey.
QColor ColoreStato(int stato)
{
    switch (stato) {
    case 0:
        return QColor(255, 0, 0);
    case 1:
        return QColor(255, 255, 0);
    case 2:
        return QColor(0, 255, 0);
    default:
        return QColor(0xC0, 0xC0, 0xC0);
    }
}

} // namespace

// Sound 0 marks one acquired point and sound 1 the end of them all. The timers are only configured
// here: MMod starts when the opening ends, and Sonoro beeps while a point is being sampled.
// Setting PassoMappaBase last hands the sampling step to this window.
ModMappa::ModMappa(Calibrazione& calibrazione, Link& link, MemoriaCentralina& memoria, BaseMapCells& celle,
                   bool primaInstallazione, QWidget* parent)
    : QDialog(parent)
    , calibrazione_(calibrazione)
    , link_(link)
    , memoria_(memoria)
    , celle_(celle)
    , primaInstallazione_(primaInstallazione)
    , musica_({calibrazione.Impostazioni().file(QStringLiteral("SUONI/Suono1Pallino.WAV")),
               calibrazione.Impostazioni().file(QStringLiteral("SUONI/SuonoFinePallini.WAV"))})
{
    setObjectName(Sezione);
    setModal(true);
    musica_.Registro = calibrazione.Agganci.RiproduzioneSuono;
    Costruisco();
    MMod.setObjectName(QStringLiteral("MMod"));
    MMod.setInterval(200);
    connect(&MMod, &QTimer::timeout, this, &ModMappa::MMod_Timer);
    Sonoro.setObjectName(QStringLiteral("Sonoro"));
    Sonoro.setInterval(1000);
    connect(&Sonoro, &QTimer::timeout, this, &ModMappa::Sonoro_Timer);
    RegistroCodici();
    calibrazione_.PassoMappaBase = [this] { AcquisizioneMappaBase(); };
}

ModMappa::~ModMappa()
{
    calibrazione_.PassoMappaBase = nullptr;
    // Every code registered by RegistroCodici is unhooked for all its reply letters, so a late
    // reply or timeout cannot call into a destroyed window.
    for (int codice : {Codice::AvvioAcqMappaBase, Codice::FineAcqMappaBase, Codice::UscitaAcqMappaBase,
                       Codice::AnnulloAcqMappaBase}) {
        link_.onReply({codice}, u"lorwis", nullptr);
        link_.onTimeOut({codice}, nullptr);
    }
}

void ModMappa::RegistroCodici()
{
    // During the opening the same code answers with three letters: zone and table-block reads,
    // cell reads, and the acknowledgements of the overriding writes.
    link_.onReply({Codice::AvvioAcqMappaBase}, u"lo", [this](const QString& t) { RispostaLettura(t); });
    link_.onReply({Codice::AvvioAcqMappaBase}, u"r", [this](const QString& t) { RispostaCella(t); });
    link_.onReply({Codice::AvvioAcqMappaBase}, u"w", [this](const QString& t) { RispostaApertura(t); });
    link_.onReply({Codice::FineAcqMappaBase}, u"is", [this](const QString& t) { RispostaMemorizzo(t); });
    link_.onReply({Codice::UscitaAcqMappaBase}, u"w", [this](const QString& t) { RispostaUscita(t); });
    link_.onReply({Codice::AnnulloAcqMappaBase}, u"w", [this](const QString& t) { RispostaAnnullo(t); });
    link_.onTimeOut({Codice::AvvioAcqMappaBase}, [this] { ScadutaApertura(); });
    link_.onTimeOut({Codice::FineAcqMappaBase}, [this] { ScadutaMemorizzo(); });
    link_.onTimeOut({Codice::UscitaAcqMappaBase}, [this] { ScadutaUscita(); });
    link_.onTimeOut({Codice::AnnulloAcqMappaBase}, [this] { FineAnnullo(QStringLiteral("ERRORE_18")); });
}

// Settings texts are trimmed, so padding in the text file never reaches a label.
QString ModMappa::Testo(const QString& sezione, const QString& chiave) const
{
    return calibrazione_.Impostazioni().LeggoTesto(sezione, chiave).trimmed();
}

// Gives the raw text of a live channel from the first channel set. Callers check it with isNumber
// before converting it.
QString ModMappa::Grezzo(int canale) const
{
    return calibrazione_.DatiLive().ValoriCanali[0].Grezzo[size_t(canale)];
}

std::array<double, mappabase::Colonne> ModMappa::Zone() const
{
    std::array<double, mappabase::Colonne> z{};
    for (int j = 0; j < mappabase::Colonne; ++j)
        z[size_t(j)] = ConvertoNumero(memoria_.RPMZone[j].Dato[0]);
    return z;
}

void ModMappa::Costruisco()
{
    auto* radice = new QVBoxLayout(this);

    auto* vivi = new QGroupBox(this);
    auto* grigliaVivi = new QGridLayout(vivi);
    for (int i = 0; i < 4; ++i) {
        LabAuto[size_t(i)] = new QLabel(vivi);
        LabAuto[size_t(i)]->setObjectName(QStringLiteral("LabAuto_%1").arg(i));
        DatiAuto[size_t(i)] = new QLabel(vivi);
        DatiAuto[size_t(i)]->setObjectName(QStringLiteral("DatiAuto_%1").arg(i));
        DatiAuto[size_t(i)]->setFrameShape(QFrame::Panel);
        DatiAuto[size_t(i)]->setFrameShadow(QFrame::Sunken);
        DatiAuto[size_t(i)]->setMinimumWidth(110);
        DatiAuto[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The four pairs sit on a 2×2 grid. Pair i goes to row i / 2, with its label in column (i
        // % 2) * 2 and its value beside it; pair 3 fills row 1, columns 2 and 3.
        grigliaVivi->addWidget(LabAuto[size_t(i)], i / 2, (i % 2) * 2);
        grigliaVivi->addWidget(DatiAuto[size_t(i)], i / 2, (i % 2) * 2 + 1);
    }
    radice->addWidget(vivi);

    auto* punti = new QGroupBox(this);
    auto* grigliaPunti = new QGridLayout(punti);
    for (int i = 0; i < mappabase::Punti; ++i) {
        LabGM[size_t(i)] = new QLabel(punti);
        LabGM[size_t(i)]->setObjectName(QStringLiteral("LabGM_%1").arg(i));
        LabGM[size_t(i)]->setAlignment(Qt::AlignCenter);
        LabGM[size_t(i)]->setMinimumWidth(60);
        GiriMap[size_t(i)] = new LampWidget(punti);
        GiriMap[size_t(i)]->setObjectName(QStringLiteral("GiriMap_%1").arg(i));
        GiriMap[size_t(i)]->setFixedSize(28, 28);
        GiriMap[size_t(i)]->setFillColor(ColoreStato(0));
        StepMot[size_t(i)] = new QLabel(punti);
        StepMot[size_t(i)]->setObjectName(QStringLiteral("StepMot_%1").arg(i));
        StepMot[size_t(i)]->setAlignment(Qt::AlignCenter);
        StepMot[size_t(i)]->setFrameShape(QFrame::Panel);
        StepMot[size_t(i)]->setFrameShadow(QFrame::Sunken);
        StepMot[size_t(i)]->setMinimumHeight(22);
        // Each point is a grid column holding its rpm label, its state lamp, then the step value
        // acquired for it.
        grigliaPunti->addWidget(LabGM[size_t(i)], 0, i);
        grigliaPunti->addWidget(GiriMap[size_t(i)], 1, i, Qt::AlignCenter);
        grigliaPunti->addWidget(StepMot[size_t(i)], 2, i);
    }
    radice->addWidget(punti);

    Segnalazione = new QLabel(this);
    Segnalazione->setObjectName(QStringLiteral("Segnalazione"));
    Segnalazione->setWordWrap(true);
    Segnalazione->setMinimumHeight(44);
    Segnalazione->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    radice->addWidget(Segnalazione);

    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    Memorizza = new QPushButton(this);
    Memorizza->setObjectName(QStringLiteral("Memorizza"));
    Annulla = new QPushButton(this);
    Annulla->setObjectName(QStringLiteral("Annulla"));
    Esci = new QPushButton(this);
    Esci->setObjectName(QStringLiteral("Esci"));
    // Auto-default is off, so no button acts as the dialog's default. F5 and Esc reach the buttons
    // only through keyPressEvent.
    for (QPushButton* t : {Memorizza, Annulla, Esci}) {
        t->setAutoDefault(false);
        t->setMinimumWidth(110);
        tasti->addWidget(t);
    }
    radice->addLayout(tasti);
    connect(Memorizza, &QPushButton::clicked, this, &ModMappa::Memorizza_Click);
    connect(Esci, &QPushButton::clicked, this, &ModMappa::Esci_Click);
    connect(Annulla, &QPushButton::clicked, this, &ModMappa::Annulla_Click);
    setMinimumWidth(560);
}

// ---------------------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------------------

bool ModMappa::Form_Load()
{
    // Returns false only when the opening queue cannot be sent. A first installation returns true
    // even when its file is refused, leaving the window open with storing disabled.
    const bool en = calibrazione_.Edizioni().VersioneEN;
    setWindowTitle(Testo(Sezione, QStringLiteral("CAPTION")));
    // Only point 0 has a fixed label text; the others get their rpm in Punti.
    LabGM[0]->setText(Testo(Sezione, QStringLiteral("LABGM.0")));
    Annulla->setText(Testo(QStringLiteral("TASTI"), QStringLiteral("ANNULLA.0")));
    Esci->setText(Testo(QStringLiteral("TASTI"), QStringLiteral("ESCI.0")));
    Memorizza->setText(Testo(QStringLiteral("TASTI"), QStringLiteral("MEMORIZZA.0")));
    LabAuto[0]->setText(Testo(QStringLiteral("CANALI"), QStringLiteral("GIRI")));
    LabAuto[1]->setText(en ? Testo(QStringLiteral("CANALI"), QStringLiteral("TPS"))
                           : Testo(QStringLiteral("CANALI"), QStringLiteral("MAP")));
    LabAuto[2]->setText(Testo(QStringLiteral("CANALI"), QStringLiteral("STEP")));
    LabAuto[3]->setText(Testo(QStringLiteral("CANALI"), QStringLiteral("LAMBDA")));

    // Step 1 makes the first PassoMappaBase call send the 0xAA command. The value -1 means no
    // timer is running and no point is being sampled.
    TempoInizio = -1;
    PassoAcquisizione = 1;
    PuntoInAcquisizione = -1;
    // Esci puts back the working cells the opening exchange read and overrode; a first
    // installation's window reads and overrides none, and leaves by Annulla.
    Annulla->setVisible(primaInstallazione_);
    Annulla->setEnabled(primaInstallazione_);
    Esci->setVisible(!primaInstallazione_);
    Esci->setEnabled(!primaInstallazione_);
    Memorizza->setEnabled(true);
    if (primaInstallazione_) {
        if (AperturaDaFile())
            Aperta();
        return true;
    }

    // The zones are blanked before being read again, so they show no earlier value until their
    // replies arrive.
    for (Parametro& zona : memoria_.RPMZone)
        zona.Dato[0] = zona.Dato[1] = QString(8, u' ');
    // Each reply handler increments first, so the first reply gets index 0.
    link_.IndiceParametro = -1;
    if (!link_.InvioTrama(Codice::AvvioAcqMappaBase, CodaApertura(memoria_, celle_)))
        return false;
    // The window stays disabled until Aperta or Fermo enables it again.
    setEnabled(false);
    return true;
}

void ModMappa::RispostaLettura(const QString& trama)
{
    // The index counts replies across the whole opening queue, zones first, then table blocks,
    // then cells.
    const int n = ++link_.IndiceParametro;
    if (n < mappabase::Colonne) {
        Parametro& zona = memoria_.RPMZone[n];
        zona.ImpostoValore(0, double(ValoreRisposta(trama, 0, zona.NByte)));
        zona.Dato[1] = zona.Dato[0];
        // Once the last zone is in, the point windows can be computed from the zones and the saved
        // idle speed.
        if (n == mappabase::Colonne - 1)
            Punti(calibrazione_.Tarature().TPS[4].DatoSalvato);
    } else if (n < PrimaCella) {
        // With 16 zones, the blocks arrive at indices 16, 18, … 30, giving c = 0, 2, … 14. Each
        // block fills columns c and c + 1 from its bytes 0 to 7 and 8 to 15.
        const int c = n - mappabase::Colonne;
        for (int r = 0; r < mappabase::Righe; ++r) {
            CellaMappa& a = celle_.MappaReset[r][c];
            CellaMappa& b = celle_.MappaReset[r][c + 1];
            a.Acquisito = a.Originale = ByteRisposta(trama, r);
            b.Acquisito = b.Originale = ByteRisposta(trama, 8 + r);
        }
        ++link_.IndiceParametro;  // each block holds two columns
    }
    // An empty queue ends the opening here: a reply to the last frame calls Aperta, whatever kind
    // of reply it is.
    if (!link_.InvioProssimaTrama())
        Aperta();
}

void ModMappa::Punti(double minimo)
{
    const TabellaTarature& t = calibrazione_.Tarature();
    const auto nascosti = FinestrePunti(calibrazione_.PuntiAcquisizione, minimo, Zone(), t.SogliaFG.Dato);
    for (int i = 1; i < mappabase::Punti; ++i) {
        // Each label shows the point's lower rpm plus 200, e.g. 1800 for a point starting at 1600.
        // Hidden points are never shown again by this window.
        LabGM[size_t(i)]->setText(formatNumber(calibrazione_.PuntiAcquisizione[size_t(i)].Minimo + 200, QStringLiteral("#0")));
        if (nascosti[size_t(i)]) {
            LabGM[size_t(i)]->hide();
            StepMot[size_t(i)]->hide();
            GiriMap[size_t(i)]->hide();
        }
    }
}

void ModMappa::RispostaCella(const QString& trama)
{
    const int n = ++link_.IndiceParametro;
    const std::array<Taratura*, 14> lette = CelleLette(celle_);
    // A reply outside the 14 cell indices still advances the index and the queue, but stores
    // nothing.
    if (n >= PrimaCella && n < PrimaCella + int(lette.size())) {
        Taratura& cella = *lette[size_t(n - PrimaCella)];
        cella.Dato = double(ValoreRisposta(trama, 0, cella.NByte));
    }
    if (!link_.InvioProssimaTrama())
        Aperta();
}

void ModMappa::RispostaApertura(const QString& trama)
{
    // A refused overriding write stops the opening at once: no further frame is sent, and Fermo
    // counts how many may have reached the unit.
    if (!RispostaOk(trama)) {
        setHourglass(false);
        Fermo(QStringLiteral("ERRORE_3"));
        link_.OperazioneInCorso = -1;
        return;
    }
    if (!link_.InvioProssimaTrama())
        Aperta();
}

void ModMappa::Aperta()
{
    // aperta_ tells Esci that every read cell can be written back.
    aperta_ = true;
    Beep();
    Segnalazione->setText(Testo(QStringLiteral("AutoTar"), QStringLiteral("SEGNALAZIONE_6")));
    MMod.start();
    setEnabled(true);
    if (primaInstallazione_)
        return;  // nothing went to the unit
    // A whole opening sent every overriding write, so all of them count as sent.
    sostituiteInviate_ = int(CelleSostituite(celle_).size());
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    link_.TimeOutDatiSecondoFlusso();
}

bool ModMappa::AperturaDaFile()
{
    // The installation has just programmed the unit with these zones and this table, and
    // recorded them, with the points a resumed installation had acquired, in its file. Its
    // frame lines were sent by the installation already: none goes out here.
    // Read into copies first: a file refused at any line leaves no table half loaded.
    TabellaTarature& tarature = calibrazione_.Tarature();
    // CopieAMP holds copies of the four destinations. Applico writes them back only after the
    // whole file has been accepted.
    CopieAMP copie{tarature, celle_, memoria_, calibrazione_.PuntiAcquisizione};
    DestinazioniAMP d = copie.Destinazioni();
    if (!LeggoFileAMP(FileAcquisizione(calibrazione_.Impostazioni()), d).Riuscita) {
        // Without the installation's zones and table nothing may be sampled or stored.
        PassoAcquisizione = 0;
        Memorizza->setEnabled(false);
        Beep();
        Segnalazione->setText(Testo(Sezione, QStringLiteral("FILE_NON_LETTO")));
        return false;
    }
    copie.Applico(tarature, celle_, memoria_, calibrazione_.PuntiAcquisizione);
    // The file keeps the working values only: the idle speed of this installation's MAP step.
    Punti(tarature.TPS[4].Dato);
    for (int p = 0; p < mappabase::Punti; ++p) {
        const PuntoAcquisizione& punto = calibrazione_.PuntiAcquisizione[size_t(p)];
        // A negative Valore marks a point not acquired in the resumed run, and its step field
        // stays empty.
        if (punto.Valore >= 0)
            StepMot[size_t(p)]->setText(formatNumber(punto.Valore, QStringLiteral("#0")));
    }
    return true;
}

QPushButton* ModMappa::Uscita() const
{
    // Returns the exit button in use, matching what Form_Load shows: Annulla on a first
    // installation, Esci otherwise.
    return primaInstallazione_ ? Annulla : Esci;
}

void ModMappa::ScadutaApertura()
{
    Beep();
    Fermo(QStringLiteral("ERRORE_18"));
    link_.TimeOutDatiSecondoFlusso();
}

void ModMappa::Fermo(const QString& chiave)
{
    // The head of the queue went out: every overriding write before it, and it, may have
    // reached the unit.
    const int inviati = mappabase::FrameApertura - int(link_.CodaComandi.count(ETX)) + 1;
    sostituiteInviate_ = std::clamp(inviati - FramePrimaDelleSostituzioni, 0, int(CelleSostituite(celle_).size()));
    // A table never read from this unit must never be written into it: the step stays idle.
    PassoAcquisizione = 0;
    Memorizza->setEnabled(false);
    // Esci stays offered so the cells already overridden can be put back.
    Esci->setEnabled(true);
    Segnalazione->setText(Testo(QStringLiteral("ERRORI"), chiave));
    setEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Live view
// ---------------------------------------------------------------------------------------

void ModMappa::MMod_Timer()
{
    const Live& live = calibrazione_.DatiLive();
    // Rpm, MAP and step are shown raw on every tick, even when they are not numeric.
    DatiAuto[0]->setText(Grezzo(canale::Giri));
    DatiAuto[1]->setText(Grezzo(canale::Map));
    DatiAuto[2]->setText(Grezzo(canale::Step));
    const QString giri = Grezzo(canale::Giri);
    if (!isNumber(giri))
        return;
    // A stopped engine ends the live view. Only Aperta starts MMod, so nothing in this window
    // restarts it.
    if (ConvertoNumero(giri) <= 0) {
        Beep();
        Memorizza->setEnabled(false);
        Segnalazione->setText(Testo(Sezione, QStringLiteral("SEGNALAZIONE_2")));
        MMod.stop();
        return;
    }
    const QString riccoMagro = live.ValoriCanali[0].Valore[canale::RiccoMagro].trimmed();
    const QString lambda = Grezzo(canale::Lambda);
    if (isNumber(lambda)) {
        double x = ConvertoNumero(lambda);
        // At 8-bit resolution the raw value is scaled by probe type: type 2 against 1023, type 1
        // against 470. Other types, and 10-bit readings, are shown as they are.
        if (!calibrazione_.Risoluzione().Risoluzione10Bit) {
            const double tipo = calibrazione_.Tarature().Sonda_Lambda[0].DatoSalvato;
            // The live text may be a frame's field as it came, while an operation waits.
            if (tipo == 2)
                x = LetturaOttoBit(x, 1023);
            if (tipo == 1)
                x = LetturaOttoBit(x, 470);
        }
        // The value uses format index 1 of the lambda channel, followed by the rich/lean text.
        DatiAuto[3]->setText(formatNumber(x, live.DescrizioneCanali[canale::Lambda].Formato[1]) + u' ' + riccoMagro);
    } else {
        DatiAuto[3]->setText(lambda.trimmed() + u' ' + riccoMagro);
    }
    for (int i = 0; i < mappabase::Punti; ++i)
        GiriMap[size_t(i)]->setFillColor(ColoreStato(calibrazione_.PuntiAcquisizione[size_t(i)].Stato));
}

void ModMappa::Sonoro_Timer()
{
    Beep();
}

// ---------------------------------------------------------------------------------------
// The acquisition step
// ---------------------------------------------------------------------------------------

void ModMappa::AcquisizioneMappaBase()
{
    // The steps run in sequence within one call. Step 1 falls straight into step 2, and a step 3
    // reached from step 2 starts its wait in the same call.
    auto& punti = calibrazione_.PuntiAcquisizione;
    const TabellaTarature& tarature = calibrazione_.Tarature();
    // tipo and banco choose the MAP conversion: tipo is 0 when P1 is 2, and banco is 0 once the
    // unit's EEPROM is programmed.
    const quint8 tipo = tarature.P1.Dato == 2 ? 0 : 1;
    // Sets the point being sampled back to not acquired, unless it was already acquired, and
    // forgets the timer.
    const auto lasciaPunto = [&] {
        if (PuntoInAcquisizione >= 0 && punti[size_t(PuntoInAcquisizione)].Stato != 2)
            punti[size_t(PuntoInAcquisizione)].Stato = 0;
        PuntoInAcquisizione = -1;
        TempoInizio = -1;
    };

    if (PassoAcquisizione == 1) {
        // This command is sent once per run, because the step moves to 2 straight after.
        link_.ScrivoPorta(TramaComandoMappa(0xAA));
        PassoAcquisizione = 2;
    }

    if (PassoAcquisizione == 2) {
        const QString giri = Grezzo(canale::Giri);
        const QString map = Grezzo(canale::Map);
        const QString step = Grezzo(canale::Step);
        if (!isNumber(giri) || !isNumber(map) || !isNumber(step)) {
            lasciaPunto();
            return;
        }
        const QString stato = Grezzo(canale::Commut);
        // The fourth character of the switch channel must be '2' for sampling. Any other
        // character, or a shorter text, pauses sampling and resets the lambda counts.
        if (stato.size() < 4 || stato.at(3) != u'2') {
            Segnalazione->setText(Testo(QStringLiteral("AutoTar"), QStringLiteral("SEGNALAZIONE_6")));
            ContaRicco = ContaMagro = 0;
            lasciaPunto();
            Sonoro.stop();
            return;
        }
        Segnalazione->clear();
        // A negative point means the rpm falls in no point's window.
        const int p = PuntoDaGiri(ConvertoNumero(giri), punti);
        if (p < 0) {
            lasciaPunto();
            Sonoro.stop();
        } else {
            const double v = ConvertoNumero(step);
            const quint8 banco = calibrazione_.Unita().EEPROMProgrammata ? 0 : 1;
            // MAP is converted from raw and limited to the MAP zone range; PuntoAcquisito uses it
            // to pick the cell row.
            const double m = LimitoMAP(ConvertoMAPGrezzo(ConvertoNumero(map), banco, tipo, tarature), celle_.ZoneMAP);
            // Moving to another point restarts the count from scratch and frees the previous point
            // if it was only in progress.
            if (p != PuntoInAcquisizione) {
                TempoInizio = -1;
                ContaRicco = ContaMagro = 0;
                StatoLambdaPrec = -1;
                if (PuntoInAcquisizione >= 0 && punti[size_t(PuntoInAcquisizione)].Stato == 1)
                    punti[size_t(PuntoInAcquisizione)].Stato = 0;
                PuntoInAcquisizione = p;
            }
            PuntoAcquisizione& punto = punti[size_t(p)];
            if (punto.Stato != 2) {
                if (punto.Stato == 0) {
                    if (!Sonoro.isActive())
                        Sonoro.start();
                    punto.Stato = 1;
                }
                const QString lambda = Grezzo(canale::RiccoMagro).trimmed().toUpper();
                // Only a change of reading counts. R, R, M counts one rich and one lean, and any
                // other text leaves StatoLambdaPrec as it was, so R, -, R counts once.
                if (lambda == u"R") {
                    if (StatoLambdaPrec != 0)
                        ++ContaRicco;
                    StatoLambdaPrec = 0;
                } else if (lambda == u"M") {
                    if (StatoLambdaPrec != 1)
                        ++ContaMagro;
                    StatoLambdaPrec = 1;
                }
                if (TempoInizio == -1)
                    TempoInizio = calibrazione_.Orologio();
                const bool scaduto = calibrazione_.TempoScaduto(TempoInizio, 60);
                // The counts alternate, so they reach 5 and 5 on the tenth switch, as in R M R M R
                // M R M R M. A point not done within 60 goes back to 0. The next call starts it
                // again with fresh counts, because PuntoInAcquisizione is -1.
                if (ContaMagro == 5 && ContaRicco == 5 && !scaduto) {
                    PuntoAcquisito(p, v, m);
                } else if (scaduto) {
                    punto.Stato = 0;
                    PuntoInAcquisizione = -1;
                    TempoInizio = -1;
                }
            }
        }
        // The end is checked on each call. Step 3 then waits 3 on the clock before step 4 stores
        // the map.
        if (std::all_of(punti.begin(), punti.end(), [](const PuntoAcquisizione& q) { return q.Stato == 2; })) {
            Sonoro.stop();
            musica_.Play(1);
            TempoInizio = -1;
            PassoAcquisizione = 3;
        }
    }

    if (PassoAcquisizione == 3) {
        if (TempoInizio == -1)
            TempoInizio = calibrazione_.Orologio();
        if (calibrazione_.TempoScaduto(TempoInizio, 3))
            PassoAcquisizione = 4;
    }

    if (PassoAcquisizione == 4)
        Memorizzo();
}

void ModMappa::PuntoAcquisito(int p, double valore, double mapGrezzo)
{
    calibrazione_.PuntiAcquisizione[size_t(p)].Stato = 2;
    Sonoro.stop();
    musica_.Play(0);
    // A MAP that fits no row stores nothing, though the point still turns green and plays its
    // sound.
    const int r = RigaDaMAP(mapGrezzo, celle_.ZoneMAP);
    if (r >= 0) {
        const qint32 v = qint32(toInteger(valore));
        // The value goes into the odd column of the point's pair, 2p + 1, so point 3 writes column
        // 7.
        celle_.MappaReset[r][2 * p + 1].Acquisito = v;
        const QString testo = formatNumber(v, QStringLiteral("#0"));
        StepMot[size_t(p)]->setText(testo);
        // A unit without an identifier shares its "000_0" with every other such unit: no
        // resume is ever offered from that name, so nothing is written under it.
        if (const auto nome = NomeFileUnita(calibrazione_.Unita().IdentificativoEEPROM)) {
            try {
                // Each resume line has the form $row,point=value, e.g. $2,3=128 for row 2 of point
                // 3.
                ScrivoFileAMP(calibrazione_.Impostazioni().PercorsoProgramma, *nome,
                              QStringLiteral("$%1,%2=%3").arg(r).arg(p).arg(testo), false);
            } catch (const ErroreEsecuzione&) {
                // The resume file is a help for an interrupted acquisition, not a condition
                // of this one: the cell stays acquired.
            }
        }
        PropagoCorrezione(celle_.MappaReset, r, p);
    }
    // The next call finds no point in progress and starts the next one fresh.
    PuntoInAcquisizione = -1;
}

void ModMappa::Memorizzo()
{
    // The map is completed from the zones and the threshold before anything is sent.
    CompletoMappa(celle_.MappaReset, Zone(), calibrazione_.Tarature().SogliaFG.Dato,
                  calibrazione_.Unita().EEPROMProgrammata);
    if (!calibrazione_.Unita().EEPROMProgrammata)
        link_.ScrivoPorta(TramaComandoMappa(0xAD));
    // Step 99 matches no branch, so further PassoMappaBase calls do nothing until Memorizza sets
    // step 4 again.
    PassoAcquisizione = 99;
    link_.IndiceParametro = -1;
    // A store pressed again after a refused or unanswered one must not end under that one's
    // failure: a store that goes through says nothing.
    Segnalazione->clear();
    // The window is disabled while the store runs. A queue that cannot be sent ends at once with
    // the store error.
    if (link_.InvioTrama(Codice::FineAcqMappaBase, CodaMemorizzoMappa(celle_.MappaReset)))
        setEnabled(false);
    else
        FineMemorizzo(false);
}

void ModMappa::RispostaMemorizzo(const QString& trama)
{
    // A refused frame ends the store, and the rest of the queue is not sent.
    if (!RispostaOk(trama)) {
        Beep();
        FineMemorizzo(false);
        link_.TimeOutDatiSecondoFlusso();
        link_.OperazioneInCorso = -1;
        return;
    }
    if (link_.InvioProssimaTrama())
        return;
    FineMemorizzo(true);
    link_.OperazioneInCorso = -1;
}

void ModMappa::ScadutaMemorizzo()
{
    Beep();
    FineMemorizzo(false);
    link_.TimeOutDatiSecondoFlusso();
}

void ModMappa::FineMemorizzo(bool riuscita)
{
    setHourglass(false);
    if (!riuscita)
        Segnalazione->setText(Testo(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_3")));
    setEnabled(true);
    // Both buttons come back after a successful store too, so the map can be stored again.
    Uscita()->setEnabled(true);
    Memorizza->setEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------

void ModMappa::Memorizza_Click()
{
    if (!Memorizza->isEnabled())
        return;
    Memorizza->setEnabled(false);
    Uscita()->setEnabled(false);
    Sonoro.stop();
    musica_.Play(1);
    // The store itself runs on the next PassoMappaBase call, which finds step 4.
    PassoAcquisizione = 4;
}

void ModMappa::Esci_Click()
{
    if (!Esci->isEnabled())
        return;
    link_.Stato.ModoAcquisizione = -1;
    Sonoro.stop();
    // After a whole opening every cell read goes back; after a failed one only those its
    // writes may have changed, never a value that was not read from this unit.
    std::vector<const Taratura*> ripristino;
    if (aperta_) {
        for (const Taratura* t : CelleLette(celle_))
            ripristino.push_back(t);
    } else {
        const std::vector<Sostituzione> sostituite = CelleSostituite(celle_);
        // sostituiteInviate_ never exceeds the size of this list, because of the clamp in Fermo
        // and the assignment in Aperta.
        for (int i = 0; i < sostituiteInviate_; ++i)
            ripristino.push_back(sostituite[size_t(i)].cella);
    }
    Memorizza->setEnabled(false);
    Esci->setEnabled(false);
    // If the queue cannot be sent, Esci is offered again while Memorizza stays off.
    if (!link_.InvioTrama(Codice::UscitaAcqMappaBase, CodaUscita(ripristino)))
        Esci->setEnabled(true);
}

void ModMappa::RispostaUscita(const QString& trama)
{
    if (!RispostaOk(trama)) {
        // The unit did answer, with a refusal: its text, not the one of a silent unit.
        FineUscitaFallita(QStringLiteral("ERRORE_3"));
        link_.OperazioneInCorso = -1;
        return;
    }
    if (link_.InvioProssimaTrama())
        return;
    // A whole exit clears the link state and closes, and chiusa_ makes closeEvent accept the
    // close.
    setHourglass(false);
    link_.Stato.ModoAcquisizione = -1;
    link_.OperazioneInCorso = -1;
    link_.TimeOutDatiSecondoFlusso();
    chiusa_ = true;
    close();
}

void ModMappa::ScadutaUscita()
{
    FineUscitaFallita(QStringLiteral("ERRORE_18"));
    link_.TimeOutDatiSecondoFlusso();
}

void ModMappa::FineUscitaFallita(const QString& chiave)
{
    // The unit may keep the acquisition's overrides: the installer is told and leaves again.
    setHourglass(false);
    Beep();
    Segnalazione->setText(Testo(QStringLiteral("ERRORI"), chiave));
    Esci->setEnabled(true);
}

void ModMappa::Annulla_Click()
{
    if (!Annulla->isEnabled())
        return;
    Sonoro.stop();
    // Memorizza's state is kept, so a queue that cannot be sent leaves the buttons as they were.
    const bool memorizza = Memorizza->isEnabled();
    Memorizza->setEnabled(false);
    Annulla->setEnabled(false);
    link_.IndiceParametro = -1;
    if (!link_.InvioTrama(Codice::AnnulloAcqMappaBase, TramaComandoMappa(0xAD))) {
        Memorizza->setEnabled(memorizza);
        Annulla->setEnabled(true);
    }
}

void ModMappa::RispostaAnnullo(const QString& trama)
{
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    // Any answer ends the window; only a refusal is reported, with ERRORE_3.
    FineAnnullo(RispostaOk(trama) ? QString() : QStringLiteral("ERRORE_3"));
}

void ModMappa::FineAnnullo(const QString& chiave)
{
    chiusa_ = true;
    close();
    link_.Stato.ModoAcquisizione = -1;
    // The installation has just programmed the unit: the run ends as the first acquisition's
    // Esci ends it, with the unit read again, or the program would go on taking it for blank.
    calibrazione_.GestiscoAutoTar(-1, true);
    // The unit may still be in its acquisition: the installer is told.
    if (!chiave.isEmpty()) {
        Beep();
        if (calibrazione_.Agganci.MostroErrore)
            calibrazione_.Agganci.MostroErrore(Testo(QStringLiteral("ERRORI"), chiave));
    }
}

void ModMappa::Form_KeyDown(int tasto, Qt::KeyboardModifiers modificatori)
{
    // Keys pressed with Shift, Ctrl or Alt do nothing.
    if (modificatori & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return;
    if (tasto == Qt::Key_F5 && Memorizza->isEnabled())
        Memorizza_Click();
    else if (tasto == Qt::Key_Escape && Esci->isEnabled())
        Esci_Click();
    else if (tasto == Qt::Key_Escape && Annulla->isEnabled())
        Annulla_Click();
}

void ModMappa::keyPressEvent(QKeyEvent* e)
{
    // F5 and Esc are consumed even while the window is disabled, so QDialog never gets the chance
    // to turn Esc into a reject.
    if (e->key() == Qt::Key_F5 || e->key() == Qt::Key_Escape) {
        if (isEnabled())
            Form_KeyDown(e->key(), e->modifiers());
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void ModMappa::reject()
{
    // Esc goes through the keyboard rule.
}

void ModMappa::closeEvent(QCloseEvent* e)
{
    // The program closing its windows (a lost link) or the window's own end: let it go.
    if (chiusa_ || !e->spontaneous()) {
        Chiudo();
        e->accept();
        return;
    }
    // The installer's close goes through Esci, so the unit gets its cells back (in a first
    // installation through Annulla, so the unit leaves its acquisition); it waits while an
    // operation runs or that button is not offered.
    e->ignore();
    // The click passes through the button's own guard and starts the exit exchange; the window
    // closes only when that exchange ends.
    if (isEnabled() && link_.OperazioneInCorso == -1 && Uscita()->isEnabled())
        Uscita()->click();
    else
        Beep();
}

void ModMappa::Chiudo()
{
    // Clearing the hook stops Calibrazione from calling AcquisizioneMappaBase on a closed window.
    chiusa_ = true;
    MMod.stop();
    Sonoro.stop();
    calibrazione_.PassoMappaBase = nullptr;
    // No step can run without the window.
    if (link_.Stato.ModoAcquisizione == 5)
        link_.Stato.ModoAcquisizione = -1;
}

} // namespace torvex
