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

#include <gtest/gtest.h>

namespace torvex::test {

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

private:
    ImmagineEEPROM img_;
};

} // namespace torvex::test
