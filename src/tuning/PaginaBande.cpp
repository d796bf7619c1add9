/*
 * Runs a tuning page over a band table of four zones by six columns, shown in two pop-up grids:
 * the working grid, opened with F6 and edited, and the stored grid, opened with F7. The opening
 * read fills each record's two sides (index 1 working, 0 stored) from the replies and copies them
 * into the grids, whose rows map to table columns through RigheColonne and ColonneRighe.
 * CodaTabella builds the writes from either the working grid or the stored values: band limits
 * first as a W block, then the other columns as EEPROM blocks. ConfermataTabella carries each
 * acknowledged value back into the table and the stored grid. A band's upper limit and the next
 * band's lower limit are one value, kept in step while editing, reading and acknowledging.
 */
#include "tuning/PaginaBande.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "model/Conversioni.h"
#include "model/LimitiSoglie.h"
#include "model/Memoria.h"
#include "tuning/CasellaValore.h"
#include "tuning/ControlliPagina.h"
#include "tuning/GrigliaTabella.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace torvex {

namespace {

// Grid column 0 holds the row captions, so zone z shows in grid column z + 1.
constexpr int Zone = 4;
// The two arrays are inverses: column 5 shows on row 4 and column 3 on row 5, and header row 0
// maps to -1.
constexpr int RigheColonne[6] = {1, 2, 3, 5, 6, 4};  // grid row of table column c
constexpr int ColonneRighe[7] = {-1, 0, 1, 2, 5, 3, 4}; // table column of grid row k

// Where a record lies in one of the two band tables.
struct Posizione {
    // Left null when the record is in neither table.
    RigaTabella* tabella = nullptr;
    int zona = -1;
    int colonna = -1;
};

// Matches by address, so only a pointer into one of the two tables is found; both tables are
// searched because an acknowledgement can carry records of either.
Posizione Cerco(MemoriaCentralina& m, const Parametro* record)
{
    for (RigaTabella* t : {m.TabTransitori, m.TabRilasci})
        for (int z = 0; z < Zone; ++z)
            for (int c = 0; c < 6; ++c)
                if (&t[z][c] == record)
                    return {t, z, c};
    return {};
}

} // namespace

PaginaBande::PaginaBande(ContestoPagina& contesto, int funzione, RigaTabella* tabella, const char* prefissoTabella,
                         int indirizzoZonaViva)
    : PaginaMessaP(contesto, funzione)
    , tabella_(tabella)
    , prefisso_(prefissoTabella)
{
    // A single RAM value that ZonaViva writes; its byte count is set there on each write.
    zonaViva_.IndirizzoRAM = qint16(indirizzoZonaViva);
    zonaViva_.Formato = QStringLiteral("#0");
}

PaginaBande::~PaginaBande()
{
    // The grids outlive the page while the window's children go: they must not call it.
    for (GrigliaTabella* g : {griglia_, grigliaDef_}) {
        if (!g)
            continue;
        g->record = nullptr;
        g->cellaLasciata = nullptr;
        g->punta = nullptr;
    }
}

int PaginaBande::ColonnaRiga(int riga)
{
    // Row 0 and rows past 6 give -1; for example row 4 gives column 5.
    return riga >= 1 && riga <= 6 ? ColonneRighe[riga] : -1;
}

int PaginaBande::RigaColonna(int colonna)
{
    return colonna >= 0 && colonna <= 5 ? RigheColonne[colonna] : -1;
}

double PaginaBande::Colonna3(double x) const
{
    // Only column 3 values are converted, and only when VelocitaInColonna3 holds; otherwise the
    // value passes unchanged.
    return VelocitaInColonna3() ? ConvertoFrequenza(x) : x;
}

double PaginaBande::Inverto(double x, int tipoPompa)
{
    // With pump type 0 a nonzero byte is mirrored, 56 becoming 200 and 200 becoming 56, so the
    // same call serves both reading and writing; zero and other pump types pass through.
    return tipoPompa != 0 || x == 0 ? x : 256 - x;
}

QString PaginaBande::Testo(const char* sezione, const QString& chiave) const
{
    return ctx_.settings.LeggoTesto(QString::fromLatin1(sezione), chiave);
}

// ---- the grids ------------------------------------------------------------------------------

Parametro* PaginaBande::RecordCella(int riga, int colonna) const
{
    // The header row, the caption column and rows past the grid give null, so these cells have no
    // record.
    const int c = ColonnaRiga(riga);
    if (c < 0 || riga >= griglia_->Righe() || colonna < 1 || colonna > Zone)
        return nullptr;
    return &tabella_[colonna - 1][c];
}

void PaginaBande::CostruiscoTabella(QWidget* cornice, int righe, QPushButton* tasto, QPushButton* tastoDef)
{
    cornice_ = cornice;
    tasto_ = tasto;
    tastoDef_ = tastoDef;
    tasto_->setToolTip(QStringLiteral("F6"));
    tastoDef_->setToolTip(QStringLiteral("F7"));
    for (QPushButton* t : {tasto_, tastoDef_}) {
        t->setAutoDefault(false);
        t->setDefault(false);
    }
    QObject::connect(tasto_, &QPushButton::clicked, tasto_, [this] { Tasto_Click(); });
    QObject::connect(tastoDef_, &QPushButton::clicked, tastoDef_, [this] { TastoDef_Click(); });

    griglia_ = new GrigliaTabella(Zone + 1, 1, GrigliaTabella::Avanzo::GiuColonna, cornice);
    griglia_->setObjectName(QStringLiteral("TransitT"));
    grigliaDef_ = new GrigliaTabella(Zone + 1, Zone + 1, GrigliaTabella::Avanzo::GiuColonna, cornice);
    grigliaDef_->setObjectName(QStringLiteral("TransitTDef"));
    // righe - 1 blank rows of Zone + 1 cells each.
    const QList<QStringList> vuote(righe - 1, QStringList(Zone + 1, QString()));
    for (GrigliaTabella* g : {griglia_, grigliaDef_}) {
        g->ImpostoRighe(vuote);
        Intestazioni(g);
        // The row captions are words: their column fits the longest.
        int larghezza = g->columnWidth(0);
        for (int r = 0; r < g->Righe(); ++r)
            larghezza = std::max(larghezza, g->fontMetrics().horizontalAdvance(g->Testo(r, 0)) + 16);
        g->setColumnWidth(0, larghezza);
    }
    // The two tables open side by side.
    cornice->setMinimumWidth(2 * Larghezza(griglia_) + 12);
    // Both grids resolve their cells to the same records of this page's table.
    griglia_->record = [this](int riga, int colonna) -> const Parametro* { return RecordCella(riga, colonna); };
    grigliaDef_->record = [this](int riga, int colonna) -> const Parametro* { return RecordCella(riga, colonna); };
    // Only the working grid chains limits, since the stored grid only shows values.
    griglia_->cellaLasciata = [this](int riga, int colonna) { Incateno(riga, colonna); };
    // Each cell tips what the check takes there.
    griglia_->punta = [this](int riga, int colonna) {
        const Parametro* r = RecordCella(riga, colonna);
        return r ? IntervalloValori(*r) : QString();
    };
}

void PaginaBande::SvuotoTabella()
{
    for (int z = 0; z < Zone; ++z)
        for (Parametro& p : tabella_[z].Colonna) {
            // Both sides are blanked to the full data width, so nothing earlier shows before the
            // read answers.
            p.Dato[0] = QString(LunghezzaDato, u' ');
            p.Dato[1] = p.Dato[0];
        }
}

void PaginaBande::Intestazioni(GrigliaTabella* g) const
{
    const QString prefisso = QString::fromLatin1(prefisso_);
    // The column title comes from the key made of the prefix and 0, with the zone number appended;
    // row r's caption comes from the prefix and r.
    const QString titolo = Testo("MessaP", prefisso + u'0').trimmed();
    for (int c = 1; c <= Zone; ++c)
        g->ImpostoTesto(0, c, titolo + u' ' + QString::number(c));
    for (int r = 1; r < g->Righe(); ++r)
        g->ImpostoTesto(r, 0, Testo("MessaP", prefisso + QString::number(r)));
}

int PaginaBande::Larghezza(const GrigliaTabella* g)
{
    // The frame counts once on each side.
    int larghezza = 2 * g->frameWidth();
    for (int c = 0; c < g->columnCount(); ++c)
        larghezza += g->columnWidth(c);
    return larghezza;
}

int PaginaBande::AltezzaTabella() const
{
    // Every row is taken at row 0's height, plus both frames and a 5-pixel margin.
    return griglia_->rowHeight(0) * griglia_->Righe() + 2 * griglia_->frameWidth() + 5;
}

void PaginaBande::Colloco(GrigliaTabella* g, const QPushButton* tasto, bool destra)
{
    const int larghezza = Larghezza(g);
    const int altezza = AltezzaTabella();
    // The stored grid opens against the frame's right edge, the working grid against its left.
    const int x = destra ? cornice_->width() - larghezza : 0;
    // Its top on the button's top, as long as the page frame holds it.
    const int y = std::min(tasto->geometry().top(), cornice_->height() - altezza);
    // Both coordinates are clamped at 0 when the frame is smaller than the grid.
    g->setGeometry(std::max(0, x), std::max(0, y), larghezza, altezza);
    g->setEnabled(true);
    g->show();
    g->raise();
}

void PaginaBande::Tasto_Click()
{
    Intestazioni(griglia_);
    // The cursor starts on zone 1's first row before the grid shows.
    griglia_->Cella(1, 1);
    Colloco(griglia_, tasto_, false);
    griglia_->setFocus();
}

void PaginaBande::TastoDef_Click()
{
    Intestazioni(grigliaDef_);
    Colloco(grigliaDef_, tastoDef_, true);
}

void PaginaBande::Incateno(int riga, int colonna)
{
    // A band's upper limit is the next band's lower limit.
    const QString testo = griglia_->Testo(riga, colonna);
    // Leaving row 2 of zone 2 with 3000 sets row 1 of zone 3 to 3000; zone 1's row 1 and zone 4's
    // row 2 have no neighbour to update.
    if (riga == 1 && colonna > 1)
        griglia_->ImpostoTesto(2, colonna - 1, testo);
    else if (riga == 2 && colonna < Zone)
        griglia_->ImpostoTesto(1, colonna + 1, testo);
}

void PaginaBande::NascondoTabelle()
{
    if (griglia_)
        griglia_->Nascondo();
    if (grigliaDef_)
        grigliaDef_->Nascondo();
}

bool PaginaBande::Esc()
{
    // False tells that no grid was open and the key was not taken.
    if (!griglia_ || (!griglia_->isVisible() && !grigliaDef_->isVisible()))
        return false;
    NascondoTabelle();
    return true;
}

QAbstractButton* PaginaBande::TastoFunzione(int tasto)
{
    if (tasto == Qt::Key_F6)
        return tasto_;
    if (tasto == Qt::Key_F7)
        return tastoDef_;
    return nullptr;
}

// ---- the opening read -------------------------------------------------------------------------

SequenzaTrame::Passo PaginaBande::Limiti(RigaTabella* tabella, int lato, bool mostra)
{
    // Side 1 reads the working values and any other side the stored ones; the request asks for 10.
    const QString richiesta = lato == 1 ? RichiestaLavoro(tabella[0][0], 10) : RichiestaSalvato(tabella[0][0], 10);
    return {richiesta, [this, tabella, lato, mostra](const QString& risposta) {
                GrigliaTabella* g = lato == 1 ? griglia_ : grigliaDef_;
                // p is the offset into the reply and moves only on column 0.
                int p = 0;
                for (int z = 0; z < Zone; ++z) {
                    for (int c : {0, 1}) {
                        Parametro& r = tabella[z][c];
                        // Zone z's upper limit reads at the offset of zone z + 1's lower limit, so
                        // four zones take five words.
                        r.ImpostoValore(lato, double(ValoreRisposta(risposta, p, r.NByte)));
                        // Column 1 is the next band's column 0: the same word.
                        if (c == 0)
                            p += r.NByte;
                        if (mostra)
                            g->ImpostoTesto(RigaColonna(c), z + 1, r.Dato[lato]);
                    }
                }
            }};
}

SequenzaTrame::Passo PaginaBande::ColonnaSalvata(RigaTabella* tabella, int colonna, bool mostra)
{
    // One column for the four zones, laid out in the reply zone after zone; the request asks for
    // 8.
    return {RichiestaSalvato(tabella[0][colonna], 8), [this, tabella, colonna, mostra](const QString& risposta) {
                int p = 0;
                for (int z = 0; z < Zone; ++z) {
                    Parametro& r = tabella[z][colonna];
                    const double grezzo = double(ValoreRisposta(risposta, p, r.NByte));
                    p += r.NByte;
                    const double v = colonna == 3 ? Colonna3(grezzo) : grezzo;
                    // Both sides take the stored value and its raw figure, so the working side
                    // starts equal to the stored one.
                    r.ImpostoValore(0, v, grezzo);
                    r.ImpostoValore(1, v, grezzo);
                    if (mostra) {
                        griglia_->ImpostoTesto(RigaColonna(colonna), z + 1, r.Dato[1]);
                        grigliaDef_->ImpostoTesto(RigaColonna(colonna), z + 1, r.Dato[0]);
                    }
                }
            }};
}

SequenzaTrame::Passo PaginaBande::Colonne45Salvate()
{
    // All four zones of column 4 come first, then all four of column 5.
    return {RichiestaSalvato(tabella_[0][4], 12), [this](const QString& risposta) {
                int p = 0;
                for (int c : {4, 5}) {
                    for (int z = 0; z < Zone; ++z) {
                        Parametro& r = tabella_[z][c];
                        const double grezzo = double(ValoreRisposta(risposta, p, r.NByte));
                        p += r.NByte;
                        if (c == 4) {
                            r.ImpostoValore(0, grezzo);
                            // Column 4's working side is a text copy of the stored one.
                            r.Dato[1] = r.Dato[0];
                        } else {
                            // Each side is inverted by its own pump type, so here the sides can
                            // differ.
                            r.ImpostoValore(0, Inverto(grezzo, TipoPompa(0)));
                            r.ImpostoValore(1, Inverto(grezzo, TipoPompa(1)));
                        }
                        // A grid without row 6 takes no column 4.
                        griglia_->ImpostoTesto(RigaColonna(c), z + 1, r.Dato[1]);
                        grigliaDef_->ImpostoTesto(RigaColonna(c), z + 1, r.Dato[0]);
                    }
                }
            }};
}

// ---- the check --------------------------------------------------------------------------------

int PaginaBande::UltimaRigaControllata() const
{
    // Rows the grid does not show are not checked.
    return griglia_->Righe() - 1;
}

PaginaMessaP::Esito PaginaBande::ControlloTabella(const QString& chiave)
{
    for (int z = 0; z < Zone; ++z) {
        for (int riga = 1; riga <= UltimaRigaControllata(); ++riga) {
            const int colonna = ColonnaRiga(riga);
            const Parametro& r = tabella_[z][colonna];
            const double v = ConvertoNumero(griglia_->Testo(riga, z + 1));
            const bool velocita = colonna == 3 && VelocitaInColonna3();
            // Speed values use VelocitaRifiutata; the others must lie inside LimiteMin and
            // LimiteMax, both bounds included.
            if (velocita ? limiti::VelocitaRifiutata(r, v) : v < r.LimiteMin || v > r.LimiteMax) {
                // The first refused cell, zone by zone and row by row, opens the working grid with
                // the cursor on it.
                Tasto_Click();
                griglia_->Cella(riga, z + 1);
                return {false, griglia_, chiave};
            }
        }
    }
    return {};
}

// ---- writing ----------------------------------------------------------------------------------

CodaScrittura PaginaBande::Modificati()
{
    // Modificati and Memorizzo take the grid, Memorizzo also storing; Iniziali and Ripristino both
    // send the stored values as an apply.
    return Coda(Fonte::Controlli, false);
}

CodaScrittura PaginaBande::Iniziali()
{
    return Coda(Fonte::Salvati, false);
}

CodaScrittura PaginaBande::Memorizzo()
{
    return Coda(Fonte::Controlli, true);
}

CodaScrittura PaginaBande::Ripristino()
{
    return Coda(Fonte::Salvati, false);
}

double PaginaBande::Valore(int zona, int colonna, Fonte fonte) const
{
    const int riga = RigaColonna(colonna);
    // A column the grid does not show goes out as stored.
    if (fonte == Fonte::Salvati || riga >= griglia_->Righe())
        return ConvertoNumero(tabella_[zona][colonna].Dato[0]);
    return ConvertoNumero(griglia_->Testo(riga, zona + 1));
}

std::vector<CodaScrittura::Voce> PaginaBande::Breakpoint(RigaTabella* tabella, Fonte fonte)
{
    std::vector<CodaScrittura::Voce> voci;
    // Zone 0's lower limit, then each zone's upper limit: five values, since the other lower
    // limits equal the upper limits before them. Their control numbers are 11 and 21 to 24 past
    // ControlloCelle.
    const double v = Valore(0, 0, fonte);
    voci.push_back({&tabella[0][0], v, v, ControlloCelle + 10 + 1});
    for (int z = 0; z < Zone; ++z) {
        const double u = Valore(z, 1, fonte);
        voci.push_back({&tabella[z][1], u, u, ControlloCelle + 20 + z + 1});
    }
    return voci;
}

void PaginaBande::CodaTabella(CodaScrittura& coda, Fonte fonte, bool memorizza)
{
    const auto limiti = Breakpoint(tabella_, fonte);
    // The limits go first as a W block and, when storing, also to the EEPROM marked as stored.
    coda.BloccoW(limiti);
    if (memorizza)
        coda.BloccoEEPROM(limiti, Aggiorna::Salvato);
    // The pump type for the inversion is read at index 2 for grid values and at index 0 for stored
    // ones.
    const int tipo = TipoPompa(fonte == Fonte::Controlli ? 2 : 0);
    auto voce = [&](int z, int c) -> CodaScrittura::Voce {
        const double v = Valore(z, c, fonte);
        double grezzo = v;
        if (c == 3) {
            // An untouched value goes back as it came, not rebuilt from its rounded figure.
            grezzo = tabella_[z][c].GrezzoDi(fonte == Fonte::Salvati ? 0 : 1, v).value_or(Colonna3(v));
        } else if (c == 5 && v <= 255) {
            // A value past its byte stays as typed, so the width check refuses it instead
            // of the inversion turning it into another byte.
            grezzo = Inverto(v, tipo);
        }
        // The control number is 10 times the grid row plus the zone number: column 5 of zone 3
        // shows on row 4, giving ControlloCelle + 43.
        return {&tabella_[z][c], grezzo, v, ControlloCelle + 10 * RigaColonna(c) + z + 1};
    };
    // Columns 2 to 5 live in the EEPROM only: an apply writes them there too.
    const Aggiorna aggiorna = memorizza ? Aggiorna::Salvato : Aggiorna::Lavoro;
    // Three EEPROM blocks in order: column 2, column 3, then columns 4 and 5 together, each zone
    // after zone, the layout Colonne45Salvate reads back.
    for (const std::vector<int>& colonne : std::vector<std::vector<int>>{{2}, {3}, {4, 5}}) {
        std::vector<CodaScrittura::Voce> voci;
        for (int c : colonne)
            for (int z = 0; z < Zone; ++z)
                voci.push_back(voce(z, c));
        coda.BloccoEEPROM(voci, aggiorna);
    }
}

void PaginaBande::ZonaViva(CodaScrittura& coda, Fonte fonte)
{
    // Without a Giri function or with text that is not a number, nothing is written.
    const QString giri = ctx_.Giri ? ctx_.Giri() : QString();
    if (!isNumber(giri))
        return;
    const double s = ConvertoNumero(giri);
    for (int z = 0; z < Zone; ++z) {
        // The lower bound is the band's own row 1, also where it differs from the row above.
        const double basso = fonte == Fonte::Controlli ? ConvertoNumero(griglia_->Testo(1, z + 1))
                                                       : ConvertoNumero(tabella_[z][0].Dato[0]);
        // Both bounds are included and the first zone that matches wins, so a speed on a shared
        // limit picks the lower zone.
        if (basso <= s && s <= Valore(z, 1, fonte)) {
            // The write takes the width of that zone's column 2 record.
            zonaViva_.NByte = tabella_[z][2].NByte;
            const double v = Valore(z, 2, fonte);
            // Control -1 ties the value to no grid cell.
            coda.W({&zonaViva_, v, v, -1});
            return;
        }
    }
}

// ---- the leave check --------------------------------------------------------------------------

bool PaginaBande::TabellaDiversaDaSalvata(bool colonna4) const
{
    // Numbers are compared, not texts, so the same value written differently counts as equal;
    // column 4 is compared only when asked.
    for (int z = 0; z < Zone; ++z)
        for (int c : {0, 1, 2, 5, 3, 4})
            if ((c != 4 || colonna4) &&
                ConvertoNumero(tabella_[z][c].Dato[1]) != ConvertoNumero(tabella_[z][c].Dato[0]))
                return true;
    return false;
}

bool PaginaBande::TabellaNonApplicata() const
{
    // Only rows the grid shows are compared with the working side.
    for (int z = 0; z < Zone; ++z)
        for (int riga = 1; riga < griglia_->Righe(); ++riga)
            if (ConvertoNumero(griglia_->Testo(riga, z + 1)) !=
                ConvertoNumero(tabella_[z][ColonnaRiga(riga)].Dato[1]))
                return true;
    return false;
}

// ---- acknowledgements -------------------------------------------------------------------------

void PaginaBande::ConfermataTabella(const TramaScrittura& trama)
{
    // Side 1 for working writes, 0 for stored; any other kind of update is ignored.
    const int dato = trama.aggiorna == Aggiorna::Lavoro ? 1 : trama.aggiorna == Aggiorna::Salvato ? 0 : -1;
    if (dato < 0)
        return;
    for (const ValoreTrasmesso& v : trama.valori) {
        const Posizione pos = Cerco(ctx_.memoria, v.record);
        if (!pos.tabella)
            continue;
        // An acknowledged upper limit also becomes the next zone's lower limit on the same side;
        // the last zone has none.
        if (pos.colonna == 1 && pos.zona + 1 < Zone)
            pos.tabella[pos.zona + 1][0].Dato[dato] = v.testo;
        // A stored write of column 2 or later also sets the working side.
        if (dato == 0 && pos.colonna >= 2)
            v.record->ImpostoTesto(1, v.testo, v.grezzo);
        // The stored grid shows only this page's own table and only the stored side.
        if (dato != 0 || pos.tabella != tabella_)
            continue;
        grigliaDef_->ImpostoTesto(RigaColonna(pos.colonna), pos.zona + 1, v.testo);
        // The upper limit is mirrored into row 1 of the next zone's column, as Incateno does on
        // the working grid.
        if (pos.colonna == 1 && pos.zona + 1 < Zone)
            grigliaDef_->ImpostoTesto(1, pos.zona + 2, v.testo);
    }
}

} // namespace torvex
