#include "settings/Pagine.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "link/Link.h"
#include "model/Conversioni.h"
#include "model/LimitiSoglie.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace torvex::impostazioni {

namespace {

const QString FormatoIntero = QStringLiteral("#0");

double Numero(const Parametro& p, int indice)
{
    return ConvertoNumero(p.Dato[indice]);
}

bool PrimaLista(int pagina)
{
    return pagina != PaginaSerbatoio && pagina != PaginaInibiz;
}

// The 8-bit display of an input kept by the unit on 0..1023, and back.
double Scala8Bit(double x, bool risoluzione10Bit)
{
    return risoluzione10Bit ? x : CalcoloProporzione(x, 1023, 255, true);
}

double Scala10Bit(double x, bool risoluzione10Bit)
{
    return risoluzione10Bit ? x : CalcoloProporzione(x, 255, 1023, true);
}

// The records each write frame of the page carries, in sending order. Page 2 sends its six
// emulation pairs only with the first relay configuration.
std::vector<std::vector<int>> FramePagina(int pagina, bool coppie)
{
    switch (pagina) {
    case PaginaCommutazione:
        return {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}};
    case PaginaSerbatoio:
        return {{0, 1, 2, 3, 4, 5, 6}};
    case PaginaEmuLambda: {
        std::vector<std::vector<int>> f{{0}};
        if (coppie) {
            for (int i = 1; i < 13; i += 2)
                f.push_back({i, i + 1});
        }
        return f;
    }
    case PaginaInibiz:
    case PaginaMappaBase:
        return {{0, 1}};
    case PaginaLed:
        return {{0}};
    case PaginaAnomalie:
        return {{0}, {1}, {2}, {3}, {4}};
    default:
        return {};
    }
}

// The value a control holds: a list's index or the number in a box.
double ValoreControllo(const ValoriPagina& v, int record)
{
    return ControlloRecord(v.Pagina, record) == Controllo::Lista ? v.Indice[record]
                                                                 : ConvertoNumero(v.Testo[record]);
}

bool FuoriLimiti(double x, const Parametro& p)
{
    return x < p.LimiteMin || x > p.LimiteMax;
}

bool IndiceFuori(int indice, int voci)
{
    return indice < 0 || indice >= voci;
}

EsitoControllo Fallito(int record, const char* chiave)
{
    return {false, record, QString::fromLatin1(chiave)};
}

const char* ChiavePagina(int pagina)
{
    static const char* const chiavi[NumeroPagine] = {"CTRLCOMMUT", "CTRLSERBATOIO", "CTRLEMU", "CTRLINIBIZ",
                                                     "CTRLLED",    "CTRLMAPPA",     "CTRLANOMALIE"};
    return chiavi[pagina];
}

// The EN edition never changes the changeover times: an Apply writes back what it read.
bool BoxNonScritto(int pagina, int record, const Opzioni& o)
{
    return o.VersioneEN && pagina == PaginaCommutazione && record >= 4 && record <= 8;
}

} // namespace

std::pair<double, double> CampoCasella(std::span<const Parametro> g, int pagina, int record, const Opzioni& o)
{
    if (pagina == PaginaEmuLambda && record == 1)
        return {0, 100};
    const Parametro& r = g[size_t(record)];
    const bool scala = pagina == PaginaSerbatoio || (pagina == PaginaCommutazione && record == 1 && !o.SogliaTPSInScalaUnita);
    if (scala)
        return {Scala8Bit(r.LimiteMin, o.Risoluzione10Bit), Scala8Bit(r.LimiteMax, o.Risoluzione10Bit)};
    return {r.LimiteMin, r.LimiteMax};
}

QString TestoCampo(std::span<const Parametro> g, int pagina, int record, const Opzioni& o)
{
    auto [minimo, massimo] = CampoCasella(g, pagina, record, o);
    const bool ciclo = pagina == PaginaEmuLambda && record == 1;
    const Parametro& r = g[size_t(record)];
    // A limit wider than the record's bytes once the value is scaled for the unit (a halved time
    // up to 65535) stops at the last figure of the record's format that the bytes hold: the
    // check's write rule refuses any figure past it.
    const double fattore = ciclo ? 0 : ValoreGrezzo(pagina, record, 1, o.Risoluzione10Bit);
    if (fattore > 0 && ValoreGrezzo(pagina, record, massimo, o.Risoluzione10Bit) > MassimoNByte(r.NByte)) {
        const int punto = r.Formato.indexOf(u'.');
        const double passo = punto < 0 ? 1 : std::pow(10.0, -(r.Formato.size() - punto - 1));
        massimo = std::floor(MassimoNByte(r.NByte) / fattore / passo) * passo;
    }
    const QString& formato = ciclo ? FormatoIntero : r.Formato;
    return TestoIntervallo(minimo, massimo, formato);
}

namespace {

EsitoControllo CtrlCommutazione(std::span<const Parametro> g, const ValoriPagina& v, const Opzioni& o, int voci)
{
    EsitoControllo esito;
    if (IndiceFuori(v.Indice[0], voci)) {
        esito = Fallito(0, "CTRLCOMMUT");
    } else {
        for (int i = v.Indice[0] == 1 ? 2 : 1; i <= 10; ++i) {
            if (i == 9 && !o.VersioneVXA)
                continue;
            const auto [minimo, massimo] = CampoCasella(g, PaginaCommutazione, i, o);
            const double x = ConvertoNumero(v.Testo[i]);
            // 10 is a control speed: the figure as read from the unit is its own.
            const bool fuori = i == 10 ? limiti::VelocitaRifiutata(x, x == ConvertoNumero(g[10].Dato[1]))
                                       : x < minimo || x > massimo;
            if (fuori) {
                esito = Fallito(i, "CTRLCOMMUT");
                break;
            }
        }
    }
    // The oscillation list is checked even after a failed box, and then takes the focus.
    if (IndiceFuori(v.Indice[11], voci))
        esito = Fallito(11, "CTRLCOMMUT");
    return esito;
}

EsitoControllo CtrlSerbatoio(std::span<const Parametro> g, const ValoriPagina& v, const Opzioni& o)
{
    auto box = [&](int i) { return ConvertoNumero(v.Testo[i]); };
    if (box(0) < CampoCasella(g, PaginaSerbatoio, 0, o).first)
        return Fallito(0, "CTRLSERBATOIO");
    if (box(6) > CampoCasella(g, PaginaSerbatoio, 6, o).second)
        return Fallito(6, "CTRLSERBATOIO");
    for (int i = 1; i <= 5; ++i) {
        const double basso = i == 1 ? box(5) : i == 2 ? box(0) : box(i - 1);
        const double alto = i == 1 ? box(6) : box(i + 1);
        if (box(i) < basso || box(i) > alto)
            return Fallito(i, "CTRLSERBATOIO");
    }
    return {};
}

EsitoControllo CtrlEmuLambda(std::span<const Parametro> g, const ValoriPagina& v, const Opzioni& o, int voci)
{
    if (IndiceFuori(v.Indice[0], voci))
        return Fallito(0, "CTRLEMU");
    const double duty = ConvertoNumero(v.Testo[1]);
    const auto [minimo, massimo] = CampoCasella(g, PaginaEmuLambda, 1, o);
    if (duty < minimo || duty > massimo)
        return Fallito(1, "CTRLEMU");
    return {};
}

EsitoControllo CtrlCaselle(std::span<const Parametro> g, const ValoriPagina& v, int primo, const char* chiave)
{
    for (int i = primo; i < int(g.size()); ++i) {
        if (FuoriLimiti(ConvertoNumero(v.Testo[i]), g[i]))
            return Fallito(i, chiave);
    }
    return {};
}

EsitoControllo CtrlMappaBase(std::span<const Parametro> g, const ValoriPagina& v, int voci)
{
    if (IndiceFuori(v.Indice[0], voci))
        return Fallito(0, "CTRLMAPPA");
    return CtrlCaselle(g, v, 1, "CTRLMAPPA");
}

EsitoControllo Ctrl_Anomalie(std::span<const Parametro> g, const ValoriPagina& v)
{
    // The enable list is held to its record's limits, not to its number of entries.
    if (FuoriLimiti(v.Indice[0], g[0]))
        return Fallito(0, "CTRLANOMALIE");
    return CtrlCaselle(g, v, 1, "CTRLANOMALIE");
}

// The raw value a write of source s carries for record r.
qint64 GrezzoDaScrivere(const MemoriaCentralina& m, const ValoriPagina& v, Sorgente s, const Opzioni& o, int r)
{
    const std::span<const Parametro> g = Gruppo(m, v.Pagina);
    // The EN edition never changes the changeover times: it writes back what it read, for two of
    // them even in place of their default values.
    const bool soloLetto = (s == Sorgente::Controlli && BoxNonScritto(v.Pagina, r, o)) ||
                           (o.VersioneEN && v.Pagina == PaginaCommutazione && s == Sorgente::Connessione &&
                            (r == 7 || r == 8));
    switch (s) {
    case Sorgente::Letti:
        return v.Letto[r];
    case Sorgente::Connessione:
        if (soloLetto)
            return v.Letto[r];
        // Dato(0) keeps the inputs on the unit's own 10-bit scale.
        return toInteger(ValoreGrezzo(v.Pagina, r, Numero(g[r], 0), true));
    case Sorgente::Controlli: {
        if (soloLetto)
            return v.Letto[r];
        // The guided installation's TPS threshold shows the unit's own value, never scaled: an
        // uncalibrated -1 would otherwise show as 0 and a typed 0 be taken for it.
        const bool ris10 = o.Risoluzione10Bit ||
                           (o.SogliaTPSInScalaUnita && v.Pagina == PaginaCommutazione && r == 1);
        const double x = ValoreControllo(v, r);
        const double inUnita = ValoreMostrato(v.Pagina, r, double(v.InUnita[r]), ris10);
        if (ControlloRecord(v.Pagina, r) == Controllo::Casella &&
            x == ConvertoNumero(TestoValore(inUnita, g[r].Formato)))
            return v.InUnita[r];
        // A list still on the entry the unit's byte shows keeps that byte: a code other
        // than 00 or FF is not rewritten by an edit of another record.
        if (ControlloRecord(v.Pagina, r) == Controllo::Lista && x == inUnita)
            return v.InUnita[r];
        return toInteger(ValoreGrezzo(v.Pagina, r, x, ris10));
    }
    }
    return 0;
}

bool CoppieDaScrivere(const MemoriaCentralina& m, const ValoriPagina& v, Sorgente s)
{
    switch (s) {
    case Sorgente::Controlli:
        return v.Indice[0] == 0;
    case Sorgente::Letti:
        return ValoreMostrato(PaginaEmuLambda, 0, double(v.Letto[0]), true) == 0;
    case Sorgente::Connessione:
        return Numero(Gruppo(m, PaginaEmuLambda)[0], 0) == 0;
    }
    return false;
}

} // namespace

std::span<Parametro> Gruppo(MemoriaCentralina& m, int pagina)
{
    switch (pagina) {
    case PaginaCommutazione: return m.Commutazione;
    case PaginaSerbatoio: return m.Serbatoio;
    case PaginaEmuLambda: return m.EmuLambda;
    case PaginaInibiz: return m.Inibiz;
    case PaginaLed: return m.Led;
    case PaginaMappaBase: return m.MappaBase;
    case PaginaAnomalie: return m.Anomalie;
    default: return {};
    }
}

std::span<const Parametro> Gruppo(const MemoriaCentralina& m, int pagina)
{
    return Gruppo(const_cast<MemoriaCentralina&>(m), pagina);
}

Controllo ControlloRecord(int pagina, int record)
{
    switch (pagina) {
    case PaginaCommutazione:
        return record == 0 || record == 11 ? Controllo::Lista : Controllo::Casella;
    case PaginaSerbatoio:
    case PaginaInibiz:
        return Controllo::Casella;
    case PaginaEmuLambda:
        return record == 0 ? Controllo::Lista : record == 1 ? Controllo::Casella : Controllo::Nessuno;
    case PaginaLed:
        return Controllo::Lista;
    case PaginaMappaBase:
    case PaginaAnomalie:
        return record == 0 ? Controllo::Lista : Controllo::Casella;
    default:
        return Controllo::Nessuno;
    }
}

double ValoreMostrato(int pagina, int record, double x, bool ris10)
{
    const auto flag = [&] { return x != 0 ? 1.0 : 0.0; };
    const auto flagFF = [&] { return x == 255 ? 1.0 : 0.0; };
    switch (pagina) {
    case PaginaCommutazione:
        switch (record) {
        case 0:
        case 11: return flag();
        case 1: return Scala8Bit(x, ris10);
        case 4:
        case 5:
        case 6: return x / 2;
        case 7:
        case 8: return ConvertoScala1024(x);
        case 10: return ConvertoFrequenza(x);
        default: return x;
        }
    case PaginaSerbatoio:
        return Scala8Bit(x, ris10);
    case PaginaEmuLambda:
        return record == 0 ? flagFF() : x;
    case PaginaInibiz:
        return x / 2;
    case PaginaLed:
        return flag();
    case PaginaMappaBase:
        return record == 0 ? flag() : x;
    case PaginaAnomalie:
        switch (record) {
        case 0: return flagFF();
        case 3: return x / 2;
        case 4: return x / 40;
        default: return x;
        }
    default:
        return x;
    }
}

double ValoreGrezzo(int pagina, int record, double x, bool ris10)
{
    if (ControlloRecord(pagina, record) == Controllo::Lista)
        return x * 255;
    switch (pagina) {
    case PaginaCommutazione:
        switch (record) {
        case 1: return Scala10Bit(x, ris10);
        case 4:
        case 5:
        case 6: return x * 2;
        case 7:
        case 8: return ConvertoScala1024Inv(x);
        case 10: return ConvertoFrequenza(x);
        default: return x;
        }
    case PaginaSerbatoio:
        return Scala10Bit(x, ris10);
    case PaginaInibiz:
        return x * 2;
    case PaginaAnomalie:
        return record == 3 ? x * 2 : record == 4 ? x * 40 : x;
    default:
        return x;
    }
}

std::optional<double> CicloUtile(double a, double b)
{
    if (a + b == 0)
        return std::nullopt;
    return a / (a + b) * 100;
}

QString TestoCicloUtile(double a, double b)
{
    const std::optional<double> d = CicloUtile(a, b);
    return d ? TestoValore(*d, FormatoIntero) : QString(LunghezzaDato, QLatin1Char(' '));
}

bool MostraCiclo(double a, double b, double ciclo)
{
    return a + b > 0 && ConvertoNumero(TestoCicloUtile(a, b)) == ciclo;
}

ValoriPagina::ValoriPagina(int pagina)
    : Pagina(pagina)
{
    Indice.fill(-1);
    Letto.fill(0);
    InUnita.fill(0);
}

QString PreparoLettura(MemoriaCentralina& m, ValoriPagina& v)
{
    const int pagina = v.Pagina;
    v = ValoriPagina(pagina);
    QString coda;
    const std::span<Parametro> g = Gruppo(m, pagina);
    for (int i = 0; i < int(g.size()); ++i) {
        Parametro& p = g[i];
        p.Dato[1] = i == 0 && PrimaLista(pagina) ? TestoValore(-1, FormatoIntero)
                                                 : QString(LunghezzaDato, QLatin1Char(' '));
        p.Dato[2] = p.Dato[1];
        coda += TramaSeriale(QLatin1Char('O'), p.Indirizzo, p.NByte);
    }
    return coda;
}

void DecodificoRisposta(MemoriaCentralina& m, ValoriPagina& v, int i, qint64 grezzo, bool ris10)
{
    const std::span<Parametro> g = Gruppo(m, v.Pagina);
    if (i < 0 || i >= int(g.size()))
        throw std::out_of_range("settings page: more replies than records");
    Parametro& p = g[i];
    const double w = ValoreMostrato(v.Pagina, i, double(grezzo), ris10);
    p.ImpostoValore(1, w);
    p.Dato[2] = p.Dato[1];
    v.Letto[i] = grezzo;
    v.InUnita[i] = grezzo;
    switch (ControlloRecord(v.Pagina, i)) {
    case Controllo::Lista:
        v.Indice[i] = int(w);
        break;
    case Controllo::Casella:
        // The duty-cycle box waits for the second time of its pair.
        if (v.Pagina != PaginaEmuLambda)
            v.Testo[i] = p.Dato[1];
        break;
    case Controllo::Nessuno:
        break;
    }
    if (v.Pagina == PaginaEmuLambda && i == 2) {
        v.Testo[1] = TestoCicloUtile(Numero(g[1], 1), Numero(g[2], 1));
        v.AppoggioEmu = v.Testo[1];
    }
}

bool RiempioGuidata(MemoriaCentralina& m, ValoriPagina& v, const ImmagineEEPROM& mappa, double tps, bool ris10)
{
    if (v.Pagina < PaginaCommutazione || v.Pagina > PaginaEmuLambda)
        return false;
    const std::span<Parametro> g = Gruppo(m, v.Pagina);
    for (int i = 0; i < int(g.size()); ++i) {
        Parametro& p = g[i];
        double w = 0;
        qint64 grezzo = 0;
        if (v.Pagina == PaginaCommutazione && (i == 0 || i == 2 || i == 9)) {
            w = Numero(p, 0);
            grezzo = toInteger(ValoreGrezzo(v.Pagina, i, w, true));
        } else if (v.Pagina == PaginaCommutazione && i == 1) {
            w = tps; // the calibration keeps the unit's own scale
            grezzo = toInteger(tps);
        } else {
            grezzo = ConvertoHex(mappa.cifre(p.Indirizzo, p.NByte));
            w = ValoreMostrato(v.Pagina, i, double(grezzo), ris10);
        }
        p.ImpostoValore(1, w);
        p.Dato[2] = p.Dato[1];
        v.Letto[std::size_t(i)] = grezzo;
        v.InUnita[std::size_t(i)] = grezzo;
        if (ControlloRecord(v.Pagina, i) == Controllo::Lista)
            v.Indice[std::size_t(i)] = int(toInteger(w));
        else if (ControlloRecord(v.Pagina, i) == Controllo::Casella && v.Pagina != PaginaEmuLambda)
            v.Testo[std::size_t(i)] = p.Dato[1];
        if (v.Pagina == PaginaEmuLambda && i == 2)
            v.Testo[1] = TestoCicloUtile(Numero(g[1], 1), Numero(g[2], 1));
    }
    return true;
}

EsitoControllo ControlloPagina(const MemoriaCentralina& m, const ValoriPagina& v, const Opzioni& o, int voci)
{
    const std::span<const Parametro> g = Gruppo(m, v.Pagina);
    EsitoControllo esito;
    switch (v.Pagina) {
    case PaginaCommutazione: esito = CtrlCommutazione(g, v, o, voci); break;
    case PaginaSerbatoio: esito = CtrlSerbatoio(g, v, o); break;
    case PaginaEmuLambda: esito = CtrlEmuLambda(g, v, o, voci); break;
    case PaginaInibiz: esito = CtrlCaselle(g, v, 0, "CTRLINIBIZ"); break;
    case PaginaLed: esito = IndiceFuori(v.Indice[0], voci) ? Fallito(0, "CTRLLED") : EsitoControllo{}; break;
    case PaginaMappaBase: esito = CtrlMappaBase(g, v, voci); break;
    case PaginaAnomalie: esito = Ctrl_Anomalie(g, v); break;
    default: return {};
    }
    if (!esito.Valido)
        return esito;
    // Some limits are wider than the record's bytes once the value is scaled for the unit (a
    // halved time up to 65535): such a value would reach the unit cut to its low bytes. A box
    // still showing the value read is left out: it goes back as it came (or, in the offline
    // editor, is not written at all), while its rounded text may not scale back into the bytes.
    for (int r = 0; r < int(g.size()); ++r) {
        if (ControlloRecord(v.Pagina, r) != Controllo::Casella || (v.Pagina == PaginaEmuLambda && r == 1))
            continue;
        if (ConvertoNumero(v.Testo[r]) == Numero(g[r], 1))
            continue;
        // A time the EN edition's Apply leaves as read still goes to a card as typed: it is held
        // to the same bytes.
        const qint64 grezzo = BoxNonScritto(v.Pagina, r, o)
                                  ? toInteger(ValoreGrezzo(v.Pagina, r, ConvertoNumero(v.Testo[r]), o.Risoluzione10Bit))
                                  : GrezzoDaScrivere(m, v, Sorgente::Controlli, o, r);
        if (grezzo < 0 || double(grezzo) > MassimoNByte(g[r].NByte))
            return Fallito(r, ChiavePagina(v.Pagina));
    }
    return esito;
}

QString CampoEsadecimale(double valore, int nByte)
{
    const quint64 x = quint64(toInteger(valore));
    const QString cifre = QStringLiteral("%1").arg(x, 16, 16, QLatin1Char('0')).toUpper();
    return cifre.right(2 * nByte);
}

std::vector<TramaScrittura> TrameScrittura(const MemoriaCentralina& m, const ValoriPagina& v, Sorgente s,
                                           const Opzioni& o)
{
    const std::span<const Parametro> g = Gruppo(m, v.Pagina);
    std::vector<TramaScrittura> trame;
    for (const std::vector<int>& records : FramePagina(v.Pagina, CoppieDaScrivere(m, v, s))) {
        TramaScrittura t;
        const int indirizzo = g[records.front()].Indirizzo;
        const bool interna = InEEPROMInterna(indirizzo);
        if (v.Pagina == PaginaEmuLambda && records.size() == 2) {
            // A pair keeps the period known in the unit and is split by the duty cycle; the
            // second time is what is left of the period, so the two always add up to it.
            qint64 primo = v.Letto[records[0]], secondo = v.Letto[records[1]];
            // A pair whose own duty cycle shows as the box does goes back as the unit holds it.
            const qint64 a = v.InUnita[records[0]], b = v.InUnita[records[1]];
            if (s == Sorgente::Controlli && MostraCiclo(double(a), double(b), ConvertoNumero(v.Testo[1]))) {
                primo = a;
                secondo = b;
            } else if (s == Sorgente::Controlli) {
                const double periodo = Numero(g[records[0]], 2) + Numero(g[records[1]], 2);
                primo = toInteger(ConvertoNumero(v.Testo[1]) * periodo / 100);
                secondo = toInteger(periodo) - primo;
            } else if (s == Sorgente::Connessione) {
                primo = toInteger(Numero(g[records[0]], 0));
                secondo = toInteger(Numero(g[records[1]], 0));
            }
            t.Valori = {{records[0], primo}, {records[1], secondo}};
        } else {
            for (int r : records)
                t.Valori.emplace_back(r, GrezzoDaScrivere(m, v, s, o, r));
        }
        QString dati;
        for (const auto& [r, grezzo] : t.Valori) {
            const QString campo = CampoEsadecimale(double(grezzo), g[r].NByte);
            dati += interna ? AllineoDatiFF(campo) : campo;
        }
        t.Trama = TramaSeriale(interna ? QLatin1Char('S') : QLatin1Char('I'), indirizzo, int(dati.size() / 2), dati);
        trame.push_back(std::move(t));
    }
    return trame;
}

void RegistroScrittura(MemoriaCentralina& m, ValoriPagina& v, const TramaScrittura& t, bool ris10)
{
    const std::span<Parametro> g = Gruppo(m, v.Pagina);
    bool ultimaCoppia = false;
    for (const auto& [r, grezzo] : t.Valori) {
        Parametro& p = g[r];
        const double w = ValoreMostrato(v.Pagina, r, double(grezzo), ris10);
        p.ImpostoValore(2, w);
        v.InUnita[std::size_t(r)] = grezzo;
        ultimaCoppia = ultimaCoppia || (v.Pagina == PaginaEmuLambda && r == int(g.size()) - 1);
        if (v.Pagina == PaginaEmuLambda && r > 0)
            continue;
        if (ControlloRecord(v.Pagina, r) == Controllo::Lista)
            v.Indice[r] = int(toInteger(w));
        else
            v.Testo[r] = p.Dato[2];
    }
    if (ultimaCoppia) {
        v.Testo[1] = TestoCicloUtile(Numero(g[1], 2), Numero(g[2], 2));
        v.AppoggioEmu = v.Testo[1];
    }
}

bool PaginaModificata(const MemoriaCentralina& m, const ValoriPagina& v)
{
    const std::span<const Parametro> g = Gruppo(m, v.Pagina);
    for (int i = 0; i < int(g.size()); ++i) {
        const Controllo c = ControlloRecord(v.Pagina, i);
        if (c == Controllo::Nessuno)
            continue;
        if (v.Pagina == PaginaEmuLambda && i == 1) {
            // The duty cycle is held by no record: it is compared with the value last read or
            // written, and only while the relay configuration shows it.
            if (v.Indice[0] == 0 && ConvertoNumero(v.Testo[1]) != ConvertoNumero(v.AppoggioEmu))
                return true;
            continue;
        }
        if (ValoreControllo(v, i) != Numero(g[i], 2))
            return true;
    }
    return false;
}

std::array<float, 5> DerivoSoglie(double vuoto, double pieno, double massimo)
{
    const auto mostrato = [](float x) { return float(ConvertoNumero(TestoValore(x, FormatoIntero))); };
    const float e = float(vuoto), f = float(pieno);
    const float d = f - e;
    std::array<float, 5> s{};
    s[0] = e + d * 0.05f;
    s[4] = f + d * 0.06f;
    if (s[4] > float(massimo))
        s[4] = float(massimo);
    const float r = mostrato(s[0]);
    const float q = f - r;
    // Rounded up at each step, the levels could pass the full point (full 2 above the reserve
    // gives +1, +2, +3), which the check refuses at box 1: they stop at it.
    s[1] = std::min(r + q * 0.25f, f);
    s[2] = std::min(mostrato(s[1]) + q * 0.25f, f);
    s[3] = std::min(mostrato(s[2]) + q * 0.25f, f);
    return s;
}

std::pair<double, double> LimitiSoglia(const ValoriPagina& v, int i, double limiteMassimo)
{
    auto box = [&](int k) { return ConvertoNumero(v.Testo[k]); };
    if (i == 2)
        return {box(0), box(3)};
    if (i == 6)
        return {box(1), limiteMassimo};
    return {box(i - 1), box(i + 1)};
}

std::pair<double, double> CampoSerbatoio(std::span<const Parametro> g, const ValoriPagina& v, int i, const Opzioni& o)
{
    const double fondo = CampoCasella(g, PaginaSerbatoio, 0, o).first;
    const double cima = CampoCasella(g, PaginaSerbatoio, 6, o).second;
    const auto box = [&](int k) { return limiti::Tenuto(ConvertoNumero(v.Testo[size_t(k)]), {fondo, cima}); };
    switch (i) {
    case 0: return {fondo, box(1)};
    case 1: return {box(0), cima};
    case 2: return {box(0), box(3)};
    case 5: return {box(4), box(1)};
    case 6: return {box(1), cima};
    default: return {box(i - 1), box(i + 1)};
    }
}

} // namespace torvex::impostazioni
