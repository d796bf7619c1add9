#include "model/DecodificaVelocitaAuto.h"

#include "core/Helpers.h"

namespace torvex {

namespace {

constexpr double SogliePreset[5] = {300, 250, 200, 150, 100};
constexpr double CampioniPreset[5] = {2, 4, 6, 8, 10};
constexpr double CampioniPresetM[5] = {2, 3, 4, 5, 6};
constexpr quint8 LivelloSpento = 5;
constexpr quint8 LivelloManuale = 6;

// Exact comparison on purpose: 250.5 matches no preset.
quint8 livello(double valore, const double (&colonna)[5])
{
    for (quint8 i = 0; i < 5; ++i) {
        if (valore == colonna[i])
            return i;
    }
    return LivelloManuale;
}

double numero(const Parametro& p, int banca)
{
    return ConvertoNumero(p.Dato[banca]);
}

quint8 livelloTre(int banca, const Parametro& attivo, const Parametro& soglia1,
                  const Parametro& soglia2, const Parametro& campioni)
{
    if (numero(attivo, banca) == 0)
        return LivelloSpento;
    const quint8 a = livello(numero(soglia1, banca), SogliePreset);
    const quint8 b = livello(numero(soglia2, banca), SogliePreset);
    const quint8 c = livello(numero(campioni, banca), CampioniPreset);
    return (a == b && b == c) ? a : LivelloManuale;
}

} // namespace

quint8 CheVelocitaAuto(int banca, const MemoriaCentralina& t)
{
    return livelloTre(banca, t.AutoA[0], t.AutoA[3], t.AutoA[4], t.AutoA[7]);
}

quint8 CheVelocitaAutoE(int banca, const MemoriaCentralina& t)
{
    return livelloTre(banca, t.AutoAE[0], t.AutoAE[11], t.AutoAE[12], t.AutoAE[13]);
}

quint8 CheVelocitaAutoM(int banca, const MemoriaCentralina& t)
{
    if (numero(t.AutoAM[0], banca) == 0)
        return LivelloSpento;
    return livello(numero(t.AutoAM[2], banca), CampioniPresetM);
}

} // namespace torvex
