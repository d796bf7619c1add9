// Every edition, input resolution and kind of live frame against the same unit: each tuning
// and settings page its menus offer reads the unit, and the page's writes made without an
// edit leave the unit exactly as it was. A page that reads one record and writes another, or
// converts a value one way and back another, changes a byte of the unit.
#include "E2eFixture.h"

#include "app/MenuHandlers.h"
#include "model/Memoria.h"
#include "offline/ImmagineProva.h"
#include "settings/Imposta.h"
#include "support/Dialogs.h"
#include "tuning/MessaP.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct Tipo {
    const char* edizione;
    bool dieciBit;
    bool tramaLunga;  // live frames with the gas pressure (a unit with the pressure sensor)
};

struct E2eUnitKinds : test::E2eFixture, ::testing::WithParamInterface<Tipo> {
    E2eUnitKinds() { edition = QString::fromLatin1(GetParam().edizione); }

    // A unit whose values pass every page's checks, with its working memory a copy of its
    // stored values, so that nothing the pages send without an edit may change a byte.
    void unitaCoerente()
    {
        test::ImmagineProva prova;
        prova.PagineMessaPValide();
        // What the base edition keeps on its own: the idle exit speed 100 rpm above the entry
        // speed (800), the releases' column 2 at the transients' less 10.
        prova.Parola(3116, 900);
        for (int k = 0; k < 4; ++k)
            prova.Parola(3728 + 2 * k, 90);
        // Settings and control speeds in range, and a calibrated pressure sensor (380 and
        // 1000 mbar) for the units whose frames carry no pressure of their own.
        for (const auto& [indirizzo, n, v] : test::ImpostazioniBuone)
            prova.Valore(indirizzo, n, v);
        prova.Parola(3104, 150).Parola(3106, 650);
        const ImmagineEEPROM& img = prova.Immagine();
        unit.eeprom.replace(0, 1024, QByteArray::fromHex(img.BloccoEsterno.toLatin1()));
        unit.eeprom.replace(3072, 1024, QByteArray::fromHex(img.BloccoInterno.toLatin1()));
        MemoriaCentralina tabella;
        TabellaTarature tarature;
        BaseMapCells celle;
        CreoTabellaParametri(tabella, tarature, 0, celle);
        for (const Parametro* p : tabella.Records())
            if (p->IndirizzoRAM > 0 && p->NByte > 0)
                for (int b = 0; b < p->NByte; ++b)
                    unit.liveMemory[p->IndirizzoRAM + b] = unit.eeprom[p->Indirizzo + b];
    }

    // The items that open a tuning page in this edition.
    QStringList vociPagine() const
    {
        QStringList voci;
        for (int i = 0; i + 1 < w->MenuPunto.size(); ++i)
            if (w->MenuPunto[i]->isVisible() && PaginaMenuPunto(i) >= 0)
                voci << w->MenuPunto[i]->objectName();
        if (w->MenuPunto.value(11) && w->MenuPunto[11]->isVisible())
            for (int i = 0; i < w->MenuAutoA.size(); ++i)
                if (PaginaMenuAutoA(i) >= 0)
                    voci << w->MenuAutoA[i]->objectName();
        if (w->MenuPunto.value(12) && w->MenuPunto[12]->isVisible())
            for (int i = 0; i < w->MenuAutoA1.size(); ++i)
                if (PaginaMenuAutoA1(i) >= 0)
                    voci << w->MenuAutoA1[i]->objectName();
        return voci;
    }

    // The items that open a settings page in this edition.
    QStringList vociImpostazioni() const
    {
        QStringList voci;
        for (int i = 0; i < w->MenuImp.size(); ++i)
            if (w->MenuImp[i]->isVisible() && PaginaMenuImp(i) >= 0)
                voci << w->MenuImp[i]->objectName();
        return voci;
    }

    // The unit of this test connected, read with this resolution.
    void connessa()
    {
        ctx->resolution.Risoluzione10Bit = GetParam().dieciBit;
        unit.live.longFrame = GetParam().tramaLunga;
        unitaCoerente();
        unit.startLiveStream(30);
        ASSERT_TRUE(connected());
    }

    // Each item's window (a tuning or a settings window), once its read is over, runs two
    // writes (the button `primo`, then InMemor or Applica 0), each to its end: the unit must
    // hold what it held, and the window may show no text but `riuscita`.
    template <typename Finestra>
    void ogniVoce(const QStringList& voci, int primo, bool memorizzo, const QString& riuscita = {})
    {
        for (const QString& voce : voci) {
            SCOPED_TRACE(voce.toStdString());
            const QByteArray eeprom = unit.eeprom;
            const QByteArray vivo = unit.liveMemory;
            const qsizetype prima = unit.received().size();
            QStringList avvisi;
            test::onNextModal([&](QWidget* m) {
                auto* f = qobject_cast<Finestra*>(m);
                ASSERT_TRUE(f);
                auto pronta = [&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; };
                ASSERT_TRUE(runUntil(pronta));
                f->Applica_Click(primo);
                ASSERT_TRUE(runUntil(pronta));
                avvisi << f->Segnalazione()->text();
                if (memorizzo)
                    f->InMemor_Click();
                else
                    f->Applica_Click(0);
                ASSERT_TRUE(runUntil(pronta));
                avvisi << f->Segnalazione()->text();
                f->close();
            });
            test::child<QAction>(w.get(), voce)->trigger();
            avvisi.removeAll(riuscita);
            EXPECT_TRUE(avvisi.isEmpty()) << avvisi.join('\n').toStdString();
            EXPECT_FALSE(sentFrom(prima).filter(QRegularExpression("^[WSI]\\d")).isEmpty());
            EXPECT_EQ(differenze(vivo, unit.liveMemory).join(", ").toStdString(), "");
            EXPECT_EQ(differenze(eeprom, unit.eeprom).join(", ").toStdString(), "");
        }
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    }

    static QStringList differenze(const QByteArray& prima, const QByteArray& dopo)
    {
        QStringList out;
        for (int i = 0; i < prima.size(); ++i)
            if (prima[i] != dopo[i])
                out << QStringLiteral("%1: %2 -> %3").arg(i).arg(quint8(prima[i])).arg(quint8(dopo[i]));
        return out;
    }
};

TEST_P(E2eUnitKinds, PuttingBackAndStoringAnUneditedTuningPageLeaveTheUnitAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(connessa());
    ASSERT_FALSE(vociPagine().isEmpty());
    // F2 puts the stored values back, F5 stores the page.
    ogniVoce<MessaP>(vociPagine(), 1, true);
}

TEST_P(E2eUnitKinds, RewritingAnUneditedSettingsPageLeavesTheUnitAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(connessa());
    // The EN edition has no settings pages of its own.
    ASSERT_EQ(vociImpostazioni().isEmpty(), qstrcmp(GetParam().edizione, "EN") == 0);
    // The values as read, then the boxes as they stand.
    ogniVoce<Imposta>(vociImpostazioni(), 1, false, ctx->settings.LeggoTesto("Imposta", "SEGNALAZIONE_1"));
}

// Every edition with both resolutions, the two frame kinds shared among them.
INSTANTIATE_TEST_SUITE_P(Kinds, E2eUnitKinds,
                         ::testing::Values(Tipo{"", false, true}, Tipo{"", true, false}, Tipo{"VXA", false, false},
                                           Tipo{"VXA", true, true}, Tipo{"EN", false, true}, Tipo{"EN", true, false}),
                         [](const auto& info) {
                             const QString e = QString::fromLatin1(info.param.edizione);
                             return (e.isEmpty() ? QStringLiteral("Base") : e).toStdString() +
                                    (info.param.dieciBit ? "TenBit" : "EightBit") +
                                    (info.param.tramaLunga ? "LongFrame" : "ShortFrame");
                         });

} // namespace
} // namespace torvex
