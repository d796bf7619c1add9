/*
 * Checks the number helpers against fixed cases. formatNumber writes a value through a pattern of
 * "0" and "#" digits with any text around them, and rounds halves away from zero. toInteger rounds
 * halves to even and clamps. isNumber accepts what the platform's numeric test accepts.
 * LeggoNumero must give exactly what isNumber followed by ConvertoNumero gives, for a QString and
 * for a byte view. The FormatNumber suite runs each FormatCase through a single assertion.
 */
#include "core/Numbers.h"

#include "core/Helpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace torvex;

namespace {

// One case: the value, the pattern it is written through, and the exact text expected.
struct FormatCase {
    double value;
    const char* formato;
    const char* expected;
};

class FormatNumber : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumber, WritesThePattern)
{
    const FormatCase& c = GetParam();
    // Streaming the value and the pattern names the failing case in the output.
    EXPECT_EQ(formatNumber(c.value, c.formato), c.expected) << c.value << " " << c.formato;
}

// Defined above the instantiation in the same file, so it is built before the 1e300 case takes its
// c_str pointer, and that pointer stays valid while the suite runs.
const std::string UnoETrecentoZeri = "1" + std::string(300, '0');

// Worked examples: 2.5 through "#0" gives "3", where toInteger gives 2. "#" drops a zero integer
// part, so 0 gives "" and 0.5 through "#.##" gives ".5". An empty pattern writes the value as it
// is.
INSTANTIATE_TEST_SUITE_P(Cases, FormatNumber, ::testing::Values(
    // Halves go away from zero, for either sign (not to even).
    FormatCase{50.5, "#0", "51"}, FormatCase{-50.5, "#0", "-51"},
    FormatCase{0.5, "#0", "1"}, FormatCase{-0.5, "0", "-1"},
    FormatCase{2.5, "#0", "3"}, FormatCase{2.4999, "#0", "2"},
    FormatCase{0.25, "#0.0", "0.3"}, FormatCase{-0.25, "#0.0", "-0.3"},
    FormatCase{1.005, "0.00", "1.01"},   // decided on the decimal form, not the binary one
    FormatCase{2.675, "#0.00", "2.68"},
    FormatCase{9.96, "#0.0", "10.0"}, FormatCase{99.5, "00", "100"},
    FormatCase{10.4, "#0.0", "10.4"}, FormatCase{3, "#0.0", "3.0"},
    FormatCase{0.0004, "#0.000", "0.000"},
    FormatCase{-0.4, "#0", "0"},          // no "-0"
    FormatCase{7, "00", "07"}, FormatCase{7, "000", "007"}, FormatCase{1234, "00", "1234"},
    FormatCase{0, "#", ""}, FormatCase{12, "#", "12"}, FormatCase{0.5, "#", "1"},
    FormatCase{0.5, "#.##", ".5"}, FormatCase{1.5, "0.0#", "1.5"}, FormatCase{1.257, "0.0#", "1.26"},
    FormatCase{1e15, "#0", "1000000000000000"}, FormatCase{999999999999999, "#0", "999999999999999"},
    FormatCase{-5, "#0.00", "-5.00"}, FormatCase{0, "0.0#", "0.0"}, FormatCase{-0.0, "0", "0"},
    FormatCase{-850, "#", "-850"},
    FormatCase{12.5, "", "12.5"},
    FormatCase{5, "#0 V", "5 V"},
    FormatCase{1e300, "0", UnoETrecentoZeri.c_str()}, // written on its 15 significant digits
    FormatCase{5e-324, "0.0##", "0.0"}, FormatCase{-1e-300, "0.00", "0.00"},
    FormatCase{123.456, "Value: 000.00 bar", "Value: 123.46 bar"}));

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. 1e30 clamps to the
// qint64 maximum, and NaN gives 0.
TEST(ToInteger, HalvesGoToEven)
{
    const struct {
        double value;
        qint64 expected;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                 {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {1e30, std::numeric_limits<qint64>::max()},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(toInteger(c.value), c.expected) << c.value;
}

// Accepted: blanks around the number, a comma or a point as the separator, an exponent written
// with E or d, and &H hexadecimal. Refused: empty text, a lone sign, an exponent or &H with no
// digits after it, repeated separators, and a blank inside the number.
TEST(IsNumber, ThePlatformsNumericTest)
{
    for (const char* yes : {"0", " 1 ", "-7,25", "+3.", ".5", "1E3", "2d-1", "&HFF"})
        EXPECT_TRUE(isNumber(yes)) << yes;
    for (const char* no : {"", " ", "abc", "1a", "1.2.3", "1,2,3", "-", "1e", "&H", "&HG", "1 2"})
        EXPECT_FALSE(isNumber(no)) << no;
}

TEST(IsNumber, LiveSampleFields)
{
    // Readings as the unit writes them, and the "*" / "-" fills of readings that are not numbers.
    for (const char* yes : {"123", " 123", "-40", "+5", "1.5", "1,5", " 7 ", "1E3"})
        EXPECT_TRUE(isNumber(yes)) << yes;
    // Readings filled with asterisks or dashes must be refused, so such fills are never charted as
    // numbers.
    for (const char* no : {"", "    ", "****", "--------", "1.2.3", "12A", "E3", "-"})
        EXPECT_FALSE(isNumber(no)) << no;
}

// The list includes 20-digit text and 0.30000000000000004, where a shortcut reading of decimals
// could round differently from the general conversion.
TEST(LeggoNumero, ReadsWhatTheNumericTestAndConversionRead)
{
    // The fast reading of plain decimals and the general one must never disagree, or a chart
    // redrawn from the buffer files would differ from the one drawn live.
    for (const char* t : {"0", "     850", "  -40", "+5", "1.5", " 1234.56", "0.1", "-0.0", "5.", ".5", "-.25",
                          "1,5", "1E3", "2d-1", "&HFF", "99999999999999999999", "0.30000000000000004", "",
                          "    ", "****", "--------", "-", ".", "1.2.3", "12A", "1 2", "+-1"}) {
        const QString testo = QString::fromLatin1(t);
        // The expected value is nullopt where isNumber refuses the text; otherwise it is whatever
        // ConvertoNumero gives.
        const auto atteso = isNumber(testo) ? std::optional<double>(ConvertoNumero(testo)) : std::nullopt;
        EXPECT_EQ(LeggoNumero(testo), atteso) << t;
        EXPECT_EQ(LeggoNumero(QByteArrayView(t)), atteso) << t;
    }
}

} // namespace
