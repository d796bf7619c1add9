#pragma once
// One page of the tuning window. The window (MessaP) owns the frame, the buttons, the link
// operations and the leaving; a page supplies what is its own: its controls, its opening
// read with what each reply fills, its check, the write queues of the four operations,
// the two scans of the leave check, and what an acknowledged frame changes on the page.
// A new page is a new class and one line in CreoPagina.
#include "core/Edition.h"
#include "tuning/SequenzaTrame.h"
#include "tuning/TrameScrittura.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;

namespace torvex {

class InputResolution;
class ProgramSettings;
struct MemoriaCentralina;
struct TabellaTarature;

// What a page works on.
struct ContestoPagina {
    const ProgramSettings& settings;
    MemoriaCentralina& memoria;
    TabellaTarature& tarature;
    Edizione edizione;
    const InputResolution& risoluzione;
    // The live-data frame kind (long frames 1, short 0), for the pressure conversions.
    std::function<quint8()> TramaLunga;
    // The engine speed as the latest live-data sample shows it (empty: none).
    std::function<QString()> Giri = {};
};

// The pages (FunzioneScelta).
namespace pagina {
inline constexpr int Lambda = 0;
inline constexpr int CutOff = 1;
inline constexpr int Minimo = 2;
inline constexpr int PienoCarico = 3;
inline constexpr int FuoriGiri = 4;
inline constexpr int Transitori = 5;
inline constexpr int Rilasci = 6;
inline constexpr int FreqCtrl = 7;
inline constexpr int Stechiometria = 8;
inline constexpr int AutoA = 9;
inline constexpr int AutoAE = 10;
inline constexpr int AutoAM = 11;
} // namespace pagina

// The heading pair LabTxt of a page: (working column, stored column).
std::pair<int, int> IntestazioniPagina(int funzione);

class PaginaMessaP {
public:
    explicit PaginaMessaP(ContestoPagina& contesto, int funzione)
        : ctx_(contesto)
        , funzione_(funzione)
    {
    }
    virtual ~PaginaMessaP() = default;
    PaginaMessaP(const PaginaMessaP&) = delete;
    PaginaMessaP& operator=(const PaginaMessaP&) = delete;

    int Funzione() const { return funzione_; }

    // The page set-up: controls inside `cornice` (the page frame MP1), captions and units
    // from the language file, the two headings placed over their columns, both value
    // texts of every record of the page blanked.
    virtual void Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato) = 0;
    // The opening read, in queue order, each request with what its reply fills.
    virtual std::vector<SequenzaTrame::Passo> LetturaIniziale() = 0;
    // After the read's last reply (rpm tables). True starts the live poll LeggoTPS.
    virtual bool FineLettura() { return false; }
    // A tick of the live poll LeggoTPS with no operation pending: the poll's requests, each
    // with what its reply fills (none: nothing is sent).
    virtual std::vector<SequenzaTrame::Passo> LetturaTPS() { return {}; }

    // The page check: true when the page may be sent. On failure the control to focus and
    // the key of section "MessaP" to show.
    struct Esito {
        bool ok = true;
        QWidget* controllo = nullptr;
        QString chiave;
    };
    virtual Esito Controllo() = 0;
    // The check's message key and the control holding write value `controllo` (a value
    // too wide for its record is refused as the check refuses one out of range).
    virtual QString ChiaveControllo() const = 0;
    virtual QWidget* ControlloDi(int controllo) = 0;

    // The write queues: the edited values into the working memory (apply, code 100), the
    // stored values into it (code 101), the store (code 110), the restore on leaving (120).
    // Called after a passed check where there is one.
    virtual CodaScrittura Modificati() = 0;
    virtual CodaScrittura Iniziali() = 0;
    virtual CodaScrittura Memorizzo() = 0;
    virtual CodaScrittura Ripristino() = 0;

    // The two scans of the leave check: a working value differs from its stored one; a
    // control differs from its working value.
    virtual bool LavoroDiversoDaSalvato() = 0;
    virtual bool ModificatiNonApplicati() = 0;

    // A frame of a write operation was acknowledged (the model already holds what it carried).
    virtual void Confermata(const TramaScrittura& trama, int codice) = 0;
    // The end of a completed write operation (codes 100, 101, 110). True starts LeggoTPS.
    virtual bool FineScrittura(int /*codice*/) { return false; }

    // Esc: true when it only closed the page's tables or charts.
    virtual bool Esc() { return false; }
    // Hides the page's rpm tables and charts (apply, store, leaving, Esci's focus).
    virtual void NascondoTabelle() {}
    // The table buttons of F6 to F9 (Qt::Key_F6 ..); null when the page has none.
    virtual QAbstractButton* TastoFunzione(int /*tasto*/) { return nullptr; }

protected:
    ContestoPagina& ctx_;
    const int funzione_;
};

// The page for FunzioneScelta `funzione`; null for a page this program does not offer yet.
std::unique_ptr<PaginaMessaP> CreoPagina(int funzione, ContestoPagina& contesto);
bool PaginaDisponibile(int funzione);

} // namespace torvex
