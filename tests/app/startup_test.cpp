// Start-up in a program folder, the second-instance refusal, shutdown, and the reset after
// a lost link.
#include "app/AppContext.h"
#include "app/Torvex.h"
#include "archive/CopieArchivio.h"
#include "core/Feedback.h"
#include "core/Profile.h"
#include "firmware/ArchivioS19.h"
#include "firmware/FinestreS19.h"
#include "firmware/SoftwareDb.h"
#include "AppFixture.h"
#include "support/EventLoop.h"
#include "support/SilentShare.h"
#include "support/SimulatedUnit.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace torvex;

namespace {

struct StartupTest : test::AppFixture {
    QStringList filesInFolder() const
    {
        QStringList files;
        QDirIterator it(folder.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(folder.path().size() + 1);
        files.sort();
        return files;
    }

    static QStringList tableObjects(const QString& path)
    {
        ArchiveConnection c(path);
        if (!c.open())
            return {};
        QSqlQuery q(c.db());
        q.exec("SELECT type || ' ' || name || CASE WHEN sql LIKE 'CREATE UNIQUE %' THEN ' unique' ELSE '' END "
               "FROM sqlite_master ORDER BY name");
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
};

TEST_F(StartupTest, FirstStartCreatesExactlyItsFilesAndRunsWithoutAPort)
{
    noPort();
    AppContext& ctx = context();
    const std::unique_ptr<Torvex> w = Main(ctx);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());

    EXPECT_EQ(filesInFolder(), QStringList({"ARCHIVI/ARCHDATI.MDB", "ARCHIVI/ARCHIVIO.MDB", "COM1", "CONFIG.INI",
                                            "INGLESE.LNG", "ITALIANO.LNG", "SOFTWARE/SOFTWARE.MDB", "TORVX.INI",
                                            "TORVX.LCK"}));
    EXPECT_EQ(tableObjects(folder.file("ARCHIVI/ARCHIVIO.MDB")),
              QStringList({"table EEPROM", "index PER_FILE unique", "index PER_MARCAMOD"}));
    EXPECT_EQ(tableObjects(folder.file("ARCHIVI/ARCHDATI.MDB")),
              QStringList({"table DATI", "index PER_FILE unique", "index PER_MARCAMOD"}));
    EXPECT_EQ(tableObjects(folder.file("SOFTWARE/SOFTWARE.MDB")),
              QStringList({"index PER_NOME unique", "table S19"}));

    // The settings file: the four charts in the order 1, 3, 2, 4, then the schemes folder.
    const QString ini = QString::fromUtf8(folder.read("TORVX.INI")).remove('\r');
    EXPECT_EQ(ini, "[GRAFICI]\nGrafico_1=0\nGrafico_3=1\nGrafico_2=2\nGrafico_4=4\n[SCHEMI]\nDirectory=\n");
    const QString config = QString::fromUtf8(folder.read("CONFIG.INI")).remove('\r');
    EXPECT_EQ(config, "[SERIALE]\nCOM=COM1\nBAUD_RATE=38400\nPARITA=Nessuna\nBIT_DATI=8\nBIT_STOP=1\n");

    // The port's failure was reported in the system box and the start went on.
    ASSERT_EQ(systemMessages.size(), 1);
    EXPECT_EQ(systemMessages[0], ctx.settings.LeggoTesto("ERRORI", "TITOLO_1") + "|" +
                                     ctx.settings.LeggoTesto("ERRORI", "ERRORE_2"));
    EXPECT_FALSE(ctx.link.portaAperta());
    EXPECT_EQ(endings, 0);

    EXPECT_TRUE(w->Elaborazione.isActive());
    EXPECT_EQ(w->Elaborazione.interval(), 100);
    EXPECT_FALSE(ctx.link.TimeOutDati.isActive());
    EXPECT_FALSE(ctx.link.TimeOutComandi.isActive());
    const auto* visReg = w->findChild<QLabel*>("VisReg");
    ASSERT_TRUE(visReg);
    EXPECT_FALSE(visReg->text().isEmpty());
    EXPECT_EQ(visReg->text(), ctx.settings.LeggoTesto("Torvex", "STATOPROG.0"));
    EXPECT_EQ(w->windowTitle(), ctx.settings.LeggoTesto("Torvex", "CAPTION"));

    // The graph window is open inside the main window.
    QWidget* grafici = w->findChild<QWidget*>("Grafici");
    ASSERT_TRUE(grafici);
    EXPECT_TRUE(grafici->isVisible());
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(grafici->parentWidget()));
    // Within the screen's free area, whatever its size: the status bar and the lower charts in reach.
    EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()));

    EXPECT_TRUE(ctx.linkState.AttesaRiconnessione);
    EXPECT_EQ(ctx.unit.TipoEEPROM, -1);
    EXPECT_EQ(ctx.Tarature.MAP[0].Dato, -1);

    if (const QByteArray shot = qgetenv("TORVEX_SCREENSHOT"); !shot.isEmpty())
        w->grab().save(QString::fromLocal8Bit(shot));
}

// With no port open nothing the installer starts can reach the unit: he must hear of the port
// again, at once, rather than wait for the unit's "no answer" and go and check the cable.
TEST_F(StartupTest, AnOperationStartedWithoutAPortEndsAtOnceAndBlamesThePort)
{
    AppContext* c = nullptr;
    const std::unique_ptr<Torvex> w = started(c);
    ASSERT_TRUE(w);
    AppContext& ctx = *c;
    const QString portaChiusa = ctx.settings.LeggoTesto("ERRORI", "TITOLO_1") + "|" +
                                ctx.settings.LeggoTesto("ERRORI", "ERRORE_2");
    ASSERT_EQ(systemMessages, QStringList{portaChiusa});
    {
        ArchiveConnection db(folder.file("SOFTWARE/SOFTWARE.MDB"));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(TabellaS19(db).salvo({"Nuovo", "01.04", ""}));
    }
    folder.write("SOFTWARE/FILES19/NUOVO.S19", "S00600004844521B\r\nS1058000010277\r\nS9030000FC\r\n");

    ProgFlash f(ctx.settings, ctx.link, ctx.messageBox, ctx.MessaggioDiSistema, w.get());
    ASSERT_EQ(f.ElencoEsi()->count(), 1);
    f.ElencoEsi()->item(0)->setSelected(true);
    f.Salva()->click();
    // Sooner than the unit's 5 s reply time-out, with room for a loaded machine.
    EXPECT_TRUE(test::processUntil([&] { return f.isEnabled() && ctx.link.OperazioneInCorso == -1; }, [] {}, 4500));
    EXPECT_EQ(systemMessages, QStringList({portaChiusa, portaChiusa}));
    // The window blames the port too, not the unit, and is ready for another try.
    EXPECT_EQ(f.Segnalazione()->text(), ctx.settings.LeggoTesto("ProgFlash", "SEGNALAZIONE_13"));
    EXPECT_TRUE(f.Salva()->isEnabled());
}

TEST_F(StartupTest, AnOpenPortStartsQuietlyAndNothingIsSent)
{
    test::SimulatedUnit unit;
    ASSERT_TRUE(unit.isOpen());
    ASSERT_TRUE(unit.linkAs(folder.file("COM1")));
    AppContext& ctx = context();
    const std::unique_ptr<Torvex> w = Main(ctx);
    ASSERT_TRUE(w);
    EXPECT_TRUE(ctx.link.portaAperta());
    EXPECT_TRUE(systemMessages.isEmpty());
    QTest::qWait(50);
    EXPECT_TRUE(unit.received().isEmpty());
}

TEST_F(StartupTest, DeletesOnlyTheStaleWorkFiles)
{
    noPort();
    for (const char* f : {"FILEEEPROM.DAT", "FILEEEINT.APP", "FILEEEEXT.APP", "FILEEE1.APP", "APPI.QVN",
                          "fileeeint.app", "FileEEExt.APP"})
        folder.write(f, "old");
    const std::unique_ptr<Torvex> w = Main(context());
    ASSERT_TRUE(w);
    EXPECT_FALSE(folder.exists("FILEEEPROM.DAT"));
    EXPECT_FALSE(folder.exists("FILEEEINT.APP"));
    EXPECT_FALSE(folder.exists("FILEEEEXT.APP"));
    // In any letter case: the start-up read would find these once the others are gone.
    EXPECT_FALSE(folder.exists("fileeeint.app"));
    EXPECT_FALSE(folder.exists("FileEEExt.APP"));
    EXPECT_TRUE(folder.exists("FILEEE1.APP"));
    EXPECT_TRUE(folder.exists("APPI.QVN"));
}

// The program folder copied over from a file system that ignores case, its names in other
// letter cases: the program reads its language and settings files and opens its archives as
// they are, and starts no empty twin beside any of them.
TEST_F(StartupTest, AFolderInOtherLetterCasesIsUsedAsItIs)
{
    noPort();
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    ASSERT_TRUE(AproArchivioDati(folder.path(), "ARCHDATI.MDB"));
    ASSERT_TRUE(CreoArchivioS19(folder.path(), "SOFTWARE.MDB"));
    QDir d(folder.path());
    const QStringList rinomine = {"ARCHIVI/ARCHIVIO.MDB", "ARCHIVI/Archivio.mdb", "ARCHIVI/ARCHDATI.MDB",
                                  "ARCHIVI/archdati.mdb", "ARCHIVI", "Archivi", "SOFTWARE/SOFTWARE.MDB",
                                  "SOFTWARE/Software.mdb", "SOFTWARE", "software", "INGLESE.LNG", "Inglese.lng"};
    for (qsizetype i = 0; i < rinomine.size(); i += 2)
        ASSERT_TRUE(d.rename(rinomine[i], rinomine[i + 1])) << rinomine[i].toStdString();
    ASSERT_TRUE(d.remove("ITALIANO.LNG"));
    const QByteArray ini = "[IMPOSTAZIONI]\r\nLingua=INGLESE\r\n[GRAFICI]\r\nGrafico_1=0\r\n";
    folder.write("torvx.ini", ini);
    const QByteArray config = "[SERIALE]\r\nCOM=COM1\r\nBAUD_RATE=19200\r\n";
    folder.write("config.ini", config);

    AppContext& ctx = context();
    const std::unique_ptr<Torvex> w = Main(ctx);
    ASSERT_TRUE(w);
    EXPECT_EQ(filesInFolder(), QStringList({"Archivi/Archivio.mdb", "Archivi/archdati.mdb", "COM1", "Inglese.lng",
                                            "TORVX.LCK", "config.ini", "software/Software.mdb", "torvx.ini"}));
    EXPECT_EQ(folder.read("torvx.ini"), ini);
    EXPECT_EQ(folder.read("config.ini"), config);
    EXPECT_EQ(ctx.settings.NomeLingua, "Inglese");
    EXPECT_FALSE(w->windowTitle().isEmpty());
    EXPECT_EQ(w->windowTitle(), ctx.settings.LeggoTesto("Torvex", "CAPTION"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(StartupTest, AnArchiveFromAnotherProgramIsKeptAsideAndTheUserIsTold)
{
    noPort();
    const QByteArray old("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    folder.write("ARCHIVI/ARCHDATI.MDB", old);
    AppContext& ctx = context();
    const std::unique_ptr<Torvex> w = Main(ctx);
    ASSERT_TRUE(w);
    EXPECT_EQ(folder.read("ARCHIVI/ARCHDATI.MDB.OLD"), old);
    EXPECT_EQ(tableObjects(folder.file("ARCHIVI/ARCHDATI.MDB")),
              QStringList({"table DATI", "index PER_FILE unique", "index PER_MARCAMOD"}));
    ASSERT_EQ(boxes.size(), 1);
    QString told = ctx.settings.LeggoTesto("Torvex", "ARCHIVIO_SPOSTATO");
    told.replace("%1", folder.file("ARCHIVI/ARCHDATI.MDB")).replace("%2", folder.file("ARCHIVI/ARCHDATI.MDB.OLD"));
    EXPECT_EQ(boxes[0], "48|" + ctx.settings.LeggoTesto("ERRORI", "TITOLO_2") + "|" + told);
}

// A firmware update and a card restore the program was ended in the middle of (after each one's
// note, before its file took the old one's place) are finished by the next start before any
// window shows the entry or the card; the restore's working copies of the backup go.
TEST_F(StartupTest, AnUpdateAndARestoreEndedHalfwayAreFinishedByTheNextStart)
{
    noPort();
    ASSERT_TRUE(CreoArchivioS19(folder.path(), "SOFTWARE.MDB"));
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    const VoceS19 voce{"FW2", "02.00", "new"};
    SchedaVeicolo scheda;
    scheda.MARCA = "Fiat";
    scheda.MODELLO = "Punto";
    scheda.FILE = "A1";
    scheda.NOTE = "restored";
    folder.write("SOFTWARE/FILES19/FW2.S19", "firmware 01.02");
    folder.write("ARCHIVI/EEPROM/Fiat/Punto/A1.QVN", "image A1");
    folder.write("stick/FW2.S19", "firmware 02.00");
    folder.write("stick/A1.QVN", "image restored");
    // The working copies of a backup's databases a restore killed before its clean-up left.
    folder.write("DBEEPROM.MDB", "working copy");
    folder.write("DBDATI.MDB-journal", "working copy's journal");
    EsitoCopia esito;
    const QString firmware = CopioAccanto(folder.file("stick/FW2.S19"), folder.file("SOFTWARE/FILES19/FW2.S19"), esito);
    ASSERT_TRUE(esito.ok);
    const QString immagine = CopioAccanto(folder.file("stick/A1.QVN"), folder.file("ARCHIVI/EEPROM/Fiat/Punto/A1.QVN"), esito);
    ASSERT_TRUE(esito.ok);
    ASSERT_TRUE(ScrivoNotaAggiornamentoS19(folder.path(), voce, firmware));
    ASSERT_TRUE(ScrivoNotaRipristino(folder.path(), TabellaEEPROM, scheda, immagine));
    {
        ArchiveConnection c(folder.file("SOFTWARE/SOFTWARE.MDB"));
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(TabellaS19(c).salvo(voce));
    }

    std::unique_ptr<Torvex> w = Main(context());
    ASSERT_TRUE(w);
    EXPECT_EQ(folder.read("SOFTWARE/FILES19/FW2.S19"), "firmware 02.00");
    EXPECT_EQ(folder.read("ARCHIVI/EEPROM/Fiat/Punto/A1.QVN"), "image restored");
    EXPECT_FALSE(folder.exists("SOFTWARE/S19.AGG"));
    EXPECT_FALSE(folder.exists("ARCHIVI/ARCHIVIO.RIP"));
    for (const char* copia : {"DBEEPROM.MDB", "DBDATI.MDB-journal"})
        EXPECT_FALSE(folder.exists(copia)) << copia;
    w.reset();
    contexts.clear();
    ArchiveConnection c(folder.file("ARCHIVI/ARCHIVIO.MDB"));
    ASSERT_TRUE(c.open());
    const auto restored = TabellaSchede(c, TabellaEEPROM).cerco("Fiat", "Punto", "A1");
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->NOTE, "restored");
}

// What a backup, a restore or a settings write killed in the middle left behind goes at the
// next start: the folder the backup built its database in, the copy of a settings file not yet
// in the file's place, the part copies a restore made in the program's archives, the working
// copy a firmware update read its backup through. Only the program's own names go: a copy the
// installer made of a settings file stays, whatever its name looks like.
TEST_F(StartupTest, TheLeftoversOfKilledBackupsRestoresAndSettingsWritesGoAtTheNextStart)
{
    noPort();
    folder.write("CONFIG.INI", "[SERIALE]\r\nCOM=COM1\r\n");
    const QString costruzione = BackupBuildFolderPrefix(folder.path()) + "AbCdEf";
    QTemporaryDir altroProgramma;
    const QString altrui = BackupBuildFolderPrefix(altroProgramma.path()) + "AbCdEf";
    for (const QString& cartella : {costruzione, altrui})
        ASSERT_TRUE(QDir().mkpath(cartella + "/ARCHIVI/EEPROM"));
    const struct {
        const char* file;
        bool goes;
    } cases[] = {
        {".CONFIG.INI.aBcDeF.torvex-write", true},
        {".TORVX.INI.Qw3rTy.torvex-write", true},
        {"DBS19.MDB", true},
        {"ARCHIVI/EEPROM/Fiat/Punto/.A1.QVN.x9YzAb.torvex-write", true},
        {"SOFTWARE/.S19.AGG.x9YzAb.torvex-write", true},
        {".DBS19.MDB.3.part", true},
        {".DBEEPROM.MDB.0.part", true},
        {".DBDATI.MDB.2.part", true},
        {"ARCHIVI/EEPROM/Fiat/Punto/.A1.QVN.0.part", true},
        {"ARCHIVI/DIR_DATI/Fiat/Punto/.D1.DAT.1.part", true},
        {"MAPPE_CILINDRATE/.BASE1.QVB.0.part", true},
        {"CONFIG.INI.OLD", false},
        {"CONFIG.INI.aBcDeF", false},
        {"CONFIG.INI.BackUp", false},
        {"CONFIG.INI.myCopy", false},
        {"CONFIG.INI.oldCfg", false},
        {"CONFIG.INI.SaveAs", false},
        {"TORVX.INI.OldVer", false},
        {"SOFTWARE/DBS19.MDB", false},
        {"TORVX.INI.aBcDeF1", false},
        {".A1.QVN.0.part", false},
        {"ARCHIVI/EEPROM/Fiat/Punto/.A1.QVN.part", false},
        {"ARCHIVI/EEPROM/Fiat/Punto/.note.txt.0.part", false},
        {"MAPPE_CILINDRATE/BASE1.QVB.0.part", false},
    };
    for (const auto& c : cases)
        folder.write(c.file, "left");

    const std::unique_ptr<Torvex> w = Main(context());
    ASSERT_TRUE(w);
    for (const auto& c : cases)
        EXPECT_EQ(folder.exists(c.file), !c.goes) << c.file;
    EXPECT_FALSE(QFileInfo::exists(costruzione));
    EXPECT_TRUE(QFileInfo::exists(altrui + "/ARCHIVI/EEPROM")) << "another installation's backup under way";
    QDir(altrui).removeRecursively();
}

// A share whose server has stopped, linked in the program's folders by an installer, or
// mounted in one of them: the start-up sweeps read each link as a link and never what it leads
// to, and go into no folder but the program's own, so the program starts, and the left-overs
// beside the links still go.
TEST_F(StartupTest, ALinkToAShareThatDoesNotAnswerHoldsNothingUpAndTheLeftoversBesideItGo)
{
    noPort();
    QTemporaryDir zona;
    test::SilentShare condivisa(zona.filePath("nas"));
    if (!condivisa.made())
        GTEST_SKIP() << condivisa.why();
    ASSERT_TRUE(QDir().mkpath(folder.file("ARCHIVI/MEDIA")));
    test::SilentShare montata(folder.file("ARCHIVI/MEDIA/NAS"));
    ASSERT_TRUE(montata.made()) << montata.why();
    const char* leftovers[] = {
        ".CONFIG.INI.aBcDeF.torvex-write",       ".DBEEPROM.MDB.0.part",
        "ARCHIVI/.ARCHIVIO.RIP.x9YzAb.torvex-write", "ARCHIVI/EEPROM/Fiat/Punto/.A1.QVN.0.part",
        "ARCHIVI/EEPROM/Fiat/.A1.QVN.x9YzAb.torvex-write", "SOFTWARE/FILES19/.FW1.S19.x9YzAb.torvex-write",
        "MAPPE_CILINDRATE/.BASE1.QVB.0.part",
    };
    for (const char* f : leftovers)
        folder.write(f, "left");
    for (const char* cartella : {"", "ARCHIVI/", "ARCHIVI/EEPROM/Fiat/", "SOFTWARE/", "SOFTWARE/FILES19/",
                                 "MAPPE_CILINDRATE/"})
        ASSERT_TRUE(QFile::link(zona.filePath("nas"), folder.file(QLatin1String(cartella) + "NAS")));

    // Should the start look behind a link after all, the share is cut off in the end, so the
    // test reports it instead of hanging.
    std::mutex m;
    std::condition_variable cv;
    bool avviato = false;
    bool tagliato = false;
    std::thread guardia([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return avviato; })) {
            tagliato = true;
            condivisa.stopWaiting();
            montata.stopWaiting();
        }
    });
    const std::unique_ptr<Torvex> w = Main(context());
    {
        const std::lock_guard<std::mutex> lock(m);
        avviato = true;
    }
    cv.notify_all();
    guardia.join();
    EXPECT_FALSE(tagliato) << "the start waited on the share";
    ASSERT_TRUE(w);
    for (const char* f : leftovers)
        EXPECT_FALSE(folder.exists(f)) << f;
    EXPECT_TRUE(QFileInfo(folder.file("ARCHIVI/NAS")).isSymLink());
}

TEST_F(StartupTest, ASecondInstanceInTheSameFolderIsRefusedInTheChosenLanguage)
{
    noPort();
    writeProfileString(folder.file("TORVX.INI"), "IMPOSTAZIONI", "Lingua", "ITALIANO");
    const std::unique_ptr<Torvex> first = Main(context());
    ASSERT_TRUE(first);
    systemMessages.clear();

    ScopedBeepCounter beeps;
    AppContext& second = context();
    const std::unique_ptr<Torvex> refused = Main(second);
    EXPECT_FALSE(refused);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(endings, 1);
    ASSERT_EQ(systemMessages.size(), 1);
    const QString italian = readProfileString(folder.file("ITALIANO.LNG"), "ERRORI", "ERRORE_15", "");
    ASSERT_FALSE(italian.isEmpty());
    EXPECT_EQ(systemMessages[0], readProfileString(folder.file("ITALIANO.LNG"), "ERRORI", "TITOLO_2", "") + "|" + italian);
    EXPECT_TRUE(first->isVisible()); // the running one is untouched
    EXPECT_TRUE(first->Elaborazione.isActive());

    // Another folder is another program.
    test::TempProgramFolder other;
    QFile::link(other.file("NOTHING/ttyX"), other.file("COM1"));
    AppContext elsewhere(other.path(), {});
    elsewhere.MessaggioDiSistema = [](const QString&, const QString&) {};
    elsewhere.TerminoProgramma = [] {};
    EXPECT_TRUE(Main(elsewhere));
}

// The lock files the serial port takes for a device, in whichever of the system's lock
// folders it uses.
QStringList LockPorta(const QString& dispositivo)
{
    QString nome = dispositivo;
    nome.remove(QRegularExpression(QStringLiteral("^/dev/"))).replace(QLatin1Char('/'), QLatin1Char('_'));
    QStringList trovati;
    for (const char* cartella : {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp",
                                 "/var/tmp", "/var/lock/lockdev"}) {
        const QString f = QLatin1String(cartella) + QStringLiteral("/LCK..") + nome;
        if (QFile::exists(f))
            trovati << f;
    }
    return trovati;
}

// Every way out ends the process at once; the running-instance marker must go with it, or a
// folder shared with another computer would refuse every later start there, and so must the
// serial port's lock file, or other serial programs would find the cable busy.
// The running-instance mark a program killed or cut off by a power failure left behind: the next
// start takes it over whatever it holds; one a running program holds (the system's lock on it,
// taken before the program writes its content) still refuses the start.
TEST_F(StartupTest, AnInstanceMarkLeftByAProgramThatDiedDoesNotRefuseTheNextStart)
{
    const QByteArray machine = QSysInfo::machineHostName().toUtf8();
    const struct {
        const char* left;
        QByteArray content;
        bool held;
    } cases[] = {
        {"empty (power cut as it was made)", "", false},
        {"zeros (its content never reached the disk)", QByteArray(16, '\0'), false},
        {"of a process gone", "999999999\ntorvex\n" + machine + "\n", false},
        {"empty but held by a program writing it", "", true},
    };
    noPort();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        folder.write(QString::fromLatin1(FileIstanza), c.content);
        const int fd = ::open(QFile::encodeName(folder.file(FileIstanza)).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        if (c.held) {
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        systemMessages.clear();
        const int before = endings;
        {
            AppContext& ctx = context();
            const std::unique_ptr<Torvex> w = Main(ctx);
            EXPECT_EQ(bool(w), !c.held);
            EXPECT_EQ(endings > before, c.held);
            const QString gira = ctx.settings.LeggoTesto("ERRORI", "ERRORE_15");
            EXPECT_EQ(systemMessages.filter(gira).size(), c.held ? 1 : 0);
        }
        contexts.clear();
        ::close(fd);
        QFile::remove(folder.file(FileIstanza));
    }
}

TEST(StartupEnd, EndingTheProgramLeavesNoInstanceMarkOrPortLockBehind)
{
    test::TempProgramFolder folder;
    test::SimulatedUnit unit;
    ASSERT_TRUE(unit.linkAs(folder.file("COM1")));
    EXPECT_EXIT(
        {
            AppContext ctx(folder.path(), {});
            if (!ctx.PrendoIstanza() || !QFile::exists(folder.file(FileIstanza)))
                std::_Exit(3);
            ctx.link.CreoConfigIni();
            if (ctx.link.AproSeriale() || LockPorta(unit.devicePath()).isEmpty())
                std::_Exit(4);
            ctx.TerminoProgramma();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(QFile::exists(folder.file(FileIstanza)));
    EXPECT_EQ(LockPorta(unit.devicePath()).join(", ").toStdString(), "");
}

TEST_F(StartupTest, ClosingTheMainWindowEndsTheProgramEvenWithAChartInUse)
{
    AppContext* c = nullptr;
    const std::unique_ptr<Torvex> w = started(c);
    ASSERT_TRUE(w);
    AppContext& ctx = *c;
    ctx.live.CanaliGrafici[0].Canale = 1; // a chart shows a channel
    ASSERT_TRUE(ctx.live.GraficoInUso());

    // The graph window alone refuses to close while a chart is in use.
    EXPECT_FALSE(w->Grafici()->close());
    EXPECT_EQ(endings, 0);

    w->close();
    EXPECT_TRUE(ctx.ChiusuraProgramma);
    EXPECT_GE(endings, 1);
}

TEST_F(StartupTest, TheResetClosesEveryWorkingWindowAndGivesTheMainWindowBack)
{
    AppContext* c = nullptr;
    const std::unique_ptr<Torvex> w = started(c);
    ASSERT_TRUE(w);
    AppContext& ctx = *c;
    int spie = 0, chiudoGrafico = 0;
    ctx.modules.SpieSpente = [&] { ++spie; };
    ctx.modules.ChiudoGrafico = [&] { ++chiudoGrafico; };

    // A modeless working window, and a modal dialog whose own modal box is open on top of it.
    QWidget modeless;
    modeless.setObjectName("LeggoEEPROM");
    modeless.show();
    w->setEnabled(false); // as an operation waiting for the unit leaves it
    ctx.link.OperazioneInCorso = 80;
    ctx.link.BufferRicezione = "\x02" "D12";
    ctx.linkState.ModoAcquisizione = 3;
    ctx.linkState.AttesaRiconnessione = false;
    ctx.linkState.FlussoDatiAttivo = true;
    ctx.unit.TipoEEPROM = 0;
    ctx.unit.DataValida = true;
    ctx.Tarature.TPS[2].Dato = 77;
    ctx.link.TimeOutDati.start();
    w->AbilitoComandi(false);

    QDialog outer;
    outer.setObjectName("MessaP");
    bool innerClosed = false;
    QTimer::singleShot(0, &outer, [&] {
        QDialog inner(&outer);
        inner.setObjectName("Conferma");
        // The watchdog expires while both modal loops run.
        QTimer::singleShot(10, [&] { ctx.link.TimeOutDati_Timer(); });
        inner.exec();
        innerClosed = true;
    });
    outer.exec(); // returns only because the reset closed it

    EXPECT_TRUE(innerClosed);
    EXPECT_FALSE(outer.isVisible());
    EXPECT_FALSE(modeless.isVisible());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Grafici()->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->MainMenu[3]->isEnabled()); // commands on again
    EXPECT_FALSE(ctx.link.TimeOutDati.isActive());
    EXPECT_EQ(ctx.link.OperazioneInCorso, -1);
    EXPECT_TRUE(ctx.link.BufferRicezione.isEmpty());
    EXPECT_EQ(ctx.linkState.ModoAcquisizione, -1);
    EXPECT_TRUE(ctx.linkState.AttesaRiconnessione);
    EXPECT_FALSE(ctx.linkState.FlussoDatiAttivo);
    EXPECT_EQ(ctx.unit.TipoEEPROM, -1);
    EXPECT_FALSE(ctx.unit.DataValida);
    EXPECT_EQ(ctx.Tarature.TPS[2].Dato, -1);
    EXPECT_EQ(ctx.Tarature.TPS[2].DatoSalvato, -1);
    EXPECT_EQ(spie, 1);
    EXPECT_EQ(chiudoGrafico, 1);
}

TEST_F(StartupTest, TheDispatchTickHandsOverOneFrameThenUpdatesTheCharts)
{
    AppContext* c = nullptr;
    const std::unique_ptr<Torvex> w = started(c);
    ASSERT_TRUE(w);
    AppContext& ctx = *c;
    QStringList order;
    ctx.link.onReply({Codice::ScritturaCellaRAM}, u"w", [&](const QString&) { order << "reply"; });
    ctx.modules.AggiornoGrafici = [&] { order << "charts"; };
    ctx.link.OperazioneInCorso = Codice::ScritturaCellaRAM;
    ctx.link.BufferRicezione = QStringLiteral("\x02wok\x03\x02wok\x03");
    w->Elaborazione_Timer();
    EXPECT_EQ(order, QStringList({"reply", "charts"}));
}

} // namespace

namespace {

TEST_F(StartupTest, TheFirstLiveFrameOfAProgrammedUnitLeadsToItsReadAndBackToTheMainWindow)
{
    test::SimulatedUnit unit;
    ASSERT_TRUE(unit.isOpen());
    ASSERT_TRUE(unit.linkAs(folder.file("COM1")));
    unit.eeprom[3072] = 0x12; // the first internal bytes say "programmed"
    unit.eeprom[3073] = 0x34;
    AppContext& ctx = context();
    const std::unique_ptr<Torvex> w = Main(ctx);
    ASSERT_TRUE(w);
    w->Elaborazione.stop(); // ticks by hand, as fast as the unit answers

    unit.sendLiveFrame();
    bool opened = false;
    const bool done = QTest::qWaitFor(
        [&] {
            w->Elaborazione_Timer();
            if (ctx.connessione.Finestra())
                opened = true;
            return opened && !ctx.connessione.Finestra() && ctx.link.OperazioneInCorso == -1;
        },
        20000);
    ASSERT_TRUE(done);
    EXPECT_FALSE(unit.received().isEmpty());
    EXPECT_EQ(unit.received().first(), "X327680010");
    EXPECT_TRUE(ctx.unit.EEPROMProgrammata);
    EXPECT_FALSE(ctx.linkState.AttesaRiconnessione);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(ctx.link.TimeOutDati.isActive());
    EXPECT_TRUE(w->MainMenu[3]->isEnabled());
    EXPECT_TRUE(w->MenuEEPROM[4]->isEnabled());
    EXPECT_TRUE(w->Grafici()->isVisible());

    // The unit goes quiet: the watchdog's reset waits for the next connection.
    ctx.link.TimeOutDati_Timer();
    EXPECT_TRUE(ctx.linkState.AttesaRiconnessione);
    EXPECT_EQ(ctx.unit.TipoEEPROM, -1);
}

} // namespace
