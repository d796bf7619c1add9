/*
 * Keeps the lamp colours as state. AggiornoSpie turns link events into the two link lamps.
 * AggiornoLed turns the four status characters of the latest sample into the changeover cell, LedC
 * and the lamp row, and two 500 ms timers step the blinking from the same characters. Changes are
 * judged against a copy kept in the sample's display text of the status channel, and signals tell
 * the windows to repaint.
 */
#include "live/Spie.h"

#include "core/Helpers.h"
#include "core/Numbers.h"

namespace torvex {

namespace {
constexpr int IntervalloLampeggio = 500;
constexpr int NumeroLed = 4;
} // namespace

Spie::Spie(Campione& ultimo, QObject* parent)
    : QObject(parent), ultimo_(ultimo)
{
    Lampeggio.setObjectName(QStringLiteral("Lampeggio"));
    LampeggioC.setObjectName(QStringLiteral("LampeggioC"));
    Lampeggio.setInterval(IntervalloLampeggio);
    LampeggioC.setInterval(IntervalloLampeggio);
    connect(&Lampeggio, &QTimer::timeout, this, &Spie::Lampeggio_Timer);
    connect(&LampeggioC, &QTimer::timeout, this, &Spie::LampeggioC_Timer);
}

void Spie::AggiornoSpie(int modo)
{
    // Each switch of state restarts the count and is announced; frames that only count emit
    // nothing.
    auto imposto = [this](const QColor& ok, const QColor& ko, qint16 stato) {
        RxOK = ok;
        RxKO = ko;
        StatoSpie = stato;
        ContaSpie = 0;
        emit SpieCollegamentoCambiate();
    };
    if (modo == 2) {
        imposto(colore::Bianco, colore::Bianco, -1);
    } else if (modo == 0) {
        // After a reset the first good frame lights the OK lamp; from then on every third good
        // frame toggles it between lit (0) and dark (2), so it blinks while good frames arrive.
        if (StatoSpie == -1)
            imposto(colore::Verde, colore::Bianco, 0);
        else if (ContaSpie < 2)
            ++ContaSpie;
        else if (StatoSpie == 0)
            imposto(colore::Bianco, colore::Bianco, 2);
        else
            imposto(colore::Verde, colore::Bianco, 0);
    } else if (modo == 1) {
        // During the dark phase a wrong frame is counted like a good one until the count reaches
        // 2; otherwise it lights the KO lamp.
        if (StatoSpie == 2 && ContaSpie < 2)
            ++ContaSpie;
        else
            imposto(colore::Bianco, colore::Rosso, 0);
    }
}

QChar Spie::Carattere(int n) const
{
    const QString& s = ultimo_.Grezzo[canale::Commut];
    // Positions past the end of the raw text read as a blank.
    return n - 1 < s.size() ? s[n - 1] : QLatin1Char(' ');
}

void Spie::TuttiBianchi()
{
    Led.fill(colore::Bianco);
}

void Spie::AggiornoLed()
{
    const QString nuovi = ultimo_.Grezzo[canale::Commut];
    const QString vecchi = ultimo_.Valore[canale::Commut];
    // A position missing from the raw text gives an empty mid, which differs from the padded copy
    // and so counts as a change.
    auto cambiato = [&](int n) { return nuovi.mid(n - 1, 1) != vecchi.mid(n - 1, 1); };
    bool cambiati = false;

    if (cambiato(1)) {
        qint64 n = toInteger(ConvertoNumero(QString(Carattere(1))));
        if (n < 0 || n > 2)
            n = 3;
        CellaCommu = int(n);
        cambiati = true;
    }
    if (cambiato(4)) {
        // Stopped first so that a steady code ends any blinking left from the previous one.
        LampeggioC.stop();
        const QChar c = Carattere(4);
        bool lampeggia = false;
        if (c == QLatin1Char('1'))
            LedC = colore::Rosso;
        else if (c == QLatin1Char('2'))
            LedC = colore::Verde;
        else if (c == QLatin1Char('3'))
            LedC = colore::Giallo;
        else if (c == QLatin1Char('4') || c == QLatin1Char('7') || c == QLatin1Char('8') || c == QLatin1Char('A'))
            LedC = colore::Rosso, lampeggia = true;
        else if (c == QLatin1Char('5') || c == QLatin1Char('9'))
            LedC = colore::Verde, lampeggia = true;
        else if (c == QLatin1Char('6'))
            LedC = colore::Giallo, lampeggia = true;
        else
            LedC = colore::Bianco;
        if (lampeggia)
            LampeggioC.start();
        cambiati = true;
    }
    if (cambiato(2)) {
        Lampeggio.stop();
        // The row restarts all white; codes other than 1, 3 and 4 leave it white and still.
        TuttiBianchi();
        const QChar c = Carattere(2);
        if (c == QLatin1Char('1')) {
            Led[0] = Led[NumeroLed - 1] = colore::Verde;
            Lampeggio.start();
        } else if (c == QLatin1Char('3')) {
            Led[0] = colore::Verde;
            VersoLed = 0;
            Lampeggio.start();
        } else if (c == QLatin1Char('4')) {
            Led[0] = Led[1] = colore::Verde;
            Lampeggio.start();
        }
        cambiati = true;
    }
    // Character 3 counts only while character 2 is 0. It sets how many lamps from the left are lit
    // (4 lights three, 5 or 6 all four), and codes 0 and 6 blink.
    if (Carattere(2) == QLatin1Char('0') && cambiato(3)) {
        Lampeggio.stop();
        TuttiBianchi();
        const QChar c = Carattere(3);
        const int accesi = c == QLatin1Char('0') || c == QLatin1Char('2') ? 1
                           : c == QLatin1Char('3')                        ? 2
                           : c == QLatin1Char('4')                        ? 3
                           : c == QLatin1Char('5') || c == QLatin1Char('6') ? NumeroLed
                                                                            : 0;
        for (int i = 0; i < accesi; ++i)
            Led[size_t(i)] = colore::Verde;
        if (c == QLatin1Char('0') || c == QLatin1Char('6'))
            Lampeggio.start();
        cambiati = true;
    }
    // Four blanks after the raw text keep positions 1..4 present in the copy for the next
    // comparison.
    ultimo_.Valore[canale::Commut] = nuovi + QStringLiteral("    ");
    if (cambiati)
        emit LedCambiati();
}

void Spie::LampeggioC_Timer()
{
    const QChar c = Carattere(4);
    const QColor ora = LedC;
    // Each blinking code alternates between two colours, e.g. 7 goes red, green, red; A cycles
    // red, green, yellow. Other codes change nothing and emit nothing.
    if (c == QLatin1Char('4'))
        LedC = ora != colore::Rosso ? colore::Rosso : colore::Bianco;
    else if (c == QLatin1Char('7'))
        LedC = ora != colore::Rosso ? colore::Rosso : colore::Verde;
    else if (c == QLatin1Char('8'))
        LedC = ora != colore::Rosso ? colore::Rosso : colore::Giallo;
    else if (c == QLatin1Char('A'))
        LedC = ora == colore::Rosso ? colore::Verde : ora == colore::Verde ? colore::Giallo : colore::Rosso;
    else if (c == QLatin1Char('5'))
        LedC = ora != colore::Verde ? colore::Verde : colore::Bianco;
    else if (c == QLatin1Char('9'))
        LedC = ora != colore::Verde ? colore::Verde : colore::Giallo;
    else if (c == QLatin1Char('6'))
        LedC = ora != colore::Giallo ? colore::Giallo : colore::Bianco;
    else
        return;
    emit LedCambiati();
}

void Spie::Lampeggio_Timer()
{
    const QChar c2 = Carattere(2);
    const QChar c3 = Carattere(3);
    // The phase is read from lamp 0: code 1 swaps the outer and inner pairs, and code 4 swaps the
    // first two and the last two.
    const bool primoVerde = Led[0] == colore::Verde;
    const size_t ultimo = NumeroLed - 1;
    if (c2 == QLatin1Char('1')) {
        const QColor esterni = primoVerde ? colore::Bianco : colore::Verde;
        const QColor interni = primoVerde ? colore::Verde : colore::Bianco;
        Led[0] = Led[ultimo] = esterni;
        Led[1] = Led[ultimo - 1] = interni;
    } else if (c2 == QLatin1Char('2')) {
        return;
    } else if (c2 == QLatin1Char('3')) {
        // The one green lamp steps one place in VersoLed's direction and turns back at either end:
        // 0, 1, 2, 3, 2, 1, 0. With no lamp green, nothing moves.
        if (VersoLed == 0) {
            for (size_t i = 0; i < ultimo; ++i) {
                if (Led[i] == colore::Verde) {
                    Led[i] = colore::Bianco;
                    Led[i + 1] = colore::Verde;
                    if (i + 1 == ultimo)
                        VersoLed = 1;
                    break;
                }
            }
        } else {
            for (size_t i = ultimo; i > 0; --i) {
                if (Led[i] == colore::Verde) {
                    Led[i] = colore::Bianco;
                    Led[i - 1] = colore::Verde;
                    if (i - 1 == 0)
                        VersoLed = 0;
                    break;
                }
            }
        }
    } else if (c2 == QLatin1Char('4')) {
        const QColor primi = primoVerde ? colore::Bianco : colore::Verde;
        const QColor altri = primoVerde ? colore::Verde : colore::Bianco;
        Led[0] = Led[1] = primi;
        Led[2] = Led[3] = altri;
    } else if (c3 == QLatin1Char('0')) {
        Led[0] = primoVerde ? colore::Bianco : colore::Verde;
    } else if (c3 == QLatin1Char('6')) {
        Led.fill(primoVerde ? colore::Bianco : colore::Verde);
    } else {
        return;
    }
    emit LedCambiati();
}

} // namespace torvex
