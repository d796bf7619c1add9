#pragma once
// What the transients page (5) and the releases page (6) share: a table of four engine-speed
// bands, six values a band, shown transposed in a pair of pop-up grids (working TransitT,
// stored TransitTDef): grid column r + 1 is band r, grid rows 1 to 6 its columns 0, 1, 2, 5,
// 3, 4. Columns 0 and 1 are the band's speed limits; a band's upper limit is the next band's
// lower one (one word in the unit), so the unit holds five breakpoints and only they have a
// working-memory copy. Here: the grids and their editing, the table's part of the opening
// read, of the check and of the write queues, and the frame that hands the unit the
// column-2 value of the band the engine is running in.
#include "model/Parametro.h"
#include "tuning/PaginaMessaP.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

namespace torvex {

class GrigliaTabella;

class PaginaBande : public PaginaMessaP {
public:
    PaginaBande(ContestoPagina& contesto, int funzione, RigaTabella* tabella, const char* prefissoTabella,
                int indirizzoZonaViva);
    ~PaginaBande() override;

    // The four write queues, built by the page from its controls or its stored values.
    CodaScrittura Modificati() override;
    CodaScrittura Iniziali() override;
    CodaScrittura Memorizzo() override;
    // Everything an apply may have written, the EEPROM included, goes back.
    CodaScrittura Ripristino() override;

    bool Esc() override;
    void NascondoTabelle() override;
    QAbstractButton* TastoFunzione(int tasto) override;

    // The table buttons (F6, F7): headings written, the grid shown over the page; the
    // working one takes the focus on its first cell.
    void Tasto_Click();
    void TastoDef_Click();

    GrigliaTabella* TransitT() const { return griglia_; }
    GrigliaTabella* TransitTDef() const { return grigliaDef_; }

    // The table column a grid row (1 to 6) shows, and back.
    static int ColonnaRiga(int riga);
    static int RigaColonna(int colonna);

protected:
    enum class Fonte { Controlli, Salvati };

    // The grids and the two buttons inside `cornice`; `righe` rows including the headings.
    void CostruiscoTabella(QWidget* cornice, int righe, QPushButton* tasto, QPushButton* tastoDef);
    // The height an open table takes on the page.
    int AltezzaTabella() const;
    // Both value texts of every record of the table blanked.
    void SvuotoTabella();

    virtual CodaScrittura Coda(Fonte fonte, bool memorizza) = 0;

    // The table's requests of the opening read. The five limit words into value text
    // `lato` (0 stored, 1 working); `mostra`: the replies fill the grids.
    SequenzaTrame::Passo Limiti(RigaTabella* tabella, int lato, bool mostra);
    // A column only the EEPROM holds (2 or 3): stored value, and the same as working value.
    SequenzaTrame::Passo ColonnaSalvata(RigaTabella* tabella, int colonna, bool mostra);
    // Columns 4 and 5 in one request.
    SequenzaTrame::Passo Colonne45Salvate();

    // Column 3 is a control speed, shown through the frequency conversion (limiti::VelocitaControllo).
    virtual bool VelocitaInColonna3() const { return false; }
    // Shown value <-> unit value of column 3 (an involution) and of column 5, whose
    // inversion depends on the pump type (0 inverts): `lato` 0 stored, 1 working, 2 the page.
    double Colonna3(double x) const;
    virtual int TipoPompa(int /*lato*/) const { return 0; }
    static double Inverto(double x, int tipoPompa);

    // The table rows the check tests (1 to this).
    virtual int UltimaRigaControllata() const;
    // The first cell out of its record's range: the table opened on it.
    Esito ControlloTabella(const QString& chiave);

    // The table frames of a write: the breakpoints to the working memory (and with
    // `memorizza` to the EEPROM), columns 2, 3, then 4 and 5 to the EEPROM.
    void CodaTabella(CodaScrittura& coda, Fonte fonte, bool memorizza);
    // The five breakpoints of a write, as voices of `tabella`'s records with the values of
    // this page's table.
    std::vector<CodaScrittura::Voce> Breakpoint(RigaTabella* tabella, Fonte fonte);
    // The frame of the band holding the current engine speed; none when the speed is not a
    // number or no band holds it.
    void ZonaViva(CodaScrittura& coda, Fonte fonte);
    // The value of band `zona`, column `colonna`, as shown: from the grid or stored.
    double Valore(int zona, int colonna, Fonte fonte) const;

    // The table's share of the leave check.
    bool TabellaDiversaDaSalvata(bool colonna4) const;
    bool TabellaNonApplicata() const;

    // What an acknowledged frame records beyond its own values: a breakpoint is also the
    // next band's lower limit; a stored column that only the EEPROM holds is also the
    // working value; a store shows the stored values in TransitTDef.
    void ConfermataTabella(const TramaScrittura& trama);

    QString Testo(const char* sezione, const QString& chiave) const;

    RigaTabella* const tabella_;
    const char* const prefisso_;
    QWidget* cornice_ = nullptr;
    GrigliaTabella* griglia_ = nullptr;
    GrigliaTabella* grigliaDef_ = nullptr;
    QPushButton* tasto_ = nullptr;
    QPushButton* tastoDef_ = nullptr;

private:
    void Intestazioni(GrigliaTabella* g) const;
    void Colloco(GrigliaTabella* g, const QPushButton* tasto, bool destra);
    static int Larghezza(const GrigliaTabella* g);
    Parametro* RecordCella(int riga, int colonna) const;
    void Incateno(int riga, int colonna);

    // The band's live value has no record: this one carries its address and length.
    Parametro zonaViva_;
};

// Control numbers of the table cells in the write voices: 100 + 10 * grid row + grid column.
inline constexpr int ControlloCelle = 100;

} // namespace torvex
