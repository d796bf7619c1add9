// The simulated unit's installed image on every page that checks what it sends or saves: read
// and decoded as after a connection, each tuning page and each settings page the edition offers
// passes its check and writes its untouched values back as the unit holds them, and the offline
// editor, on a card saved from the unit, passes every page check and saves the card unchanged.
#include "archive/ArchiveFixture.h"
#include "archive/CardBrowser.h"
#include "offline/ImmagineOff.h"
#include "offline/VisOff.h"
#include "settings/Imposta.h"
#include "tuning/InstalledUnitFixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace torvex {
namespace {

struct Caso {
    const char* nome;
    Edizione edizione;
    bool dieciBit;
    std::vector<int> pagine; // the tuning pages the edition's menu offers
};

const std::vector<int> PagineBase{pagina::Lambda,     pagina::CutOff,     pagina::Minimo, pagina::PienoCarico,
                                  pagina::FuoriGiri,  pagina::Transitori, pagina::AutoA,  pagina::AutoAM};
const std::vector<int> PagineVXA{pagina::Lambda,     pagina::CutOff,    pagina::Minimo,        pagina::PienoCarico,
                                 pagina::FuoriGiri,  pagina::Transitori, pagina::Rilasci,      pagina::FreqCtrl,
                                 pagina::Stechiometria, pagina::AutoA,  pagina::AutoAE,        pagina::AutoAM};
const std::vector<int> PagineEN{pagina::FuoriGiri, pagina::FreqCtrl};

const Caso Casi[] = {
    {"base 8-bit", {}, false, PagineBase},           {"base 10-bit", {}, true, PagineBase},
    {"VXA 8-bit", {true, false}, false, PagineVXA},  {"VXA 10-bit", {true, false}, true, PagineVXA},
    {"EN 8-bit", {false, true}, false, PagineEN},    {"EN 10-bit", {false, true}, true, PagineEN},
};

class InstalledUnit : public test::InstalledUnitFixture {
protected:
    void Leggo(const Caso& c) { InstalledUnitFixture::Leggo(c.edizione, c.dieciBit); }
};

// Applying (F1) and storing (F5) a page as read: the check passes, no value is too wide for its
// record, and every byte goes back to the unit as it was.
TEST_F(InstalledUnit, EveryTuningPagePassesItsCheckAndWritesItsValuesBackUnchanged)
{
    const QByteArray eeprom = unit.eeprom;
    const QByteArray lavoro = unit.liveMemory;
    for (const Caso& c : Casi) {
        ASSERT_NO_FATAL_FAILURE(Leggo(c));
        for (int p : c.pagine) {
            SCOPED_TRACE(QStringLiteral("%1, page %2").arg(QLatin1String(c.nome)).arg(p).toStdString());
            const auto finestra = Apro(p, c.edizione);
            const PaginaMessaP::Esito esito = finestra->Pagina()->Controllo();
            EXPECT_TRUE(esito.ok) << esito.chiave.toStdString() << " "
                                  << (esito.controllo ? esito.controllo->objectName().toStdString() : "");
            const qsizetype prima = unit.received().size();
            finestra->Applica_Click(0);
            ASSERT_TRUE(fine());
            finestra->InMemor_Click();
            ASSERT_TRUE(fine());
            EXPECT_EQ(finestra->Segnalazione()->text(), "");
            EXPECT_GT(unit.received().size(), prima) << "nothing written";
            EXPECT_EQ(test::Cambiati(eeprom, unit.eeprom), "") << "EEPROM";
            EXPECT_EQ(test::Cambiati(lavoro, unit.liveMemory), "") << "working memory";
            unit.eeprom = eeprom;
            unit.liveMemory = lavoro;
        }
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

TEST_F(InstalledUnit, EverySettingsPagePassesItsCheckAndWritesItsValuesBackUnchanged)
{
    const QByteArray eeprom = unit.eeprom;
    for (const Caso& c : Casi) {
        ASSERT_NO_FATAL_FAILURE(Leggo(c));
        for (int p = 0; p < impostazioni::NumeroPagine; ++p) {
            SCOPED_TRACE(QStringLiteral("%1, page %2").arg(QLatin1String(c.nome)).arg(p).toStdString());
            const impostazioni::Opzioni opzioni{c.dieciBit, c.edizione.VersioneVXA, c.edizione.VersioneEN};
            Imposta finestra({settings, link, memoria, messaggi, opzioni, [] { return QStringLiteral("0300"); }}, p);
            ASSERT_TRUE(runUntil([&] { return finestra.Esci()->isEnabled() && link.OperazioneInCorso == -1; }));
            finestra.Applica_Click(0);
            ASSERT_TRUE(runUntil([&] { return finestra.isEnabled() && link.OperazioneInCorso == -1; }));
            EXPECT_EQ(finestra.Segnalazione()->text(), settings.LeggoTesto("Imposta", "SEGNALAZIONE_1"));
            EXPECT_EQ(test::Cambiati(eeprom, unit.eeprom), "") << "EEPROM";
            unit.eeprom = eeprom;
        }
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

// A card saved from the unit: every page check passes, and the save rewrites it byte for byte.
TEST_F(InstalledUnit, OfflineEditorPassesEveryPageCheckAndSavesTheCardUnchanged)
{
    ImmagineEEPROM immagine;
    immagine.BloccoEsterno = QString::fromLatin1(unit.eeprom.left(ByteBlocco).toHex().toUpper());
    immagine.BloccoInterno = QString::fromLatin1(unit.eeprom.mid(IndirizzoBloccoInterno, ByteBlocco).toHex().toUpper());
    const QByteArray scheda = immagine.testo();
    ASSERT_NO_FATAL_FAILURE(test::filoScheda(folder.path(), TabellaEEPROM, QStringLiteral("Fiat"),
                                             QStringLiteral("Punto"), QStringLiteral("P1"), scheda, QStringLiteral("0")));
    const QString percorso =
        PercorsoImmagine(folder.path(), QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("P1"));
    for (const Caso& c : Casi) {
        SCOPED_TRACE(c.nome);
        risoluzione.Risoluzione10Bit = c.dieciBit;
        auto w = std::make_unique<VisOff>(
            ContestoOff{settings, messaggi, memoria, tarature, celle, c.edizione, risoluzione});
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->Visualizza_Click();
        ASSERT_TRUE(w->Cartelle()->isVisibleTo(w.get())) << w->Segnalazione()->text().toStdString();
        for (int p : offline::PagineControllate(c.edizione))
            for (const auto& controllo : w->Pagine.Controllo)
                EXPECT_TRUE(controllo(p)) << "page " << p << ": " << w->Segnalazione()->text().toStdString();
        w->Salva_Click();
        EXPECT_EQ(w->Segnalazione()->text(), "");
        EXPECT_EQ(test::contenuto(percorso), scheda);
        w->Indietro_Click();
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

} // namespace
} // namespace torvex
