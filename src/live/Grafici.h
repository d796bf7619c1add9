#pragma once
// The graph window: the list of live channels with their values, the lamp box, the
// unit-mode button and the four chart panels. A thin view of `Live`, which holds the
// charts, the lamps and the captions; the main window keeps it open in its MDI area
// for the whole run.
//
// Close rule: refused while a chart shows a channel, unless the program is closing
// (Live::ChiusuraProgramma); otherwise closing it ends the program (hook EsciProgramma).
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace torvex {

class Live;
class ClickLabel;
class LampWidget;
class PictureWidget;

class Grafici : public QWidget {
    Q_OBJECT
public:
    explicit Grafici(Live& live, QWidget* parent = nullptr);
    ~Grafici() override;

    // One-shot layout timer (20 ms): re-applies the saved chart choices.
    QTimer Ridimensiono;
    void Ridimensiono_Timer();

    // The layout follows a resize only while this says the main window is maximised
    // (unset: always). AllineoPrincipale, when set, maximises the window inside the main
    // window and aligns the main window's logo and status bar.
    std::function<bool()> PrincipaleMassimizzata;
    std::function<void()> AllineoPrincipale;

    // Shows again what Live holds: captions, panels, pictures, lamps, buttons.
    void Aggiorno();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Pannello {
        QWidget* pannello = nullptr;
        QLabel* nome = nullptr;
        PictureWidget* scalaY = nullptr;
        PictureWidget* grafico = nullptr;
        PictureWidget* scalaX = nullptr;
    };
    void Dispongo();
    void AggiornoLampade();

    Live& live_;
    QFrame* boxDati_ = nullptr;
    std::array<QLabel*, 17> labMot_{};
    std::array<ClickLabel*, 17> datiMot_{};
    QWidget* boxCom_ = nullptr;
    int spazioDidascalie_ = 0; // the channel list's width left of the first chart, in pixels
    std::array<LampWidget*, 4> led_{};
    LampWidget* ledC_ = nullptr;
    QLabel* commu_ = nullptr;
    std::array<QPixmap, 4> commut_;
    int cellaCommu_ = -1; // the cell commu_ shows
    std::array<QPushButton*, 2> visualizzo_{};
    std::array<Pannello, 4> pannelli_{};
};

} // namespace torvex
