/*
 * Builds and runs the program's main window: an MDI area holding the graph window, a menu bar
 * whose items are named after their array and index, a toolbar whose buttons are found by key, and
 * a status bar with the recording text and two link lamps. The constructor plugs the window's
 * enabling and window-closing routines into the link, live, connection and calibration hooks, and
 * the destructor empties each of them. MDIForm_Load clears leftovers, opens the archives, sets the
 * link's starting state and starts the 100 ms timer that handles replies and refreshes the charts.
 * Commands other than Esci act only while ModoAcquisizione is -1.
 */
#include "app/Torvex.h"

#include "app/AppContext.h"
#include "app/MenuHandlers.h"
#include "archive/ArchiveDb.h"
#include "archive/CopieArchivio.h"
#include "core/AvvisoFinestra.h"
#include "core/Feedback.h"
#include "core/FileNames.h"
#include "core/Helpers.h"
#include "core/SaveFile.h"
#include "firmware/ArchivioS19.h"
#include "firmware/SoftwareDb.h"
#include "live/Grafici.h"
#include "live/Widgets.h"
#include "model/ImageFile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <set>
#include <tuple>

namespace torvex {

namespace {

// Section of the language file holding the window's caption, menu texts and tooltips.
const QString SezioneFinestra = QStringLiteral("Torvex");

// A round lamp; its colour is the Window colour of its palette.
class Lampada : public QWidget {
public:
    // Starts white until AggiornoLampade gives it the colour of the link state. The fixed 16 x 16
    // size keeps the status bar from stretching it.
    Lampada(const QString& nome, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(nome);
        setFixedSize(16, 16);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Drawn anew at each paint from the palette's Window colour, at the widget's size and
        // pixel ratio, so a palette change shows at the next update().
        p.drawImage(0, 0, immagine_.Immagine(size(), devicePixelRatioF(), palette().color(QPalette::Window), Qt::darkGray,
                                             1.5, true));
    }

private:
    ImmagineLampada immagine_;
};

// A toolbar icon: a rounded square with a short mark, kept as raw 32 x 32 premultiplied RGBA
// pixels built into the program (tools/make-icons draws them). No icon when it is missing.
QIcon iconaPulsante(const char* segno)
{
    // Each resource holds 32 x 32 pixels of 4 bytes each: exactly 4096 bytes, and any other size
    // gives no icon.
    constexpr int lato = 32;
    QFile file(QStringLiteral(":/icone/%1.rgba").arg(QLatin1String(segno)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pixel = file.readAll();
    if (pixel.size() != lato * lato * 4)
        return {};
    // The image only wraps the bytes of `pixel`, with rows of 128 bytes (32 pixels x 4).
    const QImage immagine(reinterpret_cast<const uchar*>(pixel.constData()), lato, lato, lato * 4,
                          QImage::Format_RGBA8888_Premultiplied);
    // Converted into an image of its own before `pixel` goes.
    return QIcon(QPixmap::fromImage(immagine.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
}

// The settings-menu items an edition shows: the EN edition only the calibrations 0, 1 and 3
// and its own item 4; the base edition all but the VXA items 4, 10 and 11.
bool voceImpMostrata(int i, const Edizione& edizione)
{
    // EN is checked first, so a label giving both EN and VXA follows the EN rule. Of the 17 items
    // (0 to 16), the EN edition shows 4 and hides 13, the separators and the identification item
    // 16 among them.
    if (edizione.VersioneEN)
        return i == 0 || i == 1 || i == 3 || i == 4;
    // Base edition: for example, item 10 (base-map configuration) is hidden, while item 16
    // (identification) is shown.
    if (!edizione.VersioneVXA)
        return i != 4 && i != 10 && i != 11;
    return true;
}

// Decides which windows ChiudoFinestre closes. Excluded are a null pointer, a window SoloAvviso
// picks out, and the main and graph windows, matched by object name trimmed and in any letter
// case.
bool daChiudere(const QWidget* w)
{
    if (!w)
        return false;
    if (SoloAvviso(w))
        return false;
    const QString nome = w->objectName().trimmed().toUpper();
    return nome != QLatin1String("TORVEX") && nome != QLatin1String("GRAFICI");
}

} // namespace

// Visibility and enabling always change together here. A null action, as Pulsante returns for a
// key with no button, is ignored.
void MostroVoce(QAction* voce, bool mostrata)
{
    if (!voce)
        return;
    voce->setVisible(mostrata);
    voce->setEnabled(mostrata);
}

// ---- building the window ----------------------------------------------------------------

Torvex::Torvex(AppContext& ctx)
    : ctx_(ctx)
{
    // The name is what daChiudere matches to keep this window open.
    setObjectName(QStringLiteral("Torvex"));
    resize(1024, 720);

    // The graph window lives in this area (AproGrafici), and ChiudoFinestre walks its subwindows.
    Area = new QMdiArea(this);
    Area->setObjectName(QStringLiteral("Area"));
    setCentralWidget(Area);

    // The menus and toolbar must exist before ImpostoTestiMenu and collegoMenu, which reach the
    // items through the arrays these fill.
    CreoMenu();
    CreoBarraStrumenti();
    CreoBarraStato();

    Elaborazione.setObjectName(QStringLiteral("Elaborazione"));
    // Set up here but started only by MDIForm_Load, once the link and the archives are ready.
    Elaborazione.setInterval(100);
    connect(&Elaborazione, &QTimer::timeout, this, &Torvex::Elaborazione_Timer);

    ctx_.messageBox.setMainWindow(this);
    // Installed on the whole application, so they see the events of every window, dialogs
    // included.
    qApp->installEventFilter(&larghezzaTitoli_);
    qApp->installEventFilter(&fuocoFinestre_);
    // The link calls this to bring the window back to live view after a data time-out
    // (RipristinoDopoTimeOut).
    ctx_.link.RipristinoDopoTimeOut = [this] { RipristinoDopoTimeOut(); };
    // Lets the live module stop a recording the same way the Chiudi_File button does.
    ctx_.live.Agganci.PremoChiudiFile = [this] { MenuPrincipale_ButtonClick(QStringLiteral("Chiudi_File")); };
    connect(&ctx_.live.Lampade, &Spie::SpieCollegamentoCambiate, this, &Torvex::AggiornoLampade);
    AgganciConnessione& connessione = ctx_.connessione.Agganci;
    connessione.ChiudoFinestre = [this] { ChiudoFinestre(); };
    connessione.AbilitoComandi = [this](bool stato) { AbilitoComandi(stato); };
    connessione.AbilitoMenuEEPROM = [this] { AbilitoMenuEEPROM(); };
    connessione.AbilitoComandiEN = [this] { AbilitoComandiEN(); };
    connessione.FineAcquisizione = [this] { FineAcquisizione(); };
    connessione.FuocoGrafici = [this] {
        if (grafici_)
            grafici_->setFocus();
    };
    ctx_.connessione.FinestraPrincipale = this;
    AgganciCalibrazione& calibrazione = ctx_.calibrazione.Agganci;
    // Calibration gets copies of the connection's closures, so both modules close windows and
    // enable commands through the same routines.
    calibrazione.ChiudoFinestre = connessione.ChiudoFinestre;
    calibrazione.AbilitoComandi = connessione.AbilitoComandi;
    calibrazione.AbilitoComandiRidotti = [this] { AbilitoComandiRidotti(); };
    calibrazione.FuocoGrafici = [this] {
        if (grafici_) {
            grafici_->setEnabled(true);
            grafici_->setFocus();
        }
    };
    ctx_.calibrazione.FinestraPrincipale = this;

    // Comes last, once every menu array and toolbar button exists, since the wiring finds items by
    // their object names.
    collegoMenu(*this, ctx_);
}

// Stops the timer first so no tick runs during teardown. It then empties each hook the constructor
// set, so the modules held in the context call nothing on a destroyed window.
Torvex::~Torvex()
{
    Elaborazione.stop();
    ctx_.link.RipristinoDopoTimeOut = nullptr;
    ctx_.live.Agganci.PremoChiudiFile = nullptr;
    AgganciConnessione& connessione = ctx_.connessione.Agganci;
    connessione.ChiudoFinestre = nullptr;
    connessione.AbilitoComandi = nullptr;
    connessione.AbilitoMenuEEPROM = nullptr;
    connessione.AbilitoComandiEN = nullptr;
    connessione.FineAcquisizione = nullptr;
    connessione.FuocoGrafici = nullptr;
    AgganciCalibrazione& calibrazione = ctx_.calibrazione.Agganci;
    calibrazione.ChiudoFinestre = nullptr;
    calibrazione.AbilitoComandi = nullptr;
    calibrazione.AbilitoComandiRidotti = nullptr;
    calibrazione.FuocoGrafici = nullptr;
    ctx_.calibrazione.FinestraPrincipale = nullptr;
    // The installation's two hooks are emptied as well.
    ctx_.installazione.Agganci.AproImposta = nullptr;
    ctx_.installazione.Agganci.AproAcquisizioneMappa = nullptr;
}

void Torvex::CreoMenu()
{
    // One menu level: its items, each a plain item, a separator ("-") or a submenu.
    auto voce = [this](QWidget* contenitore, QList<QAction*>& voci, const char* nome, const QString& testo,
                       const QKeySequence& tasto = {}) {
        // A text of "-" (spaces allowed) makes a separator with no caption. It still takes an
        // index, so every index counts separators.
        const bool separatore = testo.trimmed() == QLatin1String("-");
        auto* a = new QAction(separatore ? QString() : testo, this);
        a->setSeparator(separatore);
        a->setShortcut(tasto);
        // The name is the array name plus the item's position. For example, the third MenuDati
        // item becomes MenuDati_2; the menu wiring finds items by these names.
        a->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(nome)).arg(voci.size()));
        contenitore->addAction(a);
        voci.append(a);
        return a;
    };
    auto sottomenu = [this](QWidget* contenitore, QList<QAction*>& voci, const char* nome, const QString& testo) {
        auto* m = new QMenu(testo, this);
        // The submenu's own action takes the name and index in the parent's array, and the menu
        // object gets the same name with "_menu" added.
        m->menuAction()->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(nome)).arg(voci.size()));
        m->setObjectName(m->menuAction()->objectName() + QStringLiteral("_menu"));
        contenitore->addAction(m->menuAction());
        voci.append(m->menuAction());
        return m;
    };
    auto coppia = [&](QWidget* contenitore, QList<QAction*>& voci, const char* nome, const QString& parziale) {
        // Two items: index 0 is the total, index 1 the partial.
        voce(contenitore, voci, nome, QStringLiteral("&Totale"));
        voce(contenitore, voci, nome, parziale);
    };

    QMenuBar* barra = menuBar();
    barra->setObjectName(QStringLiteral("BarraMenu"));

    // MainMenu ends as 0 File, 1 EEPROM, 2 Programmazione, 3 Messa a punto, 4 Impostazione, 5
    // Anomalie, 6 Storico, 7 Utilita', 8 Configurazione, 9 Esci, 10 Info. The enabling routines
    // and tooltips use these indices.
    QMenu* file = sottomenu(barra, MainMenu, "MainMenu", QStringLiteral("&File"));
    voce(file, MenuDati, "MenuDati", QStringLiteral("&Inizia memorizzazione"));
    // The stop-recording item starts disabled; AbilitoRegistrazione turns it on while a recording
    // runs.
    voce(file, MenuDati, "MenuDati", QStringLiteral("Fine &memorizzazione"))->setEnabled(false);
    voce(file, MenuDati, "MenuDati", QStringLiteral("&Cancellazione file di DATI"));

    QMenu* eeprom = sottomenu(barra, MainMenu, "MainMenu", QStringLiteral("Gestione &EEPROM"));
    voce(eeprom, MenuEEPROM, "MenuEEPROM", QStringLiteral("Salva su &file"), QKeySequence(Qt::SHIFT | Qt::Key_F12));
    // MenuEEPROM: 0 save to file, 1 this programming submenu, 2 erase, 3 offline view, 4 setup.
    QMenu* prog = sottomenu(eeprom, MenuEEPROM, "MenuEEPROM", QStringLiteral("&Programma EEPROM"));
    voce(prog, MenuProg, "MenuProg", QStringLiteral("Messa a punto &personalizzata"), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    voce(prog, MenuProg, "MenuProg", QStringLiteral("Messa a punto &Dralo"), QKeySequence(Qt::SHIFT | Qt::Key_F2));
    voce(eeprom, MenuEEPROM, "MenuEEPROM", QStringLiteral("&Cancellazione file di EEPROM"));
    voce(eeprom, MenuEEPROM, "MenuEEPROM", QStringLiteral("&Visualizzazione file EEPROM"));
    voce(eeprom, MenuEEPROM, "MenuEEPROM", QStringLiteral("&Setup EEPROM"));

    QMenu* flash = sottomenu(barra, MainMenu, "MainMenu", QStringLiteral("&Programmazione"));
    voce(flash, MenuFlash, "MenuFlash", QStringLiteral("&Scaricamento software su centralina"));
    voce(flash, MenuFlash, "MenuFlash", QStringLiteral("-"));
    voce(flash, MenuFlash, "MenuFlash", QStringLiteral("&Aggiornamento archivi software"));
    voce(flash, MenuFlash, "MenuFlash", QStringLiteral("Salvataggio archivi soft&ware"));
    voce(flash, MenuFlash, "MenuFlash", QStringLiteral("&Cancellazione software "));

    // MenuPunto: 0-4 pages, 5 separator, 6-7 pages, 8 separator, 9-10 pages, 11 the three-page
    // self-adaptation submenu, 12 the two-page one, 13 separator, 14 the base map.
    QMenu* punto = sottomenu(barra, MainMenu, "MainMenu", QStringLiteral("&Messa a punto"));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("Controllo Lambda in carico normale"), QKeySequence(Qt::Key_F1));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("Cut-off e rientro da cut-off"), QKeySequence(Qt::Key_F2));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("Minimo"), QKeySequence(Qt::Key_F4));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("Pieno carico"), QKeySequence(Qt::Key_F5));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("Fuori giri"), QKeySequence(Qt::Key_F6));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("-"));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("Transitori"), QKeySequence(Qt::Key_F7));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("Rilasci"), QKeySequence(Qt::Key_F8));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("-"));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("Frequenza di controllo"), QKeySequence(Qt::Key_F9));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("Stechiometria"), QKeySequence(Qt::Key_F11));
    QMenu* autoA = sottomenu(punto, MenuPunto, "MenuPunto", QStringLiteral("&Autoadattativita'"));
    voce(autoA, MenuAutoA, "MenuAutoA", QStringLiteral("&Normale pag. 1"));
    voce(autoA, MenuAutoA, "MenuAutoA", QStringLiteral("N&ormale pag. 2"));
    voce(autoA, MenuAutoA, "MenuAutoA", QStringLiteral("&Minimo"));
    QMenu* autoA1 = sottomenu(punto, MenuPunto, "MenuPunto", QStringLiteral("&Autoadattativita'"));
    // Hidden at build time. The base edition shows it and hides index 11 in its place
    // (ImpostoTestiMenu).
    MostroVoce(autoA1->menuAction(), false);
    voce(autoA1, MenuAutoA1, "MenuAutoA1", QStringLiteral("&Normale"));
    voce(autoA1, MenuAutoA1, "MenuAutoA1", QStringLiteral("&Minimo"));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("-"));
    voce(punto, MenuPunto, "MenuPunto", QStringLiteral("Mappa &Base"));

    QMenu* imp = sottomenu(barra, MainMenu, "MainMenu", QStringLiteral("&Impostazione"));
    // Sixteen items, 0 to 15, with separators at 5, 9, 13 and 15. The identification item follows
    // as 16, the last index, which is the only one AbilitoComandiRidotti leaves enabled.
    for (const char* testo : {"Con&figurazioni manuali", "Taratura &M.A.P.", "Taratura &T.P.S.",
                              "Taratura Sonda &Lambda", "&Acquisizione mappa base", "-", "&Commutazione",
                              "&Serbatoio", "&Emulazione Lambda", "-", "Configurazione mappa &base",
                              "&Inibizione pieno carico", "Gestione anomalie", "-", "Funzione &leds", "-"})
        voce(imp, MenuImp, "MenuImp", QString::fromLatin1(testo));
    voce(imp, MenuImp, "MenuImp", QStringLiteral("&Identificativo centralina"), QKeySequence(Qt::Key_F12));

    // Anomalie, Esci and Info are plain actions on the bar itself, with no submenu.
    voce(barra, MainMenu, "MainMenu", QStringLiteral("&Anomalie"));

    QMenu* storico = sottomenu(barra, MainMenu, "MainMenu", QStringLiteral("&Storico "));
    voce(storico, MenuStorico, "MenuStorico", QStringLiteral("&Autoadattativita'"));

    QMenu* util = sottomenu(barra, MainMenu, "MainMenu", QStringLiteral("&Utilita'"));
    // MenuUtil: 0-3 and 7-8 are total/partial submenus, 4-5 the whole-archive items, 6 a
    // separator, 9 the base-map erase.
    coppia(sottomenu(util, MenuUtil, "MenuUtil", QStringLiteral("Salvataggio &EEPROM ")), MenuSEE, "MenuSEE",
           QStringLiteral("&Parziale"));
    coppia(sottomenu(util, MenuUtil, "MenuUtil", QStringLiteral("Ripristino EEPROM")), MenuREE, "MenuREE",
           QStringLiteral("&Parziale"));
    coppia(sottomenu(util, MenuUtil, "MenuUtil", QStringLiteral("Salvataggio DATI")), MenuSD, "MenuSD",
           QStringLiteral("&Parziale"));
    coppia(sottomenu(util, MenuUtil, "MenuUtil", QStringLiteral("Ripristino DATI")), MenuRD, "MenuRD",
           QStringLiteral("Parziale"));
    voce(util, MenuUtil, "MenuUtil", QStringLiteral("Salvataggio Archivi totale"));
    voce(util, MenuUtil, "MenuUtil", QStringLiteral("Ripristino archivi totale"));
    voce(util, MenuUtil, "MenuUtil", QStringLiteral("-"));
    coppia(sottomenu(util, MenuUtil, "MenuUtil", QStringLiteral("Salvataggio &mappature di base")), MenuSM, "MenuSM",
           QStringLiteral("&Parziale"));
    coppia(sottomenu(util, MenuUtil, "MenuUtil", QStringLiteral("Ripristino mappature di &base")), MenuRM, "MenuRM",
           QStringLiteral("&Parziale"));
    voce(util, MenuUtil, "MenuUtil", QStringLiteral("&Cancellazione mappature di base"));

    // MenuConf: 0 language, 1 serial, 2 computer type, 3 separator, 4 input resolution.
    QMenu* conf = sottomenu(barra, MainMenu, "MainMenu", QStringLiteral("Confi&gurazione"));
    voce(conf, MenuConf, "MenuConf", QStringLiteral("&Lingua"));
    voce(conf, MenuConf, "MenuConf", QStringLiteral("&Seriale"));
    voce(conf, MenuConf, "MenuConf", QStringLiteral("&Tipo computer"));
    voce(conf, MenuConf, "MenuConf", QStringLiteral("-"));
    voce(conf, MenuConf, "MenuConf", QStringLiteral("&Risoluzione ingressi"));

    voce(barra, MainMenu, "MainMenu", QStringLiteral("&Esci"));
    voce(barra, MainMenu, "MainMenu", QStringLiteral("&Info"));
}

void Torvex::CreoBarraStrumenti()
{
    // Fixed in place, at the 32 x 32 size the icon resources hold.
    MenuPrincipale = addToolBar(QStringLiteral("MenuPrincipale"));
    MenuPrincipale->setObjectName(QStringLiteral("MenuPrincipale"));
    MenuPrincipale->setMovable(false);
    MenuPrincipale->setIconSize(QSize(32, 32));

    struct Tasto {
        const char* chiave; // empty: a separator
        const char* suggerimento;
        const char* segno;
    };
    // The last two entries must stay a separator and Esci: the enabling loops stop at size - 2 and
    // so never touch them.
    const Tasto tasti[] = {
        {"Apri_File", "&Inizio memorizzazione dati", "REC"},
        {"Chiudi_File", "Fine memorizzazione dati", "STOP"},
        {"", "", ""},
        {"EEprom_File", "Salva su file", "SAVE"},
        {"EEprom_Prog", "Programmazione EEprom", "PRG"},
        {"OffLine", "Visualizzazione offline", "OFF"},
        {"EEprom_Setup", "Setup EEPROM", "CLR"},
        {"", "", ""},
        {"Programma", "", "S19"},
        {"", "", ""},
        {"Messa_Punto", "Messa a punto", "TUN"},
        {"Impostazioni", "Impostazioni", "SET"},
        {"", "", ""},
        {"Anomalie", "Anomalie", "ERR"},
        {"Storico", "Storico eventi", "HIS"},
        {"", "", ""},
        {"Utilita", "Utilita'", "UTL"},
        {"Configurazione", "Configurazione", "CFG"},
        {"", "", ""},
        {"Esci", "Uscita", "EXIT"},
    };
    // Separators go into Pulsanti too, so the array follows the toolbar entry by entry; Pulsante
    // skips them.
    for (const Tasto& t : tasti) {
        const QString chiave = QString::fromLatin1(t.chiave);
        if (chiave.isEmpty()) {
            Pulsanti.append(MenuPrincipale->addSeparator());
            continue;
        }
        // The key is the button's text and object name. The command dispatch and FinestreComandi
        // use it upper-cased.
        auto* a = new QAction(iconaPulsante(t.segno), chiave, this);
        a->setObjectName(chiave);
        // Provisional: ImpostoTestiMenu replaces each tooltip with menu texts in the current
        // language, including the Programma one, which starts empty.
        a->setToolTip(QString::fromLatin1(t.suggerimento));
        MenuPrincipale->addAction(a);
        // Pressed, the button runs its command through the menus' wiring (collegoMenu).
        Pulsanti.append(a);
    }
}

void Torvex::CreoBarraStato()
{
    QStatusBar* stato = statusBar();
    stato->setObjectName(QStringLiteral("StatoProg"));
    VisReg = new QLabel(stato);
    VisReg->setObjectName(QStringLiteral("VisReg"));
    // The recording text takes the free width (stretch 1), and the two lamps stay at the right
    // edge.
    stato->addWidget(VisReg, 1);
    RxOK = new Lampada(QStringLiteral("RxOK"), stato);
    RxKO = new Lampada(QStringLiteral("RxKO"), stato);
    stato->addPermanentWidget(RxOK);
    stato->addPermanentWidget(RxKO);
}

// ---- start-up ----------------------------------------------------------------------------

bool Torvex::MDIForm_Load()
{
    ProgramSettings& s = ctx_.settings;
    // The program folder is the settings' folder; every path is built from it, so the
    // process's current folder is left as it is.
    s.ImpostoLingua();

    // Only one instance may run. Otherwise the error goes through the system message hook, the
    // program is ended, and Main gets false and returns no window.
    if (!ctx_.PrendoIstanza()) {
        Beep();
        ctx_.messageBox.TestoMessaggio = s.LeggoTesto("ERRORI", "ERRORE_15");
        ctx_.messageBox.TitoloMessaggio = s.LeggoTesto("ERRORI", "TITOLO_2");
        if (ctx_.MessaggioDiSistema)
            ctx_.MessaggioDiSistema(ctx_.messageBox.TitoloMessaggio, ctx_.messageBox.TestoMessaggio);
        if (ctx_.TerminoProgramma)
            ctx_.TerminoProgramma();
        return false;
    }

    // For each of the three image file names, the loop stops once no spelling is left or a removal
    // fails, so a file that cannot be deleted does not keep it turning.
    for (const char* nome : {imagefiles::Visore, imagefiles::Interna, imagefiles::Esterna}) {
        // Every letter case of it: with one spelling gone, file() finds the next, and the
        // start-up read would append to what an older session left there.
        for (QString percorso = s.file(QString::fromLatin1(nome));
             EsisteFile(percorso, AttributoNormale) && QFile::remove(percorso);
             percorso = s.file(QString::fromLatin1(nome))) {
        }
    }

    // Also sets ctx_.edition, which the resolution read further down reads.
    ImpostoTestiMenu();

    const NotificaArchivio notifica = [this](const AvvisoArchivio& a) { MostroAvvisoArchivio(a); };
    // Each archive reports what its opening repaired or set aside through MostroAvvisoArchivio.
    AproArchivioEEPROM(s.PercorsoProgramma, QStringLiteral("ARCHIVIO.MDB"), notifica);
    AproArchivioDati(s.PercorsoProgramma, QStringLiteral("ARCHDATI.MDB"), notifica);
    CreoArchivioS19(s.PercorsoProgramma, QStringLiteral("SOFTWARE.MDB"), notifica);
    // What a restore, a backup or a settings write ended in the middle of (the program killed, the
    // power cut) left behind: copies that are neither an archive nor a settings file.
    RimuovoCopieLavoro(s.PercorsoProgramma);
    RimuovoCopiaLavoroS19(s.PercorsoProgramma);
    // The program writes whole files (settings, work files, card images, notes) in its own
    // folders only.
    RemoveProgramFolderTemporaries(s.PercorsoProgramma);
    // A restore or a firmware update the program was ended in the middle of is finished before
    // anything shows the entry; one that cannot be yet is tried again at the next start. Once
    // none is left, a card's copy made before its note is no one's.
    for (const int tipo : {TabellaEEPROM, TabellaDATI}) {
        // A table's part copies are removed only once its restore is complete; otherwise they stay
        // for the next start.
        if (CompletoRipristino(s.PercorsoProgramma, tipo))
            RemoveRestorePartCopies(s.PercorsoProgramma, tipo);
        else
            qWarning("a card's restore cut off is not finished yet");
    }
    if (!CompletoAggiornamentoS19(s.PercorsoProgramma))
        qWarning("a firmware update cut off is not finished yet");

    ctx_.resolution.LeggoRisoluzione(s, ctx_.edition.VersioneVXA);

    // The link's starting state; the live module puts its own (names, charts, lamps,
    // recording) in place through its hook.
    ctx_.unit.IdentificativoEEPROM.clear();
    ctx_.unit.DataValida = false;
    ctx_.unit.TipoEEPROM = -1;
    ctx_.unit.EEPROMProgrammata = true;
    ctx_.linkState.FirmwareVecchio = false;
    ctx_.linkState.AttesaRiconnessione = true;
    // -1 is live view with no acquisition or calibration run, the only mode in which most commands
    // act.
    ctx_.linkState.ModoAcquisizione = -1;
    ctx_.linkState.FlussoDatiAttivo = false;
    ctx_.link.BufferRicezione.clear();
    // -1: no operation pending on the link.
    ctx_.link.OperazioneInCorso = -1;
    ctx_.ChiusuraProgramma = false;
    if (ctx_.modules.CaricoNomiCanali)
        ctx_.modules.CaricoNomiCanali();

    if (ctx_.modules.AzzeroAcquisizioni)
        ctx_.modules.AzzeroAcquisizioni();

    // The port's configuration file is created before the port is opened.
    ctx_.link.CreoConfigIni();
    ctx_.link.AproSeriale();

    s.CreoIniDefault();

    // Ticks begin before the graph window exists; the chart refresh runs only when its hook is
    // set.
    Elaborazione.start();
    AproGrafici();
    // The status bar starts with the same not-recording text that FermoRegistrazione shows.
    MostroStatoRegistrazione(s.LeggoTesto("Torvex", "STATOPROG.0"));
    return true;
}

void Torvex::MostroAvvisoArchivio(const AvvisoArchivio& avviso)
{
    // A complete repair needs no word; a file kept aside must be told.
    const QString testo = TestoAvvisoArchivio(ctx_.settings, avviso);
    if (!testo.isEmpty())
        ctx_.messageBox.showNotice(testo, IconaEsclamazione | PulsantiOK);
}

void Torvex::AproGrafici()
{
    // With no hook, or a null result, there is no graph window and grafici_ stays null; every use
    // of grafici_ checks for that.
    QWidget* g = ctx_.modules.CreoGrafici ? ctx_.modules.CreoGrafici() : nullptr;
    if (!g)
        return;
    // The graph window fills the main window for the whole run: no frame, so no system menu,
    // minimise or close buttons of its own in the main window's menu bar.
    QMdiSubWindow* finestra = Area->addSubWindow(g, Qt::FramelessWindowHint);
    // No system menu either, so nothing on the subwindow offers to close it.
    finestra->setSystemMenu(nullptr);
    if (auto* grafici = qobject_cast<class Grafici*>(g))
        grafici->AllineoPrincipale = [finestra] {
            if (!finestra->isMaximized())
                finestra->showMaximized();
        };
    g->show();
    finestra->showMaximized();
    grafici_ = g;
}

void Torvex::AggiornoLampade()
{
    // Each pair is a status-bar lamp and the colour the live module now gives it.
    for (auto [lampada, colore] : {std::pair{RxOK, ctx_.live.Lampade.RxOK}, {RxKO, ctx_.live.Lampade.RxKO}}) {
        // The lamps blink with the frames: one that keeps its colour is not drawn again.
        if (lampada->palette().color(QPalette::Window) == colore)
            continue;
        QPalette p = lampada->palette();
        p.setColor(QPalette::Window, colore);
        lampada->setPalette(p);
        lampada->update();
    }
}

// ---- texts and editions ------------------------------------------------------------------

void Torvex::ImpostoVoci(QList<QAction*>& voci, const QString& prefisso)
{
    // Texts come from section "Torvex" under the prefix plus the index; for example, MenuDati item
    // 1 reads MENUDATI.1. Separators keep their index, so the keys line up with positions.
    for (int i = 0; i < voci.size(); ++i) {
        // A separator's "-" would be drawn as a caption beside its line.
        if (!voci[i]->isSeparator())
            voci[i]->setText(ctx_.settings.LeggoTesto(SezioneFinestra, prefisso + QString::number(i)));
    }
}

void Torvex::ImpostoSuggerimento(const QString& chiave, const QAction* primo, const QAction* secondo)
{
    // A key with no toolbar button changes nothing.
    QAction* pulsante = Pulsante(chiave);
    if (!pulsante)
        return;
    // For example, Apri_File gets the File menu's text, " - ", then the text of MenuDati item 0.
    // With no second item it gets only the first text.
    QString testo = primo->text().trimmed();
    if (secondo)
        testo += QStringLiteral(" - ") + secondo->text().trimmed();
    pulsante->setToolTip(TolgoAmpersand(testo));
}

void Torvex::ImpostoTestiMenu()
{
    // The edition is settled here, before the rest of the load reads it.
    ctx_.edition = Edizione::fromLabel(ctx_.EtichettaEdizione);
    const bool en = ctx_.edition.VersioneEN;
    const bool vxa = ctx_.edition.VersioneVXA;

    QString didascalia = ctx_.settings.LeggoTesto("Torvex", "CAPTION");
    // VXA is tested first, so its suffix wins over the EN one.
    if (vxa)
        didascalia += QStringLiteral(" (VXA)");
    else if (en)
        didascalia += QStringLiteral(" (DIESEL)");
    setWindowTitle(didascalia);

    ImpostoVoci(MainMenu, QStringLiteral("MAIN."));
    MostroVoce(MainMenu[3], true);
    MostroVoce(MainMenu[4], true);
    ImpostoSuggerimento(QStringLiteral("Esci"), MainMenu[9]);
    // The EN edition has no faults menu and no faults button.
    if (en) {
        MostroVoce(MainMenu[5], false);
        MostroVoce(Pulsante(QStringLiteral("Anomalie")), false);
    }
    MostroVoce(Pulsante(QStringLiteral("Messa_Punto")), true);
    MostroVoce(Pulsante(QStringLiteral("Impostazioni")), true);

    ImpostoVoci(MenuDati, QStringLiteral("MENUDATI."));
    ImpostoSuggerimento(QStringLiteral("Apri_File"), MainMenu[0], MenuDati[0]);
    ImpostoSuggerimento(QStringLiteral("Chiudi_File"), MainMenu[0], MenuDati[1]);

    ImpostoVoci(MenuEEPROM, QStringLiteral("MENUEEPROM."));
    if (en) {
        // As the EN edition has always had it: the offline item goes, the erase button goes.
        MostroVoce(MenuEEPROM[3], false);
        MostroVoce(Pulsante(QStringLiteral("EEprom_Setup")), false);
    }
    ImpostoVoci(MenuProg, QStringLiteral("MENUPROG."));
    ImpostoSuggerimento(QStringLiteral("EEprom_File"), MainMenu[1], MenuEEPROM[0]);
    ImpostoSuggerimento(QStringLiteral("EEprom_Prog"), MainMenu[1], MenuEEPROM[1]);
    ImpostoSuggerimento(QStringLiteral("OffLine"), MainMenu[1], MenuEEPROM[3]);
    ImpostoSuggerimento(QStringLiteral("EEprom_Setup"), MainMenu[1], MenuEEPROM[4]);

    ImpostoVoci(MenuFlash, QStringLiteral("MENUFLASH."));
    ImpostoSuggerimento(QStringLiteral("Programma"), MainMenu[2]);

    ImpostoVoci(MenuPunto, QStringLiteral("MENUPUNTO."));
    // EN keeps only 4, 5, 9, 13 and 14: Fuori giri, Frequenza di controllo and Mappa Base, with
    // two separators. The base edition hides 7, 9, 10 and the three-page submenu 11, and shows the
    // two-page 12. VXA changes nothing here, so 12 stays hidden from CreoMenu.
    for (int i = 0; i < MenuPunto.size(); ++i) {
        if (en) {
            static const std::set<int> restano{4, 5, 9, 13, 14};
            MostroVoce(MenuPunto[i], restano.count(i) > 0);
        } else if (!vxa) {
            if (i == 7 || i == 9 || i == 10 || i == 11)
                MostroVoce(MenuPunto[i], false);
            else if (i == 12)
                MostroVoce(MenuPunto[i], true);
        }
    }
    ImpostoVoci(MenuAutoA, QStringLiteral("MENUAUTOA."));
    for (QAction* a : MenuAutoA)
        MostroVoce(a, true);
    ImpostoVoci(MenuAutoA1, QStringLiteral("MENUAUTOA1."));
    for (QAction* a : MenuAutoA1)
        MostroVoce(a, true);

    ImpostoVoci(MenuUtil, QStringLiteral("MENUUTIL."));
    ImpostoVoci(MenuSEE, QStringLiteral("MENUSEE."));
    ImpostoVoci(MenuREE, QStringLiteral("MENUREE."));
    ImpostoVoci(MenuSD, QStringLiteral("MENUSD."));
    ImpostoVoci(MenuRD, QStringLiteral("MENURD."));
    ImpostoVoci(MenuSM, QStringLiteral("MENUSM."));
    ImpostoVoci(MenuRM, QStringLiteral("MENURM."));
    ImpostoVoci(MenuConf, QStringLiteral("MENUCONF."));

    ImpostoVoci(MenuImp, QStringLiteral("MENUIMP."));
    for (int i = 0; i < MenuImp.size(); ++i) {
        // EN keeps item 4 under its own text. Every other item follows voceImpMostrata, which in
        // EN also hides the separators and the identification item 16.
        if (en && i == 4)
            MenuImp[i]->setText(ctx_.settings.LeggoTesto(SezioneFinestra, QStringLiteral("MENUIMPEN.4")));
        else if (!voceImpMostrata(i, ctx_.edition))
            MostroVoce(MenuImp[i], false);
    }

    // The remaining button tooltips take the captions of main menu entries 3 to 8.
    ImpostoSuggerimento(QStringLiteral("Messa_Punto"), MainMenu[3]);
    ImpostoSuggerimento(QStringLiteral("Impostazioni"), MainMenu[4]);
    ImpostoSuggerimento(QStringLiteral("Anomalie"), MainMenu[5]);
    ImpostoSuggerimento(QStringLiteral("Storico"), MainMenu[6]);
    ImpostoSuggerimento(QStringLiteral("Utilita"), MainMenu[7]);
    ImpostoSuggerimento(QStringLiteral("Configurazione"), MainMenu[8]);
}

// ---- enabling ----------------------------------------------------------------------------

void Torvex::AbilitoComandi(bool stato)
{
    // The graph window follows the same state as the menus.
    if (grafici_)
        grafici_->setEnabled(stato);
    for (QAction* a : MainMenu) {
        if (!a->isSeparator())
            a->setEnabled(stato);
    }
    // Programming and the offline view stay enabled whatever stato says, even when everything else
    // is turned off.
    MainMenu[2]->setEnabled(true);
    MenuEEPROM[3]->setEnabled(true);

    const bool registrazione = ctx_.modules.RegistrazioneInCorso && ctx_.modules.RegistrazioneInCorso();
    // size - 2 leaves out the final separator and Esci: with the 20 entries of the table, the loop
    // covers indices 0 to 17.
    for (int i = 0; i < Pulsanti.size() - 2; ++i) {
        const QString k = Pulsanti[i]->objectName().trimmed().toUpper();
        if (k == QLatin1String("APRI_FILE") || k == QLatin1String("CHIUDI_FILE"))
            continue; // set below, by the recording state
        // The Programma button stays enabled, like its menu.
        Pulsanti[i]->setEnabled(k == QLatin1String("PROGRAMMA") || stato);
    }
    // With commands on, start is enabled only when no recording runs and stop only when one does;
    // with commands off, both go off.
    AbilitoRegistrazione(stato && !registrazione, stato && registrazione);

    // Separators keep their visibility. Every other settings item is shown and enabled exactly
    // when the edition shows it, which undoes what AbilitoComandiRidotti disabled.
    for (int i = 0; i < MenuImp.size(); ++i) {
        if (!MenuImp[i]->isSeparator())
            MostroVoce(MenuImp[i], voceImpMostrata(i, ctx_.edition));
    }
}

void Torvex::AbilitoComandiRidotti()
{
    if (grafici_)
        grafici_->setEnabled(true);
    // Every entry except Messa a punto (3), Anomalie (5) and Info (10).
    for (int i = 0; i < MainMenu.size(); ++i) {
        if (!MainMenu[i]->isSeparator())
            MainMenu[i]->setEnabled(i != 3 && i != 5 && i != 10);
    }
    // Buttons are matched by upper-cased key. Separators are not in the set, so they are disabled.
    static const std::set<QString> attivi{QStringLiteral("PROGRAMMA"), QStringLiteral("EEPROM_PROG"),
                                          QStringLiteral("OFFLINE"), QStringLiteral("IMPOSTAZIONI"),
                                          QStringLiteral("UTILITA"), QStringLiteral("CONFIGURAZIONE")};
    for (int i = 0; i < Pulsanti.size() - 2; ++i)
        Pulsanti[i]->setEnabled(attivi.count(Pulsanti[i]->objectName().trimmed().toUpper()) > 0);
    // Only the data-file erase (2) stays on; both recording items go off.
    for (int i = 0; i < MenuDati.size(); ++i) {
        if (!MenuDati[i]->isSeparator())
            MenuDati[i]->setEnabled(i == 2);
    }
    // Programming (1), erase (2) and the offline view (3) stay on; save to file (0) and setup (4)
    // go off.
    for (int i = 0; i < MenuEEPROM.size(); ++i) {
        if (!MenuEEPROM[i]->isSeparator())
            MenuEEPROM[i]->setEnabled(i == 1 || i == 2 || i == 3);
    }
    // Only the last item, the identification (16), stays enabled.
    for (int i = 0; i < MenuImp.size(); ++i) {
        if (!MenuImp[i]->isSeparator())
            MenuImp[i]->setEnabled(i == MenuImp.size() - 1);
    }
}

// Ends an acquisition run in this order: the window is enabled and made active, its other windows
// are closed, and the mode returns to live view with the reduced commands. Reconnection is no
// longer awaited, the data time-out is stopped, and the graph window gets the focus.
void Torvex::FineAcquisizione()
{
    setEnabled(true);
    activateWindow();
    ChiudoFinestre();
    ctx_.linkState.ModoAcquisizione = -1;
    AbilitoComandiRidotti();
    ctx_.linkState.AttesaRiconnessione = false;
    ctx_.link.TimeOutDati.stop();
    if (grafici_) {
        grafici_->setEnabled(true);
        grafici_->setFocus();
    }
}

// Turns on every EEPROM item, but leaves MainMenu[1] itself as it is.
void Torvex::AbilitoMenuEEPROM()
{
    for (QAction* a : MenuEEPROM) {
        if (!a->isSeparator())
            a->setEnabled(true);
    }
}

// The EN edition's set: the EEPROM menu with only programming enabled, plus Programmazione,
// Utilita', Configurazione and Esci with their buttons. Each key used is in the toolbar table, so
// Pulsante finds a button for it.
void Torvex::AbilitoComandiEN()
{
    MainMenu[1]->setEnabled(true);
    for (QAction* a : MenuEEPROM) {
        if (!a->isSeparator())
            a->setEnabled(false);
    }
    MenuEEPROM[1]->setEnabled(true);
    Pulsante(QStringLiteral("EEprom_Prog"))->setEnabled(true);
    MainMenu[2]->setEnabled(true);
    Pulsante(QStringLiteral("Programma"))->setEnabled(true);
    MainMenu[7]->setEnabled(true);
    Pulsante(QStringLiteral("Utilita"))->setEnabled(true);
    MainMenu[8]->setEnabled(true);
    Pulsante(QStringLiteral("Configurazione"))->setEnabled(true);
    MainMenu[9]->setEnabled(true);
}

// ---- toolbar commands --------------------------------------------------------------------

QAction* Torvex::Pulsante(const QString& chiave) const
{
    // Matched against the object names in any letter case. Separators never match, and a key with
    // no button gives null.
    const QString k = chiave.trimmed().toUpper();
    for (QAction* a : Pulsanti) {
        if (!a->isSeparator() && a->objectName().toUpper() == k)
            return a;
    }
    return nullptr;
}

void Torvex::MostroPopup(QMenu* menu, QAction* pulsante)
{
    if (!menu)
        return;
    // Falls back to the window's centre when there is no button or it is not on the toolbar.
    QPoint centro = rect().center();
    if (QWidget* w = pulsante && MenuPrincipale ? MenuPrincipale->widgetForAction(pulsante) : nullptr)
        centro = w->mapTo(this, w->rect().center());
    menu->popup(mapToGlobal(centro));
}

void Torvex::MenuPrincipale_ButtonClick(const QString& chiave)
{
    const QString k = chiave.toUpper();
    if (k == QLatin1String("ESCI")) {
        ctx_.FineProgramma();
        return;
    }
    // Every other command waits while an acquisition or calibration run is open.
    if (ctx_.linkState.ModoAcquisizione != -1)
        return;

    QAction* pulsante = Pulsante(chiave);
    // The tooltip, with ampersands removed, becomes the title of the window the command opens.
    const QString didascalia = pulsante ? TolgoAmpersand(pulsante->toolTip()) : QString();
    auto apro = [&] {
        // FinestreComandi maps each upper-cased key to the routine that opens its window; a
        // missing key or an empty routine does nothing.
        const auto it = FinestreComandi.find(k);
        if (it != FinestreComandi.end() && it->second)
            it->second(didascalia);
    };
    const ProgramSettings& s = ctx_.settings;

    // Keys not listed below do nothing. The menu buttons open their menu at the button instead of
    // a window.
    if (k == QLatin1String("APRI_FILE") || k == QLatin1String("OFFLINE") || k == QLatin1String("ANOMALIE")) {
        apro();
    } else if (k == QLatin1String("CHIUDI_FILE")) {
        FermoRegistrazione();
    } else if (k == QLatin1String("EEPROM_FILE")) {
        // With FirmwareVecchio set, the save is refused with ERRORE_23.
        if (ctx_.linkState.FirmwareVecchio) {
            ctx_.messageBox.showNotice(s.LeggoTesto("ERRORI", "ERRORE_23"), IconaEsclamazione | PulsantiOK);
        } else {
            apro();
        }
    } else if (k == QLatin1String("EEPROM_SETUP")) {
        if (!RifiutoSenzaLettura())
            apro();
    } else if (k == QLatin1String("EEPROM_PROG")) {
        // Opens the two-item programming submenu at the button.
        MostroPopup(MenuEEPROM[1]->menu(), pulsante);
    } else if (k == QLatin1String("PROGRAMMA")) {
        MostroPopup(MainMenu[2]->menu(), pulsante);
    } else if (k == QLatin1String("MESSA_PUNTO")) {
        MostroPopup(MainMenu[3]->menu(), pulsante);
    } else if (k == QLatin1String("IMPOSTAZIONI")) {
        MostroPopup(MainMenu[4]->menu(), pulsante);
    } else if (k == QLatin1String("STORICO")) {
        MostroPopup(MainMenu[6]->menu(), pulsante);
    } else if (k == QLatin1String("UTILITA")) {
        MostroPopup(MainMenu[7]->menu(), pulsante);
    } else if (k == QLatin1String("CONFIGURAZIONE")) {
        MostroPopup(MainMenu[8]->menu(), pulsante);
    }
}

// True means refused, and the caller opens nothing. A unit whose EEPROM kind is known (0 or more)
// passes.
bool Torvex::RifiutoSenzaLettura()
{
    // The kind is set by a decoded read; the start-up, a lost link and a read that could not
    // be decoded clear it.
    if (ctx_.unit.TipoEEPROM >= 0)
        return false;
    Beep();
    // A unit written to from a window still open (the service viewer) is not read again
    // until that window is closed: waiting alone would never lift the refusal.
    const bool attesaFinestra = ctx_.link.Riletture.due() && ctx_.link.Riletture.writerOpen();
    // The text shown depends on whether the next read is only waiting for a writing window to
    // close.
    ctx_.messageBox.showNotice(ctx_.settings.LeggoTesto("Torvex", attesaFinestra ? "RILETTURA_DOPO_CHIUSURA"
                                                                                  : "SEGNALAZIONE_1"),
                               IconaInformazione | PulsantiOK);
    return true;
}

void Torvex::FermoRegistrazione()
{
    // Start is enabled and stop disabled, the not-recording text is shown, and then the live
    // module ends the recording.
    AbilitoRegistrazione(true, false);
    MostroStatoRegistrazione(ctx_.settings.LeggoTesto("Torvex", "STATOPROG.0"));
    if (ctx_.modules.FineRegistrazione)
        ctx_.modules.FineRegistrazione();
}

void Torvex::MostroStatoRegistrazione(const QString& testo)
{
    VisReg->setText(testo);
}

void Torvex::AbilitoRegistrazione(bool avvio, bool fine)
{
    // Each tuple drives a toolbar button and its File menu twin: Apri_File with MenuDati 0,
    // Chiudi_File with MenuDati 1.
    for (const auto& [chiave, voce, attiva] : {std::tuple{"Apri_File", 0, avvio}, std::tuple{"Chiudi_File", 1, fine}}) {
        if (QAction* pulsante = Pulsante(QLatin1String(chiave)))
            pulsante->setEnabled(attiva);
        MenuDati[voce]->setEnabled(attiva);
    }
}

int Torvex::AproFinestraModale(QDialog& finestra, const QString& didascalia)
{
    // An empty caption keeps the dialog's own title.
    if (!didascalia.isEmpty())
        finestra.setWindowTitle(didascalia);
    // Blocks in the dialog's own loop; afterwards the main window is made active again and the
    // dialog's result is returned.
    const int esito = finestra.exec();
    activateWindow();
    return esito;
}

QString Torvex::DidascaliaMenu(const QAction* padre, const QAction* voce)
{
    // The parent's and the item's texts joined by " - ", the same form the tooltips use.
    return TolgoAmpersand(padre->text().trimmed() + QStringLiteral(" - ") + voce->text().trimmed());
}

// ---- known state again -------------------------------------------------------------------

void Torvex::ChiudoFinestre()
{
    // The graph module's chart window closes first, through its hook.
    if (ctx_.modules.ChiudoGrafico)
        ctx_.modules.ChiudoGrafico();
    // A warning a window holds goes with it unseen: it is taken here, and shown on this
    // window once every window is closed.
    QStringList avvisi;
    // Each window's warning is collected once, with duplicates dropped, and cleared on the window
    // so it cannot be shown twice.
    const auto prendoAvviso = [&avvisi](QWidget* w) {
        if (!w)
            return;
        const QString avviso = AvvisoLasciato(*w);
        if (!avviso.isEmpty() && !avvisi.contains(avviso))
            avvisi << avviso;
        LascioAvviso(*w, {});
    };
    // Twice: a window closed from inside another's modal loop may leave that one open
    // until its own loop has returned.
    for (int giro = 0; giro < 2; ++giro) {
        // QPointer: a window deleted while another closes becomes null and is skipped.
        QList<QPointer<QWidget>> aperte;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Top-level windows, such as dialogs and free windows, but never this one.
            if (w != this && w->isVisible() && daChiudere(w))
                aperte.append(w);
        }
        for (QMdiSubWindow* sw : Area->subWindowList()) {
            // A subwindow closes only when both its frame and its content pass daChiudere, so the
            // graph window's frame stays.
            if (sw->isVisible() && daChiudere(sw) && daChiudere(sw->widget()))
                aperte.append(sw);
        }
        for (const QPointer<QWidget>& w : aperte) {
            prendoAvviso(w);
            // A subwindow's warning may sit on its frame or on its content, so both are read.
            if (auto* sw = qobject_cast<QMdiSubWindow*>(w.data()))
                prendoAvviso(sw->widget());
            try {
                if (w)
                    w->close();
            } catch (...) {
                // A window that fails to close is skipped; the others still close.
            }
        }
    }
    // After the caller has put the program back into a known state: the box waits for the
    // installer.
    if (!avvisi.isEmpty())
        QTimer::singleShot(0, this, [this, testo = avvisi.join(QStringLiteral("\n\n"))] {
            // The warnings are joined with a blank line between them and shown once the event loop
            // has run again.
            Beep();
            ctx_.messageBox.showNotice(testo, PulsantiOK + IconaEsclamazione);
        });
}

void Torvex::RipristinoDopoTimeOut()
{
    // The time-out stops before the link is reset, and the mode and unit state are cleared before
    // the windows close. Unlike FineAcquisizione, which leaves reduced commands, this restores the
    // full set.
    ctx_.link.TimeOutDati.stop();
    ctx_.link.AzzeroCollegamento();
    ctx_.linkState.ModoAcquisizione = -1;
    ctx_.unit.DataValida = false;
    // -1 makes RifiutoSenzaLettura refuse the memory windows until the next decoded read.
    ctx_.unit.TipoEEPROM = -1;
    // What the lost unit's identification said is forgotten with it: the next unit on the
    // cable may be flashed or programmed before it sends live data (a unit whose firmware is
    // to be loaded again sends none), and it must not have its programmed marker cleared for
    // the old firmware of the car before, nor the car before's resume file deleted as its own.
    ctx_.linkState.FirmwareVecchio = false;
    ctx_.unit.IdentificativoEEPROM.clear();
    setEnabled(true);
    ChiudoFinestre();
    AbilitoComandi(true);
    if (ctx_.modules.AzzeroAcquisizioni)
        ctx_.modules.AzzeroAcquisizioni();
    if (ctx_.modules.SpieSpente)
        ctx_.modules.SpieSpente();
}

void Torvex::Elaborazione_Timer()
{
    // Every 100 ms, the received replies are handled first, then the charts are refreshed.
    ctx_.link.SmistoRisposte();
    if (ctx_.modules.AggiornoGrafici)
        ctx_.modules.AggiornoGrafici();
}

void Torvex::closeEvent(QCloseEvent* event)
{
    // Both flags are set before Esci runs, so the program's end and the graph window see that the
    // program is closing.
    ctx_.ChiusuraProgramma = true;
    ctx_.live.ChiusuraProgramma = true;
    event->accept();
    // The graph window, closed along with this one, sees the flag and ends the program.
    MenuPrincipale_ButtonClick(QStringLiteral("Esci"));
}

std::unique_ptr<Torvex> Main(AppContext& ctx)
{
    // Returns no window when the load fails, for example in a second instance; otherwise the
    // caller owns the window, already shown.
    auto finestra = std::make_unique<Torvex>(ctx);
    if (!finestra->MDIForm_Load())
        return nullptr;
    // Listening for the system's end starts only after a successful load.
    ctx.AscoltoFineDiSistema();
    finestra->show();
    DentroLoSchermo(*finestra);
    finestra->activateWindow();
    finestra->setFocus();
    return finestra;
}

} // namespace torvex
