// The unit-information windows end to end: Ident, Anomalie and StoricoA read a simulated unit
// over the pseudo-terminal when they open, and write into it or clear it on request.
#include "core/Edition.h"
#include "core/Feedback.h"
#include "core/Numbers.h"
#include "eeprom/Anomalie.h"
#include "eeprom/Ident.h"
#include "eeprom/StoricoA.h"
#include "model/Conversioni.h"
#include "model/Tarature.h"
#include "support/LinkFixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace torvex {
namespace {

class InfoUnita : public test::LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        unit.fillTestImage();
        // Live data is flowing: the watchdog runs until an operation stops it.
        stato.FlussoDatiAttivo = true;
        link.TimeOutDati.start();
    }

    void scrivo(int indirizzo, const QByteArray& byte) { unit.eeprom.replace(indirizzo, byte.size(), byte); }

    // Until the window is given back with nothing pending.
    bool pronta(QWidget& w, int capMs = 10000)
    {
        return runUntil([&] { return w.isEnabled() && link.OperazioneInCorso == -1; }, capMs);
    }
    QStringList ricevuti(qsizetype da = 0) const
    {
        QStringList l;
        for (qsizetype i = da; i < unit.received().size(); ++i)
            l << QString::fromLatin1(unit.received()[i]);
        return l;
    }
    QString testo(const char* sezione, const char* chiave) const { return settings.LeggoTesto(sezione, chiave); }

    std::unique_ptr<Ident> apriIdent(bool vxa)
    {
        edizione.VersioneVXA = vxa;
        auto w = std::make_unique<Ident>(settings, edizione, link);
        w->show();
        return w;
    }

    Edizione edizione;
    TabellaTarature tarature;
    quint8 tramaLunga = 1;
};

// ---- identification ------------------------------------------------------------------------------

TEST_F(InfoUnita, IdentShowsTheProductionDataAndTheStoredCode)
{
    scrivo(4016, "sn123456L042abcdefgh1234");
    scrivo(4062, "t");
    scrivo(4064, "1234567_3 ");
    scrivo(4080, "RAXYZB12");
    struct Caso {
        QByteArray a4048;
        const char* informazioni;
    };
    const Caso casi[] = {
        {QByteArray(8, char(0xFF)), "01.05 SIMU"},
        {"SSSSSSSS", "01.05 SIMU.SSSSSSSS"},
        {"abcde12h", "01.05 SIMU.ABCDE12H   "},
        {"ABCDE1XR", "01.05 SIMU"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.a4048.toStdString());
        scrivo(4048, c.a4048);
        const qsizetype da = unit.received().size();
        auto w = apriIdent(true);
        ASSERT_TRUE(pronta(*w));
        EXPECT_EQ(ricevuti(da), QStringList({"O40160012", "O40280012", "X327680010", "O40480008", "O40620001",
                                              "O40640010", "O40800008"}));
        EXPECT_EQ(w->InfCentra(0)->text(), "SN123456");
        EXPECT_EQ(w->InfCentra(1)->text(), "L042");
        EXPECT_EQ(w->InfCentra(2)->text(), "ABCDEFGH-1234");
        EXPECT_EQ(w->InfCentra(3)->text(), c.informazioni);
        EXPECT_EQ(w->InfCentra(4)->text(), "T");
        EXPECT_EQ(w->InfCentra(5)->text(), "1234567_3 ");
        const QStringList campi{"A", "B", "XYZ", "12", "R"};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(w->DatiCentr(i)->text(), campi[i]);
        EXPECT_TRUE(link.TimeOutDati.isActive());
    }
}

TEST_F(InfoUnita, TheIdentificationCodeIsWrittenOnlyInTheVxaEditionAndOnlyWhenWellFormed)
{
    {
        auto w = apriIdent(false);
        ASSERT_TRUE(pronta(*w));
        EXPECT_FALSE(w->BoxC()->isVisibleTo(w.get()));
        EXPECT_FALSE(w->Salva()->isEnabled());
    }
    auto w = apriIdent(true);
    ASSERT_TRUE(pronta(*w));
    const qsizetype letti = unit.received().size();

    // What the boxes let through as typed.
    struct Digitato {
        int box;
        const char* tasti;
        const char* testo; // after the box lost the focus
    };
    const Digitato digitati[] = {{0, "7", " "}, {3, "k", "  "}, {2, "k", "K  "}, {2, "a b", "AB "}, {3, "42", "42"}};
    for (const Digitato& d : digitati) {
        QLineEdit* box = w->DatiCentr(d.box);
        box->clear();
        QTest::keyClicks(box, QLatin1String(d.tasti));
        QFocusEvent uscita(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &uscita);
        EXPECT_EQ(box->text(), QLatin1String(d.testo)) << d.tasti;
    }

    // Refused before anything is sent: a box of the wrong length (the sensor type too) or a
    // code that is not well formed.
    struct Codice {
        const char* campi[5];
        const char* segnalazione; // empty: only a beep
    };
    const Codice rifiutati[] = {
        {{"A", "B", "XY", "12", "R"}, ""},
        {{"S", "S", "SSS", "SS", ""}, ""},
        {{"A", "B", "XYZ", "12", "X"}, "SEGNALAZIONE_1"},
    };
    for (const Codice& c : rifiutati) {
        w->Segnalazione()->clear();
        for (int i = 0; i < 5; ++i)
            w->DatiCentr(i)->setText(QLatin1String(c.campi[i]));
        ScopedBeepCounter beep;
        w->Salva()->click();
        EXPECT_EQ(beep.count(), 1);
        EXPECT_EQ(w->Segnalazione()->text(), *c.segnalazione ? testo("Ident", c.segnalazione) : QString());
    }
    settle();
    EXPECT_EQ(unit.received().size(), letti);

    // A well-formed code the unit refuses at once: the refusal is said, and the word on the
    // code refused before it is gone.
    unit.refuseAt(int(letti));
    w->TastoOEM()->click();
    w->Salva()->click();
    ASSERT_TRUE(pronta(*w));
    EXPECT_EQ(ricevuti(letti), QStringList{"I004600025353"});
    EXPECT_EQ(w->Segnalazione()->text(), testo("InEEPROM", "SEGNALAZIONE_2"));
    EXPECT_FALSE(stato.ForseScritta) << "nothing was written";

    // TastoOEM fills every box with S; the four frames write them at the unit's addresses, then
    // the link is reset so the unit is read again.
    const qsizetype rifiutato = unit.received().size();
    int reset = 0;
    link.RipristinoDopoTimeOut = [&] { ++reset; };
    w->TastoOEM()->click();
    w->Salva()->click();
    ASSERT_TRUE(runUntil([&] { return reset == 1; }));
    EXPECT_EQ(ricevuti(rifiutato), QStringList({"I004600025353", "I01820003535353", "I025000025353", "I0319000153"}));
    for (int a : {46, 47, 182, 183, 184, 250, 251, 319})
        EXPECT_EQ(unit.eeprom[a], 'S') << a;
    // A window that writes nothing afterwards cannot say the unit's memory is as it was read.
    EXPECT_TRUE(stato.ForseScritta);

    // A first frame carried out whose answer is lost: to the program it may have been taken.
    stato.ForseScritta = false;
    const qsizetype muto = unit.received().size();
    unit.loseAnswerAt(int(muto));
    w->Salva()->click();
    ASSERT_TRUE(runUntil([&] { return unit.received().size() == muto + 1 && link.TimeOutComandi.isActive(); }));
    link.TimeOutComandi_Timer();
    EXPECT_EQ(w->Segnalazione()->text(), testo("InEEPROM", "SEGNALAZIONE_2"));
    EXPECT_TRUE(stato.ForseScritta);
}

// A letter typed in lower case is upper-cased when its box is left; saving while the box is
// still being edited (its button clicked, or F1) must write the code as the box rule makes it.
TEST_F(InfoUnita, TheCodeIsWrittenUpperCasedWhateverWaySaveIsPressed)
{
    const std::function<void(Ident&)> salvo[] = {
        [](Ident& w) { QTest::mouseClick(w.Salva(), Qt::LeftButton); },
        [](Ident& w) { QTest::keyClick(w.DatiCentr(2), Qt::Key_F1); },
    };
    for (const auto& premo : salvo) {
        auto w = apriIdent(true);
        ASSERT_TRUE(pronta(*w));
        w->activateWindow();
        const char* campi[5] = {"A", "B", "", "12", "R"};
        for (int i = 0; i < 5; ++i)
            w->DatiCentr(i)->setText(QLatin1String(campi[i]));
        w->DatiCentr(2)->setFocus();
        QTest::keyClicks(w->DatiCentr(2), "xyz");
        const qsizetype letti = unit.received().size();
        int reset = 0;
        link.RipristinoDopoTimeOut = [&] { ++reset; };
        premo(*w);
        ASSERT_TRUE(runUntil([&] { return reset == 1; }));
        EXPECT_EQ(ricevuti(letti).value(1).toStdString(), "I01820003" "58595A");
        EXPECT_EQ(unit.eeprom.mid(182, 3).toStdString(), "XYZ");
        link.RipristinoDopoTimeOut = nullptr;
    }
}

// ---- fault list -----------------------------------------------------------------------------------

TEST_F(InfoUnita, TheFaultListShowsFaultNineFirstThenTheOthersInOrder)
{
    struct Caso {
        const char* nome;
        std::function<void(QByteArray&)> memoria; // on 3936..3967, all FF to begin with
        QList<int> anomalie;
    };
    const Caso casi[] = {
        {"erased", [](QByteArray&) {}, {}},
        {"all present", [](QByteArray& m) { m.fill(0); }, {9, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"9, 1 and 3",
         [](QByteArray& m) {
             m[14] = 0;
             m[16] = 1;
             m[20] = 0;
         },
         {9, 1, 3}},
        {"only the first byte of a word counts",
         [](QByteArray& m) {
             m[15] = 0;  // 3951
             m[17] = 0;  // 3953: word FF00
             m[18] = 0;  // 3954: word 00FF
         },
         {2}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QByteArray memoria(32, char(0xFF));
        c.memoria(memoria);
        scrivo(3936, memoria);
        const qsizetype da = unit.received().size();
        Anomalie w(settings, link);
        w.show();
        ASSERT_TRUE(pronta(w));
        EXPECT_EQ(ricevuti(da), QStringList({"O39360016", "O39520016"}));
        for (int r = 0; r < w.ElencoAnomalie()->rowCount(); ++r) {
            const bool piena = r < c.anomalie.size();
            const QString n = piena ? QString::number(c.anomalie[r]) : QString();
            EXPECT_EQ(w.ElencoAnomalie()->item(r, 0)->text(),
                      piena ? settings.LeggoTesto("ELENCO_ANOMALIE", "COD_" + n) : QString()) << r;
            EXPECT_EQ(w.ElencoAnomalie()->item(r, 1)->text(),
                      piena ? settings.LeggoTesto("ELENCO_ANOMALIE", "NOME_" + n) : QString()) << r;
        }
    }
}

// The service viewer may hold the link when the fault list or the history opens: a list that
// could not be read must not pass for an erased memory, nor blame a unit that was never asked.
TEST_F(InfoUnita, AFaultListOrHistoryThatCouldNotReadSaysTheLinkWasBusy)
{
    scrivo(3936, QByteArray(32, 0)); // all nine faults stored
    link.OperazioneInCorso = 70;     // the viewer's read is under way
    const qsizetype da = unit.received().size();
    Anomalie anomalie(settings, link);
    StoricoA storico(settings, link, tarature, tramaLunga);
    for (QDialog* w : std::initializer_list<QDialog*>{&anomalie, &storico})
        w->show();
    settle();
    EXPECT_TRUE(ricevuti(da).isEmpty());
    EXPECT_TRUE(anomalie.ElencoAnomalie()->item(0, 0)->text().isEmpty());
    for (const FinestraCancello* w : std::initializer_list<const FinestraCancello*>{&anomalie, &storico}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(w->Segnalazione()->text().toStdString(), testo("ERRORI", "COLLEGAMENTO_OCCUPATO").toStdString())
            << "an empty list with no word reads as nothing stored";
        EXPECT_TRUE(w->isEnabled());
    }
    link.OperazioneInCorso = -1;
}

TEST_F(InfoUnita, ClearingTheFaultsWritesFFFrameByFrame)
{
    scrivo(3936, QByteArray(32, 0));
    for (const bool rifiuto : {true, false}) {
        SCOPED_TRACE(rifiuto ? "refused" : "accepted");
        Anomalie w(settings, link);
        w.show();
        ASSERT_TRUE(pronta(w));
        const qsizetype da = unit.received().size();
        if (rifiuto)
            unit.refuseAt(int(da));
        w.Cancella()->click();
        ASSERT_TRUE(pronta(w));
        settle();
        if (rifiuto) {
            EXPECT_EQ(ricevuti(da), QStringList{"S39500002FFFF"});
            EXPECT_EQ(w.Segnalazione()->text(), testo("Anomalie", "SEGNALAZIONE_2"));
            EXPECT_FALSE(w.ElencoAnomalie()->item(0, 0)->text().isEmpty()) << "the list is kept";
            EXPECT_TRUE(unit.eeprom.mid(3936, 32) == QByteArray(32, 0));
        } else {
            EXPECT_EQ(ricevuti(da), QStringList({"S39500002FFFF", "S39520016" + QString(32, u'F')}));
            EXPECT_EQ(w.Segnalazione()->text(), testo("Anomalie", "SEGNALAZIONE_1"));
            for (int r = 0; r < w.ElencoAnomalie()->rowCount(); ++r)
                EXPECT_TRUE(w.ElencoAnomalie()->item(r, 0)->text().isEmpty() && w.ElencoAnomalie()->item(r, 1)->text().isEmpty());
            EXPECT_TRUE(unit.eeprom.mid(3936, 14) == QByteArray(14, 0));
            EXPECT_TRUE(unit.eeprom.mid(3950, 18) == QByteArray(18, char(0xFF)));
        }
    }
}

// The clear pressed while another window's read holds the link: a beep, nothing sent, and the
// window stays usable for when the link is free.
TEST_F(InfoUnita, AClearWhileAnotherOperationHoldsTheLinkSendsNothingAndKeepsTheWindow)
{
    Anomalie w(settings, link);
    w.show();
    ASSERT_TRUE(pronta(w));
    const qsizetype da = unit.received().size();
    link.OperazioneInCorso = 70;
    ScopedBeepCounter beep;
    w.Cancella()->click();
    settle();
    EXPECT_TRUE(ricevuti(da).isEmpty());
    EXPECT_EQ(beep.count(), 1);
    EXPECT_TRUE(w.isEnabled());
    link.OperazioneInCorso = -1;
    w.Cancella()->click();
    ASSERT_TRUE(pronta(w));
    EXPECT_EQ(ricevuti(da).size(), 2);
}

// ---- self-adaptation history --------------------------------------------------------------------

TEST_F(InfoUnita, TheHistoryShowsTheUnitsBitsUnderItsRpmAndMapLimits)
{
    auto parola = [](int v) { return QByteArray::fromHex(QByteArray::number(v, 16).rightJustified(4, '0')); };
    QByteArray giri;
    for (int k = 0; k < 15; ++k)
        giri += parola(800 + k);
    scrivo(0, giri);
    scrivo(3150, parola(6000));
    QByteArray map;
    for (int k = 0; k < 8; ++k)
        map += parola(40 * (k + 1));
    scrivo(32, map);
    QByteArray bit(16, 0);
    bit[0] = char(0x81);
    bit[1] = 5;
    bit[15] = 1;
    unit.liveMemory.replace(1471, 16, bit);

    StoricoA w(settings, link, tarature, tramaLunga);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Storico autoadattativita'");
    ASSERT_TRUE(pronta(w));
    EXPECT_EQ(ricevuti(), QStringList({"L00320016", "O31500002", "L00000016", "L00160014", "R14710016"}));
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(w.LabGiri(k)->text(), QString::number(800 + k));
    EXPECT_EQ(w.LabGiri(15)->text(), "6000");
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(w.LabMap(j)->text(), formatNumber(ConvertoMAP(40 * (j + 1), 1, tramaLunga, tarature), "#0"));
    EXPECT_EQ(w.LabMap(7)->y(), w.ElencoStoricoA()->y()) << "the last MAP limit beside the top row";

    QStringList righe;
    for (int r = 0; r < 8; ++r) {
        QString riga;
        for (int c = 0; c < 16; ++c)
            riga += w.ElencoStoricoA()->item(r, c)->text();
        righe << riga;
    }
    EXPECT_EQ(righe, QStringList({"1000000000000000", "0000000000000000", "0000000000000000", "0000000000000000",
                                  "0000000000000000", "0100000000000000", "0000000000000000", "1100000000000001"}));

    // The clear: the live memory first, the EEPROM on its acknowledgement, each frame once.
    scrivo(3808, QByteArray(16, 0x55));
    const qsizetype da = unit.received().size();
    w.Cancella()->click();
    ASSERT_TRUE(pronta(w));
    settle();
    EXPECT_EQ(ricevuti(da), QStringList({"W14710016" + QString(32, u'0'), "S38080016" + QString(32, u'0')}));
    EXPECT_TRUE(unit.liveMemory.mid(1471, 16) == QByteArray(16, 0));
    EXPECT_TRUE(unit.eeprom.mid(3808, 16) == QByteArray(16, 0));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(w.ElencoStoricoA()->item(r, c)->text(), "0");
    EXPECT_EQ(w.LabGiri(15)->text(), "6000");
    EXPECT_EQ(w.Segnalazione()->text(), testo("StoricoA", "SEGNALAZIONE_1"));

    // A refused live-memory clear never reaches the EEPROM.
    unit.refuseAt(int(unit.received().size()));
    const qsizetype da2 = unit.received().size();
    w.Cancella()->click();
    ASSERT_TRUE(pronta(w));
    settle();
    EXPECT_EQ(ricevuti(da2).size(), 1);
    EXPECT_EQ(w.Segnalazione()->text(), testo("StoricoA", "SEGNALAZIONE_2"));
}

// A larger system font (a display set to larger text) widens the history's columns: five-digit
// rpm limits stay apart under their columns instead of running into one another.
TEST_F(InfoUnita, TheHistorysFiveDigitLimitsShowWholeUnderTheirColumnsAtEveryTextSize)
{
    auto parola = [](int v) { return QByteArray::fromHex(QByteArray::number(v, 16).rightJustified(4, '0')); };
    QByteArray giri;
    for (int k = 0; k < 15; ++k)
        giri += parola(10000 + 3000 * k);
    scrivo(0, giri);
    scrivo(3150, parola(58888));
    // The program's font as the system gives it, back to normal whatever the checks find.
    struct Carattere {
        const QFont normale = QApplication::font();
        ~Carattere() { QApplication::setFont(normale); }
    } carattere;
    for (const double scala : {1.0, 1.5, 2.0}) {
        QFont f = carattere.normale;
        f.setPointSizeF(carattere.normale.pointSizeF() * scala);
        QApplication::setFont(f);
        StoricoA w(settings, link, tarature, tramaLunga);
        w.show();
        ASSERT_TRUE(pronta(w));
        for (int k = 0; k < 16; ++k) {
            QLabel* l = w.LabGiri(k);
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
                << scala << " " << l->text().toStdString();
            EXPECT_EQ(l->geometry().left(), w.ElencoStoricoA()->columnViewportPosition(k) + w.ElencoStoricoA()->x())
                << scala << " column " << k;
            EXPECT_GE(l->height(), l->fontMetrics().height()) << scala;
        }
    }
}

// ---- a silent unit ----------------------------------------------------------------------------------

TEST_F(InfoUnita, ASilentUnitEndsEachOperationThroughItsOwnTimeOutNotTheWatchdog)
{
    struct Caso {
        const char* nome;
        std::function<std::unique_ptr<QWidget>()> apro; // opens the window; the operation starts
        std::function<QString(QWidget&)> segnalazione;
        QString atteso;
    };
    auto segn = [](QWidget& w) { return w.findChild<QLabel*>("Segnalazione")->text(); };
    // Opens the window on an answering unit, then silences it and presses the clear.
    auto cancello = [this](std::unique_ptr<QWidget> w) {
        EXPECT_TRUE(pronta(*w));
        unit.setSilent(true);
        w->findChild<QPushButton*>("Cancella")->click();
        return w;
    };
    auto muta = [this](auto fn) {
        return [this, fn]() -> std::unique_ptr<QWidget> {
            unit.setSilent(true);
            return fn();
        };
    };
    const Caso casi[] = {
        {"identification read", muta([this] { return std::unique_ptr<QWidget>(apriIdent(true).release()); }), segn,
         testo("ERRORI", "ERRORE_18")},
        {"identification write",
         [this] {
             auto w = apriIdent(true);
             EXPECT_TRUE(pronta(*w));
             unit.setSilent(true);
             w->TastoOEM()->click();
             w->Salva()->click();
             return std::unique_ptr<QWidget>(w.release());
         },
         segn, testo("InEEPROM", "SEGNALAZIONE_2")},
        {"fault read", muta([this] { return std::make_unique<Anomalie>(settings, link); }), segn,
         testo("ERRORI", "ERRORE_18")},
        {"fault clear", [=, this] { return cancello(std::make_unique<Anomalie>(settings, link)); }, segn,
         testo("Anomalie", "SEGNALAZIONE_2")},
        {"history read", muta([this] { return std::make_unique<StoricoA>(settings, link, tarature, tramaLunga); }),
         segn, QString()},
        {"history clear",
         [=, this] { return cancello(std::make_unique<StoricoA>(settings, link, tarature, tramaLunga)); }, segn,
         testo("StoricoA", "SEGNALAZIONE_2")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.setSilent(false);
        link.TimeOutDati.start();
        ScopedBeepCounter beep;
        std::unique_ptr<QWidget> w = c.apro();
        w->show();
        settle();
        EXPECT_FALSE(w->isEnabled());
        EXPECT_NE(link.OperazioneInCorso, -1);
        EXPECT_FALSE(link.TimeOutDati.isActive()) << "a silent unit must not reset the link first";
        link.TimeOutComandi_Timer();
        EXPECT_EQ(link.OperazioneInCorso, -1);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_EQ(c.segnalazione(*w), c.atteso);
        EXPECT_EQ(beep.count(), 1);
        EXPECT_TRUE(link.TimeOutDati.isActive()) << "live data still flows";
    }
}

} // namespace
} // namespace torvex
