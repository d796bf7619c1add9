#pragma once
// The main window's menu handlers: connects the menu items (QActions named after their menu
// array and index, e.g. "MenuConf_1") to the windows they open. Called once, at the end of
// building the main window.
//
// The tuning pages, the installation settings, the history and the configuration menus act
// only while no acquisition or calibration run is open (ModoAcquisizione -1); the items that
// run a toolbar command obey the toolbar's own rule; every other item acts in any mode.
//
// An item that works on the unit's memory as a read decoded it (a tuning or settings page, a
// calibration, the base-map acquisition, the history) is refused until such a read
// (Torvex::RifiutoSenzaLettura). The items that read the unit themselves (faults,
// identification), programming (it writes a whole image from the archive, also into a unit
// that sends no live data and so is never read), the offline editor, the archives, the
// firmware and the configuration need none.
#include <QString>

namespace torvex {

class Torvex;
struct AppContext;

void collegoMenu(Torvex& finestra, AppContext& contesto);

// The tuning page (FunzioneScelta) of MenuPunto item `indice`: 0-4 as they are, 6-7 one
// less, 9-10 two less; -1 for the separators, the self-adaptation submenus and the base map.
int PaginaMenuPunto(int indice);
// The settings page of MenuImp item `indice` (6, 7, 8, 10, 11, 12, 14 give 0, 1, 2, 5, 3,
// 6, 4); -1 for every other item.
int PaginaMenuImp(int indice);
// The self-adaptation page of MenuAutoA (9, 10, 11) or MenuAutoA1 (9, 11) item `indice`;
// -1 for an index out of range.
int PaginaMenuAutoA(int indice);
int PaginaMenuAutoA1(int indice);
// True when the unit allows a calibration run: the four status characters of the latest
// live sample (channel 13) have "0" first and "1" fourth.
bool StatoPermetteTaratura(const QString& commut);

// The base-map acquisition (mode 5) with its window, modal over the main window: the
// installation menu's item 4, and the way other parts of the program open it. Only from
// live view with nothing pending; the mode is back to -1 when the window has gone.
// primaInstallazione: the acquisition that ends a first installation, once its first
// acquisition has programmed the unit (mode 6): the window reads the installation's file
// instead of the unit, and its Annulla ends the installation's run.
void AproAcquisizioneMappa(Torvex& finestra, AppContext& contesto, bool primaInstallazione = false);

} // namespace torvex
