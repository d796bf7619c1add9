// The main menu handlers: which items act while an acquisition run is open, the windows the
// configuration menu opens with their captions, the end of the program after a new language,
// the refusals of the programming and calibration items, the graph window's service key, the
// archive windows each archive item opens on its own archive, the places the backup windows
// list without waiting on a mount, and the place a backup window acts on.
#include "app/AppContext.h"
#include "app/MenuHandlers.h"
#include "app/Torvex.h"
#include "archive/ArchiveDb.h"
#include "archive/ArchiveFixture.h"
#include "archive/CopieSchede.h"
#include "archive/FinestraCopie.h"
#include "archive/FolderTreeModel.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "link/Link.h"
#include "archive/SceltaFile.h"
#include "eeprom/LeggoEEPROM.h"
#include "firmware/ArchivioS19.h"
#include "firmware/SoftwareDb.h"
#include "model/ImageFile.h"
#include "support/BlockingDisk.h"
#include "support/BlockingPlace.h"
#include "support/Dialogs.h"
#include "support/FolderReading.h"
#include "support/SilentShare.h"
#include "support/MountedDisk.h"
#include "support/ProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

namespace torvex {
namespace {

// Every item of the programming and utilities menus, submenus included: between them they open
// every backup, restore and update window.
QList<QAction*> VociCopie(const Torvex& finestra)
{
    QList<QAction*> voci;
    const std::function<void(QMenu*)> raccolgo = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                raccolgo(a->menu());
            else if (!a->isSeparator())
                voci << a;
        }
    };
    raccolgo(finestra.MainMenu[2]->menu());
    raccolgo(finestra.MainMenu[7]->menu());
    return voci;
}

// Closes every modal window that shows up while it lives and remembers its name, so a test
// that expects nothing to open fails instead of hanging.
class GuardiaModali {
public:
    GuardiaModali()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* m = QApplication::activeModalWidget(); m && m->isVisible()) {
                aperte << m->objectName();
                m->close();
            }
        });
        timer_.start();
    }
    QStringList aperte;

private:
    QTimer timer_;
};

class MenuTest : public ::testing::Test {
protected:
    MenuTest()
        : ctx(folder.path(), QString())
    {
        ctx.settings.ImpostoLingua();
        ctx.TerminoProgramma = [this] { ++fine; };
        ctx.messageBox.setSostituto([this](const QString& testo, int pulsanti, const QString&, int) {
            messaggi << testo;
            codici << pulsanti;
            return int(RispostaOK);
        });
        finestra = std::make_unique<Torvex>(ctx);
        // A unit has been read: each refusal tested here is the one that comes after that.
        ctx.unit.TipoEEPROM = 0;
    }

    // Runs the item, leaves the window it opens with its Esci; the window's name and caption.
    static std::pair<QString, QString> aproEdEsco(QAction* voce)
    {
        QString nome, titolo;
        test::clickInNextModal(QStringLiteral("Esci"), [&](QWidget* m) {
            nome = m->objectName();
            titolo = m->windowTitle();
        });
        voce->trigger();
        return {nome, titolo};
    }

    QString testo(const char* sezione, const char* chiave) const
    {
        return ctx.settings.LeggoTesto(QLatin1String(sezione), QLatin1String(chiave));
    }

    test::TempProgramFolder folder;
    AppContext ctx;
    std::unique_ptr<Torvex> finestra;
    int fine = 0;
    QStringList messaggi;
    QList<int> codici;
};

TEST_F(MenuTest, GatedMenusActOnlyOutsideAnAcquisitionRunTheAboutBoxAlways)
{
    Torvex& f = *finestra;
    ctx.linkState.ModoAcquisizione = 0;
    {
        GuardiaModali guardia;
        for (int i : {0, 1, 2, 4})
            f.MenuConf[i]->trigger();
        f.MenuImp[0]->trigger();
        EXPECT_TRUE(guardia.aperte.isEmpty()) << guardia.aperte.join(u',').toStdString();
        EXPECT_TRUE(messaggi.isEmpty());
    }
    {
        GuardiaModali guardia;
        f.MainMenu[10]->trigger();
        EXPECT_EQ(guardia.aperte, QStringList{QStringLiteral("Infor")});
    }
    EXPECT_EQ(fine, 0);
}

TEST_F(MenuTest, ConfigurationItemsOpenTheirDialogsUnderTheMenuCaption)
{
    Torvex& f = *finestra;
    struct Caso {
        int voce;
        const char* finestra;
    };
    const Caso casi[] = {{0, "SceltaLingua"}, {1, "ConfSer"}, {2, "TipoComp"}, {4, "Risoluz"}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.finestra);
        const auto [nome, titolo] = aproEdEsco(f.MenuConf[c.voce]);
        EXPECT_EQ(nome, QLatin1String(c.finestra));
        EXPECT_EQ(titolo, Torvex::DidascaliaMenu(f.MainMenu[8], f.MenuConf[c.voce]));
    }
    EXPECT_EQ(fine, 0);
}

TEST_F(MenuTest, ItemsThatRunAToolbarCommandOpenItsWindowUnderTheButtonsTooltip)
{
    Torvex& f = *finestra;
    struct Caso {
        QAction* voce;
        const char* tasto;
        const char* finestra;
    };
    const Caso casi[] = {{f.MenuDati[0], "Apri_File", "Memorf"}, {f.MenuEEPROM[0], "EEprom_File", "Infile"}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.finestra);
        const auto [nome, titolo] = aproEdEsco(c.voce);
        EXPECT_EQ(nome, QLatin1String(c.finestra));
        EXPECT_EQ(titolo, TolgoAmpersand(f.Pulsante(QLatin1String(c.tasto))->toolTip()));
    }
}

TEST_F(MenuTest, TheProgramEndsOnlyAfterANewLanguageWasChosen)
{
    Torvex& f = *finestra;
    // The other language than the one in use.
    const QString altra = ctx.settings.NomeLingua == u"INGLESE" ? QStringLiteral("ITALIANO.LNG")
                                                                 : QStringLiteral("INGLESE.LNG");
    struct Caso {
        bool scelgoAltra;
        const char* tasto;
        int fineAttesa;
    };
    const Caso casi[] = {{false, "Scegli", 0}, {true, "Esci", 0}, {true, "Scegli", 1}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tasto);
        fine = 0;
        test::onNextModal([&](QWidget* m) {
            if (c.scelgoAltra) {
                auto* lista = m->findChild<QListWidget*>(QStringLiteral("ListaLingue"));
                lista->setCurrentItem(lista->findItems(altra, Qt::MatchExactly).value(0));
            }
            m->findChild<QPushButton*>(QLatin1String(c.tasto))->click();
        });
        f.MenuConf[0]->trigger();
        EXPECT_EQ(fine, c.fineAttesa);
    }
}

TEST_F(MenuTest, ProgrammingWithAnOldFirmwareIsRefusedWithoutABeep)
{
    Torvex& f = *finestra;
    ctx.linkState.FirmwareVecchio = true;
    ScopedBeepCounter beep;
    GuardiaModali guardia;
    f.MenuProg[1]->trigger();
    EXPECT_TRUE(messaggi.isEmpty());
    f.MenuProg[0]->trigger();
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_EQ(messaggi[0], testo("ERRORI", "ERRORE_24"));
    EXPECT_EQ(codici[0], 48);
    EXPECT_EQ(beep.count(), 0);
    EXPECT_TRUE(guardia.aperte.isEmpty());
}

TEST_F(MenuTest, ACalibrationWithoutTheUnitReadyIsRefusedAndNothingIsSent)
{
    Torvex& f = *finestra;
    struct Caso {
        const char* commut;
        bool rifiuto;
    };
    // No live sample yet (blanks), the wrong first or fourth character.
    const Caso casi[] = {{"    ", true}, {"1001", true}, {"0000", true}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.commut);
        messaggi.clear();
        ctx.live.ValoriCanali[0].Grezzo[13] = QLatin1String(c.commut);
        ScopedBeepCounter beep;
        for (int passo = 0; passo <= 3; ++passo)
            f.MenuImp[passo]->trigger();
        EXPECT_EQ(messaggi.size(), 4);
        EXPECT_EQ(messaggi.value(0), testo("ERRORI", "ERRORE_21"));
        EXPECT_EQ(codici.value(0), 64);
        EXPECT_EQ(beep.count(), 4);
        EXPECT_EQ(ctx.linkState.ModoAcquisizione, -1);
        EXPECT_TRUE(ctx.link.CodaComandi.isEmpty());
    }
    EXPECT_TRUE(StatoPermetteTaratura(QStringLiteral("0101")));
}

TEST_F(MenuTest, ACalibrationIsRefusedWhileAnotherOperationHoldsTheLink)
{
    Torvex& f = *finestra;
    // The unit is ready for a run, but the start-up read of the unit (its window does not
    // block the menus) is waiting for a block.
    ctx.live.ValoriCanali[0].Grezzo[13] = QStringLiteral("0001");
    const QString attesa = TramaSeriale(u'L', 16, 16);
    ctx.link.OperazioneInCorso = 80;
    ctx.link.CodaComandi = attesa;
    ctx.link.TimeOutComandi.start();
    ScopedBeepCounter beep;
    f.MenuImp[1]->trigger();
    EXPECT_EQ(ctx.link.OperazioneInCorso, 80);
    EXPECT_EQ(ctx.link.CodaComandi, attesa);
    EXPECT_TRUE(ctx.link.TimeOutComandi.isActive());
    EXPECT_EQ(ctx.linkState.ModoAcquisizione, -1);
    EXPECT_EQ(beep.count(), 1);
    if (ctx.linkState.ModoAcquisizione != -1)
        ctx.calibrazione.GestiscoAutoTar(-1, false);
    ctx.link.TimeOutComandi.stop();
    ctx.link.OperazioneInCorso = -1;
}

TEST_F(MenuTest, TheSettingsPagesAreRefusedWhileAnotherOperationHoldsTheLink)
{
    Torvex& f = *finestra;
    const QString attesa = TramaSeriale(u'L', 16, 16);
    ctx.link.OperazioneInCorso = 80; // the start-up read, whose window leaves the menus on
    ctx.link.CodaComandi = attesa;
    ScopedBeepCounter beep;
    {
        GuardiaModali guardia;
        for (int voce : {6, 7, 8, 10, 11, 12, 14})
            f.MenuImp[voce]->trigger();
        EXPECT_TRUE(guardia.aperte.isEmpty()) << guardia.aperte.join(u',').toStdString();
    }
    EXPECT_EQ(beep.count(), 7);
    EXPECT_EQ(ctx.link.OperazioneInCorso, 80);
    EXPECT_EQ(ctx.link.CodaComandi, attesa);
    ctx.link.OperazioneInCorso = -1;
}

TEST_F(MenuTest, TheGraphWindowsServiceKeyShowsTheAccessPromptInItsEditionOnly)
{
    const auto tasto = [this] { ctx.live.TastoServizio(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier); };
    {
        GuardiaModali guardia;
        tasto(); // the base edition has no service access
        EXPECT_TRUE(guardia.aperte.isEmpty());
    }
    ctx.edition.VersioneVXA = true;
    GuardiaModali guardia;
    tasto();
    EXPECT_EQ(guardia.aperte, QStringList{QStringLiteral("PassWord")});
    EXPECT_TRUE(messaggi.isEmpty());
}

TEST_F(MenuTest, ArchiveItemsOpenTheirWindowsOnTheirArchiveUnderTheMenuCaption)
{
    Torvex& f = *finestra;
    // One card in each archive, told apart by brand.
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), QStringLiteral("ARCHIVIO.MDB")));
    ASSERT_TRUE(AproArchivioDati(folder.path(), QStringLiteral("ARCHDATI.MDB")));
    const std::pair<int, const char*> archivi[] = {{TabellaEEPROM, "ARCHIVIO.MDB"}, {TabellaDATI, "ARCHDATI.MDB"}};
    for (const auto& [tipo, nome] : archivi) {
        ArchiveConnection c(folder.file(QStringLiteral("ARCHIVI/") + QLatin1String(nome)));
        ASSERT_TRUE(c.open());
        SchedaVeicolo s;
        s.MARCA = tipo == TabellaEEPROM ? QStringLiteral("MARCAEE") : QStringLiteral("MARCADATI");
        s.MODELLO = QStringLiteral("MOD");
        s.FILE = QStringLiteral("F1");
        s.TIPOEE = QStringLiteral("0");
        ASSERT_TRUE(TabellaSchede(c, tipo).salvo(s));
        // With its file: a card without one is left out of a backup.
        folder.write(tipo == TabellaEEPROM ? "ARCHIVI/EEPROM/MARCAEE/MOD/F1.QVN"
                                           : "ARCHIVI/DIR_DATI/MARCADATI/MOD/F1.DAT",
                     "card");
    }
    // Every backup goes to a folder outside the program's; the restores list from it.
    QTemporaryDir copie;
    ASSERT_TRUE(copie.isValid());
    const QString eeprom = copie.filePath(QStringLiteral("ARCHIVI/DBEEPROM.MDB"));
    const QString dati = copie.filePath(QStringLiteral("ARCHIVI/DBDATI.MDB"));

    struct Caso {
        QAction* voce;
        QAction* padre;      // the caption: padre - didascalia
        QAction* didascalia;
        const char* finestra;
        QStringList backup;  // the backup databases a total backup leaves behind
        QString marca;       // the card a partial window lists
    };
    const QString ee = QStringLiteral("MARCAEE"), da = QStringLiteral("MARCADATI");
    const Caso casi[] = {
        {f.MenuDati[2], f.MainMenu[0], f.MenuDati[2], "CancFileD", {}, {}},
        {f.MenuEEPROM[2], f.MainMenu[1], f.MenuEEPROM[2], "CancFile", {}, {}},
        {f.MenuFlash[2], f.MainMenu[2], f.MenuFlash[2], "RipriF", {}, {}},
        {f.MenuFlash[3], f.MainMenu[2], f.MenuFlash[3], "SalvatF", {}, {}},
        {f.MenuFlash[4], f.MainMenu[2], f.MenuFlash[4], "CancFileS", {}, {}},
        {f.MenuSEE[0], f.MainMenu[7], f.MenuUtil[0], "Salvat", {eeprom}, {}},
        {f.MenuSD[0], f.MainMenu[7], f.MenuUtil[2], "Salvat", {dati}, {}},
        {f.MenuUtil[4], f.MainMenu[7], f.MenuUtil[4], "Salvat", {eeprom, dati}, {}},
        {f.MenuSEE[1], f.MainMenu[7], f.MenuUtil[0], "SalvatP", {}, ee},
        {f.MenuSD[1], f.MainMenu[7], f.MenuUtil[2], "SalvatP", {}, da},
        {f.MenuREE[0], f.MainMenu[7], f.MenuUtil[1], "Ripri", {}, {}},
        {f.MenuRD[0], f.MainMenu[7], f.MenuUtil[3], "Ripri", {}, {}},
        {f.MenuUtil[5], f.MainMenu[7], f.MenuUtil[5], "Ripri", {}, {}},
        {f.MenuREE[1], f.MainMenu[7], f.MenuUtil[1], "RipriP", {}, ee},
        {f.MenuRD[1], f.MainMenu[7], f.MenuUtil[3], "RipriP", {}, da},
        {f.MenuSM[0], f.MainMenu[7], f.MenuUtil[7], "SalvatM", {}, {}},
        {f.MenuSM[1], f.MainMenu[7], f.MenuUtil[7], "SalvatPM", {}, {}},
        {f.MenuRM[0], f.MainMenu[7], f.MenuUtil[8], "RipriM", {}, {}},
        {f.MenuRM[1], f.MainMenu[7], f.MenuUtil[8], "RipriPM", {}, {}},
        {f.MenuUtil[9], f.MainMenu[7], f.MenuUtil[9], "CancFileB", {}, {}},
    };
    // These items open their windows during an acquisition run too.
    ctx.linkState.ModoAcquisizione = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.voce->objectName().toStdString());
        if (!c.backup.isEmpty()) {
            QFile::remove(eeprom);
            QFile::remove(dati);
        }
        QString nome, titolo;
        QStringList elencate;
        test::clickInNextModal(QStringLiteral("Esci"), [&](QWidget* m) {
            nome = m->objectName();
            titolo = m->windowTitle();
            if (auto* salvat = qobject_cast<Salvat*>(m)) {
                salvat->NomeFileS()->setText(copie.path());
                salvat->Salva_Click();
            } else if (auto* parziale = qobject_cast<CopiaParziale*>(m)) {
                if (auto* ripri = qobject_cast<RipriP*>(m)) {
                    ripri->ImpostoCartella(copie.path());
                    EXPECT_TRUE(test::untilAnswered(ripri->Lettore()));
                }
                for (int i = 0; i < parziale->ElencoEsi()->count(); ++i)
                    elencate << parziale->ElencoEsi()->item(i)->text().section(u' ', 0, 0);
            }
        });
        c.voce->trigger();
        EXPECT_EQ(nome, QLatin1String(c.finestra));
        EXPECT_EQ(titolo, Torvex::DidascaliaMenu(c.padre, c.didascalia));
        // The last total backup leaves both for the restores to list from.
        if (!c.backup.isEmpty()) {
            for (const QString& db : {eeprom, dati})
                EXPECT_EQ(QFile::exists(db), c.backup.contains(db)) << db.toStdString();
        }
        if (!c.marca.isEmpty()) {
            EXPECT_EQ(elencate, QStringList{c.marca});
        }
    }
    ctx.linkState.ModoAcquisizione = -1;
}

// Every item of the programming and utilities menus is opened: each backup, restore or update
// window it gives lists the root, the home folder and the media the mount table names under
// "/media", "/run/media" and "/mnt", read from their names alone. Three mounts whose servers stopped
// answering, one inside the program folder, one beside it in the folder tree, are never looked
// at: opening or closing a window waits on no disk. The place a window opens on is told by the
// names too.
TEST_F(MenuTest, EveryBackupWindowListsTheMountedMediaWithoutLookingAtAny)
{
    Torvex& f = *finestra;
    const QString nas = folder.file(QStringLiteral("old_nas"));
    const QByteArray tabella = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                               "25 22 0:22 / /proc rw,nosuid - proc proc rw\n"
                               "30 22 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw\n"
                               "31 30 8:18 / /media/u/STICK rw - vfat /dev/sdb2 rw\n"
                               "32 22 0:50 / /mnt/nas rw - fuse.sshfs nas: rw\n"
                               "33 22 0:51 / " + QFile::encodeName(nas) + " rw - fuse.sshfs old: rw\n"
                               "34 22 8:33 / /run/media/u/My\\040Disk rw - ext4 /dev/sdc1 rw\n"
                               "35 22 0:52 / /mnt rw - tmpfs tmpfs rw\n"
                               "36 22 0:53 / /home/u/share rw - nfs srv:/x rw\n";
    // The program folder lies on the stick (it is a link there): the windows open on the stick's
    // place, found by the names alone. Beside it a third silent share: the folder tree, open on
    // the program folder, shows it by its name.
    struct ProgrammaSullaChiavetta : test::MountedDisk {
        using MountedDisk::MountedDisk;
        QString resolved(const QString& path) const override
        {
            return QDir::cleanPath(path) == programma ? QStringLiteral("/media/u/STICK/torvex")
                                                      : MountedDisk::resolved(path);
        }
        Subfolders subfolders(const QString& cartella) const override
        {
            Subfolders nomi = MountedDisk::subfolders(cartella);
            if (QDir::cleanPath(cartella) == QFileInfo(programma).path())
                nomi.folders << QStringLiteral("nas_beside");
            return nomi;
        }
        QString programma;
    } disco({}, tabella,
            {QStringLiteral("/mnt/nas"), nas, QFileInfo(QDir::cleanPath(ctx.settings.PercorsoProgramma)).path() +
                                                   QStringLiteral("/nas_beside")});
    disco.programma = QDir::cleanPath(ctx.settings.PercorsoProgramma);
    ctx.disk = &disco;
    const QString accanto = QFileInfo(disco.programma).path() + QStringLiteral("/nas_beside");
    QStringList attesi{QStringLiteral("/")};
    if (QDir::homePath() != QLatin1String("/"))
        attesi << QDir::homePath();
    attesi << QStringLiteral("/media/u/STICK") << QStringLiteral("/mnt/nas") << QStringLiteral("/run/media/u/My Disk");

    const QList<QAction*> voci = VociCopie(f);
    ctx.linkState.ModoAcquisizione = 0;
    QStringList finestre;
    for (QAction* voce : voci) {
        SCOPED_TRACE(voce->objectName().toStdString());
        test::ModalCloser chiudo([&](QWidget* m) {
            auto* copie = qobject_cast<FinestraCopie*>(m);
            if (!copie)
                return;
            EXPECT_TRUE(test::untilAnswered(copie->Lettore()));
            finestre << m->objectName();
            QStringList luoghi;
            for (int i = 0; i < copie->DiscoDest()->count(); ++i)
                luoghi << copie->DiscoDest()->itemText(i);
            EXPECT_EQ(luoghi, attesi) << m->objectName().toStdString();
            EXPECT_EQ(copie->DiscoDest()->currentText(), QStringLiteral("/media/u/STICK"));
            auto* albero = qobject_cast<FolderTreeModel*>(copie->Directory()->model());
            ASSERT_NE(albero, nullptr);
            const QModelIndex sopra = copie->Directory()->currentIndex().parent();
            QStringList vicine;
            for (int i = 0; i < albero->rowCount(sopra); ++i)
                vicine << albero->filePath(albero->index(i, 0, sopra));
            EXPECT_TRUE(vicine.contains(accanto)) << vicine.join(' ').toStdString();
        });
        voce->trigger();
    }
    ctx.linkState.ModoAcquisizione = -1;
    finestre.removeDuplicates();
    finestre.sort();
    EXPECT_EQ(finestre, (QStringList{"Ripri", "RipriF", "RipriM", "RipriP", "RipriPM", "Salvat", "SalvatF", "SalvatM",
                                     "SalvatP", "SalvatPM"}));
}

// How long a step of the installer's in a folder chooser, and the event loop's turn after it, may
// take: a few seconds, which a loaded machine stays well within. A look that blocks the window
// holds it until the chooser's share is cut off; should that come sooner, the chooser fails all
// the same, on the cut and on a share that then answered.
constexpr qint64 StepBoundMs = 5000;
// How long a chooser may stay on its silent share before the share is cut off, so a look that
// blocks the window fails in the end instead of hanging the test: a few times what a chooser
// takes on a loaded machine. Each chooser counts it from its own start, on a share of its own: a
// guard counted for the whole run would run out on a loaded machine before the last choosers
// looked, and they would find a share that answers.
constexpr std::chrono::seconds ChooserGuard{10};

// The time the event loop takes to fire a 100 ms timer.
qint64 turnMs()
{
    QElapsedTimer tempo;
    tempo.start();
    QEventLoop ciclo;
    QTimer::singleShot(100, &ciclo, &QEventLoop::quit);
    ciclo.exec();
    return tempo.elapsed();
}

// Runs the event loop until fatto holds (at most 10 s); whether it does.
bool finche(const std::function<bool()>& fatto)
{
    QElapsedTimer tempo;
    tempo.start();
    while (!fatto() && tempo.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return fatto();
}

// A step of the installer's in a folder chooser: it returns at once, and the event loop turns
// after it.
void passo(const char* cosa, const std::function<void()>& fai)
{
    SCOPED_TRACE(cosa);
    QElapsedTimer tempo;
    tempo.start();
    fai();
    EXPECT_LT(tempo.elapsed(), StepBoundMs) << cosa;
    EXPECT_LT(turnMs(), StepBoundMs) << "the event loop's turn after " << cosa;
}

// A real share under /mnt whose server is silent, for one chooser: made at the chooser's start,
// so it has answered nothing yet, and cut off once ChooserGuard has passed.
class ShareForOneChooser {
public:
    explicit ShareForOneChooser(const QString& on)
        : share_(on)
    {
        if (!share_.made())
            return;
        guard_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_);
            if (!cv_.wait_for(lock, ChooserGuard, [this] { return over_; })) {
                cut_ = true;
                share_.stopWaiting();
            }
        });
    }
    ~ShareForOneChooser()
    {
        {
            const std::lock_guard<std::mutex> lock(m_);
            over_ = true;
        }
        cv_.notify_all();
        if (guard_.joinable())
            guard_.join();
    }
    ShareForOneChooser(const ShareForOneChooser&) = delete;
    ShareForOneChooser& operator=(const ShareForOneChooser&) = delete;

    const test::SilentShare& share() const { return share_; }
    // Whether the guard had to cut the share off.
    bool cutOff() const
    {
        const std::lock_guard<std::mutex> lock(m_);
        return cut_;
    }

private:
    test::SilentShare share_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool over_ = false;
    bool cut_ = false;
    std::thread guard_;
};

// Every folder chooser of both menus and the viewer's file box, on a disk where looking at a
// folder does not answer: a stand-in whose every look blocks, and a real share under /mnt whose
// server is silent, as a mount of the system's own disk view. In each: the tree's row moved
// with the arrow keys, the wheel over the closed place list (which picks nothing), the next
// places picked with the Down key, the row put on the silent share, and the window closed;
// after each step the event loop turns. Whatever has not answered is said to be not answering.
// Each chooser meets a real share of its own, silent since the chooser's start.
TEST_F(MenuTest, EveryChooserMovesAndClosesWithoutWaitingOnADisk)
{
    const QString share = QStringLiteral("/mnt/old_nas");
    for (const bool vera : {false, true}) {
        SCOPED_TRACE(vera ? "a real silent share" : "a stand-in disk that blocks");
        std::optional<test::BlockingDisk> bloccato;
        if (vera) {
            if (const test::SilentShare prova(share); !prova.made()) {
                std::cout << "[  SKIPPED ] the real share's row: " << prova.why() << '\n';
                continue;
            }
            ctx.disk = &DiskView::system();
        } else {
            bloccato.emplace("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "32 22 0:50 / " + QFile::encodeName(share) + " rw - fuse.sshfs nas: rw\n");
            ctx.disk = &*bloccato;
        }
        const QString nonRisponde = testo("ERRORI", "CARTELLA_NON_RISPONDE").section(QStringLiteral("%1"), 0, 0);

        QStringList finestre;
        QElapsedTimer chiusura;
        test::ModalCloser chiudo([&](QWidget* w) {
            auto* luoghi = w->findChild<QComboBox*>(QStringLiteral("DiscoDest"));
            auto* albero = w->findChild<QTreeView*>(QStringLiteral("Directory"));
            auto* lettore = w->findChild<FolderReader*>();
            auto* modello = albero ? qobject_cast<FolderTreeModel*>(albero->model()) : nullptr;
            if (!luoghi || !lettore || !modello)
                return;
            SCOPED_TRACE(w->objectName().toStdString());
            finestre << w->objectName();
            passo("opened", [] {});
            albero->setFocus();
            passo("Up on the tree", [&] { QTest::keyClick(albero, Qt::Key_Up); });
            passo("Down on the tree", [&] { QTest::keyClick(albero, Qt::Key_Down); });
            const int luogo = luoghi->currentIndex();
            QSignalSpy scelte(luoghi, &QComboBox::activated);
            passo("the wheel over the closed place list", [&] {
                const QPointF punto(5, 5);
                QWheelEvent rotella(punto, luoghi->mapToGlobal(punto), QPoint(), QPoint(0, -120), Qt::NoButton,
                                    Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(luoghi, &rotella);
            });
            EXPECT_EQ(luoghi->currentIndex(), luogo);
            EXPECT_EQ(scelte.count(), 0);
            // Down picks the next place, up to the share.
            while (luoghi->currentText() != share && luoghi->currentIndex() + 1 < luoghi->count())
                passo("Down on the place list", [&] { QTest::keyClick(luoghi, Qt::Key_Down); });
            EXPECT_EQ(luoghi->currentText(), share);
            EXPECT_GT(scelte.count(), 0);
            if (vera) {
                // The row onto the share, from the folder above it, which answers.
                passo("to the folder above the share", [&] {
                    if (auto* copie = qobject_cast<FinestraCopie*>(w))
                        copie->ImpostoCartella(QStringLiteral("/mnt"));
                    else if (auto* box = qobject_cast<SceltaFile*>(w))
                        box->VadoA(QStringLiteral("/mnt"));
                    albero->expand(albero->currentIndex());
                });
                EXPECT_TRUE(finche([&] { return modello->rowCount(albero->currentIndex()) > 0; }));
                passo("Down onto the share", [&] { QTest::keyClick(albero, Qt::Key_Down); });
                EXPECT_EQ(modello->filePath(albero->currentIndex()), share);
                passo("the share opened", [&] { albero->expand(albero->currentIndex()); });
            }
            passo("the reads out for too long", [&] { lettore->patienceRunsOut(); });
            auto* stato = w->findChild<QLabel*>(QStringLiteral("Segnalazione"));
            ASSERT_NE(stato, nullptr);
            EXPECT_TRUE(stato->text().startsWith(nonRisponde)) << stato->text().toStdString();
            chiusura.start();
        });
        // Opens what apro opens, on a share of its own; whether a chooser was gone through.
        const auto scelta = [&](const std::string& cosa, const std::function<void()>& apro) {
            std::optional<ShareForOneChooser> silenziosa;
            if (vera)
                silenziosa.emplace(share);
            chiusura.invalidate();
            apro();
            if (chiusura.isValid()) {
                EXPECT_LT(chiusura.elapsed(), StepBoundMs) << "closing " << cosa;
            }
            if (silenziosa) {
                EXPECT_TRUE(silenziosa->share().made()) << silenziosa->share().why();
                EXPECT_FALSE(silenziosa->cutOff()) << cosa << " was still on the share when it was cut off";
            }
            return chiusura.isValid();
        };
        const QList<QAction*> voci = VociCopie(*finestra);
        ctx.linkState.ModoAcquisizione = 0;
        for (QAction* voce : voci)
            scelta(voce->objectName().toStdString(), [voce] { voce->trigger(); });
        ctx.linkState.ModoAcquisizione = -1;
        {
            LeggoEEPROM visore(ctx.settings, ctx.edition, ctx.link, ctx.messageBox, finestra.get());
            visore.Disco = ctx.disk;
            visore.show();
            EXPECT_TRUE(scelta("the viewer's file box", [&] { visore.MenuF[0]->trigger(); }));
        }
        finestre.removeDuplicates();
        finestre.sort();
        EXPECT_EQ(finestre, (QStringList{"Ripri", "RipriF", "RipriM", "RipriP", "RipriPM", "Salvat", "SalvatF",
                                         "SalvatM", "SalvatP", "SalvatPM", "SceltaFile"}));
        if (bloccato) {
            EXPECT_GT(bloccato->asked(), 0);
        }
        ctx.disk = &DiskView::system();
    }
}

// A card of each archive, a base map and a software entry, all named after nome, with their
// files, in the program folder radice.
void filoTutto(const QString& radice, const QString& nome)
{
    test::filoScheda(radice, TabellaEEPROM, QStringLiteral("Lancia"), nome, QStringLiteral("E") + nome,
                     "image " + nome.toLatin1());
    test::filoScheda(radice, TabellaDATI, QStringLiteral("Lancia"), nome, QStringLiteral("D") + nome,
                     "recording " + nome.toLatin1());
    const auto scrivo = [&](const QString& file, const QByteArray& contenuto) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(radice + u'/' + file).path()));
        QFile f(radice + u'/' + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    };
    scrivo(QStringLiteral("MAPPE_CILINDRATE/") + nome + QStringLiteral(".QVB"),
           "'map " + nome.toLatin1() + '\n' + ImmagineEEPROM::cancellata().testo());
    if (!QFileInfo::exists(radice + QStringLiteral("/SOFTWARE/SOFTWARE.MDB"))) {
        ASSERT_TRUE(CreoArchivioS19(radice, QStringLiteral("SOFTWARE.MDB")));
    }
    {
        ArchiveConnection c(radice + QStringLiteral("/SOFTWARE/SOFTWARE.MDB"));
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(TabellaS19(c).salvo({nome.toUpper(), QStringLiteral("01.04"), QStringLiteral("note")}));
    }
    scrivo(QStringLiteral("SOFTWARE/FILES19/") + nome.toUpper() + QStringLiteral(".S19"), "S0 " + nome.toLatin1());
}

// Every backup, restore and update window of both menus, with a place that answers and one that
// is slow to (a share waking up) beside the others. The first place picked and answered, the
// entries chosen there, then the second one picked: pressed by its key and past the button,
// the action does nothing anywhere, and says the place has not answered. Once the place has
// answered the window shows it and the action runs there: a backup writes there, a restore
// brings its entries in, while the first place, emptied meanwhile, stays untouched.
TEST_F(MenuTest, EveryBackupWindowActsOnlyOnThePlaceItShows)
{
    filoTutto(folder.path(), QStringLiteral("Punto"));
    const QList<QAction*> voci = VociCopie(*finestra);
    ctx.linkState.ModoAcquisizione = 0;
    // Each window's disk, left for the reads the window leaves behind.
    std::list<test::BlockingPlace> dischi;
    QStringList finestre;
    int giro = 0;
    for (QAction* voce : voci) {
        SCOPED_TRACE(voce->objectName().toStdString());
        QTemporaryDir primo, secondo;
        const QString a = DiskView::system().resolved(primo.path());
        const QString b = DiskView::system().resolved(secondo.path());
        // Backups of other entries, whose restore asks nothing.
        const QString nome = QStringLiteral("Tag%1").arg(++giro);
        test::TempProgramFolder altro(false);
        filoTutto(altro.path(), nome);
        for (const QString& luogo : {a, b}) {
            ASSERT_TRUE(SalvoArchivio(altro.path(), luogo, TabellaEEPROM, nullptr).ok);
            ASSERT_TRUE(SalvoArchivio(altro.path(), luogo, TabellaDATI, nullptr).ok);
            ASSERT_TRUE(SalvoMappe(altro.path(), luogo, {nome}).ok);
            ASSERT_TRUE(SalvoS19(altro.path(), luogo, {nome.toUpper()}).ok);
        }
        test::BlockingPlace& disco = dischi.emplace_back(b);
        ctx.disk = &disco;
        test::ModalCloser chiudo([&](QWidget* m) {
            auto* copie = qobject_cast<FinestraCopie*>(m);
            if (!copie)
                return;
            SCOPED_TRACE(m->objectName().toStdString());
            finestre << m->objectName();
            const auto scelgo = [copie](const QString& luogo) {
                const int i = copie->DiscoDest()->findText(luogo);
                copie->DiscoDest()->setCurrentIndex(i);
                copie->DiscoDest_Change(i);
            };
            const auto scelgoTutte = [m] {
                if (auto* elenco = m->findChild<QListWidget*>(QStringLiteral("ElencoEsi")))
                    elenco->selectAll();
            };
            const bool salvo = copie->NomeFileS() != nullptr;
            copie->DiscoDest()->addItems({a, b});
            scelgo(a);
            ASSERT_TRUE(test::untilAnswered(copie->Lettore()));
            ASSERT_EQ(copie->Percorso(), a);
            scelgoTutte();
            const QStringList programma = test::entriesUnder(folder.path());
            const QStringList inA = test::entriesUnder(a), inB = test::entriesUnder(b);
            messaggi.clear();

            scelgo(b);
            EXPECT_FALSE(copie->Azione()->isEnabled());
            if (salvo) {
                EXPECT_EQ(copie->NomeFileS()->text(), QString());
            }
            QTest::keyClick(copie, Qt::Key_F1);
            emit copie->Azione()->clicked();
            EXPECT_EQ(copie->Segnalazione()->text(), testo("ERRORI", "LUOGO_IN_ATTESA").arg(b));
            EXPECT_EQ(test::entriesUnder(folder.path()), programma);
            EXPECT_EQ(test::entriesUnder(a), inA);
            EXPECT_EQ(test::entriesUnder(b), inB);
            EXPECT_EQ(messaggi, QStringList());

            // From here on a run on the first place would find nothing there.
            ASSERT_TRUE(QDir(a).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(a));
            disco.release();
            ASSERT_TRUE(test::untilAnswered(copie->Lettore()));
            EXPECT_EQ(copie->DiscoDest()->currentText(), b);
            EXPECT_EQ(copie->Percorso(), b);
            if (salvo) {
                EXPECT_EQ(copie->NomeFileS()->text(), b);
            }
            ASSERT_TRUE(copie->Azione()->isEnabled());
            scelgoTutte();
            copie->Azione()->click();
            EXPECT_TRUE(test::untilAnswered(copie->Lettore()));
            EXPECT_EQ(test::entriesUnder(a), QStringList());
            // What the run brought: the program's entries to the place, or the place's into the
            // program.
            QStringList nuove = test::entriesUnder(salvo ? b : folder.path());
            nuove.removeIf([&](const QString& riga) { return (salvo ? inB : programma).contains(riga); });
            EXPECT_TRUE(nuove.join(u'\n').contains(salvo ? QStringLiteral("Punto") : nome, Qt::CaseInsensitive))
                << copie->Segnalazione()->text().toStdString() << '\n'
                << nuove.join(u'\n').toStdString();
        });
        voce->trigger();
    }
    ctx.linkState.ModoAcquisizione = -1;
    ctx.disk = &DiskView::system();
    finestre.removeDuplicates();
    finestre.sort();
    EXPECT_EQ(finestre, (QStringList{"Ripri", "RipriF", "RipriM", "RipriP", "RipriPM", "Salvat", "SalvatF", "SalvatM",
                                     "SalvatP", "SalvatPM"}));
}

TEST(MenuPagine, ItemsGiveTheirPages)
{
    const std::pair<int, int> punto[] = {{0, 0}, {4, 4}, {5, -1}, {6, 5}, {7, 6}, {8, -1}, {9, 7}, {10, 8}, {11, -1},
                                         {14, -1}};
    for (const auto& [voce, pagina] : punto)
        EXPECT_EQ(PaginaMenuPunto(voce), pagina) << voce;
    const std::pair<int, int> imp[] = {{6, 0}, {7, 1}, {8, 2}, {9, -1}, {10, 5}, {11, 3}, {12, 6}, {14, 4}, {16, -1}};
    for (const auto& [voce, pagina] : imp)
        EXPECT_EQ(PaginaMenuImp(voce), pagina) << voce;
    EXPECT_EQ(PaginaMenuAutoA(1), 10);
    EXPECT_EQ(PaginaMenuAutoA1(1), 11);
}

} // namespace
} // namespace torvex
