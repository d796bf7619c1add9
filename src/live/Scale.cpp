/*
 * Axis arithmetic for the charts: value limits for an observed range, the time origin after a
 * scroll, the pixels a scrolled drawing moves, a channel's value axis, division labels and chart
 * titles. The functions keep no state and draw nothing.
 */
#include "live/Scale.h"

#include "core/Numbers.h"
#include "model/Conversioni.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvex {

void CalcoloScala(double min, double max, int margine, int divisioni, qint32& inferiore, qint32& superiore)
{
    // Zero or negative divisions count as one, so the division below never divides by zero.
    if (divisioni <= 0)
        divisioni = 1;
    // A garbled reading must not overflow the axis arithmetic: the axes are 32-bit anyway.
    constexpr double limite = std::numeric_limits<qint32>::max();
    min = std::isfinite(min) ? std::clamp(min, -limite, limite) : 0.0;
    max = std::isfinite(max) ? std::clamp(max, -limite, limite) : 0.0;
    // Worked case: min 0, max 100, margine 10, divisioni 5 gives m 10, s 120, n 25, ampiezza 125
    // and alto floor(50 + 62.5 + 1) = 113, so the axis runs -12..113.
    const double m = (max - min) / 100.0 * margine;
    const double s = (max - min) + 2 * m;
    const qint64 n = toInteger(s / divisioni + 1);
    const qint64 ampiezza = qint64(divisioni) * n;
    const qint64 alto = qint64(std::floor((min + max) / 2 + double(ampiezza) / 2 + 1));
    // Both ends are clamped to 32 bits because the widened span can reach past the clamped range.
    superiore = qint32(std::clamp<qint64>(alto, INT32_MIN, INT32_MAX));
    inferiore = qint32(std::clamp<qint64>(alto - ampiezza, INT32_MIN, INT32_MAX));
}

std::optional<qint32> ArrotondoPasso(double t, double sinistra, double destra, int divisioni)
{
    if (divisioni == 0)
        return std::nullopt;
    const qint64 passo = toInteger((destra - sinistra) / divisioni);
    if (passo == 0)
        return std::nullopt;
    // This is the next multiple of passo above t, minus the window width. A window of 0..100 in 10
    // divisions gives passo 10, and t 57 gives 60 - 100 = -40, so the window becomes -40..60 with
    // t in its last step, 50..60.
    const double origine = double(passo) * (std::floor(t / double(passo)) + 1) - (destra - sinistra);
    return qint32(toInteger(origine));
}

std::optional<int> SpostamentoPixel(double sinistra, double destra, int divisioni, qint32 nuova,
                                    qint32 vecchia, int larghezzaPixel)
{
    if (divisioni == 0)
        return std::nullopt;
    const qint64 passo = toInteger((destra - sinistra) / divisioni);
    if (passo == 0)
        return std::nullopt;
    // Moving the origin from 10 to 30 with passo 10 is 2 divisions; 500 pixels over 10 divisions
    // give 50 each, so the drawing moves 100 pixels.
    const qint64 spostamento = toInteger(double(nuova - vecchia) / double(passo));
    const int pixelDivisione = larghezzaPixel / divisioni;
    return int(spostamento * pixelDivisione);
}

AsseValori CalcoloAsseY(const DescrizioneCanale& d, int canale, int modoUnita, bool risoluzione10Bit,
                        double tipoSonda)
{
    AsseValori a;
    a.inferiore = d.LimiteMin[modoUnita];
    a.superiore = d.LimiteMax[modoUnita];
    a.divisioni = d.Divisioni[modoUnita];
    if (modoUnita == 1 && !risoluzione10Bit) {
        auto riscalo = [&a](double fondo) {
            a.inferiore = CalcoloProporzione(a.inferiore, fondo, 255, false);
            a.superiore = CalcoloProporzione(a.superiore, fondo, 255, false);
        };
        if (canale == canale::Tps || canale == canale::Livello) {
            riscalo(1023);
        } else if (canale == canale::Lambda) {
            if (tipoSonda == 2)
                riscalo(1023);
            if (tipoSonda == 1)
                riscalo(470);
        }
    }
    const double ampiezza = std::fabs(a.superiore - a.inferiore);
    // A span of 3 with 10 divisions leaves 3 divisions, one per unit.
    if (ampiezza < a.divisioni)
        a.divisioni = int(toInteger(ampiezza));
    return a;
}

double ValoreDivisione(double inizio, double fine, int divisioni, int i)
{
    if (divisioni == 0)
        return inizio;
    return inizio + i * (fine - inizio) / divisioni;
}

QString NomeCanaleConUnita(const DescrizioneCanale& d, int modoUnita)
{
    const QString unita = d.Unita[modoUnita].trimmed();
    if (unita.isEmpty())
        return d.Nome.trimmed();
    return d.Nome.trimmed() + QStringLiteral(" (") + unita + QLatin1Char(')');
}

} // namespace torvex
