#pragma once
// Shared by the group decoders of the EEPROM image (private to the model library).
#include "model/DecodificaEEPROM.h"

#include <QString>
#include <QtGlobal>

namespace torvex::decodifica {

// The conversions a group applies to a raw value before it becomes a value text.
enum class Conversione {
    Nessuna,
    Flag,        // 1 when not 0
    FlagFF,      // 1 when FF hex
    FlagInverso, // 1 when 0
    Dimezzo,     // x / 2
    Riscala8Bit, // 0..1023 -> 0..255 with an 8-bit input resolution
    Frequenza,   // ConvertoFrequenza
    Pressione,   // ConvertoMAP with bank 1 and the pressure kind
    Scala1024,   // ConvertoScala1024
    Diviso40,    // x / 40
    Frazione,    // x / 255, outside 0..1 gives -1
    RiscalaLambda,
};

struct Contesto {
    const ImmagineEEPROM& Immagine;
    const ImpostazioniDecodifica& Impostazioni;
    MemoriaCentralina& Memoria;
    TabellaTarature& Tarature;
    BaseMapCells& Celle;
    StatoUnita& Stato;
    quint8 TipoPressione = 1; // k: 0 for a two-point pressure sensor, else 1

    bool VXA() const { return Impostazioni.Versione.VersioneVXA; }
    bool VXAoEN() const { return Impostazioni.Versione.VersioneVXA || Impostazioni.Versione.VersioneEN; }

    // The n-byte value at an absolute address; positions past the end read as 0.
    double Valore(int indirizzo, int nByte) const;
    double Grezzo(const Parametro& p) const { return Valore(p.Indirizzo, p.NByte); }
    double Grezzo(const Taratura& t) const { return Valore(t.Indirizzo, t.NByte); }
    // [a]: the raw 2-byte value of a cell, and p[a]: the same after the pressure conversion.
    double Cella(int indirizzo) const { return Valore(indirizzo, 2); }
    double CellaPressione(int indirizzo) const;

    double Converto(Conversione c, double x) const;
};

// ConvertoNumero of a record's value text.
double Numero(const Parametro& p, int indice);

void Limiti(Parametro& p, double minimo, double massimo);

// Tuning records: the value text into Dato(0) (stored) and its copy into Dato(1).
void ValoreRegolazione(Parametro& p, double x);

// Settings records: the value text (with the given pattern) into Dato(1) and a copy into
// Dato(2).
void ValoreImpostazione(Parametro& p, double x, const QString& formato);

// Steps of the decoding, in this order.
void DecodificoTarature(Contesto& c);     // calibration entries, pressure kind, base-map cells
void DecodificoImpostazioni(Contesto& c); // the installation-settings groups
void DecodificoRegolazioni(Contesto& c);  // the tuning groups

} // namespace torvex::decodifica
