#pragma once
// The live tuning window "MessaP": one page of tuning parameters of the connected unit
// (FunzioneScelta). Opening it builds the frame and the page and reads the page's working
// and stored values (code 81) with the window disabled; the installer then edits the
// working values, applies them (F1), puts the stored values back (F2), stores the page in
// the unit's EEPROM (F5) and leaves (Esc, Esci, the close box) through the leave check,
// which asks before discarding edits and can restore the stored values (code 120).
//
// The window owns the link operations and the leaving; the page (PaginaMessaP) owns its
// controls and what its frames read and write.
#include "core/Edition.h"
#include "tuning/PaginaMessaP.h"
#include "tuning/SequenzaTrame.h"

#include <QDialog>
#include <QList>
#include <QTimer>
#include <memory>

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;

namespace torvex {

class InputResolution;
class Link;
class MessageBox;
class ProgramSettings;
struct MemoriaCentralina;
struct TabellaTarature;

struct ServiziMessaP {
    const ProgramSettings& settings;
    Link& link;
    MessageBox& messaggi;
    MemoriaCentralina& memoria;
    TabellaTarature& tarature;
    Edizione edizione;
    const InputResolution& risoluzione;
    std::function<quint8()> TramaLunga;
    std::function<QString()> Giri = {};  // the latest live sample's engine speed text
};

class MessaP : public QDialog {
    Q_OBJECT
public:
    // funzioneScelta: a page that PaginaDisponibile accepts.
    MessaP(const ServiziMessaP& servizi, int funzioneScelta, QWidget* parent = nullptr);
    ~MessaP() override;

    // The opening: frame, page, and the first frame of the opening read sent.
    void Form_Load();

    int FunzioneScelta() const { return funzione_; }
    PaginaMessaP* Pagina() const { return pagina_.get(); }
    QFrame* MP1() const { return mp1_; }
    QLabel* Segnalazione() const { return segnalazione_; }
    QLabel* LabTxt(int lato) const { return lato == 0 ? intestazioni_[0] : intestazioni_[1]; }
    QPushButton* Applica(int indice) const { return applica_[indice]; }
    QPushButton* InMemor() const { return inMemor_; }
    QPushButton* Esci() const { return esci_; }
    QTimer LeggoTPS;   // the live poll of the cut-off and idle pages, 3000 ms
    // A tick of LeggoTPS: the page's poll, when no operation is pending. The window stays enabled.
    void LeggoTPS_Timer();

    void Applica_Click(int indice);
    void InMemor_Click();
    void Esci_Click();
    // The leave check: true keeps the window open. It closes the window itself when
    // nothing needs asking, or starts the restore after which the window closes.
    bool VerificoUscita();
    // The close request; unloadMode 0 is the installer's close box. True cancels the close.
    bool Form_QueryUnload(int unloadMode);
    // The keyboard: F1, F2, F5 to F9 and Esc, only without Shift, Ctrl or Alt.
    void Form_KeyDown(int tasto, Qt::KeyboardModifiers modificatori);

    // True once the window has been closed (by leaving, by the restore, or by the program).
    bool Chiusa() const { return chiusa_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    enum class Uscita { Resta, Chiudi, Ripristino };
    Uscita EsitoUscita();
    // Runs the page check, then validates the queue; false shows the check's message.
    bool ControlloPagina(const std::function<CodaScrittura()>& coda, CodaScrittura& risultato);
    void Rifiuto(QWidget* controllo, const QString& chiave);
    // A queue holding a value its record cannot take: refused at the control that holds it.
    void Rifiuto(const CodaScrittura& coda);
    void Invio(int codice, const CodaScrittura& coda, bool eepromAParte);
    void Intestazioni(bool primaRossa);
    void Premo(QAbstractButton* tasto, const std::function<void()>& azione);
    void FineLettura();
    void FineScrittura(int codice);
    void Scaduta(int codice);
    // The live poll again, on a page that polls, once the installer is back on the page.
    void RiprendoLeggoTPS();
    void Chiudo();

    const ServiziMessaP s_;
    const int funzione_;
    ContestoPagina contesto_;
    std::unique_ptr<PaginaMessaP> pagina_;
    SequenzaTrame lettura_;
    SequenzaTrame scrittura_;
    SequenzaTrame poll_;
    QFrame* mp1_ = nullptr;
    QLabel* segnalazione_ = nullptr;
    QLabel* intestazioni_[2] = {};
    QPushButton* applica_[2] = {};
    QPushButton* inMemor_ = nullptr;
    QPushButton* esci_ = nullptr;
    bool chiusa_ = false;
    bool sondaggio_ = false;  // the page polls live values (its read started LeggoTPS)
    bool letta_ = false;      // the opening read came to its end
    // A store of this window got no answer: the unit may hold what was sent or what it held,
    // so the stored values the page shows are a belief, never to be sent back.
    bool salvatiIgnoti_ = false;
};

} // namespace torvex
