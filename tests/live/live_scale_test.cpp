// Axis arithmetic and the drawing primitives of the charts.
#include "live/PictureSurface.h"
#include "live/Scale.h"

#include <cmath>

#include <gtest/gtest.h>

namespace torvex {
namespace {

// Each expected pair spans a whole multiple of the division count, as the last check requires. For
// example, 0..100 with margin 2 gives -4..106, which is 110 wide, or 11 per division. A flat range
// of 10..10 still gets the 10-wide axis 6..16.
TEST(CalcoloScala, AxisAroundTheObservedRange)
{
    struct Caso {
        double min, max;
        int margine, divisioni;
        qint32 inferiore, superiore;
    };
    const Caso casi[] = {
        {0, 100, 2, 10, -4, 106},
        {0, 95, 0, 10, -2, 98},
        {10, 10, 2, 10, 6, 16},
        {0.5, 0.9, 2, 10, -4, 6},
        {0, 8000, 2, 10, -164, 8166},
        {-40, 120, 2, 16, -47, 129},
    };
    for (const auto& c : casi) {
        qint32 inf = 0, sup = 0;
        CalcoloScala(c.min, c.max, c.margine, c.divisioni, inf, sup);
        EXPECT_EQ(inf, c.inferiore) << c.min << ".." << c.max;
        EXPECT_EQ(sup, c.superiore) << c.min << ".." << c.max;
        EXPECT_EQ((sup - inf) % c.divisioni, 0);
    }
}

// Garbled readings ("9E99" is a number to the live data's test) must give an axis, not
// an overflow.
TEST(CalcoloScala, HugeOrEndlessReadingsStayWithinTheAxisRange)
{
    // For infinite or NaN readings only the order of the two ends is checked, not their values.
    const double grandi[][2] = {{0, 9e99}, {-9e99, 0}, {-9e99, 9e99}, {0, HUGE_VAL}, {NAN, 10}};
    for (const auto& g : grandi) {
        qint32 inf = 0, sup = 0;
        CalcoloScala(g[0], g[1], 2, 10, inf, sup);
        EXPECT_LE(inf, sup) << g[0] << ".." << g[1];
    }
}

// A 0..300 window in 6 divisions has a division of 50. Values 300 to 349 give a step of one
// division, and 350 gives two. Zero divisions, or a span of 2 whose sixth rounds to 0, give no
// step.
TEST(ArrotondoPasso, WindowMovesByWholeDivisions)
{
    EXPECT_EQ(ArrotondoPasso(300, 0, 300, 6), 50);
    EXPECT_EQ(ArrotondoPasso(349, 0, 300, 6), 50);
    EXPECT_EQ(ArrotondoPasso(350, 0, 300, 6), 100);
    EXPECT_EQ(ArrotondoPasso(300, 0, 300, 0), std::nullopt);
    EXPECT_EQ(ArrotondoPasso(300, 0, 2, 6), std::nullopt) << "a step that rounds to 0";
}

TEST(CalcoloAsseY, RawAxisOf8BitInputsShowsTheirOwnUnits)
{
    DescrizioneCanale tps;
    tps.LimiteMin[1] = 0;
    tps.LimiteMax[1] = 1024;
    tps.Divisioni[1] = 16;
    tps.Formato[1] = QStringLiteral("#0");
    tps.LimiteMin[0] = 0;
    tps.LimiteMax[0] = 5000;
    tps.Divisioni[0] = 10;

    const AsseValori mv = CalcoloAsseY(tps, canale::Tps, 0, false, 0);
    EXPECT_EQ(mv.superiore, 5000);
    EXPECT_EQ(mv.divisioni, 10);

    PictureSurface box;
    box.ImpostoGeometria(0, 0, 705, 6495);
    LineControl asse{675, 300, 675, 6240};
    // With the fourth argument false, the raw axis is labelled in 8-bit units, topping at 255
    // rather than the channel's own 1024, over its 16 divisions.
    const AsseValori a = CalcoloAsseY(tps, canale::Tps, 1, false, 0);
    DisegnoAsseTempoEsteso(box, asse, a.inferiore, a.superiore, Qt::red, a.divisioni, 4, QStringLiteral("#0"));
    const std::vector<QString> attese{"255", "239", "223", "207", "191", "175", "160", "144", "128",
                                      "112", "96",  "80",  "64",  "48",  "32",  "16",  "0"};
    EXPECT_EQ(box.TestiStampati, attese);
    EXPECT_EQ(tps.LimiteMax[1], 1024) << "the channel's limits stay";

    // The same raw limits top at 1024 when the fourth argument is true. For the Lambda channel, a
    // last argument of 1 scales the top by 255/470, while 0 leaves it at 1024.
    EXPECT_EQ(CalcoloAsseY(tps, canale::Tps, 1, true, 0).superiore, 1024) << "10-bit inputs";
    DescrizioneCanale lambda = tps;
    EXPECT_NEAR(CalcoloAsseY(lambda, canale::Lambda, 1, false, 1).superiore, 1024 * 255 / 470.0, 1e-9);
    EXPECT_EQ(CalcoloAsseY(lambda, canale::Lambda, 1, false, 0).superiore, 1024);
}

TEST(CalcoloAsseY, NoMoreDivisionsThanTheSpan)
{
    DescrizioneCanale d;
    d.LimiteMin[0] = 0;
    d.LimiteMax[0] = 5;
    d.Divisioni[0] = 10;
    // A span of 5 cannot hold the 10 divisions asked for, so the count is cut to 5.
    EXPECT_EQ(CalcoloAsseY(d, canale::Giri, 0, true, 0).divisioni, 5);
}

TEST(DisegnoAsse, TimeAxisLabelsAndTicks)
{
    PictureSurface box;
    box.ImpostoGeometria(360, 6480, 9375, 495);
    LineControl asse{495, 30, 8940, 30};
    // Six divisions of 0..300 put a label every 50. The 10 splits each division, which the tick
    // count below shows as nine short ticks between labels.
    DisegnoAsseTempo(box, asse, 0, 300, Qt::blue, 6, 10, QStringLiteral("#0"));
    EXPECT_EQ(box.TestiStampati, (std::vector<QString>{"0", "50", "100", "150", "200", "250", "300"}));
    // A division tick under each label and 9 short ticks between: count the blue columns
    // of the row just under the axis line.
    const QImage img = box.Image();
    // The axis line lies at 30 twips, and the row one pixel below it crosses every tick. So 7
    // division ticks plus 9 short ticks in each of the 6 gaps make 61 blue pixels.
    const int riga = int(30 / TwipsPerPixel) + 1;
    int colonne = 0;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, riga) == QColor(Qt::blue))
            ++colonne;
    EXPECT_EQ(colonne, 7 + 6 * 9);
}

TEST(Griglia, LinesForTheDivisions)
{
    PictureSurface p;
    p.ImpostoGeometria(840, 300, 8500, 6120);
    p.ScalaUtente(0, 8000, 300, -8000);
    std::vector<LineControl> linee(9);
    DisegnoGrigliaVerticale(p, 10, linee, Qt::white);
    EXPECT_TRUE(std::all_of(linee.begin(), linee.end(), [](const LineControl& l) { return l.Visible; }));
    // Ten divisions need nine inner lines, the k-th at k/10 of the 6120-twip height. The tolerance
    // of 15 twips allows for rounding to pixels.
    EXPECT_NEAR(linee[0].Y1, 6120 / 10.0, 15);
    EXPECT_NEAR(linee[8].Y1, 6120 * 9 / 10.0, 15);
    std::vector<LineControl> una(1);
    una[0].Visible = false;
    // A single division has no inner line, so the one line given stays hidden.
    DisegnoGrigliaVerticale(p, 1, una, Qt::white);
    EXPECT_FALSE(una[0].Visible);
}

TEST(ScorroGrafico, ShiftsTheDrawingLeftByOneDivision)
{
    PictureSurface p;
    p.BackColor = Qt::black;
    p.ImpostoGeometria(0, 0, 600 * TwipsPerPixel, 100 * TwipsPerPixel);
    p.ScalaUtente(0, 100, 300, -100);
    p.Line(150, 0, 150, 100, Qt::green); // a vertical line at x = 150 (pixel 300)
    // The 600-pixel picture maps 0..300 at 2 pixels a unit, so a 50-unit division is 100 pixels.
    // The line at pixel 300 must move to 200, while the user scale itself stays unchanged.
    ScorroGrafico(p, 0, 300, 6, 50, 0);
    const QImage img = p.Image();
    EXPECT_EQ(img.pixelColor(200, 50), QColor(Qt::green)) << "one division is 100 pixels";
    EXPECT_NE(img.pixelColor(300, 50), QColor(Qt::green));
    EXPECT_EQ(p.ScaleWidth(), 300);
    EXPECT_EQ(p.ScaleTop(), 100);
}

TEST(NomeCanaleConUnita, NameAndUnit)
{
    DescrizioneCanale d;
    d.Nome = QStringLiteral("Engine speed        ");
    d.Unita[0] = QStringLiteral("rpm   ");
    d.Unita[1] = QStringLiteral("      ");
    // Name and unit are both trimmed, and a blank unit drops the parentheses.
    EXPECT_EQ(NomeCanaleConUnita(d, 0), QStringLiteral("Engine speed (rpm)"));
    EXPECT_EQ(NomeCanaleConUnita(d, 1), QStringLiteral("Engine speed"));
}

} // namespace
} // namespace torvex
