// The offline editor's pages past the seventh (control frequency to identification) on
// images built by the tests: what they show, what editing does, the checks, the change
// tests and the bytes a save writes.
#include "DigitoOff.h"
#include "ImmagineProva.h"

#include "archive/ArchiveDb.h"
#include "archive/CardBrowser.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "offline/PagineAltreOff.h"
#include "offline/VisOff.h"
#include "support/Palettes.h"
#include "support/ProgramFolder.h"
#include "support/RealWheel.h"
#include "tuning/CasellaValore.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

namespace torvex {
namespace {

using Byte = std::tuple<int, int, quint32>; // address, bytes, value

const std::vector<Byte>& Buoni = test::ImpostazioniBuone;

class AltreOffTest : public ::testing::Test {
protected:
    AltreOffTest()
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        EXPECT_TRUE(AproArchivioEEPROM(folder.path(), QStringLiteral("ARCHIVIO.MDB")));
        ArchiveConnection c(folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")));
        EXPECT_TRUE(c.open());
        SchedaVeicolo s;
        s.MARCA = QStringLiteral("Fiat").leftJustified(50);
        s.MODELLO = QStringLiteral("Punto").leftJustified(50);
        s.ANNO = QStringLiteral("2001");
        s.FILE = QStringLiteral("P1");
        s.TIPOEE = QStringLiteral("0");
        EXPECT_TRUE(TabellaSchede(c, TabellaEEPROM).salvo(s));
        messaggi.setSostituto([this](const QString& testo, int, const QString&, int) {
            boxes << testo;
            return risposta;
        });
    }

    QString percorso() const
    {
        return PercorsoImmagine(folder.path(), QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("P1"));
    }
    // A programmed image whose pages pass their checks, erased elsewhere, with the given
    // values on top.
    void scrivo(const std::vector<Byte>& valori) const
    {
        // The tuning pages 0 to 6 pass too, so a save is not stopped by their checks.
        ImmagineEEPROM img = test::ImmagineProva().PagineMessaPValide().Immagine();
        std::vector<Byte> tutti = Buoni;
        tutti.insert(tutti.end(), valori.begin(), valori.end());
        for (const auto& [indirizzo, n, v] : tutti)
            EXPECT_TRUE(img.impostoValore(indirizzo, n, v));
        QDir().mkpath(QFileInfo(percorso()).path());
        ASSERT_EQ(writeImage(percorso(), img), ImageStatus::Ok);
    }
    // Opens the window on the card's image.
    std::unique_ptr<VisOff> apro(const std::vector<Byte>& valori, Edizione e = {})
    {
        scrivo(valori);
        auto w = std::make_unique<VisOff>(ContestoOff{settings, messaggi, memoria, tarature, celle, e, risoluzione});
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->Visualizza_Click();
        EXPECT_TRUE(w->Cartelle()->isVisibleTo(w.get()));
        return w;
    }
    static offline::PagineAltreOff* pagine(VisOff& w) { return w.findChild<offline::PagineAltreOff*>(); }
    static QLineEdit* box(VisOff& w, const QString& nome) { return w.findChild<QLineEdit*>(nome); }
    static QString testo(VisOff& w, const QString& nome) { return box(w, nome)->text(); }
    static bool rosso(QWidget* x) { return x->styleSheet().contains(QLatin1String("red")); }
    static bool mostrato(VisOff& w, const QString& nome) { return !w.findChild<QWidget*>(nome)->isHidden(); }
    // The installer types `valore` into a box and leaves it.
    static void digito(VisOff& w, QLineEdit* b, const QString& valore) { test::DigitoOff(w, b, valore); }
    static void digito(VisOff& w, const QString& nome, const QString& valore) { digito(w, box(w, nome), valore); }
    // The page a control lies on; -1 for one on none.
    static int paginaDi(VisOff& w, QWidget* x)
    {
        for (; x; x = x->parentWidget())
            if (const int i = w.Cartelle()->indexOf(x); i >= 0)
                return i;
        return -1;
    }
    QString cifre(int indirizzo, int n) const
    {
        ImmagineEEPROM img;
        EXPECT_EQ(readImage(percorso(), img), ImageStatus::Ok);
        return img.cifre(indirizzo, n);
    }
    // A save refused by the check of `pagina`: the page shown with `campo` in focus, the check's
    // own text saying why, the `n` bytes at `indirizzo` unchanged, and the check alone the same.
    void Rifiutato(VisOff& w, int pagina, const char* campo, const char* chiave, int indirizzo, int n)
    {
        const QString prima = cifre(indirizzo, n);
        w.Salva_Click();
        EXPECT_EQ(w.Cartelle()->currentIndex(), pagina);
        EXPECT_EQ(w.focusWidget(), box(w, campo));
        EXPECT_EQ(w.Segnalazione()->text(), settings.LeggoTesto("VisOff", chiave));
        EXPECT_EQ(cifre(indirizzo, n), prima);
        EXPECT_FALSE(pagine(w)->Controllo(pagina));
        EXPECT_EQ(w.Segnalazione()->text(), settings.LeggoTesto("VisOff", chiave));
    }

    // The boxes the installer can type into that show the same bytes as a box of another page,
    // each with its page, found by what they show, not by the cell the code says they write (a
    // box may name no cell, or another one). Every cell is changed in half of a few images, each
    // cell in its own choice of them: a box changes its text in just the images that change a
    // cell it shows, so boxes that change in the same images show the same bytes. A box that also
    // follows another cell (a duty cycle shown from two times) changes in more images than any
    // box of one cell, so it is never taken for one. A dozen reloads of the card in all, where
    // one per cell would take a minute.
    std::vector<std::vector<std::pair<QLineEdit*, int>>> gemelli(VisOff& w)
    {
        std::vector<std::pair<QLineEdit*, int>> caselle;
        for (QLineEdit* b : w.findChildren<QLineEdit*>())
            if (const int p = paginaDi(w, b);
                p >= 0 && b->isVisibleTo(w.Pagina(p)) && b->isEnabled() && !b->isReadOnly())
                caselle.emplace_back(b, p);
        // Every record's cell (address, bytes), and the cells only a control names (the maps').
        std::map<int, int> indirizzi;
        for (const Parametro* r : memoria.Records())
            if (r->NByte > 0)
                indirizzi[r->Indirizzo] = r->NByte;
        for (QWidget* x : w.findChildren<QWidget*>())
            if (const QVariant c = x->property(ProprietaCella); c.isValid())
                indirizzi.try_emplace(c.toInt(), 1);
        // The fewest images with a choice of half of them for every cell.
        const auto scelte = [](int n) {
            double c = 1;
            for (int i = 0; i < n / 2; ++i)
                c = c * (n - i) / (i + 1);
            return c;
        };
        int immagini = 2;
        while (scelte(immagini) < double(indirizzi.size()))
            ++immagini;
        std::vector<unsigned> scelta;
        for (unsigned m = 0; scelta.size() < indirizzi.size(); ++m)
            if (std::popcount(m) == immagini / 2)
                scelta.push_back(m);

        ImmagineEEPROM caricata;
        EXPECT_EQ(readImage(percorso(), caricata), ImageStatus::Ok);
        QStringList testi;
        for (const auto& c : caselle)
            testi << c.first->text();
        const auto ricarico = [&](const ImmagineEEPROM& immagine) {
            ASSERT_EQ(writeImage(percorso(), immagine), ImageStatus::Ok);
            EXPECT_TRUE(w.PrendoDatiMessaPOff(percorso()));
            EXPECT_TRUE(w.PrendoDatiImpostaOff(percorso()));
        };
        std::vector<unsigned> risposte(caselle.size(), 0);
        for (int k = 0; k < immagini; ++k) {
            ImmagineEEPROM immagine = caricata;
            size_t i = 0;
            for (const auto& [cella, n] : indirizzi)
                if (scelta[i++] >> k & 1) {
                    // A small count: a speed shows every count past a few thousand as 0.
                    const quint32 nuovo = n == 1 ? 0x44 : 0x144;
                    EXPECT_TRUE(immagine.impostoValore(
                        cella, n, quint32(ConvertoHex(caricata.cifre(cella, n))) == nuovo ? nuovo + 0x11 : nuovo));
                }
            ricarico(immagine);
            for (size_t j = 0; j < caselle.size(); ++j)
                if (caselle[j].first->text() != testi[j])
                    risposte[j] |= 1u << k;
        }
        ricarico(caricata);

        std::map<unsigned, std::vector<std::pair<QLineEdit*, int>>> perRisposta;
        for (size_t j = 0; j < caselle.size(); ++j) {
            EXPECT_EQ(caselle[j].first->text(), testi[j])
                << "card reloaded, " << caselle[j].first->objectName().toStdString();
            if (risposte[j])
                perRisposta[risposte[j]].push_back(caselle[j]);
        }
        std::vector<std::vector<std::pair<QLineEdit*, int>>> gruppi;
        for (auto& [quando, gruppo] : perRisposta)
            if (std::any_of(gruppo.begin(), gruppo.end(),
                            [&](const auto& c) { return c.second != gruppo.front().second; }))
                gruppi.push_back(std::move(gruppo));
        return gruppi;
    }

    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    MessageBox messaggi{settings};
    MemoriaCentralina memoria;
    TabellaTarature tarature;
    BaseMapCells celle;
    InputResolution risoluzione;
    QStringList boxes;
    int risposta = RispostaNo;
};

const Edizione VXA{true, false};
const Edizione EN{false, true};

// Self-adaptation page 1: switch 3842, times 3798 and 3800, steps 3804.
std::vector<Byte> autoA(quint32 acceso, quint32 t3, quint32 t4, quint32 passi)
{
    return {{3842, 1, acceso}, {3798, 2, t3}, {3800, 2, t4}, {3804, 1, passi}};
}

TEST_F(AltreOffTest, TheSpeedPresetIsReadFromTheSelfAdaptationValues)
{
    struct Caso {
        std::vector<Byte> byte;
        int posizione;
        bool caselle;
    };
    for (const Caso& c : {Caso{autoA(1, 250, 250, 4), 1, true}, Caso{autoA(1, 250, 200, 4), 6, true},
                          Caso{autoA(0, 250, 250, 4), 5, false}, Caso{autoA(0xFF, 100, 100, 10), 4, true}}) {
        auto w = apro(c.byte, VXA);
        auto* barra = w->findChild<QScrollBar*>(QStringLiteral("VeloAuto"));
        EXPECT_EQ(barra->value(), c.posizione);
        EXPECT_EQ(w->findChild<QScrollBar*>(QStringLiteral("VeloAutoE"))->value(), c.posizione);
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("ValAutoV_1"))->text(),
                  settings.LeggoTesto("VELOAUTO", QStringLiteral("VELO.%1").arg(c.posizione)));
        EXPECT_FALSE(rosso(w->findChild<QLabel*>(QStringLiteral("ValAutoV_1"))));
        EXPECT_EQ(mostrato(*w, "ValAuto_2"), c.caselle);
        // At a preset the preset values stand as labels; at 6 the boxes are free.
        EXPECT_EQ(mostrato(*w, "ValAuto_3"), c.caselle && c.posizione == 6);
        EXPECT_EQ(mostrato(*w, "ValAutoV_3"), c.caselle && c.posizione < 5);
        EXPECT_EQ(memoria.AutoA[1].Dato[1], TestoValore(c.posizione, QStringLiteral("#0")));
    }
}

TEST_F(AltreOffTest, SpeedBarsFillPresetsAndKeepPagesOneAndTwoTogether)
{
    auto w = apro(autoA(1, 250, 250, 4), VXA);
    auto* velo = w->findChild<QScrollBar*>(QStringLiteral("VeloAuto"));
    auto* veloE = w->findChild<QScrollBar*>(QStringLiteral("VeloAutoE"));
    velo->setValue(2);
    EXPECT_EQ(testo(*w, "ValAuto_3"), "     200");
    EXPECT_EQ(testo(*w, "ValAuto_4"), "     200");
    EXPECT_EQ(testo(*w, "ValAuto_7"), "       6");
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("ValAutoV_7"))->text(), "       6");
    EXPECT_EQ(veloE->value(), 2);
    EXPECT_TRUE(rosso(w->findChild<QLabel*>(QStringLiteral("ValAutoV_1"))));

    veloE->setValue(5);
    EXPECT_EQ(velo->value(), 5);
    EXPECT_EQ(memoria.AutoA[0].Dato[1], "       0");
    EXPECT_EQ(memoria.AutoAE[0].Dato[1], "       0");
    for (const char* nome : {"ValAuto_2", "ValAuto_3", "ValAutoV_3", "ValAuto_10", "ValAutoE_2", "ValAutoE_10"})
        EXPECT_FALSE(mostrato(*w, nome)) << nome;
    EXPECT_EQ(testo(*w, "ValAuto_3"), "     200");

    // The idle bar switches nothing off: its record stays as loaded at position 5; a speed
    // switches it on.
    memoria.AutoAM[0].Dato[1] = QStringLiteral("       0");
    w->findChild<QScrollBar*>(QStringLiteral("VeloAutoM"))->setValue(5);
    EXPECT_EQ(memoria.AutoAM[0].Dato[1], "       0");
    EXPECT_FALSE(mostrato(*w, "ValAutoM_2"));
    w->findChild<QScrollBar*>(QStringLiteral("VeloAutoM"))->setValue(3);
    EXPECT_EQ(testo(*w, "ValAutoM_2"), "       5");
    EXPECT_EQ(memoria.AutoAM[0].Dato[1], "       1");
}

TEST_F(AltreOffTest, BaseAndEnEditionsNeverShowTheVxaValues)
{
    // The same image in two windows one after the other: the base edition hides what a
    // preset position would show in VXA, and an EN window shows one frequency row.
    for (const Edizione& e : {Edizione{}, EN}) {
        auto w = apro(autoA(1, 300, 300, 2), e);
        for (const char* nome : {"ValAuto_2", "ValAuto_3", "ValAutoV_3", "Umi_72", "ValAutoE_2", "ValAutoM_3"})
            EXPECT_FALSE(mostrato(*w, nome)) << nome;
        EXPECT_EQ(w->findChild<QScrollBar*>(QStringLiteral("VeloAuto"))->value(), 0);
        EXPECT_EQ(mostrato(*w, "ValFreq_0"), !e.VersioneEN);
        EXPECT_TRUE(mostrato(*w, "ValFreq_3"));
        EXPECT_EQ(mostrato(*w, "ValCom_9"), false);
        EXPECT_FALSE(mostrato(*w, "BoxC"));
    }
}

TEST_F(AltreOffTest, PagesShowTheImageInTheirUnits)
{
    // Frequency raw 8, stoichiometry 77, emulation pair 225/265, inhibition erased.
    auto w = apro({{3158, 2, 8}, {3172, 1, 77}, {3970, 2, 225}, {3972, 2, 265}, {3084, 1, 0}, {3180, 2, 0xFFFF}}, VXA);
    EXPECT_EQ(testo(*w, "ValFreq_0"), "     122");
    EXPECT_EQ(box(*w, "ValFreq_0")->toolTip(), "1 - 130");
    EXPECT_EQ(testo(*w, "ValStechio_0"), "      77");
    EXPECT_EQ(testo(*w, "ValEMU_1").trimmed(), "46");
    // A percentage: its own range, not the range of the emulation times it splits.
    EXPECT_EQ(box(*w, "ValEMU_1")->toolTip(), "0 - 100");
    EXPECT_EQ(testo(*w, "ValInibiz_0").trimmed(), "32768");
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LabMP_130"))->text(), settings.LeggoTesto("VisOff", "LABFREQ.0"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("UmiI_41"))->text(), settings.LeggoTesto("MISURE", "MISURA.10"));
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("ConfR"))->itemText(1), "NC1/NC2");
    w.reset();

    // The duty cycle of other pairs: a = 0 shows 0, an erased pair 50, a pair of zeros 0.
    for (const auto& [a, b, ciclo] : std::vector<std::tuple<quint32, quint32, const char*>>{
             {0, 40, "0"}, {0xFFFF, 0xFFFF, "50"}, {0, 0, "0"}}) {
        auto v = apro({{3970, 2, a}, {3972, 2, b}});
        EXPECT_EQ(testo(*v, "ValEMU_1").trimmed(), ciclo);
        EXPECT_EQ(testo(*v, "AppoggioEmu"), testo(*v, "ValEMU_1"));
    }
}

TEST_F(AltreOffTest, TankGaugeMarkersProposalsAndDrags)
{
    risoluzione.Risoluzione10Bit = false;
    // Levels in 10-bit units in the image: reserve 0, level 1 1023 (255 on the 8-bit page).
    auto w = apro({{3184, 2, 0}, {3186, 2, 1023}, {3188, 2, 0}, {3190, 2, 1023}, {3192, 2, 1023},
                   {3194, 2, 1023}, {3196, 2, 1023}});
    offline::PagineAltreOff* p = pagine(*w);
    EXPECT_EQ(p->TopMarcatore(0), 4740);
    EXPECT_EQ(p->TopMarcatore(1), 3000);
    EXPECT_EQ(testo(*w, "ValSerb_3"), "     255");

    // A new empty or full level proposes the other five, the extra-full level within 255.
    digito(*w, "ValSerb_0", "0");
    digito(*w, "ValSerb_1", "250");
    EXPECT_EQ(testo(*w, "ValSerb_6"), "     255");
    EXPECT_TRUE(rosso(box(*w, "ValSerb_6")));

    w.reset();
    risoluzione.Risoluzione10Bit = true;
    auto d = apro({});
    digito(*d, "ValSerb_0", "100");
    digito(*d, "ValSerb_1", "900");
    QStringList proposti;
    for (int i : {2, 6, 3, 4, 5})
        proposti << testo(*d, QStringLiteral("ValSerb_%1").arg(i)).trimmed();
    EXPECT_EQ(proposti, (QStringList{"140", "948", "330", "520", "710"}));
    EXPECT_EQ(pagine(*d)->TopMarcatore(0), offline::TopLivelloOff(140, true));

    // A reserve typed below the empty level goes back; dragging it below stops at empty.
    digito(*d, "ValSerb_2", "50");
    EXPECT_EQ(testo(*d, "ValSerb_2").trimmed(), "140");
    pagine(*d)->Livello_MouseMove(0, 1, 5, 900);
    EXPECT_EQ(pagine(*d)->TopMarcatore(0), offline::TopLivelloOff(100, true));
    EXPECT_EQ(testo(*d, "ValSerb_2").trimmed(), "100");
    // Level 1 then takes from the reserve dragged, and its tip says so.
    EXPECT_EQ(box(*d, "ValSerb_3")->toolTip(), QStringLiteral("100 - 520"));
    // With the right button nothing moves.
    pagine(*d)->Livello_MouseMove(0, 2, 5, -600);
    EXPECT_EQ(pagine(*d)->TopMarcatore(0), offline::TopLivelloOff(100, true));
    // The extra-full level lies from the full level (900) up; below it goes back.
    for (const auto& [digitato, resta] : std::vector<std::pair<const char*, const char*>>{
             {"800", "948"}, {"900", "900"}, {"1000", "1000"}}) {
        digito(*d, "ValSerb_6", QString::fromLatin1(digitato));
        EXPECT_EQ(testo(*d, "ValSerb_6").trimmed(), resta) << digitato;
    }
}

// On a dark or a high-contrast desktop every box and list keeps a text that reads on its own
// white or red (the map's axis boxes their dark blue), a disabled one as dimmed as on the light
// theme, and the tank gauge's bar stands out from the page it is drawn on.
TEST_F(AltreOffTest, OnADarkDesktopTheMarkedControlsAndTheTankGaugeStayVisible)
{
    for (const auto& [tema, palette] : test::TemiScuri()) {
        SCOPED_TRACE(tema);
        test::PaletteDesktop desktop(palette);
        auto w = apro({});
        digito(*w, "ValSerb_0", "100");
        ASSERT_TRUE(rosso(box(*w, "ValSerb_0")));
        int segnati = 0;
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (c->styleSheet().isEmpty())
                continue;
            ++segnati;
            // A disabled one dimmed as on the light theme, yet not vanished.
            EXPECT_GE(test::ContrastoTesto(c), c->isEnabled() ? 4.5 : 1.8)
                << c->objectName().toStdString() << (rosso(c) ? " red" : "");
        }
        EXPECT_GT(segnati, 100);
        EXPECT_EQ(box(*w, "Giri_0")->palette().color(QPalette::Text), QColor(0, 0, 192));
        EXPECT_GT(test::TrattiVisibili(w->findChild<QWidget*>("BarraS")), 50);
    }
}

TEST_F(AltreOffTest, IdentificationTextsOfAnImage)
{
    const auto con = [](ImmagineEEPROM& img, int indirizzo, const char* testo) {
        for (int i = 0; testo[i]; ++i)
            img.impostoValore(indirizzo + i, 1, quint8(testo[i]));
    };
    ImmagineEEPROM img = ImmagineEEPROM::cancellata();
    con(img, 4028, "ABCDEFGH1234");
    con(img, 4080, "S1xYZ2V3");
    con(img, 4062, "k");
    offline::Identificazione id = offline::DecodificoIdentificazione(img);
    EXPECT_EQ(id.InfCentra[2], "ABCDEFGH-1234");
    EXPECT_EQ(id.InfCentra[4], "K");
    EXPECT_EQ(id.DatiCentr, (std::array<QString, 5>{"1", "2", "xYZ", "V3", "S"}));
    // The information suffix is shown when it is all "S" or a valid code.
    for (const auto& [suffisso, atteso] : std::vector<std::pair<const char*, const char*>>{
             {"SSSSSSSS", "ABCDEFG.SSSSSSSS"},
             {"ABCDE12R", "ABCDEFG.ABCDE12R   "},
             {"ABCDE1XR", "ABCDEFG"}}) {
        con(img, 4040, "ABCDEFG");
        con(img, 4048, suffisso);
        EXPECT_EQ(offline::DecodificoIdentificazione(img).InfCentra[3], atteso) << suffisso;
    }
    EXPECT_EQ(offline::DecodificoIdentificazione(ImmagineEEPROM::cancellata()).InfCentra[3].size(), 7);

    // Typing into the code fields: letters only, but digits only in the EEPROM version.
    auto w = apro({}, VXA);
    EXPECT_TRUE(mostrato(*w, "BoxC"));
    offline::PagineAltreOff* p = pagine(*w);
    EXPECT_FALSE(p->Tasto(box(*w, "DatiCentr_2"), Qt::Key_1, "1"));
    EXPECT_TRUE(p->Tasto(box(*w, "DatiCentr_2"), Qt::Key_A, "a"));
    EXPECT_TRUE(p->Tasto(box(*w, "DatiCentr_3"), Qt::Key_1, "1"));
    EXPECT_FALSE(p->Tasto(box(*w, "DatiCentr_3"), Qt::Key_A, "a"));
    digito(*w, "DatiCentr_2", "ab");
    EXPECT_EQ(testo(*w, "DatiCentr_2"), "AB ");
}

TEST_F(AltreOffTest, BaseMapCellsAndTheirEditing)
{
    // Zone 0 at 12000 rpm, cell 9 at 100, the top of the rpm range at 6500.
    auto w = apro({{0, 2, 12000}, {57, 1, 100}, {3150, 2, 6500}});
    EXPECT_EQ(testo(*w, "Giri_0"), "12000");
    EXPECT_EQ(testo(*w, "Giri_15"), " 6500");
    EXPECT_EQ(box(*w, "Giri_3")->toolTip(), "0 - 6500");
    EXPECT_EQ(testo(*w, "LambdaRicco_9"), "100");
    EXPECT_TRUE(box(*w, "LambdaRicco_9")->isReadOnly());
    EXPECT_FALSE(pagine(*w)->Cambiato(19));

    // Rounded halves to even, never held to the cells' range: the page's check refuses what a
    // cell cannot hold (250 was shown as 210 without a word).
    EXPECT_EQ(box(*w, "LambdaRicco_20")->toolTip(), "5 - 210");
    for (const auto& [scritto, atteso] : std::vector<std::pair<const char*, const char*>>{
             {"3", "  3"}, {"250", "250"}, {"7.5", "  8"}, {"6.5", "  6"}}) {
        digito(*w, "LambdaRicco_20", scritto);
        EXPECT_EQ(testo(*w, "LambdaRicco_20"), atteso) << scritto;
        EXPECT_TRUE(box(*w, "LambdaRicco_20")->isReadOnly());
    }
    EXPECT_TRUE(rosso(box(*w, "LambdaRicco_20")));
    EXPECT_TRUE(pagine(*w)->Cambiato(19));
    digito(*w, "LambdaRicco_9", "12");
    EXPECT_EQ(testo(*w, "LambdaRicco_0"), "  5");

    digito(*w, "LambdaRicco_17", "100");
    digito(*w, "LambdaRicco_23", "160");
    pagine(*w)->Distribuisci_Click();
    QStringList colonna;
    for (int k = 18; k <= 22; ++k) {
        colonna << testo(*w, QStringLiteral("LambdaRicco_%1").arg(k)).trimmed();
        EXPECT_TRUE(rosso(box(*w, QStringLiteral("LambdaRicco_%1").arg(k))));
    }
    EXPECT_EQ(colonna, (QStringList{"110", "120", "130", "140", "150"}));
    const auto righe = offline::Distribuisco(200, 260);
    EXPECT_EQ(righe, (std::array<double, 5>{210, 210, 210, 210, 210}));
}

TEST_F(AltreOffTest, AnRpmZoneTwoBytesCannotHoldIsNotSaved)
{
    // Zone 3 (two bytes at 6) shows five digits; 70000 would be saved as 4464.
    for (Edizione e : {Edizione{}, VXA}) {
        auto w = apro({}, e);
        w->show();
        digito(*w, "Giri_3", "70000");
        Rifiutato(*w, 19, "Giri_3", "CTRLGIRI", 6, 2);

        // The top of the range its tip states is saved.
        const QString cima = box(*w, "Giri_3")->toolTip().section(QStringLiteral(" - "), 1);
        digito(*w, "Giri_3", cima);
        w->Salva_Click();
        EXPECT_EQ(w->Segnalazione()->text(), "");
        EXPECT_EQ(cifre(6, 2), QStringLiteral("%1").arg(cima.toInt(), 4, 16, QLatin1Char('0')).toUpper());
    }
}

// The top rpm breakpoint is the over-rev threshold's cell, shown on both pages. A refused figure
// put right there is saved at the next Save: the threshold's box, left holding the refused
// figure, kept the release's range that figure gave it, and the next Save was refused again with
// the over-rev text.
TEST_F(AltreOffTest, ATopBreakpointPutRightAfterARefusalIsSavedAtOnce)
{
    std::vector<Byte> scheda{{3150, 2, 6200}, {3148, 2, 6000}};
    for (int k = 0; k < 15; ++k)
        scheda.push_back({2 * k, 2, quint32(1000 + 300 * k)});
    auto w = apro(scheda, VXA);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QLineEdit* giri = box(*w, "Giri_15");
    const auto digitoDavvero = [&](const char* testo) {
        w->Cartelle()->setCurrentIndex(19);
        giri->setFocus(Qt::MouseFocusReason);
        giri->selectAll();
        QTest::keyClicks(giri, QString::fromLatin1(testo));
    };
    digitoDavvero("0");
    w->Salva_Click();
    EXPECT_NE(w->Segnalazione()->text(), "");
    EXPECT_EQ(cifre(3150, 2), "1838");
    digitoDavvero("6300");
    w->Salva_Click();
    EXPECT_EQ(w->Segnalazione()->text(), "");
    EXPECT_EQ(cifre(3150, 2), "189C");
}

TEST_F(AltreOffTest, AnRpmZoneTakesPastedTextOnlyAsTypedDigits)
{
    // The keys let only digits into a zone box; a paste must not let a minus in either: -500
    // was saved as FE0C, a zone of 65036 rpm.
    auto w = apro({{6, 2, 2000}});
    QLineEdit* b = box(*w, "Giri_3");
    for (const char* incollato : {"5e3", "-500"}) {
        pagine(*w)->Entro(b);
        b->selectAll();
        QApplication::clipboard()->setText(QString::fromLatin1(incollato));
        b->paste();
        pagine(*w)->Lascio(b);
        EXPECT_EQ(b->text().trimmed(), "2000") << incollato;
    }
    w->Salva_Click();
    EXPECT_EQ(cifre(6, 2), "07D0");
    // Digits pasted go in as typed ones do.
    pagine(*w)->Entro(b);
    b->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("2500"));
    b->paste();
    pagine(*w)->Lascio(b);
    w->Salva_Click();
    EXPECT_EQ(w->Segnalazione()->text(), "");
    EXPECT_EQ(cifre(6, 2), "09C4");
}

TEST_F(AltreOffTest, ABaseMapEditGoesIntoEveryCopyOfTheMap)
{
    // The unit keeps the map twice in its external memory (and the top rpm breakpoint beside
    // the over-rev threshold too); an image programmed with one copy edited held two maps.
    // The other zones in order below the top, in the first copy only.
    std::vector<Byte> scheda{{6, 2, 2000}, {310, 2, 2000}, {30, 2, 6000}, {334, 2, 6000}, {3150, 2, 6000},
                             {36, 2, 300},  {340, 2, 300},  {68, 1, 120},  {372, 1, 120}};
    for (int k : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
        scheda.push_back({2 * k, 2, quint32(1000 + 300 * k)});
    auto w = apro(scheda, VXA);
    digito(*w, "Giri_3", "2500");
    digito(*w, "Giri_15", "6200");
    digito(*w, "MAPV_2", "1500");
    digito(*w, "LambdaRicco_20", "150");
    w->Salva_Click();
    EXPECT_EQ(w->Segnalazione()->text(), QString());
    EXPECT_EQ(cifre(6, 2), "09C4");
    EXPECT_EQ(cifre(3150, 2), "1838");
    EXPECT_NE(cifre(36, 2), "012C");
    EXPECT_EQ(cifre(68, 1), "96");
    for (const auto& [indirizzi, n] : std::vector<std::pair<std::vector<int>, int>>{
             {{6, 310}, 2}, {{3150, 30, 334}, 2}, {{36, 340}, 2}, {{68, 372}, 1}})
        for (int copia : indirizzi)
            EXPECT_EQ(cifre(copia, n), cifre(indirizzi.front(), n)) << copia;
    // Copies of what was not edited keep their bytes.
    EXPECT_EQ(cifre(304 + 2 * 4, 2), "FFFF");
}

TEST_F(AltreOffTest, TheSelfAdaptationDisableTimeKeepsItsHalfSecond)
{
    // Raw 25 half seconds shows 12.5: passing through the box keeps it, a half can be
    // typed, and a time whose half-second count two bytes cannot hold, or that is no whole
    // number of half seconds, is refused.
    auto w = apro({{3842, 1, 0xFF}, {3796, 2, 25}}, VXA);
    offline::PagineAltreOff* p = pagine(*w);
    digito(*w, "ValAuto_2", testo(*w, "ValAuto_2"));
    EXPECT_EQ(testo(*w, "ValAuto_2"), "    12.5");
    EXPECT_FALSE(rosso(box(*w, "ValAuto_2")));
    EXPECT_FALSE(p->Cambiato(9));
    w->Salva_Click();
    EXPECT_EQ(w->Segnalazione()->text(), "");
    EXPECT_EQ(cifre(3796, 2), "0019");

    EXPECT_TRUE(p->Tasto(box(*w, "ValAuto_2"), Qt::Key_Period, "."));
    EXPECT_FALSE(p->Tasto(box(*w, "ValAuto_3"), Qt::Key_Period, "."));
    // The keypad's decimal key of an Italian or German layout types ",": the box takes it as
    // the point (dropped, "7,5" became 75), and a box without decimals still refuses it.
    for (const char* nome : {"ValAuto_2", "ValAuto_3"}) {
        QLineEdit* b = box(*w, nome);
        b->setText(QStringLiteral("7"));
        b->setCursorPosition(1);
        QKeyEvent virgola(QEvent::KeyPress, Qt::Key_Comma, Qt::KeypadModifier, QStringLiteral(","));
        QApplication::sendEvent(b, &virgola);
        EXPECT_EQ(b->text(), QLatin1String(nome) == QLatin1String("ValAuto_2") ? "7." : "7") << nome;
    }
    digito(*w, "ValAuto_2", "20.5");
    EXPECT_TRUE(rosso(box(*w, "ValAuto_2")));
    w->Salva_Click();
    EXPECT_EQ(cifre(3796, 2), "0029");

    digito(*w, "ValAuto_2", "40000");
    EXPECT_FALSE(p->Controllo(9));
    EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "CTRLAUTOA"));

    // 20.3 s would be saved as 41 half seconds (20.5 s) while the box shows 20.3.
    w->show();
    for (const char* t : {"20.3", "12.7"}) {
        digito(*w, "ValAuto_2", t);
        Rifiutato(*w, 9, "ValAuto_2", "CTRLAUTOA", 3796, 2);
    }
}

TEST_F(AltreOffTest, TheIdleBarMovedAwayAndBackToOffLeavesTheIdleAdaptationOff)
{
    // Idle self-adaptation off (3840 = 00): a look at a speed or at the free values and back
    // to off must not save it switched on.
    for (const Edizione& e : {Edizione{}, VXA}) {
        for (int via : {6, 1}) {
            auto w = apro({{3840, 1, 0x00}, {3836, 1, 4}}, e);
            auto* velo = w->findChild<QScrollBar*>(QStringLiteral("VeloAutoM"));
            ASSERT_EQ(velo->value(), 5);
            velo->setValue(via);
            velo->setValue(5);
            EXPECT_FALSE(pagine(*w)->Cambiato(11));
            w->Salva_Click();
            EXPECT_EQ(w->Segnalazione()->text(), "");
            EXPECT_EQ(cifre(3840, 1), "00") << e.VersioneVXA << " via " << via;
            EXPECT_EQ(velo->value(), 5) << e.VersioneVXA << " via " << via;
        }
    }
}

TEST_F(AltreOffTest, TheIdleBarMovedToOffSavesTheIdleAdaptationOff)
{
    // Idle self-adaptation on (3840 = FF) at a speed (4 samples) or at free values (9): moved
    // to off, the save switches it off as the tuning window stores it, keeps the samples, and
    // the page opens at off again (the byte stayed FF and the page came back at its speed).
    for (const Edizione& e : {Edizione{}, VXA}) {
        for (quint32 campioni : {4u, 9u}) {
            SCOPED_TRACE(testing::Message() << (e.VersioneVXA ? "VXA" : "base") << ", " << campioni << " samples");
            auto w = apro({{3840, 1, 0xFF}, {3836, 1, campioni}}, e);
            auto* velo = w->findChild<QScrollBar*>(QStringLiteral("VeloAutoM"));
            ASSERT_NE(velo->value(), 5);
            velo->setValue(5);
            EXPECT_TRUE(pagine(*w)->Cambiato(11));
            w->Salva_Click();
            EXPECT_EQ(w->Segnalazione()->text(), "");
            EXPECT_EQ(cifre(3840, 1), "00");
            EXPECT_EQ(cifre(3836, 1).toUInt(nullptr, 16), campioni);
            EXPECT_EQ(velo->value(), 5);
        }
    }
}

TEST_F(AltreOffTest, ABarBackFromAPresetKeepsTheValuesItHides)
{
    // Self-adaptation off (5), or free values an edition does not show (6 outside VXA): a look
    // at a preset and back must not save the preset's values over the loaded ones, neither the
    // first page's times and steps nor the idle page's sample count.
    struct Caso {
        const char* barra;
        int pagina;
        Edizione e;
        std::vector<Byte> immagine;
        int posizione, preset;
        std::vector<std::pair<int, int>> nascosti; // what the bar hides: address, bytes
        const char* caricato;
    };
    const std::vector<std::pair<int, int>> tempiPassi{{3798, 4}, {3804, 1}}, campioni{{3836, 1}};
    const std::vector<Caso> casi{
        {"VeloAuto", 9, {}, autoA(0, 300, 280, 9), 5, 2, tempiPassi, "012C011809"},
        {"VeloAuto", 9, VXA, autoA(0, 300, 280, 9), 5, 2, tempiPassi, "012C011809"},
        {"VeloAuto", 9, {}, autoA(1, 300, 280, 9), 6, 2, tempiPassi, "012C011809"},
        {"VeloAutoM", 11, {}, {{3840, 1, 0x00}, {3836, 1, 9}}, 5, 1, campioni, "09"},
        {"VeloAutoM", 11, VXA, {{3840, 1, 0x00}, {3836, 1, 9}}, 5, 1, campioni, "09"},
        {"VeloAutoM", 11, {}, {{3840, 1, 0xFF}, {3836, 1, 9}}, 6, 1, campioni, "09"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.barra) + (c.e.VersioneVXA ? " VXA" : "") + " at " + std::to_string(c.posizione));
        auto w = apro(c.immagine, c.e);
        auto* velo = w->findChild<QScrollBar*>(QLatin1String(c.barra));
        ASSERT_EQ(velo->value(), c.posizione);
        velo->setValue(c.preset);
        velo->setValue(c.posizione);
        EXPECT_FALSE(pagine(*w)->Cambiato(c.pagina));
        w->Salva_Click();
        EXPECT_EQ(w->Segnalazione()->text(), "");
        QString salvato;
        for (const auto& [indirizzo, n] : c.nascosti)
            salvato += cifre(indirizzo, n);
        EXPECT_EQ(salvato.toStdString(), c.caricato);
    }
}

TEST_F(AltreOffTest, TheIdleSamplesTypedAtAPresetMustFitTheirByte)
{
    // VXA, idle bar at preset 1 (samples 3): the samples box stays editable there and its
    // range is checked only at the free position, but a count past its one byte would be
    // saved as its low byte (300 as 44).
    struct Caso {
        const char* testo;
        bool accettato;
        const char* byte;
    };
    for (const Caso& c : {Caso{"300", false, "03"}, Caso{"7", true, "07"}}) {
        auto w = apro({{3840, 1, 0xFF}, {3836, 1, 3}}, VXA);
        ASSERT_EQ(w->findChild<QScrollBar*>(QStringLiteral("VeloAutoM"))->value(), 1);
        digito(*w, "ValAutoM_2", c.testo);
        EXPECT_EQ(pagine(*w)->Controllo(11), c.accettato) << c.testo;
        w->Salva_Click();
        EXPECT_EQ(cifre(3836, 1), c.byte) << c.testo;
    }
}

TEST_F(AltreOffTest, TheIdleSamplesPastedAtAPresetTakeNoMinus)
{
    // Same box, same preset: keys type no minus but a paste does, and -5 samples were
    // saved as the byte FB (251).
    auto w = apro({{3840, 1, 0xFF}, {3836, 1, 3}}, VXA);
    w->show();
    w->Cartelle()->setCurrentIndex(11);
    ASSERT_EQ(w->findChild<QScrollBar*>(QStringLiteral("VeloAutoM"))->value(), 1);
    QLineEdit* b = box(*w, "ValAutoM_2");
    pagine(*w)->Entro(b);
    b->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("-5"));
    b->paste();
    pagine(*w)->Lascio(b);
    ASSERT_EQ(ConvertoNumero(b->text()), -5);
    EXPECT_FALSE(pagine(*w)->Controllo(11));
    w->Salva_Click();
    EXPECT_EQ(cifre(3836, 1), "03");
}

TEST_F(AltreOffTest, ADutyCycleThatCannotSplitAnEmulationPeriodIsNotSaved)
{
    // The second pair is erased: its period of 131070 split 30 to 70 would leave its
    // second time (91749) cut to its low bytes; split 50 to 50 each half still fits.
    auto w = apro({{3976, 2, 0xFFFF}, {3978, 2, 0xFFFF}}, VXA);
    w->show();
    digito(*w, "ValEMU_1", "30");
    Rifiutato(*w, 14, "ValEMU_1", "CTRLEMU_PERIODO", 3970, 34);

    digito(*w, "ValEMU_1", "50");
    w->Salva_Click();
    EXPECT_EQ(w->Segnalazione()->text(), "");
    EXPECT_EQ(cifre(3970, 4) + cifre(3976, 4), "00F500F5FFFFFFFF");
}

TEST_F(AltreOffTest, AnEmulationPairThatShowsTheTypedDutyCycleKeepsItsTimes)
{
    // The first pair shows 60, the second (103 + 100) 51, the others (112 + 133) 46. Typed
    // 51: the second pair keeps its times, as the settings window sends it back, instead of
    // being split again by the rounded figure (104 + 99); the others take the new split.
    auto w = apro({{3970, 2, 60}, {3972, 2, 40}, {3976, 2, 103}, {3978, 2, 100}}, VXA);
    digito(*w, "ValEMU_1", "51");
    w->Salva_Click();
    EXPECT_EQ(w->Segnalazione()->text(), "");
    EXPECT_EQ(cifre(3970, 4) + cifre(3976, 4) + cifre(3982, 4), "0033003100670064007D0078");
}

TEST_F(AltreOffTest, ASaveWritesOnlyWhatWasEdited)
{
    const std::vector<Byte> immagine{{3146, 2, 2000}, {3970, 2, 60}, {3972, 2, 40}, {3084, 1, 0},
                                     {3162, 2, 8},    {3180, 2, 65535}, {3276, 2, 2420}, {0, 2, 12000}};
    auto w = apro(immagine, VXA);
    QFile f(percorso());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray prima = f.readAll();
    f.close();
    w->Salva_Click();
    EXPECT_EQ(w->Segnalazione()->text(), QString());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prima);
    f.close();

    digito(*w, "ValCom_2", "2500");
    EXPECT_TRUE(rosso(box(*w, "ValCom_2")));
    digito(*w, "Anom_4", "6");
    digito(*w, "ValInibiz_0", "7");
    digito(*w, "ValEMU_1", "30");
    digito(*w, "LambdaRicco_5", "77");
    digito(*w, "ValStechio_2", "9");
    // The control frequency shares its bytes with the changeover frequency: the edit of one
    // box is the value saved.
    digito(*w, "ValFreq_9", "61");
    EXPECT_EQ(testo(*w, "ValCom_10").trimmed(), "61");
    w->Salva_Click();
    EXPECT_EQ(w->Segnalazione()->text(), QString());
    EXPECT_EQ(cifre(3146, 2), "09C4");
    EXPECT_FALSE(rosso(box(*w, "ValCom_2")));
    EXPECT_EQ(cifre(3276, 2), "00F0");
    EXPECT_EQ(cifre(3180, 2), "000E");
    EXPECT_EQ(cifre(3970, 4), "001E0046");
    EXPECT_EQ(cifre(53, 1), "4D");
    EXPECT_EQ(cifre(3174, 1), "09");
    EXPECT_EQ(cifre(3162, 2), "0010");
    // Untouched neighbours keep their bytes: the other inhibition word, the 5-digit zone.
    EXPECT_EQ(cifre(3182, 2), "0006");
    EXPECT_EQ(cifre(0, 2), "2EE0");
    EXPECT_EQ(testo(*w, "ValCom_2").trimmed(), "2500");

    // A moved speed bar writes its presets through page 1's boxes; a halved value doubles.
    w->findChild<QScrollBar*>(QStringLiteral("VeloAuto"))->setValue(3);
    digito(*w, "ValAuto_2", "15");
    w->Salva_Click();
    EXPECT_EQ(w->Segnalazione()->text(), QString());
    EXPECT_EQ(cifre(3798, 4) + cifre(3804, 1), "0096009608");
    EXPECT_EQ(cifre(3796, 2), "001E");
    EXPECT_EQ(cifre(3842, 1), "FF");

    // The writer on its own takes what the boxes show, checked or not.
    digito(*w, "Anom_4", "3");
    EXPECT_TRUE(w->SalvoImpostaOff(percorso()));
    EXPECT_EQ(cifre(3276, 2), "0078");
}

TEST_F(AltreOffTest, KeysListsAndFixedTextsOfThePages)
{
    settings.NomeLingua = QStringLiteral("ITALIANO");
    auto w = apro({{3082, 1, 0}}, VXA);
    offline::PagineAltreOff* p = pagine(*w);
    QLineEdit* b = box(*w, "ValFreq_0");
    b->setText("12");
    struct Caso {
        int tasto;
        const char* testo;
        bool passa;
        const char* dopo;
    };
    for (const Caso& c : {Caso{Qt::Key_5, "5", true, "12"}, Caso{Qt::Key_Minus, "-", false, "12"},
                          Caso{Qt::Key_Period, ".", false, "12"}, Caso{Qt::Key_A, "a", false, "12"},
                          Caso{Qt::Key_Return, "\r", false, "12"}, Caso{Qt::Key_Space, " ", false, ""}})
        EXPECT_EQ(p->Tasto(b, c.tasto, c.testo), c.passa) << c.testo;
    EXPECT_EQ(b->text(), "");
    p->Lascio(b);
    EXPECT_EQ(b->text(), "       0");
    EXPECT_TRUE(rosso(b));
    // A paste takes what the keys would; the locked lambda cell opens to it as to a typed digit.
    QApplication::clipboard()->setText(QStringLiteral("-1a2"));
    for (QLineEdit* casella : {b, box(*w, "LambdaRicco_5")}) {
        casella->selectAll();
        QTest::keyClick(casella, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(casella->text(), "12") << casella->objectName().toStdString();
    }

    // The changeover type hides the TPS threshold for type 1 and marks the change at once.
    auto* tipo = w->findChild<QComboBox*>(QStringLiteral("TipoCommu"));
    EXPECT_FALSE(rosso(tipo));
    EXPECT_TRUE(mostrato(*w, "ValCom_1"));
    tipo->setCurrentIndex(1);
    EXPECT_FALSE(mostrato(*w, "ValCom_1"));
    EXPECT_FALSE(mostrato(*w, "LabMPI_1"));
    EXPECT_TRUE(rosso(tipo));

    // The relay configuration is marked when the installer leaves it, not before.
    auto* confR = w->findChild<QComboBox*>(QStringLiteral("ConfR"));
    confR->setCurrentIndex(1 - confR->currentIndex());
    EXPECT_FALSE(rosso(confR));
    QFocusEvent uscita(QEvent::FocusOut);
    QCoreApplication::sendEvent(confR, &uscita);
    EXPECT_TRUE(rosso(confR));

    // Texts from the Italian file, and the layout's own fixed texts.
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LabMP_130"))->text(), settings.LeggoTesto("VisOff", "LABFREQ.0"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LabMPI_12"))->text(), settings.LeggoTesto("VisOff", "LABSERB.0"));
    EXPECT_EQ(tipo->itemText(1), settings.LeggoTesto("TIPOCOMMU", "TIPO.1"));
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("Fonica"))->itemText(2), settings.LeggoTesto("FONICA", "TIPO.2"));
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("TipoS"))->itemText(2), "   0 - 5     V ");
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("Assorb"))->itemText(2), settings.LeggoTesto("TIPOLAMBDA1", "TIPO.2"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LabTarati_0"))->text(), "Tipo segnale : ");
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LabMPI_74"))->text(), "Tempo diagnosi sonda lambda : ");
    EXPECT_FALSE(settings.LeggoTesto("VisOff", "LABFREQ.0").isEmpty());
}

TEST_F(AltreOffTest, ChecksShowTheFailingPageAndField)
{
    auto w = apro({{3146, 2, 2000}}, VXA);
    w->show();
    offline::PagineAltreOff* p = pagine(*w);
    QFile f(percorso());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray prima = f.readAll();
    f.close();

    digito(*w, "ValCom_2", "1000");
    w->Salva_Click();
    EXPECT_EQ(w->Cartelle()->currentIndex(), 12);
    EXPECT_EQ(w->focusWidget(), box(*w, "ValCom_2"));
    EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "CTRLCOMMUT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prima);
    f.close();
    EXPECT_FALSE(p->Controllo(12));
    EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "CTRLCOMMUT"));

    // Both the box and the oscillation list failing: the list takes the focus.
    w->findChild<QComboBox*>(QStringLiteral("Oscilla"))->setCurrentIndex(-1);
    EXPECT_FALSE(p->Controllo(12));
    EXPECT_EQ(w->focusWidget(), w->findChild<QComboBox*>(QStringLiteral("Oscilla")));
    digito(*w, "ValCom_2", "2000");
    w->findChild<QComboBox*>(QStringLiteral("Oscilla"))->setCurrentIndex(0);
    EXPECT_TRUE(p->Controllo(12));

    // The tank levels must rise, on the 8-bit scale here, V0 <= V2 <= V3 <= V4 <= V5 <= V1 <= V6.
    const std::array<const char*, 7> buoni{"10", "200", "15", "30", "45", "60", "220"};
    const auto livelli = [&](int i, const char* v) {
        for (int k = 0; k < 7; ++k)
            box(*w, QStringLiteral("ValSerb_%1").arg(k))->setText(k == i ? v : buoni[size_t(k)]);
    };
    livelli(-1, "");
    EXPECT_TRUE(p->Controllo(13));
    for (const auto& [i, v] : std::vector<std::pair<int, const char*>>{{2, "5"}, {5, "210"}, {1, "230"}, {6, "256"}}) {
        livelli(i, v);
        EXPECT_FALSE(p->Controllo(13)) << i;
    }

    // Frequency and self-adaptation pages against their records' limits.
    digito(*w, "ValFreq_4", "131");
    EXPECT_FALSE(p->Controllo(7));
    EXPECT_EQ(w->focusWidget(), box(*w, "ValFreq_4"));
    EXPECT_EQ(w->Cartelle()->currentIndex(), 7);
    digito(*w, "ValAutoE_5", "256");
    EXPECT_FALSE(p->Controllo(10));
    EXPECT_TRUE(p->Controllo(3));
}

// The base map's rpm points (1000 to 3800) and the over-rev release (4000) below the threshold's
// floor: the threshold's tip is its own range, which no partner narrows (a figure past a partner's
// bound puts the pair out of order, refused at the box the page names for the pair).
const std::vector<Byte> SogliaLibera = [] {
    std::vector<Byte> valori{{3148, 2, 4000}};
    for (int k = 0; k < 15; ++k)
        valori.emplace_back(2 * k, 2, quint32(1000 + 200 * k));
    return valori;
}();

// Every box that shows the same bytes as another page's box (found by what the boxes show), in
// every edition, typed one step past each end of its tip on its own page: the save is refused by
// that page's check, in its words, with the page still shown and the box in focus; the twin's
// page is never the one that speaks.
TEST_F(AltreOffTest, ASharedBoxIsRefusedByThePageTheInstallerIsOn)
{
    static const QRegularExpression forma(QStringLiteral(R"(^(-?\d+(?:\.(\d+))?) - (-?\d+(?:\.(\d+))?)$)"));
    int provate = 0;
    for (const Edizione& e : {Edizione{}, VXA, EN}) {
        SCOPED_TRACE(e.VersioneVXA ? "VXA" : e.VersioneEN ? "EN" : "base");
        auto w = apro(SogliaLibera, e);
        w->show();
        for (const auto& gruppo : gemelli(*w)) {
            for (const auto& [b, pagina] : gruppo) {
                SCOPED_TRACE(b->objectName().toStdString());
                if (!offline::PagineControllate(e).contains(pagina))
                    continue;
                const QRegularExpressionMatch m = forma.match(b->toolTip());
                ASSERT_TRUE(m.hasMatch()) << b->toolTip().toStdString();
                const int decimali = int(std::max(m.captured(2).size(), m.captured(4).size()));
                const double passo = std::pow(10.0, -decimali);
                const QString prima = b->text();
                for (const double oltre : {m.captured(1).toDouble() - passo, m.captured(3).toDouble() + passo}) {
                    const QString testo = QString::number(oltre, 'f', decimali);
                    SCOPED_TRACE(testo.toStdString());
                    w->Cartelle()->setCurrentIndex(pagina);
                    digito(*w, b, testo);
                    w->Salva_Click();
                    EXPECT_EQ(w->Cartelle()->currentIndex(), pagina);
                    EXPECT_EQ(w->focusWidget(), b);
                    const QString detto = w->Segnalazione()->text();
                    EXPECT_FALSE(detto.isEmpty());
                    EXPECT_NE(detto, settings.LeggoTesto("VisOff", "SEGNALAZIONE_1"));
                    // The page's own check, run alone, refuses in the same words.
                    bool passa = true;
                    for (const auto& controllo : w->Pagine.Controllo)
                        passa = passa && controllo(pagina);
                    EXPECT_FALSE(passa);
                    EXPECT_EQ(w->Segnalazione()->text(), detto);
                    digito(*w, b, prima);
                }
                ++provate;
            }
        }
    }
    EXPECT_GE(provate, 24) << "boxes shown on two pages";
}

TEST_F(AltreOffTest, ChangeTestsFollowWhatThePageShows)
{
    auto w = apro({{3084, 1, 0xFF}, {3842, 1, 1}, {3798, 2, 250}, {3800, 2, 250}, {3804, 1, 4}}, VXA);
    offline::PagineAltreOff* p = pagine(*w);
    for (int pagina = 7; pagina <= 19; ++pagina)
        EXPECT_FALSE(p->Cambiato(pagina)) << pagina;
    w->Indietro_Click();
    EXPECT_TRUE(boxes.isEmpty());

    w.reset();
    w = apro({{3084, 1, 0xFF}, {3842, 1, 1}, {3798, 2, 250}, {3800, 2, 250}, {3804, 1, 4}}, VXA);
    p = pagine(*w);
    // The duty cycle counts only while the relay configuration shows it.
    digito(*w, "ValEMU_1", "70");
    EXPECT_FALSE(p->Cambiato(14));
    w->findChild<QComboBox*>(QStringLiteral("ConfR"))->setCurrentIndex(0);
    EXPECT_TRUE(p->Cambiato(14));
    // A preset field counts only at position 6; the bar itself always.
    digito(*w, "ValAuto_3", "120");
    EXPECT_FALSE(p->Cambiato(9));
    digito(*w, "ValAuto_5", "3");
    EXPECT_TRUE(p->Cambiato(9));
    EXPECT_FALSE(p->Cambiato(11));
    w->findChild<QScrollBar*>(QStringLiteral("VeloAutoM"))->setValue(0);
    EXPECT_TRUE(p->Cambiato(11));

    w->Indietro_Click();
    EXPECT_EQ(boxes, QStringList{settings.LeggoTesto("ERRORI", "ERRORE_20")});
    EXPECT_FALSE(w->Cartelle()->isVisibleTo(w.get()));

    // One rich-lambda cell is enough; No leaves the file as it was.
    w.reset();
    boxes.clear();
    w = apro({});
    QFile f(percorso());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray prima = f.readAll();
    f.close();
    digito(*w, "LambdaRicco_40", "99");
    w->Indietro_Click();
    EXPECT_EQ(boxes.size(), 1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prima);
}

// The wheel turned with the pointer over a list or bar the installer is not in changes
// nothing in the image; once he has put the focus there, it turns it.
TEST_F(AltreOffTest, AWheelOverAListOrBarTheInstallerIsNotInLeavesItAndThePageAlone)
{
    auto w = apro({}, VXA);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    for (const char* nome : {"TipoCommu", "AbilEV", "VeloAuto", "VeloAutoM"}) {
        SCOPED_TRACE(nome);
        auto* controllo = w->findChild<QWidget*>(QString::fromLatin1(nome));
        ASSERT_TRUE(controllo);
        for (int i = 0; i < w->Cartelle()->count(); ++i)
            if (w->Cartelle()->widget(i)->isAncestorOf(controllo))
                w->Cartelle()->setCurrentIndex(i);
        ASSERT_TRUE(controllo->isVisible());
        const auto rossi = [&w] {
            QStringList nomi;
            for (QWidget* x : w->findChildren<QWidget*>())
                if (rosso(x))
                    nomi << x->objectName();
            return nomi;
        };
        QLineEdit* box = nullptr;
        for (QLineEdit* b : w->Cartelle()->currentWidget()->findChildren<QLineEdit*>())
            if (!box && b->isVisible() && b->isEnabled() && !b->isReadOnly())
                box = b;
        ASSERT_TRUE(box);
        box->setFocus(Qt::MouseFocusReason);
        const int prima = test::shownPosition(controllo);
        const QStringList rossiPrima = rossi();
        EXPECT_TRUE(test::wheelMovesNothing(controllo));
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(rossi(), rossiPrima);
        controllo->setFocus(Qt::TabFocusReason);
        test::realWheel(controllo, -1);
        if (test::shownPosition(controllo) == prima)
            test::realWheel(controllo, 1);
        EXPECT_NE(test::shownPosition(controllo), prima);
    }
}

} // namespace
} // namespace torvex
