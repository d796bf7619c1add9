// The main window's commands: menus and toolbar by edition, the enabling procedures and the
// toolbar dispatcher.
#include "AppFixture.h"
#include "support/Dialogs.h"
#include "core/Feedback.h"
#include "core/Helpers.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace torvex;

namespace {

// Indexes the labels, suffix and EditionCase::states arrays: Base is 0, Vxa 1, En 2, so this order
// must match the columns of states.
enum Ed { Base, Vxa, En };

// Each test starts the program through started(), which points "COM1" at nothing, so the program
// runs with no port; ctx and w hold the context and window of the latest start.
struct CommandsTest : test::AppFixture {
    AppContext* ctx = nullptr;
    std::unique_ptr<Torvex> w;

    // Assigning to w destroys any earlier window; tests that start more than once reset w and
    // clear contexts first, so the next start in the folder is not taken for a second instance.
    void start(const QString& edition = {}) { w = started(ctx, edition); }

    // Finds the action by object name among all of the window's descendants; when there is none it
    // adds a non-fatal failure naming it and returns null.
    QAction* item(const QString& name) const
    {
        QAction* a = w->findChild<QAction*>(name);
        EXPECT_TRUE(a) << name.toStdString();
        return a;
    }
    // Visible and enabled, as "11"; hidden and disabled as "00".
    QString state(const QString& name) const
    {
        // Visibility comes first, then enabling: a shown but disabled action reads "10", as the
        // stop button does at start; an absent one reads "missing", so the comparison fails with
        // readable text.
        const QAction* a = item(name);
        return a ? QString("%1%2").arg(int(a->isVisible())).arg(int(a->isEnabled())) : "missing";
    }
    // Captions are read from the "Torvex" section of the language settings, so the expectations
    // hold in either language.
    QString text(const char* key) const { return ctx->settings.LeggoTesto("Torvex", key); }

    // The program started without a port, with its real boxes: the program's own and the
    // system's (silent only for the port's report at start-up).
    AppContext& startedWithItsBoxes()
    {
        // Unlike context(), no substitute is set on messageBox here, so the program's own boxes
        // come up as real modal windows.
        noPort();
        AppContext& c = contexts.emplace_back(folder.path(), QString());
        // Kept so it can be put back once Main has returned.
        const auto boxDiSistema = c.MessaggioDiSistema;
        // Silenced only for the start, when the missing port is reported; the assignment after
        // Main restores the real system box for the test.
        c.MessaggioDiSistema = [](const QString&, const QString&) {};
        c.TerminoProgramma = [this] { ++endings; };
        w = Main(c);
        EXPECT_TRUE(w);
        c.MessaggioDiSistema = boxDiSistema;
        return c;
    }

    // The kinds of box: two notices (OK their one answer) and a question.
    struct Box {
        // Name used in SCOPED_TRACE.
        const char* nome;
        // Shows the box.
        std::function<void()> mostro;
        // True for a notice, false for the question.
        bool avviso;
    };
    // The lambdas hold c by reference; c is an element of the fixture's std::list, whose elements
    // never move, so the reference stays valid while the context is kept.
    static std::vector<Box> tipiDiBox(AppContext& c)
    {
        return {
            {"the program's notice", [&c] { c.messageBox.showNotice("x", PulsantiOK + IconaEsclamazione); }, true},
            {"the system's notice", [&c] { c.MessaggioDiSistema("t", "x"); }, true},
            {"a question", [&c] { c.messageBox.showNotice("x?", PulsantiSiNo + IconaDomanda); }, false},
        };
    }
};

struct EditionCase {
    const char* name;
    // Each entry is two characters, visible then enabled, in Ed order.
    const char* states[3]; // base, VXA, EN
};

// Every menu item and toolbar button not listed here is shown and enabled at start, in every
// edition. The stop button is off since the start's chart reset runs the stop command.
const EditionCase editionRules[] = {
    {"MainMenu_5", {"11", "11", "00"}},   {"Anomalie", {"11", "11", "00"}},
    {"MenuEEPROM_3", {"11", "11", "00"}}, {"EEprom_Setup", {"11", "11", "00"}},
    {"MenuDati_1", {"10", "10", "10"}},   {"Chiudi_File", {"10", "10", "10"}},
    {"MenuPunto_0", {"11", "11", "00"}},  {"MenuPunto_1", {"11", "11", "00"}},
    {"MenuPunto_2", {"11", "11", "00"}},  {"MenuPunto_3", {"11", "11", "00"}},
    {"MenuPunto_6", {"11", "11", "00"}},
    {"MenuPunto_7", {"00", "11", "00"}},  {"MenuPunto_8", {"11", "11", "00"}},
    {"MenuPunto_9", {"00", "11", "11"}},  {"MenuPunto_10", {"00", "11", "00"}},
    {"MenuPunto_11", {"00", "11", "00"}}, {"MenuPunto_12", {"11", "00", "00"}},
    {"MenuImp_2", {"11", "11", "00"}},    {"MenuImp_4", {"00", "11", "11"}},
    {"MenuImp_5", {"11", "11", "00"}},    {"MenuImp_6", {"11", "11", "00"}},
    {"MenuImp_7", {"11", "11", "00"}},    {"MenuImp_8", {"11", "11", "00"}},
    {"MenuImp_9", {"11", "11", "00"}},    {"MenuImp_10", {"00", "11", "00"}},
    {"MenuImp_11", {"00", "11", "00"}},   {"MenuImp_12", {"11", "11", "00"}},
    {"MenuImp_13", {"11", "11", "00"}},   {"MenuImp_14", {"11", "11", "00"}},
    {"MenuImp_15", {"11", "11", "00"}},   {"MenuImp_16", {"11", "11", "00"}},
};

TEST_F(CommandsTest, MenusAndToolbarFollowTheEditionAtStart)
{
    // Padded and mixed-case labels; the title suffixes checked below show they still pick the VXA
    // and EN editions.
    const QString labels[] = {"", " vxa ", "En"};
    for (int ed : {Base, Vxa, En}) {
        SCOPED_TRACE(labels[ed].toStdString());
        start(labels[ed]);
        // The toolbar buttons first, then every action of every listed menu.
        QList<QAction*> every = w->Pulsanti;
        for (const QList<QAction*>* menu :
             {&w->MainMenu, &w->MenuDati, &w->MenuEEPROM, &w->MenuProg, &w->MenuFlash, &w->MenuPunto, &w->MenuAutoA,
              &w->MenuAutoA1, &w->MenuStorico, &w->MenuUtil, &w->MenuSEE, &w->MenuREE, &w->MenuSD, &w->MenuRD,
              &w->MenuSM, &w->MenuRM, &w->MenuConf, &w->MenuImp})
            every += *menu;
        int checked = 0;
        for (const QAction* a : every) {
            // Only toolbar separators have no object name here.
            if (a->objectName().isEmpty())
                continue; // a toolbar separator
            QString expected = "11";
            // Anything unlisted must read "11"; names in editionRules are unique, so at most one
            // entry matches.
            for (const EditionCase& c : editionRules) {
                if (a->objectName() == c.name)
                    expected = c.states[ed];
            }
            EXPECT_EQ(state(a->objectName()), expected) << a->objectName().toStdString();
            ++checked;
        }
        // The terms add up to 105 named actions; adding or removing a command in any of these
        // lists changes this count.
        EXPECT_EQ(checked, 14 + 11 + 3 + 5 + 2 + 5 + 15 + 3 + 2 + 1 + 10 + 6 * 2 + 5 + 17);
        // A null icon yields a null pixmap, whose size is not 32 by 32, so this fails for any
        // button whose picture was not found.
        for (const QAction* b : w->Pulsanti) // the pictures built into the program are found
            EXPECT_TRUE(b->objectName().isEmpty() || b->icon().pixmap(32, 32).size() == QSize(32, 32))
                << b->objectName().toStdString();
        // Indexed by Ed, like labels.
        const QString suffix[] = {"", " (VXA)", " (DIESEL)"};
        EXPECT_EQ(w->windowTitle(), text("CAPTION") + suffix[ed]);
        // The EN edition takes this item's caption from its own key.
        EXPECT_EQ(item("MenuImp_4")->text(), ed == En ? text("MENUIMPEN.4") : text("MENUIMP.4"));
        w.reset();
        contexts.clear(); // the next start in the same folder is not a second instance
    }
}

TEST_F(CommandsTest, AnUnknownEditionLabelIsTheBaseEdition)
{
    // An unrecognised label turns on neither edition flag, and MenuPunto_12, shown only in the
    // base edition by the table above, stays shown and enabled.
    start("VXA2");
    EXPECT_FALSE(ctx->edition.VersioneVXA);
    EXPECT_FALSE(ctx->edition.VersioneEN);
    EXPECT_EQ(state("MenuPunto_12"), "11");
}

TEST_F(CommandsTest, CaptionsAndTooltipsComeFromTheLanguageFile)
{
    start();
    EXPECT_EQ(item("MainMenu_0")->text(), text("MAIN.0"));
    EXPECT_EQ(item("MenuConf_4")->text(), text("MENUCONF.4"));
    // Apart from that one item, each caption named here must equal its language-file key.
    EXPECT_EQ(item("MenuStorico_0")->text(), "&Autoadattativita'"); // keeps its built-in caption
    // A tooltip is the menu caption and the item caption, each trimmed, joined by " - " with
    // ampersands removed.
    EXPECT_EQ(item("Apri_File")->toolTip(),
              TolgoAmpersand(text("MAIN.0").trimmed() + " - " + text("MENUDATI.0").trimmed()));
    EXPECT_FALSE(item("Apri_File")->toolTip().contains('&'));
    EXPECT_EQ(item("Esci")->toolTip(), TolgoAmpersand(text("MAIN.9")));
    EXPECT_EQ(Torvex::DidascaliaMenu(item("MainMenu_7"), item("MenuUtil_4")),
              TolgoAmpersand(text("MAIN.7") + " - " + text("MENUUTIL.4")));
    // Entries of a menu that are separators become real separator actions.
    EXPECT_TRUE(item("MenuPunto_5")->isSeparator());
    EXPECT_TRUE(item("MenuPunto_5")->text().isEmpty()); // a bare line, no "-" beside it
}

TEST_F(CommandsTest, CommandsOffLeaveOnlyTheFirmwareMenuTheProgramButtonAndExit)
{
    for (int ed : {Base, Vxa, En}) {
        const QString labels[] = {"", "VXA", "EN"};
        SCOPED_TRACE(labels[ed].toStdString());
        start(labels[ed]);
        // With commands off, only the top menu at index 2 stays enabled.
        w->AbilitoComandi(false);
        for (int i = 0; i < w->MainMenu.size(); ++i)
            EXPECT_EQ(w->MainMenu[i]->isEnabled(), i == 2) << i;
        for (QAction* b : w->Pulsanti) {
            if (!b->isSeparator()) {
                EXPECT_EQ(b->isEnabled(), b->objectName() == "Programma" || b->objectName() == "Esci")
                    << b->objectName().toStdString();
            }
        }
        // Enabled whatever the state (a hidden action always reads as disabled).
        EXPECT_EQ(item("MenuEEPROM_3")->isEnabled(), ed != En);
        // The set-up items follow the edition whatever the state.
        EXPECT_EQ(state("MenuImp_2"), ed == En ? "00" : "11");
        EXPECT_EQ(state("MenuImp_4"), ed == Base ? "00" : "11");
        EXPECT_EQ(state("MenuImp_12"), ed == En ? "00" : "11");
        EXPECT_EQ(state("MenuImp_16"), ed == En ? "00" : "11");
        // Turning them back on re-enables Exit, and MenuImp_11 follows the VXA edition alone.
        w->AbilitoComandi(true);
        EXPECT_TRUE(item("MainMenu_9")->isEnabled());
        EXPECT_EQ(state("MenuImp_11"), ed == Vxa ? "11" : "00");
        // Reset and clear as in the first test, before the next edition starts in the same folder.
        w.reset();
        contexts.clear();
    }
}

TEST_F(CommandsTest, TheRecordingDecidesWhichOfStartAndStopIsOffered)
{
    start();
    bool recording = false;
    // AbilitoComandi asks this hook each time, so changing recording between calls is enough.
    ctx->modules.RegistrazioneInCorso = [&] { return recording; };
    const struct {
        bool recording;
        bool stato;
        bool start;
        bool stop;
    } cases[] = {{false, true, true, false}, {true, true, false, true}, {false, false, false, false},
                 {true, false, false, false}};
    // With commands on, the recording picks start or stop; with commands off, both are off
    // whatever the recording.
    for (const auto& c : cases) {
        recording = c.recording;
        w->AbilitoComandi(c.stato);
        EXPECT_EQ(item("Apri_File")->isEnabled(), c.start);
        EXPECT_EQ(item("MenuDati_0")->isEnabled(), c.start);
        EXPECT_EQ(item("Chiudi_File")->isEnabled(), c.stop);
        EXPECT_EQ(item("MenuDati_1")->isEnabled(), c.stop);
    }
}

TEST_F(CommandsTest, TheReducedSetOffersOnlyWhatAnUnprogrammedUnitAllows)
{
    start();
    // The reduced set leaves out the top menus at indexes 3, 5 and 10.
    w->AbilitoComandiRidotti();
    for (int i = 0; i < w->MainMenu.size(); ++i)
        EXPECT_EQ(w->MainMenu[i]->isEnabled(), i != 3 && i != 5 && i != 10) << i;
    const QStringList on{"Programma", "EEprom_Prog", "OffLine", "Impostazioni", "Utilita", "Configurazione", "Esci"};
    for (QAction* b : w->Pulsanti) {
        if (!b->isSeparator()) {
            EXPECT_EQ(b->isEnabled(), on.contains(b->objectName())) << b->objectName().toStdString();
        }
    }
    // Start and stop off, the third data item on: "001".
    EXPECT_EQ(QString("%1%2%3").arg(int(item("MenuDati_0")->isEnabled())).arg(int(item("MenuDati_1")->isEnabled()))
                  .arg(int(item("MenuDati_2")->isEnabled())),
              "001");
    // In the EEPROM menu only the items at indexes 1 to 3 are on.
    for (int i = 0; i < w->MenuEEPROM.size(); ++i)
        EXPECT_EQ(w->MenuEEPROM[i]->isEnabled(), i >= 1 && i <= 3) << i;
    for (int i = 0; i < w->MenuImp.size(); ++i) {
        if (!w->MenuImp[i]->isSeparator()) {
            // Of the set-up menu only the item at index 16 is on.
            EXPECT_EQ(w->MenuImp[i]->isEnabled(), i == 16) << i;
        }
    }
}

TEST_F(CommandsTest, AnUnprogrammedUnitInTheEnEditionGetsProgrammingFirmwareUtilitiesAndSettingsOnly)
{
    start("EN");
    // The EN set is applied on top of everything turned off, adding menus 1, 7, 8 and 9 to the
    // firmware menu at 2.
    w->AbilitoComandi(false);
    w->AbilitoComandiEN();
    for (int i = 0; i < w->MainMenu.size(); ++i)
        EXPECT_EQ(w->MainMenu[i]->isEnabled(), i == 1 || i == 2 || i == 7 || i == 8 || i == 9) << i;
    for (int i = 0; i < w->MenuEEPROM.size(); ++i)
        EXPECT_EQ(w->MenuEEPROM[i]->isEnabled(), i == 1) << i;
    const QStringList on{"EEprom_Prog", "Programma", "Utilita", "Configurazione", "Esci"};
    for (QAction* b : w->Pulsanti) {
        if (!b->isSeparator()) {
            EXPECT_EQ(b->isEnabled(), on.contains(b->objectName())) << b->objectName().toStdString();
        }
    }
}

TEST_F(CommandsTest, DuringACalibrationRunOnlyExitActs)
{
    start();
    QStringList opened;
    // Each window opener is replaced by one that records its key, so any window the dispatcher
    // opened would show up in opened.
    for (const char* k : {"APRI_FILE", "EEPROM_FILE", "OFFLINE", "EEPROM_SETUP", "ANOMALIE"})
        w->FinestreComandi[k] = [&opened, k](const QString&) { opened << k; };
    int stops = 0;
    ctx->modules.FineRegistrazione = [&] { ++stops; };
    // A unit read, with acquisition mode 2 as the calibration run.
    ctx->unit.TipoEEPROM = 0;
    ctx->linkState.ModoAcquisizione = 2;
    // Set so the check below can show the stop command did not rewrite the status text.
    w->VisReg->setText("recording");
    // Every button but Exit is pressed; none may open a window, stop a recording, show a box or
    // end the program.
    for (QAction* b : w->Pulsanti) {
        if (!b->isSeparator() && b->objectName() != "Esci")
            w->MenuPrincipale_ButtonClick(b->objectName());
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(w->VisReg->text(), "recording");
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(endings, 0);
    // Exit still acts during the run.
    w->MenuPrincipale_ButtonClick("Esci");
    EXPECT_EQ(endings, 1);
}

TEST_F(CommandsTest, ToolbarKeysOpenTheirWindowsWithTheButtonCaption)
{
    start();
    QStringList opened;
    for (const char* k : {"APRI_FILE", "EEPROM_FILE", "OFFLINE", "EEPROM_SETUP", "ANOMALIE"})
        w->FinestreComandi[k] = [&opened, k](const QString& caption) { opened << QString(k) + "|" + caption; };
    ctx->unit.TipoEEPROM = 0;
    // The keys differ in case from the button names, so the dispatcher must match them regardless
    // of case.
    for (const char* key : {"apri_file", "EEprom_File", "OFFLINE", "EEprom_Setup", "Anomalie"})
        w->MenuPrincipale_ButtonClick(key);
    ASSERT_EQ(opened.size(), 5);
    // opened follows the key order, so index 1 is the EEPROM file window; it gets the button's
    // tooltip with ampersands removed.
    EXPECT_EQ(opened[1], "EEPROM_FILE|" + TolgoAmpersand(item("EEprom_File")->toolTip()));
    EXPECT_FALSE(opened[0].contains('&'));
}

// A window that fails while it opens is skipped and the program goes on, whether the installer
// pressed its toolbar button or its menu item: an error let out into the event loop ends the
// program.
TEST_F(CommandsTest, AWindowFailingToOpenFromTheToolbarLeavesTheProgramGoingAsFromTheMenus)
{
    start();
    QStringList tried;
    for (const char* k : {"APRI_FILE", "EEPROM_FILE", "OFFLINE", "EEPROM_SETUP", "ANOMALIE"})
        w->FinestreComandi[k] = [&tried, k](const QString&) {
            tried << k;
            throw std::runtime_error("window not built");
        };
    ctx->unit.TipoEEPROM = 0;
    // Five toolbar buttons and five menu items that open these windows.
    for (const char* name : {"Apri_File", "EEprom_File", "OffLine", "EEprom_Setup", "Anomalie", "MenuDati_0",
                             "MenuEEPROM_0", "MenuEEPROM_3", "MenuEEPROM_4", "MainMenu_5"}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(item(name)->trigger());
    }
    // Ten attempts prove each trigger reached its opener rather than stopping early.
    EXPECT_EQ(tried.size(), 10) << tried.join(' ').toStdString();
}

TEST_F(CommandsTest, RefusalsShowTheirBoxesWithOrWithoutABeep)
{
    start();
    int windows = 0;
    w->FinestreComandi["EEPROM_FILE"] = [&](const QString&) { ++windows; };
    w->FinestreComandi["EEPROM_SETUP"] = [&](const QString&) { ++windows; };
    const QString title = ctx->settings.LeggoTesto("ERRORI", "TITOLO_2");
    {
        ScopedBeepCounter beeps;
        // Old firmware refuses the EEPROM file window with a box and no beep.
        ctx->linkState.FirmwareVecchio = true;
        w->MenuPrincipale_ButtonClick("EEprom_File");
        EXPECT_EQ(beeps.count(), 0);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], "48|" + title + "|" + ctx->settings.LeggoTesto("ERRORI", "ERRORE_23"));
    }
    {
        ScopedBeepCounter beeps;
        ctx->unit.TipoEEPROM = -1; // no unit read yet
        w->MenuPrincipale_ButtonClick("EEprom_Setup");
        EXPECT_EQ(beeps.count(), 1);
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[1], "64|" + title + "|" + text("SEGNALAZIONE_1"));
    }
    // Neither refusal opened its window.
    EXPECT_EQ(windows, 0);
    // Guards the comparison above: with an empty text the expected box would prove little.
    EXPECT_FALSE(text("SEGNALAZIONE_1").isEmpty());
}

TEST_F(CommandsTest, StopWithNoRecordingStillSwitchesTheStatesAndTheStatusText)
{
    start();
    int stops = 0;
    ctx->modules.FineRegistrazione = [&] { ++stops; };
    // Status, start and stop set as during a recording, so the stop must switch each back.
    w->VisReg->setText(text("STATOPROG.1"));
    item("Apri_File")->setEnabled(false);
    item("MenuDati_1")->setEnabled(true);
    w->MenuPrincipale_ButtonClick("Chiudi_File");
    EXPECT_EQ(w->VisReg->text(), text("STATOPROG.0"));
    EXPECT_TRUE(item("Apri_File")->isEnabled());
    EXPECT_TRUE(item("MenuDati_0")->isEnabled());
    EXPECT_FALSE(item("Chiudi_File")->isEnabled());
    EXPECT_FALSE(item("MenuDati_1")->isEnabled());
    // The stop hook runs even though no recording was going.
    EXPECT_EQ(stops, 1);
}

TEST_F(CommandsTest, MenuButtonsPopUpTheirMenuAtTheButton)
{
    start();
    const struct {
        const char* key;
        const char* menu;
    } cases[] = {{"Programma", "MainMenu_2"},    {"Messa_Punto", "MainMenu_3"}, {"Impostazioni", "MainMenu_4"},
                 {"Storico", "MainMenu_6"},      {"Utilita", "MainMenu_7"},     {"Configurazione", "MainMenu_8"},
                 {"EEprom_Prog", "MenuEEPROM_1"}};
    for (const auto& c : cases) {
        // The submenu that the top menu item carries.
        QMenu* menu = item(c.menu)->menu();
        ASSERT_TRUE(menu) << c.menu;
        w->MenuPrincipale_ButtonClick(c.key);
        EXPECT_TRUE(menu->isVisible()) << c.key;
        // Closed so the next case starts with no menu open.
        menu->close();
    }
}

// Alt with a letter opens or runs the one item of that letter: two items of a menu sharing
// it make Alt+letter reach the second one at the second press (the Italian exit after the
// EEPROM menu ended the program).
struct AcceleratorCase {
    const char* language;
    const char* edition;
};
class Accelerators : public CommandsTest, public ::testing::WithParamInterface<AcceleratorCase> {};

TEST_P(Accelerators, NoTwoItemsOfAMenuShareALetter)
{
    // The language is chosen through the settings file before the start; the assertion checks it
    // was read.
    folder.write("TORVX.INI", QByteArray("[IMPOSTAZIONI]\r\nLingua=") + GetParam().language + "\r\n");
    start(GetParam().edition);
    ASSERT_EQ(ctx->settings.NomeLingua, GetParam().language);
    // Returns the upper-case letter after the first single "&": "Save && E&xit" skips "&&" and
    // gives 'X'; the bound i + 1 < size ignores a trailing "&".
    auto letter = [](const QString& caption) {
        for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
            if (caption[i] != u'&')
                continue;
            if (caption[i + 1] != u'&')
                return caption[i + 1].toUpper();
            ++i; // "&&" is a plain "&"
        }
        return QChar();
    };
    // Every menu level: the menu bar and each menu the window owns.
    QList<QWidget*> levels{w->menuBar()};
    for (QMenu* m : w->findChildren<QMenu*>())
        levels << m;
    for (QWidget* level : levels) {
        QMap<QChar, QString> seen;
        for (QAction* a : level->actions()) {
            const QChar c = letter(a->text());
            // Hidden items cannot be reached by Alt, so they may share a letter.
            if (a->isSeparator() || !a->isVisible() || c.isNull())
                continue;
            EXPECT_FALSE(seen.contains(c)) << "\"" << a->text().toStdString() << "\" and \""
                                           << seen.value(c).toStdString() << "\" share Alt+" << QString(c).toStdString();
            seen[c] = a->text();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndEditions, Accelerators,
                         ::testing::Values(AcceleratorCase{"INGLESE", ""}, AcceleratorCase{"INGLESE", "VXA"},
                                           AcceleratorCase{"INGLESE", "EN"}, AcceleratorCase{"ITALIANO", ""},
                                           AcceleratorCase{"ITALIANO", "VXA"}, AcceleratorCase{"ITALIANO", "EN"}),
                         [](const auto& info) {
                             // Test names join the language and the edition, with "Base" for the
                             // empty label.
                             return std::string(info.param.language) + (info.param.edition[0] ? info.param.edition : "Base");
                         });

// Every dialog is wide enough for its title (menu captions joined, in either language):
// the window system would cut it beside the title bar's icon and buttons.
class DialogWidths : public CommandsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DialogWidths, EachDialogShowsItsWholeTitle)
{
    folder.write("TORVX.INI", QByteArray("[IMPOSTAZIONI]\r\nLingua=") + GetParam() + "\r\n");
    start("VXA");
    ASSERT_EQ(ctx->settings.NomeLingua, GetParam());
    // Seven dialogs: four configuration items, one top menu item, the open-file button and the
    // hidden service key on the charts.
    const std::function<void()> openers[] = {
        [&] { item("MenuConf_0")->trigger(); },
        [&] { item("MenuConf_1")->trigger(); },
        [&] { item("MenuConf_2")->trigger(); },
        [&] { item("MenuConf_4")->trigger(); },
        [&] { item("MainMenu_10")->trigger(); },
        [&] { w->MenuPrincipale_ButtonClick("Apri_File"); },
        [&] { QTest::keyClick(w->Grafici(), Qt::Key_M, Qt::ControlModifier | Qt::AltModifier); },
    };
    QStringList seen;
    for (const auto& open : openers) {
        // The handler runs on the next modal dialog, measures it, then closes it so open()
        // returns.
        test::onNextModal([&](QWidget* dialog) {
            QFont bold = dialog->font();
            bold.setBold(true);
            const int title = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle());
            // 100 pixels are left beside the bold title for the title bar's icon and buttons.
            EXPECT_GE(dialog->width(), title + 100) << dialog->objectName().toStdString() << ": \""
                                                    << dialog->windowTitle().toStdString() << "\"";
            seen << dialog->objectName();
            dialog->close();
        });
        open();
    }
    // Seven names prove every opener brought up its dialog.
    EXPECT_EQ(seen.size(), 7) << seen.join(' ').toStdString();
}

// The program closes its working windows on a lost link and on a new connection. A box that
// only tells the installer something (the warning of a write cut short, the port gone) must
// outlive that, or it is gone before it was read; a question still goes with its window.
TEST_F(CommandsTest, ANoticeOutlivesTheClosingOfTheWorkingWindowsAndAQuestionDoesNot)
{
    AppContext& c = startedWithItsBoxes();
    ASSERT_TRUE(w);
    for (const Box& caso : tipiDiBox(c)) {
        SCOPED_TRACE(caso.nome);
        bool aperta = false;
        test::onNextModal([&](QWidget* m) {
            // A QPointer turns null if the box is deleted, so a box destroyed by the closing reads
            // as not open.
            QPointer<QWidget> box = m;
            w->ChiudoFinestre();
            // Lets any deferred closing or deletion happen before the box is checked.
            QCoreApplication::processEvents();
            aperta = box && box->isVisible();
            if (aperta)
                box->close();
        });
        caso.mostro();
        // The notices must survive ChiudoFinestre; the question must go with it.
        EXPECT_EQ(aperta, caso.avviso);
    }
}

// A notice raised while the link handles a reply, a live frame or a time-out comes up once that
// step has returned: open inside it, it would hold the link's tick, and no reply or live frame
// would be handled until the installer pressed OK. A question, whose answer its caller waits
// for, comes up at once.
TEST_F(CommandsTest, ANoticeRaisedInsideALinkStepComesUpOnceTheStepHasReturned)
{
    AppContext& c = startedWithItsBoxes();
    ASSERT_TRUE(w);
    bool nelPasso = false;
    // The box asks this hook whether it is being shown from inside a link step.
    c.messageBox.insideLinkStep = [&nelPasso] { return nelPasso; };
    for (const Box& caso : tipiDiBox(c)) {
        SCOPED_TRACE(caso.nome);
        bool mostrata = false;
        bool nelPassoQuandoMostrata = false;
        test::onNextModal([&](QWidget* m) {
            mostrata = true;
            nelPassoQuandoMostrata = nelPasso;
            m->close();
        });
        // The flag is raised only while the box is asked for, as inside a step.
        nelPasso = true;
        caso.mostro();
        nelPasso = false;
        // A deferred notice comes up only after the flag is cleared, so this waits for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return mostrata; }, 5000));
        // A question shows while the flag is still set; a notice only after it is cleared.
        EXPECT_EQ(nelPassoQuandoMostrata, !caso.avviso);
    }
}

// Both languages, since captions and titles differ in length.
INSTANTIATE_TEST_SUITE_P(Languages, DialogWidths, ::testing::Values("INGLESE", "ITALIANO"));

} // namespace
