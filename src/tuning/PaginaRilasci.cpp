/*
 * Runs the releases page: an enable switch (record 0) and a release value (record 1), each shown
 * with a working copy and a stored copy, plus a banded release table that the PaginaBande base
 * handles with the "TABRIL." text keys and RAM word 172. Costruisco creates the widgets that every
 * other method uses. LetturaIniziale queues a working read and then a stored read for each record;
 * the answers fill the controls and the stored labels, and the table's reads follow. Controllo
 * checks both records before the table. Coda writes the records, then the table and the live zone.
 * Confermata updates the display from acknowledgements.
 */
#include "tuning/PaginaRilasci.h"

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
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace torvex {

namespace {

// The working-memory word the unit reads the current band's release value from.
constexpr int IndirizzoRAMRilasci = 172;
// Number of the first caption label; the three captions are named LabMP_110 to LabMP_112.
constexpr int PrimaEtichetta = 110;

// The enable list: Enter goes to the release time when it takes input, else stays.
class ListaAbilRil : public ListaScelta {
public:
    using ListaScelta::ListaScelta;
    // Widget that Enter moves to. Costruisco sets it to the release value box.
    QWidget* seguente = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Return and Enter are consumed here and never reach the base list.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // Focus moves only when the value box is enabled and visible in the window; otherwise
            // it stays on the list.
            if (seguente && seguente->isEnabled() && seguente->isVisibleTo(window()))
                seguente->setFocus();
            return;
        }
        ListaScelta::keyPressEvent(e);
    }
};

} // namespace

PaginaRilasci::PaginaRilasci(ContestoPagina& contesto)
    : PaginaBande(contesto, pagina::Rilasci, contesto.memoria.TabRilasci, "TABRIL.", IndirizzoRAMRilasci)
{
}

// The list's callback captures this page. Clearing it stops a list that outlives the page from
// calling AbilitoRilasci on a destroyed page.
PaginaRilasci::~PaginaRilasci()
{
    if (abilRil_)
        abilRil_->scelta = nullptr;
}

Parametro& PaginaRilasci::P(int k) const
{
    return ctx_.memoria.Rilasci[k];
}

// ---- set-up -----------------------------------------------------------------------------------

void PaginaRilasci::Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato)
{
    auto* griglia = new QGridLayout(cornice);
    griglia->addWidget(intestazioneLavoro, 0, 1, 1, 2);
    griglia->addWidget(intestazioneSalvato, 0, 3, 1, 2);
    // Extra width goes past the columns, which keep their own.
    griglia->setColumnStretch(5, 1);
    // One caption per row, rows 1 to 3 in column 0, with texts LABRIL.0 to LABRIL.2.
    for (int n = 0; n < 3; ++n)
        griglia->addWidget(pagine::Etichetta(cornice, QStringLiteral("LabMP_%1").arg(PrimaEtichetta + n),
                                     Testo("MessaP", QStringLiteral("LABRIL.%1").arg(n))),
                           n + 1, 0);

    auto* lista = new ListaAbilRil(P(0), false, cornice);
    lista->setObjectName(QStringLiteral("AbilRil"));
    lista->addItems({Testo("ABILTRANS", QStringLiteral("TIPO.0")), Testo("ABILTRANS", QStringLiteral("TIPO.1"))});
    // Nothing is shown until the unit's answer picks an item.
    lista->setCurrentIndex(-1);
    // Choosing an item shows or hides the working value box, its unit and the table button.
    lista->scelta = [this](int indice) { AbilitoRilasci(indice); };
    abilRil_ = lista;
    valRil_ = new CasellaValore(P(1), 1, LunghezzaDato, false, {}, cornice);
    valRil_->setObjectName(QStringLiteral("ValRil_1"));
    // Entering the value box closes any open table.
    valRil_->entrata = [this](int) { NascondoTabelle(); };
    lista->seguente = valRil_;
    rilDef0_ = pagine::Etichetta(cornice, QStringLiteral("RilDef_0"));
    rilDef1_ = pagine::Etichetta(cornice, QStringLiteral("RilDef_1"));
    const QString misura = Testo("MISURE", QStringLiteral("MISURA.5"));
    umi_ = pagine::Etichetta(cornice, QStringLiteral("Umi_111"), misura);
    umiDef_ = pagine::Etichetta(cornice, QStringLiteral("UmiDef_111"), misura);
    // Width fits LunghezzaDato + 2 zero digits plus 8 pixels, and is shared by the list, the box
    // and both stored labels.
    const int larghezza = valRil_->fontMetrics().horizontalAdvance(QString(LunghezzaDato + 2, u'0')) + 8;
    for (QWidget* w : {static_cast<QWidget*>(lista), static_cast<QWidget*>(valRil_),
                       static_cast<QWidget*>(rilDef0_), static_cast<QWidget*>(rilDef1_)})
        w->setMinimumWidth(larghezza);
    for (QLabel* l : {rilDef0_, rilDef1_})
        StileSalvato(l);
    griglia->addWidget(lista, 1, 1);
    griglia->addWidget(rilDef0_, 1, 3);
    griglia->addWidget(valRil_, 2, 1);
    griglia->addWidget(umi_, 2, 2);
    griglia->addWidget(rilDef1_, 2, 3);
    griglia->addWidget(umiDef_, 2, 4);

    auto* tasto = new QPushButton(Testo("MessaP", QStringLiteral("TASTORIL.0")), cornice);
    tasto->setObjectName(QStringLiteral("TastoRil"));
    auto* tastoDef = new QPushButton(Testo("MessaP", QStringLiteral("TASTORIL.1")), cornice);
    tastoDef->setObjectName(QStringLiteral("TastoRilDef"));
    griglia->addWidget(tasto, 3, 1, 1, 2);
    griglia->addWidget(tastoDef, 3, 3, 1, 2);
    CostruiscoTabella(cornice, 7, tasto, tastoDef);
    // Room for a table opened from the buttons.
    griglia->setRowMinimumHeight(4, AltezzaTabella());
    griglia->setRowStretch(4, 1);
}

std::vector<SequenzaTrame::Passo> PaginaRilasci::LetturaIniziale()
{
    std::vector<SequenzaTrame::Passo> passi;
    for (int k = 0; k < 2; ++k) {
        Parametro& r = P(k);
        // Each record's two copies start from a placeholder text until the reads answer.
        r.Dato[0] = k == 0 ? QStringLiteral("      -1") : QString(LunghezzaDato, u' ');
        if (k == 1)
            valRil_->setToolTip(IntervalloValori(r));
        r.Dato[1] = r.Dato[0];
        // The working side (1) is queued before the stored side (0) for each record.
        for (int lato : {1, 0}) {
            passi.push_back({lato == 1 ? RichiestaLavoro(r) : RichiestaSalvato(r), [this, k, lato](const QString& risposta) {
                                 Parametro& rec = P(k);
                                 double v = double(ValoreRisposta(risposta, 0, rec.NByte));
                                 const double grezzo = v;
                                 // The enable switch shows any nonzero byte as 1, while grezzo
                                 // keeps the byte as read. For example, a byte of 0x80 becomes
                                 // item 1.
                                 if (k == 0)
                                     v = v != 0 ? 1 : 0;
                                 rec.ImpostoValore(lato, v, grezzo);
                                 if (k == 1 && lato == 1) {
                                     valRil_->setText(rec.Dato[1]);
                                 } else if (k == 1) {
                                     rilDef1_->setText(rec.Dato[0]);
                                 } else if (lato == 1) {
                                     abilRil_->Scelgo(int(v));
                                 } else {
                                     rilDef0_->setText(pagine::VoceLista(abilRil_, v));
                                     // The stored switch decides which stored rows are shown.
                                     MostroSalvati(int(v));
                                 }
                             }});
        }
    }
    // The table is cleared before its reads are queued, so it refills from the answers.
    SvuotoTabella();
    passi.push_back(Limiti(tabella_, 1, true));
    passi.push_back(Limiti(tabella_, 0, true));
    passi.push_back(ColonnaSalvata(tabella_, 2, true));
    passi.push_back(ColonnaSalvata(tabella_, 3, true));
    passi.push_back(Colonne45Salvate());
    return passi;
}

void PaginaRilasci::AbilitoRilasci(int flag)
{
    // Flag 0 shows the value box, its unit and the table button; any other flag hides them.
    pagine::Mostro(valRil_, flag == 0);
    pagine::Mostro(tasto_, flag == 0);
    umi_->setVisible(flag == 0);
}

void PaginaRilasci::MostroSalvati(int flag)
{
    pagine::Mostro(rilDef1_, flag == 0);
    umiDef_->setVisible(flag == 0);
    pagine::Mostro(tastoDef_, flag == 0);
}

// ---- the check --------------------------------------------------------------------------------

PaginaMessaP::Esito PaginaRilasci::Controllo()
{
    const QString chiave = ChiaveControllo();
    // True when v lies outside [LimiteMin, LimiteMax] for record k.
    auto fuori = [this](int k, double v) { return v < P(k).LimiteMin || v > P(k).LimiteMax; };
    // The first failing control is returned, along with the page's check key.
    if (fuori(0, abilRil_->currentIndex()))
        return {false, abilRil_, chiave};
    // Tested also while releases are off: a hidden box fails without taking the focus.
    if (fuori(1, valRil_->Valore()))
        return {false, valRil_, chiave};
    return ControlloTabella(chiave);
}

QString PaginaRilasci::ChiaveControllo() const
{
    return QStringLiteral("CTRLRIL");
}

QWidget* PaginaRilasci::ControlloDi(int controllo)
{
    // Any control number from ControlloCelle up stands for the table grid.
    if (controllo >= ControlloCelle)
        return griglia_;
    // Control numbers below ControlloCelle other than 0 and 1 have no widget.
    return controllo == 0 ? static_cast<QWidget*>(abilRil_) : controllo == 1 ? valRil_ : nullptr;
}

// ---- writing ----------------------------------------------------------------------------------

CodaScrittura::Voce PaginaRilasci::Voce(int k, Fonte fonte) const
{
    double v;
    // Stored writes take the stored text Dato[0]; other writes take the current control values.
    if (fonte == Fonte::Salvati)
        v = ConvertoNumero(P(k).Dato[0]);
    else
        v = k == 0 ? abilRil_->currentIndex() : valRil_->Valore();
    // The switch is read as "00 or not": while the list shows the item the unit's byte gave,
    // that byte goes back as it came.
    const int lato = fonte == Fonte::Salvati ? 0 : 1;
    // For the switch, the raw byte comes from GrezzoDi when it matches the shown item. Otherwise
    // it is v * 255, so item 1 gives 255 and item 0 gives 0. The release value is sent as it is.
    return {&P(k), k == 0 ? P(k).GrezzoDi(lato, v).value_or(v * 255) : v, v, k};
}

CodaScrittura PaginaRilasci::Coda(Fonte fonte, bool memorizza)
{
    CodaScrittura coda;
    // Each record goes to working memory. When memorizza is set, it also goes to EEPROM, and the
    // acknowledgement updates the stored side.
    for (int k = 0; k < 2; ++k) {
        const CodaScrittura::Voce v = Voce(k, fonte);
        coda.W(v);
        if (memorizza)
            coda.EEPROM(v, Aggiorna::Salvato);
    }
    // The table's entries follow the two records, and the live zone comes last.
    CodaTabella(coda, fonte, memorizza);
    ZonaViva(coda, fonte);
    return coda;
}

// ---- the leave check --------------------------------------------------------------------------

bool PaginaRilasci::LavoroDiversoDaSalvato()
{
    // Working and stored texts are compared as numbers, so padding alone never counts as a
    // difference.
    for (int k = 0; k < 2; ++k)
        if (ConvertoNumero(P(k).Dato[1]) != ConvertoNumero(P(k).Dato[0]))
            return true;
    return TabellaDiversaDaSalvata(true);
}

bool PaginaRilasci::ModificatiNonApplicati()
{
    // A control differs from the last working value that was read or acknowledged.
    if (abilRil_->currentIndex() != ConvertoNumero(P(0).Dato[1]) || valRil_->Valore() != ConvertoNumero(P(1).Dato[1]))
        return true;
    return TabellaNonApplicata();
}

// ---- acknowledgements -------------------------------------------------------------------------

void PaginaRilasci::Confermata(const TramaScrittura& trama, int /*codice*/)
{
    for (const ValoreTrasmesso& v : trama.valori) {
        const int k = v.controllo;
        // Only controls 0 and 1 belong to these records; table entries are left to
        // ConfermataTabella.
        if (k < 0 || k > 1)
            continue;
        if (trama.aggiorna == Aggiorna::Lavoro) {
            // A working acknowledgement clears the control's red mark.
            ImpostoRosso(ControlloDi(k), false);
        } else if (trama.aggiorna == Aggiorna::Salvato) {
            if (k == 0) {
                const double valore = ConvertoNumero(v.testo);
                rilDef0_->setText(pagine::VoceLista(abilRil_, valore));
                // A stored acknowledgement of the switch shows its item and shows or hides the
                // stored value rows.
                MostroSalvati(int(toInteger(valore)));
            } else {
                // The stored value label shows the text exactly as it was sent.
                rilDef1_->setText(v.testo);
            }
        }
    }
    // Table acknowledgements are handled after the records.
    ConfermataTabella(trama);
}

} // namespace torvex
