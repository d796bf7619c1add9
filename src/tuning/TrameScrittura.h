#pragma once
// The frames that read and write a page's parameters, as plain text: the opening read's
// requests of one record, and the write frames ("W" into the working memory, "I"/"S" into
// the EEPROM, one record or a block of records). A write frame carries, next to its text,
// the values it writes, so its acknowledgement records exactly what the unit received.
#include "model/Parametro.h"

#include <QString>
#include <optional>
#include <vector>

namespace torvex {

// ---- reading --------------------------------------------------------------------------

// The working-value request of a record: "R", IndirizzoRAM, NByte.
QString RichiestaLavoro(const Parametro& record);
// The stored-value request: "L" below address 3072, else "O"; Indirizzo, NByte.
QString RichiestaSalvato(const Parametro& record);
// A request of `conteggio` bytes from the record's address (blocks of several records).
QString RichiestaLavoro(const Parametro& primo, int conteggio);
QString RichiestaSalvato(const Parametro& primo, int conteggio);

// ---- writing --------------------------------------------------------------------------

// The hexadecimal digits of a raw value in nByte bytes: the nearest whole number (halves to
// even), upper-case, zero-filled, a negative number in two's complement. Nothing when the
// value needs more bytes than nByte (it is never cut to its low-order bytes): accepted are
// -2^(8n-1) to 2^(8n)-1. Nothing either for a value that is no number at all (infinite, or
// not a number): a figure the unit cannot hold in any cell.
std::optional<QString> CifreValore(int nByte, double grezzo);

// One value a write frame carries.
struct ValoreTrasmesso {
    Parametro* record = nullptr;
    QString testo;       // the value in display units as a value text (8 characters)
    int controllo = -1;  // index of the page control that shows it; -1 for none
    double grezzo = 0;   // the raw value the frame carried
};

// What an accepted acknowledgement of a frame records in the model.
enum class Aggiorna {
    Lavoro,   // Dato(1) := the values carried (a write of the working memory)
    Salvato,  // Dato(0) := the values carried (a store in the EEPROM)
    Niente,   // nothing (an EEPROM write that the page does not count as stored)
};

struct TramaScrittura {
    QString trama;       // STX .. ETX
    Aggiorna aggiorna = Aggiorna::Niente;
    std::vector<ValoreTrasmesso> valori;
};

// Builds a page's write queue, frame by frame. A raw value too wide for its record makes
// the whole queue invalid and names the first control that held such a value; the page
// then refuses to send, as its check does for a value outside the limits.
class CodaScrittura {
public:
    // One value of a block or of a single frame: record, raw value sent, value shown.
    struct Voce {
        Parametro* record;
        double grezzo;
        double mostrato;
        int controllo = -1;
    };

    // "W" frame of one record into the working memory; its acknowledgement sets Dato(1).
    void W(const Voce& v);
    // EEPROM frame of one record ("I" below 3072, else "S" with its data filled with "F"
    // to whole 16-bit words). aggiorna says what its acknowledgement records.
    void EEPROM(const Voce& v, Aggiorna aggiorna);
    // "W" block from the first record's working address, digits joined in order.
    void BloccoW(const std::vector<Voce>& voci);
    // EEPROM block from the first record's address; soloS forces the "S" form (the first
    // record then lies in the internal EEPROM).
    void BloccoEEPROM(const std::vector<Voce>& voci, Aggiorna aggiorna, bool soloS = false);

    bool Valida() const { return controlloFuoriCampo_ < 0 && !fuoriCampo_; }
    // The control of the first value too wide for its record (-1 when none or no control).
    int ControlloFuoriCampo() const { return controlloFuoriCampo_; }
    // The first value refused had no raw value at all: a pressure the unit's calibration cannot
    // read or the page cannot show, which the pressure conversion gives as infinite.
    bool SenzaLettura() const { return senzaLettura_; }
    // The queue text (all frames joined), as the link sends and logs it.
    QString Testo() const;

    std::vector<TramaScrittura> trame;

private:
    std::optional<QString> Cifre(const Voce& v);
    static ValoreTrasmesso Valore(const Voce& v);
    int controlloFuoriCampo_ = -1;
    bool fuoriCampo_ = false;
    bool senzaLettura_ = false;
};

} // namespace torvex
