#include "eeprom/ScritturaEEPROM.h"

#include "core/Helpers.h"
#include "link/Link.h"

#include <algorithm>

namespace torvex {

namespace {

constexpr int Blocco = 16;
constexpr int FineEsternaProgrammata = 512;  // programming writes the first half of the external memory
constexpr int PrimoInterno = 3074;           // the marker's two bytes go first and last
constexpr int FineInternaScritta = 4016;     // production and identification data from here on
constexpr int Marcatore = IndirizzoBloccoInterno;

QChar LetteraScrittura(int indirizzo)
{
    return indirizzo < IndirizzoBloccoInterno ? u'I' : u'S';
}

// The blocks of [da, a) as frames of `codice`, the first one cut so later blocks start on
// a multiple of 16; `dati` gives the digits of n bytes from an address.
void AggiungoBlocchi(std::vector<PassoScrittura>& passi, int codice, int da, int a,
                     const std::function<QString(int indirizzo, int n)>& dati)
{
    for (int indirizzo = da; indirizzo < a;) {
        const int n = std::min(Blocco - indirizzo % Blocco, a - indirizzo);
        passi.push_back({codice, TramaSeriale(LetteraScrittura(indirizzo), indirizzo, n, dati(indirizzo, n)), indirizzo});
        indirizzo += n;
    }
}

// The frame that makes the unit count as not programmed before anything else is written.
PassoScrittura MarcatoreAzzerato(int codice)
{
    return {codice, TramaSeriale(u'S', Marcatore, 2, u"FFFF"), Marcatore};
}

} // namespace

ImmagineEEPROM PreparoImmagineProgrammazione(const ImmagineEEPROM& immagine)
{
    ImmagineEEPROM pronta{immagine.BloccoEsterno.toUpper(), immagine.BloccoInterno.toUpper()};
    if (ConvertoHex(pronta.cifre(CellaDivisoreGiri, 2)) == 0xFFFF) {
        const quint32 divisore10 = quint32(ConvertoHex(pronta.cifre(CellaDivisoreGiri10, 1)));
        pronta.impostoValore(CellaDivisoreGiri, 2, 100 * divisore10);
    }
    for (int i = 0; i < ByteStoricoAuto; ++i)
        pronta.impostoValore(CellaStoricoAuto + i, 1, 0);
    return pronta;
}

QString DatiData(const QDate& data)
{
    return QString::fromLatin1(data.toString(QStringLiteral("ddMMyy")).toLatin1().toHex().toUpper());
}

std::vector<PassoScrittura> PassiProgrammazione(const ImmagineEEPROM& preparata, bool scriviData, const QDate& oggi)
{
    const auto dati = [&preparata](int indirizzo, int n) { return preparata.cifre(indirizzo, n); };
    std::vector<PassoScrittura> passi{MarcatoreAzzerato(CodiceProgMarcatore)};
    AggiungoBlocchi(passi, CodiceProgEsterna, 0, FineEsternaProgrammata, dati);
    AggiungoBlocchi(passi, CodiceProgInterna, PrimoInterno, FineInternaScritta, dati);
    passi.push_back({CodiceProgMarcatore, TramaSeriale(u'S', Marcatore, 2, dati(Marcatore, 2)), -1});
    if (scriviData)
        passi.push_back({CodiceProgData, TramaSeriale(u'S', CellaDataProgrammazione, 6, DatiData(oggi)), -1});
    return passi;
}

std::vector<PassoScrittura> PassiAzzeramento()
{
    const auto ff = [](int, int n) { return QString(2 * n, u'F'); };
    std::vector<PassoScrittura> passi{MarcatoreAzzerato(CodiceAzzMarcatore)};
    AggiungoBlocchi(passi, CodiceAzzEsterna, 0, ByteBlocco, ff);
    AggiungoBlocchi(passi, CodiceAzzInterna, PrimoInterno, FineInternaScritta, ff);
    passi.push_back({CodiceAzzMarcatore, TramaSeriale(u'S', Marcatore, 2, ff(Marcatore, 2)), Marcatore});
    return passi;
}

std::vector<PassoScrittura> PassiPrimaAcquisizione(const ImmagineEEPROM& mappa, int codice)
{
    const auto dati = [&mappa](int indirizzo, int n) { return mappa.cifre(indirizzo, n); };
    std::vector<PassoScrittura> passi;
    AggiungoBlocchi(passi, codice, PrimoInterno, FineInternaScritta, dati);
    AggiungoBlocchi(passi, codice, 0, FineEsternaProgrammata, dati);
    passi.push_back({codice, TramaSeriale(u'S', Marcatore, 2, dati(Marcatore, 2)), 0});
    // Numbered as the blocks of the whole map: internal 1 to 59, external 65 to 96, marker last.
    for (size_t i = 0; i < passi.size(); ++i)
        passi[i].avanzamento = i < 59 ? int(i) + 1 : int(i) + 6;
    return passi;
}

// ---- sending --------------------------------------------------------------------------------

SequenzaScrittura::SequenzaScrittura(Link& link) : link_(link)
{
    // Each code's frames carry one letter, so only that acknowledgement letter belongs to it.
    Registro({{{CodiceProgEsterna, CodiceAzzEsterna}, u"i"},
              {{CodiceProgInterna, CodiceProgMarcatore, CodiceProgData, CodiceAzzInterna, CodiceAzzMarcatore}, u"s"}},
             {CodiceProgEsterna, CodiceProgInterna, CodiceProgMarcatore, CodiceProgData, CodiceAzzEsterna,
              CodiceAzzInterna, CodiceAzzMarcatore});
}

SequenzaScrittura::SequenzaScrittura(Link& link, int codice, QStringView lettere) : link_(link)
{
    Registro({{{codice}, lettere}}, {codice});
}

void SequenzaScrittura::Registro(std::initializer_list<std::pair<std::initializer_list<int>, QStringView>> risposte,
                                 std::initializer_list<int> codici)
{
    // Continuations left behind by a sequence that is gone do nothing; a newer sequence's
    // registration replaces them, so none is ever removed (which could remove a newer one's).
    const std::weak_ptr<SequenzaScrittura*> vivo = vivo_;
    const auto conferma = [vivo](const QString& risposta) {
        if (const auto s = vivo.lock())
            (*s)->Conferma(risposta);
    };
    // The engine refuses a second claim on a case: an older sequence's is given up first.
    for (const auto& [codiciRisposta, lettere] : risposte) {
        link_.onReply(codiciRisposta, lettere, {});
        link_.onReply(codiciRisposta, lettere, conferma);
    }
    link_.onTimeOut(codici, {});
    link_.onTimeOut(codici, [vivo] {
        const auto s = vivo.lock();
        if (!s)
            return;
        (*s)->inAttesa_ = false;
        if ((*s)->scaduta)
            (*s)->scaduta((*s)->link_.OperazioneInCorso, (*s)->inviata_);
    });
}

SequenzaScrittura::~SequenzaScrittura() = default;

bool SequenzaScrittura::avvio(std::vector<PassoScrittura> passi, QWidget* finestra)
{
    passi_ = std::move(passi);
    indice_ = 0;
    inviata_ = false;
    inAttesa_ = false;
    if (passi_.empty())
        return false;
    // The whole sequence is queued; each acknowledgement drops its frame and sends the next.
    QString coda;
    for (const PassoScrittura& passo : passi_)
        coda += passo.trama;
    if (avanzamento && passi_.front().avanzamento >= 0)
        avanzamento(passi_.front().avanzamento);
    // Whether the frames can reach the unit is known once, here: the link sends to no port
    // and ends the operation through its time-out, after showing the port's failure itself.
    inviata_ = link_.portaAperta();
    inAttesa_ = link_.InvioTrama(passi_.front().codice, coda, Invio::Testa, finestra) && inviata_;
    return inAttesa_;
}

void SequenzaScrittura::Conferma(const QString& risposta)
{
    const int codice = link_.OperazioneInCorso;
    if (!RispostaOk(risposta)) {
        inAttesa_ = false;
        link_.OperazioneInCorso = -1;
        if (rifiutata)
            rifiutata(codice);
        return;
    }
    ++indice_;
    if (indice_ == 1 && firstAcknowledged)
        firstAcknowledged();
    if (indice_ >= int(passi_.size())) {
        inAttesa_ = false;
        link_.CodaComandi.clear();
        link_.OperazioneInCorso = -1;
        if (completata)
            completata();
        return;
    }
    const PassoScrittura& passo = passi_[size_t(indice_)];
    link_.OperazioneInCorso = passo.codice;
    if (avanzamento && passo.avanzamento >= 0)
        avanzamento(passo.avanzamento);
    // The next frame goes out on an emptied input: an acknowledgement that came twice does
    // not acknowledge it.
    link_.InvioProssimaTrama();
}

} // namespace torvex
