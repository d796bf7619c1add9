// The self-adaptation pages from the menus of the whole program: each item opens its page
// with the caption made of the two menu captions, the page reads the unit, and its writes
// reach the unit through the program's own dispatch while live data keeps coming.
#include "E2eFixture.h"

#include "core/Helpers.h"
#include "support/Dialogs.h"
#include "tuning/MessaP.h"
#include "tuning/PaginaAuto.h"

#include <QAction>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct E2eTuningAuto : test::E2eFixture {
    E2eTuningAuto() { edition = QStringLiteral("VXA"); }

    QString didascalia(const char* padre, const char* voce) const
    {
        return TolgoAmpersand(test::child<QAction>(w.get(), padre)->text().trimmed()) + u' '
               + TolgoAmpersand(test::child<QAction>(w.get(), voce)->text()).trimmed().toLower();
    }

    // Opens the page of a menu item and runs `azione` on it once its read is over.
    void apro(const char* voce, const std::function<void(MessaP&)>& azione)
    {
        test::onNextModal([&](QWidget* m) {
            auto* finestra = qobject_cast<MessaP*>(m);
            ASSERT_TRUE(finestra);
            ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
            azione(*finestra);
            // The unit's image differs from what the pages write: close without the leave check.
            finestra->close();
        });
        test::child<QAction>(w.get(), voce)->trigger();
    }
};

TEST_F(E2eTuningAuto, EachItemOpensItsPageAndTheWritesReachTheUnit)
{
    // On, with a custom speed (210 / 200 / 6) that the second page's preset replaces.
    unit.liveMemory[256] = char(1);
    unit.liveMemory[241] = char(0);
    unit.liveMemory[242] = char(210);
    unit.liveMemory[243] = char(0);
    unit.liveMemory[244] = char(200);
    unit.liveMemory[247] = char(6);
    unit.eeprom[3840] = char(1);   // idle self-adaptation stored on
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());

    struct Caso {
        const char* padre;
        const char* voce;
        int pagina;
    } casi[] = {
        {"MenuPunto_11", "MenuAutoA_0", pagina::AutoA},   {"MenuPunto_11", "MenuAutoA_1", pagina::AutoAE},
        {"MenuPunto_11", "MenuAutoA_2", pagina::AutoAM},  {"MenuPunto_12", "MenuAutoA1_0", pagina::AutoA},
        {"MenuPunto_12", "MenuAutoA1_1", pagina::AutoAM},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.voce);
        QString titolo;
        int pagina = -1;
        apro(c.voce, [&](MessaP& f) {
            titolo = f.windowTitle();
            pagina = f.FunzioneScelta();
        });
        EXPECT_EQ(titolo, didascalia(c.padre, c.voce));
        EXPECT_EQ(pagina, c.pagina);
    }

    // The second page at the third preset: the eighteen frames of its store.
    qsizetype prima = unit.received().size();
    apro("MenuAutoA_1", [&](MessaP& f) {
        auto* barra = f.findChild<BarraVelocita*>("VeloAutoE");
        ASSERT_TRUE(barra);
        EXPECT_EQ(barra->value(), 6);
        barra->setValue(2);
        f.Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
        ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1; }));
    });
    const QStringList scritte = sentFrom(prima).filter(QRegularExpression("^[WS]"));
    ASSERT_EQ(scritte.size(), 18);
    // Fourteen working-memory frames (the preset's three among them), then four stores.
    EXPECT_EQ(scritte.mid(10, 3), (QStringList{"W0241000200C8", "W0243000200C8", "W0247000106"}));
    EXPECT_EQ(scritte.filter(QRegularExpression("^W")).size(), 14);
    EXPECT_TRUE(scritte[14] == "S38420002FFFF" && scritte[15].startsWith("S38240010") &&
                scritte[16] == "S3798000400C800C8" && scritte[17].startsWith("S38040002"))
        << scritte.join(' ').toStdString();
    EXPECT_EQ(quint8(unit.eeprom[3799]), 200);

    // The idle page puts its stored "on" back as EE.
    prima = unit.received().size();
    apro("MenuAutoA1_1", [&](MessaP& f) {
        f.Form_KeyDown(Qt::Key_F2, Qt::NoModifier);
        ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1; }));
    });
    EXPECT_EQ(sentFrom(prima).filter(QRegularExpression("^W")).value(0), "W02550001EE");
    EXPECT_EQ(quint8(unit.liveMemory[255]), 0xEE);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

} // namespace
} // namespace torvex
