// The offline editor on a temporary program folder: a small card archive, images built by
// the tests, the message box replaced by a recorder.
#include "archive/ArchiveDb.h"
#include "archive/CardBrowser.h"
#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "offline/VisOff.h"
#include "support/ProgramFolder.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace torvex {
namespace {

SchedaVeicolo scheda(const char* marca, const char* modello, const char* file)
{
    SchedaVeicolo s;
    s.MARCA = QString::fromLatin1(marca).leftJustified(50);
    s.MODELLO = QString::fromLatin1(modello).leftJustified(50);
    s.ANNO = QStringLiteral("2001");
    s.FILE = QString::fromLatin1(file);
    s.TIPOEE = QStringLiteral("0");
    return s;
}

class VisOffTest : public ::testing::Test {
protected:
    VisOffTest()
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        EXPECT_TRUE(AproArchivioEEPROM(folder.path(), QStringLiteral("ARCHIVIO.MDB")));
        {
            ArchiveConnection c(folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")));
            EXPECT_TRUE(c.open());
            TabellaSchede t(c, TabellaEEPROM);
            for (const SchedaVeicolo& s : {scheda("Fiat", "Punto", "P1  "), scheda("FORD", "Focus", "F1"),
                                           scheda("fiat", "Panda", "A1")})
                EXPECT_TRUE(t.salvo(s));
        }
        messaggi.setSostituto([this](const QString& testo, int codice, const QString&, int posizione) {
            EXPECT_EQ(posizione, 4);
            boxes << QString::number(codice) + "|" + testo;
            return risposta;
        });
    }

    std::unique_ptr<VisOff> apro(Edizione e = {})
    {
        return std::make_unique<VisOff>(
            ContestoOff{settings, messaggi, memoria, tarature, celle, e, risoluzione});
    }
    QString immagine(const char* marca, const char* modello, const char* file) const
    {
        return PercorsoImmagine(folder.path(), QString::fromLatin1(marca), QString::fromLatin1(modello),
                                QString::fromLatin1(file));
    }
    // A programmed image with the given bytes set.
    void scrivo(const QString& percorso, const std::vector<std::tuple<int, int, quint32>>& valori) const
    {
        ImmagineEEPROM img = ImmagineEEPROM::cancellata();
        img.impostoValore(3072, 2, 0x0101);
        for (const auto& [indirizzo, n, v] : valori)
            EXPECT_TRUE(img.impostoValore(indirizzo, n, v));
        QDir().mkpath(QFileInfo(percorso).path());
        ASSERT_EQ(writeImage(percorso, img), ImageStatus::Ok);
    }
    // Picks the card of list line `riga` (0 FIAT Panda, 1 FIAT Punto, 2 FORD Focus) and
    // presses Visualizza.
    void visualizzo(VisOff& w, int riga)
    {
        w.Browser()->ElencoEsi()->setCurrentRow(riga);
        w.Visualizza_Click();
    }
    QString testo(VisOff& w, const char* nome) { return w.findChild<QLineEdit*>(nome)->text(); }

    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    MessageBox messaggi{settings};
    MemoriaCentralina memoria;
    TabellaTarature tarature;
    BaseMapCells celle;
    InputResolution risoluzione;
    QStringList boxes;
    int risposta = RispostaOK;
};

TEST_F(VisOffTest, TheFilterNarrowsTheListAndAClickShowsTheCard)
{
    auto w = apro();
    ASSERT_TRUE(w->ArchivioAperto());
    EXPECT_EQ(w->Browser()->Scheda()->title(), settings.LeggoTesto("VisOff", "SCHEDA.CAPTION"));
    EXPECT_FALSE(w->Cartelle()->isVisibleTo(w.get()));
    EXPECT_EQ(w->Browser()->ElencoEsi()->count(), 3);
    w->Browser()->Inf_Scheda(0)->setText(QStringLiteral("FI"));
    QStringList righe;
    for (int i = 0; i < w->Browser()->ElencoEsi()->count(); ++i)
        righe << w->Browser()->ElencoEsi()->item(i)->text();
    EXPECT_EQ(righe, (QStringList{"FIAT Panda", "FIAT Punto"}));
    w->Browser()->ElencoEsi()->setCurrentRow(1);
    EXPECT_EQ(w->Browser()->Scheda()->title(), settings.LeggoTesto("INFILE", "SCHEDA.CAPTION") + " - Fiat Punto ");
}

// The card search takes letters in its boxes and leaves what was typed when the installer
// moves on: none of the image pages' box rules reach the card list's boxes.
TEST_F(VisOffTest, TheSearchBoxesTakeLettersAndKeepThemOnLeaving)
{
    auto w = apro();
    w->show();
    for (int campo : {CardBrowser::Marca, CardBrowser::Modello}) {
        QLineEdit* box = w->Browser()->Inf_Scheda(campo);
        box->clear();
        QTest::keyClicks(box, QStringLiteral("Fi"));
        EXPECT_EQ(box->text(), "Fi") << campo;
        QFocusEvent uscita(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &uscita);
        EXPECT_EQ(box->text().trimmed(), "Fi") << campo;
        box->clear();
    }
}

// Going back from the pages to the card list never stacks the two: the window keeps the
// height its pages need instead of growing by the list's (off a 768-pixel screen).
TEST_F(VisOffTest, GoingBackToTheCardListKeepsTheWindowsHeight)
{
    scrivo(immagine("Fiat", "Punto", "P1"), {});
    auto w = apro();
    w->show();
    visualizzo(*w, 1);
    ASSERT_TRUE(w->Cartelle()->isVisible());
    QCoreApplication::processEvents();
    const int alta = w->height();
    w->Indietro_Click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->Browser()->isVisible());
    EXPECT_EQ(w->height(), alta);
    visualizzo(*w, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->height(), alta);
}

TEST_F(VisOffTest, OnlyAWholeImageOpensAndThenOnPageZeroWithItsPath)
{
    auto w = apro();
    // Nothing chosen yet: the brand box empty beeps, a card not shown is named.
    {
        ScopedBeepCounter beeps;
        w->Visualizza_Click();
        EXPECT_EQ(beeps.count(), 1);
    }
    w->Browser()->Inf_Scheda(0)->setText(QStringLiteral("x"));
    w->Browser()->Inf_Scheda(1)->setText(QStringLiteral("y"));
    w->Visualizza_Click();
    EXPECT_EQ(boxes.value(0), "48|" + settings.LeggoTesto("VisOff", "SEGNALAZIONE_4"));
    w->Browser()->Inf_Scheda(0)->clear();
    w->Browser()->Inf_Scheda(1)->clear();

    const QString punto = immagine("Fiat", "Punto", "P1");
    visualizzo(*w, 0); // FIAT Panda: no file at all
    EXPECT_EQ(boxes.value(1), "48|" + settings.LeggoTesto("VisOff", "SEGNALAZIONE_5"));
    scrivo(punto, {});
    for (qint64 lunghezza : {4351, 4353}) {
        QFile f(punto);
        ASSERT_TRUE(f.resize(lunghezza));
        boxes.clear();
        visualizzo(*w, 1);
        EXPECT_EQ(boxes, QStringList{"48|" + settings.LeggoTesto("VisOff", "SEGNALAZIONE_6")}) << lunghezza;
        EXPECT_FALSE(w->Cartelle()->isVisibleTo(w.get()));
    }
    scrivo(punto, {});
    boxes.clear();
    visualizzo(*w, 1);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(w->Cartelle()->isVisibleTo(w.get()));
    EXPECT_EQ(w->Cartelle()->currentIndex(), 0);
    EXPECT_EQ(w->PercorsoFileOff, punto); // the card's FILE is trimmed
    EXPECT_EQ(w->findChild<QLabel*>("NomeFileVisualizzato")->text(), punto);
    EXPECT_FALSE(w->findChild<QPushButton*>("Visualizza")->isVisibleTo(w.get()));
}

// A card whose image could not be read says so under the card list; the next card opened
// does not carry that word onto its pages.
TEST_F(VisOffTest, AnImageThatCouldNotBeReadIsNotReportedOnTheNextCardOpened)
{
    auto w = apro();
    const QString punto = immagine("Fiat", "Punto", "P1");
    scrivo(punto, {});
    {
        QFile f(punto);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(5));
        ASSERT_EQ(f.write("Z"), 1);  // no hexadecimal digit: the whole length, unreadable
    }
    visualizzo(*w, 1);
    EXPECT_FALSE(w->Cartelle()->isVisibleTo(w.get()));
    EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "SEGNALAZIONE_2"));

    scrivo(immagine("FORD", "Focus", "F1"), {});
    visualizzo(*w, 2);
    EXPECT_TRUE(w->Cartelle()->isVisibleTo(w.get()));
    EXPECT_EQ(w->Segnalazione()->text(), QString());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(VisOffTest, TabsOfTheVxaEditionOnly)
{
    for (bool vxa : {false, true}) {
        Edizione e;
        e.VersioneVXA = vxa;
        auto w = apro(e);
        ASSERT_EQ(w->Cartelle()->count(), 22);
        for (int p = 0; p < 22; ++p) {
            const bool soloVXA = p == 6 || p == 7 || p == 8 || p == 10 || p == 15 || p == 16;
            EXPECT_EQ(w->Cartelle()->isTabVisible(p), vxa || !soloVXA) << p;
        }
        EXPECT_EQ(w->Cartelle()->tabText(19), "Mappa base");
    }
}

TEST_F(VisOffTest, SettingsPagesShowTheImageValues)
{
    const QString punto = immagine("Fiat", "Punto", "P1");
    // Inhibition 5 (halved), fault time 2420 (/40), changeover inhibition 41 (halved),
    // changeover type 7 (any non-zero is 1), fault enabling 255.
    scrivo(punto, {{3180, 2, 5}, {3276, 2, 2420}, {3200, 2, 41}, {3082, 1, 7}, {3936, 1, 0xFF}, {3146, 2, 2500}});
    auto w = apro();
    visualizzo(*w, 1);
    ASSERT_TRUE(w->Cartelle()->isVisibleTo(w.get()));
    EXPECT_EQ(memoria.Inibiz[0].Dato[2], "       3");
    EXPECT_EQ(testo(*w, "ValInibiz_0"), "       3");
    EXPECT_EQ(testo(*w, "Anom_4"), "      61");
    EXPECT_EQ(w->findChild<QLineEdit*>("Anom_4")->toolTip(), "5 - 1620");
    EXPECT_EQ(memoria.Commutazione[4].Dato[1], "      21");
    EXPECT_EQ(memoria.Commutazione[2].Dato[0], "2000    ");
    EXPECT_EQ(memoria.Commutazione[2].Dato[2], "    2500");
    EXPECT_EQ(w->findChild<QComboBox*>("TipoCommu")->currentIndex(), 1);
    EXPECT_EQ(w->findChild<QComboBox*>("AbilEV")->currentIndex(), 1);
}

TEST_F(VisOffTest, AnUnprogrammedImageLeavesEveryCalibrationEntryUnknown)
{
    const QString punto = immagine("Fiat", "Punto", "P1");
    struct Caso {
        int indirizzo;
        bool programmata;
    };
    for (const Caso& c : {Caso{3072, false}, Caso{3073, false}, Caso{3074, true}}) {
        // P1 0x11 (one-point sensor), TPS(1) 300, wheel 0xFE.
        scrivo(punto, {{3312, 1, 0x11}, {3088, 2, 300}, {3080, 1, 0xFE}, {c.indirizzo, 1, 0xFF}});
        auto w = apro();
        visualizzo(*w, 1);
        ASSERT_TRUE(w->Cartelle()->isVisibleTo(w.get())) << c.indirizzo;
        for (const Taratura* t : {&tarature.P1, &tarature.TPS[1], &tarature.RuotaFonica, &tarature.SogliaFG}) {
            if (!c.programmata) {
                EXPECT_EQ(t->Dato, -1) << c.indirizzo;
                EXPECT_EQ(t->DatoSalvato, -1) << c.indirizzo;
            }
        }
        EXPECT_EQ(w->findChild<QComboBox*>("CompP1")->currentIndex(), c.programmata ? 1 : -1);
        EXPECT_EQ(w->findChild<QLabel*>("TPSTar_0")->text(), c.programmata ? "300" : "-1");
        EXPECT_EQ(w->TipoConversioneMAPOff, 1);
        if (c.programmata) {
            EXPECT_EQ(tarature.RuotaFonica.Dato, 1);
        }
    }
}

TEST_F(VisOffTest, SavingRunsTheChecksThenRewritesAndReloads)
{
    const QString punto = immagine("Fiat", "Punto", "P1");
    scrivo(punto, {{3180, 2, 8}});
    auto w = apro();
    visualizzo(*w, 1);
    QList<int> controllate;
    w->Pagine.Controllo = {[&](int p) {
        controllate << p;
        return p != 12;
    }};
    w->Salva_Click();
    EXPECT_EQ(controllate, (QList<int>{0, 1, 2, 3, 4, 5, 9, 11, 12})); // base edition: no VXA pages
    EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "SEGNALAZIONE_1"));

    w->Pagine.Controllo.clear();
    w->Pagine.ScrivoImposta = {[](ImmagineEEPROM& img) { return img.impostoValore(3180, 2, 20); }};
    w->Salva_Click();
    EXPECT_EQ(w->Segnalazione()->text(), "");
    EXPECT_EQ(testo(*w, "ValInibiz_0"), "      10"); // reloaded from the rewritten file
    EXPECT_FALSE(folder.exists("EEPROM.APP"));

    // A writer that refuses leaves the file as it was, whichever half of the pages it writes:
    // a save said not to be made keeps none of the edits of the other half either.
    const QByteArray prima = folder.read(QDir(folder.path()).relativeFilePath(punto));
    const auto scrive = [](ImmagineEEPROM& img) { return img.impostoValore(3180, 2, 30); };
    const auto rifiuta = [](ImmagineEEPROM&) { return false; };
    for (const bool primaParte : {true, false}) {
        SCOPED_TRACE(primaParte ? "tuning pages refused" : "settings pages refused");
        w->Pagine.ScrivoMessaP = {primaParte ? std::function<bool(ImmagineEEPROM&)>(rifiuta) : scrive};
        w->Pagine.ScrivoImposta = {primaParte ? std::function<bool(ImmagineEEPROM&)>(scrive) : rifiuta};
        w->Salva_Click();
        EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "SEGNALAZIONE_1"));
        EXPECT_EQ(folder.read(QDir(folder.path()).relativeFilePath(punto)), prima);
    }
}

TEST_F(VisOffTest, LeavingAsksOnlyForChangesAndKeepsEditsOfAFailedSave)
{
    const QString punto = immagine("Fiat", "Punto", "P1");
    scrivo(punto, {});
    auto w = apro();
    visualizzo(*w, 1);
    QList<int> confrontate;
    w->Pagine.Cambiato = {[&](int p) {
        confrontate << p;
        return false;
    }};
    w->Indietro_Click();
    EXPECT_EQ(confrontate.size(), 14); // 0-19 without the six VXA pages
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(w->findChild<QPushButton*>("Visualizza")->isVisibleTo(w.get()));

    struct Caso {
        int risposta;
        bool controlloPassa;
        bool restaSullePagine;
        bool salvataggioFallito;
    };
    int salvataggi = 0;
    w->Pagine.ScrivoMessaP.push_back([&](ImmagineEEPROM&) {
        ++salvataggi;
        return true;
    });
    // RispostaNessuna: the question closed with Esc or its close box, which keeps the edits.
    for (const Caso& c : {Caso{RispostaNo, false, false, false}, Caso{RispostaSi, true, false, false},
                          Caso{RispostaSi, false, true, true}, Caso{RispostaNessuna, true, true, false}}) {
        visualizzo(*w, 1);
        ASSERT_TRUE(w->Cartelle()->isVisibleTo(w.get()));
        w->Pagine.Cambiato = {[](int p) { return p == 19; }};
        w->Pagine.Controllo = {[&](int) { return c.controlloPassa; }};
        salvataggi = 0;
        risposta = c.risposta;
        boxes.clear();
        w->Indietro_Click();
        EXPECT_EQ(boxes, QStringList{QString::number(PulsantiSiNo + IconaDomanda + ChiusuraSenzaRisposta) + "|" +
                                     settings.LeggoTesto("ERRORI", "ERRORE_20")});
        EXPECT_EQ(w->Cartelle()->isVisibleTo(w.get()), c.restaSullePagine) << c.risposta << c.controlloPassa;
        EXPECT_EQ(w->Segnalazione()->text().isEmpty(), !c.salvataggioFallito);
        EXPECT_EQ(salvataggi, c.risposta == RispostaSi && c.controlloPassa ? 1 : 0);
        if (c.restaSullePagine)
            w->Pagine.Cambiato.clear();
        if (c.restaSullePagine)
            w->Indietro_Click();
    }
}

// Enter in the card list presses nothing: only Visualizza, when the installer has moved to
// it, answers Enter (or Space) by opening the card.
TEST_F(VisOffTest, OnlyTheFocusedViewButtonOpensACardFromTheKeyboard)
{
    scrivo(immagine("Fiat", "Punto", "P1"), {});
    const struct {
        const char* nome;
        const char* fuoco;
        Qt::Key tasto;
        Qt::KeyboardModifiers modificatori;
        bool aperta;
    } casi[] = {
        {"list, Enter", "ElencoEsi", Qt::Key_Return, Qt::NoModifier, false},
        {"list, keypad Enter", "ElencoEsi", Qt::Key_Enter, Qt::KeypadModifier, false},
        {"Visualizza, Enter", "Visualizza", Qt::Key_Return, Qt::NoModifier, true},
        {"Visualizza, keypad Enter", "Visualizza", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Visualizza, Space", "Visualizza", Qt::Key_Space, Qt::NoModifier, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        auto w = apro();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QListWidget* elenco = w->Browser()->ElencoEsi();
        elenco->setFocus();
        elenco->setCurrentRow(1); // FIAT Punto
        ASSERT_EQ(w->Browser()->Trim(CardBrowser::File), "P1");
        auto* fuoco = w->findChild<QWidget*>(c.fuoco);
        fuoco->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fuoco, c.tasto, c.modificatori);
        EXPECT_EQ(w->Cartelle()->isVisibleTo(w.get()), c.aperta);
        EXPECT_EQ(w->PercorsoFileOff.isEmpty(), !c.aperta);
    }
}

TEST_F(VisOffTest, EscClosesAPageTableFirstThenTheWindow)
{
    const QString punto = immagine("Fiat", "Punto", "P1");
    scrivo(punto, {});
    auto w = apro();
    w->show();
    visualizzo(*w, 1);
    w->Cartelle()->setCurrentIndex(3);
    auto* lambda = w->findChild<QWidget*>("Giri_Lambda");
    lambda->setVisible(true);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(lambda->isVisible());
    EXPECT_TRUE(w->isVisible());
    lambda->setVisible(true);
    w->Cartelle()->setCurrentIndex(2); // leaving page 3 closes its tables
    EXPECT_FALSE(lambda->isVisible());
    QTest::keyClick(w.get(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(w->isVisible());
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

// F6 and F8 open a table from whatever page is shown, not only from the table's own page;
// in the card list, where no page is shown, they open nothing.
TEST_F(VisOffTest, TableKeysOpenTheirTablesFromAnyPage)
{
    // Step correction in cut-off (byte 3168 at 0) offers the cut-off table; lambda control at
    // full load off (byte 3354 at 0) offers the lambda map; the zone chart is not offered.
    scrivo(immagine("Fiat", "Punto", "P1"), {{3168, 1, 0}, {3354, 1, 0}});
    Edizione vxa;
    vxa.VersioneVXA = true;
    auto w = apro(vxa);
    w->show();
    visualizzo(*w, 1);
    ASSERT_TRUE(w->Cartelle()->isVisible());
    ASSERT_FALSE(w->findChild<QPushButton*>("SoglieLam")->isEnabled());
    auto* taglio = w->findChild<QWidget*>("Giri_ResCO");
    auto* lambda = w->findChild<QWidget*>("Giri_Lambda");

    w->Cartelle()->setCurrentIndex(2);
    QTest::keyClick(w.get(), Qt::Key_F6);
    EXPECT_TRUE(taglio->isVisible());
    w->Cartelle()->setCurrentIndex(0);
    QTest::keyClick(w.get(), Qt::Key_F8);
    EXPECT_TRUE(lambda->isVisible());

    w->findChild<QPushButton*>("Indietro")->click();
    QTest::keyClick(w.get(), Qt::Key_F6);
    QTest::keyClick(w.get(), Qt::Key_F8);
    EXPECT_FALSE(taglio->isVisible());
    EXPECT_FALSE(lambda->isVisible());
    EXPECT_TRUE(w->isVisible());
}

// The lambda chart and the tables float over the window: going back to the card list closes
// them, so none stays over the list or shows the card left behind over the next one opened.
TEST_F(VisOffTest, GoingBackToTheCardListClosesThePopUpsOfTheCardLeft)
{
    // Lambda control by zones (byte 3352 at 0): the lambda page offers the zone chart.
    scrivo(immagine("Fiat", "Punto", "P1"), {{3352, 1, 0}});
    scrivo(immagine("FORD", "Focus", "F1"), {{3352, 1, 0}});
    Edizione vxa;  // the edition whose lambda page has the chart
    vxa.VersioneVXA = true;
    auto w = apro(vxa);
    w->show();
    auto* grafico = w->findChild<QWidget*>("B_Lam");
    auto* tabella = w->findChild<QWidget*>("Giri_Lambda");
    auto* indietro = w->findChild<QPushButton*>("Indietro");

    visualizzo(*w, 1);
    w->findChild<QPushButton*>("SoglieLam")->click();
    ASSERT_TRUE(grafico->isVisible());
    indietro->click();
    EXPECT_FALSE(w->Cartelle()->isVisible());
    EXPECT_FALSE(grafico->isVisible());
    visualizzo(*w, 2);
    EXPECT_EQ(w->Cartelle()->currentIndex(), 0);
    EXPECT_FALSE(grafico->isVisible());

    w->Cartelle()->setCurrentIndex(3);
    tabella->setVisible(true);
    indietro->click();
    EXPECT_FALSE(tabella->isVisible());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(VisOffTest, AnArchiveThatCannotBeOpenedIsSaidAndTheWindowCloses)
{
    QFile::remove(folder.file("ARCHIVI/ARCHIVIO.MDB"));
    folder.write("ARCHIVI/ARCHIVIO.MDB", "not a database");
    auto w = apro();
    EXPECT_FALSE(w->ArchivioAperto());
    EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "ARCHIVIO"));
    EXPECT_FALSE(w->findChild<QPushButton*>("Visualizza")->isEnabled());
    w->show();
    w->findChild<QPushButton*>("Esci")->click();
    EXPECT_FALSE(w->isVisible());
}

} // namespace
} // namespace torvex
