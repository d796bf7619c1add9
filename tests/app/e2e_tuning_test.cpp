// The whole program tuning a connected unit from the menu: the over-rev item opens the
// tuning window with its caption, the page reads the unit through the program's own
// dispatch while live data keeps coming, an apply reaches the unit, and a lost link closes
// the window without a question.
#include "E2eFixture.h"

#include "core/Helpers.h"
#include "support/Dialogs.h"
#include "tuning/CasellaValore.h"
#include "tuning/MessaP.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWindow>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct E2eTuning : test::E2eFixture {
    // Connected to a unit at 6000 / 5000 rpm over-revs, with the limits a unit of this kind
    // gives them (the test image's bytes are a pattern).
    void fuoriGiriConnessi()
    {
        unit.liveMemory[39] = char(0x17);   // 6000 rpm working
        unit.liveMemory[40] = char(0x70);
        unit.liveMemory[41] = char(0x13);   // 5000 rpm
        unit.liveMemory[42] = char(0x88);
        unit.startLiveStream(30);
        ASSERT_TRUE(connected());
        overRevLimits();
    }
};

TEST_F(E2eTuning, TheOverRevItemOpensThePageAndItsApplyReachesTheUnit)
{
    ASSERT_NO_FATAL_FAILURE(fuoriGiriConnessi());
    const qsizetype prima = unit.received().size();

    QString titolo;
    QString valore;
    bool chiusa = false;
    test::onNextModal([&](QWidget* m) {
        auto* finestra = qobject_cast<MessaP*>(m);
        ASSERT_TRUE(finestra);
        titolo = finestra->windowTitle();
        ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        auto* box = finestra->findChild<CasellaValore*>("ValFG_0");
        ASSERT_TRUE(box);
        valore = box->text();
        box->setText("7000");
        box->Lascio();
        finestra->Applica_Click(0);
        ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1; }));
        // The unit goes silent: the link reset closes the window without asking.
        unit.stopLiveStream();
        ctx->link.TimeOutDati_Timer();
        chiusa = finestra->Chiusa();
    });
    test::child<QAction>(w.get(), "MenuPunto_4")->trigger();
    EXPECT_EQ(titolo, TolgoAmpersand(test::child<QAction>(w.get(), "MenuPunto_4")->text()));
    EXPECT_EQ(valore.trimmed(), "6000");
    EXPECT_EQ(sentFrom(prima).filter(QRegularExpression("^[RWOS]")).mid(0, 5),
              (QStringList{"R00390002", "O31500002", "R00410002", "O31480002", "W003900021B58"}));
    EXPECT_EQ(quint8(unit.liveMemory[39]), 0x1B);
    EXPECT_TRUE(chiusa);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// With the keyboard alone: the window locks itself for its opening read and for an apply, and
// each time it is enabled again the keys go to a control of it, not into nothing. After the
// read they go to the page's first box; after F1 back to Applica, which F1 pressed.
TEST_F(E2eTuning, AfterEachReadOrApplyTheKeysGoToAControlOfTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(fuoriGiriConnessi());
    QString dopoLettura;
    QString dopoApplica;
    test::onNextModal([&](QWidget* m) {
        auto* finestra = qobject_cast<MessaP*>(m);
        ASSERT_TRUE(finestra);
        finestra->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra));
        ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        const auto fuoco = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
        dopoLettura = fuoco();
        // Keys as the platform sends them, to whatever has the focus: Space empties the box.
        QTest::keyClicks(static_cast<QWidget*>(nullptr), QStringLiteral(" 7000"));
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_F1);
        ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        dopoApplica = fuoco();
        unit.stopLiveStream();
        ctx->link.TimeOutDati_Timer();
    });
    test::child<QAction>(w.get(), "MenuPunto_4")->trigger();
    EXPECT_EQ(dopoLettura, "ValFG_0");
    EXPECT_EQ(dopoApplica, "Applica_0");
    EXPECT_EQ(quint8(unit.liveMemory[39]) << 8 | quint8(unit.liveMemory[40]), 7000);
}

// The value boxes' editing menu spoke English in the Italian program: its entries are those
// of the language the program runs in, none left in the toolkit's English.
struct MenuCase {
    const char* lingua;
    const char* voci[7];
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.lingua;
}

class E2eTuningMenu : public E2eTuning, public ::testing::WithParamInterface<MenuCase> {
protected:
    void SetUp() override
    {
        folder.write("TORVX.INI", QByteArray("[IMPOSTAZIONI]\r\nLingua=") + GetParam().lingua + "\r\n");
        E2eTuning::SetUp();
    }
};

TEST_P(E2eTuningMenu, TheValueBoxMenuSpeaksTheProgramsLanguage)
{
    ASSERT_EQ(ctx->settings.NomeLingua, GetParam().lingua);
    ASSERT_NO_FATAL_FAILURE(fuoriGiriConnessi());
    QStringList voci;
    test::onNextModal([&](QWidget* m) {
        auto* finestra = qobject_cast<MessaP*>(m);
        ASSERT_TRUE(finestra);
        ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        auto* box = finestra->findChild<CasellaValore*>("ValFG_0");
        ASSERT_TRUE(box);
        const QPoint punto = box->rect().center();
        QContextMenuEvent richiesta(QContextMenuEvent::Mouse, punto, box->mapToGlobal(punto));
        QCoreApplication::sendEvent(box, &richiesta);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                voci << a->text().section(u'\t', 0, 0);
        menu->close();
        unit.stopLiveStream();
        ctx->link.TimeOutDati_Timer();
    });
    test::child<QAction>(w.get(), "MenuPunto_4")->trigger();
    QStringList attese;
    for (const char* voce : GetParam().voci)
        attese << QString::fromUtf8(voce);
    EXPECT_EQ(voci.join(u'|').toStdString(), attese.join(u'|').toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, E2eTuningMenu,
    ::testing::Values(MenuCase{"ITALIANO", {"&Annulla", "&Ripeti", "&Taglia", "&Copia", "&Incolla", "Elimina", "Seleziona tutto"}},
                      MenuCase{"INGLESE", {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}}),
    [](const auto& info) { return std::string(info.param.lingua); });

TEST_F(E2eTuning, TheCutOffItemOpensTheCutOffPageAndReadsIt)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    const qsizetype prima = unit.received().size();
    int pagina = -1;
    test::onNextModal([&](QWidget* m) {
        auto* finestra = qobject_cast<MessaP*>(m);
        ASSERT_TRUE(finestra);
        pagina = finestra->FunzioneScelta();
        ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        unit.stopLiveStream();
        ctx->link.TimeOutDati_Timer();
    });
    test::child<QAction>(w.get(), "MenuPunto_1")->trigger();
    EXPECT_EQ(pagina, 1);
    EXPECT_EQ(sentFrom(prima).filter(QRegularExpression("^[RLO]")).size(), 90);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(E2eTuning, TheIdleAndFullLoadItemsOpenTheirPagesAndReadThem)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    struct Caso {
        const char* voce;
        int pagina;
        int richieste;  // the base edition's opening read
    } casi[] = {{"MenuPunto_2", 2, 27}, {"MenuPunto_3", 3, 60}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.voce);
        const qsizetype prima = unit.received().size();
        int pagina = -1;
        test::onNextModal([&](QWidget* m) {
            auto* finestra = qobject_cast<MessaP*>(m);
            ASSERT_TRUE(finestra);
            pagina = finestra->FunzioneScelta();
            ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
            finestra->close();  // a close by the program asks nothing
        });
        test::child<QAction>(w.get(), QString::fromLatin1(c.voce))->trigger();
        EXPECT_EQ(pagina, c.pagina);
        EXPECT_EQ(sentFrom(prima).filter(QRegularExpression("^[RLO]")).size(), c.richieste);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// The close box asks first when a value was changed and not applied. If the unit goes silent
// while that question is open, the link reset closes the box and the window alike: the window
// does not stay behind, out of sight but still modal, polling the unit every 3 s.
TEST_F(E2eTuning, TheLinkLostWhileTheCloseBoxAsksClosesTheWindowAndStopsItsPoll)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    ctx->messageBox.setSostituto(nullptr);  // the real box, with its own modal loop
    QPointer<MessaP> finestra;
    bool domanda = false;
    bool chiusa = false;
    bool sondaggio = true;
    test::onNextModal([&](QWidget* m) {
        finestra = qobject_cast<MessaP*>(m);
        ASSERT_TRUE(finestra);
        ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        auto* box = finestra->findChild<CasellaValore*>("ValCut_0");
        ASSERT_TRUE(box);
        box->setText(QString::number(box->text().trimmed().toInt() + 100));
        box->Lascio();
        test::onNextModal([&](QWidget* domandaAperta) {
            domanda = domandaAperta->objectName() != finestra->objectName();
            unit.stopLiveStream();
            ctx->link.TimeOutDati_Timer();
        });
        QCloseEvent chiusura;  // the close box, as the window system delivers it
        QCoreApplication::sendEvent(finestra->windowHandle(), &chiusura);
        chiusa = finestra->Chiusa();
        sondaggio = finestra->LeggoTPS.isActive();
        if (!chiusa)
            finestra->hide();  // ends the modal loop of a window left in limbo, so the test goes on
    });
    test::child<QAction>(w.get(), "MenuPunto_1")->trigger();
    EXPECT_TRUE(domanda);
    EXPECT_TRUE(chiusa);
    EXPECT_FALSE(sondaggio);
}

} // namespace
} // namespace torvex
