// The card browser on a real card database: the list follows the typed brand and model,
// whatever text is typed or pasted; a picked card fills the boxes; the boxes trim and pad.
#include "archive/ArchiveDb.h"
#include "archive/CardBrowser.h"

#include "core/ProgramSettings.h"
#include "support/ProgramFolder.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace torvex {
namespace {

SchedaVeicolo scheda(const char* marca, const char* modello, const char* file, const char* tipoEE = "0")
{
    SchedaVeicolo s;
    s.MARCA = QString::fromUtf8(marca);
    s.MODELLO = QString::fromUtf8(modello);
    s.ANNO = QStringLiteral("1999");
    s.SIGLA_MOTORE = QStringLiteral("M1");
    s.TIPO_CENTR = QStringLiteral("T1");
    s.RIDUTTORE = QStringLiteral("R1");
    s.NOTE = QStringLiteral("note 'quoted'");
    s.FILE = QString::fromUtf8(file);
    s.TIPOEE = QString::fromUtf8(tipoEE);
    return s;
}

QStringList voci(const QListWidget* lista)
{
    QStringList v;
    for (int i = 0; i < lista->count(); ++i)
        v << lista->item(i)->text();
    return v;
}

class CardBrowserTest : public ::testing::Test {
protected:
    CardBrowserTest()
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        EXPECT_TRUE(AproArchivioEEPROM(folder.path(), QStringLiteral("ARCHIVIO.MDB")));
        ArchiveConnection c(db());
        EXPECT_TRUE(c.open());
        TabellaSchede t(c, TabellaEEPROM);
        // Stored as the card boxes leave them: brand and model padded to 50 characters.
        for (const SchedaVeicolo& s : {scheda("Fiat", "Punto", "P1", "2"), scheda("FORD", "Focus", "F1"),
                                       scheda("fiat", "Panda", "A1"), scheda("D'Angelo", "Zeta", "Z1"),
                                       scheda("FIAT", "Panda", "A2")}) {
            SchedaVeicolo p = s;
            p.MARCA = p.MARCA.leftJustified(50);
            p.MODELLO = p.MODELLO.leftJustified(50);
            EXPECT_TRUE(t.salvo(p)) << t.lastError().toStdString();
        }
    }

    QString db() const { return folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")); }
    QLineEdit* box(int i) const { return browser->Inf_Scheda(i); }
    QStringList elenco() const { return voci(browser->ElencoEsi()); }
    int numeroSchede()
    {
        browser->Chiudo();
        ArchiveConnection c(db());
        EXPECT_TRUE(c.open());
        return int(TabellaSchede(c, TabellaEEPROM).tutte().size());
    }

    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    QWidget finestra;
    CardBrowser* browser = new CardBrowser(settings, &finestra);
};

TEST_F(CardBrowserTest, ListsEveryCardAndFollowsTheTypedBrandAndModel)
{
    ASSERT_TRUE(browser->Apro(db(), TabellaEEPROM, QStringLiteral("Card")));
    EXPECT_EQ(browser->Scheda()->title(), "Card");
    EXPECT_EQ(browser->LabScheda(0)->text(), settings.LeggoTesto("MEMORF", "LABSCHEDA.0"));
    EXPECT_EQ(browser->LabScheda(8)->text(), settings.LeggoTesto("MEMORF", "LABSCHEDA.7"));
    EXPECT_EQ(elenco(), (QStringList{"D'ANGELO Zeta", "FIAT Panda", "FIAT Panda", "FIAT Punto", "FORD Focus"}));
    ASSERT_EQ(browser->NomeEsi()->count(), 5);
    EXPECT_FALSE(browser->NomeEsi()->isVisibleTo(browser));
    EXPECT_EQ(browser->NomeEsi()->item(1)->text(),
              QStringLiteral("fiat").leftJustified(50) + QStringLiteral("Panda").leftJustified(50) + "A1        ");

    box(0)->setText(QStringLiteral("fi"));
    EXPECT_EQ(elenco(), (QStringList{"FIAT Panda", "FIAT Panda", "FIAT Punto"}));
    box(1)->setText(QStringLiteral("pu"));
    EXPECT_EQ(elenco(), QStringList{"FIAT Punto"});
    box(0)->clear();
    EXPECT_EQ(elenco(), QStringList{"FIAT Punto"}); // the model alone still filters
    box(1)->clear();
    EXPECT_EQ(elenco().size(), 5);
    // Only brand and model take part in the search.
    box(2)->setText(QStringLiteral("20"));
    box(8)->setText(QStringLiteral("ZZ"));
    EXPECT_EQ(elenco().size(), 5);
}

// Brands with accented letters are common ("Citroën", "Škoda"): the search folds their case
// like any other letter.
TEST_F(CardBrowserTest, TheSearchFoldsTheCaseOfAccentedLettersToo)
{
    {
        ArchiveConnection c(db());
        ASSERT_TRUE(c.open());
        SchedaVeicolo s = scheda("Citroën", "Xsara", "C1");
        s.MARCA = s.MARCA.leftJustified(50);
        s.MODELLO = s.MODELLO.leftJustified(50);
        ASSERT_TRUE(TabellaSchede(c, TabellaEEPROM).salvo(s));
    }
    ASSERT_TRUE(browser->Apro(db(), TabellaEEPROM, QStringLiteral("Card")));
    box(0)->setText(QStringLiteral("CITROË"));
    EXPECT_EQ(elenco(), QStringList{QStringLiteral("CITROËN Xsara")});
    box(0)->setText(QStringLiteral("citroën"));
    box(1)->setText(QStringLiteral("xs"));
    EXPECT_EQ(elenco(), QStringList{QStringLiteral("CITROËN Xsara")});
}

// A card saved with F1 from the brand box has its brand unpadded, and a brand may be typed in
// another case ("Citroën", "CITROËN"): such cards still list among the others of their brand,
// in model order.
TEST_F(CardBrowserTest, CardsOfOneBrandListInModelOrderWhateverTheBrandsCaseOrPadding)
{
    {
        ArchiveConnection c(db());
        ASSERT_TRUE(c.open());
        TabellaSchede t(c, TabellaEEPROM);
        SchedaVeicolo padded = scheda("CITROËN", "Xsara", "X1");
        padded.MARCA = padded.MARCA.leftJustified(50);
        for (const SchedaVeicolo& s : {scheda("Fiat", "Ritmo", "R1"), padded, scheda("Citroën", "Berlingo", "B1")})
            ASSERT_TRUE(t.salvo(s)) << t.lastError().toStdString();
    }
    ASSERT_TRUE(browser->Apro(db(), TabellaEEPROM, QStringLiteral("Card")));
    EXPECT_EQ(elenco(), (QStringList{QStringLiteral("CITROËN Berlingo"), QStringLiteral("CITROËN Xsara"),
                                     "D'ANGELO Zeta", "FIAT Panda", "FIAT Panda", "FIAT Punto", "FIAT Ritmo",
                                     "FORD Focus"}));
    box(0)->setText(QStringLiteral("fi"));
    EXPECT_EQ(elenco(), (QStringList{"FIAT Panda", "FIAT Panda", "FIAT Punto", "FIAT Ritmo"}));
}

TEST_F(CardBrowserTest, PastedQuotesAreSearchedAsTextAndInjectNothing)
{
    ASSERT_TRUE(browser->Apro(db(), TabellaEEPROM, QStringLiteral("Card")));
    box(0)->setText(QStringLiteral("D'A"));
    EXPECT_EQ(elenco(), QStringList{"D'ANGELO Zeta"});
    for (const char* testo : {"x' OR '1'='1", "' OR 1=1 --", "'; DELETE FROM EEPROM; --", "%", "_"}) {
        box(0)->setText(QString::fromUtf8(testo));
        EXPECT_TRUE(elenco().isEmpty()) << testo;
        box(0)->clear();
        box(1)->setText(QString::fromUtf8(testo));
        EXPECT_TRUE(elenco().isEmpty()) << testo;
        box(1)->clear();
    }
    EXPECT_EQ(numeroSchede(), 5);
}

TEST_F(CardBrowserTest, PickingACardFillsTheBoxesAndLeavesTheList)
{
    ASSERT_TRUE(browser->Apro(db(), TabellaEEPROM, QStringLiteral("Card")));
    box(0)->setText(QStringLiteral("F"));
    const QStringList prima = elenco();
    ASSERT_EQ(prima.last(), "FORD Focus");
    browser->ElencoEsi()->setCurrentRow(2); // FIAT Punto, stored as "Fiat"
    EXPECT_EQ(box(0)->text(), QStringLiteral("Fiat").leftJustified(50));
    EXPECT_EQ(box(1)->text(), QStringLiteral("Punto").leftJustified(50));
    EXPECT_EQ(box(2)->text(), "1999");
    EXPECT_EQ(box(3)->text(), "M1");
    EXPECT_EQ(box(4)->text(), "T1");
    EXPECT_EQ(box(5)->text(), "R1");
    EXPECT_EQ(box(7)->text(), "note 'quoted'");
    EXPECT_EQ(box(8)->text(), "P1");
    EXPECT_EQ(browser->T_E()->text(), "OEM");
    EXPECT_EQ(browser->Scheda()->title(), "Card - Fiat Punto ");
    EXPECT_EQ(elenco(), prima);
    EXPECT_EQ(browser->ElencoEsi()->currentRow(), 2);

    // Two cards under one brand and model: each entry picks its own.
    browser->ElencoEsi()->setCurrentRow(0);
    EXPECT_EQ(box(8)->text(), "A1");
    browser->ElencoEsi()->setCurrentRow(1);
    EXPECT_EQ(box(8)->text(), "A2");
    EXPECT_EQ(browser->T_E()->text(), "AFTM");
}

// A card with long names widens its frame (its title names it); the list beside it keeps
// its room, so its lines still tell the cards apart.
TEST_F(CardBrowserTest, ALongCardNeverSqueezesTheList)
{
    {
        ArchiveConnection c(db());
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(TabellaSchede(c, TabellaEEPROM)
                        .salvo(scheda("ALFA ROMEO", "GIULIETTA 1.4 TURBO MULTIAIR DISTINCTIVE SPORTIVA", "G1")));
    }
    QWidget w;
    auto* b = new CardBrowser(settings, &w);
    (new QVBoxLayout(&w))->addWidget(b);
    ASSERT_TRUE(b->Apro(db(), TabellaEEPROM, QStringLiteral("Vehicle card")));
    w.resize(533, 373);
    w.show();
    QApplication::processEvents();
    const int larga = b->ElencoEsi()->width();
    b->ElencoEsi()->setCurrentRow(0);
    ASSERT_TRUE(b->Scheda()->title().contains(QStringLiteral("GIULIETTA")));
    QApplication::processEvents();
    EXPECT_GE(b->ElencoEsi()->width(), larga);
}

// A brand or model holding '&' ("R&D") is named as typed in the frame's title, and takes no
// Alt shortcut from the window's own buttons.
TEST_F(CardBrowserTest, AnAmpersandInTheBrandShowsInTheTitleAndStealsNoShortcut)
{
    {
        ArchiveConnection c(db());
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(TabellaSchede(c, TabellaEEPROM).salvo(scheda("R&D", "Duo & Co", "RD")));
    }
    auto* cancella = new QPushButton(QStringLiteral("&Delete"), &finestra);
    ASSERT_TRUE(browser->Apro(db(), TabellaEEPROM, QStringLiteral("Card")));
    finestra.show();
    QApplication::setActiveWindow(&finestra);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
    browser->ElencoEsi()->setCurrentRow(voci(browser->ElencoEsi()).indexOf(QStringLiteral("R&D Duo & Co")));
    ASSERT_EQ(box(8)->text().trimmed(), "RD");

    // The frame draws "&&" as one '&' and a lone '&' as an underline under the next letter.
    QString titolo = browser->Scheda()->title();
    titolo.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    EXPECT_EQ(titolo.toStdString(), "Card - R&D Duo & Co ");
    // A letter two controls answer only moves the focus; a letter of one presses its button.
    QTest::keyClick(&finestra, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(cancella->isDown());
}

TEST_F(CardBrowserTest, BoxesTrimOnEntryPadOnExitAndRefuseTypedQuotesInBrandAndModel)
{
    ASSERT_TRUE(browser->Apro(db(), TabellaEEPROM, QStringLiteral("Card")));
    finestra.show();
    QApplication::setActiveWindow(&finestra);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));

    box(0)->setFocus();
    QTest::keyClicks(box(0), QStringLiteral("D'A"));
    EXPECT_EQ(box(0)->text(), "DA");
    QTest::keyClick(box(0), Qt::Key_Return);
    EXPECT_TRUE(box(1)->hasFocus());
    EXPECT_EQ(box(0)->text(), QStringLiteral("DA").leftJustified(50));
    EXPECT_EQ(browser->Scheda()->title(), "Card - DA  ");

    box(2)->setFocus();
    QTest::keyClicks(box(2), QStringLiteral("99"));
    box(7)->setFocus();
    EXPECT_EQ(box(2)->text(), "99  ");
    QTest::keyClicks(box(7), QStringLiteral("it's"));
    EXPECT_EQ(box(7)->text(), "it's");
    box(2)->setFocus();
    EXPECT_EQ(box(2)->text(), "99");
    // The tab order runs brand, model, year, engine, unit, reducer, file key, notes.
    box(5)->setFocus();
    QTest::keyClick(box(5), Qt::Key_Return);
    EXPECT_TRUE(box(8)->hasFocus());
    QTest::keyClick(box(8), Qt::Key_Return);
    EXPECT_TRUE(box(7)->hasFocus());
}

// A box padded with blanks beyond its width must still show its text, not the blanks at
// its end; and a click on the card already selected reads it again.
TEST_F(CardBrowserTest, PaddedBoxesShowTheStartOfTheirTextAndAClickRereadsTheSelectedCard)
{
    ASSERT_TRUE(browser->Apro(db(), TabellaEEPROM, QStringLiteral("Card")));
    finestra.resize(600, 400);
    finestra.show();
    QApplication::setActiveWindow(&finestra);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));

    // What a box draws, against the same box drawing only its trimmed text.
    auto showsItsText = [&](int i) {
        QLineEdit* b = box(i);
        const QSignalBlocker quiet(b);
        const QString held = b->text();
        const int cursor = b->cursorPosition();
        const QImage drawn = b->grab().toImage();
        b->setText(held.trimmed());
        const QImage trimmed = b->grab().toImage();
        b->setText(held);
        b->setCursorPosition(cursor);
        return drawn == trimmed;
    };

    browser->ElencoEsi()->setFocus();
    browser->ElencoEsi()->setCurrentRow(3); // Fiat Punto
    ASSERT_EQ(box(0)->text(), QStringLiteral("Fiat").leftJustified(50));
    for (int i : {0, 1})
        EXPECT_TRUE(showsItsText(i)) << "picked card, box " << i;

    box(7)->setFocus();
    box(7)->setText(QStringLiteral("a note"));
    box(8)->setFocus();
    ASSERT_EQ(box(7)->text(), QStringLiteral("a note").leftJustified(300));
    EXPECT_TRUE(showsItsText(7)) << "after leaving the box";

    // Typed over, then the selected card clicked again: its fields come back.
    box(3)->setText(QStringLiteral("typed"));
    QListWidget* list = browser->ElencoEsi();
    ASSERT_EQ(list->currentRow(), 3);
    const QRect row = list->visualItemRect(list->item(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(box(3)->text(), "M1");
    EXPECT_TRUE(showsItsText(0));
}

// Only the left button picks a card: a right or middle click on another row (for a menu the
// list has not, or by a slip) keeps what the installer typed in the boxes.
TEST_F(CardBrowserTest, OnlyTheLeftButtonPicksACard)
{
    ASSERT_TRUE(browser->Apro(db(), TabellaEEPROM, QStringLiteral("Card")));
    finestra.resize(600, 400);
    finestra.show();
    QApplication::setActiveWindow(&finestra);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
    QListWidget* list = browser->ElencoEsi();
    list->setCurrentRow(3); // Fiat Punto
    box(7)->setText(QStringLiteral("typed note"));
    const QPoint altra = list->visualItemRect(list->item(4)).center();
    for (Qt::MouseButton tasto : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(int(tasto));
        QTest::mouseClick(list->viewport(), tasto, {}, altra);
        QTest::mouseDClick(list->viewport(), tasto, {}, altra);
        EXPECT_EQ(list->currentRow(), 3);
        EXPECT_EQ(box(7)->text().trimmed(), "typed note");
        EXPECT_EQ(box(8)->text(), "P1");
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, altra);
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_NE(box(8)->text(), "P1");
}

} // namespace
} // namespace torvex
