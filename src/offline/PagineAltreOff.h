#pragma once
// The offline editor's pages past the first seven: control frequency, stoichiometry, the
// three self-adaptation pages with their speed bars, the seven settings pages with the
// tank gauge, the base map and the unit identification. The set builds their controls,
// fills them from an image, checks them before a save, tells whether they changed and
// patches what was edited into the image.
#include "model/ImageFile.h"
#include "model/LimitiSoglie.h"
#include "model/Parametro.h"
#include "settings/Pagine.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

namespace torvex {

class VisOff;
struct ContestoOff;
struct PagineOff;

namespace offline {

// ---- plain rules ------------------------------------------------------------------------

// A number in `formato` (a whole number by default) right-aligned in a box of `lunghezza`
// characters (the last characters are kept when longer), halves away from zero.
QString Allineato(double valore, int lunghezza, const QString& formato = QStringLiteral("#0"));

// The settings rules' options for the card the editor holds: its input scale and edition.
impostazioni::Opzioni OpzioniImposta(const ContestoOff& ctx);

// A rich-lambda cell as it is kept: rounded half to even, held within 5 to 210.
int CellaLambda(double valore);

// The five middle rows (2 to 6) of a base-map column filled by equal steps from row 1 to
// row 7; each value held within 5 to 210 and carried on unrounded.
std::array<double, 5> Distribuisco(double riga1, double riga7);

// What the identification page shows of an image.
struct Identificazione {
    std::array<QString, 6> InfCentra; // serial, batch, product code, information, test section, identifier
    std::array<QString, 5> DatiCentr; // make, model, vehicle type, EEPROM version, sensor type
};
Identificazione DecodificoIdentificazione(const ImmagineEEPROM& immagine);

// The tank gauge of the offline page: the bar's ends in twips, the top of a marker for a
// level and the level of a marker top.
inline constexpr double BarraSY1 = 3000;
inline constexpr double BarraSY2 = 4965;
float TopLivelloOff(double livello, bool risoluzione10Bit);
double LivelloTopOff(float top, bool risoluzione10Bit);

// ---- the page set -----------------------------------------------------------------------

class PagineAltreOff : public QObject {
    Q_OBJECT
public:
    PagineAltreOff(VisOff& finestra, ContestoOff& contesto, PagineOff& pagine);

    // The rich-lambda and MAP cells of the base-map page, with their loaded values.
    std::array<Parametro, 8> CelleMAPV;
    std::array<Parametro, 128> CelleLambdaRicco;

    // The handlers of the speed bars (also run by the bars' own signal on a real change).
    void VeloAuto_Change(int p);
    void VeloAutoE_Change(int p);
    void VeloAutoM_Change(int p);

    // A value box getting and losing the focus (the window's focus events call them too).
    void Entro(QLineEdit* casella);
    void Lascio(QLineEdit* casella);
    // A key typed into a value box; false when the key is discarded.
    bool Tasto(QLineEdit* casella, int tasto, const QString& testo);

    void Distribuisci_Click();
    // One mouse move over tank marker k with the pointer at (x, y) twips from its corner.
    void Livello_MouseMove(int k, int pulsanti, float x, float y);
    float TopMarcatore(int k) const { return tops_[size_t(k)]; }

    bool Controllo(int pagina);
    bool Cambiato(int pagina);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    struct Casella {
        int Lunghezza = LunghezzaDato;
        std::function<double()> Caricato; // the loaded number the change mark compares with
        enum Tipo { Numero, Lambda, Serbatoio, Ident } Genere = Numero;
        int Indice = 0;
        QString Formato = QStringLiteral("#0"); // the record's: a time kept in half seconds shows its half
        const Parametro* Record = nullptr;      // the record the box writes
    };
    // What a character typed or pasted into a box of kind c puts there (null: nothing).
    static QChar Ammesso(const Casella& c, QChar ch);
    // A box registered in caselle_ gets its focus and key handling and the editing keys.
    void Sorveglio(QLineEdit* box);

    QString Testo(const char* sezione, const QString& chiave) const;
    QString TestoVelocita(int p) const;
    QLineEdit* Box(const QString& nome, int i) const;
    QLabel* Etichetta(const QString& nome, int i) const;
    QComboBox* Lista(const char* nome) const;
    void Riga(int pagina, int riga, const QString& didascalia, QWidget* valore, QLabel* unita);
    QLineEdit* NuovaCasella(int pagina, const QString& nome, int i, int lunghezza, Casella regola);
    QLabel* NuovaEtichetta(int pagina, const QString& nome, int i, const QString& testo = {});
    void Mostro(QWidget* w, bool si) const;

    void CreoPagineMessaP();
    void CreoPagineImposta();
    void CreoMappaBase();
    void CreoIdentificazione();
    void CollegoGemelli();

    void LayoutAuto(int p);
    void LayoutAutoE(int p);
    void LayoutAutoM(int p);
    void LayoutCommu(int indice);
    void LayoutConfR(int indice);

    bool DecodificoMessaP(const ImmagineEEPROM& immagine);
    bool DecodificoImposta(const ImmagineEEPROM& immagine);
    bool ScrivoMessaP(ImmagineEEPROM& immagine);
    bool ScrivoImposta(ImmagineEEPROM& immagine);
    // A base-map load row in mbar -> the sensor's reading through the image's calibration;
    // infinite (which no field takes) for a pressure it cannot read, never clipped.
    double GrezzoMAPV(double mbar) const;
    // Load row r typed into while it shows its loaded reading at the page's floor
    // (MapShownAtFloor): that figure is not the reading's pressure, so the figure typed is saved
    // as its own reading even when it is the figure loaded. An untouched row keeps its bytes.
    bool RigaRidigitata(int r) const;
    // The emulation pairs a save writes (first record, first time, second time).
    std::vector<std::tuple<int, double, double>> CoppieEmu() const;

    bool Fallisco(int pagina, QWidget* fuoco, const QString& chiave);
    // A settings page's controls as the settings rules read them, with the control of each
    // record in record order.
    impostazioni::ValoriPagina ValoriImposta(int pagina, QList<QWidget*>& controlli) const;
    void PiazzoMarcatore(int k, double livello);
    // The tank page: the rest of leaving level box i (its text reformatted to `mostrato`), the
    // seven levels as the settings rules read them, and each level's tip from the levels beside it.
    void LascioSerbatoio(QLineEdit* casella, int i, double mostrato);
    impostazioni::ValoriPagina ValoriSerbatoio() const;
    void PunteSerbatoio();
    // The base map's ranges: rpm breakpoint k given every breakpoint's figure and the over-rev
    // release's box; every rpm box's tip from them.
    limiti::Campo CampoGiri(int k) const;
    void PunteGiri();
    // The base map's rpm boxes and cells and the over-rev release's box, looked up once: the
    // tips move with every figure typed into an rpm box or the release, and the check reads all.
    std::array<QLineEdit*, 16> giri_{};
    std::array<QLineEdit*, 128> lambdaRicco_{};
    QPointer<QLineEdit> rilascio_;

    VisOff& w_;
    ContestoOff& ctx_;
    std::map<QObject*, Casella> caselle_;
    QScrollBar* veloAuto_ = nullptr;
    QScrollBar* veloAutoE_ = nullptr;
    QScrollBar* veloAutoM_ = nullptr;
    QGroupBox* boxC_ = nullptr;
    QWidget* indicatore_ = nullptr;
    std::array<QWidget*, 5> marcatori_{};
    std::array<float, 5> tops_{};
    QString valSerbPrecedente_;
};

// Builds the pages of the set on the window and adds their steps, checks, change tests and
// patches to its lists. The set belongs to the window.
PagineAltreOff* InstalloPagineAltre(VisOff& finestra, ContestoOff& contesto, PagineOff& pagine);

} // namespace offline
} // namespace torvex
