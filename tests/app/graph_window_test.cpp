// The graph window inside the main window: it brings no frame controls of its own into the
// main window's menu bar, its value scales keep their lowest labels whole at any size, and
// a new input resolution shows on the charts of the analogue inputs at once.
#include "AppFixture.h"
#include "live/Grafici.h"
#include "live/Live.h"
#include "support/Dialogs.h"
#include "support/EventLoop.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct GraphWindow : test::AppFixture {
    AppContext* ctx = nullptr;
    std::unique_ptr<Torvex> w;

    // The program with the charts of the settings file, its main window maximised and laid out.
    void start(const QByteArray& charts)
    {
        folder.write("TORVX.INI", "[GRAFICI]\r\n" + charts);
        w = started(ctx);
        ASSERT_TRUE(w);
        w->Elaborazione.stop();
        w->showMaximized();
        ASSERT_TRUE(layout());
    }
    bool layout()
    {
        QCoreApplication::processEvents();
        auto* grafici = qobject_cast<Grafici*>(w->Grafici());
        return grafici && test::processUntil([&] { return !grafici->Ridimensiono.isActive(); }, [] {}, 3000);
    }
    QWidget* part(const char* name, int k) const
    {
        return w->Grafici()->findChild<QWidget*>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(k));
    }
};

TEST_F(GraphWindow, BringsNoSystemMenuOrFrameButtonsIntoTheMenuBar)
{
    ASSERT_NO_FATAL_FAILURE(start("Grafico_1=0\r\n"));
    EXPECT_EQ(w->menuBar()->cornerWidget(Qt::TopLeftCorner), nullptr);
    EXPECT_EQ(w->menuBar()->cornerWidget(Qt::TopRightCorner), nullptr);
    auto* frame = qobject_cast<QMdiSubWindow*>(w->Grafici()->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->systemMenu(), nullptr);
    EXPECT_FALSE(frame->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint));
    EXPECT_TRUE(frame->isMaximized());
}

TEST_F(GraphWindow, TheLowestValueLabelsStayWholeAtEverySize)
{
    ASSERT_NO_FATAL_FAILURE(start("Grafico_1=0\r\nGrafico_2=2\r\nGrafico_3=1\r\nGrafico_4=4\r\n"));
    for (const QSize size : {QSize(640, 480), QSize(800, 600), QSize(1024, 720), QSize(1600, 1200)}) {
        SCOPED_TRACE(size.width());
        w->resize(size);
        ASSERT_TRUE(layout());
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            QWidget* values = part("BoxScalaY", k);
            QWidget* time = part("BoxScalaX", k);
            ASSERT_TRUE(values && time);
            // Where the time scale overlaps the value scale, it must lie beneath it.
            if (values->geometry().intersects(time->geometry())) {
                const QObjectList stack = values->parentWidget()->children();
                EXPECT_GT(stack.indexOf(values), stack.indexOf(time));
            }
            // A label cut by the box's edge leaves its colour in the box's first or last row.
            const QImage drawn = values->grab().toImage();
            const QColor colour = ctx->live.Pannelli[size_t(k)].BoxScalaY.Asse.BorderColor;
            const int labels = values->width() * 2 / 3; // left of the ticks
            for (int x = 0; x < labels; ++x) {
                EXPECT_NE(drawn.pixelColor(x, 0), colour) << x;
                EXPECT_NE(drawn.pixelColor(x, drawn.height() - 1), colour) << x;
            }
        }
    }
}

// Each channel caption of the list beside the charts stays whole inside the list and clear of
// the charts, in either language and at every window size ("Pressione collett. (mbar)" lost
// its first letters at 800).
class GraphWindowCaptions : public GraphWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(GraphWindowCaptions, StayWholeInTheChannelListAtEverySize)
{
    ASSERT_NO_FATAL_FAILURE(start(QByteArray("Grafico_1=0\r\n[IMPOSTAZIONI]\r\nLingua=") + GetParam() + "\r\n"));
    ASSERT_EQ(ctx->settings.NomeLingua, GetParam());
    QWidget* list = w->Grafici()->findChild<QWidget*>(QStringLiteral("BoxDati"));
    QWidget* chart = part("Pann_Grafico", 0);
    ASSERT_TRUE(list && chart);
    for (const QSize size : {QSize(640, 480), QSize(800, 600), QSize(1024, 720), QSize(1600, 1200)}) {
        SCOPED_TRACE(size.width());
        w->resize(size);
        ASSERT_TRUE(layout());
        int shown = 0;
        for (QLabel* caption : list->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^LabMot_")))) {
            if (!caption->isVisibleTo(list))
                continue;
            ++shown;
            const QString text = caption->text();
            EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(text)) << text.toStdString();
            EXPECT_TRUE(list->rect().contains(caption->geometry()))
                << text.toStdString() << " at " << caption->x() << ".." << caption->x() + caption->width() << " in "
                << list->width();
            // The list's box reaches a few pixels under the first chart: a caption ends before it.
            const int end = caption->mapTo(w->Grafici(), QPoint(caption->width(), 0)).x();
            EXPECT_LE(end, chart->x()) << text.toStdString();
        }
        EXPECT_GE(shown, 9);
    }
}

// A switch of the unit mode retitles the captions ("(mbar)" becomes "(mV)") without a new
// layout: each one still fits the list and ends before the first chart.
TEST_P(GraphWindowCaptions, StayWholeInTheChannelListAfterAModeSwitch)
{
    ASSERT_NO_FATAL_FAILURE(start(QByteArray("Grafico_1=0\r\n[IMPOSTAZIONI]\r\nLingua=") + GetParam() + "\r\n"));
    QWidget* list = w->Grafici()->findChild<QWidget*>(QStringLiteral("BoxDati"));
    QWidget* chart = part("Pann_Grafico", 0);
    ASSERT_TRUE(list && chart);
    for (const QSize size : {QSize(640, 480), QSize(800, 600), QSize(1600, 1200)}) {
        w->resize(size);
        ASSERT_TRUE(layout());
        for (int mode : {1, 0}) {
            SCOPED_TRACE(testing::Message() << size.width() << " mode " << mode);
            auto* button = w->Grafici()->findChild<QPushButton*>(QStringLiteral("Visualizzo_%1").arg(mode));
            ASSERT_TRUE(button);
            button->click();
            for (QLabel* caption : list->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^LabMot_")))) {
                if (!caption->isVisibleTo(list))
                    continue;
                const QString text = caption->text();
                EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(text)) << text.toStdString();
                EXPECT_TRUE(list->rect().contains(caption->geometry())) << text.toStdString();
                EXPECT_LE(caption->mapTo(w->Grafici(), QPoint(caption->width(), 0)).x(), chart->x())
                    << text.toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, GraphWindowCaptions, ::testing::Values("INGLESE", "ITALIANO"));

// A save in the resolution dialog rescales the charts of analogue inputs only (here chart 3
// shows the tank level, chart 4 the engine speed), and they show it without another repaint.
TEST_F(GraphWindow, ANewResolutionRescalesTheAnalogueChartsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(start("Grafico_1=-1\r\nGrafico_2=-1\r\nGrafico_3=6\r\nGrafico_4=0\r\n"));
    ASSERT_EQ(ctx->live.CanaliGrafici[2].Canale, canale::Livello);
    ASSERT_EQ(ctx->live.CanaliGrafici[3].Canale, canale::Giri);
    QWidget* level = part("BoxScalaY", 2);
    QWidget* speed = part("BoxScalaY", 3);
    const QImage levelBefore = level->grab().toImage();
    const QImage speedBefore = speed->grab().toImage();
    // Told at once: the window redraws what changed without waiting for new live data.
    QSignalSpy told(&ctx->live, &Live::VistaCambiata);

    test::onNextModal([](QWidget* dialog) {
        auto* entries = dialog->findChild<QComboBox*>("TipoRisol");
        const int other = 1 - entries->currentIndex();
        entries->setCurrentIndex(other);
        emit entries->activated(other);
        dialog->findChild<QPushButton*>("Salva")->click();
    });
    w->MenuConf[4]->trigger();
    EXPECT_EQ(told.count(), 1);
    EXPECT_NE(level->grab().toImage(), levelBefore);
    EXPECT_EQ(speed->grab().toImage(), speedBefore);
}

} // namespace
} // namespace torvex
