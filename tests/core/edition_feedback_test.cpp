/*
 * Checks that a build label maps to edition flags, that the hourglass cursor is a single on/off
 * state rather than a stack, and that beeps can be counted within a scope.
 */
#include "core/Edition.h"
#include "core/Feedback.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace torvex;

namespace {

TEST(Edizione, FromTheBuildLabel)
{
    const struct {
        const char* label;
        bool vxa;
        bool en;
    } cases[] = {{"EN", false, true}, {" en ", false, true}, {"vxa", true, false}, {"\tVXA ", true, false},
                 {"", false, false}, {"ENX", false, false}, {"V X A", false, false}, {"BASE", false, false}};
    // Labels match after trimming and ignoring case; "ENX", "V X A", empty and unknown labels set
    // neither flag.
    for (const auto& c : cases) {
        const Edizione e = Edizione::fromLabel(c.label);
        EXPECT_EQ(e.VersioneVXA, c.vxa) << c.label;
        EXPECT_EQ(e.VersioneEN, c.en) << c.label;
    }
}

TEST(Feedback, HourglassIsAStateNotAStack)
{
    setHourglass(true);
    setHourglass(true);
    EXPECT_TRUE(isHourglass());
    // One off undoes two ons and leaves no override cursor.
    setHourglass(false);
    EXPECT_FALSE(isHourglass());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    setHourglass(false); // off twice is harmless
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Feedback, BeepsCanBeCounted)
{
    ScopedBeepCounter beeps;
    Beep();
    Beep();
    EXPECT_EQ(beeps.count(), 2);
}

} // namespace
