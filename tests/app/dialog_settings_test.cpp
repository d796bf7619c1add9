// The language, computer-speed, input-resolution and about dialogs: what each writes into
// "TORVX.INI", what it leaves alone when the installer backs out, and what it shows.
#include "app/Infor.h"
#include "app/Risoluz.h"
#include "app/SceltaLingua.h"
#include "app/TipoComp.h"
#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"
#include "support/ProgramFolder.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace torvex {
namespace {

// Each test gets a fresh temporary program folder, settings bound to it, and a MessageBox whose
// replacement records every question instead of showing it, so no dialog ever waits for a real
// answer.
class DialogTest : public ::testing::Test {
protected:
    DialogTest()
        : settings(folder.path())
        , messaggi(settings)
    {
        // The language in use is set before any dialog is built, because the language tests
        // compare the dialog's choice with this name.
        settings.NomeLingua = QStringLiteral("ITALIANO");
        // Records the text and button code of each question and answers with risposta, which a
        // test sets before acting; title and position are not checked in this file.
        messaggi.setSostituto([this](const QString& testo, int pulsanti, const QString&, int) {
            domande.append(testo);
            codici.append(pulsanti);
            return risposta;
        });
    }

    QString ini(const char* sezione, const char* chiave) const
    {
        return readProfileString(settings.file(QStringLiteral("TORVX.INI")), QLatin1String(sezione),
                                 QLatin1String(chiave), QStringLiteral("<none>"));
    }
    // On a failed write, ASSERT_TRUE returns only from this helper; the calling test goes on.
    void scrivoIni(const char* sezione, const char* chiave, const QString& valore)
    {
        ASSERT_TRUE(writeProfileString(settings.file(QStringLiteral("TORVX.INI")), QLatin1String(sezione),
                                       QLatin1String(chiave), valore));
    }
    // Records a failure that names the missing control, but still returns what was found, possibly
    // null.
    template <class W>
    static W* controllo(QWidget& d, const QString& nome)
    {
        W* w = d.findChild<W*>(nome);
        EXPECT_NE(w, nullptr) << nome.toStdString();
        return w;
    }

    // Declared before settings so it is built first: members start in declaration order, and
    // settings needs the folder's path.
    test::TempProgramFolder folder;
    ProgramSettings settings;
    MessageBox messaggi;
    QStringList domande;
    // Kept in step with domande: entry i holds the button code of question i.
    QList<int> codici;
    int risposta = RispostaNo;
};

// ---- SceltaLingua ----------------------------------------------------------------------

TEST_F(DialogTest, LanguageListShowsTheFilesAndSelectsTheLanguageInUse)
{
    // A leading space and lower case still have to select ITALIANO.LNG below.
    settings.NomeLingua = QStringLiteral(" italiano");
    // Copied over from another PC in other letter cases: start-up loads it, so it is listed.
    folder.write(QStringLiteral("Francese.lng"), "[TASTI]\r\n");
    // Not a language file.
    folder.write(QStringLiteral("FRANCESE.TXT"), "[TASTI]\r\n");
    SceltaLingua d(settings, messaggi);
    auto* lista = controllo<QListWidget>(d, QStringLiteral("ListaLingue"));
    // Francese.lng plus the folder's two language files; FRANCESE.TXT is left out.
    ASSERT_EQ(lista->count(), 3);
    EXPECT_EQ(lista->item(0)->text(), QStringLiteral("Francese.lng"));
    EXPECT_EQ(lista->currentItem()->text(), QStringLiteral("ITALIANO.LNG"));

    // The language in use, in any case, is no change: nothing written, nothing shown.
    controllo<QPushButton>(d, QStringLiteral("Scegli"))->click();
    EXPECT_TRUE(d.chiusa());
    // Choosing the language in use writes nothing, so TORVX.INI is not even created.
    EXPECT_FALSE(d.linguaScritta());
    EXPECT_FALSE(folder.exists(QStringLiteral("TORVX.INI")));
    EXPECT_TRUE(domande.isEmpty());
}

TEST_F(DialogTest, PickingAnotherLanguageWritesItAndSaysItAppliesFromTheNextStart)
{
    SceltaLingua d(settings, messaggi);
    EXPECT_FALSE(controllo<QLabel>(d, QStringLiteral("LabLingua"))->text().isEmpty());
    auto* lista = controllo<QListWidget>(d, QStringLiteral("ListaLingue"));
    // With no extra files, row 0 is INGLESE.LNG, ahead of ITALIANO.LNG.
    lista->setCurrentRow(0); // INGLESE.LNG
    ScopedBeepCounter beep;
    // F1 does what Scegli does.
    QTest::keyClick(&d, Qt::Key_F1);

    EXPECT_TRUE(d.chiusa());
    EXPECT_TRUE(d.linguaScritta());
    EXPECT_EQ(d.LinguaScelta(), QStringLiteral("INGLESE"));
    EXPECT_EQ(ini("IMPOSTAZIONI", "Lingua"), QStringLiteral("INGLESE"));
    EXPECT_EQ(beep.count(), 1);
    ASSERT_EQ(domande.size(), 1);
    EXPECT_EQ(domande[0], settings.LeggoTesto(QStringLiteral("SceltaLingua"), QStringLiteral("SEGNALAZIONE_1")));
    EXPECT_EQ(codici[0], 48);
    // The running program keeps its language.
    EXPECT_EQ(settings.NomeLingua, QStringLiteral("ITALIANO"));
}

TEST_F(DialogTest, LeavingTheLanguageDialogAfterPickingKeepsTheFileAndTheLanguage)
{
    scrivoIni("IMPOSTAZIONI", "Lingua", QStringLiteral("ITALIANO"));
    const QByteArray prima = folder.read(QStringLiteral("TORVX.INI"));
    SceltaLingua d(settings, messaggi);
    controllo<QListWidget>(d, QStringLiteral("ListaLingue"))->setCurrentRow(0);
    // Picking a row changes LinguaScelta at once, before anything is saved.
    EXPECT_EQ(d.LinguaScelta(), QStringLiteral("INGLESE"));
    QTest::keyClick(&d, Qt::Key_Escape);

    EXPECT_TRUE(d.chiusa());
    EXPECT_EQ(folder.read(QStringLiteral("TORVX.INI")), prima);
    // What the configuration menu compares: no change, so the program goes on.
    EXPECT_EQ(d.LinguaScelta(), settings.NomeLingua);
    EXPECT_TRUE(domande.isEmpty());
}

TEST_F(DialogTest, ALanguageThatCouldNotBeWrittenIsNeitherAnnouncedNorTakenAsChosen)
{
    // Nothing can be written where the settings file should be.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("TORVX.INI")));
    QStringList riportati;
    // Collects the file named in each failed write; one failure is expected, for TORVX.INI.
    settings.ScritturaNonRiuscita = [&](const QString& file) { riportati << file; };
    SceltaLingua d(settings, messaggi);
    controllo<QListWidget>(d, QStringLiteral("ListaLingue"))->setCurrentRow(0); // INGLESE.LNG
    controllo<QPushButton>(d, QStringLiteral("Scegli"))->click();

    EXPECT_TRUE(d.chiusa());
    EXPECT_EQ(riportati.size(), 1);
    EXPECT_FALSE(d.linguaScritta());
    // No word of a new language at the next start, and the configuration menu sees no change,
    // so the program goes on in the language it has.
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_EQ(d.LinguaScelta(), settings.NomeLingua);
}

// ---- TipoComp --------------------------------------------------------------------------

TEST_F(DialogTest, ComputerSpeedSavesTheChoiceAndEscLeavesEverything)
{
    // One case: the mode in force, the radio button clicked, F1 or Esc, then the mode and the
    // TORVX.INI value expected afterwards.
    struct Caso {
        int inVigore;
        int scelta;       // -1: untouched
        bool salva;
        int modoAtteso;
        const char* fileAtteso;
    };
    const Caso casi[] = {
        {1, -1, true, 1, "1"},       // Salva untouched writes the value in force
        {1, 0, true, 0, "0"},
        {0, 1, true, 1, "1"},
        {1, 0, false, 1, "<none>"},  // Esc after a change: nothing
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.scelta);
        QFile::remove(settings.file(QStringLiteral("TORVX.INI")));
        // Set before the dialog is built, since the dialog checks the button of the mode in force
        // when it opens.
        settings.ModoComputer = c.inVigore;
        TipoComp d(settings);
        EXPECT_TRUE(controllo<QRadioButton>(d, QStringLiteral("Velocita_%1").arg(c.inVigore))->isChecked());
        if (c.scelta >= 0)
            controllo<QRadioButton>(d, QStringLiteral("Velocita_%1").arg(c.scelta))->click();
        QTest::keyClick(&d, c.salva ? Qt::Key_F1 : Qt::Key_Escape);
        EXPECT_TRUE(d.chiusa());
        // Esc leaves ModoComputer at the value in force even after a click.
        EXPECT_EQ(settings.ModoComputer, c.modoAtteso);
        EXPECT_EQ(ini("IMPOSTAZIONI", "Computer"), QLatin1String(c.fileAtteso));
    }
}

// ---- Risoluz ---------------------------------------------------------------------------

class RisoluzTest : public DialogTest {
protected:
    // Each call builds a new dialog over the shared risoluzione; the callback counts the rescales
    // it asks for.
    std::unique_ptr<Risoluz> apro()
    {
        return std::make_unique<Risoluz>(settings, messaggi, risoluzione, false, [this] { ++riscalature; });
    }
    // setCurrentIndex does not emit activated, which Qt sends only on user interaction, so the
    // signal is emitted by hand to act as a real pick.
    static void scelgo(Risoluz& d, int i)
    {
        auto* c = d.findChild<QComboBox*>(QStringLiteral("TipoRisol"));
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    // Filled by LeggoRisoluzione from TORVX.INI before each dialog is opened.
    InputResolution risoluzione;
    int riscalature = 0;
};

TEST_F(RisoluzTest, OpensOnTheResolutionInForce)
{
    struct Caso {
        const char* chiave; // nullptr: no key
        int voce;
    };
    // A key that is not 0 or 1 shows what the program made of it, not another setting.
    const Caso casi[] = {{nullptr, 1}, {"0", 0}, {"1", 1}, {"5", 1}, {"abc", 1}};
    // No key, or any value other than 0 or 1, opens on entry 1; "0" opens on entry 0.
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.chiave ? c.chiave : "none");
        QFile::remove(settings.file(QStringLiteral("TORVX.INI")));
        if (c.chiave)
            scrivoIni("RISOLUZIONE", "Risoluzione", QLatin1String(c.chiave));
        // Must run after the key is written and before the dialog opens, because the dialog shows
        // what was read.
        risoluzione.LeggoRisoluzione(settings, false);
        auto d = apro();
        EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("TipoRisol"))->currentIndex(), c.voce);
        // Opening on the setting in force is not a change.
        EXPECT_FALSE(d->modificato());
    }
}

TEST_F(RisoluzTest, SaveWritesTheEntryAndRescalesTheCharts)
{
    risoluzione.LeggoRisoluzione(settings, false);
    auto d = apro();
    EXPECT_FALSE(controllo<QLabel>(*d, QStringLiteral("LabCana_0"))->text().isEmpty());
    // Salva with nothing touched still writes the entry in force ("1") and rescales once.
    controllo<QPushButton>(*d, QStringLiteral("Salva"))->click();
    EXPECT_TRUE(d->chiusa());
    EXPECT_EQ(ini("RISOLUZIONE", "Risoluzione"), QStringLiteral("1"));
    EXPECT_EQ(riscalature, 1);

    // A second dialog, opened after the first has closed, starts from the setting just saved.
    auto e = apro();
    scelgo(*e, 0);
    controllo<QPushButton>(*e, QStringLiteral("Salva"))->click();
    EXPECT_EQ(ini("RISOLUZIONE", "Risoluzione"), QStringLiteral("0"));
    // Saving entry 0 writes "0" and sets Risoluzione10Bit.
    EXPECT_TRUE(risoluzione.Risoluzione10Bit);
    EXPECT_EQ(riscalature, 2);
    EXPECT_TRUE(domande.isEmpty());
}

// RispostaNessuna: the question closed with Esc or its close box, which keeps the dialog and
// its change.
TEST_F(RisoluzTest, LeavingAChangeAsksYesSavesAndRescalesNoLeavesAll)
{
    // Each answer starts from no file and a freshly read setting, with the counters cleared.
    for (const int r : {int(RispostaNo), int(RispostaSi), int(RispostaNessuna)}) {
        SCOPED_TRACE(r);
        QFile::remove(settings.file(QStringLiteral("TORVX.INI")));
        risoluzione.LeggoRisoluzione(settings, false);
        riscalature = 0;
        domande.clear();
        risposta = r;
        auto d = apro();
        scelgo(*d, 0);
        QTest::keyClick(d.get(), Qt::Key_Escape);
        ASSERT_EQ(domande.size(), 1);
        EXPECT_EQ(domande[0], settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_20")));
        // Yes saves, rescales once and closes; No closes and leaves file and setting alone;
        // RispostaNessuna keeps the dialog open, with its change still pending.
        EXPECT_EQ(d->chiusa(), r != RispostaNessuna);
        EXPECT_EQ(risoluzione.Risoluzione10Bit, r == RispostaSi);
        EXPECT_EQ(ini("RISOLUZIONE", "Risoluzione"), r == RispostaSi ? QStringLiteral("0") : QStringLiteral("<none>"));
        EXPECT_EQ(riscalature, r == RispostaSi ? 1 : 0);
        EXPECT_EQ(d->modificato(), r == RispostaNessuna);
    }
}

// ---- Infor -----------------------------------------------------------------------------

TEST_F(DialogTest, AboutBoxShowsTheVersionWithTwoDigitsEach)
{
    InformazioniProgramma info;
    // Major 1 and minor 5 must appear as "01.05", after the LBLVERSION caption and one space.
    info.versioneMaggiore = 1;
    info.versioneMinore = 5;
    info.descrizione = QStringLiteral("descrizione");
    Infor d(settings, info);
    EXPECT_EQ(controllo<QLabel>(d, QStringLiteral("lblVersion"))->text(),
              settings.LeggoTesto(QStringLiteral("Infor"), QStringLiteral("LBLVERSION")) + QStringLiteral(" 01.05"));
    EXPECT_EQ(controllo<QLabel>(d, QStringLiteral("lblDescription"))->text(), QStringLiteral("descrizione"));
    // The title is the CAPTION text without surrounding blanks.
    EXPECT_EQ(d.windowTitle(), settings.LeggoTesto(QStringLiteral("Infor"), QStringLiteral("CAPTION")).trimmed());
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.chiusa());
}

} // namespace
} // namespace torvex
