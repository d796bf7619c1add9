#include "tuning/SequenzaTrame.h"

#include "core/Feedback.h"
#include "link/Link.h"

#include <algorithm>

namespace torvex {

namespace {

bool isScrittura(QChar lettera)
{
    return lettera == u'w' || lettera == u'i' || lettera == u's';
}

} // namespace

SequenzaTrame::SequenzaTrame(Link& link, std::initializer_list<int> codici)
    : link_(link)
    , codici_(codici)
{
    for (int c : codici_) {
        link_.onReply({c}, u"rlowis", [this](const QString& trama) { Risposta(trama); });
        link_.onTimeOut({c}, [this, c] {
            passi_.clear();
            if (scaduta)
                scaduta(c);
        });
    }
}

SequenzaTrame::~SequenzaTrame()
{
    // A window that goes while its operation runs ends it, so the link is free and the
    // live-data watchdog watches again.
    if (!passi_.empty() && std::find(codici_.begin(), codici_.end(), link_.OperazioneInCorso) != codici_.end()) {
        link_.TimeOutComandi.stop();
        link_.OperazioneInCorso = -1;
        link_.CodaComandi.clear();
        setHourglass(false);
        if (link_.Stato.FlussoDatiAttivo)
            link_.TimeOutDati.start();
    }
    for (int c : codici_) {
        link_.onReply({c}, u"rlowis", nullptr);
        link_.onTimeOut({c}, nullptr);
    }
}

bool SequenzaTrame::Avvio(int codice, std::vector<Passo> passi, bool log, bool eepromAParte)
{
    QString coda;
    for (const Passo& p : passi)
        coda += p.trama;
    // Refused while another operation holds the link: its counters and queue stay as they are.
    if (!ContieneTrama(coda) || link_.RifiutoOperazione(codice))
        return false;
    passi_ = std::move(passi);
    corrente_ = 0;
    eepromAParte_ = eepromAParte;
    if (log)
        link_.ScrivoTxMess(coda);
    link_.IndiceParametro = -1;
    link_.NumeroFrame = -1;
    return link_.InvioTrama(codice, coda);
}

void SequenzaTrame::Risposta(const QString& trama)
{
    const int codice = link_.OperazioneInCorso;
    const QChar lettera = trama.size() > 1 ? trama[1] : QChar();
    // Only the reply to the frame on the wire counts (a late "ok" of an earlier write does
    // not acknowledge this one): anything else is passed over and the wait goes on.
    const QString testa = PrimaTrama(link_.CodaComandi);
    if (testa.size() < 2 || lettera != testa[1].toLower()) {
        // The frame keeps the deadline it went out with (the window stays disabled no longer).
        link_.RiprendoAttesa();
        return;
    }
    if (isScrittura(lettera) && !RispostaOk(trama)) {
        // The frames not yet sent stay unsent; those acknowledged before keep their updates.
        passi_.clear();
        Fine(codice, rifiutata);
        return;
    }
    if (corrente_ >= passi_.size())
        throw ErroreEsecuzione("reply beyond the operation's frames");
    if (lettera == u'r' || (eepromAParte_ && (lettera == u'i' || lettera == u's')))
        ++link_.NumeroFrame;
    else
        ++link_.IndiceParametro;
    const Passo passo = passi_[corrente_++];
    if (passo.risposta)
        passo.risposta(trama);
    if (!link_.InvioProssimaTrama()) {
        passi_.clear();
        Fine(codice, completata);
    }
}

void SequenzaTrame::Fine(int codice, const std::function<void(int)>& esito)
{
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    link_.TimeOutDati.start();
    if (esito)
        esito(codice);
}

std::vector<SequenzaTrame::Passo> SequenzaTrame::PassiScrittura(const std::vector<TramaScrittura>& trame,
                                                                std::function<void(const TramaScrittura&)> confermata)
{
    std::vector<Passo> passi;
    for (const TramaScrittura& t : trame) {
        passi.push_back({t.trama, [t, confermata](const QString&) {
                             const int dato = t.aggiorna == Aggiorna::Lavoro ? 1
                                            : t.aggiorna == Aggiorna::Salvato ? 0
                                                                               : -1;
                             if (dato >= 0)
                                 for (const ValoreTrasmesso& v : t.valori)
                                     v.record->ImpostoTesto(dato, v.testo, v.grezzo);
                             if (confermata)
                                 confermata(t);
                         }});
    }
    return passi;
}

} // namespace torvex
