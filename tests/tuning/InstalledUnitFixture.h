#pragma once
// The simulated unit holding its installed image, read and decoded as a connection leaves it,
// with the tuning window opened on it: for the tests that run the program's pages on a unit
// whose every value is plausible.
#include "core/MessageBox.h"
#include "model/Conversioni.h"
#include "model/DecodificaEEPROM.h"
#include "model/decode_fixture.h"
#include "support/LinkFixture.h"
#include "tuning/MessaP.h"

#include <QStringList>

#include <memory>
#include <string>

namespace torvex::test {

// The addresses where a memory no longer holds what it held, with both bytes.
inline std::string Cambiati(const QByteArray& prima, const QByteArray& dopo)
{
    QStringList cambiati;
    for (int a = 0; a < prima.size(); ++a)
        if (prima[a] != dopo[a])
            cambiati << QStringLiteral("%1: %2 -> %3")
                            .arg(a)
                            .arg(quint8(prima[a]), 2, 16, QLatin1Char('0'))
                            .arg(quint8(dopo[a]), 2, 16, QLatin1Char('0'));
    return cambiati.join(QStringLiteral(", ")).toStdString();
}

class InstalledUnitFixture : public LinkFixture {
protected:
    InstalledUnitFixture()
        : messaggi(settings)
    {
        // No question is expected: each one asked is kept, and answered No.
        messaggi.setSostituto([this](const QString& testo, int, const QString&, int) {
            domande << testo;
            return int(RispostaNo);
        });
    }

    void SetUp() override
    {
        LinkFixture::SetUp();
        unit.fillInstalledImage();
    }

    // The unit's memory as the start-up read leaves it, decoded for an edition and resolution.
    void Leggo(Edizione edizione, bool dieciBit)
    {
        writeReadHalves(unit.eeprom, folder.path());
        ASSERT_TRUE(DecodificoEEPROM(folder.path(), {edizione, dieciBit}, {memoria, tarature, celle, stato}));
        risoluzione.Risoluzione10Bit = dieciBit;
    }

    // The tuning window on a page, its opening read run to its end.
    std::unique_ptr<MessaP> Apro(int pagina, Edizione edizione)
    {
        auto finestra = std::make_unique<MessaP>(
            ServiziMessaP{settings, link, messaggi, memoria, tarature, edizione, risoluzione, [] { return quint8(1); }},
            pagina);
        finestra->Form_Load();
        EXPECT_TRUE(fine());
        return finestra;
    }

    // Waits for the operation running to end.
    bool fine() { return runUntil([this] { return link.OperazioneInCorso == -1; }); }

    MessageBox messaggi;
    QStringList domande;
    MemoriaCentralina memoria;
    TabellaTarature tarature;
    BaseMapCells celle;
    StatoUnita stato;
    InputResolution risoluzione;
};

} // namespace torvex::test
