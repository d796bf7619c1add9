// The checks of the plain pages and their value boxes, without a link: the over-rev page's
// moving limit, the control-frequency rows per edition, the stoichiometry range; the box's
// key filter and its leaving.
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "support/ProgramFolder.h"
#include "tuning/CasellaValore.h"
#include "tuning/PaginaValori.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace torvex {
namespace {

class PageChecks : public ::testing::Test {
protected:
    PageChecks()
        : settings(folder.path())
    {
        settings.ImpostoLingua();
        CreoTabellaParametri(memoria, tarature, 0, celle);
        for (int r = 257; r <= 258; ++r) {
            memoria.Record(r).LimiteMin = r == 257 ? 4500 : 1500;
            memoria.Record(r).LimiteMax = 10000;
        }
        for (int r = 259; r <= 270; ++r) {
            memoria.Record(r).LimiteMin = 1;
            memoria.Record(r).LimiteMax = 130;
        }
        for (int r = 271; r <= 273; ++r)
            memoria.Record(r).LimiteMax = 255;
    }

    PaginaValori& pagina(int funzione, Edizione edizione = {})
    {
        contesto = std::make_unique<ContestoPagina>(ContestoPagina{settings, memoria, tarature, edizione, risoluzione, {}});
        auto p = CreoPagina(funzione, *contesto);
        pagina_.reset(static_cast<PaginaValori*>(p.release()));
        cornice = std::make_unique<QWidget>();
        pagina_->Costruisco(cornice.get(), new QLabel(cornice.get()), new QLabel(cornice.get()));
        return *pagina_;
    }

    // The row the check stops at (-1: it passes) for the given box values.
    int controllo(PaginaValori& p, const std::vector<int>& valori)
    {
        for (int n = 0; n < int(valori.size()); ++n) {
            p.Casella(n)->setText(QString::number(valori[n]));
            p.Casella(n)->Lascio();
        }
        const auto esito = p.Controllo();
        if (esito.ok)
            return -1;
        EXPECT_EQ(esito.chiave, p.ChiaveControllo());
        for (int n = 0; n < int(valori.size()); ++n)
            if (esito.controllo == p.Casella(n))
                return n;
        return -2;
    }

    test::TempProgramFolder folder;
    ProgramSettings settings;
    MemoriaCentralina memoria;
    TabellaTarature tarature;
    BaseMapCells celle;
    InputResolution risoluzione;
    std::unique_ptr<QWidget> cornice;
    std::unique_ptr<ContestoPagina> contesto;
    std::unique_ptr<PaginaValori> pagina_;
};

TEST_F(PageChecks, OverRevsReturnThresholdFollowsTheFirstBoxMinus150)
{
    struct Caso {
        std::vector<int> valori;
        int riga;
    } casi[] = {
        {{6000, 5850}, -1}, {{6000, 5851}, 1}, {{5000, 5000}, 1}, {{5000, 4850}, -1},
        {{4499, 2000}, 0},  {{10001, 2000}, 0}, {{6000, 1499}, 1}, {{4500, 1500}, -1},
    };
    PaginaValori& p = pagina(pagina::FuoriGiri);
    for (const Caso& c : casi)
        EXPECT_EQ(controllo(p, c.valori), c.riga) << c.valori[0] << " " << c.valori[1];
    EXPECT_EQ(p.Casella(1)->toolTip(), "1500 - 4350");
    // The threshold's tip follows the return threshold, at least 150 rpm under it.
    EXPECT_EQ(p.Casella(0)->toolTip(), "4500 - 10000");
}

TEST_F(PageChecks, ControlFrequencyRowsByEdition)
{
    std::vector<int> buoni(12, 50);
    struct Caso {
        Edizione edizione;
        int riga;
        int valore;
        int atteso;
    } casi[] = {
        {{}, 4, 0, 4},          {{}, 7, 131, 7},     {{}, 0, 1, -1},       {{}, 11, 130, -1},
        {{false, true}, 5, 200, -1}, {{false, true}, 3, 0, 3}, {{true, false}, 11, 131, 11},
    };
    for (const Caso& c : casi) {
        PaginaValori& p = pagina(pagina::FreqCtrl, c.edizione);
        std::vector<int> valori = buoni;
        valori[c.riga] = c.valore;
        EXPECT_EQ(controllo(p, valori), c.atteso) << c.riga << "=" << c.valore;
        EXPECT_EQ(p.Casella(5)->isVisibleTo(cornice.get()), !c.edizione.VersioneEN);
    }
    EXPECT_EQ(pagina(pagina::FreqCtrl).Casella(0)->toolTip(), "1 - 130");
}

TEST_F(PageChecks, StoichiometryRange)
{
    PaginaValori& p = pagina(pagina::Stechiometria);
    EXPECT_EQ(controllo(p, {0, 255, 12}), -1);
    EXPECT_EQ(controllo(p, {0, 256, 12}), 1);
}

TEST_F(PageChecks, ValueBoxKeysAndLeaving)
{
    PaginaValori& p = pagina(pagina::Stechiometria);
    CasellaValore* box = p.Casella(0);
    memoria.Record(271).Dato[1] = QStringLiteral("     320");
    box->setText(QStringLiteral("     320"));
    box->Entro();
    EXPECT_EQ(box->text(), "320");
    struct Caso {
        const char* tasti;
        const char* testo;
    } casi[] = {
        {"1.5", "15"},        // "#0" has no decimal point
        {"12a-,3", "123"},    // letters, sign and comma dropped
        {"45 7", "7"},        // space empties the box
    };
    for (const Caso& c : casi) {
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(c.tasti));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.testo)) << c.tasti;
    }
    // Delete comes from the platform with the text DEL: it edits, as the arrows move.
    box->setText(QStringLiteral("123"));
    box->setCursorPosition(0);
    QKeyEvent canc(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    QApplication::sendEvent(box, &canc);
    EXPECT_EQ(box->text(), "23");
    // Leaving: formatted right-aligned; red only when it differs from the working value.
    box->setText(QStringLiteral("320"));
    box->Lascio();
    EXPECT_EQ(box->text(), "     320");
    EXPECT_FALSE(Rosso(box));
    box->setText(QString());
    box->Lascio();
    EXPECT_EQ(box->text(), "       0");
    EXPECT_TRUE(Rosso(box));
    box->setText(QStringLiteral("320"));
    box->Lascio();
    EXPECT_TRUE(Rosso(box));   // only an acknowledgement makes it white again
    // A format with a decimal point lets "." through in a family that accepts it.
    memoria.Record(271).Formato = QStringLiteral("#0.0");
    box->clear();
    QTest::keyClicks(box, QStringLiteral("1.5"));
    EXPECT_EQ(box->text(), "1.5");
    // The point as each keyboard types it: the keypad's decimal key types "," on Italian and
    // German layouts, and a comma dropped made "1,5" fifteen. The box shows the point.
    struct Punto {
        Qt::Key tasto;
        Qt::KeyboardModifiers modificatori;
        char16_t testo;
    } punti[] = {{Qt::Key_Comma, Qt::KeypadModifier, u','}, {Qt::Key_Period, Qt::KeypadModifier, u'.'},
                 {Qt::Key_Comma, Qt::NoModifier, u','}};
    for (const Punto& p : punti) {
        box->clear();
        QTest::keyClick(box, Qt::Key_1);
        QKeyEvent punto(QEvent::KeyPress, p.tasto, p.modificatori, QString(QChar(p.testo)));
        QApplication::sendEvent(box, &punto);
        QTest::keyClick(box, Qt::Key_5);
        EXPECT_EQ(box->text(), "1.5") << char(p.testo) << int(p.modificatori);
        EXPECT_EQ(box->Valore(), 1.5);
    }
}

// The desktop's editing keys work in a value box, and a paste takes only what typing would:
// the control characters of Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z were dropped as
// characters, while the box's menu pasted a minus or letters as they came.
TEST_F(PageChecks, ValueBoxTakesTheDesktopKeysAndFiltersWhatIsPasted)
{
    PaginaValori& p = pagina(pagina::Stechiometria);
    CasellaValore* box = p.Casella(0);
    QClipboard* appunti = QApplication::clipboard();
    struct Caso {
        const char* formato;
        const char* incollato;
        const char* atteso;
    } casi[] = {{"#0.0", "-2,5x", "2.5"}, {"#0", "-2,5x", "25"}, {"#0", "abc", "7"}};
    for (const Caso& c : casi) {
        memoria.Record(271).Formato = QString::fromLatin1(c.formato);
        box->setText(QStringLiteral("7"));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        appunti->setText(QString::fromLatin1(c.incollato));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.atteso)) << c.formato << " " << c.incollato;
    }
    // Copy, cut and undo.
    box->setText(QStringLiteral("320"));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(appunti->text(), "320");
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "320");
}

} // namespace
} // namespace torvex
