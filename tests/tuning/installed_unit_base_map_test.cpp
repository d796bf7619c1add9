// The base-map window on the simulated installed unit: it shows the map the unit stores, and a
// store of it unchanged leaves both of the unit's memories as they were. The window takes its
// cells from the unit's working memory: left empty there, it showed every cell as 0 and the
// first store wrote those zeros over the unit's stored map.
#include "tuning/InstalledUnitFixture.h"
#include "tuning/MessaL1.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace torvex {
namespace {

class InstalledUnitBaseMap : public test::InstalledUnitFixture {};

TEST_F(InstalledUnitBaseMap, ShowsTheStoredMapAndStoresItBackUnchanged)
{
    for (const Edizione edizione : {Edizione{}, Edizione{true, false}, Edizione{false, true}}) {
        SCOPED_TRACE(edizione.VersioneVXA ? "VXA" : edizione.VersioneEN ? "EN" : "base");
        unit.fillInstalledImage();
        Leggo(edizione, false);
        const QByteArray eeprom = unit.eeprom;
        const QByteArray lavoro = unit.liveMemory;
        MessaL1 mappa(ServiziMessaL1{settings, link, memoria, tarature, celle, edizione, risoluzione,
                                     [](int) { return QString(); }, [] { return QStringLiteral("#0"); },
                                     [] { return quint8(1); }});
        ASSERT_TRUE(mappa.Form_Load());
        ASSERT_TRUE(fine());
        // Cell i of rpm column i / 8 and load row i % 8, as the image lays the map out.
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(mappa.LambdaRicco(i)->text().trimmed(), QString::number(60 + 10 * (i % 8) + 3 * (i / 8))) << i;

        mappa.Modifica_Click(0);
        mappa.Memorizza_Click();
        ASSERT_TRUE(fine());
        EXPECT_TRUE(mappa.Segnalazione()->text().isEmpty()) << mappa.Segnalazione()->text().toStdString();
        EXPECT_EQ(test::Cambiati(eeprom, unit.eeprom), "");
        EXPECT_EQ(test::Cambiati(lavoro, unit.liveMemory), "");
        EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
    }
}

} // namespace
} // namespace torvex
