/*
 * Runs the pages that are just a column of numeric rows, each one a working box beside a stored
 * label, all described by a DescrizionePaginaValori. The description gives the first record, the
 * row count, the label and name prefixes, the check key and the flags for frequency conversion,
 * decimals, tooltips and block EEPROM writes. The three descriptors cover the contiguous records
 * 257–258, 259–270 and 271–273. The over-revs and control-frequency pages subclass PaginaValori
 * and use its hooks to add cross-row limits, extra checks and per-edition rows. Costruisco must
 * run before LetturaIniziale, because the read callbacks index caselle_ and salvati_ by row.
 */
#include "tuning/PaginaValori.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "model/Conversioni.h"
#include "model/LimitiSoglie.h"
#include "model/Memoria.h"
#include "tuning/CasellaValore.h"
#include "tuning/ControlliPagina.h"

#include <QGridLayout>
#include <QLabel>

namespace torvex {

namespace {

// Over-revs use two rows from record 257; frequency rows 12 rows from 259; stoichiometry 3 rows
// from 271.
const DescrizionePaginaValori FuoriGiri{pagina::FuoriGiri, 257, 2, "LABFG.", 35, "MISURA.4", "ValFG", "FGDef",
                                        "CTRLFG", false, false, false, "#0", false};
const DescrizionePaginaValori FreqCtrl{pagina::FreqCtrl, 259, 12, "LABFREQ.", 130, "MISURA.3", "ValFreq", "FreqDef",
                                       "CTRLFREQ", true, true, true, "", false};
const DescrizionePaginaValori Stechiometria{pagina::Stechiometria, 271, 3, "LABSTECHIO.", 65, "MISURA.9",
                                            "ValStechio", "StechioDef", "CTRLSTECHIO", false, true, true, "", true};

} // namespace

// Every part of the page's behaviour comes from d_; the page keeps no other layout of its own.
PaginaValori::PaginaValori(ContestoPagina& contesto, const DescrizionePaginaValori& descrizione)
    : PaginaMessaP(contesto, descrizione.funzione)
    , d_(descrizione)
{
}

// Rows map straight onto records: FreqCtrl row 3 is record 262.
Parametro& PaginaValori::Record(int riga) const
{
    return ctx_.memoria.Record(d_.primoRecord + riga);
}

// Only frequency pages convert; other pages show the raw value unchanged.
double PaginaValori::Mostrato(double grezzo) const
{
    return d_.frequenza ? ConvertoFrequenza(grezzo) : grezzo;
}

// A frequency page is given the side, so FrequenzaGrezza can return an untouched value as it was
// read.
double PaginaValori::Grezzo(const Parametro& r, int lato, double mostrato) const
{
    return d_.frequenza ? pagine::FrequenzaGrezza(r, lato, mostrato) : mostrato;
}

// The tooltip shows the record's current limits; it is called again after LimiteRiga1 changes row
// 1's maximum.
void PaginaValori::Suggerimento(int riga)
{
    caselle_[riga]->setToolTip(IntervalloValori(Record(riga)));
}

void PaginaValori::Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato)
{
    auto* griglia = new QGridLayout(cornice);
    griglia->addWidget(intestazioneLavoro, 0, 1, 1, 2);
    griglia->addWidget(intestazioneSalvato, 0, 3, 1, 2);
    const QString misura = ctx_.settings.LeggoTesto(QStringLiteral("MISURE"), QString::fromLatin1(d_.misura));
    // Grid row n + 1 holds data row n, with the same five columns as the transients page.
    for (int n = 0; n < d_.righe; ++n) {
        const int e = d_.baseEtichette + n;
        const QString didascalia =
            ctx_.settings.LeggoTesto(QStringLiteral("MessaP"), QString::fromLatin1(d_.prefisso) + QString::number(n));
        QLabel* caption = pagine::Etichetta(cornice, pagine::Nome("LabMP", e), didascalia);
        QLabel* umi = pagine::Etichetta(cornice, pagine::Nome("Umi", e), misura);
        QLabel* umiDef = pagine::Etichetta(cornice, pagine::Nome("UmiDef", e), misura);
        Parametro& r = Record(n);
        // Both sides start blank until the reads fill them.
        r.Dato[0] = QString(LunghezzaDato, u' ');
        r.Dato[1] = QString(LunghezzaDato, u' ');
        auto* box = new CasellaValore(r, n, LunghezzaDato, d_.decimaleAmmesso, QString::fromLatin1(d_.formatoCasella),
                                      cornice);
        box->setObjectName(pagine::Nome(d_.casella, n));
        // Leaving a box calls the CasellaLasciata hook with its row, which the over-revs page uses
        // to move the other row's limits.
        box->uscita = [this](int riga) { CasellaLasciata(riga); };
        QLabel* def = pagine::Etichetta(cornice, pagine::Nome(d_.salvato, n), QString());
        StileSalvato(def);
        // Both columns hold a whole 8-character value text.
        const int larghezza = box->fontMetrics().horizontalAdvance(QString(LunghezzaDato + 2, u'0')) + 8;
        box->setFixedWidth(larghezza);
        def->setFixedWidth(larghezza);
        caselle_.append(box);
        salvati_.append(def);
        if (d_.suggerimento)
            Suggerimento(n);
        griglia->addWidget(caption, n + 1, 0);
        griglia->addWidget(box, n + 1, 1);
        griglia->addWidget(umi, n + 1, 2);
        griglia->addWidget(def, n + 1, 3);
        griglia->addWidget(umiDef, n + 1, 4);
        // Rows that are not offered still take their grid row but are disabled and hidden.
        if (!RigaOfferta(n)) {
            for (QWidget* w : {static_cast<QWidget*>(caption), static_cast<QWidget*>(umi),
                               static_cast<QWidget*>(umiDef), static_cast<QWidget*>(box),
                               static_cast<QWidget*>(def)}) {
                w->setEnabled(false);
                w->setVisible(false);
            }
        }
    }
}

// For each row the working read comes before the stored read. After each working read the
// LavoroLetto hook runs, so that on the over-revs page a read row can bound the other.
std::vector<SequenzaTrame::Passo> PaginaValori::LetturaIniziale()
{
    std::vector<SequenzaTrame::Passo> passi;
    for (int n = 0; n < d_.righe; ++n) {
        Parametro& r = Record(n);
        passi.push_back({RichiestaLavoro(r), [this, n](const QString& risposta) {
                             Parametro& rec = Record(n);
                             const double grezzo = double(ValoreRisposta(risposta, 0, rec.NByte));
                             rec.ImpostoValore(1, Mostrato(grezzo), grezzo);
                             caselle_[n]->setText(rec.Dato[1]);
                             LavoroLetto(n);
                         }});
        passi.push_back({RichiestaSalvato(r), [this, n](const QString& risposta) {
                             Parametro& rec = Record(n);
                             const double grezzo = double(ValoreRisposta(risposta, 0, rec.NByte));
                             rec.ImpostoValore(0, Mostrato(grezzo), grezzo);
                             salvati_[n]->setText(rec.Dato[0]);
                         }});
    }
    return passi;
}

// Rows that RigaControllata refuses are skipped. Frequency pages apply the speed rule and other
// pages the record's plain range. The first failing box is returned.
PaginaMessaP::Esito PaginaValori::Controllo()
{
    for (int n = 0; n < d_.righe; ++n) {
        if (!RigaControllata(n))
            continue;
        const Parametro& r = Record(n);
        const double v = caselle_[n]->Valore();
        if (d_.frequenza ? limiti::VelocitaRifiutata(r, v) : v < r.LimiteMin || v > r.LimiteMax)
            return {false, caselle_[n], ChiaveControllo()};
    }
    return {};
}

QString PaginaValori::ChiaveControllo() const
{
    return QString::fromLatin1(d_.chiaveControllo);
}

// Rows past the end give null through QList::value.
QWidget* PaginaValori::ControlloDi(int controllo)
{
    return caselle_.value(controllo);
}

// Box values go out with side 1 and stored values with side 0; the last field is the row that
// Confermata uses.
CodaScrittura PaginaValori::Coda(Fonte fonte, bool memorizza)
{
    CodaScrittura coda;
    std::vector<CodaScrittura::Voce> blocco;
    for (int n = 0; n < d_.righe; ++n) {
        Parametro& r = Record(n);
        const int lato = fonte == Fonte::Caselle ? 1 : 0;
        const double v = fonte == Fonte::Caselle ? caselle_[n]->Valore() : ConvertoNumero(r.Dato[0]);
        const CodaScrittura::Voce voce{&r, Grezzo(r, lato, v), v, n};
        coda.W(voce);
        // Block pages collect every row for one EEPROM block; other pages write EEPROM per row,
        // and only on a store.
        if (d_.bloccoEEPROM)
            blocco.push_back(voce);
        else if (memorizza)
            coda.EEPROM(voce, Aggiorna::Salvato);
    }
    // This page's working values always go to the EEPROM too, in one block; only a store
    // counts them as stored.
    if (d_.bloccoEEPROM)
        coda.BloccoEEPROM(blocco, memorizza ? Aggiorna::Salvato : Aggiorna::Niente, true);
    return coda;
}

// Apply and store both use the boxes; initial and restore both resend the stored values without
// storing them.
CodaScrittura PaginaValori::Modificati()
{
    return Coda(Fonte::Caselle, false);
}

CodaScrittura PaginaValori::Iniziali()
{
    return Coda(Fonte::Salvati, false);
}

CodaScrittura PaginaValori::Memorizzo()
{
    return Coda(Fonte::Caselle, true);
}

CodaScrittura PaginaValori::Ripristino()
{
    return Coda(Fonte::Salvati, false);
}

// Only rows that RigaConfrontata accepts are compared.
bool PaginaValori::LavoroDiversoDaSalvato()
{
    for (int n = 0; n < d_.righe; ++n) {
        const Parametro& r = Record(n);
        if (RigaConfrontata(n) && ConvertoNumero(r.Dato[1]) != ConvertoNumero(r.Dato[0]))
            return true;
    }
    return false;
}

bool PaginaValori::ModificatiNonApplicati()
{
    for (int n = 0; n < d_.righe; ++n)
        if (RigaConfrontata(n) && caselle_[n]->Valore() != ConvertoNumero(Record(n).Dato[1]))
            return true;
    return false;
}

// Items outside 0 to righe−1 are ignored. A working acknowledgement clears the red mark; a stored
// one sets the label and then calls the SalvatoConfermato hook.
void PaginaValori::Confermata(const TramaScrittura& trama, int /*codice*/)
{
    for (const ValoreTrasmesso& v : trama.valori) {
        if (v.controllo < 0 || v.controllo >= d_.righe)
            continue;
        if (trama.aggiorna == Aggiorna::Lavoro) {
            ImpostoRosso(caselle_[v.controllo], false);
        } else if (trama.aggiorna == Aggiorna::Salvato) {
            salvati_[v.controllo]->setText(v.testo);
            SalvatoConfermato(v.controllo);
        }
    }
}

// ---- over-revs ------------------------------------------------------------------------------

PaginaFuoriGiri::PaginaFuoriGiri(ContestoPagina& contesto)
    : PaginaValori(contesto, FuoriGiri)
{
}

// Row 1's maximum follows row 0's threshold, and its tooltip is refreshed to show it.
void PaginaFuoriGiri::LimiteRiga1(double sogliaRiga0)
{
    Record(1).LimiteMax = limiti::RilascioFuoriGiri(sogliaRiga0).massimo;
    Suggerimento(1);
}

// Returns the stored rpm points of all 15 zones, converted from Dato[0].
std::array<double, 15> PaginaFuoriGiri::AltriGiri() const
{
    std::array<double, 15> giri{};
    for (size_t k = 0; k < giri.size(); ++k)
        giri[k] = ConvertoNumero(ctx_.memoria.RPMZone[k].Dato[0]);
    return giri;
}

void PaginaFuoriGiri::LimiteRiga0(double rilascioRiga1)
{
    // Only the tip: a pair too close stays refused at the return threshold, checked against the
    // threshold's own range.
    const limiti::Campo campo = limiti::SogliaFuoriGiriCampo(rilascioRiga1, AltriGiri());
    // Only the tooltip changes here; Controllo checks against its own range.
    Casella(0)->setToolTip(pagine::Tra(Record(0), campo.minimo, campo.massimo));
}

PaginaMessaP::Esito PaginaFuoriGiri::Controllo()
{
    if (const Esito esito = PaginaValori::Controllo(); !esito.ok)
        return esito;
    // The threshold is also the base map's last rpm point: an edited one is never below another
    // point of the map, as the base map takes it. One as read is the unit's own, as there.
    const double v = Casella(0)->Valore();
    // Uses the smallest release, MinimoRilascioFuoriGiri, rather than row 1's value, so the
    // accepted range does not depend on the other box.
    const limiti::Campo campo = limiti::SogliaFuoriGiriCampo(limiti::MinimoRilascioFuoriGiri, AltriGiri());
    if (v != ConvertoNumero(Record(0).Dato[1]) && (v < campo.minimo || v > campo.massimo))
        return {false, Casella(0), ChiaveControllo()};
    return {};
}

// When row 0 arrives, row 1 has not been read yet. Once row 1 arrives, both bounds are worked out
// again from the two read values.
void PaginaFuoriGiri::LavoroLetto(int riga)
{
    if (riga == 0) {
        LimiteRiga0(ConvertoNumero(Record(1).Dato[1]));
    } else if (riga == 1) {
        // The two read bound each other as typed ones do.
        LimiteRiga1(ConvertoNumero(Record(0).Dato[1]));
        LimiteRiga0(ConvertoNumero(Record(1).Dato[1]));
    }
}

// Each edited row bounds the other, using the value just typed.
void PaginaFuoriGiri::CasellaLasciata(int riga)
{
    if (riga == 0)
        LimiteRiga1(Casella(0)->Valore());
    else if (riga == 1)
        LimiteRiga0(Casella(1)->Valore());
}

void PaginaFuoriGiri::SalvatoConfermato(int riga)
{
    // The calibration entry follows the threshold the unit now holds.
    if (riga != 0)
        return;
    // Both the working and the stored calibration value take the threshold now stored.
    const double v = ConvertoNumero(Record(0).Dato[0]);
    ctx_.tarature.SogliaFG.Dato = v;
    ctx_.tarature.SogliaFG.DatoSalvato = v;
}

// ---- control frequency ---------------------------------------------------------------------

PaginaFreqCtrl::PaginaFreqCtrl(ContestoPagina& contesto)
    : PaginaValori(contesto, FreqCtrl)
{
}

// In the EN edition only row 3 is offered; in other editions every row is.
bool PaginaFreqCtrl::RigaOfferta(int riga) const
{
    return !ctx_.edizione.VersioneEN || riga == 3;
}

// EN compares row 3 only, VXA compares every row, and the base edition compares every row but the
// last (row 11).
bool PaginaFreqCtrl::RigaConfrontata(int riga) const
{
    if (ctx_.edizione.VersioneEN)
        return riga == 3;
    return ctx_.edizione.VersioneVXA || riga != d_.righe - 1;
}

// Stoichiometry needs no hooks, so it is a plain PaginaValori.
std::unique_ptr<PaginaMessaP> CreoPaginaStechiometria(ContestoPagina& contesto)
{
    return std::make_unique<PaginaValori>(contesto, Stechiometria);
}

} // namespace torvex
