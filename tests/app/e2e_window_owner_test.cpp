// The start-up read's window keeps the main window disabled while it waits for the installer:
// it is shown above the main window and over it, so that a click on the large disabled window
// cannot bury it.
#include "E2eFixture.h"

#include "eeprom/LeggoIn.h"

#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace torvex {
namespace {

using E2eWindowOwner = test::E2eFixture;

TEST_F(E2eWindowOwner, TheReadWindowWaitingForTheInstallerStaysAboveTheMainWindow)
{
    unit.identity = QByteArrayLiteral("01.03 SIMU"); // old firmware: the read waits for Continua
    unit.startLiveStream(30);
    LeggoIn* l = nullptr;
    ASSERT_TRUE(runUntil([&] {
        l = ctx->connessione.Finestra();
        auto* continua = l ? l->findChild<QPushButton*>("Continua") : nullptr;
        return continua && continua->isVisible();
    }));
    unit.stopLiveStream();
    EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(l->isEnabled());
    EXPECT_EQ(l->windowHandle()->transientParent(), w->windowHandle());
    EXPECT_TRUE(l->frameGeometry().contains(w->frameGeometry().center()));
    EXPECT_TRUE(w->screen()->availableGeometry().contains(l->frameGeometry()));
}

} // namespace
} // namespace torvex
