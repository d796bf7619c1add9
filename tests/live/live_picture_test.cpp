// The chart pictures and their views: what a drawing call reports as changed, and a view that
// repaints only that area showing the same as a whole repaint and as drawing the grid lines
// straight onto the picture.
#include "live/PictureSurface.h"
#include "live/Widgets.h"

#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <functional>

namespace torvex {
namespace {

// A plot like a live chart's: black, a user scale, dotted white grid lines.
struct Grafico {
    PictureSurface s;
    Grafico()
    {
        s.BackColor = Qt::black;
        s.ImpostoGeometria(840, 300, 8500, 6120);
        s.ScalaUtente(0, 8000, 300, -8000);
        s.Griglia[0].assign(9, LineControl{});
        s.Griglia[1].assign(5, LineControl{});
        DisegnoGrigliaVerticale(s, 10, s.Griglia[0], Qt::white);
        DisegnoGrigliaOrizzontale(s, 6, 0, 300, s.Griglia[1], Qt::white);
        for (auto& g : s.Griglia)
            for (auto& l : g)
                l.Dotted = true;
        s.Cambiato();
    }
};

QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

const std::function<void(PictureSurface&)> Disegni[] = {
    [](PictureSurface& s) { s.Line(10, 1000, 11, 7000, Qt::red); },           // steep
    [](PictureSurface& s) { s.Line(100, 4000, 290, 4100, QColor(255, 128, 0)); }, // long and flat
    [](PictureSurface& s) { s.Line(-50, 3000, 20, 3000, Qt::green); },        // starting off the picture
    [](PictureSurface& s) { s.PSet(150, 2500, Qt::magenta); },
    [](PictureSurface& s) {
        s.CurrentX = 40;
        s.CurrentY = 6000;
        s.ForeColor = Qt::yellow;
        s.Print(QStringLiteral("1234"));
    },
    [](PictureSurface& s) {
        const PictureSurface::Disegno d(s);
        for (int x = 0; x < 300; x += 3)
            s.Line(x, 2000 + 10 * x, x + 3, 2000 + 10 * (x + 3), Qt::cyan);
        s.PSet(299, 100, Qt::red);
    },
};

TEST(PictureSurface, WhatChangedIsWithinTheReportedArea)
{
    for (size_t i = 0; i < std::size(Disegni); ++i) {
        Grafico g;
        g.s.PrendoAreaCambiata();
        const QImage prima = g.s.Image().copy();
        Disegni[i](g.s);
        const PictureSurface::AreaCambiata area = g.s.PrendoAreaCambiata();
        ASSERT_FALSE(area.tutto) << i;
        const QImage dopo = g.s.Image();
        int cambiati = 0;
        for (int y = 0; y < dopo.height(); ++y)
            for (int x = 0; x < dopo.width(); ++x)
                if (dopo.pixel(x, y) != prima.pixel(x, y)) {
                    ++cambiati;
                    ASSERT_TRUE(area.pixel.contains(x, y)) << "drawing " << i << " at " << x << "," << y;
                }
        EXPECT_GT(cambiati, 0) << i;
        EXPECT_EQ(g.s.PrendoAreaCambiata().pixel, QRect()) << "taken once";
    }
}

TEST(PictureWidget, RepaintingTheChangedAreaShowsWhatAWholeRepaintShows)
{
    for (size_t i = 0; i < std::size(Disegni); ++i) {
        Grafico g;
        PictureWidget w(g.s);
        w.resize(g.s.PixelSize());
        w.Aggiorno();
        QImage schermo = Grab(w);
        Disegni[i](g.s);
        const PictureSurface::AreaCambiata area = g.s.PrendoAreaCambiata();
        // What the view repaints after the change: only the reported area, over what it showed.
        QPainter p(&schermo);
        w.render(&p, area.pixel.topLeft(), QRegion(area.pixel));
        p.end();
        EXPECT_EQ(schermo, Grab(w)) << "drawing " << i;
    }
}

TEST(PictureWidget, GridLinesLookAsIfDrawnOnThePicture)
{
    Grafico g;
    Disegni[1](g.s);
    PictureWidget w(g.s);
    w.resize(g.s.PixelSize());
    QImage atteso = g.s.Image().convertToFormat(QImage::Format_RGB32);
    QPainter p(&atteso);
    for (const auto& griglia : g.s.Griglia)
        for (const auto& l : griglia) {
            p.setPen(QPen(l.BorderColor, 0, Qt::DotLine));
            p.drawLine(QPointF(l.X1 / TwipsPerPixel, l.Y1 / TwipsPerPixel), QPointF(l.X2 / TwipsPerPixel, l.Y2 / TwipsPerPixel));
        }
    p.end();
    EXPECT_EQ(Grab(w), atteso);
}

// Labels are drawn from a laid-out copy kept per text: they must come out exactly as the text
// drawn at its baseline, wherever the scale puts them and in any font the charts use.
TEST(PictureSurface, PrintDrawsWhatDrawingTheTextAtItsBaselineDraws)
{
    struct Caso {
        QString testo;
        double x, y; // user scale: 0..300 across, 8000 at the top to 0 at the bottom
        int punti;
        bool grassetto;
    };
    const Caso casi[] = {
        {QStringLiteral("1234"), 40, 6000, 7, false},
        {QStringLiteral("-0.25"), 13.3, 4123.7, 7, false}, // falls between pixels
        {QStringLiteral("14.7 V"), 200, 7990, 9, true},
        {QStringLiteral("rpm x1000"), 0.4, 250, 8, false},
    };
    for (const Caso& c : casi) {
        Grafico g;
        g.s.Font.setPointSize(c.punti);
        g.s.Font.setBold(c.grassetto);
        g.s.ForeColor = Qt::yellow;
        g.s.Cls();
        QImage atteso = g.s.Image().copy();
        {
            QPainter p(&atteso);
            p.setFont(g.s.Font);
            p.setPen(Qt::yellow);
            const QPointF a = g.s.InPixel(c.x, c.y);
            p.drawText(QPointF(a.x(), a.y() + QFontMetricsF(g.s.Font).ascent()), c.testo);
        }
        for (int volta = 0; volta < 3; ++volta) { // drawn, then laid out and kept, then from what was kept
            g.s.Cls();
            g.s.CurrentX = c.x;
            g.s.CurrentY = c.y;
            g.s.Print(c.testo);
            EXPECT_EQ(g.s.Image(), atteso) << c.testo.toStdString() << ", time " << volta;
        }
    }
}

} // namespace
} // namespace torvex
