// The data-card window: the card goes into table DATI and the recording starts under it;
// refusals and a recording that cannot start leave the archive as it was.
#include "archive/ArchiveDb.h"
#include "archive/CardBrowser.h"
#include "archive/Memorf.h"

#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "model/StatoUnita.h"
#include "support/ProgramFolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace torvex {
namespace {

// Each test gets a temporary program folder with an open data archive, an EEPROM type of 0, and a
// message box whose replies the test chooses.
class MemorfStore : public ::testing::Test {
protected:
    MemorfStore()
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        EXPECT_TRUE(AproArchivioDati(folder.path(), QStringLiteral("ARCHDATI.MDB")));
        unita.TipoEEPROM = 0;
        // Every message shown is recorded in mostrati and answered with risposta, so no dialog
        // ever waits for a person.
        messaggi.setSostituto([this](const QString& testo, int, const QString&, int) {
            mostrati << testo;
            return risposta;
        });
    }

    // Each call builds a new window, replacing any earlier one, and fills the card boxes.
    void apro(const QString& marca, const QString& modello, const QString& file, const QString& note = {})
    {
        AgganciMemorf agganci;
        // Records what the window passes to the recording and answers with registrazionePossibile,
        // so a test can make the start fail.
        agganci.AvvioRegistrazione = [this](const QString& m, const QString& o, const QString& f) {
            avvii << QStringList{m, o, f};
            return registrazionePossibile;
        };
        agganci.RegistrazioneAvviata = [this] { ++avviate; };
        finestra = std::make_unique<Memorf>(settings, unita, messaggi, agganci);
        finestra->show();
        finestra->Browser()->Inf_Scheda(CardBrowser::Marca)->setText(marca);
        finestra->Browser()->Inf_Scheda(CardBrowser::Modello)->setText(modello);
        finestra->Browser()->Inf_Scheda(CardBrowser::Note)->setText(note);
        finestra->Browser()->Inf_Scheda(CardBrowser::File)->setText(file);
    }

    // Destroys the window before reading the table, so a test must call apro again before the next
    // click.
    QList<SchedaVeicolo> schede()
    {
        finestra.reset();
        ArchiveConnection c(folder.file(QStringLiteral("ARCHIVI/ARCHDATI.MDB")));
        EXPECT_TRUE(c.open());
        return TabellaSchede(c, TabellaDATI).tutte();
    }

    // Puts a card straight into DATI, bypassing the window, to stand for one already in the
    // archive.
    void salvoScheda(const QString& marca, const QString& modello, const QString& file, const QString& note)
    {
        ArchiveConnection c(folder.file(QStringLiteral("ARCHIVI/ARCHDATI.MDB")));
        ASSERT_TRUE(c.open());
        SchedaVeicolo s;
        s.MARCA = marca;
        s.MODELLO = modello;
        s.FILE = file;
        s.NOTE = note;
        ASSERT_TRUE(TabellaSchede(c, TabellaDATI).salvo(s));
    }

    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    StatoUnita unita;
    MessageBox messaggi{settings};
    QStringList mostrati;
    int risposta = RispostaSi;
    bool registrazionePossibile = true;
    QList<QStringList> avvii;
    int avviate = 0;
    std::unique_ptr<Memorf> finestra;
};

TEST_F(MemorfStore, StoresTheCardThenStartsTheRecordingAndCloses)
{
    // Padded and lower-case input: " ab1 " reaches the recording and the table as "AB1", and "Fiat
    // " reaches the recording as "Fiat".
    apro(QStringLiteral("Fiat  "), QStringLiteral("Punto"), QStringLiteral(" ab1 "), QStringLiteral("it's"));
    EXPECT_EQ(finestra->objectName(), "Memorf");
    EXPECT_EQ(finestra->Memorizza()->text(), settings.LeggoTesto("TASTI", "MEMORIZZA.0"));
    finestra->Memorizza_Click();

    EXPECT_TRUE(mostrati.isEmpty());
    EXPECT_EQ(avvii, (QList<QStringList>{{"Fiat", "Punto", "AB1"}}));
    EXPECT_EQ(avviate, 1);
    // A stored card with a started recording closes the window.
    EXPECT_FALSE(finestra->isVisible());
    const auto tutte = schede();
    ASSERT_EQ(tutte.size(), 1);
    EXPECT_EQ(tutte[0].MARCA, "Fiat  "); // the box as it stands
    EXPECT_EQ(tutte[0].FILE, "AB1");
    EXPECT_EQ(tutte[0].NOTE, "it's");
    // Taken from unita.TipoEEPROM, set to 0 by the fixture.
    EXPECT_EQ(tutte[0].TIPOEE, "0");
}

TEST_F(MemorfStore, RefusalsTouchNothing)
{
    struct Caso {
        qint16 tipoEEPROM;
        const char* marca;
        const char* file;
        const char* sezione;
        const char* chiave;
    };
    // An EEPROM type of -1 gives ERRORE_16; a make containing "/.." or the file name "LPT1" gives
    // NOME_SCHEDA_NON_VALIDO.
    const Caso casi[] = {
        {-1, "Fiat", "AB1", "ERRORI", "ERRORE_16"},
        {0, "Fiat/..", "AB1", "ERRORI", "NOME_SCHEDA_NON_VALIDO"},
        {0, "Fiat", "LPT1", "ERRORI", "NOME_SCHEDA_NON_VALIDO"},
    };
    for (const Caso& c : casi) {
        mostrati.clear();
        unita.TipoEEPROM = c.tipoEEPROM;
        apro(QString::fromUtf8(c.marca), QStringLiteral("Punto"), QString::fromUtf8(c.file));
        finestra->Memorizza_Click();
        ASSERT_EQ(mostrati.size(), 1) << c.marca;
        // endsWith, because the shown text may carry more before the entry's text.
        EXPECT_TRUE(mostrati[0].endsWith(settings.LeggoTesto(c.sezione, c.chiave))) << c.marca;
        EXPECT_TRUE(finestra->isVisible());
        // schede() also destroys the window, so the next case starts from a new one.
        EXPECT_TRUE(schede().isEmpty());
    }
    EXPECT_TRUE(avvii.isEmpty());
}

TEST_F(MemorfStore, ExistingCardNeedsAYesAndAFailedStartRestoresIt)
{
    // Stored as "AB1", which the window's "ab1" matches in the next steps.
    salvoScheda(QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("AB1"), QStringLiteral("old"));

    risposta = RispostaNo;
    apro(QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("ab1"), QStringLiteral("new"));
    finestra->Memorizza_Click();
    // The only message is the overwrite question, and the No answer stops the store.
    EXPECT_EQ(mostrati, QStringList{settings.LeggoTesto("MEMORF", "SEGNALAZIONE_1")});
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_TRUE(avvii.isEmpty());
    EXPECT_EQ(schede()[0].NOTE, "old");

    // Yes, but the recording cannot start: the card keeps its old fields.
    risposta = RispostaSi;
    registrazionePossibile = false;
    mostrati.clear();
    apro(QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("ab1"), QStringLiteral("new"));
    finestra->Memorizza_Click();
    // The overwrite question, then the recording error.
    EXPECT_EQ(mostrati.size(), 2);
    EXPECT_EQ(mostrati.last(), settings.LeggoTesto("MEMORF", "ERRORE_REGISTRAZIONE"));
    EXPECT_EQ(avviate, 0);
    // The card keeps its old fields even though the answer was Yes, because the recording did not
    // start.
    EXPECT_EQ(schede()[0].NOTE, "old");

    // A new card whose recording cannot start is not kept.
    mostrati.clear();
    // No note is given, so it stays empty.
    apro(QStringLiteral("Ford"), QStringLiteral("Ka"), QStringLiteral("K1"));
    finestra->Memorizza_Click();
    EXPECT_EQ(mostrati, QStringList{settings.LeggoTesto("MEMORF", "ERRORE_REGISTRAZIONE")});
    // Only the Fiat card remains: the Ford card is not kept.
    EXPECT_EQ(schede().size(), 1);

    registrazionePossibile = true;
    apro(QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("ab1"), QStringLiteral("new"));
    finestra->Memorizza_Click();
    EXPECT_EQ(avviate, 1);
    EXPECT_EQ(schede()[0].NOTE, "new");
}

// A button reached with Tab answers Enter as a click, as installers expect of a dialog;
// Enter in the boxes keeps moving the focus.
TEST(MemorfKeys, EnterOnTheFocusedActionButtonStoresTheCard)
{
    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    settings.NomeLingua = QStringLiteral("INGLESE");
    ASSERT_TRUE(AproArchivioDati(folder.path(), QStringLiteral("ARCHDATI.MDB")));
    StatoUnita unita;
    unita.TipoEEPROM = 0;
    MessageBox messaggi{settings};
    messaggi.setSostituto([](const QString&, int, const QString&, int) { return RispostaSi; });
    int avviate = 0;
    AgganciMemorf agganci;
    agganci.AvvioRegistrazione = [](const QString&, const QString&, const QString&) { return true; };
    agganci.RegistrazioneAvviata = [&] { ++avviate; };
    Memorf finestra(settings, unita, messaggi, agganci);
    finestra.show();
    finestra.Browser()->Inf_Scheda(CardBrowser::Marca)->setText(QStringLiteral("Fiat"));
    finestra.Browser()->Inf_Scheda(CardBrowser::Modello)->setText(QStringLiteral("Punto"));
    finestra.Browser()->Inf_Scheda(CardBrowser::File)->setText(QStringLiteral("AB1"));
    // The window is made active so that setFocus takes hold before the key press.
    finestra.activateWindow();
    finestra.Memorizza()->setFocus();
    // Return is sent to the focused button rather than a click, so the count shows that Enter
    // stores the card.
    QTest::keyClick(finestra.Memorizza(), Qt::Key_Return);
    EXPECT_EQ(avviate, 1);
}

} // namespace
} // namespace torvex
