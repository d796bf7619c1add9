// The whole program filing a connected unit's memory from the toolbar while the unit keeps
// streaming live data: the read of the card window runs through the program's own dispatch
// between live frames, and the live data goes on afterwards without a new connection.
#include "E2eFixture.h"

#include "archive/ArchiveDb.h"
#include "archive/Infile.h"
#include "model/ImageFile.h"

#include "support/Dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace torvex {
namespace {

using E2eFiling = test::E2eFixture;

TEST_F(E2eFiling, TheCardWindowFilesTheUnitsMemoryWhileLiveDataKeepsComing)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    const qsizetype dopoConnessione = unit.received().size();

    QString esito;
    test::onNextModal([&](QWidget* m) {
        auto* infile = qobject_cast<Infile*>(m);
        ASSERT_TRUE(infile);
        typeCard(*infile->Browser(), "Fiat", "Punto", "ab12");
        infile->Salva()->click();
        EXPECT_TRUE(runUntil([&] { return infile->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 30000));
        esito = infile->Segnalazione()->text();
        infile->close();
    });
    w->MenuPrincipale_ButtonClick("EEprom_File");
    EXPECT_EQ(esito, ctx->settings.LeggoTesto("Infile", "SEGNALAZIONE_2"));

    ImmagineEEPROM immagine;
    immagine.BloccoEsterno = QString::fromLatin1(unit.eeprom.left(1024).toHex().toUpper());
    immagine.BloccoInterno = QString::fromLatin1(unit.eeprom.mid(3072, 1024).toHex().toUpper());
    EXPECT_EQ(folder.read("ARCHIVI/EEPROM/Fiat/Punto/AB12.QVN"), immagine.testo());
    {
        ArchiveConnection c(folder.file("ARCHIVI/ARCHIVIO.MDB"));
        ASSERT_TRUE(c.open());
        EXPECT_TRUE(TabellaSchede(c, TabellaEEPROM).cerco("Fiat", "Punto", "AB12"));
    }
    EXPECT_EQ(unit.received().size(), dopoConnessione + 128);

    // The live data goes on: samples counted again under the watchdog, nothing more sent.
    const qint32 prima = samples();
    ASSERT_TRUE(runUntil([&] { return samples() >= prima + 3; }, 5000));
    EXPECT_TRUE(ctx->link.TimeOutDati.isActive());
    EXPECT_FALSE(ctx->linkState.AttesaRiconnessione);
    EXPECT_EQ(unit.received().size(), dopoConnessione + 128);
    unit.stopLiveStream();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

} // namespace
} // namespace torvex
