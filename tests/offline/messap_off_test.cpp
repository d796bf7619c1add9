// The offline editor's tuning pages 0 to 6 on images built by the tests: what an image
// shows, the layouts the lists switch, the checks, the change tests and what a save writes.
#include "ImmagineProva.h"

#include "archive/ArchiveDb.h"
#include "archive/CardBrowser.h"
#include "core/Helpers.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "offline/ImmagineOff.h"
#include "offline/VisOff.h"
#include "support/ProgramFolder.h"
#include "tuning/CasellaValore.h"
#include "tuning/GraficoLambda.h"
#include "tuning/GrigliaTabella.h"
#include "tuning/ListaScelta.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace torvex {
namespace {

using offline::ValoreImmagine;
using test::ImmagineProva;

class MessaPOffTest : public ::testing::Test {
protected:
    MessaPOffTest()
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        EXPECT_TRUE(AproArchivioEEPROM(folder.path(), QStringLiteral("ARCHIVIO.MDB")));
        ArchiveConnection c(folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")));
        EXPECT_TRUE(c.open());
        TabellaSchede t(c, TabellaEEPROM);
        SchedaVeicolo s;
        s.MARCA = QStringLiteral("Fiat").leftJustified(50);
        s.MODELLO = QStringLiteral("Punto").leftJustified(50);
        s.ANNO = QStringLiteral("2001");
        s.FILE = QStringLiteral("P1");
        s.TIPOEE = QStringLiteral("0");
        EXPECT_TRUE(t.salvo(s));
        messaggi.setSostituto([this](const QString& testo, int, const QString&, int) {
            boxes << testo;
            return risposta;
        });
        percorso = PercorsoImmagine(folder.path(), QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("P1"));
    }

    // Writes the image and shows it in a new window of the edition.
    std::unique_ptr<VisOff> apro(const ImmagineProva& img, Edizione e = {})
    {
        EXPECT_TRUE(img.Scrivo(percorso));
        return aproFile(e);
    }
    // Shows the card's image file as it is in a new window of the edition.
    std::unique_ptr<VisOff> aproFile(Edizione e)
    {
        auto w = std::make_unique<VisOff>(ContestoOff{settings, messaggi, memoria, tarature, celle, e, risoluzione});
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->Visualizza_Click();
        EXPECT_TRUE(w->Cartelle()->isVisibleTo(w.get())) << w->Segnalazione()->text().toStdString();
        return w;
    }
    static QLineEdit* box(VisOff& w, const QString& nome) { return w.findChild<QLineEdit*>(nome); }
    static QString testo(VisOff& w, const QString& nome) { return box(w, nome)->text(); }
    static QComboBox* lista(VisOff& w, const char* nome) { return w.findChild<QComboBox*>(nome); }
    // Picks entry `i` of a list as the installer does: the page follows the list's activation.
    static void scelgo(QComboBox* l, int i)
    {
        l->setCurrentIndex(i);
        QMetaObject::invokeMethod(l, "activated", Q_ARG(int, i));
    }
    static GrigliaTabella* griglia(VisOff& w, const char* nome) { return w.findChild<GrigliaTabella*>(nome); }
    QByteArray file() const { return folder.read(QDir(folder.path()).relativeFilePath(percorso)); }
    ImmagineEEPROM salvata() const
    {
        ImmagineEEPROM img;
        EXPECT_EQ(readImage(percorso, img), ImageStatus::Ok);
        return img;
    }
    // Types a value into a box as the installer would: enter, type, leave.
    static void scrivo(QLineEdit* b, const QString& valore)
    {
        auto* c = qobject_cast<CasellaValore*>(b);
        ASSERT_TRUE(c);
        c->Entro();
        c->setText(valore);
        c->Lascio();
    }
    // The check of a page as the save runs it (this page set's checks come first).
    static bool controllo(VisOff& w, int pagina) { return w.Pagine.Controllo.front()(pagina); }

    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    MessageBox messaggi{settings};
    MemoriaCentralina memoria;
    TabellaTarature tarature;
    BaseMapCells celle;
    InputResolution risoluzione;
    QStringList boxes;
    int risposta = RispostaNo;
    QString percorso;
};

constexpr Edizione Base{};
constexpr Edizione VXA{true, false};
constexpr Edizione EN{false, true};

TEST_F(MessaPOffTest, CalibrationListsFollowTheirCodes)
{
    struct Caso {
        int p1, ruota;
        int compP1, tipoMAP, fonica;
    };
    // The third speed-signal kind is stored as 00 in the EEPROM, AA in the live memory: both read back.
    for (const Caso& c : {Caso{0x11, 0xFE, 1, 1, 1}, Caso{0xFF, 0xAA, 2, 0, 2}, Caso{0x00, 0x12, 0, 1, 0},
                          Caso{0x11, 0x00, 1, 1, 2}, Caso{0x11, 0xFF, 1, 1, 0}}) {
        auto w = apro(ImmagineProva().Byte(3312, quint32(c.p1)).Byte(3080, quint32(c.ruota)));
        EXPECT_EQ(lista(*w, "CompP1")->currentIndex(), c.compP1) << c.p1;
        EXPECT_EQ(w->TipoConversioneMAPOff, c.tipoMAP) << c.p1;
        EXPECT_EQ(lista(*w, "Fonica")->currentIndex(), c.fonica) << c.ruota;
    }
}

TEST_F(MessaPOffTest, LambdaReadingsFollowTheProbeAndTheInputScale)
{
    struct Caso {
        int tipo;
        bool dieciBit;
        int grezzo;
        const char* mostrato;
    };
    // Idle lower lambda threshold (3130) and full-load upper one (3134, the lambda page's cell too).
    for (const Caso& c : {Caso{1, false, 100, "54"}, Caso{1, false, 470, "255"}, Caso{1, false, 600, "255"},
                          Caso{2, false, 1023, "255"}, Caso{2, false, 512, "128"}, Caso{0, false, 600, "600"},
                          Caso{2, true, 1023, "1023"}}) {
        risoluzione.Risoluzione10Bit = c.dieciBit;
        auto w = apro(ImmagineProva().Byte(3074, quint32(c.tipo)).Parola(3130, quint32(c.grezzo)).Parola(3134, quint32(c.grezzo)));
        EXPECT_EQ(testo(*w, "ValMin_5").trimmed(), c.mostrato) << c.tipo << " " << c.grezzo;
        EXPECT_EQ(testo(*w, "ValPC_11").trimmed(), c.mostrato) << c.tipo << " " << c.grezzo;
        EXPECT_EQ(memoria.Minimo[6].LimiteMin, c.grezzo) << "limits stay raw";
    }
}

TEST_F(MessaPOffTest, ConvertedValuesShowAsTheInstallerReadsThem)
{
    struct Caso {
        int grezzo;
        const char* frequenza;
    };
    for (const Caso& c : {Caso{0, "1"}, Caso{1, "977"}, Caso{8, "122"}, Caso{255, "4"}}) {
        auto w = apro(ImmagineProva().Parola(3154, quint32(c.grezzo)).Parola(3262, quint32(c.grezzo)));
        EXPECT_EQ(testo(*w, "ValLam_5").trimmed(), c.frequenza) << c.grezzo;
        EXPECT_EQ(testo(*w, "ValTrans_2"), QString(c.frequenza).rightJustified(8)) << c.grezzo;
    }
    // Release column 5 (3768 + row) is stored as 256 - v; the over-rev return follows the
    // switch to petrol; the rich control time is stored doubled.
    struct Colonna5 {
        int grezzo;
        const char* mostrato;
    };
    ImmagineProva img;
    img.Parola(3150, 6500).Parola(3160, 300);
    const std::array<Colonna5, 3> colonna5{{{0, "0"}, {1, "255"}, {200, "56"}}};
    for (size_t r = 0; r < colonna5.size(); ++r)
        img.Byte(3768 + int(r), quint32(colonna5[r].grezzo));
    auto w = apro(img, VXA);
    for (size_t r = 0; r < colonna5.size(); ++r)
        EXPECT_EQ(griglia(*w, "RilasciR")->Testo(4, int(r) + 1).trimmed(), colonna5[r].mostrato) << r;
    EXPECT_EQ(memoria.FuoriGiri[1].LimiteMax, 6350);
    EXPECT_EQ(testo(*w, "ValMin_11").trimmed(), "150.0");
}

TEST_F(MessaPOffTest, ListBytesSelectTheirItemsInEachEdition)
{
    struct Caso {
        Edizione e;
        int soglia;  // cut-off threshold type byte (3100)
        int tipoPC;  // full-load type byte (3171)
        int funz;    // lambda control at full load (3354)
        int sogliaTM, gestStep, pcFunz;
    };
    for (const Caso& c : {Caso{Base, 128, 255, 0, 1, 1, 1}, Caso{VXA, 128, 255, 128, 1, 2, 1},
                          Caso{EN, 0, 255, 0, 0, 1, 0}, Caso{EN, 255, 7, 255, 1, 0, 1},
                          Caso{VXA, 0, 7, 0, 0, -1, 0}}) {
        auto w = apro(ImmagineProva().Byte(3100, quint32(c.soglia)).Byte(3171, quint32(c.tipoPC)).Byte(3354, quint32(c.funz)),
                      c.e);
        EXPECT_EQ(lista(*w, "SogliaTM")->currentIndex(), c.sogliaTM) << c.soglia;
        EXPECT_EQ(lista(*w, "GestStep")->currentIndex(), c.gestStep) << c.tipoPC;
        EXPECT_EQ(lista(*w, "PCFunz")->currentIndex(), c.pcFunz) << c.funz;
        // The threshold type the pair follows is the one the list shows.
        EXPECT_EQ(ConvertoNumero(memoria.CutOff[2].Dato[1]), c.sogliaTM);
    }
}

TEST_F(MessaPOffTest, AnAbsorptionOfTwoOpensInTheEditionsThatKnowIt)
{
    for (Edizione e : {VXA, EN}) {
        auto w = apro(ImmagineProva().Byte(3076, 2), e);
        EXPECT_EQ(tarature.Sonda_Lambda[2].Dato, 2);
    }
}

TEST_F(MessaPOffTest, EachImageFillsTheRpmTablesWithItsOwnZones)
{
    // Zones every 1000 rpm up to 15000 in the first image, every 500 in the second; the
    // cut-off exit speed 2600 and the full-load one 3100.
    auto immagine = [](int passo) {
        ImmagineProva img;
        for (int i = 0; i < 15; ++i)
            img.Parola(2 * i, quint32(passo * (i + 1)));
        img.Parola(3150, 16000).Parola(3140, 2600).Parola(3144, 3100);
        for (int i = 0; i < 16; ++i)
            img.Byte(176 + i, quint32(i)).Byte(192 + i, quint32(100 + i));
        return img;
    };
    for (int passo : {1000, 500}) {
        auto w = apro(immagine(passo), VXA);
        GrigliaTabella* co = griglia(*w, "Giri_ResCO");
        // The first row is the zone that holds the exit speed.
        const int primo = 2600 / passo;
        EXPECT_EQ(co->Testo(1, 0).trimmed(), QString::number(passo * primo)) << passo;
        EXPECT_EQ(co->Testo(1, 2).trimmed(), QString::number(primo - 1)) << passo;
        EXPECT_EQ(co->rowCount(), 18 - primo) << passo;
        EXPECT_EQ(griglia(*w, "Giri_ResPC")->Testo(1, 0).trimmed(), QString::number(passo * (3100 / passo))) << passo;
    }
}

TEST_F(MessaPOffTest, BaseEditionSavesEachRpmTableRowToTheZoneItShows)
{
    // One zone from 1500 to 5000 rpm spans both fixed boundaries: the rows show zones 1, 2 and 3;
    // the untouched first row leaves its zones as loaded.
    struct Caso {
        const char* griglia;
        const char* lista;
        int indirizzo;
    };
    for (const Caso& c : {Caso{"Giri_ResCO", "StepCut", 176}, Caso{"Giri_ResPC", "TipoMappa", 192}}) {
        ImmagineProva img;
        for (int i = 0; i < 16; ++i) {
            img.Parola(i < 15 ? 2 * i : 3150, quint32(i < 2 ? 500 + 1000 * i : 4000 + 500 * i));
            img.Byte(c.indirizzo + i, quint32(i));
        }
        auto w = apro(img);
        lista(*w, c.lista)->setCurrentIndex(1);
        GrigliaTabella* g = griglia(*w, c.griglia);
        ASSERT_EQ(g->rowCount(), 4) << c.griglia;
        for (const auto& [riga, valore] : {std::pair{2, QStringLiteral(" 50")}, std::pair{3, QStringLiteral(" 60")}}) {
            g->Cella(riga, 2);
            for (QChar ch : valore)
                g->Carattere(ch);
            g->LascioCella();
        }
        w->Pagine.Controllo.clear();
        w->Salva_Click();
        const ImmagineEEPROM s = salvata();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(ValoreImmagine(s, c.indirizzo + i, 1), i < 2 ? i : i == 2 ? 50 : 60)
                << c.griglia << " zone " << i;
    }
}

TEST_F(MessaPOffTest, TheLambdaMapHoldsTheImageFromTheStart)
{
    ImmagineProva img;
    for (int r = 0; r < 8; ++r)
        img.Parola(3520 + 4 * r, quint32(100 + r)).Parola(3522 + 4 * r, quint32(50 + r));
    auto w = apro(img.Byte(3074, 0), VXA);
    GrigliaTabella* mappa = griglia(*w, "Giri_Lambda");
    EXPECT_FALSE(mappa->isVisible());
    EXPECT_EQ(mappa->Testo(8, 1).trimmed(), "107");
    EXPECT_EQ(mappa->Testo(8, 2).trimmed(), "57");
}

TEST_F(MessaPOffTest, PagesShowTheRowsOfTheirEdition)
{
    struct Caso {
        Edizione e;
        int righeTransitori;
        bool scelgoMAP, valLam6, valCut6, valMin1, valTrans3, pcFunz;
        int voci;
    };
    for (const Caso& c : {Caso{Base, 6, false, false, false, false, false, false, 2},
                          Caso{VXA, 7, true, true, true, true, true, true, 3},
                          Caso{EN, 7, true, false, true, true, true, true, 2}}) {
        auto w = apro(ImmagineProva().Byte(3598, 0), c.e);
        EXPECT_EQ(griglia(*w, "TransitT")->rowCount(), c.righeTransitori);
        EXPECT_EQ(griglia(*w, "RilasciR")->rowCount(), 7);
        auto mostrato = [&](const char* nome) { return w->findChild<QWidget*>(nome)->isVisibleTo(w.get()); };
        w->Cartelle()->setCurrentIndex(0);
        EXPECT_EQ(mostrato("ScelgoMAP"), c.scelgoMAP);
        EXPECT_EQ(mostrato("ValLam_6"), c.valLam6);
        w->Cartelle()->setCurrentIndex(1);
        EXPECT_EQ(mostrato("ValCut_6"), c.valCut6);
        w->Cartelle()->setCurrentIndex(2);
        EXPECT_EQ(mostrato("ValMin_1"), c.valMin1);
        w->Cartelle()->setCurrentIndex(5);
        EXPECT_EQ(mostrato("ValTrans_3"), c.valTrans3);
        w->Cartelle()->setCurrentIndex(3);
        EXPECT_EQ(mostrato("PCFunz"), c.pcFunz);
        EXPECT_EQ(lista(*w, "GestStep")->count(), c.voci);
        EXPECT_EQ(w->findChild<QLabel*>("LabMP_230")->text(), settings.LeggoTesto("VisOff", "LABCO.0"));
        EXPECT_EQ(w->findChild<QLabel*>("Umi_230")->text(), settings.LeggoTesto("MISURE", "MISURA.4"));
    }
}

TEST_F(MessaPOffTest, CaptionsUnitsAndItemsComeFromTheLanguage)
{
    for (const char* lingua : {"INGLESE", "ITALIANO"}) {
        settings.NomeLingua = QString::fromLatin1(lingua);
        auto w = apro(ImmagineProva().Byte(3100, 255).Byte(3102, 0));
        const std::vector<std::pair<QString, QString>> attesi{
            {w->findChild<QLabel*>("LabMP_233")->text(), settings.LeggoTesto("VisOff", "LABCO.3")},
            {w->findChild<QLabel*>("LabMP_16")->text(), settings.LeggoTesto("VisOff", "LABMIN.3")},
            {w->findChild<QLabel*>("Umi_16")->text(), settings.LeggoTesto("MISURE", "MISURA.7")},
            {w->findChild<QLabel*>("LabMP_112")->text(), settings.LeggoTesto("VisOff", "LABRIL.2")},
            {lista(*w, "GestStep")->itemText(0), settings.LeggoTesto("GESTSTEP", "TIPO.3")},
            {lista(*w, "SogliaMin")->itemText(0), settings.LeggoTesto("CANALI", "MAP")},
            {w->findChild<QPushButton*>("TastoTrans")->text(), settings.LeggoTesto("VisOff", "TASTOTRANS.0")},
        };
        for (const auto& [mostrato, atteso] : attesi) {
            EXPECT_FALSE(atteso.isEmpty()) << lingua;
            EXPECT_EQ(mostrato, atteso) << lingua;
        }
    }
}

TEST_F(MessaPOffTest, ListsSwitchTheirPageLayouts)
{
    risoluzione.Risoluzione10Bit = false;
    auto w = apro(ImmagineProva().Byte(3171, 255).Byte(3354, 255), VXA);
    auto mostrato = [&](const QString& nome) { return w->findChild<QWidget*>(nome)->isVisibleTo(w.get()); };
    w->Cartelle()->setCurrentIndex(3);
    ASSERT_TRUE(mostrato("PCFunz"));
    scelgo(lista(*w, "GestStep"), 0);
    for (const char* nome : {"PCFunz", "ValPC_5", "ValPC_8", "ValPC_11", "ValPC_12", "TastoMappa"})
        EXPECT_FALSE(mostrato(QString::fromLatin1(nome))) << nome;

    w->Cartelle()->setCurrentIndex(1);
    auto* soglia = lista(*w, "SogliaTM");
    scelgo(soglia, 1);
    for (const char* nome : {"ValCut_3", "ValCut_4"}) {
        EXPECT_EQ(box(*w, nome)->toolTip(), "0 - 255");
        EXPECT_EQ(box(*w, nome)->text().trimmed(), "");
    }
    // Enter in the releases list goes to its box, or stays while the releases are off.
    w->show();
    w->Cartelle()->setCurrentIndex(6);
    auto* rilasci = lista(*w, "AbilRil");
    for (int scelta : {0, 1}) {
        scelgo(rilasci, scelta);
        rilasci->setFocus();
        QTest::keyClick(rilasci, Qt::Key_Return);
        EXPECT_EQ(w->focusWidget(), scelta == 0 ? static_cast<QWidget*>(box(*w, "ValRil_1")) : rilasci);
    }
}

TEST_F(MessaPOffTest, LeavingABoxMovesTheLimitOfItsPartner)
{
    risoluzione.Risoluzione10Bit = false;
    // Probe range 0-5 V, lambda calibration 0..1023, TPS thresholds by hand; cut-off speeds from
    // the idle exit 800 to the over-rev threshold 6200.
    auto w = apro(ImmagineProva().Byte(3074, 2).Parola(3120, 0).Parola(3122, 1023).Byte(3352, 255).Byte(3078, 0)
                      .Byte(3100, 255).Parola(3116, 800).Parola(3150, 6200),
                  VXA);
    scrivo(box(*w, "ValLam_1"), "200");
    EXPECT_EQ(memoria.Lambda[2].LimiteMin, 802);
    EXPECT_EQ(box(*w, "ValLam_2")->toolTip(), "200 - 255");
    scrivo(box(*w, "ValCut_3"), "100");
    EXPECT_EQ(memoria.CutOff[4].LimiteMin, 401) << "kept on the 10-bit scale";
    scrivo(box(*w, "ValFG_0"), "6000");
    EXPECT_EQ(memoria.FuoriGiri[1].LimiteMax, 5850);
    scrivo(box(*w, "ValCut_0"), "2500");
    EXPECT_EQ(memoria.CutOff[1].LimiteMax, 2500);
}

TEST_F(MessaPOffTest, TheZoneChartPlacesTheIdleZoneOnTheRpmAxis)
{
    struct Caso {
        int giri;
        int twips;  // from the chart's left edge
    };
    for (const Caso& c : {Caso{1500, 1620}, Caso{2000, 2160}, Caso{8500, 8100}}) {
        ImmagineProva img;
        for (int i = 0; i < 7; ++i)
            img.Parola(3328 + 2 * i, quint32(1000 * (i + 1)));
        img.Parola(3136, quint32(c.giri)).Byte(3102, 255).Byte(3352, 0);
        auto w = apro(img, VXA);
        w->show();
        w->findChild<QPushButton*>("SoglieLam")->click();
        auto* grafico = w->findChild<GraficoLambda*>("B_Lam");
        ASSERT_TRUE(grafico->isVisible());
        EXPECT_EQ(grafico->ZonaMin()->width(), GraficoLambda::Px(c.twips)) << c.giri;
        // The picture shows the zone's green up to there and not beyond.
        const QImage figura = grafico->grab().toImage();
        const int y = grafico->ZonaMin()->geometry().center().y();
        const int fine = grafico->ZonaMin()->geometry().right();
        EXPECT_EQ(figura.pixelColor(fine - 2, y), QColor(0, 255, 0)) << c.giri;
        EXPECT_NE(figura.pixelColor(fine + 3, y), QColor(0, 255, 0)) << c.giri;
    }
}

TEST_F(MessaPOffTest, ASaveWithoutEditsLeavesTheImageAsItWas)
{
    // Values whose display rounds them: a frequency, a halved time, a probe reading.
    ImmagineProva arrotondati;
    arrotondati.Parola(3154, 100).Parola(3160, 301).Parola(3130, 513).Byte(3074, 2).Byte(3598, 0);
    for (int r = 0; r < 4; ++r)
        arrotondati.Byte(3640 + r, 16).Parola(3752 + 2 * r, 100);
    // An image every page's check passes, its digits written in lower case as another program
    // may have: the checks run and the file keeps every byte.
    ImmagineProva valida;
    valida.PagineMessaPValide().Parola(3256, 98).Byte(3244, 10).Parola(3242, 100);
    for (const auto& [indirizzo, n, v] : test::ImpostazioniBuone)
        valida.Valore(indirizzo, n, v);
    const struct {
        Edizione e;
        const ImmagineProva& img;
        bool minuscole;
        bool controlli;
    } casi[] = {{Base, arrotondati, false, false}, {VXA, arrotondati, false, false}, {EN, arrotondati, false, false},
                {Base, valida, true, true},        {VXA, valida, true, true},        {EN, valida, true, true}};
    for (const auto& c : casi) {
        SCOPED_TRACE(std::to_string(c.e.VersioneVXA * 2 + c.e.VersioneEN) + (c.minuscole ? " lower case" : ""));
        ASSERT_TRUE(c.img.Scrivo(percorso));
        if (c.minuscole)
            folder.write(QDir(folder.path()).relativeFilePath(percorso), file().toLower());
        auto w = aproFile(c.e);
        const QByteArray prima = file();
        if (!c.controlli)
            w->Pagine.Controllo.clear(); // the image is not meant to pass them
        boxes.clear();
        w->Salva_Click();
        EXPECT_EQ(w->Segnalazione()->text(), "");
        EXPECT_EQ(file(), prima);
        w->Indietro_Click();
        EXPECT_TRUE(boxes.isEmpty()) << "nothing changed, nothing asked";
    }
}

TEST_F(MessaPOffTest, WhatIsTypedIsWhatIsSaved)
{
    struct Caso {
        int tipoSonda;
        bool dieciBit;
        int atteso;
    };
    for (const Caso& c : {Caso{2, false, 514}, Caso{1, false, 236}, Caso{2, true, 128}}) {
        risoluzione.Risoluzione10Bit = c.dieciBit;
        // Lambda thresholds 0..1023 allowed, every zone threshold pair in order.
        ImmagineProva img;
        img.Byte(3074, quint32(c.tipoSonda)).Byte(3352, 0).Parola(3120, 0).Parola(3122, 1023);
        for (int i = 0; i < 40; ++i)
            img.Parola(3360 + 4 * i, 600).Parola(3362 + 4 * i, 0);
        for (int i = 0; i < 7; ++i)
            img.Parola(3328 + 2 * i, quint32(1000 * (i + 1)));
        auto w = apro(img, VXA);
        ASSERT_EQ(lista(*w, "ScelgoMAP")->currentIndex(), 0);
        scrivo(box(*w, "T_LamSup_3"), "128");
        scrivo(box(*w, "ValCut_12"), "35");
        w->Pagine.Controllo.clear();
        w->Salva_Click();
        const ImmagineEEPROM s = salvata();
        EXPECT_EQ(ValoreImmagine(s, 3360 + 12, 2), c.atteso) << c.tipoSonda;
        EXPECT_EQ(ValoreImmagine(s, 3360 + 16, 2), 600) << "the neighbour keeps its bytes";
        EXPECT_EQ(ValoreImmagine(s, 3210, 2), 70);
        EXPECT_EQ(testo(*w, "T_LamSup_3").trimmed(), "128");
    }
}

TEST_F(MessaPOffTest, EachEditedValueReachesItsBytes)
{
    struct Caso {
        const char* cosa;
        Edizione e;
        std::function<void(MessaPOffTest&, VisOff&)> modifica;
        std::vector<std::tuple<int, int, double>> attesi; // address, bytes, value
    };
    auto casella = [](const char* nome, const char* valore) {
        return [=](MessaPOffTest&, VisOff& w) { scrivo(box(w, QString::fromLatin1(nome)), QString::fromLatin1(valore)); };
    };
    auto voce = [](const char* nome, int indice) {
        return [=](MessaPOffTest&, VisOff& w) { lista(w, nome)->setCurrentIndex(indice); };
    };
    auto cella = [](const char* nome, int riga, int colonna, const char* valore) {
        return [=](MessaPOffTest&, VisOff& w) {
            GrigliaTabella* g = griglia(w, nome);
            g->Cella(riga, colonna);
            for (QChar c : QLatin1String(" ") + QString::fromLatin1(valore))
                g->Carattere(c);
            g->LascioCella();
        };
    };
    const std::vector<Caso> casi{
        {"steps per control", VXA, casella("ValLam_3", "50"), {{3167, 1, 50}}},
        {"lambda threshold shown in EN whatever the mode", EN, casella("ValLam_1", "60"), {{3126, 2, 241}}}, // probe range 0-5 V
        {"second speed follows the first outside VXA", Base, casella("ValLam_5", "100"), {{3154, 2, 10}, {3156, 2, 10}}},
        {"cut-off entry speed", VXA, casella("ValCut_5", "100"), {{3252, 2, 10}, {3250, 2, 65535}}},
        {"cut-off disabling time, doubled", EN, casella("ValCut_12", "21"), {{3210, 2, 42}}},
        {"rich control time, doubled", Base, casella("ValMin_11", "20"), {{3160, 2, 40}}},
        {"idle exit follows the entry in the base edition", Base, casella("ValMin_0", "800"), {{3136, 2, 800}, {3116, 2, 900}}},
        {"full-load type", VXA, voce("GestStep", 1), {{3171, 1, 1}}},
        {"full-load reset correction", EN, voce("TipoMappa", 2), {{3170, 1, 1}}},
        {"adaptive full-load gain shown in EN", EN, casella("ValPC_6", "30"), {{3244, 1, 30}}},
        {"lambda map EN shows with the table control off", EN,
         [=](MessaPOffTest& t, VisOff& w) {
             auto* tasto = w.findChild<QPushButton*>(QStringLiteral("TastoMappa"));
             EXPECT_TRUE(tasto->isEnabled() && !tasto->isHidden());
             cella("Giri_Lambda", 1, 1, "100")(t, w);
         },
         {{3520, 2, 401}}}, // probe range 0-5 V
        {"over-rev return", Base, casella("ValFG_1", "5000"), {{3148, 2, 5000}}},
        {"transients off", Base, voce("AbilTrans", 1), {{3598, 1, 255}}},
        {"pump-shot column, first pump type", VXA, cella("TransitT", 4, 1, "40"), {{3640, 1, 216}}},
        {"shared transient bytes", VXA, cella("TransitT", 1, 2, "700"), {{3586, 2, 700}}},
        {"base releases follow the transients", Base, cella("TransitT", 1, 1, "300"), {{3584, 2, 300}, {3712, 2, 300}}},
        {"releases off", VXA, voce("AbilRil", 1), {{3726, 1, 255}}},
        {"release speed column", VXA, cella("RilasciR", 5, 1, "100"), {{3752, 2, 10}}},
    };
    for (const Caso& c : casi) {
        ImmagineProva img;
        img.Byte(3598, 0).Byte(3652, 0).Byte(3726, 0).Parola(3136, 700).Parola(3116, 1500).Parola(3140, 1500);
        auto w = apro(img, c.e);
        c.modifica(*this, *w);
        bool cambiato = false;
        for (int p = 0; p <= 6; ++p)
            cambiato = cambiato || w->Pagine.Cambiato.front()(p);
        EXPECT_TRUE(cambiato) << c.cosa;
        w->Pagine.Controllo.clear();
        w->Salva_Click();
        const ImmagineEEPROM s = salvata();
        for (const auto& [indirizzo, n, valore] : c.attesi)
            EXPECT_EQ(ValoreImmagine(s, indirizzo, n), valore) << c.cosa << " at " << indirizzo;
    }
}

TEST_F(MessaPOffTest, EachCheckStopsOnTheFirstFieldOutOfOrderOrRange)
{
    // A VXA image whose pages 0 to 6 all pass.
    ImmagineProva valida;
    valida.PagineMessaPValide();

    struct Caso {
        const char* campo;
        const char* valore;
        int pagina;
        const char* fuoco;
    };
    for (const Caso& c : {Caso{nullptr, nullptr, -1, nullptr}, Caso{"ValLam_4", "0", 0, "ValLam_4"},
                          Caso{"ValLam_2", "200", 0, "ValLam_1"}, Caso{"ValCut_1", "3500", 1, "ValCut_0"},
                          Caso{"ValMin_4", "300", 2, "ValMin_4"}, Caso{"ValMin_1", "700", 2, "ValMin_0"},
                          Caso{"ValPC_12", "200", 3, "ValPC_11"}, Caso{"ValFG_1", "6900", 4, "ValFG_1"},
                          Caso{"ValTrans_1", "70000", 5, "ValTrans_1"}, Caso{"TransitT", "3", 5, "TransitT"},
                          Caso{"ValRil_1", "70000", 6, "ValRil_1"}}) {
        auto w = apro(valida, VXA);
        w->show();
        if (c.campo && QLatin1String(c.campo) == QLatin1String("TransitT")) {
            GrigliaTabella* g = griglia(*w, "TransitT");
            g->Cella(3, 2);
            for (QChar ch : QStringLiteral(" 3"))
                g->Carattere(ch);
            g->LascioCella();
        } else if (c.campo) {
            box(*w, QString::fromLatin1(c.campo))->setText(QString::fromLatin1(c.valore));
        }
        int fallita = -1;
        for (int p = 0; p <= 6 && fallita < 0; ++p)
            if (!controllo(*w, p))
                fallita = p;
        EXPECT_EQ(fallita, c.pagina) << (c.campo ? c.campo : "none");
        if (c.fuoco) {
            EXPECT_EQ(w->Cartelle()->currentIndex(), c.pagina) << c.campo;
            EXPECT_EQ(w->focusWidget(), w->findChild<QWidget*>(QString::fromLatin1(c.fuoco))) << c.campo;
            EXPECT_FALSE(w->Segnalazione()->text().isEmpty()) << c.campo;
        }
    }
}

TEST_F(MessaPOffTest, TheCutOffCheckWantsTheExitThresholdAboveTheEntry)
{
    // MAP thresholds (byte 0) within 0..1000 mbar, on a calibrated sensor that reads them.
    auto w = apro(ImmagineProva().Byte(3100, 0).Parola(3138, 3000).Parola(3140, 2000).Parola(3150, 7000).Parola(3136, 800)
                      .Parola(3116, 900).Byte(3168, 1).Byte(3268, 10).Parola(3252, 10).Parola(3250, 10).Parola(3258, 10)
                      .Parola(3104, 339).Parola(3106, 907));
    w->show();
    w->Cartelle()->setCurrentIndex(0);
    for (auto [uscita, passa] : {std::pair{"501", true}, std::pair{"500", false}}) {
        box(*w, "ValCut_3")->setText("500");
        box(*w, "ValCut_4")->setText(QString::fromLatin1(uscita));
        EXPECT_EQ(controllo(*w, 1), passa) << uscita;
        if (passa) {
            EXPECT_EQ(w->Segnalazione()->text(), "");
        } else {
            EXPECT_EQ(w->Cartelle()->currentIndex(), 1);
            EXPECT_EQ(w->focusWidget(), box(*w, "ValCut_4"));
            EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "CTRLCUTOFF"));
        }
    }
}

TEST_F(MessaPOffTest, AnRpmTableCellOutOfRangeOpensTheTableOnIt)
{
    ImmagineProva img;
    for (int i = 0; i < 15; ++i)
        img.Parola(2 * i, quint32(1000 * (i + 1)));
    img.Parola(3150, 16000).Parola(3138, 3000).Parola(3140, 2000).Parola(3136, 800).Parola(3116, 900).Byte(3100, 0)
        .Byte(3312, 0)
        .Parola(3092, 100).Parola(3094, 200).Byte(3168, 0).Byte(3268, 10).Parola(3252, 10).Parola(3250, 10)
        .Parola(3258, 10).Parola(3178, 100);
    // A lambda page that passes its check.
    img.Byte(3167, 10).Byte(3166, 10).Parola(3154, 10).Parola(3156, 10);
    for (int i = 0; i < 16; ++i)
        img.Byte(176 + i, 20);
    auto w = apro(img, VXA);
    w->show();
    // F6 on the cut-off page opens its rpm table; an edited cell outlives closing it.
    w->Cartelle()->setCurrentIndex(1);
    QTest::keyClick(w.get(), Qt::Key_F6);
    GrigliaTabella* co = griglia(*w, "Giri_ResCO");
    ASSERT_TRUE(co->isVisible());
    co->Cella(3, 2);
    for (QChar c : QStringLiteral(" 250"))
        co->Carattere(c);
    co->LascioCella();
    co->Nascondo();
    w->findChild<QPushButton*>("ResetCO")->click();
    EXPECT_EQ(co->Testo(3, 2).trimmed(), "250");

    co->Nascondo();
    w->Cartelle()->setCurrentIndex(0);
    const QByteArray prima = file();
    w->Salva_Click();
    EXPECT_EQ(w->Cartelle()->currentIndex(), 1);
    EXPECT_TRUE(co->isVisible());
    EXPECT_EQ(co->currentRow(), 3);
    EXPECT_EQ(co->currentColumn(), 2);
    EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "CTRLCUTOFF"));
    EXPECT_EQ(file(), prima);
}

TEST_F(MessaPOffTest, EveryPopUpTableOpensWholeInsideTheWindow)
{
    // Every table button offered: the step and reset corrections in use, the lambda map
    // chosen for full load, transients and releases on; zones every 500 rpm from 500.
    ImmagineProva img;
    for (int i = 0; i < 15; ++i)
        img.Parola(2 * i, quint32(500 * (i + 1)));
    img.Parola(3150, 8000).Parola(3140, 1000).Parola(3144, 1000).Byte(3168, 0).Byte(3170, 1).Byte(3171, 255)
        .Byte(3354, 0).Byte(3598, 0).Byte(3726, 0);
    auto w = apro(img, VXA);
    w->show();
    const std::pair<const char*, const char*> tabelle[] = {
        {"ResetCO", "Giri_ResCO"}, {"ResetPC", "Giri_ResPC"}, {"TastoMappa", "Giri_Lambda"},
        {"TastoTrans", "TransitT"}, {"TastoRil", "RilasciR"}};
    for (const auto& [tasto, nome] : tabelle) {
        auto* t = w->findChild<QPushButton*>(tasto);
        w->Cartelle()->setCurrentWidget(t->parentWidget());
        ASSERT_TRUE(t->isVisible()) << tasto;
        t->click();
        GrigliaTabella* g = griglia(*w, nome);
        ASSERT_TRUE(g->isVisible()) << nome;
        EXPECT_TRUE(w->rect().contains(g->geometry())) << nome << " lies past the window's edge";
    }
}

// A save makes what it wrote the image the pages compare with: leaving after it asks nothing.
TEST_F(MessaPOffTest, AfterASaveItsValuesAreNoLongerEdits)
{
    auto w = apro(ImmagineProva());
    const QByteArray prima = file();
    scrivo(box(*w, "ValCut_11"), "7");
    w->Pagine.Controllo.clear();
    w->Salva_Click();
    ASSERT_EQ(w->Segnalazione()->text(), "");
    ASSERT_NE(file(), prima);
    w->Indietro_Click();
    EXPECT_TRUE(boxes.isEmpty()) << "a saved value asked about as unsaved";
}

TEST_F(MessaPOffTest, LeavingAsksAboutAnEditOnlyAnEditionShows)
{
    for (Edizione e : {Base, EN, VXA}) {
        auto w = apro(ImmagineProva(), e);
        boxes.clear();
        scrivo(box(*w, "ValCut_11"), "7");
        w->Indietro_Click();
        EXPECT_EQ(boxes, QStringList{settings.LeggoTesto("ERRORI", "ERRORE_20")});
    }
}

TEST_F(MessaPOffTest, APumpTypeSwitchKeepsThePumpShotsTheTableShows)
{
    // The pump-shot row is stored inverted with the first pump type and as is with the
    // second: switching the type must not change what the untouched row means.
    struct Caso {
        int tipo;      // pump-type byte in the image
        int grezzo;    // first pump-shot byte
        int mostrato;  // what the table shows for it
        int nuovoTipo; // item chosen before saving
        int atteso;    // the byte that keeps the shown value with the new type
    };
    for (const Caso& c : {Caso{0, 216, 40, 1, 40}, Caso{255, 40, 40, 0, 216}}) {
        ImmagineProva img;
        img.Byte(3598, 0).Byte(3652, quint32(c.tipo)).Byte(3640, quint32(c.grezzo));
        auto w = apro(img, VXA);
        ASSERT_EQ(griglia(*w, "TransitT")->Testo(4, 1).trimmed().toInt(), c.mostrato);
        lista(*w, "TipoPomp")->setCurrentIndex(c.nuovoTipo);
        w->Pagine.Controllo.clear();
        w->Salva_Click();
        EXPECT_EQ(ValoreImmagine(salvata(), 3652, 1), c.nuovoTipo * 255);
        EXPECT_EQ(ValoreImmagine(salvata(), 3640, 1), c.atteso) << "pump type " << c.tipo;
        EXPECT_EQ(griglia(*w, "TransitT")->Testo(4, 1).trimmed().toInt(), c.mostrato)
            << "after the save the table shows " << griglia(*w, "TransitT")->Testo(4, 1).toStdString();
    }
}

TEST_F(MessaPOffTest, AThresholdTypeSwitchSavesTheRetypedThresholdsInTheNewSignal)
{
    // The pair is stored as raw TPS counts or as raw MAP counts (here 335 mbar is raw 100,
    // 577 mbar raw 200): once the type is switched, numbers typed back equal to the loaded
    // ones still mean other bytes.
    struct Caso {
        const char* lista;
        const char* caselle;
        int tipo, nuovoTipo; // threshold-type byte in the image, item chosen
        int indirizzo;       // first of the pair's two words
        std::array<quint32, 2> grezzi, attesi;
    };
    risoluzione.Risoluzione10Bit = true;
    for (const Caso& c : {Caso{"SogliaTM", "ValCut_", 255, 0, 3092, {335, 577}, {100, 200}},
                          Caso{"SogliaMin", "ValMin_", 0, 1, 3112, {100, 200}, {335, 577}}}) {
        ImmagineProva img; // MAP sensor of the fixed kind, TPS thresholds set by hand
        img.Byte(3312, 0).Byte(3078, 0).Byte(3100, quint32(c.tipo)).Byte(3102, quint32(c.tipo));
        img.Parola(c.indirizzo, c.grezzi[0]).Parola(c.indirizzo + 2, c.grezzi[1]);
        auto w = apro(img, VXA);
        const QString nome = QLatin1String(c.caselle);
        const QStringList mostrati{testo(*w, nome + "3").trimmed(), testo(*w, nome + "4").trimmed()};
        ASSERT_EQ(mostrati, (QStringList{"335", "577"})) << c.lista;
        static_cast<ListaScelta*>(lista(*w, c.lista))->Scelgo(c.nuovoTipo);
        scrivo(box(*w, nome + "3"), mostrati[0]);
        scrivo(box(*w, nome + "4"), mostrati[1]);
        w->Pagine.Controllo.clear();
        w->Salva_Click();
        const ImmagineEEPROM s = salvata();
        EXPECT_EQ(ValoreImmagine(s, c.indirizzo, 2), c.attesi[0]) << c.lista;
        EXPECT_EQ(ValoreImmagine(s, c.indirizzo + 2, 2), c.attesi[1]) << c.lista;
    }
}

TEST_F(MessaPOffTest, UnrescaledLambdaThresholdsSaveUntouchedWhateverTheirWidth)
{
    // Lambda thresholds that are not rescaled keep their raw value, up to five digits in an
    // erased cell: an untouched one must neither look edited nor be saved cut short.
    struct Caso {
        int tipoSonda;
        bool dieciBit;
    };
    for (const Caso& c : {Caso{0, false}, Caso{2, true}}) {
        risoluzione.Risoluzione10Bit = c.dieciBit;
        ImmagineProva img; // the threshold cells stay erased (FFFF)
        img.Byte(3074, quint32(c.tipoSonda)).Byte(3352, 0);
        auto w = apro(img, VXA);
        ASSERT_EQ(lista(*w, "ScelgoMAP")->currentIndex(), 0);
        EXPECT_EQ(ConvertoNumero(testo(*w, "T_LamSup_0")), 65535) << "shown " << testo(*w, "T_LamSup_0").toStdString();
        EXPECT_FALSE(w->Pagine.Cambiato.front()(0)) << c.tipoSonda;
        const QByteArray prima = file();
        w->Pagine.Controllo.clear();
        w->Salva_Click();
        EXPECT_EQ(ValoreImmagine(salvata(), 3360, 2), 65535) << c.tipoSonda;
        EXPECT_TRUE(file() == prima) << "the save changed an untouched image";
    }
}

TEST_F(MessaPOffTest, AValueItsBytesCannotHoldIsRefused)
{
    // Fields bounded only by their two bytes: the top rpm edge of the lambda zones (3340) and,
    // in the base edition, grid row 5 of the transients table (3632). A number past 65535
    // would reach the image as its low bytes only. The bottom rpm edge (3328) has nothing
    // below it: a pasted minus (keys type none) went in as two's complement, -100 as FF9C.
    ImmagineProva zone;
    zone.PagineMessaPValide().Byte(3352, 0).Parola(3120, 0).Parola(3122, 1023).Parola(3104, 0).Parola(3106, 1023);
    for (int i = 0; i < 40; ++i)
        zone.Parola(3360 + 4 * i, 600).Parola(3362 + 4 * i, 0);
    for (int i = 0; i < 7; ++i)
        zone.Parola(3328 + 2 * i, quint32(1000 * (i + 1)));
    for (int i = 0; i < 4; ++i)
        zone.Parola(3344 + 2 * i, quint32(100 * (i + 1)));
    ImmagineProva valida;
    valida.PagineMessaPValide();

    struct Caso {
        const ImmagineProva& img;
        Edizione edizione;
        const char* campo;
        int pagina;
        const char* troppo;
        const char* entra;
    };
    for (const Caso& c : {Caso{zone, VXA, "LabRPM_6", 0, "70000", "65535"},
                          Caso{valida, Base, "TransitT", 5, "70000", "65535"},
                          Caso{zone, VXA, "LabRPM_0", 0, "-100", "0"}}) {
        for (const char* valore : {c.troppo, c.entra}) {
            auto w = apro(c.img, c.edizione);
            w->show();
            const QByteArray prima = file();
            GrigliaTabella* g = griglia(*w, "TransitT");
            if (QLatin1String(c.campo) == QLatin1String("TransitT")) {
                g->Cella(5, 1);
                for (QChar ch : QStringLiteral(" ") + QString::fromLatin1(valore))
                    g->Carattere(ch);
                g->LascioCella();
            } else {
                scrivo(box(*w, QString::fromLatin1(c.campo)), QString::fromLatin1(valore));
            }
            if (valore == c.entra) {
                EXPECT_TRUE(controllo(*w, c.pagina)) << c.campo;
                continue;
            }
            w->Salva_Click();
            EXPECT_EQ(w->Cartelle()->currentIndex(), c.pagina) << c.campo;
            EXPECT_EQ(w->focusWidget(), w->findChild<QWidget*>(QString::fromLatin1(c.campo))) << c.campo;
            EXPECT_EQ(file(), prima) << c.campo;
            if (g->hasFocus()) {
                EXPECT_EQ(g->currentRow(), 5);
                EXPECT_EQ(g->currentColumn(), 1);
            }
        }
    }
}

TEST_F(MessaPOffTest, AHalvedTimeIsRefusedPastWhatItsTwoBytesHold)
{
    // The cut-off disabling time and the rich control time are shown in seconds and kept in
    // half seconds in two bytes: 32767.5 s is the last value they hold (FFFF); 32768 s would
    // be saved as 65536 halves cut to 0000, whatever the record's range in seconds says, and
    // 7.25 s as 15 halves (7.5 s) behind the figure the box shows. Typed, the point goes in.
    ImmagineProva img;
    img.PagineMessaPValide().Parola(3160, 20).Byte(3118, 0); // the rich control time shown
    img.Parola(3256, 98).Byte(3244, 10).Parola(3242, 100);     // EN shows the adaptive rows
    struct Caso {
        Edizione e;
        const char* campo;
        int pagina;
        int indirizzo;
    };
    for (const Caso& c : {Caso{VXA, "ValCut_12", 1, 3210}, Caso{EN, "ValCut_12", 1, 3210},
                          Caso{VXA, "ValMin_11", 2, 3160}, Caso{Base, "ValMin_11", 2, 3160}}) {
        {
            // The box takes the point as typed: "15.5" became 155.
            auto w = apro(img, c.e);
            auto* b = qobject_cast<CasellaValore*>(box(*w, c.campo));
            b->Entro();
            b->clear();
            QTest::keyClicks(b, QStringLiteral("15.5"));
            b->Lascio();
            EXPECT_EQ(b->text(), "    15.5") << c.campo;
        }
        for (const char* valore : {"32768", "32767.5", "7.25"}) {
            auto w = apro(img, c.e);
            w->show();
            const QByteArray prima = file();
            w->Cartelle()->setCurrentIndex(c.pagina);
            ASSERT_TRUE(box(*w, c.campo)->isVisible()) << c.campo;
            scrivo(box(*w, c.campo), QString::fromLatin1(valore));
            int fallita = -1;
            for (int p = 0; p <= 6 && fallita < 0; ++p)
                if (!controllo(*w, p))
                    fallita = p;
            w->Pagine.Controllo.resize(1); // the settings pages of this image are left unchecked
            w->Salva_Click();
            if (QLatin1String(valore) != QLatin1String("32767.5")) {
                EXPECT_EQ(fallita, c.pagina) << c.campo << " = " << valore;
                EXPECT_EQ(w->focusWidget(), box(*w, c.campo)) << c.campo;
                EXPECT_TRUE(file() == prima) << c.campo << " = " << valore << " was saved";
            } else {
                EXPECT_EQ(fallita, -1) << c.campo << " = " << valore;
                EXPECT_EQ(ValoreImmagine(salvata(), c.indirizzo, 2), 65535) << c.campo;
            }
        }
    }
}

TEST_F(MessaPOffTest, TheEnLambdaMapIsCheckedWhereItWasEdited)
{
    // EN with the table control off: the map (erased, 65535) is not in use and passes
    // untouched; an edited row must be in range before it is saved.
    ImmagineProva valida;
    valida.PagineMessaPValide();
    auto w = apro(valida, EN);
    w->show();
    for (const auto& [nome, valore] : {std::pair{"ValPC_5", "10"}, {"ValPC_6", "10"}, {"ValPC_8", "100"}})
        scrivo(box(*w, QString::fromLatin1(nome)), QString::fromLatin1(valore));
    EXPECT_TRUE(controllo(*w, 3)) << w->Segnalazione()->text().toStdString();

    GrigliaTabella* mappa = griglia(*w, "Giri_Lambda");
    mappa->Cella(2, 1);
    for (QChar c : QStringLiteral(" 999"))
        mappa->Carattere(c);
    mappa->LascioCella();
    EXPECT_FALSE(controllo(*w, 3));
    EXPECT_EQ(w->focusWidget(), mappa);
    EXPECT_EQ(mappa->currentRow(), 2);
}

TEST_F(MessaPOffTest, AnEditedFieldAListThenHidesMustStillFitItsBytes)
{
    // A hidden field skips its range rules but an edit to it is still saved: a number past
    // its bytes would be saved as its low bytes and come back, once the list is switched
    // again, as a value nobody typed. The largest number the bytes hold passes.
    ImmagineProva img;
    img.PagineMessaPValide().Parola(3256, 98).Byte(3244, 10).Parola(3242, 100); // EN shows the adaptive rows

    struct Caso {
        Edizione e;
        bool dieciBit;
        const char* lista;
        int mostra, scelta; // the item that shows the field, the one that hides it
        const char* campo; // a box, or the transients table at riga, colonna
        int riga, colonna;
        const char* troppo;
        const char* entra;
        int pagina;
        const char* chiave;
    };
    const Caso casi[] = {
        {VXA, false, "TipoCutOff", 1, 0, "ValCut_9", 0, 0, "65536", "65535", 1, "CTRLCUTOFF"},
        {EN, false, "TipoCutOff", 1, 0, "ValCut_9", 0, 0, "65536", "65535", 1, "CTRLCUTOFF"},
        // Kept in half seconds: 32768 s would be 65536 halves in two bytes.
        {Base, false, "Inibiz", 0, 1, "ValMin_11", 0, 0, "32768", "32767", 2, "CTRLMINIMO"},
        {VXA, false, "GestStep", 2, 1, "ValPC_6", 0, 0, "256", "255", 3, "CTRLPC"},
        {VXA, false, "GestStep", 2, 0, "ValPC_7", 0, 0, "65536", "65535", 3, "CTRLPC"},
        {VXA, false, "GestStep", 2, 1, "ValPC_8", 0, 0, "65536", "65535", 3, "CTRLPC"},
        {Base, false, "AbilTrans", 0, 1, "ValTrans_1", 0, 0, "65536", "65535", 5, "CTRLTRANS"},
        {VXA, false, "AbilTrans", 0, 1, "ValTrans_3", 0, 0, "65536", "65535", 5, "CTRLTRANS"},
        {VXA, false, "AbilTrans", 0, 1, "ValTrans_4", 0, 0, "65536", "65535", 5, "CTRLTRANS"},
        {VXA, true, "AbilTrans", 0, 1, "ValTrans_6", 0, 0, "65536", "65535", 5, "CTRLTRANS"},
        {VXA, false, "AbilTrans", 0, 1, "TransitT", 3, 2, "65536", "65535", 5, "CTRLTRANS"},
        // The pump-shot row has one byte.
        {Base, false, "AbilTrans", 0, 1, "TransitT", 4, 1, "256", "255", 5, "CTRLTRANS"},
    };
    for (const Caso& c : casi) {
        for (const char* valore : {c.troppo, c.entra}) {
            risoluzione.Risoluzione10Bit = c.dieciBit;
            auto w = apro(img, c.e);
            w->show();
            const QByteArray prima = file();
            w->Cartelle()->setCurrentIndex(c.pagina);
            QComboBox* l = lista(*w, c.lista);
            scelgo(l, c.mostra);
            GrigliaTabella* g = griglia(*w, "TransitT");
            const bool cella = QLatin1String(c.campo) == QLatin1String("TransitT");
            if (cella) {
                g->Cella(c.riga, c.colonna);
                for (QChar ch : QStringLiteral(" ") + QString::fromLatin1(valore))
                    g->Carattere(ch);
                g->LascioCella();
            } else {
                ASSERT_TRUE(box(*w, c.campo)->isVisible()) << c.campo;
                scrivo(box(*w, c.campo), QString::fromLatin1(valore));
            }
            scelgo(l, c.scelta);
            if (!cella) {
                ASSERT_FALSE(box(*w, c.campo)->isVisible()) << c.campo;
            }
            int fallita = -1;
            for (int p = 0; p <= 6 && fallita < 0; ++p)
                if (!controllo(*w, p))
                    fallita = p;
            const bool refuso = valore == c.troppo;
            EXPECT_EQ(fallita, refuso ? c.pagina : -1) << c.campo << " = " << valore;
            if (!refuso)
                continue;
            EXPECT_EQ(w->Cartelle()->currentIndex(), c.pagina) << c.campo;
            EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", c.chiave)) << c.campo;
            EXPECT_EQ(l->currentIndex(), c.scelta) << c.campo << ": the list was switched back";
            if (cella) {
                EXPECT_TRUE(g->isVisible());
                EXPECT_EQ(g->currentRow(), c.riga);
                EXPECT_EQ(g->currentColumn(), c.colonna);
            }
            w->Pagine.Controllo.resize(1); // the settings pages of this image are left unchecked
            w->Salva_Click();
            EXPECT_EQ(file(), prima) << c.campo;
        }
    }
}

TEST_F(MessaPOffTest, AMinusPastedIntoAFieldAListThenHidesIsNotSaved)
{
    // Keys type no minus, but a paste (Shift+Insert, the box's menu) does: hidden, the field
    // skips its range, and -5 was saved in two's complement, FFFB.
    ImmagineProva img;
    img.PagineMessaPValide();
    auto w = apro(img, VXA);
    w->show();
    const QByteArray prima = file();
    w->Cartelle()->setCurrentIndex(1);
    QComboBox* l = lista(*w, "TipoCutOff");
    scelgo(l, 1);
    scrivo(box(*w, "ValCut_9"), QStringLiteral("-5"));
    scelgo(l, 0);
    ASSERT_FALSE(box(*w, "ValCut_9")->isVisible());
    EXPECT_FALSE(controllo(*w, 1));
    EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "CTRLCUTOFF"));
    w->Pagine.Controllo.resize(1); // the settings pages of this image are left unchecked
    w->Salva_Click();
    EXPECT_EQ(file(), prima);
}

TEST_F(MessaPOffTest, AMinusPastedIntoAPeriodAListThenHidesIsNotSaved)
{
    // Rates kept as a period skip the bytes check once hidden (any rate fits them), but a
    // pasted minus does not: -5 Hz went in as the period -195, FF3D. On 8-bit inputs the
    // field scaled to 10 bits was saved held at 0, not the -5 the box keeps.
    ImmagineProva img;
    img.PagineMessaPValide();
    risoluzione.Risoluzione10Bit = false;
    struct Caso {
        const char* lista;
        int mostra, scelta;
        const char* campo;
        int pagina;
    };
    for (const Caso& c : {Caso{"TipoCutOff", 1, 0, "ValCut_8", 1}, Caso{"GestStep", 2, 1, "ValPC_5", 3},
                          Caso{"AbilTrans", 0, 1, "ValTrans_2", 5}, Caso{"AbilTrans", 0, 1, "ValTrans_6", 5}}) {
        auto w = apro(img, VXA);
        w->show();
        const QByteArray prima = file();
        w->Cartelle()->setCurrentIndex(c.pagina);
        QComboBox* l = lista(*w, c.lista);
        scelgo(l, c.mostra);
        auto* b = qobject_cast<CasellaValore*>(box(*w, c.campo));
        ASSERT_TRUE(b && b->isVisible()) << c.campo;
        b->Entro();
        b->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("-5"));
        b->paste();
        b->Lascio();
        ASSERT_EQ(b->Valore(), -5) << c.campo;
        scelgo(l, c.scelta);
        ASSERT_FALSE(b->isVisible()) << c.campo;
        EXPECT_FALSE(controllo(*w, c.pagina)) << c.campo;
        w->Pagine.Controllo.resize(1); // the settings pages of this image are left unchecked
        w->Salva_Click();
        EXPECT_EQ(file(), prima) << c.campo;
    }
}

TEST_F(MessaPOffTest, AnRpmTableRowTheRpmBoxThenHidesMustStillFitItsByte)
{
    // A table shows the zones from its page's rpm up: a row edited, then left out by a
    // higher rpm, is still saved. Zones every 400 rpm.
    ImmagineProva img;
    img.PagineMessaPValide().Byte(3170, 0);
    for (int i = 0; i < 15; ++i)
        img.Parola(2 * i, quint32(400 * (i + 1)));
    for (int i = 0; i < 16; ++i)
        img.Byte(176 + i, 20).Byte(192 + i, 20);

    struct Caso {
        const char* lista;  // the item that offers the table is 1
        const char* tasto;
        const char* tabella;
        const char* entrata;
        const char* uscita; // the rpm the rows start from
        int pagina;
    };
    for (const Caso& c : {Caso{"StepCut", "ResetCO", "Giri_ResCO", "ValCut_0", "ValCut_1", 1},
                          Caso{"TipoMappa", "ResetPC", "Giri_ResPC", "ValPC_0", "ValPC_1", 3}}) {
        for (const char* valore : {"256", "255"}) {
            auto w = apro(img, VXA);
            w->show();
            const QByteArray prima = file();
            w->Cartelle()->setCurrentIndex(c.pagina);
            QComboBox* l = lista(*w, c.lista);
            scelgo(l, 1);
            w->findChild<QPushButton*>(c.tasto)->click();
            GrigliaTabella* g = griglia(*w, c.tabella);
            ASSERT_TRUE(g->isVisible()) << c.tabella;
            g->Cella(1, 2);
            for (QChar ch : QStringLiteral(" ") + QString::fromLatin1(valore))
                g->Carattere(ch);
            g->LascioCella();
            g->Nascondo();
            scrivo(box(*w, c.entrata), "5000");
            scrivo(box(*w, c.uscita), "4000");
            w->findChild<QPushButton*>(c.tasto)->click();
            ASSERT_NE(g->Testo(1, 2).trimmed(), QString::fromLatin1(valore)) << c.tabella << ": the row is still shown";
            g->Nascondo();
            const bool refuso = QLatin1String(valore) == QLatin1String("256");
            int fallita = -1;
            for (int p = 0; p <= 6 && fallita < 0; ++p)
                if (!controllo(*w, p))
                    fallita = p;
            EXPECT_EQ(fallita, refuso ? c.pagina : -1) << c.tabella << " " << valore;
            if (!refuso)
                continue;
            EXPECT_EQ(w->Cartelle()->currentIndex(), c.pagina);
            EXPECT_EQ(w->focusWidget(), box(*w, c.uscita)) << c.tabella;
            w->Pagine.Controllo.resize(1); // the settings pages of this image are left unchecked
            w->Salva_Click();
            EXPECT_EQ(file(), prima) << c.tabella;
        }
    }
}

} // namespace
} // namespace torvex
