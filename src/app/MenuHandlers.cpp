#include "app/MenuHandlers.h"

#include "app/AppContext.h"
#include "app/ConfSer.h"
#include "app/Infor.h"
#include "app/Risoluz.h"
#include "app/SceltaLingua.h"
#include "app/TipoComp.h"
#include "app/Torvex.h"
#include "archive/CancFile.h"
#include "archive/CopieMappe.h"
#include "archive/CopieSchede.h"
#include "archive/Infile.h"
#include "archive/Memorf.h"
#include "calibration/FileAMP.h"
#include "calibration/ModMappa.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/MessageBox.h"
#include "core/WindowTitles.h"
#include "eeprom/LeggoEEPROM.h"
#include "eeprom/Anomalie.h"
#include "eeprom/Ident.h"
#include "eeprom/InEEPROM.h"
#include "eeprom/PassWord.h"
#include "eeprom/Programma.h"
#include "offline/VisOff.h"
#include "eeprom/StoricoA.h"
#include "firmware/FinestreS19.h"
#include "live/Canali.h"
#include "live/Live.h"
#include "tuning/MessaL1.h"
#include "tuning/MessaP.h"
#include "settings/Imposta.h"

#include <QAction>
#include <QLoggingCategory>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>

namespace torvex {

namespace {

Q_LOGGING_CATEGORY(lcMenu, "torvex.menu")

// A window a menu item opens is not part of the program yet: the item stays a no-op until
// that window's subsystem lands (named at each call).
void finestraNonDisponibile(const char* /*finestra*/)
{
}

bool inVisione(const AppContext& ctx)
{
    return ctx.linkState.ModoAcquisizione == -1;
}

// A command that starts an operation waits while another one holds the link: it beeps and
// answers true, and the caller does nothing.
bool RifiutoSeOccupato(const AppContext& ctx)
{
    if (ctx.link.OperazioneInCorso == -1)
        return false;
    Beep();
    return true;
}

// The tuning window on page `pagina`, modal, with the item's caption. Not while another
// operation waits for the unit: the page's read would take over its queue and its replies.
void AproMessaP(Torvex& f, AppContext& ctx, int pagina, const QString& didascalia)
{
    if (!PaginaDisponibile(pagina)) {
        finestraNonDisponibile("MessaP");
        return;
    }
    if (f.RifiutoSenzaLettura() || RifiutoSeOccupato(ctx))
        return;
    MessaP finestra({ctx.settings, ctx.link, ctx.messageBox, ctx.Memoria, ctx.Tarature, ctx.edition, ctx.resolution,
                     [&ctx] { return ctx.live.TramaLunga; },
                     [&ctx] { return ctx.live.ValoriCanali[0].Valore[0]; }},
                    pagina, &f);
    finestra.Form_Load();
    f.AproFinestraModale(finestra, didascalia);
}

// The base-map window, modal, with its own caption; not shown when its read cannot start
// (another operation holds the link).
void AproMessaL1(Torvex& f, AppContext& ctx)
{
    if (f.RifiutoSenzaLettura())
        return;
    Live& live = ctx.live;
    MessaL1 finestra({ctx.settings, ctx.link, ctx.Memoria, ctx.Tarature, ctx.CelleMappa, ctx.edition, ctx.resolution,
                      [&live](int canale) { return live.ValoriCanali[0].Grezzo[size_t(canale)]; },
                      [&live] { return live.DescrizioneCanali[canale::Lambda].Formato[1]; },
                      [&live] { return live.TramaLunga; }},
                     &f);
    if (finestra.Form_Load())
        f.AproFinestraModale(finestra, {});
}

// ---- MainMenu ---------------------------------------------------------------------------

void MainMenu_Click(Torvex& f, AppContext& ctx, int indice)
{
    switch (indice) {
    case 5:
        f.MenuPrincipale_ButtonClick(QStringLiteral("Anomalie"));
        break;
    case 9:
        f.MenuPrincipale_ButtonClick(QStringLiteral("Esci"));
        break;
    case 10: {
        Infor finestra(ctx.settings, InformazioniProgramma::diQuestoProgramma(), &f);
        f.AproFinestraModale(finestra, {});
        break;
    }
    default:
        break;
    }
}

// An archive window shown modally under the caption of its menu item.
template <typename Finestra, typename... Argomenti>
void AproArchivi(Torvex& f, const QAction* padre, const QAction* voce, Argomenti&&... argomenti)
{
    Finestra finestra(std::forward<Argomenti>(argomenti)..., &f);
    f.AproFinestraModale(finestra, Torvex::DidascaliaMenu(padre, voce));
}

void MenuDati_Click(Torvex& f, AppContext& ctx, int indice)
{
    switch (indice) {
    case 0:
        f.MenuPrincipale_ButtonClick(QStringLiteral("Apri_File"));
        break;
    case 1:
        f.MenuPrincipale_ButtonClick(QStringLiteral("Chiudi_File"));
        break;
    case 2:
        AproArchivi<CancFile>(f, f.MainMenu[0], f.MenuDati[2], ctx.settings, ctx.unit, ctx.messageBox, TabellaDATI);
        break;
    default:
        break;
    }
}

void MenuEEPROM_Click(Torvex& f, AppContext& ctx, int indice)
{
    switch (indice) {
    case 0:
        f.MenuPrincipale_ButtonClick(QStringLiteral("EEprom_File"));
        break;
    case 2:
        AproArchivi<CancFile>(f, f.MainMenu[1], f.MenuEEPROM[2], ctx.settings, ctx.unit, ctx.messageBox,
                              TabellaEEPROM);
        break;
    case 3:
        f.MenuPrincipale_ButtonClick(QStringLiteral("OffLine"));
        break;
    case 4:
        f.MenuPrincipale_ButtonClick(QStringLiteral("EEprom_Setup"));
        break;
    default: // 1 owns the programming submenu
        break;
    }
}

void MenuProg_Click(Torvex& f, AppContext& ctx, int indice)
{
    // Item 1 has never had an action.
    if (indice != 0)
        return;
    if (ctx.linkState.FirmwareVecchio) {
        ctx.messageBox.showNotice(ctx.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_24")),
                                  PulsantiOK + IconaEsclamazione);
        return;
    }
    Programma finestra(ctx.settings, ctx.link, ctx.unit, ctx.messageBox, &f);
    f.AproFinestraModale(finestra, Torvex::DidascaliaMenu(f.MenuEEPROM[1], f.MenuProg[0]));
}

void MenuFlash_Click(Torvex& f, AppContext& ctx, int indice)
{
    // Captions MainMenu(2) - MenuFlash(index); item 1 is a separator.
    switch (indice) {
    case 0:
        AproArchivi<ProgFlash>(f, f.MainMenu[2], f.MenuFlash[0], ctx.settings, ctx.link, ctx.messageBox,
                               [&ctx](const QString& titolo, const QString& testo) {
                                   if (ctx.MessaggioDiSistema)
                                       ctx.MessaggioDiSistema(titolo, testo);
                               });
        break;
    case 2:
    case 3:
        AproArchivi<CopieS19>(f, f.MainMenu[2], f.MenuFlash[indice], ctx.settings, ctx.messageBox,
                              &ctx.link.TimeOutDati, indice == 3, *ctx.disk);
        break;
    case 4:
        AproArchivi<CancFileS>(f, f.MainMenu[2], f.MenuFlash[4], ctx.settings, ctx.messageBox, &ctx.link.TimeOutDati);
        break;
    default:
        break;
    }
}

// ---- tuning and settings pages ------------------------------------------------------------

void MenuPunto_Click(Torvex& f, AppContext& ctx, int indice)
{
    if (!inVisione(ctx))
        return;
    if (indice == f.MenuPunto.size() - 1) {
        AproMessaL1(f, ctx);
        return;
    }
    const int pagina = PaginaMenuPunto(indice);
    if (pagina < 0)
        return;
    // Caption: the item's caption without "&".
    AproMessaP(f, ctx, pagina, TolgoAmpersand(f.MenuPunto[indice]->text()));
}

// The self-adaptation pages, in any acquisition mode. Caption: the parent item's caption,
// a blank, the chosen item's caption in lower case, both without "&".
void AproAutoA(Torvex& f, AppContext& ctx, int pagina, const QAction* padre, const QAction* voce)
{
    if (pagina < 0)
        return;
    const QString didascalia = TolgoAmpersand(padre ? padre->text().trimmed() : QString()) + u' '
                               + TolgoAmpersand(voce->text()).trimmed().toLower();
    AproMessaP(f, ctx, pagina, didascalia);
}

void MenuAutoA_Click(Torvex& f, AppContext& ctx, int indice)
{
    AproAutoA(f, ctx, PaginaMenuAutoA(indice), f.MenuPunto.value(11), f.MenuAutoA[indice]);
}

void MenuAutoA1_Click(Torvex& f, AppContext& ctx, int indice)
{
    AproAutoA(f, ctx, PaginaMenuAutoA1(indice), f.MenuPunto.value(12), f.MenuAutoA1[indice]);
}

// Items 0 to 3: a calibration run from that step, once the unit is in the state for it.
void AvvioTaratura(AppContext& ctx, int passo)
{
    // The run's start drops whatever waits for the unit (the start-up read, whose window does
    // not block the menus): while an operation holds the link, the run waits for its end.
    if (RifiutoSeOccupato(ctx))
        return;
    if (!StatoPermetteTaratura(ctx.live.ValoriCanali[0].Grezzo[canale::Commut])) {
        Beep();
        ctx.messageBox.showNotice(ctx.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_21")),
                                  PulsantiOK + IconaInformazione);
        return;
    }
    ctx.calibrazione.AvvioDaMenu(passo);
}

void MenuImp_Click(Torvex& f, AppContext& ctx, int indice)
{
    if (!inVisione(ctx))
        return;
    if (indice == f.MenuImp.size() - 1) {
        // The identification reads what it shows from the unit itself. Its read on opening
        // would be refused while another operation holds the link: the window would show
        // nothing of the unit.
        if (RifiutoSeOccupato(ctx))
            return;
        Ident finestra(ctx.settings, ctx.edition, ctx.link, &f);
        f.AproFinestraModale(finestra, TolgoAmpersand(f.MenuImp[indice]->text()));
        return;
    }
    const bool taratura = indice >= 0 && indice <= 4; // the calibrations 0 to 3, the acquisition 4
    const int pagina = PaginaMenuImp(indice);
    if (!taratura && pagina < 0)
        return;
    // The calibrations, the acquisition and the pages address the unit through its read.
    if (f.RifiutoSenzaLettura())
        return;
    if (indice <= 3) {
        AvvioTaratura(ctx, indice);
        return;
    }
    if (indice == 4) {
        AproAcquisizioneMappa(f, ctx);
        return;
    }
    // Not while another operation waits for the unit: the page's read would be refused and
    // the window would open with nothing in it to use.
    if (RifiutoSeOccupato(ctx))
        return;
    Imposta::Servizi servizi{ctx.settings, ctx.link, ctx.Memoria, ctx.messageBox,
                             {ctx.resolution.Risoluzione10Bit, ctx.edition.VersioneVXA, ctx.edition.VersioneEN},
                             [&ctx] { return ctx.live.ValoriCanali[0].Grezzo[canale::Livello]; }};
    Imposta finestra(std::move(servizi), pagina, &f);
    f.AproFinestraModale(finestra, TolgoAmpersand(f.MenuImp[indice]->text()));
}

// The settings window as the first installation's station: pages 0 to 2 from the working
// base map, then the first acquisition.
void AproImpostaGuidata(Torvex& f, AppContext& ctx)
{
    Imposta::Servizi servizi{ctx.settings, ctx.link, ctx.Memoria, ctx.messageBox,
                             {ctx.resolution.Risoluzione10Bit, ctx.edition.VersioneVXA, ctx.edition.VersioneEN},
                             [&ctx] { return ctx.live.ValoriCanali[0].Grezzo[canale::Livello]; }};
    Imposta::Guidata guidata;
    guidata.Mappa = ctx.installazione.FileMappa();
    guidata.Tarature = &ctx.Tarature;
    guidata.Celle = &ctx.CelleMappa;
    guidata.DataValida = &ctx.unit.DataValida;
    guidata.Didascalia = [&f](int pagina) { return TolgoAmpersand(f.MenuImp[6 + pagina]->text()); };
    guidata.AproPrimaAcq = [&ctx] { ctx.installazione.AproPrimaAcq(); };
    guidata.Annullo = [&ctx] {
        ctx.linkState.ModoAcquisizione = -1;
        ctx.calibrazione.GestiscoAutoTar(-1, false);
    };
    auto* finestra = new Imposta(std::move(servizi), 0, nullptr, std::move(guidata));
    finestra->setAttribute(Qt::WA_DeleteOnClose);
    // Without a parent (the disabled main window would disable it), it goes with the main window.
    QObject::connect(&f, &QObject::destroyed, finestra, [finestra] { delete finestra; });
    finestra->setWindowTitle(TolgoAmpersand(f.MenuImp[6]->text()));
    MostroSopra(*finestra, &f);
}

void MenuStorico_Click(Torvex& f, AppContext& ctx, int indice)
{
    if (!inVisione(ctx) || indice != 0)
        return;
    // Its MAP limits are read through the MAP sensor's calibration of the unit's read.
    if (f.RifiutoSenzaLettura())
        return;
    // Not while another operation waits for the unit: the history's read would be refused
    // and the window would show an empty grid.
    if (RifiutoSeOccupato(ctx))
        return;
    // The window keeps its own caption.
    StoricoA finestra(ctx.settings, ctx.link, ctx.Tarature, ctx.live.TramaLunga, &f);
    f.AproFinestraModale(finestra, {});
}

// ---- configuration ----------------------------------------------------------------------

void MenuConf_Click(Torvex& f, AppContext& ctx, int indice)
{
    if (!inVisione(ctx) || indice < 0 || indice >= f.MenuConf.size())
        return;
    const QString didascalia = Torvex::DidascaliaMenu(f.MainMenu[8], f.MenuConf[indice]);
    switch (indice) {
    case 0: {
        QString scelta;
        {
            SceltaLingua finestra(ctx.settings, ctx.messageBox, &f);
            f.AproFinestraModale(finestra, didascalia);
            scelta = finestra.LinguaScelta();
        }
        // A new language applies from the next start: the program ends now.
        if (scelta.trimmed().toUpper() != ctx.settings.NomeLingua.trimmed().toUpper())
            f.MenuPrincipale_ButtonClick(QStringLiteral("Esci"));
        break;
    }
    case 1: {
        ConfSer finestra(ctx.settings, ctx.link, ctx.messageBox, &f);
        f.AproFinestraModale(finestra, didascalia);
        break;
    }
    case 2: {
        TipoComp finestra(ctx.settings, &f);
        f.AproFinestraModale(finestra, didascalia);
        break;
    }
    case 4: {
        Risoluz finestra(ctx.settings, ctx.messageBox, ctx.resolution, ctx.edition.VersioneVXA,
                         [&ctx] { ctx.live.RiscaloGrafici(); }, &f);
        f.AproFinestraModale(finestra, didascalia);
        break;
    }
    default: // 3 is a separator
        break;
    }
}

// ---- archives -----------------------------------------------------------------------------

void MenuUtil_Click(Torvex& f, AppContext& ctx, int indice)
{
    // Captions MainMenu(7) - MenuUtil(index); the other items own submenus or are separators.
    switch (indice) {
    case 4:
        AproArchivi<Salvat>(f, f.MainMenu[7], f.MenuUtil[4], ctx.settings, ctx.messageBox, &ctx.link.TimeOutDati, 3,
                            *ctx.disk);
        break;
    case 5:
        AproArchivi<Ripri>(f, f.MainMenu[7], f.MenuUtil[5], ctx.settings, ctx.messageBox, &ctx.link.TimeOutDati, 3,
                           *ctx.disk);
        break;
    case 9:
        AproArchivi<CancFileB>(f, f.MainMenu[7], f.MenuUtil[9], ctx.settings, &ctx.link.TimeOutDati);
        break;
    default:
        break;
    }
}

// The six backup and restore submenus: item 0 the whole archive, item 1 a part of it; both
// with the caption MainMenu(7) - MenuUtil(k) and, for the card archives, TipoArchivio 1
// (EEPROM) or 2 (data).
template <typename Totale, typename Parziale>
void MenuCopieSchede_Click(Torvex& f, AppContext& ctx, int indice, int k, int tipoArchivio)
{
    if (indice == 0)
        AproArchivi<Totale>(f, f.MainMenu[7], f.MenuUtil[k], ctx.settings, ctx.messageBox, &ctx.link.TimeOutDati,
                            tipoArchivio, *ctx.disk);
    else if (indice == 1)
        AproArchivi<Parziale>(f, f.MainMenu[7], f.MenuUtil[k], ctx.settings, ctx.messageBox, &ctx.link.TimeOutDati,
                              tipoArchivio, *ctx.disk);
}

void MenuCopieMappe_Click(Torvex& f, AppContext& ctx, int indice, int k, CopieMappe::Modo totale,
                          CopieMappe::Modo parziale)
{
    if (indice == 0 || indice == 1)
        AproArchivi<CopieMappe>(f, f.MainMenu[7], f.MenuUtil[k], ctx.settings, ctx.messageBox, &ctx.link.TimeOutDati,
                                indice == 0 ? totale : parziale, *ctx.disk);
}

// ---- the windows of the toolbar commands ---------------------------------------------------

// The main window shows a running recording: start off, stop on, "STATOPROG.1" in "VisReg".
void MostroRegistrazioneAvviata(Torvex& f, AppContext& ctx)
{
    f.AbilitoRegistrazione(false, true);
    f.MostroStatoRegistrazione(ctx.settings.LeggoTesto(QStringLiteral("Torvex"), QStringLiteral("STATOPROG.1")));
}

void collegoFinestreComandi(Torvex& f, AppContext& ctx)
{
    f.FinestreComandi[QStringLiteral("APRI_FILE")] = [&f, &ctx](const QString& didascalia) {
        AgganciMemorf agganci;
        agganci.AvvioRegistrazione = [&ctx](const QString& marca, const QString& modello, const QString& file) {
            return ctx.live.AvvioRegistrazione(marca, modello, file);
        };
        agganci.RegistrazioneAvviata = [&f, &ctx] { MostroRegistrazioneAvviata(f, ctx); };
        Memorf finestra(ctx.settings, ctx.unit, ctx.messageBox, std::move(agganci), &f);
        f.AproFinestraModale(finestra, didascalia);
    };
    f.FinestreComandi[QStringLiteral("EEPROM_FILE")] = [&f, &ctx](const QString& didascalia) {
        Infile finestra(ctx.settings, ctx.link, ctx.unit, ctx.messageBox, &f);
        f.AproFinestraModale(finestra, didascalia);
    };
    f.FinestreComandi[QStringLiteral("OFFLINE")] = [&f, &ctx](const QString& didascalia) {
        VisOff finestra({ctx.settings, ctx.messageBox, ctx.MemoriaOff, ctx.TaratureOff, ctx.CelleMappaOff, ctx.edition,
                         ctx.resolution},
                        &f);
        f.AproFinestraModale(finestra, didascalia);
    };
    f.FinestreComandi[QStringLiteral("EEPROM_SETUP")] = [&f, &ctx](const QString& didascalia) {
        InEEPROM finestra(ctx.settings, ctx.link, &f);
        // An erased unit has no installation left to resume: another car's acquisition must
        // never be offered to it. It goes once the marker is cleared, even when the erase is
        // then cut short. The unit is the one identified as the window opens: the link reset
        // that may close the window mid-erase forgets the identifier first.
        QObject::connect(&finestra, &InEEPROM::Azzerata, &finestra,
                         [&ctx, identificativo = ctx.unit.IdentificativoEEPROM] {
                             CancelloFileUnita(ctx.settings.PercorsoProgramma, identificativo);
                         });
        f.AproFinestraModale(finestra, didascalia);
    };
    f.FinestreComandi[QStringLiteral("ANOMALIE")] = [&f, &ctx](const QString& didascalia) {
        Anomalie finestra(ctx.settings, ctx.link, &f);
        f.AproFinestraModale(finestra, didascalia);
    };
}

// The graph window's hidden key: the access prompt, and with the right code the service
// viewer, shown without blocking.
void collegoAccessoServizio(Torvex& f, AppContext& ctx)
{
    // The viewer exists at most once: a second access brings the open one forward.
    auto visore = std::make_shared<QPointer<LeggoEEPROM>>();
    // Left open while other windows store values, the viewer keeps showing the unit's memory.
    ctx.ScritturaVisore = [visore](int indirizzo, const QString& dati) {
        if (*visore)
            (*visore)->ScritturaAccettata(indirizzo, dati);
    };
    ctx.MemoriaVisoreSuperata = [visore] {
        if (*visore)
            (*visore)->MemoriaSuperata();
    };
    QObject::connect(&ctx.live, &Live::RichiestaPassWord, &f, [&f, &ctx, visore] {
        try {
            AccessoServizio(ctx.settings, ctx.edition, &f, [&f, &ctx, visore] {
                if (!*visore) {
                    *visore = new LeggoEEPROM(ctx.settings, ctx.edition, ctx.link, ctx.messageBox, &f);
                    (*visore)->Disco = ctx.disk;
                }
                MostroSopra(**visore, &f);
                DentroLoSchermo(**visore);
                (*visore)->raise();
                (*visore)->activateWindow();
            });
        } catch (const std::exception& e) {
            qCWarning(lcMenu) << "service access failed:" << e.what();
        }
    });
}

// ---- wiring -------------------------------------------------------------------------------

using Gestore = void (*)(Torvex&, AppContext&, int);

void collego(Torvex& f, AppContext& ctx, const QList<QAction*>& voci, Gestore gestore)
{
    for (int i = 0; i < voci.size(); ++i) {
        QObject::connect(voci[i], &QAction::triggered, &f, [&f, &ctx, gestore, i] {
            // A failing step is skipped: the program goes on with the main window.
            try {
                gestore(f, ctx, i);
            } catch (const std::exception& e) {
                qCWarning(lcMenu) << "menu item" << i << "failed:" << e.what();
            }
        });
    }
}

} // namespace

int PaginaMenuPunto(int indice)
{
    if (indice >= 0 && indice <= 4)
        return indice;
    if (indice == 6 || indice == 7)
        return indice - 1;
    if (indice == 9 || indice == 10)
        return indice - 2;
    return -1;
}

int PaginaMenuImp(int indice)
{
    switch (indice) {
    case 6: return 0;   // changeover
    case 7: return 1;   // tank level
    case 8: return 2;   // lambda emulation
    case 10: return 5;  // base-map configuration
    case 11: return 3;  // full-load inhibition
    case 12: return 6;  // faults
    case 14: return 4;  // LED function
    default: return -1;
    }
}

int PaginaMenuAutoA(int indice)
{
    return indice >= 0 && indice <= 2 ? 9 + indice : -1;
}

int PaginaMenuAutoA1(int indice)
{
    return indice == 0 ? 9 : indice == 1 ? 11 : -1;
}

bool StatoPermetteTaratura(const QString& commut)
{
    return commut.size() >= 4 && commut.at(0) == u'0' && commut.at(3) == u'1';
}

void collegoMenu(Torvex& f, AppContext& ctx)
{
    ctx.installazione.Agganci.AproImposta = [&f, &ctx] { AproImpostaGuidata(f, ctx); };
    // Opened once the reply that ended the first acquisition has been handled: the window's
    // modal loop must not run inside the link's reply step.
    ctx.installazione.Agganci.AproAcquisizioneMappa = [&f, &ctx] {
        QTimer::singleShot(0, &f, [&f, &ctx] { AproAcquisizioneMappa(f, ctx, true); });
    };
    collegoFinestreComandi(f, ctx);
    collegoAccessoServizio(f, ctx);
    // The toolbar's buttons run the commands the menus' items run, behind the same catch.
    collego(f, ctx, f.Pulsanti,
            [](Torvex& f, AppContext&, int i) { f.MenuPrincipale_ButtonClick(f.Pulsanti[i]->objectName()); });
    collego(f, ctx, f.MainMenu, MainMenu_Click);
    collego(f, ctx, f.MenuDati, MenuDati_Click);
    collego(f, ctx, f.MenuEEPROM, MenuEEPROM_Click);
    collego(f, ctx, f.MenuProg, MenuProg_Click);
    collego(f, ctx, f.MenuFlash, MenuFlash_Click);
    collego(f, ctx, f.MenuPunto, MenuPunto_Click);
    collego(f, ctx, f.MenuAutoA, MenuAutoA_Click);
    collego(f, ctx, f.MenuAutoA1, MenuAutoA1_Click);
    collego(f, ctx, f.MenuImp, MenuImp_Click);
    collego(f, ctx, f.MenuStorico, MenuStorico_Click);
    collego(f, ctx, f.MenuUtil, MenuUtil_Click);
    collego(f, ctx, f.MenuConf, MenuConf_Click);
    collego(f, ctx, f.MenuSEE, [](Torvex& f, AppContext& ctx, int i) {
        MenuCopieSchede_Click<Salvat, SalvatP>(f, ctx, i, 0, 1);
    });
    collego(f, ctx, f.MenuREE, [](Torvex& f, AppContext& ctx, int i) {
        MenuCopieSchede_Click<Ripri, RipriP>(f, ctx, i, 1, 1);
    });
    collego(f, ctx, f.MenuSD, [](Torvex& f, AppContext& ctx, int i) {
        MenuCopieSchede_Click<Salvat, SalvatP>(f, ctx, i, 2, 2);
    });
    collego(f, ctx, f.MenuRD, [](Torvex& f, AppContext& ctx, int i) {
        MenuCopieSchede_Click<Ripri, RipriP>(f, ctx, i, 3, 2);
    });
    collego(f, ctx, f.MenuSM, [](Torvex& f, AppContext& ctx, int i) {
        MenuCopieMappe_Click(f, ctx, i, 7, CopieMappe::SalvatM, CopieMappe::SalvatPM);
    });
    collego(f, ctx, f.MenuRM, [](Torvex& f, AppContext& ctx, int i) {
        MenuCopieMappe_Click(f, ctx, i, 8, CopieMappe::RipriM, CopieMappe::RipriPM);
    });
}

void AproAcquisizioneMappa(Torvex& f, AppContext& ctx, bool primaInstallazione)
{
    // A first installation opens it at its first acquisition's station (mode 6), once the
    // unit is programmed.
    if (ctx.linkState.ModoAcquisizione != (primaInstallazione ? acquisizione::PrimaAcquisizione : acquisizione::Nessuno))
        return;
    if (RifiutoSeOccupato(ctx))
        return;
    ctx.linkState.ModoAcquisizione = 5;
    ctx.calibrazione.PrimaInstallazione = primaInstallazione;
    for (PuntoAcquisizione& p : ctx.calibrazione.PuntiAcquisizione) {
        p.Stato = 0;
        p.Valore = -1;
    }
    {
        // A first installation keeps the main window disabled, which would disable a window
        // it owned: the window then only stands over it.
        ModMappa finestra(ctx.calibrazione, ctx.link, ctx.Memoria, ctx.CelleMappa, primaInstallazione,
                          primaInstallazione ? nullptr : &f);
        if (primaInstallazione)
            DichiaroProprietario(finestra, &f);
        if (finestra.Form_Load())
            f.AproFinestraModale(finestra, {});
    }
    // Whatever ended the window, no acquisition outlives it.
    if (ctx.linkState.ModoAcquisizione == 5)
        ctx.linkState.ModoAcquisizione = -1;
}

} // namespace torvex
