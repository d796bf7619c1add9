#pragma once
// The installation settings window "Imposta": one of its seven pages (changeover, tank level,
// lambda emulation, full-load inhibition, LED function, base-map configuration, faults), read
// from the unit when it opens, edited, written into the unit's EEPROM (Applica 0 the edited
// values, Applica 1 the values read at opening, InMemor the pages' default values) and left
// with a question when something edited is not in the unit. The page rules live in
// settings/Pagine.h; this class only shows them.
//
// The window registers the continuations of its codes (85, 115, 116, 119) with the link for
// its life; destroyed while one of them is pending, it ends that operation.
#include "settings/Guidata.h"
#include "settings/Indicatore.h"
#include "settings/Pagine.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <QDate>

#include <array>
#include <functional>
#include <map>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace torvex {

class Link;
class MessageBox;
class ProgramSettings;
struct BaseMapCells;
struct MemoriaCentralina;
struct TabellaTarature;

class Imposta : public QDialog {
    Q_OBJECT
public:
    struct Servizi {
        const ProgramSettings& settings;
        Link& link;
        MemoriaCentralina& memoria;
        MessageBox& messaggi;
        impostazioni::Opzioni opzioni;
        // The raw 4-character text of the tank-level channel in the latest live sample.
        std::function<QString()> LetturaLivello;
    };

    // The window as a station of a first installation: pages 0 to 2 filled from the working
    // base map instead of the unit, Avanti and Annulla instead of the editing buttons.
    struct Guidata {
        QString Mappa;                          // the working base map
        const TabellaTarature* Tarature = nullptr;
        const BaseMapCells* Celle = nullptr;
        bool* DataValida = nullptr;             // the unit held a valid date; false once written
        std::function<QString(int pagina)> Didascalia;
        std::function<void()> AproPrimaAcq;     // the map is complete: the first acquisition
        std::function<void()> Annullo;          // the installation run ends
        std::function<QDate()> Oggi = [] { return QDate::currentDate(); };
    };

    // Builds the window on page `pagina` (FunzioneScelta) and starts its read (Form_Load);
    // with `guidata`, on page 0 of a first installation, reading nothing from the unit.
    Imposta(Servizi servizi, int pagina, QWidget* parent = nullptr, std::optional<Guidata> guidata = std::nullopt);
    ~Imposta() override;

    int FunzioneScelta() const { return pagina_; }

    // ---- controls, by their names
    QWidget* MP1(int pagina) const { return pannelli_.at(pagina); }
    QLabel* Segnalazione() const { return segnalazione_; }
    QPushButton* Applica(int indice) const { return applica_.at(indice); }
    QPushButton* InMemor() const { return inMemor_; }
    QPushButton* Esci() const { return esci_; }
    QPushButton* Avanti() const { return avanti_; }
    QPushButton* Annulla() const { return annulla_; }
    QPushButton* Acquisisci(int indice) const { return acquisisci_.at(indice); }
    // The box of record `record` of the page shown (null for a record shown by a list or by
    // nothing); the list of a list record.
    QLineEdit* Casella(int record) const;
    QComboBox* Lista(int record) const;
    QLabel* LabMP(int indice) const;
    QLabel* Umi(int indice) const;
    QLineEdit* AppoggioEmu() const { return appoggioEmu_; }
    QWidget* Livello(int indice) const { return marcatori_.at(indice); }
    // The Top of a level marker, in twips on the tank page.
    float TopLivello(int indice) const { return tops_.at(indice); }
    QTimer Lampeggio;

    // True when a control shows the changed-value colour (red background).
    static bool Rosso(const QWidget* controllo);

    // ---- the window's actions (also reached by their keys)
    void Applica_Click(int indice);
    void InMemor_Click();
    void Esci_Click();
    // The first installation's steps: the page checked and kept, the next page, or after the
    // last one the working base map written and the first acquisition opened; Annulla ends
    // the installation run.
    void Avanti_Click();
    void Annulla_Click();
    // The exit check: false once the window has closed, true when it stays open.
    bool VerificoUscita();
    // The window's keys (F2, F3, F4, F5, Esc); true when the key was the window's.
    bool Form_KeyDown(int tasto);
    void Acquisisci_Click(int indice);
    // A mouse move over level marker `indice`: buttons as a bit set (1 the left button
    // alone), x and y relative to the marker, in twips.
    void Livello_MouseMove(int indice, int pulsanti, float x, float y);
    // The page's controls read and checked; false, with the check's text and the offending
    // control focused, when the page may not be taken.
    bool PaginaValida();
    // The leaving rule of a box, as when it loses the focus.
    void Casella_LostFocus(int record);
    void Casella_GotFocus(int record);

protected:
    void closeEvent(QCloseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    // The exit question: true when the installer keeps the window open.
    bool Rimango();
    QWidget* CostruiscoGriglia(int pagina);
    QWidget* CostruiscoSerbatoio();
    QLineEdit* NuovaCasella(int pagina, int record, const QString& nome, QWidget* padre);
    QComboBox* NuovaLista(int pagina, int record, const QString& nome, QWidget* padre);
    QLabel* NuovaEtichetta(std::map<int, QLabel*>& array, const char* nome, int indice, QWidget* padre);
    void Testi();
    void PreparoPagina();
    // The guided fill of the page from the working base map; false when the map is unusable.
    bool RiempioDaMappa();
    void ErroreMappa();

    // Page values <-> controls.
    void LeggoControlli();
    void MostroRecord(int record);
    void ImpostoIndice(int record, int indice);
    void Lista_Click(int record);
    void TestRosso(int record);
    void CambioRigaCommutazione();
    void CambioRigaEmu();
    static void Colore(QWidget* controllo, bool rosso);

    // Tank page.
    void LasciaSerbatoio(int record);
    void PiazzoMarcatore(int k, double valore);
    // Moves marker k's widget to its Top.
    void MostroMarcatore(int k);
    void DerivoSoglie();

    // Link.
    void RispostaLettura(const QString& trama);
    void RispostaScrittura(const QString& trama);
    void TimeOutLettura();
    // No answer within the time-out: beep, the no-answer text, the window back.
    void SenzaRisposta();
    void AvvioScrittura(int codice, impostazioni::Sorgente sorgente);
    void FineOperazione();

    Servizi s_;
    int pagina_;
    std::optional<Guidata> guidata_;
    // Pages 0 and 1 of a first installation: the raw values of the boxes left as filled in.
    impostazioni::GrezziInvariati grezziGuidati_;
    impostazioni::ValoriPagina valori_;
    std::vector<impostazioni::TramaScrittura> trame_;
    QString testoPrecedente_;
    bool chiudendo_ = false;

    std::array<QWidget*, impostazioni::NumeroPagine> pannelli_{};
    std::array<std::array<QWidget*, impostazioni::MassimoRecord>, impostazioni::NumeroPagine> controlli_{};
    std::map<int, QLabel*> labMP_, umi_;
    std::array<QPushButton*, 2> applica_{}, acquisisci_{};
    QPushButton *inMemor_ = nullptr, *esci_ = nullptr, *avanti_ = nullptr, *annulla_ = nullptr;
    QLabel* segnalazione_ = nullptr;
    QLineEdit* appoggioEmu_ = nullptr;
    std::array<QWidget*, impostazioni::NumeroMarcatori> marcatori_{};
    std::array<float, impostazioni::NumeroMarcatori> tops_ = impostazioni::TopIniziale;
};

} // namespace torvex
