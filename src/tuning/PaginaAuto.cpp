#include "tuning/PaginaAuto.h"

#include "core/Helpers.h"
#include "core/ProgramSettings.h"
#include "core/Wheel.h"
#include "link/Link.h"
#include "model/Conversioni.h"
#include "model/DecodificaVelocitaAuto.h"
#include "model/Memoria.h"
#include "model/PresetVelocita.h"
#include "tuning/CasellaValore.h"
#include "tuning/ControlliPagina.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace torvex {

// ---- the speed bar ---------------------------------------------------------------------------

BarraVelocita::BarraVelocita(bool invioAvanti, QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent)
    , invioAvanti_(invioAvanti)
{
    setRange(0, LivelloMassimo);
    setSingleStep(1);
    setPageStep(1);
    WheelOnlyWhenFocused(this);
    connect(this, &QScrollBar::valueChanged, this, [this] {
        if (cambio)
            cambio();
    });
}

void BarraVelocita::Imposto(int posizione)
{
    if (value() != posizione)
        setValue(posizione);
    else if (cambio)
        cambio();
}

void BarraVelocita::keyPressEvent(QKeyEvent* e)
{
    if (invioAvanti_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        focusNextChild();
        e->accept();
        return;
    }
    QScrollBar::keyPressEvent(e);
}

// ---- the pages -------------------------------------------------------------------------------

struct DescrizionePaginaAuto {
    int funzione;
    int primoRecord;       // record of index 0 of the page's group
    int ultimo;            // last index of the group
    int righe;             // last row; rows 2 and up have a box
    int baseEtichette;     // row r's caption is LabMP(base + r)
    const char* prefisso;  // caption keys: prefix and r + scarto
    int scarto;
    const char* casella;
    const char* salvato;
    const char* barra;
    const char* testoBarra;
    const char* chiave;
    int governate[3];      // rows whose box the preset writes (0: none)
    int recordLivello;     // the record whose reply completes what the position depends on
    bool soloVXA;          // rows 2 and up only in the VXA edition
};

namespace {

const DescrizionePaginaAuto AutoA{pagina::AutoA, 274, 10, 10, 70, "LABAUTOA.", 0, "ValAuto", "AutoDef", "VeloAuto",
                                  "ValAutoV", "CTRLAUTOA", {3, 4, 7}, 7, true};
const DescrizionePaginaAuto AutoAE{pagina::AutoAE, 285, 14, 10, 290, "LABAUTOAE.", -1, "ValAutoE", "AutoEDef",
                                   "VeloAutoE", "ValAutoEV", "CTRLAUTOAE", {0, 0, 0}, 14, false};
const DescrizionePaginaAuto AutoAM{pagina::AutoAM, 300, 4, 4, 119, "LABAUTOAM.", 0, "ValAutoM", "AutoMDef",
                                   "VeloAutoM", "ValAutoMV", "CTRLAUTOAM", {2, 0, 0}, 2, true};

const DescrizionePaginaAuto& descrizione(int funzione)
{
    return funzione == pagina::AutoAE ? AutoAE : funzione == pagina::AutoAM ? AutoAM : AutoA;
}

// The on/off byte: the edited value 0 or 1 goes as 0 or 255.
constexpr double AccesoGrezzo = 255;
// The idle page puts a stored "on" back as 238.
constexpr double AccesoSalvatoM = 238;

} // namespace

PaginaAuto::PaginaAuto(ContestoPagina& contesto, int funzione)
    : PaginaMessaP(contesto, funzione)
    , d_(descrizione(funzione))
{
}

Parametro& PaginaAuto::R(int indice) const
{
    return ctx_.memoria.Record(d_.primoRecord + indice);
}

int PaginaAuto::Indice(const Parametro* record) const
{
    for (int i = 0; i <= d_.ultimo; ++i)
        if (&R(i) == record)
            return i;
    return -1;
}

bool PaginaAuto::VXA() const
{
    return ctx_.edizione.VersioneVXA;
}

bool PaginaAuto::Governata(int riga) const
{
    return riga > 0 && std::find(std::begin(d_.governate), std::end(d_.governate), riga) != std::end(d_.governate);
}

bool PaginaAuto::Offerta() const
{
    return !d_.soloVXA || VXA();
}

void PaginaAuto::Mostro(QWidget* w, bool mostra)
{
    if (!w)
        return;
    w->setVisible(mostra);
    w->setEnabled(mostra);
}

std::unique_ptr<PaginaMessaP> CreoPaginaAuto(int funzione, ContestoPagina& contesto)
{
    return std::make_unique<PaginaAuto>(contesto, funzione);
}

// ---- set-up ----------------------------------------------------------------------------------

void PaginaAuto::Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato)
{
    const ProgramSettings& st = ctx_.settings;
    auto* griglia = new QGridLayout(cornice);
    griglia->addWidget(intestazioneLavoro, 0, 1, 1, 2);
    griglia->addWidget(intestazioneSalvato, 0, 3, 1, 2);

    for (int i = 0; i <= d_.ultimo; ++i) {
        R(i).Dato[0] = QString(LunghezzaDato, u' ');
        R(i).Dato[1] = QString(LunghezzaDato, u' ');
    }
    caselle_.fill(nullptr, d_.righe + 1);
    salvati_.fill(nullptr, d_.righe + 1);
    sovrapposte_.fill(nullptr, d_.righe + 1);

    // Both value columns hold a whole 8-character value text, and the speed row the
    // longest position text.
    const int larghezza = cornice->fontMetrics().horizontalAdvance(QString(LunghezzaDato + 2, u'0')) + 8;
    int larghezzaTesti = larghezza;
    for (int p = 0; p <= LivelloMassimo; ++p)
        larghezzaTesti =
            std::max(larghezzaTesti, cornice->fontMetrics().horizontalAdvance(TestoVelocita(st, p)) + 16);

    for (int r = 1; r <= d_.righe; ++r) {
        const int e = d_.baseEtichette + r;
        QLabel* caption = pagine::Etichetta(
            cornice, pagine::Nome("LabMP", e),
            st.LeggoTesto(QStringLiteral("MessaP"), QString::fromLatin1(d_.prefisso) + QString::number(r + d_.scarto)));
        griglia->addWidget(caption, r, 0);
        QLabel* def = pagine::Etichetta(cornice, pagine::Nome(d_.salvato, r));
        StileSalvato(def);
        def->setMinimumWidth(larghezza);
        salvati_[r] = def;
        griglia->addWidget(def, r, 3);

        if (r == 1) {
            def->setMinimumWidth(larghezzaTesti);
            // The speed row: the bar with its position text under it.
            auto* gruppo = new QWidget(cornice);
            auto* colonna = new QVBoxLayout(gruppo);
            colonna->setContentsMargins(0, 0, 0, 0);
            colonna->setSpacing(2);
            barra_ = new BarraVelocita(funzione_ == pagina::AutoA, gruppo);
            barra_->setObjectName(QString::fromLatin1(d_.barra));
            barra_->setMinimumWidth(std::max(larghezzaTesti, larghezza * 3 / 2));
            barra_->cambio = [this] { Velo_Change(); };
            testoBarra_ = pagine::Etichetta(gruppo, pagine::Nome(d_.testoBarra, 1));
            testoBarra_->setAlignment(Qt::AlignCenter);
            ImpostoRosso(testoBarra_, false);
            colonna->addWidget(barra_);
            colonna->addWidget(testoBarra_);
            griglia->addWidget(gruppo, r, 1, 1, 2);
            continue;
        }

        // The point where the record's format has one: the disable time, in half seconds.
        auto* box = new CasellaValore(R(r), r, LunghezzaDato, true, {}, cornice);
        box->setObjectName(pagine::Nome(d_.casella, r));
        box->setFixedWidth(larghezza);
        box->setToolTip(IntervalloValori(R(r)));
        caselle_[r] = box;
        griglia->addWidget(box, r, 1);
        if (Governata(r)) {
            // The preset's value, read-only, in the place of the box.
            QLabel* sopra = pagine::Etichetta(cornice, pagine::Nome(d_.testoBarra, r));
            StileSalvato(sopra);
            sopra->setFixedSize(larghezza, box->sizeHint().height());
            sopra->setVisible(false);
            sovrapposte_[r] = sopra;
            griglia->addWidget(sopra, r, 1);
            box->uscita = [this](int riga) { sovrapposte_[riga]->setText(caselle_[riga]->text()); };
        }
        if (funzione_ == pagina::AutoA && r == 2) {
            const QString misura = st.LeggoTesto(QStringLiteral("MISURE"), QStringLiteral("MISURA.2"));
            umi_ = pagine::Etichetta(cornice, pagine::Nome("Umi", 72), misura);
            umiDef_ = pagine::Etichetta(cornice, pagine::Nome("UmiDef", 72), misura);
            griglia->addWidget(umi_, r, 2);
            griglia->addWidget(umiDef_, r, 4);
        }
        if (!Offerta()) {
            for (QWidget* w : {static_cast<QWidget*>(caption), static_cast<QWidget*>(box), static_cast<QWidget*>(def),
                               static_cast<QWidget*>(sovrapposte_[r]), static_cast<QWidget*>(r == 2 ? umi_ : nullptr),
                               static_cast<QWidget*>(r == 2 ? umiDef_ : nullptr)})
                Mostro(w, false);
        }
    }
    griglia->setColumnStretch(5, 1);
    griglia->setRowStretch(d_.righe + 1, 1);
}

// ---- the opening read ------------------------------------------------------------------------

quint8 PaginaAuto::Livello(int banca) const
{
    if (funzione_ == pagina::AutoAE)
        return CheVelocitaAutoE(banca, ctx_.memoria);
    if (funzione_ == pagina::AutoAM)
        return CheVelocitaAutoM(banca, ctx_.memoria);
    return CheVelocitaAuto(banca, ctx_.memoria);
}

void PaginaAuto::MostroCaselle(bool acceso)
{
    const bool mostra = acceso && Offerta();
    for (int r = 2; r <= d_.righe; ++r)
        Mostro(caselle_[r], mostra);
    Mostro(umi_, mostra);
    if (funzione_ == pagina::AutoAM)
        sovrapposte_[2]->setVisible(false);
}

void PaginaAuto::MostroSalvati(bool acceso)
{
    const bool mostra = acceso && Offerta();
    for (int r = 2; r <= d_.righe; ++r)
        Mostro(salvati_[r], mostra);
    Mostro(umiDef_, mostra);
}

void PaginaAuto::LivelloLavoro()
{
    const quint8 p = Livello(1);
    R(1).ImpostoValore(1, p);
    barra_->Imposto(p);
    // Page 10's text keeps its colour; the others show the position as the working one.
    if (funzione_ != pagina::AutoAE)
        ImpostoRosso(testoBarra_, false);
    testoBarra_->setText(TestoVelocita(ctx_.settings, p));
}

void PaginaAuto::LivelloSalvato()
{
    const quint8 p = Livello(0);
    R(1).ImpostoValore(0, p);
    salvati_[1]->setText(TestoVelocita(ctx_.settings, p));
}

std::vector<SequenzaTrame::Passo> PaginaAuto::LetturaIniziale()
{
    std::vector<SequenzaTrame::Passo> passi;
    for (int i = 0; i <= d_.ultimo; ++i) {
        if (i == 1)
            continue;  // the position: the program's own, never in the unit
        Parametro& r = R(i);
        // Page 9's record 2 lives in the EEPROM only; its stored value is its working one.
        const bool soloSalvato = funzione_ == pagina::AutoA && i == 2;
        if (!soloSalvato) {
            passi.push_back({RichiestaLavoro(r), [this, i](const QString& risposta) {
                                 Parametro& rec = R(i);
                                 const double v = double(ValoreRisposta(risposta, 0, rec.NByte));
                                 if (i == 0) {
                                     rec.ImpostoValore(1, v != 0 ? 1 : 0);
                                     MostroCaselle(v != 0);
                                     return;
                                 }
                                 rec.ImpostoValore(1, v);
                                 if (i <= d_.righe) {
                                     caselle_[i]->setText(rec.Dato[1]);
                                     if (sovrapposte_[i])
                                         sovrapposte_[i]->setText(rec.Dato[1]);
                                 }
                                 if (i == d_.recordLivello)
                                     LivelloLavoro();
                             }});
        }
        passi.push_back({RichiestaSalvato(r), [this, i, soloSalvato](const QString& risposta) {
                             Parametro& rec = R(i);
                             const double v = double(ValoreRisposta(risposta, 0, rec.NByte));
                             if (i == 0) {
                                 rec.ImpostoValore(0, v != 0 ? 1 : 0);
                                 MostroSalvati(v != 0);
                                 return;
                             }
                             // The disable time is kept in half seconds.
                             rec.ImpostoValore(0, soloSalvato ? v / 2 : v);
                             if (i <= d_.righe)
                                 salvati_[i]->setText(rec.Dato[0]);
                             if (soloSalvato) {
                                 rec.Dato[1] = rec.Dato[0];
                                 caselle_[i]->setText(rec.Dato[1]);
                             }
                             if (i == d_.recordLivello)
                                 LivelloSalvato();
                         }});
    }
    return passi;
}

// ---- the speed bar's handling ----------------------------------------------------------------

void PaginaAuto::Velo_Change()
{
    const int posizione = barra_->value();
    testoBarra_->setText(TestoVelocita(ctx_.settings, posizione));
    if (posizione != ConvertoNumero(R(1).Dato[1]))
        ImpostoRosso(testoBarra_, true);

    const auto preset = PresetDelLivello(posizione);
    const bool spento = posizione == LivelloSpento;
    const bool offerta = Offerta();
    for (int r = 2; r <= d_.righe; ++r) {
        const bool governata = Governata(r);
        Mostro(caselle_[r], !spento && offerta && !(preset && governata));
        if (governata)
            sovrapposte_[r]->setVisible(preset && offerta);
    }
    Mostro(umi_, !spento && offerta);
    if (!preset)
        return;

    // The preset's values into the boxes it governs (page 10 writes its own when sent).
    auto scrivo = [this](int riga, double valore) {
        const QString testo = TestoValore(valore, R(riga).Formato);
        caselle_[riga]->setText(testo);
        sovrapposte_[riga]->setText(testo);
    };
    if (funzione_ == pagina::AutoA) {
        scrivo(3, preset->Tempo);
        scrivo(4, preset->Tempo);
        scrivo(7, preset->Passo);
    } else if (funzione_ == pagina::AutoAM) {
        scrivo(2, *CampioniDelLivelloM(posizione));
    }
}

// ---- the check -------------------------------------------------------------------------------

PaginaMessaP::Esito PaginaAuto::Controllo()
{
    const bool manuale = barra_->value() == LivelloManuale;
    for (int r = 2; r <= d_.righe; ++r) {
        // Page 10 checks every box; the others only in the VXA edition, and the boxes the
        // preset governs only at the custom position.
        const double v = caselle_[r]->Valore();
        if (d_.soloVXA && (!VXA() || (Governata(r) && !manuale))) {
            // Skipped, yet a box the edition hides is still sent (and a governed one at a
            // preset): a pasted minus would go out in two's complement (the unit never gives
            // a negative here), so it is refused wherever it sits.
            if (v < 0)
                return {false, caselle_[r], ChiaveControllo()};
            continue;
        }
        if (v < R(r).LimiteMin || v > R(r).LimiteMax)
            return {false, caselle_[r], ChiaveControllo()};
        // The disable time is stored in half seconds: a typed fraction that is no half would
        // reach the unit rounded while the page shows the figure typed.
        if (funzione_ == pagina::AutoA && r == 2 && !MezziSecondiInteri(v))
            return {false, caselle_[r], ChiaveControllo()};
    }
    return {};
}

QString PaginaAuto::ChiaveControllo() const
{
    return QString::fromLatin1(d_.chiave);
}

QWidget* PaginaAuto::ControlloDi(int controllo)
{
    return caselle_.value(controllo);
}

// ---- writing ---------------------------------------------------------------------------------

std::vector<int> PaginaAuto::Scritture() const
{
    // Every record with a working copy, in index order (page 9's record 2 has none).
    std::vector<int> indici;
    for (int i = 0; i <= d_.ultimo; ++i)
        if (i != 1 && !(funzione_ == pagina::AutoA && i == 2))
            indici.push_back(i);
    return indici;
}

double PaginaAuto::ValoreDi(int indice, Fonte fonte) const
{
    if (fonte == Fonte::Salvati)
        return ConvertoNumero(R(indice).Dato[0]);
    if (indice == 0)
        return barra_->value() == LivelloSpento ? 0 : 1;
    if (indice <= d_.righe) {
        // A bar keeps in the boxes it governs the last preset it passed: back at off, or at
        // custom values the edition does not show, those boxes are hidden and the unit keeps
        // what it runs (a look at a preset must not become the unit's values, and the page
        // would open at that preset afterwards).
        const int posizione = barra_->value();
        if (Governata(indice) && !PresetDelLivello(posizione) && !(posizione == LivelloManuale && Offerta()))
            return ConvertoNumero(R(indice).Dato[1]);
        return caselle_[indice]->Valore();
    }
    // Page 10's cells without a box: the preset of the bar's position, or as they are.
    const auto preset = PresetDelLivello(barra_->value());
    if (preset && indice <= 13)
        return indice == 13 ? preset->Passo : preset->Tempo;
    return ConvertoNumero(R(indice).Dato[1]);
}

CodaScrittura PaginaAuto::Coda(Fonte fonte, bool memorizza)
{
    auto voce = [this, fonte](int i) {
        double mostrato = ValoreDi(i, fonte);
        double grezzo = mostrato;
        if (i == 0) {
            if (fonte == Fonte::Salvati && funzione_ == pagina::AutoAM) {
                mostrato = mostrato == 1 ? 1 : 0;
                grezzo = mostrato == 1 ? AccesoSalvatoM : 0;
            } else {
                grezzo = mostrato * AccesoGrezzo;
            }
        } else if (funzione_ == pagina::AutoA && i == 2) {
            grezzo = 2 * mostrato;
        }
        return CodaScrittura::Voce{&R(i), grezzo, mostrato, i <= d_.righe ? i : -1};
    };
    auto blocco = [&](std::initializer_list<int> indici) {
        std::vector<CodaScrittura::Voce> voci;
        for (int i : indici)
            voci.push_back(voce(i));
        return voci;
    };

    CodaScrittura coda;
    for (int i : Scritture())
        coda.W(voce(i));
    if (!memorizza)
        return coda;
    coda.EEPROM(voce(0), Aggiorna::Salvato);
    if (funzione_ == pagina::AutoA) {
        coda.BloccoEEPROM(blocco({2, 3, 4, 5, 6, 7, 8, 9, 10}), Aggiorna::Salvato, true);
    } else if (funzione_ == pagina::AutoAE) {
        // The cells lie in this order from 3824.
        coda.BloccoEEPROM(blocco({5, 2, 3, 4, 6, 10, 7, 8, 9}), Aggiorna::Salvato, true);
        coda.BloccoEEPROM(blocco({11, 12}), Aggiorna::Salvato, true);
        coda.BloccoEEPROM(blocco({13, 14}), Aggiorna::Salvato, true);
    } else {
        coda.BloccoEEPROM(blocco({2, 3, 4}), Aggiorna::Salvato, true);
    }
    return coda;
}

CodaScrittura PaginaAuto::Modificati()
{
    return Coda(Fonte::Caselle, false);
}

CodaScrittura PaginaAuto::Iniziali()
{
    return Coda(Fonte::Salvati, false);
}

CodaScrittura PaginaAuto::Memorizzo()
{
    return Coda(Fonte::Caselle, true);
}

CodaScrittura PaginaAuto::Ripristino()
{
    return Coda(Fonte::Salvati, false);
}

// ---- the leave check -------------------------------------------------------------------------

bool PaginaAuto::LavoroDiversoDaSalvato()
{
    // Page 9 compares from the on/off value; pages 10 and 11 from the position. Outside the
    // VXA edition pages 9 and 11 compare only their first.
    const int primo = funzione_ == pagina::AutoA ? 0 : 1;
    const int ultimo = d_.soloVXA && !VXA() ? primo : d_.righe;
    for (int i = primo; i <= ultimo; ++i)
        if (ConvertoNumero(R(i).Dato[1]) != ConvertoNumero(R(i).Dato[0]))
            return true;
    return false;
}

bool PaginaAuto::ModificatiNonApplicati()
{
    const int posizione = barra_->value();
    if (posizione != ConvertoNumero(R(1).Dato[1]))
        return true;
    if (d_.soloVXA && !VXA())
        return false;
    for (int r = 2; r <= d_.righe; ++r) {
        if (d_.soloVXA && Governata(r) && posizione != LivelloManuale)
            continue;  // the preset owns these boxes
        if (caselle_[r]->Valore() != ConvertoNumero(R(r).Dato[1]))
            return true;
    }
    return false;
}

// ---- acknowledgements ------------------------------------------------------------------------

void PaginaAuto::Confermata(const TramaScrittura& trama, int codice)
{
    const bool modificati = codice == codice::ApplicaMessaP || codice == codice::MemorizzoMessaP;
    std::vector<int> indici;
    for (const ValoreTrasmesso& v : trama.valori)
        indici.push_back(Indice(v.record));
    auto porta = [&](int i) { return std::find(indici.begin(), indici.end(), i) != indici.end(); };

    if (trama.aggiorna == Aggiorna::Lavoro) {
        for (int i : indici)
            if (i >= 2 && i <= d_.righe)
                ImpostoRosso(caselle_[i], false);
        // The frame that completes the page's position: the working position follows.
        const int ultimoDelLivello = funzione_ == pagina::AutoA ? 7 : 0;
        if (porta(ultimoDelLivello)) {
            if (modificati)
                R(1).ImpostoValore(1, barra_->value());
            else
                R(1).Dato[1] = R(1).Dato[0];
            if (modificati || funzione_ != pagina::AutoAM)
                ImpostoRosso(testoBarra_, false);
        }
        return;
    }
    if (trama.aggiorna != Aggiorna::Salvato)
        return;

    for (std::size_t k = 0; k < indici.size(); ++k) {
        const int i = indici[k];
        if (i >= 2 && i <= d_.righe)
            salvati_[i]->setText(trama.valori[k].testo);
    }
    if (porta(0)) {
        if (funzione_ == pagina::AutoA) {
            MostroSalvati(ConvertoNumero(R(0).Dato[0]) == 1);
        } else {
            salvati_[1]->setText(testoBarra_->text());
            R(1).Dato[0] = R(1).Dato[1];
            const double acceso = ConvertoNumero(R(0).Dato[1]);
            MostroSalvati(funzione_ == pagina::AutoAE ? acceso != 0 : acceso == 1);
        }
    }
    if (funzione_ == pagina::AutoA && porta(2)) {
        salvati_[1]->setText(testoBarra_->text());
        R(1).Dato[0] = R(1).Dato[1];
        // Record 2 has no working copy: the unit now runs with what it stored.
        R(2).Dato[1] = R(2).Dato[0];
        ImpostoRosso(caselle_[2], false);
    }
}

} // namespace torvex
