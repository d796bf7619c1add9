#pragma once
// The main window: menus, toolbar "MenuPrincipale", status bar "StatoProg" with the panel
// "VisReg", the link lamps, the MDI area that holds the graph window, and the dispatch
// timer "Elaborazione". Also the shared routines that put the program back into a known
// state (ChiudoFinestre, RipristinoDopoTimeOut) and the enabling of the commands.
//
// Menu items are QActions named after their menu array and index ("MainMenu_3",
// "MenuImp_16"); an item that owns a submenu is its QMenu's menuAction(). Toolbar buttons are
// QActions named after their key ("Apri_File" ... "Esci").
#include "core/WindowFocus.h"
#include "core/WindowTitles.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace torvex {

struct AppContext;
struct AvvisoArchivio;

class Torvex : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window with its built-in captions, as it stands before start-up translates
    // it, and takes over the context's hooks that need it (message-box placement, link reset).
    explicit Torvex(AppContext& ctx);
    ~Torvex() override;

    // The start-up sequence. False when the program must end at once (a second instance);
    // the window must then not be shown.
    bool MDIForm_Load();

    // Edition flags, caption, menu captions and states, toolbar tooltips and states.
    void ImpostoTestiMenu();
    // The whole command set on (true) or off (false), for the edition and the recording state.
    void AbilitoComandi(bool stato);
    // The reduced set for a connected unit that is not programmed.
    void AbilitoComandiRidotti();
    // The end of a calibration run of an unprogrammed unit when no new connection is asked
    // (also after reading such a unit that asks for no run): this window enabled, working
    // windows closed, the reduced command set, AttesaRiconnessione cleared, the watchdog
    // stopped (the next live frame starts it again), the graph window enabled with the focus.
    void FineAcquisizione();
    // A programmed unit was read: every item of the EEPROM menu enabled.
    void AbilitoMenuEEPROM();
    // EN edition, unit not programmed, after AbilitoComandi(false): the EEPROM menu with its
    // programming item alone, the firmware, utility, configuration and exit menus, and the
    // buttons "EEprom_Prog", "Programma", "Utilita", "Configurazione".
    void AbilitoComandiEN();
    // The toolbar command of a key (matched regardless of case); the entry through which
    // menus and other windows run toolbar commands.
    void MenuPrincipale_ButtonClick(const QString& chiave);
    // The first step of every command that works on the unit's memory as a read decoded it
    // (the tuning and settings pages, the calibrations, the base-map acquisition, the
    // history, the EEPROM set-up): each address, length and conversion such a command uses,
    // or the unit's identity, comes from that memory. Until a read has been decoded it beeps,
    // says that no unit has been read and answers true; the caller then sends and opens
    // nothing.
    bool RifiutoSenzaLettura();

    // Ends the charts and the recording, then closes every window but this one and "Grafici".
    // The warnings the closed windows held (AvvisoFinestra.h) are then shown in one box here.
    void ChiudoFinestre();
    // The reset after a lost link (the watchdog's expiry).
    void RipristinoDopoTimeOut();
    // One dispatch tick: one received frame, then graphs and lamps.
    void Elaborazione_Timer();

    // The common steps of a command that opens a working window: caption set (when not
    // empty), shown modally while the timers keep running, focus back to this window.
    // Returns the dialog's result.
    int AproFinestraModale(QDialog& finestra, const QString& didascalia);
    // Menu caption rule: trimmed parent caption, " - ", trimmed item caption, "&" removed.
    static QString DidascaliaMenu(const QAction* padre, const QAction* voce);
    // The toolbar button of a key (regardless of case), or null.
    QAction* Pulsante(const QString& chiave) const;
    // The graph window, once start-up has opened it.
    QWidget* Grafici() const { return grafici_; }
    // Text of the status panel "VisReg".
    void MostroStatoRegistrazione(const QString& testo);
    // The recording commands: start (button "Apri_File", MenuDati(0)) and stop (button
    // "Chiudi_File", MenuDati(1)) enabled as given.
    void AbilitoRegistrazione(bool avvio, bool fine);

    QTimer Elaborazione; // 100 ms dispatch tick, started by start-up

    // Menu arrays, indexed as the program has always numbered them.
    QList<QAction*> MainMenu, MenuDati, MenuEEPROM, MenuProg, MenuFlash, MenuPunto, MenuAutoA, MenuAutoA1,
        MenuStorico, MenuUtil, MenuSEE, MenuREE, MenuSD, MenuRD, MenuSM, MenuRM, MenuConf, MenuImp;
    // Toolbar buttons in order, separators included; the last two are a separator and "Esci".
    QList<QAction*> Pulsanti;

    // The windows that toolbar commands open, by key in upper case: "APRI_FILE" (Memorf),
    // "EEPROM_FILE" (Infile), "OFFLINE" (VisOff), "EEPROM_SETUP" (InEEPROM), "ANOMALIE"
    // (Anomalie). Each gets the caption (the button's tooltip without "&") and opens its
    // window, as a rule through AproFinestraModale. Filled by the menu handlers.
    std::map<QString, std::function<void(const QString& didascalia)>> FinestreComandi;

    QToolBar* MenuPrincipale = nullptr;
    QLabel* VisReg = nullptr;
    QWidget* RxOK = nullptr; // link lamps: background colour of their palette's Window role
    QWidget* RxKO = nullptr;
    QMdiArea* Area = nullptr;

protected:
    // Closing the window (MDIForm_QueryUnload): ChiusuraProgramma set, then the program ends.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreoMenu();
    void CreoBarraStrumenti();
    void CreoBarraStato();
    void AproGrafici();
    void ImpostoVoci(QList<QAction*>& voci, const QString& prefisso);
    void ImpostoSuggerimento(const QString& chiave, const QAction* primo, const QAction* secondo = nullptr);
    void MostroPopup(QMenu* menu, QAction* pulsante);
    void FermoRegistrazione();
    void AggiornoLampade();
    void MostroAvvisoArchivio(const AvvisoArchivio& avviso);

    AppContext& ctx_;
    QPointer<QWidget> grafici_;
    LarghezzaTitoli larghezzaTitoli_; // every window of the program wide enough for its title
    FuocoFinestre fuocoFinestre_;     // a window enabled again gives its controls the keys back
};

// Shows or hides a menu item or toolbar button: visible and enabled are set together.
void MostroVoce(QAction* voce, bool mostrata);

// The start-up: builds the main window, runs its start-up sequence, shows it and gives it
// the focus. Null when the start-up ended the program (second instance).
std::unique_ptr<Torvex> Main(AppContext& ctx);

} // namespace torvex
