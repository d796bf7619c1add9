// Every caption, list choice and box value of the tuning, offline editor and calibration
// windows shows whole, in either language, at the size the window takes: a text wider than its
// room is cut without a sign. And each Alt letter of a window or menu reaches one control.
#include "E2eFixture.h"
#include "archive/ArchiveDb.h"
#include "calibration/AutoTar.h"
#include "calibration/Calibrazione.h"
#include "eeprom/LeggoEEPROM.h"
#include "model/ImageFile.h"
#include "offline/VisOff.h"
#include "support/Dialogs.h"
#include "support/Mnemonics.h"
#include "tuning/MessaL1.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct TextsWhole : test::E2eFixture, ::testing::WithParamInterface<const char*> {
    void SetUp() override
    {
        edition = QStringLiteral("VXA"); // the edition with every row and page
        folder.write("TORVX.INI", QByteArray("[IMPOSTAZIONI]\r\nLingua=") + GetParam() + "\r\n");
        test::E2eFixture::SetUp();
    }

    // The one-line captions, the list choices and the box values of the window, as laid out
    // now, that are wider than their room.
    static QStringList cut(QWidget* window)
    {
        QCoreApplication::processEvents();
        QStringList out;
        const auto note = [&out](const QWidget* w, const QString& text, int room, int need) {
            out << QStringLiteral("%1 \"%2\" %3/%4").arg(w->objectName(), text).arg(room).arg(need);
        };
        for (QLabel* l : window->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(window) || l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull() ||
                l->objectName() == QLatin1String("NomeFileVisualizzato")) // a path of any length
                continue;
            const int need = l->fontMetrics().horizontalAdvance(l->text());
            if (need > l->contentsRect().width())
                note(l, l->text(), l->contentsRect().width(), need);
        }
        // A list shows its choice in its edit field: each choice must fit there.
        for (QComboBox* c : window->findChildren<QComboBox*>()) {
            if (!c->isVisibleTo(window))
                continue;
            QStyleOptionComboBox option;
            option.initFrom(c);
            const int room =
                c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width();
            for (int i = 0; i < c->count(); ++i) {
                const int need = c->fontMetrics().horizontalAdvance(c->itemText(i));
                if (need > room)
                    note(c, c->itemText(i), room, need);
            }
        }
        // A value box shows its whole value: squeezed, it scrolls the text and hides its first
        // digits. The room is what the box itself keeps for its text.
        for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
            if (!e->isVisibleTo(window) || e->text().isEmpty())
                continue;
            QStyleOptionFrame option;
            option.initFrom(e);
            option.rect = e->rect();
            option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
            const int room = e->style()
                                 ->subElementRect(QStyle::SE_LineEditContents, &option, e)
                                 .marginsRemoved(e->textMargins())
                                 .width() -
                             2 * 2;
            const int need = e->fontMetrics().horizontalAdvance(e->text()) + 1; // and the cursor
            if (need > room)
                note(e, e->text(), room, need);
        }
        return out;
    }
};

TEST_P(TextsWhole, TuningAndOfflinePagesShowEachCaptionWhole)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    ASSERT_NO_FATAL_FAILURE(cardWithTheUnitsImage());

    // The lambda page: its rows beside the charts' frame.
    bool seen = false;
    test::onNextModal([&](QWidget* m) {
        seen = true;
        runUntil([&] { return m->isEnabled() && ctx->link.OperazioneInCorso == -1; });
        const QStringList c = cut(m);
        EXPECT_TRUE(c.isEmpty()) << "lambda page: " << c.join("; ").toStdString();
        m->close();
    });
    w->findChild<QAction*>("MenuPunto_0")->trigger();
    EXPECT_TRUE(seen);
    runUntil([&] { return ctx->link.OperazioneInCorso == -1; });

    // The offline editor needs no live data, and its pages are checked in one long callback: on
    // a loaded machine the live-data watchdog could run out meanwhile, and the lost link would
    // close the editor under the checks.
    unit.stopLiveStream();
    settle(300);
    ctx->link.TimeOutDati.stop();

    // The offline editor: its pages appear, in the window sized for the card list, once a card is opened.
    int pages = 0;
    test::onNextModal([&](QWidget* m) {
        auto* v = qobject_cast<VisOff*>(m);
        ASSERT_TRUE(v);
        v->Browser()->ElencoEsi()->setCurrentRow(0);
        v->Visualizza_Click();
        auto* tabs = v->Cartelle();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            ++pages;
            const QStringList c = cut(v);
            EXPECT_TRUE(c.isEmpty()) << "offline page " << tabs->tabText(i).toStdString() << ": "
                                     << c.join("; ").toStdString();
        }
        EXPECT_TRUE(v->isVisible()); // the pages were checked on screen
        v->Indietro_Click();
        v->close();
    });
    w->MenuPrincipale_ButtonClick("OFFLINE");
    EXPECT_GT(pages, 15);
}

// The calibration window's set-up page, as a blank unit asks for its first calibration.
TEST_P(TextsWhole, TheCalibrationSetUpPageShowsEachChoiceWhole)
{
    unit.eeprom[3072] = char(0xFF); // not programmed
    unit.live.status1 = '0';
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    if (!ctx->live.GraficoInUso())
        ctx->live.DisegnoGrafici(canale::Giri, false);
    ASSERT_TRUE(runUntil([&] { return ctx->live.ValoriCanali[0].Valore[canale::Commut].startsWith(u'0'); }));
    unit.live.status1 = '1';
    ASSERT_TRUE(runUntil([&] { return ctx->calibrazione.Finestra() != nullptr; }, 5000));
    runUntil([&] { return ctx->link.OperazioneInCorso == -1; });
    AutoTar* f = ctx->calibrazione.Finestra();
    ASSERT_TRUE(f && f->CompP1->isVisible());
    const QStringList c = cut(f);
    EXPECT_TRUE(c.isEmpty()) << c.join("; ").toStdString();
}

// The installer works these windows from the keyboard: in either language no two of a menu's
// items, and no two controls a window shows at once, answer the same Alt letter.
TEST_P(TextsWhole, NoTwoControlsOfAWindowOrItemsOfAMenuShareAnAltLetter)
{
    const auto nessuna = [](const QStringList& c, const char* dove) {
        EXPECT_TRUE(c.isEmpty()) << dove << ": " << c.join("; ").toStdString();
    };
    nessuna(test::menuMnemonicClashes(w->menuBar()->actions()), "main menus");
    nessuna(test::mnemonicClashes(w.get()), "main window");

    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    ASSERT_NO_FATAL_FAILURE(cardWithTheUnitsImage());
    int viste = 0;
    test::onNextModal([&](QWidget* m) {
        runUntil([&] { return m->isEnabled() && ctx->link.OperazioneInCorso == -1; });
        nessuna(test::mnemonicClashes(m), "tuning window");
        ++viste;
        m->close();
    });
    w->findChild<QAction*>("MenuPunto_0")->trigger();
    runUntil([&] { return ctx->link.OperazioneInCorso == -1; });

    // The base map window, before and while its cells are edited.
    test::onNextModal([&](QWidget* m) {
        auto* f = qobject_cast<MessaL1*>(m);
        ASSERT_TRUE(f);
        runUntil([&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; });
        nessuna(test::mnemonicClashes(f), "base map window");
        f->Modifica_Click(0);
        nessuna(test::mnemonicClashes(f), "base map window, editing");
        ++viste;
        f->Modifica_Click(1);
        f->Esci_Click();
    });
    w->MenuPunto.last()->trigger();
    runUntil([&] { return ctx->link.OperazioneInCorso == -1; });

    // The service viewer, with its file menu.
    auto* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    runUntil([&] { return ctx->link.OperazioneInCorso == -1; });
    nessuna(test::mnemonicClashes(v), "service viewer");
    nessuna(test::menuMnemonicClashes(v->MenuP->actions()), "service viewer's menu");
    // A separator's "-" of the language file is no caption: the line alone is drawn.
    for (QAction* a : v->MenuP->actions())
        EXPECT_TRUE(!a->isSeparator() || a->text().isEmpty()) << a->objectName().toStdString();
    v->close();

    unit.stopLiveStream();
    settle(300);
    ctx->link.TimeOutDati.stop();
    test::onNextModal([&](QWidget* m) {
        auto* o = qobject_cast<VisOff*>(m);
        ASSERT_TRUE(o);
        nessuna(test::mnemonicClashes(o), "offline card list");
        o->Browser()->ElencoEsi()->setCurrentRow(0);
        o->Visualizza_Click();
        auto* tabs = o->Cartelle();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            const QString dove = QStringLiteral("offline page ") + tabs->tabText(i);
            nessuna(test::mnemonicClashes(o), dove.toUtf8().constData());
        }
        ++viste;
        o->Indietro_Click();
        o->close();
    });
    w->MenuPrincipale_ButtonClick("OFFLINE");
    EXPECT_EQ(viste, 3);
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsWhole, ::testing::Values("INGLESE", "ITALIANO"));

} // namespace
} // namespace torvex
