#pragma once
// The calibration window: its set-up page (the unit's sensors and the over-rev threshold)
// and its graph page (live panel, scrolling graph with reference lines, the calibrated
// values, the rpm calibration). The run control (Calibrazione) opens, prepares and closes
// it; the window forwards its buttons, keys and close requests to the run.
//
// Controls carry their names as objectName, arrays as "Name_i" ("Esci_2", "DatiAuto_0").
// The window has no parent: disabling the main window must not disable it. It deletes
// itself when closed.
#include "live/PictureSurface.h"

#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace torvex {

class Calibrazione;
class PictureWidget;

// A text box for a whole number typed by the installer: Space empties it, digits and the
// editing and moving keys pass, Enter moves on, other characters (and a paste of anything
// but digits) are dropped; it is trimmed when entered and written back as a number ("#0") when left,
// right-aligned in 5 characters when asked.
// A box that starts read-only becomes editable when the installer enters it.
class CampoGiri : public QLineEdit {
    Q_OBJECT
public:
    CampoGiri(bool allineatoADestra, bool sbloccabile, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool destra_;
    bool sbloccabile_;
};

class AutoTar : public QWidget {
    Q_OBJECT
public:
    explicit AutoTar(Calibrazione& run);
    ~AutoTar() override;

    // The window resized for the page it shows (no smaller than it is, once shown) and kept
    // within its screen's free area, where the page scrolls.
    void AdattoAllaPagina();
    // Vis_Dati's tick: the newest point of the running step, its live panel and the graph.
    void Vis_Dati_Timer();
    // EN edition, set-up page: the live engine speed.
    void MostroGiriMinimo();
    // The handlers of the buttons, as a click runs them.
    void Avanti_Click();
    void Accetta_Click();
    void Esci_Click(int indice);
    void Annulla_Click(int indice);

    // A reference line (0 Minimo, 1 Massimo, 2..5 Soglia1..4) shown across the graph at
    // height h of its scale, or hidden.
    void MostroLinea(int linea, double h, const QColor& colore);
    void NascondoLinea(int linea);
    const LineControl& Linea(int linea) const;
    // The graph and its two axis boxes (each with its axis line Asse: ScalaX, ScalaY).
    const PictureSurface& SuperficieGrafico() const { return grafico_; }
    PictureSurface& SuperficieGrafico() { return grafico_; }
    PictureSurface& SuperficieScalaX() { return scalaX_; }
    PictureSurface& SuperficieScalaY() { return scalaY_; }
    // The empty graph, for repainting each step's background.
    QImage Cancella;
    void AggiornoGrafico();

    QTimer Vis_Dati;
    bool GiriMinimoInModifica = false;

    // Controls the run reads and sets.
    std::array<QWidget*, 2> BoxPAcq{};
    std::array<QGroupBox*, 8> BoxTar{};
    std::array<QLabel*, 26> LabTarati{};
    QComboBox *TipoS = nullptr, *DirInv = nullptr, *Assorb = nullptr, *TTPS = nullptr, *AutoAdatt = nullptr,
              *Fonica = nullptr, *CompP1 = nullptr;
    CampoGiri *SogliaFG = nullptr, *GiriAlMin = nullptr, *GiriAlMin1 = nullptr;
    QLabel *DatoGiri = nullptr, *SegnalazioneG = nullptr, *FCorr = nullptr, *Segnalazione1 = nullptr;
    QLabel *NomeA = nullptr, *Segnalazione = nullptr, *Informo = nullptr, *Informo1 = nullptr;
    std::array<QLabel*, 7> LabAuto{}, DatiAuto{};
    std::array<QLabel*, 4> TPSTar{};
    std::array<QLabel*, 5> LambdaTar{};
    std::array<QLabel*, 3> MAPTar{};
    std::array<QPushButton*, 4> Esci{};
    std::array<QPushButton*, 2> Conferma{}, Annulla{};
    QPushButton *Avanti = nullptr, *Accetta = nullptr;
    PictureWidget* GraficoA = nullptr;

    // The status label's text with its colour switched (blue becomes red, anything else blue).
    void SegnalazioneAlternata(const QString& testo);
    // The status label of the page shown: Segnalazione1 on the set-up page, else Segnalazione.
    QLabel* SegnalazioneInVista() const;

    // Shows or hides, and enables or disables, a control together.
    static void Mostro(QWidget* w, bool si);

signals:
    // The window is closing (its close was accepted).
    void Chiusa();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void CreoPaginaImpostazione();
    void CreoPaginaGrafico();
    void CaricoTesti();
    void RiempioLista(QComboBox* lista, const QString& sezione, const QStringList& chiavi);
    bool TastoFunzione(int tasto);
    void PannelloMAP(double& v);
    void PannelloTPS(double& v);
    void PannelloLambda(double& v);

    Calibrazione& run_;
    PictureSurface grafico_, scalaX_, scalaY_;
    PictureWidget *vistaScalaX_ = nullptr, *vistaScalaY_ = nullptr;
    QScrollArea* scorrimento_ = nullptr;  // the scrolling area of both pages
};

} // namespace torvex
