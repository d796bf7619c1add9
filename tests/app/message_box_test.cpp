// The program's own message box: buttons and their places per code, answers, the answer of a
// box closed by its frame, and the placement on the 3 x 3 grid of the main window.
#include "app/AppContext.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "support/Dialogs.h"
#include "support/ProgramFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace torvex;

namespace {

// Layout expectations are written in twips and turned into pixels by integer division by this
// constant, as in 1000 / TwipsPx for the button row's distance from the bottom edge.
constexpr int TwipsPx = messaggio::TwipsPerPixel;

// Members are built in declaration order: settings reads the temporary folder, and box is bound to
// those settings, so reordering them would build either one from an unconstructed member. Each
// test gets its own fresh folder.
struct MessageBoxTest : ::testing::Test {
    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    MessageBox box{settings};

    // Runs before every test, so each box shown afterwards can be compared with texts read through
    // LeggoTesto.
    void SetUp() override { settings.ImpostoLingua(); }

    // The visible buttons of a modal box, left to right.
    static QList<QPushButton*> visibleButtons(QWidget* modal)
    {
        // findChildren also returns hidden buttons, so only the visible ones are kept for
        // comparison with the set a code is expected to show.
        QList<QPushButton*> shown;
        for (QPushButton* b : modal->findChildren<QPushButton*>()) {
            if (b->isVisible())
                shown.append(b);
        }
        // findChildren gives creation order, not screen order; sorting by x makes the list match
        // the left-to-right names in LayoutCase.
        std::sort(shown.begin(), shown.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        return shown;
    }
};

// One row of the table: the code passed to MostroMessaggio (a button set, possibly ORed with an
// icon value such as 2 | 16), the expected visible buttons, the button to click, the expected
// answer, and whether an image shows.
struct LayoutCase {
    int code;
    QStringList buttons; // left to right
    QString clicked;
    int answer;
    bool icon;
};

TEST_F(MessageBoxTest, ShowsTheButtonsOfEachSetInTheirPlacesAndAnswersTheClickedOne)
{
    // The last row repeats code 36 with the other click: the answer must follow this box's click,
    // not the Yes left by the row before.
    const LayoutCase cases[] = {
        {48, {"TastoOK"}, "TastoOK", RispostaOK, true},
        {1, {"TastoOK", "TastoCancel"}, "TastoCancel", RispostaAnnulla, false},
        {2 | 16, {"TastoAbort", "TastoRetry", "TastoIgnore"}, "TastoRetry", RispostaRiprova, true},
        {3, {"TastoYes", "TastoNo", "TastoCancel"}, "TastoNo", RispostaNo, false},
        {36, {"TastoYes", "TastoNo"}, "TastoYes", RispostaSi, true},
        {5 | 64, {"TastoRetry", "TastoCancel"}, "TastoCancel", RispostaAnnulla, true},
        {36, {"TastoYes", "TastoNo"}, "TastoNo", RispostaNo, true}, // a second box starts afresh
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.code);
        QStringList seen;
        QList<int> centres;
        int width = 0, height = 0, top = -1;
        QString title, text, yesCaption;
        bool iconShown = false;
        // The callback runs while the box is open and before the named button is clicked, so
        // everything about the layout is captured here and checked after MostroMessaggio returns.
        test::clickInNextModal(c.clicked, [&](QWidget* modal) {
            EXPECT_EQ(modal->objectName(), "Messaggio");
            width = modal->frameGeometry().width();
            height = modal->frameGeometry().height();
            for (QPushButton* b : visibleButtons(modal)) {
                seen << b->objectName();
                // QRect::center() uses right() = left() + width() - 1, so it falls half a pixel
                // left; for a button 80 wide at x 0 it gives 39, and the +1 gives 40, the true
                // middle.
                centres << b->geometry().center().x() + 1;
                // Button positions are in client coordinates; adding the frame's top border
                // (client top minus frame top) makes them comparable with the frame height. The
                // loop overwrites the value, so the last button's top is kept; that works because
                // all buttons share one row.
                top = b->mapTo(modal, QPoint(0, 0)).y() + (modal->geometry().y() - modal->frameGeometry().y());
                EXPECT_TRUE(b->isEnabled());
            }
            title = modal->windowTitle();
            text = modal->findChild<QLabel*>("Segnalazione")->text();
            const QPixmap pix = modal->findChild<QLabel*>("Immagine")->pixmap();
            iconShown = !pix.isNull();
            if (auto* yes = modal->findChild<QPushButton*>("TastoYes"))
                yesCaption = yes->text();
        });
        // Position 4 is the centre of the grid. The answer is both returned and left in
        // RispostaMessaggio, which is checked next.
        EXPECT_EQ(box.MostroMessaggio("Text", c.code, "Title", 4), c.answer);
        EXPECT_EQ(box.RispostaMessaggio, c.answer);
        EXPECT_EQ(seen, c.buttons);
        EXPECT_EQ(title, "Title");
        EXPECT_EQ(text, "Text");
        EXPECT_EQ(iconShown, c.icon);
        // findChild also finds hidden buttons, so the Yes caption is read even for codes that do
        // not show Yes. That makes this check hold for every row.
        EXPECT_EQ(yesCaption, settings.LeggoTesto("TASTI", "SI.0"));
        // Centres at k / (n + 1) of the width; the row's top 1000 twips above the bottom edge.
        const int n = int(c.buttons.size());
        // Worked example: n = 2 and width 330 put the centres near 110 and 220. The bound on
        // centres.size() stops a missing button from reading out of range; that error shows up in
        // the comparison of seen instead.
        for (int k = 1; k <= n && k <= centres.size(); ++k)
            EXPECT_NEAR(centres[k - 1], k * width / (n + 1), 2) << "button " << k;
        // The result is compared exactly, so it depends on the integer division in 1000 / TwipsPx.
        EXPECT_EQ(top, height - 1000 / TwipsPx);
    }
}

TEST_F(MessageBoxTest, ALongTextIsShownWholeAboveTheButtons)
{
    // The two long texts hold paths with no spaces, each wider than a line, so the label must
    // break inside a word or grow rather than cut the text off.
    for (const QString& text : {QStringLiteral("Short."),
                                QStringLiteral("The file /home/user/program/ARCHIVI/ARCHDATI.MDB is not an archive this "
                                               "program can open. It has been kept as /home/user/program/ARCHIVI/"
                                               "ARCHDATI.MDB.OLD and a new, empty archive has been created."),
                                QStringLiteral("The image could not be saved: C:\\Programmi\\Torvex\\ARCHIVI\\EEPROM\\"
                                               "ALFA_ROMEO_GIULIETTA\\1.4_TURBO_MULTIAIR\\AB123CD_CLIENTE.QVN")}) {
        SCOPED_TRACE(text.toStdString());
        QRect label, button;
        QSize size;
        int needed = 0;
        test::clickInNextModal("TastoOK", [&](QWidget* modal) {
            const auto* l = modal->findChild<QLabel*>("Segnalazione");
            label = l->geometry();
            // heightForWidth at the label's current width gives the height the wrapped text needs;
            // the label's real height must reach it.
            needed = l->heightForWidth(l->width());
            // However it breaks, the text takes at least its whole length in lines of the
            // label's width: a word longer than a line (a file's path) is not cut off.
            const int lines = (l->fontMetrics().horizontalAdvance(text) + l->width() - 1) / l->width();
            EXPECT_GE(needed, lines * l->fontMetrics().height());
            button = modal->findChild<QPushButton*>("TastoOK")->geometry();
            size = modal->size();
        });
        box.MostroMessaggio(text, 48, "Title", 4);
        EXPECT_GE(label.height(), needed);
        EXPECT_LE(label.bottom(), button.top());
        // The width is always the designed client width. The height may only grow from the
        // designed height, and a short text keeps it exactly.
        EXPECT_EQ(size.width(), messaggio::LarghezzaClient / TwipsPx);
        EXPECT_GE(size.height(), messaggio::AltezzaClient / TwipsPx);
        // Of the three texts, only "Short." is under 10 characters.
        if (text.size() < 10) {
            EXPECT_EQ(size.height(), messaggio::AltezzaClient / TwipsPx); // the designed box
        }
    }
}

TEST_F(MessageBoxTest, ClosingByTheFrameGivesCancelOrNoOrTheOnlyButtonNeverTheEarlierAnswer)
{
    const struct {
        int code;
        int answer;
    } cases[] = {
        {64, RispostaOK},     {1, RispostaAnnulla}, {2, RispostaInterrompi}, {3, RispostaAnnulla},
        {36, RispostaNo},     {5, RispostaAnnulla}, {9, RispostaNessuna},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // An earlier Yes must not come back as consent.
        box.RispostaMessaggio = RispostaSi;
        // This closes the next box without any button being clicked, so the answer comes from the
        // code alone: OK for 64, Interrompi for 2, No for 36, Nessuna for 9.
        test::closeNextModal();
        EXPECT_EQ(box.MostroMessaggio("Delete?", c.code, "Title", 4), c.answer);
    }
}

// "Save the changes?" answered No throws the work away: backing out of that question with Esc
// or the close box answers nothing, so the work stays; the program's own close of every window
// (a lost link) still answers No, and the buttons answer as always.
TEST_F(MessageBoxTest, BackingOutOfASaveQuestionAnswersNothing)
{
    // The flags are added together. ChiusuraSenzaRisposta is what makes Esc and the close box
    // answer Nessuna; the last two rows use plain 36 and expect No.
    const int domanda = PulsantiSiNo + IconaDomanda + ChiusuraSenzaRisposta;
    const auto escape = [](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); };
    const auto closeBox = [](QWidget* m) {
        // The event is sent to the QWindow rather than the widget, so it reaches the box the way a
        // frame close does, unlike m->close() in the "closed by the program" row.
        QCloseEvent chiusura; // as the window system delivers it: a spontaneous close
        QCoreApplication::sendEvent(m->windowHandle(), &chiusura);
    };
    const struct {
        const char* how;
        int code;
        std::function<void(QWidget*)> leave;
        int answer;
    } cases[] = {
        {"Esc", domanda, escape, RispostaNessuna},
        {"close box", domanda, closeBox, RispostaNessuna},
        {"closed by the program", domanda, [](QWidget* m) { m->close(); }, RispostaNo},
        {"No", domanda, [](QWidget* m) { m->findChild<QPushButton*>("TastoNo")->click(); }, RispostaNo},
        {"Yes", domanda, [](QWidget* m) { m->findChild<QPushButton*>("TastoYes")->click(); }, RispostaSi},
        {"Esc on another question", 36, escape, RispostaNo},
        {"close box on another question", 36, closeBox, RispostaNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QStringList seen;
        test::onNextModal([&](QWidget* modal) {
            for (QPushButton* b : visibleButtons(modal))
                seen << b->objectName();
            // If the box is still open after the action, it is closed so that MostroMessaggio
            // returns and the loop cannot hang.
            c.leave(modal);
            if (modal->isVisible())
                modal->close();
        });
        EXPECT_EQ(box.MostroMessaggio("Save?", c.code, "Title", 4), c.answer);
        // Both the flagged code and plain 36 must show the same Yes/No pair; only the answer to
        // backing out differs.
        EXPECT_EQ(seen, (QStringList{"TastoYes", "TastoNo"}));
    }
}

// From the keyboard the box answers with the button the installer has moved to: Tab onto No
// and Enter must never come back as Yes.
TEST_F(MessageBoxTest, TheKeyboardAnswersWithTheFocusedButton)
{
    const struct {
        const char* name;
        int code;
        QList<int> keys;
        int answer;
    } cases[] = {
        {"Enter", 36, {Qt::Key_Return}, RispostaSi},
        {"Tab, Enter", 36, {Qt::Key_Tab, Qt::Key_Return}, RispostaNo},
        {"Tab, keypad Enter", 36, {Qt::Key_Tab, Qt::Key_Enter}, RispostaNo},
        {"Tab, Space", 36, {Qt::Key_Tab, Qt::Key_Space}, RispostaNo},
        {"Esc", 36, {Qt::Key_Escape}, RispostaNo},
        {"Tab, Tab, Enter", 3, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, RispostaAnnulla},
        {"Tab, Enter", 5, {Qt::Key_Tab, Qt::Key_Return}, RispostaAnnulla},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.code);
        test::onNextModal([&c](QWidget* modal) {
            // Keys reach the focused button only in an active window. If activation fails, the
            // keys are skipped and the failure is recorded by the EXPECT_TRUE below.
            modal->activateWindow();
            const bool attiva = QTest::qWaitForWindowActive(modal);
            EXPECT_TRUE(attiva);
            for (int key : c.keys) {
                if (!attiva || !modal->isVisible())
                    break;
                // Keys go to whichever widget has focus, so Tab moves focus and Enter or Space
                // acts on the button focused at that moment. With no focus widget, the modal
                // itself gets the key.
                QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : modal;
                QTest::keyClick(target, Qt::Key(key));
            }
            if (modal->isVisible())
                modal->close();
        });
        EXPECT_EQ(box.MostroMessaggio("Overwrite?", c.code, "Title", 4), c.answer);
    }
}

TEST_F(MessageBoxTest, PlacesTheBoxOnTheGridOfTheMainWindowMeasuredFromTheScreenOrigin)
{
    QWidget main;
    // The window sits at (200, 100), but the expected positions below contain no such offset.
    main.setGeometry(200, 100, 800, 600); // not at the origin: its position is not added
    main.show();
    box.setMainWindow(&main);
    const QSize W = main.frameGeometry().size();
    for (int position : {0, 4, 8}) {
        SCOPED_TRACE(position);
        QRect placed;
        test::clickInNextModal("TastoOK", [&](QWidget* modal) { placed = modal->frameGeometry(); });
        box.MostroMessaggio("Text", 0, "Title", position);
        const QSize w = placed.size();
        // position / 4 maps 0, 4 and 8 to the top-left, centre and bottom-right of the main
        // window's frame size. The centre is W/2 - w/2, with each half rounded down on its own.
        const QPoint expected[] = {{0, 0}, {W.width() / 2 - w.width() / 2, W.height() / 2 - w.height() / 2},
                                   {W.width() - w.width(), W.height() - w.height()}};
        EXPECT_EQ(placed.topLeft(), expected[position / 4]);
    }
}

TEST(MessageBoxGrid, PositionsAboveEightLeaveThePlacementToTheWindowSystem)
{
    // 9 gives no position. 5 is middle right: x = 800 - 300 = 500, y = 600/2 - 150/2 = 225. 6 is
    // bottom left: (0, 600 - 150).
    EXPECT_FALSE(messaggio::posizioneSullaGriglia(9, {800, 600}, {300, 150}).has_value());
    EXPECT_EQ(*messaggio::posizioneSullaGriglia(5, {800, 600}, {300, 150}), QPoint(500, 225));
    EXPECT_EQ(*messaggio::posizioneSullaGriglia(6, {800, 600}, {300, 150}), QPoint(0, 450));
}

TEST(MessageBoxGrid, IsMeasuredFromTheCornerOfTheMainWindowsScreenWithItsTitleBarOnIt)
{
    // Traces: 1920/2 - 330/2 = 795 and 1040/2 - 143/2 = 449. A main window wider than its screen
    // still gives 1500 - 330 = 1170. A 900-tall box centred would start above the free area, so y
    // is held at the free area's top, 30.
    const QSize box(330, 143);
    struct Case {
        const char* what;
        int position;
        QSize main, box;
        QRect screen, free;
        std::optional<QPoint> want;
    };
    const Case cases[] = {
        {"primary screen: the grid as it is", 8, {800, 600}, box, {0, 0, 1366, 768}, {0, 0, 1366, 728},
         QPoint(470, 457)},
        {"second monitor, right of the first", 4, {1920, 1040}, box, {1366, 0, 1920, 1080}, {1366, 0, 1920, 1040},
         QPoint(1366 + 795, 449)},
        {"second monitor, left of and above the first", 0, {1280, 1000}, box, {-1280, -200, 1280, 1024},
         {-1280, -200, 1280, 984}, QPoint(-1280, -200)},
        {"main window wider than its screen: the corner stays at (W, H)", 8, {1500, 700}, box, {0, 0, 1366, 768},
         {0, 0, 1366, 728}, QPoint(1170, 557)},
        {"box taller than the free area: its title bar stays reachable", 4, {800, 600}, {330, 900},
         {0, 0, 1366, 768}, {0, 30, 1366, 700}, QPoint(235, 30)},
        {"position above 8: the window system places it", 9, {800, 600}, box, {1366, 0, 1920, 1080},
         {1366, 0, 1920, 1040}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messaggio::posizioneSulloSchermo(c.position, c.main, c.box, c.screen, c.free), c.want) << c.what;
}

TEST_F(MessageBoxTest, TheProgramsBoxesGoAboveTheWindowTheInstallerIsWorkingIn)
{
    // This context carries its own settings and message box, so its language is loaded separately
    // from the fixture's.
    AppContext ctx(folder.path(), {});
    ctx.settings.ImpostoLingua();
    QWidget main;
    main.setGeometry(100, 100, 600, 400);
    ctx.messageBox.setMainWindow(&main);
    struct Box {
        const char* what;
        std::function<void()> show;
    };
    const Box boxes[] = {
        {"the program's own box", [&] { ctx.messageBox.MostroMessaggio("Text", 48, "Title", 4); }},
        {"the system's box", [&] { ctx.MessaggioDiSistema("Title", "Text"); }},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.what);
        const QWindow* owner = nullptr;
        const auto shown = [&] {
            // owner is set to its own address, a non-null value no window has. A box that never
            // opened then fails both the null and the window comparisons.
            owner = reinterpret_cast<const QWindow*>(&owner); // none recorded yet
            test::closeNextModal([&](QWidget* modal) { owner = modal->windowHandle()->transientParent(); });
            b.show();
        };
        // At start-up, before the main window is on screen: owned by no window, so that the
        // box has a taskbar entry of its own.
        main.hide();
        shown();
        EXPECT_EQ(owner, nullptr);
        main.show();
        shown();
        EXPECT_EQ(owner, main.windowHandle());
        // Opened from a dialog (a reply, a timer, the dialog's own check): above that dialog.
        QDialog dialog(&main);
        // A zero-delay timer owned by the dialog fires inside dialog.exec(), so the box opens
        // while the dialog is the active modal window; accept() then ends exec.
        QTimer::singleShot(0, &dialog, [&] {
            shown();
            dialog.accept();
        });
        dialog.exec();
        EXPECT_EQ(owner, dialog.windowHandle());
    }
}

TEST_F(MessageBoxTest, AStandInAnswersWithoutAWindow)
{
    int calls = 0;
    box.setSostituto([&](const QString& text, int code, const QString& title, int position) {
        ++calls;
        EXPECT_EQ(text, "T");
        EXPECT_EQ(code, 36);
        EXPECT_EQ(title, "Ti");
        EXPECT_EQ(position, 4);
        return int(RispostaNo);
    });
    EXPECT_EQ(box.MostroMessaggio("T", 36, "Ti", 4), RispostaNo);
    EXPECT_EQ(box.RispostaMessaggio, RispostaNo);
    EXPECT_EQ(calls, 1);
}

} // namespace
