/*
 * Reads, checks and writes the seven single transient records and the band table that PaginaBande
 * manages, and in the base edition also writes part of the releases table. Costruisco must run
 * first: it creates the lists, boxes and labels that the read callbacks, Controllo, Voce and
 * Confermata use without checking for null. Each record keeps its stored text in Dato[0] and its
 * working text in Dato[1]. Mostrato turns a raw unit value into what the page shows, and Grezzo
 * turns it back when a write is queued. LetturaIniziale fills both sides and the widgets, Coda
 * turns widget or stored values into frames, and Confermata updates the widgets as the unit
 * acknowledges each frame.
 */
#include "tuning/PaginaTransitori.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "tuning/CasellaValore.h"
#include "tuning/ControlliPagina.h"
#include "tuning/GrigliaTabella.h"
#include "tuning/ListaScelta.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace torvex {

namespace {

// The working-memory word the unit reads the current band's transient value from.
constexpr int IndirizzoRAMTransitori = 174;
// Base number for the caption and unit-label names; umi_ and umiDef_ are keyed by PrimaEtichetta +
// row, so row 6's unit label is key 96.
constexpr int PrimaEtichetta = 90;
// The count of single records (rows 0 to 6); Costruisco loops one step further to add the button
// row.
constexpr int Singoli = 7;
// Unit keys of the value rows (section "MISURE").
const char* const Misure[Singoli] = {nullptr, "MISURA.5", "MISURA.3", "MISURA.6", "MISURA.5", nullptr, "MISURA.9"};

} // namespace

// The table, the key prefix and the RAM word are handed to PaginaBande, which runs the four-band
// table.
PaginaTransitori::PaginaTransitori(ContestoPagina& contesto)
    : PaginaBande(contesto, pagina::Transitori, contesto.memoria.TabTransitori, "TABTRANS.", IndirizzoRAMTransitori)
{
}

// The lists are children of the frame rather than of the page, and their callbacks capture this,
// so they are cleared here. Before Costruisco both pointers are still null, which is why they are
// skipped.
PaginaTransitori::~PaginaTransitori()
{
    for (ListaScelta* l : {abilTrans_, tipoPomp_}) {
        if (!l)
            continue;
        l->scelta = nullptr;
        l->entrata = nullptr;
    }
}

// k runs from 0 to 6 (Singoli records); no bound is checked.
Parametro& PaginaTransitori::P(int k) const
{
    return ctx_.memoria.Transitori[k];
}

bool PaginaTransitori::VXAoEN() const
{
    return ctx_.edizione.VersioneVXA || ctx_.edizione.VersioneEN;
}

// Rows 0, 1, 5 and 6 are always offered, and rows 2 to 4 only when VXAoEN() holds.
bool PaginaTransitori::RigaOfferta(int k) const
{
    return k < 2 || k > 4 || VXAoEN();
}

// Returns 6 in the VXA and EN editions and 4 otherwise, for PaginaBande's table check.
int PaginaTransitori::UltimaRigaControllata() const
{
    return VXAoEN() ? 6 : 4;
}

// lato 2 reads the pump-type list as it stands. lato 0 or 1 reads record 5's stored or working
// text: for example, a stored Dato[0] of "       1" gives type 1.
int PaginaTransitori::TipoPompa(int lato) const
{
    return lato == 2 ? tipoPomp_->currentIndex() : int(toInteger(ConvertoNumero(P(5).Dato[lato])));
}

// Rows 0 and 5 become list indices, so any nonzero byte shows item 1. Row 2 goes through the
// frequency conversion. Row 6 passes through unchanged at 10-bit resolution and is otherwise
// rescaled by CalcoloProporzione from the 1023 span to the 255 span.
double PaginaTransitori::Mostrato(int k, double grezzo) const
{
    switch (k) {
    case 0:
    case 5:
        return grezzo != 0 ? 1 : 0;
    case 2:
        return ConvertoFrequenza(grezzo);
    case 6:
        return ctx_.risoluzione.Risoluzione10Bit ? grezzo : CalcoloProporzione(grezzo, 1023, 255, true);
    default:
        return grezzo;
    }
}

// The inverse of Mostrato. For rows 0 and 5, a changed list index is sent as index × 255, so item
// 1 goes out as 255 and item 0 as 0.
double PaginaTransitori::Grezzo(int k, double mostrato, int lato) const
{
    switch (k) {
    case 0:
    case 5:
        // Read as "00 or not": while the list shows the item the unit's byte gave, that byte
        // goes back as it came.
        return P(k).GrezzoDi(lato, mostrato).value_or(mostrato * 255);
    // Pump speed goes back from the shown frequency through FrequenzaGrezza, which is also given
    // the side so it can return an untouched value as it was read.
    case 2:
        return pagine::FrequenzaGrezza(P(k), lato, mostrato);
    // A row-6 value the user changed is scaled back from the 255 span to the 1023 span unless the
    // unit runs at 10-bit resolution; an unchanged one is returned as it was read.
    case 6: {
        const double convertito =
            ctx_.risoluzione.Risoluzione10Bit ? mostrato : CalcoloProporzione(mostrato, 255, 1023, true);
        return P(k).GrezzoDi(lato, mostrato).value_or(convertito);
    }
    default:
        return mostrato;
    }
}

// ---- set-up -----------------------------------------------------------------------------------

void PaginaTransitori::Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato)
{
    // Column 0 holds the captions, 1 the working controls, 2 their units, 3 the stored labels and
    // 4 the stored units.
    auto* griglia = new QGridLayout(cornice);
    griglia->addWidget(intestazioneLavoro, 0, 1, 1, 2);
    griglia->addWidget(intestazioneSalvato, 0, 3, 1, 2);
    // Extra width goes past the columns, which keep their own.
    griglia->setColumnStretch(5, 1);
    // Unit labels take their text from the "MISURE" section, using the keys in Misure.
    const auto misura = [this](const char* chiave) { return Testo("MISURE", QString::fromLatin1(chiave)); };
    auto nascondiTabelle = [this](int) { NascondoTabelle(); };

    // The grid row advances only for offered rows. A row that is not offered is placed on the
    // current grid row, then hidden, and the next row takes the same place.
    int posizione = 1;
    // The extra pass with n == Singoli adds the two buttons and builds the table, then leaves the
    // loop.
    for (int n = 0; n <= Singoli; ++n) {
        const int e = PrimaEtichetta + n;
        QList<QWidget*> controlli;
        QLabel* didascalia = pagine::Etichetta(cornice, QStringLiteral("LabMP_%1").arg(e), Testo("MessaP", QStringLiteral("LABTRANS.%1").arg(n)));
        griglia->addWidget(didascalia, posizione, 0);
        controlli << didascalia;
        if (n == Singoli) {
            auto* tasto = new QPushButton(Testo("MessaP", QStringLiteral("TASTOTRANS.0")), cornice);
            tasto->setObjectName(QStringLiteral("TastoTrans"));
            auto* tastoDef = new QPushButton(Testo("MessaP", QStringLiteral("TASTOTRANS.1")), cornice);
            tastoDef->setObjectName(QStringLiteral("TastoTransDef"));
            griglia->addWidget(tasto, posizione, 1, 1, 2);
            griglia->addWidget(tastoDef, posizione, 3, 1, 2);
            // The VXA and EN editions get a seven-row table, the base edition a six-row one.
            CostruiscoTabella(cornice, VXAoEN() ? 7 : 6, tasto, tastoDef);
            break;
        }
        // The stored-value label of row n, filled by the stored read and by store
        // acknowledgements.
        QLabel* def = pagine::Etichetta(cornice, QStringLiteral("TransDef_%1").arg(n));
        StileSalvato(def);
        transDef_[n] = def;
        griglia->addWidget(def, posizione, 3);
        controlli << def;
        // Rows 0 and 5 have a null Misure entry, so they get no unit labels and no umi_ or umiDef_
        // keys.
        if (Misure[n]) {
            umi_[e] = pagine::Etichetta(cornice, QStringLiteral("Umi_%1").arg(e), misura(Misure[n]));
            umiDef_[e] = pagine::Etichetta(cornice, QStringLiteral("UmiDef_%1").arg(e), umi_[e]->text());
            griglia->addWidget(umi_[e], posizione, 2);
            griglia->addWidget(umiDef_[e], posizione, 4);
            controlli << umi_[e] << umiDef_[e];
        }
        QWidget* lavoro;
        // The enable flag and the pump type are two-item lists; every other row is a numeric box.
        if (n == 0 || n == 5) {
            auto* lista = new ListaScelta(P(n), false, cornice);
            lista->entrata = [this] { NascondoTabelle(); };
            const char* sezione = n == 0 ? "ABILTRANS" : "POMPATA";
            lista->addItems({Testo(sezione, QStringLiteral("TIPO.0")), Testo(sezione, QStringLiteral("TIPO.1"))});
            // No item is selected until the working read picks one.
            lista->setCurrentIndex(-1);
            if (n == 0) {
                lista->setObjectName(QStringLiteral("AbilTrans"));
                // Choosing in the enable list shows or hides the page's working controls through
                // AbilitoTransitori.
                lista->scelta = [this](int indice) { AbilitoTransitori(indice); };
                abilTrans_ = lista;
            } else {
                lista->setObjectName(QStringLiteral("TipoPomp"));
                tipoPomp_ = lista;
            }
            lavoro = lista;
        } else {
            // Whole numbers only: no sign, no decimal point.
            auto* box = new CasellaValore(P(n), n, LunghezzaDato, false, {}, cornice);
            box->setObjectName(QStringLiteral("ValTrans_%1").arg(n));
            box->entrata = nascondiTabelle;
            valTrans_[n] = box;
            lavoro = box;
        }
        // Wide enough for LunghezzaDato + 2 zero digits plus 8 pixels; the stored label and the
        // working control get the same minimum width, so the two columns line up.
        const int larghezza = def->fontMetrics().horizontalAdvance(QString(LunghezzaDato + 2, u'0')) + 8;
        def->setMinimumWidth(larghezza);
        lavoro->setMinimumWidth(larghezza);
        griglia->addWidget(lavoro, posizione, 1);
        controlli << lavoro;
        if (RigaOfferta(n)) {
            ++posizione;
        } else {
            for (QWidget* w : controlli)
                pagine::Mostro(w, false);
        }
    }
    // A red, word-wrapped label for the throttle-calibration warning, set by the first read step.
    segnalazione1_ = pagine::Etichetta(cornice, QStringLiteral("Segnalazione1"));
    segnalazione1_->setWordWrap(true);
    QPalette p = segnalazione1_->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    segnalazione1_->setPalette(p);
    // The warning sits one row below the button row and spans all five columns; the row after it
    // is kept free for the table.
    griglia->addWidget(segnalazione1_, posizione + 1, 0, 1, 5);
    // Room for a table opened from the buttons.
    griglia->setRowMinimumHeight(posizione + 2, AltezzaTabella());
    griglia->setRowStretch(posizione + 2, 1);
}

// Steps run in this order: the throttle-calibration read, then for each of the seven records its
// working read and its stored read, then the table reads, and in the base edition the
// releases-table reads.
std::vector<SequenzaTrame::Passo> PaginaTransitori::LetturaIniziale()
{
    std::vector<SequenzaTrame::Passo> passi;
    const Taratura& tps = ctx_.tarature.TPS[0];
    // The read command is 'O' when the calibration address lies in internal EEPROM and 'L'
    // otherwise; one item is asked for.
    passi.push_back({TramaSeriale(InEEPROMInterna(tps.Indirizzo) ? u'O' : u'L', tps.Indirizzo, 1),
                     [this, nByte = tps.NByte](const QString& risposta) {
                         // A throttle calibration on record: a warning on the page.
                         const bool tarata = ValoreRisposta(risposta, 0, nByte) != 0;
                         segnalazione1_->setText(tarata ? Testo("MessaP", QStringLiteral("SEGNALAZIONE_3")) : QString());
                     }});
    for (int k = 0; k < Singoli; ++k) {
        Parametro& r = P(k);
        // Both sides start blank before the reads: "      -1" for the list rows, so no item is
        // shown, and LunghezzaDato spaces for the boxes.
        r.Dato[0] = k == 0 || k == 5 ? QStringLiteral("      -1") : QString(LunghezzaDato, u' ');
        if (valTrans_.contains(k)) {
            QString suggerimento = IntervalloValori(r);
            // Row 6's limits are kept on the raw scale, so in 8-bit mode the tooltip converts them
            // through Mostrato to the shown scale.
            if (k == 6 && !ctx_.risoluzione.Risoluzione10Bit)
                suggerimento = TestoIntervallo(Mostrato(6, r.LimiteMin), Mostrato(6, r.LimiteMax), r.Formato);
            valTrans_[k]->setToolTip(suggerimento);
        }
        r.Dato[1] = r.Dato[0];
        // The working read fills Dato[1] and the working control: row 0 through Scelgo, row 5 by
        // index, and the other rows as text.
        passi.push_back({RichiestaLavoro(r), [this, k](const QString& risposta) {
                             Parametro& rec = P(k);
                             const double grezzo = double(ValoreRisposta(risposta, 0, rec.NByte));
                             const double v = Mostrato(k, grezzo);
                             rec.ImpostoValore(1, v, grezzo);
                             if (k == 0)
                                 abilTrans_->Scelgo(int(v));
                             else if (k == 5)
                                 tipoPomp_->setCurrentIndex(int(v));
                             else
                                 valTrans_[k]->setText(rec.Dato[1]);
                         }});
        // The stored read fills Dato[0] and the stored label; a list row shows the item text for
        // its value. The stored enable flag also decides which stored labels are visible.
        passi.push_back({RichiestaSalvato(r), [this, k](const QString& risposta) {
                             Parametro& rec = P(k);
                             const double grezzo = double(ValoreRisposta(risposta, 0, rec.NByte));
                             const double v = Mostrato(k, grezzo);
                             rec.ImpostoValore(0, v, grezzo);
                             if (k == 0) {
                                 transDef_[0]->setText(pagine::VoceLista(abilTrans_, v));
                                 MostroSalvati(int(v));
                             } else if (k == 5) {
                                 transDef_[5]->setText(pagine::VoceLista(tipoPomp_, v));
                             } else {
                                 transDef_[k]->setText(rec.Dato[0]);
                             }
                         }});
    }
    // The table is cleared before its reads are queued.
    SvuotoTabella();
    RigaTabella* t = ctx_.memoria.TabTransitori;
    passi.push_back(Limiti(t, 1, true));
    passi.push_back(Limiti(t, 0, true));
    passi.push_back(ColonnaSalvata(t, 2, true));
    passi.push_back(ColonnaSalvata(t, 3, true));
    passi.push_back(Colonne45Salvate());
    if (!VXAoEN()) {
        // The base edition keeps the releases table's limits and column 2 with this page's.
        RigaTabella* ril = ctx_.memoria.TabRilasci;
        passi.push_back(Limiti(ril, 1, false));
        passi.push_back(Limiti(ril, 0, false));
        passi.push_back(ColonnaSalvata(ril, 2, false));
    }
    return passi;
}

// flag 0 (list item 0) shows the controls; any other value hides them. Rows 2 to 4 stay hidden
// wherever RigaOfferta refuses them, whatever the flag.
void PaginaTransitori::AbilitoTransitori(int flag)
{
    for (int k : {1, 2, 3, 4, 6}) {
        const bool mostra = flag == 0 && RigaOfferta(k);
        pagine::Mostro(valTrans_[k], mostra);
        umi_[PrimaEtichetta + k]->setVisible(mostra);
    }
    // Pump type and the table button follow the flag alone.
    pagine::Mostro(tipoPomp_, flag == 0);
    pagine::Mostro(tasto_, flag == 0);
}

// flag 0 shows the stored labels of rows 1, 5 and 6. Rows 2 to 4 appear only with VersioneVXA, so
// VersioneEN alone leaves their stored labels hidden even though their working rows are offered.
void PaginaTransitori::MostroSalvati(int flag)
{
    for (int j = 1; j <= 6; ++j) {
        // The stored pump speed, fade and lean-control time show in the VXA edition only.
        const bool mostra = flag == 0 && (j == 1 || j >= 5 || ctx_.edizione.VersioneVXA);
        pagine::Mostro(transDef_[j], mostra);
        // Row 5 has no stored unit label, hence the key check.
        if (umiDef_.contains(PrimaEtichetta + j))
            umiDef_[PrimaEtichetta + j]->setVisible(mostra);
    }
    pagine::Mostro(tastoDef_, flag == 0);
}

// ---- the check --------------------------------------------------------------------------------

PaginaMessaP::Esito PaginaTransitori::Controllo()
{
    // fuori tests a value against the record's own LimiteMin and LimiteMax.
    const QString chiave = ChiaveControllo();
    auto fuori = [this](int k, double v) { return v < P(k).LimiteMin || v > P(k).LimiteMax; };
    // The enable index is checked first, because its value decides which other checks run.
    if (fuori(0, abilTrans_->currentIndex()))
        return {false, abilTrans_, chiave};
    // Transients off: nothing else is tested, but the hidden boxes are still sent: a pasted
    // minus would go out in two's complement (the unit never gives a negative here).
    if (abilTrans_->currentIndex() != 0) {
        // Only negative values are refused here.
        for (int k : {1, 2, 3, 4, 6})
            if (valTrans_[k]->Valore() < 0)
                return {false, valTrans_[k], chiave};
        return {};
    }
    // Rows that are not offered are skipped, and row 2 is tested by VelocitaRifiutata instead of
    // its plain range.
    for (int k = 1; k <= 4; ++k) {
        const double v = valTrans_[k]->Valore();
        // Record 2 is the pump speed.
        if (RigaOfferta(k) && (k == 2 ? limiti::VelocitaRifiutata(P(k), v) : fuori(k, v)))
            return {false, valTrans_[k], chiave};
    }
    if (fuori(5, tipoPomp_->currentIndex()))
        return {false, tipoPomp_, chiave};
    // The threshold's limits are on the raw scale. In 8-bit mode a shown 255 is rescaled to the
    // 1023 span before the range test.
    double soglia = valTrans_[6]->Valore();
    if (!ctx_.risoluzione.Risoluzione10Bit)
        soglia = CalcoloProporzione(soglia, 255, 1023, false);
    if (fuori(6, soglia))
        return {false, valTrans_[6], chiave};
    // The singles passed, so the table's own check gives the result.
    return ControlloTabella(chiave);
}

QString PaginaTransitori::ChiaveControllo() const
{
    return QStringLiteral("CTRLTRANS");
}

// Any index from ControlloCelle upward points at the table grid. Indices 0 and 5 are the lists.
// Any other index without a box, for example 7, gives null from QMap::value.
QWidget* PaginaTransitori::ControlloDi(int controllo)
{
    if (controllo >= ControlloCelle)
        return griglia_;
    if (controllo == 0)
        return abilTrans_;
    if (controllo == 5)
        return tipoPomp_;
    return valTrans_.value(controllo);
}

// ---- writing ----------------------------------------------------------------------------------

CodaScrittura::Voce PaginaTransitori::Voce(int k, Fonte fonte) const
{
    // Stored values are taken from Dato[0] with side 0; otherwise from the widgets with side 1, so
    // Grezzo can return an untouched value as it was read.
    double v;
    if (fonte == Fonte::Salvati)
        v = ConvertoNumero(P(k).Dato[0]);
    else if (k == 0)
        v = abilTrans_->currentIndex();
    else if (k == 5)
        v = tipoPomp_->currentIndex();
    else
        v = valTrans_[k]->Valore();
    // The last field is the row number, which Confermata uses to find the widget.
    return {&P(k), Grezzo(k, v, fonte == Fonte::Salvati ? 0 : 1), v, k};
}

// Every item carries controllo -1, so Confermata ignores these acknowledgements.
void PaginaTransitori::CodaRilasci(CodaScrittura& coda, Fonte fonte, bool memorizza)
{
    RigaTabella* ril = ctx_.memoria.TabRilasci;
    std::vector<CodaScrittura::Voce> limiti;
    std::vector<CodaScrittura::Voce> colonna2;
    // Restoring resends the releases table's own stored breakpoints (row 0's first cell and each
    // band's column 1) and each band's column 2.
    if (fonte == Fonte::Salvati) {
        // The releases table's own stored values.
        const double v = ConvertoNumero(ril[0][0].Dato[0]);
        limiti.push_back({&ril[0][0], v, v, -1});
        for (int z = 0; z < 4; ++z) {
            const double u = ConvertoNumero(ril[z][1].Dato[0]);
            limiti.push_back({&ril[z][1], u, u, -1});
            const double w = ConvertoNumero(ril[z][2].Dato[0]);
            colonna2.push_back({&ril[z][2], w, w, -1});
        }
    } else {
        // This page's breakpoints, and its column 2 less 10 within the releases' range.
        limiti = Breakpoint(ril, fonte);
        for (CodaScrittura::Voce& v : limiti)
            v.controllo = -1;
        for (int z = 0; z < 4; ++z) {
            const Parametro& r = ril[z][2];
            // Example: a column-2 value of 50 with a releases range of 0 to 100 gives 40; a value
            // of 5 gives -5, which is clamped to 0. The max() keeps the upper bound no lower than
            // the lower bound, as std::clamp needs.
            const double v = std::clamp(Valore(z, 2, fonte) - 10, r.LimiteMin, std::max(r.LimiteMin, r.LimiteMax));
            colonna2.push_back({&ril[z][2], v, v, -1});
        }
    }
    // Breakpoints are always written to working memory but reach EEPROM only on a store. Column 2
    // always goes to EEPROM, updating the stored side on a store and the working side otherwise.
    coda.BloccoW(limiti);
    if (memorizza)
        coda.BloccoEEPROM(limiti, Aggiorna::Salvato);
    coda.BloccoEEPROM(colonna2, memorizza ? Aggiorna::Salvato : Aggiorna::Lavoro);
}

// Queue order: the seven singles, then the table, then the base edition's releases frames, then
// ZonaViva.
CodaScrittura PaginaTransitori::Coda(Fonte fonte, bool memorizza)
{
    CodaScrittura coda;
    for (int k = 0; k < Singoli; ++k) {
        const CodaScrittura::Voce v = Voce(k, fonte);
        coda.W(v);
        // A store puts every single into EEPROM and updates its stored label when acknowledged.
        if (memorizza)
            coda.EEPROM(v, Aggiorna::Salvato);
        else if (k == 2 || k == 5)
            // Pump speed and type go to the EEPROM too; putting the stored ones back counts
            // as no working write.
            coda.EEPROM(v, fonte == Fonte::Controlli ? Aggiorna::Lavoro : Aggiorna::Niente);
    }
    // Table frames follow the singles, so the table's acknowledgements arrive after theirs.
    CodaTabella(coda, fonte, memorizza);
    if (!VXAoEN())
        CodaRilasci(coda, fonte, memorizza);
    ZonaViva(coda, fonte);
    return coda;
}

// ---- the leave check --------------------------------------------------------------------------

bool PaginaTransitori::LavoroDiversoDaSalvato()
{
    // Compares the stored and working numbers of the offered rows, then the table for the edition
    // in use.
    for (int k = 0; k < Singoli; ++k)
        if (RigaOfferta(k) && ConvertoNumero(P(k).Dato[1]) != ConvertoNumero(P(k).Dato[0]))
            return true;
    return TabellaDiversaDaSalvata(VXAoEN());
}

bool PaginaTransitori::ModificatiNonApplicati()
{
    for (int k = 0; k < Singoli; ++k) {
        if (!RigaOfferta(k))
            continue;
        // Reads each offered row from its widget, as Voce does for a write, and compares it with
        // the last working value read or acknowledged.
        const double v = k == 0 ? abilTrans_->currentIndex() : k == 5 ? tipoPomp_->currentIndex() : valTrans_[k]->Valore();
        if (v != ConvertoNumero(P(k).Dato[1]))
            return true;
    }
    return TabellaNonApplicata();
}

// ---- acknowledgements -------------------------------------------------------------------------

void PaginaTransitori::Confermata(const TramaScrittura& trama, int /*codice*/)
{
    // controllo is the row number that Voce set; items from CodaRilasci (-1) and any index past
    // row 6 are skipped here.
    for (const ValoreTrasmesso& v : trama.valori) {
        const int k = v.controllo;
        if (k < 0 || k >= Singoli)
            continue;
        if (trama.aggiorna == Aggiorna::Lavoro) {
            // A working acknowledgement clears the red mark on that row's control.
            ImpostoRosso(ControlloDi(k), false);
        } else if (trama.aggiorna == Aggiorna::Salvato) {
            // A stored acknowledgement updates the stored label; the enable row also resets which
            // stored labels are visible.
            const double valore = ConvertoNumero(v.testo);
            if (k == 0) {
                transDef_[0]->setText(pagine::VoceLista(abilTrans_, valore));
                MostroSalvati(int(toInteger(valore)));
            } else if (k == 5) {
                transDef_[5]->setText(pagine::VoceLista(tipoPomp_, valore));
            } else {
                transDef_[k]->setText(v.testo);
            }
        }
    }
    // The table then handles its own items in the same frame.
    ConfermataTabella(trama);
}

} // namespace torvex
