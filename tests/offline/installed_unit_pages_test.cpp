// The simulated unit's installed image on every page that checks what it sends or saves: read
// and decoded as after a connection, each tuning page and each settings page the edition offers
// passes its check and writes its untouched values back as the unit holds them, and the offline
// editor, on a card saved from the unit, passes every page check and saves the card unchanged.
#include "archive/ArchiveFixture.h"
#include "archive/CardBrowser.h"
#include "core/MessageBox.h"
#include "model/Conversioni.h"
#include "model/DecodificaEEPROM.h"
#include "model/decode_fixture.h"
#include "offline/ImmagineOff.h"
#include "offline/VisOff.h"
#include "settings/Imposta.h"
#include "support/LinkFixture.h"
#include "tuning/MessaP.h"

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

// The addresses where a memory no longer holds what it held, with both bytes.
std::string Cambiati(const QByteArray& prima, const QByteArray& dopo)
{
    QStringList cambiati;
    for (int a = 0; a < prima.size(); ++a)
        if (prima[a] != dopo[a])
            cambiati << QStringLiteral("%1: %2 -> %3").arg(a).arg(quint8(prima[a]), 2, 16, QLatin1Char('0'))
                            .arg(quint8(dopo[a]), 2, 16, QLatin1Char('0'));
    return cambiati.join(QStringLiteral(", ")).toStdString();
}

class InstalledUnit : public test::LinkFixture {
protected:
    InstalledUnit()
        : messaggi(settings)
    {
        messaggi.setSostituto([this](const QString& testo, int, const QString&, int) {
            domande << testo;
            return int(RispostaNo);
        });
    }

    void SetUp() override
    {
        LinkFixture::SetUp();
        unit.fillInstalledImage();
    }

    // The unit read and decoded as a connection leaves it, for an edition and input resolution.
    void Leggo(const Caso& c)
    {
        test::writeReadHalves(unit.eeprom, folder.path());
        ASSERT_TRUE(DecodificoEEPROM(folder.path(), {c.edizione, c.dieciBit}, {memoria, tarature, celle, stato}));
        risoluzione.Risoluzione10Bit = c.dieciBit;
    }

    bool fine() { return runUntil([this] { return link.OperazioneInCorso == -1; }); }

    MessageBox messaggi;
    QStringList domande;
    MemoriaCentralina memoria;
    TabellaTarature tarature;
    BaseMapCells celle;
    StatoUnita stato;
    InputResolution risoluzione;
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
            auto finestra = std::make_unique<MessaP>(
                ServiziMessaP{settings, link, messaggi, memoria, tarature, c.edizione, risoluzione,
                              [] { return quint8(1); }},
                p);
            finestra->Form_Load();
            ASSERT_TRUE(fine());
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
            EXPECT_EQ(Cambiati(eeprom, unit.eeprom), "") << "EEPROM";
            EXPECT_EQ(Cambiati(lavoro, unit.liveMemory), "") << "working memory";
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
            EXPECT_EQ(Cambiati(eeprom, unit.eeprom), "") << "EEPROM";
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
