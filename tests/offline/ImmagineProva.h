#pragma once
// A saved image built by a test: every byte erased (FF) but the two that make it a
// programmed image, then the bytes the test sets, written as the 4352-byte file the
// offline editor opens.
#include "model/ImageFile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <initializer_list>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace torvex::test {

// {address, bytes, value}: control speeds (raw 8 shows 122) and settings within their
// ranges (the emulation pairs at their usual times).
inline const std::vector<std::tuple<int, int, quint32>> ImpostazioniBuone{
    {3154, 2, 8}, {3156, 2, 8}, {3158, 2, 8}, {3162, 2, 8}, {3248, 2, 8}, {3250, 2, 8}, {3252, 2, 8},
    {3254, 2, 8}, {3256, 2, 8}, {3258, 2, 8}, {3260, 2, 8}, {3262, 2, 8}, {3082, 1, 0}, {3096, 2, 150},
    {3146, 2, 2000}, {3206, 2, 40}, {3200, 2, 40}, {3204, 2, 2}, {3264, 2, 40}, {3214, 2, 781},
    {3278, 2, 488}, {3176, 2, 5000}, {3202, 1, 0}, {3184, 2, 125}, {3186, 2, 500}, {3188, 2, 143},
    {3190, 2, 230}, {3192, 2, 318}, {3194, 2, 405}, {3196, 2, 528}, {3084, 1, 0}, {3970, 2, 225},
    {3972, 2, 265}, {3976, 2, 112}, {3978, 2, 133}, {3982, 2, 112}, {3984, 2, 133}, {3988, 2, 112},
    {3990, 2, 133}, {3994, 2, 112}, {3996, 2, 133}, {4000, 2, 112}, {4002, 2, 133}, {3290, 1, 0},
    {3292, 2, 2000}, {3180, 2, 4}, {3182, 2, 6}, {3936, 1, 0xFF}, {3322, 2, 4500}, {3320, 2, 2000},
    {3794, 2, 240}, {3276, 2, 2400}, {3324, 1, 0}};

class ImmagineProva {
public:
    // programmata: bytes 3072 and 3073 hold 01 (an erased pair leaves the calibration
    // entries without a value).
    explicit ImmagineProva(bool programmata = true)
        : img_(ImmagineEEPROM::cancellata())
    {
        if (programmata)
            Valore(3072, 2, 0x0101);
    }

    // The n-byte value (most significant byte first) at an absolute address.
    ImmagineProva& Valore(int indirizzo, int nByte, quint32 valore)
    {
        EXPECT_TRUE(img_.impostoValore(indirizzo, nByte, valore)) << indirizzo;
        return *this;
    }
    ImmagineProva& Byte(int indirizzo, quint32 valore) { return Valore(indirizzo, 1, valore); }
    ImmagineProva& Parola(int indirizzo, quint32 valore) { return Valore(indirizzo, 2, valore); }
    // Several values at once: {address, bytes, value}.
    ImmagineProva& Valori(std::initializer_list<std::tuple<int, int, quint32>> valori)
    {
        for (const auto& [indirizzo, n, v] : valori)
            Valore(indirizzo, n, v);
        return *this;
    }

    const ImmagineEEPROM& Immagine() const { return img_; }

    // Writes the file (its folder made first); false when it could not be written.
    bool Scrivo(const QString& percorso) const
    {
        QDir().mkpath(QFileInfo(percorso).path());
        return writeImage(percorso, img_) == ImageStatus::Ok;
    }

    // Values with which the lambda, cut-off, idle, full-load, over-revs, transients and
    // releases pages all pass their checks in the VXA edition.
    ImmagineProva& PagineMessaPValide()
    {
        Byte(3352, 255).Byte(3074, 0).Parola(3120, 0).Parola(3122, 1023).Parola(3126, 300).Parola(3124, 700)
            .Byte(3167, 10).Byte(3166, 10).Parola(3154, 10).Parola(3156, 10);
        Byte(3100, 0).Byte(3312, 0).Parola(3138, 3000).Parola(3140, 2000).Parola(3136, 800).Parola(3150, 7000)
            .Parola(3092, 100).Parola(3094, 200).Parola(3252, 10).Parola(3250, 10).Parola(3258, 10).Parola(3178, 100)
            .Byte(3168, 1).Byte(3268, 10).Parola(3210, 20);
        Parola(3116, 1000).Byte(3102, 0).Parola(3112, 200).Parola(3114, 250).Parola(3130, 300).Parola(3128, 700)
            .Parola(3260, 10).Parola(3158, 10).Byte(3164, 10);
        Parola(3142, 3000).Parola(3144, 2800).Parola(3108, 300).Parola(3110, 250).Byte(3171, 1).Byte(3354, 255)
            .Parola(3134, 300).Parola(3132, 700);
        Parola(3148, 5000);
        Byte(3598, 0).Parola(3662, 100).Parola(3262, 10).Parola(3658, 100).Parola(3270, 100).Parola(3660, 100);
        Byte(3726, 0);
        for (int k = 0; k < 5; ++k)
            Parola(3584 + 2 * k, 1000).Parola(3712 + 2 * k, 1000);
        for (int k = 0; k < 4; ++k)
            Parola(3600 + 2 * k, 100).Parola(3728 + 2 * k, 100);
        return *this;
    }

private:
    ImmagineEEPROM img_;
};

} // namespace torvex::test
