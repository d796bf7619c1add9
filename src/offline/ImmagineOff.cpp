/*
 * Decodes and patches a saved EEPROM image for the offline editor without touching any widget.
 * Page tables decide which tabs an edition gets and which pages are checked or compared.
 * DecodificoTaratureOff reads each calibration entry at its address and filters or maps it.
 * DecodificoImpostazioniOff fills the settings records with fixed limits, a default text and the
 * shown value, in the fixed order RecordImpostazioni gives, which NomeControllo also follows.
 * Saving goes through SalvoImmagineOff: it re-reads the file, lets the caller patch it with
 * helpers such as ScrivoValoreOff, and writes a work file before overwriting the image.
 */
#include "offline/ImmagineOff.h"

#include <cmath>

#include "core/Helpers.h"
#include "model/DecodificaEEPROM.h"
#include "model/LimitiSoglie.h"
#include "settings/Pagine.h"

#include <QFile>

#include <array>
#include <cmath>

namespace torvex::offline {

namespace {

// One caption per page, 0 to 21, in tab order. Entry 20 is "Tarature", which matches
// PaginaTarature.
constexpr std::array<const char*, NumeroPagine> Didascalie{
    "Sonda lambda", "Cut-off", "Minimo", "Pieno carico", "Fuori giri", "Transitori", "Rilasci",
    "Frequenza di controllo", "Stechiometria", "Autoadattativita' pag. 1", "Autoadattativita' pag. 2",
    "Autoadattativita' minimo", "Commutazione", "Gestione livello", "Emulazione lambda",
    "Configurazione mappa base", "Inibizione pieno carico", "Gestione anomalie", "Funzione led", "Mappa base",
    "Tarature", "Identificativo centralina"};

QList<int> PagineFinoA(int ultima, const Edizione& e)
{
    // Returns pages 0 through `ultima` in ascending order, dropping those the edition lacks.
    // Example: an edition with neither VXA nor EN loses pages 6, 7, 8, 10, 15 and 16 of 0..19,
    // which leaves 14 pages.
    QList<int> pagine;
    for (int p = 0; p <= ultima; ++p)
        if (PaginaOfferta(p, e))
            pagine << p;
    return pagine;
}

// Limits and default text of a settings record; the tank levels have none fixed.
struct Costanti {
    double Minimo, Massimo;
    const char* Predefinito;
};
// Each group's table has one row per record and is indexed by the record's Indice; at() throws
// std::out_of_range past the last row. A group not listed falls back to the single range 0..1 with
// default "1".
const Costanti& CostantiDi(const RecordImpostazione& r)
{
    static const std::array<Costanti, 12> commutazione{{{0, 1, "1"}, {0, 1023, "150"}, {1500, 3000, "2000"},
                                                         {1, 240, "40"}, {0, 65535, "20"}, {0, 65535, "1"},
                                                         {1, 65535, "20"}, {0, 30, "8"}, {0, 30, "5"},
                                                         {1000, 5000, "5000"},
                                                         {limiti::VelocitaControllo.minimo, limiti::VelocitaControllo.massimo, "120"},
                                                         {0, 1, "1"}}};
    static const std::array<Costanti, 13> emulazione{{{0, 1, "0"}, {0, 32767, "225"}, {0, 32767, "265"},
                                                       {0, 32767, "112"}, {0, 32767, "133"}, {0, 32767, "112"},
                                                       {0, 32767, "133"}, {0, 32767, "112"}, {0, 32767, "133"},
                                                       {0, 32767, "112"}, {0, 32767, "133"}, {0, 32767, "112"},
                                                       {0, 32767, "133"}}};
    static const std::array<Costanti, 2> inibizione{{{0, 65535, "2"}, {0, 65535, "3"}}};
    static const std::array<Costanti, 5> anomalie{
        {{0, 1, "1"}, {2000, 6000, "4500"}, {1000, 3500, "2000"}, {0, 32767, "120"}, {5, 1620, "60"}}};
    static const std::array<Costanti, 2> mappaBase{{{0, 1, "1"}, {500, 6200, "2000"}}};
    static const Costanti led{0, 1, "1"};
    const auto i = size_t(r.Indice);
    switch (r.Gruppo) {
    case impostazioni::PaginaCommutazione: return commutazione.at(i);
    case impostazioni::PaginaEmuLambda: return emulazione.at(i);
    case impostazioni::PaginaInibiz: return inibizione.at(i);
    case impostazioni::PaginaAnomalie: return anomalie.at(i);
    case impostazioni::PaginaMappaBase: return mappaBase.at(i);
    default: return led;
    }
}

} // namespace

QString DidascaliaPagina(int pagina)
{
    // Outside 0..21 the caption is an empty string, not an out-of-bounds read.
    return pagina >= 0 && pagina < NumeroPagine ? QString::fromLatin1(Didascalie[size_t(pagina)]) : QString();
}

bool PaginaOfferta(int pagina, const Edizione& e)
{
    switch (pagina) {
    // Page 7 (control frequency) is offered to VXA and EN. Pages 6, 8, 10, 15 and 16 are VXA only.
    // Every other page is offered to every edition.
    case 7: return e.VersioneVXA || e.VersioneEN;
    case 6:
    case 8:
    case 10:
    case 15:
    case 16: return e.VersioneVXA;
    default: return true;
    }
}

QList<int> PagineControllate(const Edizione& e)
{
    // Both lists stop at page 19, so the calibration and identification pages (20 and 21) are
    // never in them.
    return PagineFinoA(19, e);
}

QList<int> PagineConfrontate(const Edizione& e)
{
    return PagineFinoA(19, e);
}

double ValoreImmagine(const ImmagineEEPROM& immagine, int indirizzo, int nByte)
{
    return double(ConvertoHex(immagine.cifre(indirizzo, nByte)));
}

EsitoTarature DecodificoTaratureOff(const ImmagineEEPROM& immagine, TabellaTarature& t, const Edizione& e)
{
    EsitoTarature esito;
    // Decided once for the whole image. When the image is not programmed, every entry below gets
    // -1, whatever its bytes hold.
    esito.Programmata = ImmagineProgrammata(immagine);
    // Replaces a value outside [a, b] with the given substitute. Example: Sonda_Lambda(0) read as
    // 5 becomes 2.
    const auto fuori = [](double x, double a, double b, double sostituto) { return x < a || x > b ? sostituto : x; };
    const auto prendo = [&](Taratura& voce, const std::function<double(double)>& controllo) {
        const double x = controllo(ValoreImmagine(immagine, voce.Indirizzo, voce.NByte));
        voce.Dato = esito.Programmata ? x : -1;
        voce.DatoSalvato = voce.Dato;
    };
    const auto tale = [](double x) { return x; };
    prendo(t.Sonda_Lambda[0], [&](double x) { return fuori(x, 0, 2, 2); });
    prendo(t.Sonda_Lambda[1], [&](double x) { return fuori(x, 0, 1, 0); });
    // The third lambda entry accepts up to 2 in the VXA or EN edition and only 1 otherwise. A
    // stored 2 in any other edition therefore decodes as 0.
    const double massimoAssorb = e.VersioneVXA || e.VersioneEN ? 2 : 1;
    prendo(t.Sonda_Lambda[2], [&](double x) { return fuori(x, 0, massimoAssorb, 0); });
    prendo(t.Sonda_Lambda[3], tale);
    prendo(t.Sonda_Lambda[4], tale);
    for (Taratura& voce : t.Altri_Lambda)
        prendo(voce, tale);
    // Any non-zero byte collapses to 1, so TPS(0) decodes only as 0 or 1.
    prendo(t.TPS[0], [](double x) { return x != 0 ? 1.0 : 0.0; });
    for (int i = 1; i <= 4; ++i)
        prendo(t.TPS[i], tale);
    prendo(t.TPS[5], [&](double x) { return fuori(x, 0, 1, 0); });
    for (Taratura& voce : t.Altri_TPS)
        prendo(voce, tale);
    for (Taratura& voce : t.MAP)
        prendo(voce, tale);
    for (Taratura& voce : t.Altri_MAP)
        prendo(voce, tale);
    for (Taratura& voce : t.DivGiri)
        prendo(voce, tale);
    // As the unit's own decoding: the third speed-signal kind is stored as 00, AA being its live code.
    prendo(t.RuotaFonica, [](double x) { return x == 254 ? 1.0 : x == 170 || x == 0 ? 2.0 : 0.0; });
    prendo(t.P1, [](double x) { return x == 17 ? 1.0 : x == 0 ? 0.0 : 2.0; });
    // P1 maps byte 17 to 1, byte 0 to 0 and any other byte to 2. This line reads P1 after it is
    // stored, so a P1 decoded as 2 sets the conversion type to 0. An unprogrammed image leaves P1
    // at -1 and the type at 1.
    esito.TipoConversioneMAP = t.P1.DatoSalvato == 2 ? 0 : 1;
    prendo(t.SogliaFG, tale);
    return esito;
}

const QList<RecordImpostazione>& RecordImpostazioni()
{
    // Built once, on the first call, from a default table. Each group's record count is the size
    // of that group, so the list follows the structure of MemoriaCentralina.
    static const QList<RecordImpostazione> elenco = [] {
        QList<RecordImpostazione> r;
        // Decoding order: changeover, tank, emulation, base-map configuration, inhibition,
        // faults, LED.
        const std::array<std::pair<int, int>, 7> pagine{{{12, impostazioni::PaginaCommutazione},
                                                        {13, impostazioni::PaginaSerbatoio},
                                                        {14, impostazioni::PaginaEmuLambda},
                                                        {15, impostazioni::PaginaMappaBase},
                                                        {16, impostazioni::PaginaInibiz},
                                                        {17, impostazioni::PaginaAnomalie},
                                                        {18, impostazioni::PaginaLed}}};
        MemoriaCentralina vuota;
        for (const auto& [pagina, gruppo] : pagine) {
            const int conta = int(impostazioni::Gruppo(vuota, gruppo).size());
            for (int i = 0; i < conta; ++i)
                r << RecordImpostazione{pagina, gruppo, i};
        }
        return r;
    }();
    return elenco;
}

Parametro& RecordDi(MemoriaCentralina& m, const RecordImpostazione& r)
{
    // The group span is indexed without a bounds check. The record must therefore come from
    // RecordImpostazioni.
    return impostazioni::Gruppo(m, r.Gruppo)[size_t(r.Indice)];
}

QString NomeControllo(const RecordImpostazione& r)
{
    // Per page: the box array and the lists by record index.
    struct Controlli {
        int Pagina;
        const char* Caselle;
        std::array<const char*, 12> Liste;
    };
    // A list name at position Indice wins over the box array. Example: page 12 has lists at
    // indices 0 and 11, so index 5 gives "ValCom_5" and index 11 gives "Oscilla". Page 18 has no
    // box array, so any LED index other than 0 gives an empty name.
    static const std::array<Controlli, 7> pagine{{
        {12, "ValCom", {"TipoCommu", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, "Oscilla"}},
        {13, "ValSerb", {}},
        {14, "ValEMU", {"ConfR"}},
        {15, "ValPiatta", {"Piatta"}},
        {16, "ValInibiz", {}},
        {17, "Anom", {"AbilEV"}},
        {18, nullptr, {"FunzLed"}},
    }};
    // Emulation records 2 onward have no control of their own. This test runs first, so those
    // records never get a "ValEMU_<n>" name.
    if (r.Gruppo == impostazioni::PaginaEmuLambda && r.Indice > 1)
        return {};
    for (const Controlli& c : pagine) {
        if (c.Pagina != r.Pagina)
            continue;
        if (r.Indice < int(c.Liste.size()) && c.Liste[size_t(r.Indice)])
            return QString::fromLatin1(c.Liste[size_t(r.Indice)]);
        return c.Caselle ? QStringLiteral("%1_%2").arg(QString::fromLatin1(c.Caselle)).arg(r.Indice) : QString();
    }
    // A page missing from the table also gives an empty name.
    return {};
}

void DecodificoImpostazioniOff(const ImmagineEEPROM& immagine, MemoriaCentralina& m, bool risoluzione10Bit)
{
    for (const RecordImpostazione& r : RecordImpostazioni()) {
        Parametro& p = RecordDi(m, r);
        // Tank records keep the limits they already have and their Dato(0); only their shown value
        // is refreshed below.
        if (r.Gruppo != impostazioni::PaginaSerbatoio) {
            const Costanti& c = CostantiDi(r);
            p.LimiteMin = c.Minimo;
            p.LimiteMax = c.Massimo;
            // The default text, for example "150", becomes an 8-character text padded with blanks
            // on the right, unlike the right-aligned values.
            p.Dato[0] = TestoFisso(QString::fromLatin1(c.Predefinito));
        }
        const double grezzo = ValoreImmagine(immagine, p.Indirizzo, p.NByte);
        // Dato(2) takes the shown figure formatted with the record's pattern. Dato(1) then copies
        // it, so the read text and the edited text start out equal.
        p.ImpostoValore(2, impostazioni::ValoreMostrato(r.Gruppo, r.Indice, grezzo, risoluzione10Bit));
        p.Dato[1] = p.Dato[2];
    }
}

bool SalvoImmagineOff(const QString& percorso, const QString& lavoro,
                      const std::function<bool(ImmagineEEPROM&)>& modifica)
{
    ImmagineEEPROM immagine;
    // The image is re-read from disk, so the patch applies to the file as it now stands.
    if (readImage(percorso, immagine) != ImageStatus::Ok)
        return false;
    // With no patch function, the image is written back as read. A patch that returns false stops
    // before any file is written.
    if (modifica && !modifica(immagine))
        return false;
    // The work file is written first, so a failure at this step leaves the image file untouched.
    if (writeImageAsRead(lavoro, immagine) != ImageStatus::Ok)
        return false;
    // The image is replaced in one step, so a failure here leaves the card's file whole.
    if (writeImageAsRead(percorso, immagine) != ImageStatus::Ok)
        return false;
    // The work file is removed only after both writes succeed.
    QFile::remove(lavoro);
    return true;
}

bool ScrivoValoreOff(ImmagineEEPROM& immagine, int indirizzo, int nByte, double valore)
{
    // Halves go to the even neighbour (the default rounding mode); a negative value is
    // written as its two's complement and a value too wide keeps its low bytes.
    const double arrotondato = std::nearbyint(valore);
    // Example: 2.5 rounds to 2 and 3.5 to 4. A NaN, an infinity, or any figure beyond ±4294967295
    // is refused before the cast.
    if (!std::isfinite(arrotondato) || std::fabs(arrotondato) > 4294967295.0)
        return false;
    // Passing through qint64 and quint64 turns a negative figure into its 32-bit two's-complement
    // pattern. Example: -500 reaches the image as 4294966796.
    const auto intero = static_cast<qint64>(arrotondato);
    return immagine.impostoValore(indirizzo, nByte, static_cast<quint32>(static_cast<quint64>(intero)));
}

} // namespace torvex::offline
