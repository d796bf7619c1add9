#pragma once
// The lamps: the two link lamps of the main window (RxOK, RxKO) and the lamp box of the
// graph window (changeover picture, LedC and the row Led 0..3) driven by the four status
// characters of the live sample, with their two blink timers. Lamp colours are state
// here; the windows only show them.
#include "live/Canali.h"

#include <QColor>
#include <QObject>
#include <QTimer>

#include <array>

namespace torvex {

namespace colore {
inline const QColor Rosso{255, 0, 0};
inline const QColor Verde{0, 255, 0};
inline const QColor Giallo{255, 255, 0};
inline const QColor Bianco{255, 255, 255};
} // namespace colore

class Spie : public QObject {
    Q_OBJECT
public:
    // ultimo: the latest live sample, whose raw text of channel 13 holds the status
    // characters and whose display text of channel 13 keeps their last copy.
    explicit Spie(Campione& ultimo, QObject* parent = nullptr);

    // Link lamps: mode 0 a frame of good length, 1 a frame of wrong length, 2 link lost.
    void AggiornoSpie(int modo);
    qint16 StatoSpie = -1; // -1 reset, 0 one lamp lit, 2 both white (dark phase)
    qint16 ContaSpie = 0;
    QColor RxOK = colore::Bianco;
    QColor RxKO = colore::Bianco;

    // Graph-window lamps from the status characters that changed since the last call.
    void AggiornoLed();
    std::array<QColor, 4> Led{colore::Bianco, colore::Bianco, colore::Bianco, colore::Bianco};
    QColor LedC = colore::Bianco;
    int CellaCommu = 0; // cell 0..3 of the changeover picture strip
    qint16 VersoLed = 0; // running lamp: 0 towards the last lamp, 1 back

    // Blink timers (500 ms) and their steps.
    QTimer Lampeggio;
    QTimer LampeggioC;
    void Lampeggio_Timer();
    void LampeggioC_Timer();

signals:
    void SpieCollegamentoCambiate();
    void LedCambiati();

private:
    QChar Carattere(int n) const; // status character n (1..4) now
    void TuttiBianchi();
    Campione& ultimo_;
};

} // namespace torvex
