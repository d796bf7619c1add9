#pragma once
// The program's own modal message box (window "Messaggio"): it takes the calling
// convention of the system box (button set + icon added into one code, answers 1 to 7),
// places itself on a 3 x 3 grid over the main window and takes its button captions from
// the language file (section "TASTI").
#include <QList>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace torvex {

class ProgramSettings;

// Answer codes, as the system message box gives them.
enum RispostaCodice : int {
    RispostaNessuna = 0,
    RispostaOK = 1,
    RispostaAnnulla = 2,
    RispostaInterrompi = 3,
    RispostaRiprova = 4,
    RispostaIgnora = 5,
    RispostaSi = 6,
    RispostaNo = 7,
};

// Button-set codes (low four bits) and icon codes (next four bits).
enum PulsantiCodice : int {
    PulsantiOK = 0,
    PulsantiOKAnnulla = 1,
    PulsantiInterrompiRiprovaIgnora = 2,
    PulsantiSiNoAnnulla = 3,
    PulsantiSiNo = 4,
    PulsantiRiprovaAnnulla = 5,
    IconaStop = 16,
    IconaDomanda = 32,
    IconaEsclamazione = 48,
    IconaInformazione = 64,
    // Added to a question whose No throws the installer's work away ("Save the changes?"):
    // Esc or the box's close box then answers nothing (RispostaNessuna), so the caller keeps
    // the work, as for a Cancel. A close made by the program itself still answers No.
    ChiusuraSenzaRisposta = 256,
};

// Layout of the box, in twips (1440 to the inch, 15 to a pixel at 96 dpi).
namespace messaggio {
constexpr int TwipsPerPixel = 15;
constexpr int LarghezzaClient = 4965; // client area width
constexpr int AltezzaClient = 2145;   // client area height
constexpr int LarghezzaTasto = 1095;
constexpr int AltezzaTasto = 375;
constexpr int DistanzaTastiDalFondo = 1000; // button top = outer height - this

// The answer codes of the buttons of a set, left to right; empty for the unused sets 6 to 15.
QList<int> tastiDelSet(int pulsanti);
// The icon code (16, 32, 48 or 64) carried by a button code, or 0 for none.
int iconaDelCodice(int pulsanti);
// objectName of the button that gives an answer code ("TastoOK" ... "TastoNo").
QString nomeTasto(int risposta);
// Left edge (in the box's own coordinates) of the k-th of n buttons (k from 1) in a box
// `larghezza` wide: k x width / (n + 1) - button width / 2. Any unit, as long as both agree.
int sinistraTasto(int k, int n, int larghezza, int larghezzaTasto);
// Top-left corner of a box of outer size `box` at grid position 0..8 over a main window of
// outer size `finestra`, measured from the screen's origin (the main window's own position is
// not added). Empty for positions above 8 (the window system places the box).
std::optional<QPoint> posizioneSullaGriglia(int posizione, QSize finestra, QSize box);
// The same corner on a desktop of several monitors: measured from the top-left corner of the
// screen `schermo` the main window is on rather than from the desktop's, and never above or
// left of that screen's free area `libero`.
std::optional<QPoint> posizioneSulloSchermo(int posizione, QSize finestra, QSize box, QRect schermo, QRect libero);
// The answer of a box closed by its frame: Cancel when the set has it, else No, else its only
// button; sets without such a button (Abort/Retry/Ignore) answer Abort, sets without buttons 0.
// With ChiusuraSenzaRisposta, 0.
int rispostaChiusura(int pulsanti);
} // namespace messaggio

// A box that only tells something (OK is its one answer) stays open when the program closes
// its working windows on a lost link or a new connection: the installer has not read it yet,
// and closing it answers nothing anyone waits for. A question is closed, as its window is.
void SegnoSoloAvviso(QWidget& box);
bool SoloAvviso(const QWidget* w);

class MessageBox {
public:
    // A stand-in for the modal window (tests, batch runs): gets the same arguments and returns
    // the answer; while set, no window is shown.
    using Sostituto = std::function<int(const QString& testo, int pulsanti, const QString& titolo, int posizione)>;

    explicit MessageBox(const ProgramSettings& settings);
    ~MessageBox();
    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;

    // True while the link engine handles a reply, a live frame or a time-out. A modal box
    // raised there would hold the engine's own tick: no reply or live frame is handled, and
    // no time-out fires, until the installer answers. Unset: never.
    std::function<bool()> insideLinkStep;
    // Inside a link step, runs show from an event of its own once the step has returned, and
    // true; elsewhere false, with nothing run. A box whose one answer is OK (a notice) goes
    // this way by itself; a question, whose answer the caller waits for, stays modal.
    bool showLater(std::function<void()> show);

    // The window the grid is measured on and the box's parent; may be null (then the box
    // centres on the screen). Held weakly.
    void setMainWindow(QWidget* mainWindow);
    QWidget* mainWindow() const { return mainWindow_; }
    void setSostituto(Sostituto s) { sostituto_ = std::move(s); }

    // Shows the box modally (timers keep running) and returns the answer 1..7; also stored in
    // RispostaMessaggio. Closing the box by its frame or Esc gives rispostaChiusura(pulsanti).
    // A notice raised inside a link step is shown once the step has returned (showLater); the
    // call answers OK at once.
    int MostroMessaggio(const QString& testo, int pulsanti, const QString& titolo, int posizione);
    // The program's usual box: testo under the title ("ERRORI", "TITOLO_2"), at the centre of
    // the main window, with TestoMessaggio and TitoloMessaggio filled. Returns the answer.
    int showNotice(const QString& testo, int pulsanti);

    // Code of the button last pressed (reset before every box).
    int RispostaMessaggio = RispostaNessuna;
    // Text and title that callers fill before a call, as the rest of the program expects.
    QString TestoMessaggio;
    QString TitoloMessaggio;

private:
    // The box itself, modal, whatever runs.
    int Mostro(const QString& testo, int pulsanti, const QString& titolo, int posizione);

    const ProgramSettings& settings_;
    QPointer<QWidget> mainWindow_;
    Sostituto sostituto_;
    // The context of the boxes shown later: they go with this object.
    std::unique_ptr<QObject> differiti_;
};

} // namespace torvex
