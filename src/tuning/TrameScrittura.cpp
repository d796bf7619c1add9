/*
 * Builds the text frames that read and write page parameters. Requests use R for the working
 * address and L or O for the stored one. A CodaScrittura collects write frames in call order and
 * turns each raw value into hex digits through CifreValore. It remembers the first value that did
 * not fit, so Valida can reject the whole queue, and Testo joins the frames for sending.
 */
#include "tuning/TrameScrittura.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "link/Link.h"

#include <cmath>

namespace torvex {

QString RichiestaLavoro(const Parametro& record)
{
    return RichiestaLavoro(record, record.NByte);
}

QString RichiestaSalvato(const Parametro& record)
{
    return RichiestaSalvato(record, record.NByte);
}

QString RichiestaLavoro(const Parametro& primo, int conteggio)
{
    return TramaSeriale(u'R', primo.IndirizzoRAM, conteggio);
}

QString RichiestaSalvato(const Parametro& primo, int conteggio)
{
    return TramaSeriale(InEEPROMInterna(primo.Indirizzo) ? u'O' : u'L', primo.Indirizzo, conteggio);
}

std::optional<QString> CifreValore(int nByte, double grezzo)
{
    if (nByte < 1 || nByte > 4 || !std::isfinite(grezzo))
        return std::nullopt;
    const qint64 intero = toInteger(grezzo);
    // For nByte 1, campo is 256 and the accepted range is -128..255. So -1 becomes 255, written
    // FF, while 300 or -129 give nothing.
    const qint64 campo = qint64(1) << (8 * nByte);
    if (intero < -(campo / 2) || intero > campo - 1)
        return std::nullopt;
    const qint64 valore = intero < 0 ? intero + campo : intero;
    return QString::number(valore, 16).toUpper().rightJustified(2 * nByte, u'0');
}

std::optional<QString> CodaScrittura::Cifre(const Voce& v)
{
    auto cifre = CifreValore(v.record->NByte, v.grezzo);
    if (!cifre) {
        // Only the first refused value sets the control and the no-reading flag; later ones just
        // keep the queue invalid.
        if (!fuoriCampo_) {
            controlloFuoriCampo_ = v.controllo;
            senzaLettura_ = !std::isfinite(v.grezzo);
        }
        fuoriCampo_ = true;
    }
    return cifre;
}

ValoreTrasmesso CodaScrittura::Valore(const Voce& v)
{
    return {v.record, TestoValore(v.mostrato, v.record->Formato), v.controllo, double(toInteger(v.grezzo))};
}

void CodaScrittura::W(const Voce& v)
{
    BloccoW({v});
}

void CodaScrittura::EEPROM(const Voce& v, Aggiorna aggiorna)
{
    BloccoEEPROM({v}, aggiorna);
}

void CodaScrittura::BloccoW(const std::vector<Voce>& voci)
{
    if (voci.empty())
        return;
    TramaScrittura t;
    t.aggiorna = Aggiorna::Lavoro;
    QString dati;
    for (const Voce& v : voci) {
        // A refused value adds no digits, so the byte count, half the digit count, covers only the
        // values that fit.
        dati += Cifre(v).value_or(QString());
        t.valori.push_back(Valore(v));
    }
    t.trama = TramaSeriale(u'W', voci.front().record->IndirizzoRAM, int(dati.size() / 2), dati);
    trame.push_back(std::move(t));
}

void CodaScrittura::BloccoEEPROM(const std::vector<Voce>& voci, Aggiorna aggiorna, bool soloS)
{
    if (voci.empty())
        return;
    TramaScrittura t;
    t.aggiorna = aggiorna;
    QString dati;
    for (const Voce& v : voci) {
        dati += Cifre(v).value_or(QString());
        t.valori.push_back(Valore(v));
    }
    const Parametro& primo = *voci.front().record;
    const bool interna = soloS || InEEPROMInterna(primo.Indirizzo);
    if (interna)
        dati = AllineoDatiFF(dati);
    t.trama = TramaSeriale(interna ? u'S' : u'I', primo.Indirizzo, int(dati.size() / 2), dati);
    trame.push_back(std::move(t));
}

QString CodaScrittura::Testo() const
{
    QString testo;
    for (const TramaScrittura& t : trame)
        testo += t.trama;
    return testo;
}

} // namespace torvex
