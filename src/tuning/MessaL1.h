#pragma once
// The base-map tuning window "MessaL1": the unit's 16 x 8 base map with its rpm and MAP
// breakpoints. Opening it reads the map (code 164) with the window disabled; then a live
// tick marks the engine's operating point in yellow and shows five live values, and, when
// the unit's self-adaptation is on, the cells are re-read from the working memory one block
// of 16 at a time (code 167) while the window is in its view state. In the edit state the
// installer interpolates rows 2 to 6 of every column (F3) and stores the whole map (F5,
// code 161). A box stays red until every frame that writes it has been acknowledged.
#include "core/Edition.h"
#include "tuning/MappaBase.h"
#include "tuning/SequenzaTrame.h"

#include <QDialog>
#include <QPointer>
#include <QLineEdit>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;

namespace torvex {

class InputResolution;
class Link;
class ProgramSettings;
struct BaseMapCells;
struct MemoriaCentralina;
struct TabellaTarature;

namespace codice {
inline constexpr int MemorizzoMappaBase = 161;
inline constexpr int LetturaMappaBase = 164;
inline constexpr int RiletturaReset = 167;
} // namespace codice

struct ServiziMessaL1 {
    const ProgramSettings& settings;
    Link& link;
    MemoriaCentralina& memoria;
    TabellaTarature& tarature;
    BaseMapCells& celle;
    Edizione edizione;
    const InputResolution& risoluzione;
    // The latest live sample: raw text of a channel, and the lambda channel's raw format.
    std::function<QString(int canale)> grezzo;
    std::function<QString()> formatoLambda;
    // 1 when the live frames are the long ones (the MAP conversion depends on it).
    std::function<quint8()> tramaLunga;
};

// A box of the grid: an rpm or MAP breakpoint, or a cell. Digits, backspace and space
// (which empties it) are typed; Enter moves on. A cell is locked until typed into, and
// locked again when left, so a re-read never overwrites what is being typed.
class CasellaMappa : public QLineEdit {
    Q_OBJECT
public:
    enum class Tipo { Giri, MAPV, Cella };
    CasellaMappa(Tipo tipo, int indice, QWidget* parent = nullptr);

    Tipo TipoCasella() const { return tipo_; }
    int Indice() const { return indice_; }
    bool Bloccata() const { return isReadOnly(); }
    // One typed character: true when it is let through.
    bool Carattere(QChar c);
    void Entro();
    void Lascio();
    void LascioSeInModifica();
    bool InModifica() const { return inModifica_; }

    std::function<void(CasellaMappa*)> entrata;
    std::function<void(CasellaMappa*)> uscita;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    Tipo tipo_;
    int indice_;
    bool inModifica_ = false;
};

class MessaL1 : public QDialog {
    Q_OBJECT
public:
    explicit MessaL1(const ServiziMessaL1& servizi, QWidget* parent = nullptr);
    ~MessaL1() override;

    // Builds the window and starts the opening read. False when the read could not start
    // (another operation holds the link): the window is then not to be shown.
    bool Form_Load();

    CasellaMappa* Giri(int k) const { return giri_[size_t(k)]; }
    CasellaMappa* MAPV(int r) const { return mapv_[size_t(r)]; }
    CasellaMappa* LambdaRicco(int i) const { return celle_[size_t(i)]; }
    QLabel* DatiAuto(int i) const { return datiAuto_[size_t(i)]; }
    QLabel* Segnalazione() const { return segnalazione_; }
    QPushButton* Modifica(int i) const { return modifica_[i]; }
    QPushButton* Distribuisci() const { return distribuisci_; }
    QPushButton* Memorizza() const { return memorizza_; }
    QPushButton* Esci() const { return esci_; }
    int CellaEvidenziata() const { return cellaEvidenziata_; }
    int NumeroFrame() const { return numeroFrame_; }

    QTimer TVis;          // live values and operating point, 250 ms
    QTimer RileggoReset;  // re-read of one block of cells, 1500 ms
    void TVis_Timer();
    void RileggoReset_Timer();

    void Modifica_Click(int indice);
    void Distribuisci_Click();
    void Memorizza_Click();
    void Esci_Click();
    // F3, F5 and Esc, only without Shift, Ctrl or Alt.
    void Form_KeyDown(int tasto, Qt::KeyboardModifiers modificatori);

    // The store's check: the first box holding a figure it cannot store, with the key of the
    // text that says why ("MessaL1" section); no box when the map can be stored. Each box's tip
    // states the range this check holds it to.
    struct Rifiuto {
        CasellaMappa* casella = nullptr;
        QString chiave;
    };
    Rifiuto Controllo() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void Costruisco();
    std::vector<SequenzaTrame::Passo> LetturaIniziale();
    void Entrata(CasellaMappa* c);
    void Uscita(CasellaMappa* c);
    void Confermata(const TramaMappa& t);
    void Completata(int codice);
    // The window is disabled while its operation holds the link; the box being typed into
    // keeps its edit open and gets the focus back when the window is enabled again.
    void Occupo();
    void Libero();
    void Rifiutata(int codice);
    void Scaduta(int codice);
    void Premo(QPushButton* tasto, const std::function<void()>& azione);
    void ImpostoMappaGrezzo(int r, double grezzo);
    QString TestoLambda() const;
    CasellaMappa* Casella(CasellaMappa::Tipo tipo, int indice) const;
    // The ranges of the rpm breakpoint k (given every breakpoint's figure) and of the load rows.
    double RilascioFuoriGiri() const;
    limiti::Campo CampoGiri(int k) const;
    std::optional<std::pair<double, double>> CampoMAP() const;
    // Every box's tip from the ranges above.
    void Punte();
    // Load row r goes back as the reading it came with.
    bool ComeLetta(int r) const;

    const ServiziMessaL1 s_;
    SequenzaTrame sequenza_;
    std::array<CasellaMappa*, mappa::Colonne> giri_{};
    std::array<CasellaMappa*, mappa::Righe> mapv_{};
    std::array<CasellaMappa*, mappa::Celle> celle_{};
    std::array<QLabel*, 5> labAuto_{};
    std::array<QLabel*, 5> datiAuto_{};
    QLabel* segnalazione_ = nullptr;
    QPushButton* modifica_[2] = {};
    QPushButton* distribuisci_ = nullptr;
    QPushButton* memorizza_ = nullptr;
    QPushButton* esci_ = nullptr;

    double valoreIniziale_ = 0;
    int cellaEvidenziata_ = -1;
    int cellaCorrente_ = -1;
    int numeroFrame_ = 0;
    // Store: frames not yet acknowledged that write each box; a box turns white at zero.
    std::array<int, mappa::Colonne> giriInAttesa_{};
    std::array<int, mappa::Righe> mapvInAttesa_{};
    std::array<int, mappa::Celle> celleInAttesa_{};
    // The raw MAP breakpoints read and the figures they showed: a breakpoint still showing its
    // figure is stored as it came, not rebuilt from a rounded (or floored) pressure, unless it
    // was typed into while shown at the floor (Memorizza_Click).
    std::array<double, mappa::Righe> mapvGrezzo_{};
    std::array<QString, mappa::Righe> mapvLetto_{};
    bool chiusa_ = false;
    QPointer<CasellaMappa> sospesa_;
};

} // namespace torvex
