#pragma once
// The offline editor's work on a saved EEPROM image, apart from any widget: the pages of the
// window, the calibration entries and the settings records decoded from an image, and the
// frame of a save that patches the image file through a work file.
#include "core/Edition.h"
#include "model/ImageFile.h"
#include "model/Memoria.h"
#include "model/Tarature.h"

#include <QString>
#include <QtGlobal>

#include <functional>

namespace torvex::offline {

// The pages of the tab strip "Cartelle", numbered alike in every edition.
inline constexpr int NumeroPagine = 22;
inline constexpr int PaginaTarature = 20;

// The fixed caption of a page's tab (part of the window's layout, never translated).
QString DidascaliaPagina(int pagina);
// Whether an edition has a page's tab, check and change test: some pages are the VXA edition's
// only, and the EN edition also has the control-frequency page (the one speed its live page
// offers).
bool PaginaOfferta(int pagina, const Edizione& e);
// The pages whose check runs before a save and whose change test runs before leaving
// (0 to 19), in order, for an edition.
QList<int> PagineControllate(const Edizione& e);
QList<int> PagineConfrontate(const Edizione& e);

// ---- calibration entries --------------------------------------------------------------

// The image value of n bytes at an absolute address (internal block from 3072 up).
double ValoreImmagine(const ImmagineEEPROM& immagine, int indirizzo, int nByte);

struct EsitoTarature {
    bool Programmata = false;       // neither byte 3072 nor 3073 erased
    quint8 TipoConversioneMAP = 1;  // 0 when the pressure-sensor entry P1 maps to 2
};
// Every calibration entry but the unnamed one gets its value, checked or mapped, in Dato and
// DatoSalvato; -1 in both when the image is not programmed.
EsitoTarature DecodificoTaratureOff(const ImmagineEEPROM& immagine, TabellaTarature& t, const Edizione& e);

// ---- settings records -----------------------------------------------------------------

// One settings record of the image: which member, its index, and the page of the settings
// window whose conversions it shares.
struct RecordImpostazione {
    int Pagina;   // page of the offline window (12 to 18)
    int Gruppo;   // impostazioni::Pagina of the shared page logic
    int Indice;   // record index within the member
};
// The settings records in decoding order (records 321 to 362).
const QList<RecordImpostazione>& RecordImpostazioni();
// The record of a settings member at an index.
Parametro& RecordDi(MemoriaCentralina& m, const RecordImpostazione& r);
// The objectName of the control that shows a settings record: a list by its name, a box
// as "<array>_<index>"; empty for a record with no control (the emulation words past the
// duty cycle).
QString NomeControllo(const RecordImpostazione& r);

// Records 321 to 362: limits and default text (the tank levels excepted: their limits follow
// the loaded levels), then the shown value in Dato(2) and Dato(1). Lists hold 0 or 1.
void DecodificoImpostazioniOff(const ImmagineEEPROM& immagine, MemoriaCentralina& m, bool risoluzione10Bit);

// ---- saving ---------------------------------------------------------------------------

// Reads the image at `percorso`, lets `modifica` patch it, writes it to the work file
// `lavoro`, then puts the work file in the image's place. False, with the image file as it
// was, when the image cannot be read, the patch refuses or a file step fails.
bool SalvoImmagineOff(const QString& percorso, const QString& lavoro,
                      const std::function<bool(ImmagineEEPROM&)>& modifica);

// The patch of one value: rounded half to even, two's complement when negative, cut to its
// last 2 x nByte hex digits, written upper case at its address. False when the address lies
// outside the image or the value is not a finite number of at most 32 bits.
bool ScrivoValoreOff(ImmagineEEPROM& immagine, int indirizzo, int nByte, double valore);

} // namespace torvex::offline
