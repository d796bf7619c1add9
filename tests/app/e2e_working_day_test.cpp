// Stretches of a workshop's day in one program run against simulated units: each job starts
// from what the one before left (the program's copies of the unit, the archive, the files, the
// command states), and nothing of the car before may show or reach the unit of the car now on
// the cable.
#include "E2eFixture.h"

#include "archive/ArchiveDb.h"
#include "archive/Infile.h"
#include "archive/Memorf.h"
#include "eeprom/Programma.h"
#include "firmware/ArchivioS19.h"
#include "firmware/FinestreS19.h"
#include "model/ImageFile.h"

#include "support/Dialogs.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct E2eGiornata : test::E2eFixture {
    // The unit of the next car: programmed, identifier 7654321_5, every byte of its memory
    // other than the first car's.
    static void secondaAuto(test::SimulatedUnit& altra)
    {
        altra.fillTestImage();
        for (int a = 0; a < 1024; ++a) {
            altra.eeprom[a] = char((a * 7 + 0x35) & 0xFF);
            altra.eeprom[3072 + a] = char((a * 11 + 0x5B) & 0xFF);
        }
        altra.eeprom[3072] = 0;
        for (int i = 0; i < 7; ++i)
            altra.eeprom[4016 + i] = char('7' - i);
        altra.eeprom[4062] = '5';
        altra.live.giri = 2222;
    }

    // The cable goes from the unit on the line to `altra`: the port fails and comes back.
    bool cavoSu(test::SimulatedUnit& prima, test::SimulatedUnit& altra)
    {
        prima.stopLiveStream();
        prima.hangUp();
        if (!runUntil([&] { return !ctx->link.portaAperta(); }, 3000))
            return false;
        if (!altra.linkAs(folder.file(QStringLiteral("COM1"))))
            return false;
        ctx->link.Riapertura_Timer();
        return ctx->link.portaAperta();
    }

    // A card filed from the unit on the line with the card window of the toolbar.
    QString archivio(const QString& marca, const QString& modello, const QString& file)
    {
        QString esito;
        test::onNextModal([&](QWidget* m) {
            auto* infile = qobject_cast<Infile*>(m);
            ASSERT_TRUE(infile);
            typeCard(*infile->Browser(), marca, modello, file);
            infile->Salva()->click();
            EXPECT_TRUE(runUntil([&] { return infile->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 30000));
            esito = infile->Segnalazione()->text();
            infile->close();
        });
        w->MenuPrincipale_ButtonClick("EEprom_File");
        return esito;
    }

    // A recording started from the data card window.
    void registro(const QString& marca, const QString& modello, const QString& file)
    {
        test::onNextModal([&](QWidget* m) {
            auto* memorf = qobject_cast<Memorf*>(m);
            ASSERT_TRUE(memorf);
            typeCard(*memorf->Browser(), marca, modello, file);
            memorf->Memorizza()->click();
        });
        w->MenuPrincipale_ButtonClick("Apri_File");
    }

    // A work file's text for 1024 bytes of `u` from start, as the start-up read writes it.
    static QByteArray righe(const test::SimulatedUnit& u, int start)
    {
        QByteArray out;
        for (int line = 0; line < 64; ++line)
            out += u.eeprom.mid(start + 16 * line, 16).toHex().toUpper() + "\r\n";
        return out;
    }
};

// First car filed and recorded, then the cable on the next car's unit, which is programmed
// from the first car's card and read again: the program works on the second unit throughout.
TEST_F(E2eGiornata, TheNextCarIsProgrammedFromTheFirstCarsCardAndStaysItself)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    ASSERT_EQ(ctx->unit.IdentificativoEEPROM, "1234567_3");
    ASSERT_EQ(archivio("Fiat", "Punto", "AB12"), ctx->settings.LeggoTesto("Infile", "SEGNALAZIONE_2"));
    const QByteArray primaImmagine = folder.read("ARCHIVI/EEPROM/Fiat/Punto/AB12.QVN");
    registro("Fiat", "Punto", "R1");
    ASSERT_TRUE(ctx->live.RegistrazioneInCorso());

    test::SimulatedUnit altra;
    secondaAuto(altra);
    const QByteArray originale = altra.eeprom;
    ASSERT_TRUE(cavoSu(unit, altra));
    altra.startLiveStream(30);
    ASSERT_TRUE(connected());

    // The first car's recording ended with the first car; nothing says it goes on.
    EXPECT_FALSE(ctx->live.RegistrazioneInCorso());
    EXPECT_EQ(w->VisReg->text(), ctx->settings.LeggoTesto("Torvex", "STATOPROG.0"));
    EXPECT_TRUE(w->Pulsante("Apri_File")->isEnabled());
    EXPECT_FALSE(w->Pulsante("Chiudi_File")->isEnabled());
    EXPECT_EQ(ctx->unit.IdentificativoEEPROM, "7654321_5");
    EXPECT_EQ(folder.read("FILEEEEXT.APP"), righe(altra, 0));

    // Programmed from the first car's card, then read again.
    ASSERT_EQ(programmo(), ctx->settings.LeggoTesto("Programma", "SEGNALAZIONE_3"));
    ASSERT_TRUE(connected());

    ImmagineEEPROM card;
    ASSERT_EQ(readImage(folder.file("ARCHIVI/EEPROM/Fiat/Punto/AB12.QVN"), card), ImageStatus::Ok);
    const QByteArray esterna = QByteArray::fromHex(card.BloccoEsterno.toLatin1());
    const QByteArray interna = QByteArray::fromHex(card.BloccoInterno.toLatin1());
    EXPECT_TRUE(altra.eeprom.left(512) == esterna.left(512));
    EXPECT_TRUE(altra.eeprom.mid(512, 512) == originale.mid(512, 512));
    EXPECT_TRUE(altra.eeprom.mid(3072, 736) == interna.left(736));
    EXPECT_TRUE(altra.eeprom.mid(4016, 58) == originale.mid(4016, 58)) << "the unit's own identity stays";
    EXPECT_EQ(ctx->unit.IdentificativoEEPROM, "7654321_5");
    EXPECT_EQ(folder.read("FILEEEINT.APP"), righe(altra, 3072));
    EXPECT_EQ(folder.read("ARCHIVI/EEPROM/Fiat/Punto/AB12.QVN"), primaImmagine) << "the card is never written";
    altra.stopLiveStream();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// A car whose unit has old firmware, then the cable on a unit that sends no live data (its
// firmware is to be loaded again): nothing the program knew of the first unit is taken for the
// second. Its marker is not cleared for the first unit's old version, and programming it does
// not delete the first car's interrupted installation.
TEST_F(E2eGiornata, AUnitThatSendsNoLiveDataIsNotTakenForTheCarBefore)
{
    {
        ArchiveConnection c(folder.file("SOFTWARE/SOFTWARE.MDB"));
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(TabellaS19(c).salvo({"Nuovo", "01.04", "new injection timing"}));
    }
    folder.write("SOFTWARE/FILES19/NUOVO.S19", "S00600004844521B\r\nS1058000010277\r\nS9030000FC\r\n");
    ASSERT_NO_FATAL_FAILURE(cardWithTheUnitsImage());
    unit.identity = QByteArrayLiteral("01.03 SIMU");
    unit.startLiveStream(30);
    ASSERT_TRUE(connectedContinuing());
    ASSERT_TRUE(ctx->linkState.FirmwareVecchio);
    // The first car's installation was interrupted: its resume file waits for it.
    folder.write("1234567_3.AMP", "*P1.Dato=0\r\n");

    test::SimulatedUnit altra;
    secondaAuto(altra);
    ASSERT_TRUE(cavoSu(unit, altra));
    ASSERT_TRUE(ctx->linkState.AttesaRiconnessione);
    EXPECT_EQ(ctx->unit.TipoEEPROM, -1);

    // The firmware goes in as to a unit of unknown version: no question, no marker write.
    QStringList domande;
    ctx->messageBox.setSostituto([&](const QString& testo, int, const QString&, int) {
        domande << testo;
        return int(RispostaSi);
    });
    test::onNextModal([&](QWidget* m) {
        auto* f = qobject_cast<ProgFlash*>(m);
        ASSERT_TRUE(f);
        ASSERT_EQ(f->ElencoEsi()->count(), 1);
        f->ElencoEsi()->item(0)->setSelected(true);
        f->Salva()->click();
        EXPECT_TRUE(runUntil([&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        f->Esci()->click();
    });
    w->MenuFlash[0]->trigger();
    EXPECT_EQ(domande, QStringList());
    ASSERT_FALSE(altra.received().isEmpty());
    EXPECT_EQ(altra.received().first(), "PI");
    EXPECT_EQ(altra.eeprom[3072], 0) << "the unit still counts as programmed";

    // Programmed from the archive: the first car's resume file is not this unit's to delete.
    const qsizetype prima = altra.received().size();
    EXPECT_EQ(programmo(), ctx->settings.LeggoTesto("Programma", "SEGNALAZIONE_3"));
    EXPECT_GT(altra.received().size(), prima);
    EXPECT_TRUE(folder.exists("1234567_3.AMP"));
    EXPECT_TRUE(systemMessages.isEmpty()) << systemMessages.join('\n').toStdString();
}

} // namespace
} // namespace torvex
