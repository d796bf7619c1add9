// A card's key must name one card exactly as its file path names one file. The lists keep
// brand and model upper-cased ("ß" becomes "SS"), and the path drops every blank around a name,
// while the card table compares neither way.
#include "ArchiveFixture.h"

#include "archive/CancFile.h"
#include "archive/CardBrowser.h"
#include "archive/CopieSchede.h"
#include "model/StatoUnita.h"
#include "support/FolderReading.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace torvex {
namespace {

class CardKeys : public test::ArchiveFixture {
protected:
    QString file(const QString& relativo) const
    {
        return programma() + QStringLiteral("/ARCHIVI/EEPROM/") + relativo;
    }
    QStringList modelli() const
    {
        QStringList m;
        for (const SchedaVeicolo& s : test::schedeIn(programma() + QStringLiteral("/ARCHIVI/ARCHIVIO.MDB"), TabellaEEPROM))
            m << s.MODELLO;
        return m;
    }
    // The partial backup of the archive's only card into cartella, reported done; the cards
    // the backup then holds.
    QList<SchedaVeicolo> salvoLaSolaScheda(const QString& cartella)
    {
        QTimer watchdog;
        SalvatP f(settings, messaggi, &watchdog, TabellaEEPROM);
        EXPECT_EQ(f.ElencoEsi()->count(), 1);
        if (f.ElencoEsi()->count() != 1)
            return {};
        f.ElencoEsi()->item(0)->setSelected(true);
        f.NomeFileS()->setText(cartella);
        f.Salva_Click();
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("SalvatP", "SEGNALAZIONE_5"));
        return test::schedeIn(cartella + QStringLiteral("/ARCHIVI/DBEEPROM.MDB"), TabellaEEPROM);
    }
    StatoUnita unita;
};

// The installer shows one card, then picks another and deletes it: the card picked must go,
// not the one shown before.
TEST_F(CardKeys, DeletingThePickedCardDeletesThatCard)
{
    test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("A1"),
                     "punto image");
    test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Straße"), QStringLiteral("B1"),
                     "strasse image");
    {
        CancFile f(settings, unita, messaggi, TabellaEEPROM);
        f.show();
        QListWidget* elenco = f.Browser()->ElencoEsi();
        ASSERT_EQ(elenco->count(), 2);
        ASSERT_EQ(elenco->item(1)->text().toStdString(), "FIAT Straße");
        elenco->setCurrentRow(0);
        elenco->setCurrentRow(1);
        EXPECT_EQ(f.Browser()->Trim(CardBrowser::Modello).toStdString(), "Straße") << "the picked card is not shown";
        f.Cancella_Click();
    }
    EXPECT_EQ(modelli().join(',').toStdString(), "Punto");
    EXPECT_EQ(test::contenuto(file(QStringLiteral("Fiat/Punto/A1.QVN"))), "punto image");
}

// A partial backup that says it is done holds every card chosen, and a partial restore puts
// every chosen card back.
TEST_F(CardKeys, ChosenCardsGoIntoThePartialBackupAndComeBack)
{
    test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Straße"), QStringLiteral("B1"),
                     "strasse image");
    QTemporaryDir chiavetta;
    QTimer watchdog;
    const auto copiate = salvoLaSolaScheda(chiavetta.path());
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(copiate.size(), 1) << "backup reported done without the chosen card";
    EXPECT_EQ(test::contenuto(chiavetta.filePath(QStringLiteral("ARCHIVI/EEPROM/Fiat/Straße/B1.QVN"))), "strasse image");

    // The restore is judged on its own: the backup is completed by hand when the run left it out.
    if (copiate.isEmpty())
        test::filoScheda(chiavetta.path(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Straße"),
                         QStringLiteral("B1"), "strasse image", {}, QStringLiteral("DBEEPROM.MDB"));
    test::TempProgramFolder vuoto;
    ProgramSettings altro(vuoto.path());
    altro.NomeLingua = QStringLiteral("INGLESE");
    RipriP r(altro, messaggi, &watchdog, TabellaEEPROM);
    r.ImpostoCartella(chiavetta.path());
    EXPECT_TRUE(test::untilAnswered(r.Lettore()));
    ASSERT_EQ(r.ElencoEsi()->count(), 1);
    r.ElencoEsi()->item(0)->setSelected(true);
    r.Ripristina_Click();
    EXPECT_EQ(r.Segnalazione()->text().toStdString(), altro.LeggoTesto("RipriP", "SEGNALAZIONE_2").toStdString());
    EXPECT_EQ(test::schedeIn(vuoto.path() + QStringLiteral("/ARCHIVI/ARCHIVIO.MDB"), TabellaEEPROM).size(), 1);
}

// A brand as long as its box takes, with a letter whose upper case is two ("ß"): the partial
// backup's list keeps it whole in its key and the card chosen is backed up.
TEST_F(CardKeys, AChosenCardWithTheLongestBrandGoesIntoThePartialBackup)
{
    const QString marca = QStringLiteral("Straße") + QString(44, u'x');
    ASSERT_EQ(marca.size(), CardBrowser::Lunghezza[CardBrowser::Marca]);
    test::filoScheda(programma(), TabellaEEPROM, marca, QStringLiteral("Tram"), QStringLiteral("T1"), "tram image");
    QTemporaryDir chiavetta;
    const auto copiate = salvoLaSolaScheda(chiavetta.path());
    ASSERT_EQ(copiate.size(), 1) << "backup reported done without the chosen card";
    EXPECT_EQ(copiate[0].MARCA, marca);
    EXPECT_EQ(test::contenuto(chiavetta.filePath(QStringLiteral("ARCHIVI/EEPROM/") + marca + QStringLiteral("/Tram/T1.QVN"))),
              "tram image");
}

// A backup card whose brand differs from an archive card's only by blanks that the card's file
// path drops: both name the same image, so the archive card must be asked about (here: skipped)
// and never silently lose its image to the backup's.
TEST_F(CardKeys, ABackupCardNamingAnArchiveCardsFileIsAskedAbout)
{
    const QString casi[] = {
        QStringLiteral("Fiat\u00A0"), // a no-break space pasted at the end
        QStringLiteral(" Fiat"),      // a blank typed before the brand
    };
    for (const QString& marca : casi) {
        SCOPED_TRACE(marca.toStdString());
        QDir(programma() + QStringLiteral("/ARCHIVI")).removeRecursively();
        QTemporaryDir chiavetta;
        test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Punto"),
                         QStringLiteral("A1"), "customer image");
        test::filoScheda(chiavetta.path(), TabellaEEPROM, marca, QStringLiteral("Punto"), QStringLiteral("A1"),
                         "backup image", {}, QStringLiteral("DBEEPROM.MDB"));
        int domande = 0;
        AgganciRipristino agganci;
        agganci.ChiedoAltroFile = [&](SchedaVeicolo&, QString&, const std::function<bool(const QString&)>&) {
            ++domande;
            return int(7); // skip
        };
        RipristinoArchivio(programma(), chiavetta.path(), TabellaEEPROM, nullptr, agganci);

        EXPECT_EQ(test::contenuto(file(QStringLiteral("Fiat/Punto/A1.QVN"))), "customer image")
            << "questions asked: " << domande;
        EXPECT_EQ(test::schedeIn(programma() + QStringLiteral("/ARCHIVI/ARCHIVIO.MDB"), TabellaEEPROM).size(), 1);
    }
}

} // namespace
} // namespace torvex
