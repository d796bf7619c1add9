#pragma once
// End-to-end fixture: a temporary program folder whose "COM1" entry links to a simulated
// unit's pseudo-terminal, and a link engine that opened that port through the real
// serial-port path. Header only, so it is compiled into the test executables that link
// the link library (the shared support library does not).
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "support/EventLoop.h"
#include "support/ProgramFolder.h"
#include "support/SimulatedUnit.h"

#include <functional>
#include <gtest/gtest.h>

namespace torvex::test {

class LinkFixture : public ::testing::Test {
protected:
    LinkFixture()
        : settings(folder.path())
        , link(settings, stato)
    {
        settings.ImpostoLingua();
    }

    void SetUp() override
    {
        ASSERT_TRUE(unit.isOpen());
        ASSERT_TRUE(unit.linkAs(folder.file(QStringLiteral("COM1"))));
        link.CreoConfigIni();
        link.showSystemMessage = [this](const QString&, const QString& testo) { portErrors << testo; };
        ASSERT_FALSE(link.AproSeriale()) << portErrors.join(u'\n').toStdString();
    }

    // Lets the port and the unit talk, handing over frames as the processing tick does,
    // until done() holds or capMs pass. Never waits for the program's own intervals.
    bool runUntil(const std::function<bool()>& done, int capMs = 5000)
    {
        return processUntil(done, [this] { link.SmistoRisposte(); }, capMs);
    }

    // Lets the port and the unit talk for a short while (for "nothing more happens").
    void settle(int ms = 100)
    {
        runUntil([] { return false; }, ms);
    }

    TempProgramFolder folder;
    SimulatedUnit unit;
    ProgramSettings settings;
    StatoCollegamento stato;
    Link link;
    QStringList portErrors;
};

} // namespace torvex::test
