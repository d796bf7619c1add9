#pragma once
// A live-data module on a fresh program folder, with its link engine and unit state, and
// a builder of live-data frames.
#include "core/Edition.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "live/Live.h"
#include "model/Conversioni.h"
#include "model/StatoUnita.h"
#include "model/Tarature.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace torvex::test {

// The fields of a live-data frame, by their meaning; every text has its field's width.
struct CampiTrama {
    QString giri = QStringLiteral("0850");
    QString lambda = QStringLiteral("0205");
    QString tps = QStringLiteral("0512");
    QString map = QStringLiteral("0500");
    QString temperatura = QStringLiteral("0090");
    QString livello = QStringLiteral("0300");
    QString step = QStringLiteral("120");
    QString cstec = QStringLiteral("127");
    QString stato = QStringLiteral("0000"); // status characters 1..4 (positions 39, 33, 40, 38)
    QChar statoAA = QLatin1Char('A');
    QChar macro = QLatin1Char('1');
    QChar riccoMagro = QLatin1Char('R');
    QString zone = QStringLiteral("005");
    QString quindici = QStringLiteral("007");
    QString p1 = QStringLiteral("0123"); // long frames only
    bool lunga = true;

    QString Trama() const
    {
        QString t = QString(QChar(2)) + QLatin1Char('D') + giri + lambda + tps + map + temperatura + livello + step
                    + cstec + stato[1] + statoAA + macro + riccoMagro + QLatin1Char('x') + stato[3] + stato[0]
                    + stato[2] + zone + quindici;
        if (lunga)
            t += p1;
        return t + QChar(3);
    }
};

class LiveFixture : public ::testing::Test {
protected:
    explicit LiveFixture(Edizione e = {}) : edizione(e) {}

    void SetUp() override
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        link = std::make_unique<Link>(settings, collegamento);
        live = std::make_unique<Live>(settings, edizione, *link, collegamento, unita, tarature, risoluzione);
        live->CaricoNomiCanali();
        // A connected, programmed unit in live view unless a test says otherwise.
        collegamento.AttesaRiconnessione = false;
        unita.TipoEEPROM = 0;
        unita.EEPROMProgrammata = true;
        tarature.P1.Dato = 1;
        tarature.MAP[0].DatoSalvato = 100;
        tarature.MAP[1].DatoSalvato = 400;
    }

    void Frame(const CampiTrama& campi) { live->ElaboroDatiMotore(campi.Trama()); }
    // A live frame followed by the processing tick's chart update.
    void Tick(const CampiTrama& campi)
    {
        Frame(campi);
        live->AggiornoGrafici();
    }
    const Campione& Ultimo() const { return live->ValoriCanali[0]; }

    TempProgramFolder cartella;
    ProgramSettings settings{cartella.path()};
    Edizione edizione;
    StatoCollegamento collegamento;
    StatoUnita unita;
    TabellaTarature tarature;
    InputResolution risoluzione;
    std::unique_ptr<Link> link;
    std::unique_ptr<Live> live;
};

} // namespace torvex::test
