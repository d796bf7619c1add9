// The initial-read window on its own: its controls, the keys and the close box, and the
// main window it keeps disabled while open.
#include "eeprom/LeggoIn.h"

#include "core/ProgramSettings.h"
#include "support/ProgramFolder.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace torvex {
namespace {

class LeggoInWindow : public ::testing::Test {
protected:
    LeggoInWindow()
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        principale->show();
        finestra = new LeggoIn(settings, principale.get());
        finestra->show();
    }
    ~LeggoInWindow() override { delete finestra.data(); }

    QPushButton* tasto(const char* nome) const { return finestra->findChild<QPushButton*>(nome); }
    static bool offerto(const QPushButton* t) { return t->isVisibleTo(t->window()) && t->isEnabled(); }
    // The close box: a close event reaching the platform window, as the window system
    // delivers it (the widget then gets it as a spontaneous close).
    void chiudoDaSistema() const
    {
        QCloseEvent chiusura;
        QCoreApplication::sendEvent(finestra->windowHandle(), &chiusura);
    }
    // Lets the deferred deletion of a closed window run.
    static void eseguoEliminazioni() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    std::unique_ptr<QWidget> principale = std::make_unique<QWidget>();
    QPointer<LeggoIn> finestra;
};

TEST_F(LeggoInWindow, OpensWithItsControlsHiddenAndTheMainWindowDisabled)
{
    EXPECT_EQ(finestra->objectName(), "LeggoIn");
    EXPECT_EQ(finestra->windowTitle(), settings.LeggoTesto("LeggoIn", "CAPTION"));
    EXPECT_FALSE(finestra->windowTitle().isEmpty());
    ASSERT_NE(finestra->findChild<QLabel*>("Segnalazione"), nullptr);
    EXPECT_TRUE(finestra->Testo().isEmpty());
    for (const char* nome : {"Esci", "Continua", "EsciP"}) {
        ASSERT_NE(tasto(nome), nullptr) << nome;
        EXPECT_FALSE(offerto(tasto(nome))) << nome;
    }
    EXPECT_EQ(tasto("Continua")->text(), "&Continua");
    EXPECT_EQ(tasto("EsciP")->text(), "&Esci");
    EXPECT_EQ(tasto("Esci")->text(), "OK");
    EXPECT_FALSE(principale->isEnabled());
    EXPECT_TRUE(finestra->isEnabled());
}

TEST_F(LeggoInWindow, CloseBoxIsRefusedWhileNoEsciIsOffered)
{
    chiudoDaSistema();
    eseguoEliminazioni();
    ASSERT_FALSE(finestra.isNull());
    EXPECT_FALSE(principale->isEnabled());

    finestra->OffroEsci();
    chiudoDaSistema();
    eseguoEliminazioni();
    EXPECT_TRUE(finestra.isNull());
    EXPECT_TRUE(principale->isEnabled());
}

TEST_F(LeggoInWindow, EscPressesEsciOnlyWhenOfferedAndOnlyWithoutModifiers)
{
    QTest::keyClick(finestra, Qt::Key_Escape);
    eseguoEliminazioni();
    ASSERT_FALSE(finestra.isNull());

    finestra->OffroEsci();
    QTest::keyClick(finestra, Qt::Key_Escape, Qt::ShiftModifier);
    eseguoEliminazioni();
    ASSERT_FALSE(finestra.isNull());

    QTest::keyClick(finestra, Qt::Key_Escape);
    eseguoEliminazioni();
    EXPECT_TRUE(finestra.isNull());
    EXPECT_TRUE(principale->isEnabled());
}

TEST_F(LeggoInWindow, ContinuaHidesItsButtonsBeforeReporting)
{
    finestra->OffroContinua();
    EXPECT_FALSE(offerto(tasto("Esci")));
    EXPECT_TRUE(offerto(tasto("Continua")));
    EXPECT_TRUE(offerto(tasto("EsciP")));

    QSignalSpy continua(finestra.data(), &LeggoIn::Continua);
    QSignalSpy esciP(finestra.data(), &LeggoIn::EsciP);
    bool nascostiAlSegnale = false;
    QObject::connect(finestra.data(), &LeggoIn::Continua, finestra.data(), [&] {
        nascostiAlSegnale = !offerto(tasto("Continua")) && !offerto(tasto("EsciP"));
    });
    QTest::mouseClick(tasto("Continua"), Qt::LeftButton);
    EXPECT_EQ(continua.count(), 1);
    EXPECT_TRUE(nascostiAlSegnale);
    EXPECT_EQ(esciP.count(), 0);
    EXPECT_FALSE(principale->isEnabled());
}

TEST_F(LeggoInWindow, EsciPOnlyReportsLeavingTheWindowToItsOwner)
{
    finestra->OffroContinua();
    QSignalSpy esciP(finestra.data(), &LeggoIn::EsciP);
    QTest::mouseClick(tasto("EsciP"), Qt::LeftButton);
    eseguoEliminazioni();
    EXPECT_EQ(esciP.count(), 1);
    EXPECT_FALSE(finestra.isNull());
}

TEST_F(LeggoInWindow, ANewWindowStaysInChargeWhenTheOldOneIsDeletedLate)
{
    // A new connection closes the old window and opens a new one before the old one is
    // actually deleted: the main window must stay disabled.
    QPointer<LeggoIn> vecchia = finestra;
    vecchia->close();
    finestra = new LeggoIn(settings, principale.get());
    eseguoEliminazioni();
    EXPECT_TRUE(vecchia.isNull());
    EXPECT_FALSE(principale->isEnabled());
}

} // namespace
} // namespace torvex
