// Frames, the command queue and the cutting of the receive buffer: plain text work with
// no port and no timer, so every rule here is tested on its own.
#include "link/Link.h"

#include "core/Helpers.h"
#include "model/ImageFile.h"

namespace torvex {

namespace {

bool isBlank(QStringView text)
{
    for (QChar c : text)
        if (c != u' ')
            return false;
    return true;
}

// Slow-computer rule: a "D" frame with more than this many characters behind it is stale.
constexpr int CodaDatiStantii = 240;

} // namespace

std::optional<qint64> CampoDecimale(QStringView campo)
{
    if (campo.isEmpty() || campo.size() > 18)
        return std::nullopt;
    qint64 valore = 0;
    for (QChar c : campo) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        valore = valore * 10 + (c.unicode() - u'0');
    }
    return valore;
}

QString CampoNumero(int numero)
{
    return (QStringLiteral("0000") + QString::number(numero)).right(4);
}

QString TramaSeriale(QChar lettera, int indirizzo, int conteggio, QStringView dati)
{
    QString trama(STX);
    trama += lettera;
    trama += CampoNumero(indirizzo) + CampoNumero(conteggio);
    trama += dati;
    trama += ETX;
    return trama;
}

QString TramaSeriale(QStringView corpo)
{
    QString trama(STX);
    trama += corpo;
    trama += ETX;
    return trama;
}

QString TramaIdentificazione()
{
    return TramaSeriale(u"X327680010");
}

std::optional<Richiesta> LeggoRichiesta(QStringView trama)
{
    if (trama.size() < 3 || trama.front() != STX || trama.back() != ETX)
        return std::nullopt;
    if (trama.indexOf(ETX) != trama.size() - 1)
        return std::nullopt;
    const QChar lettera = trama[1];
    const bool lettura = lettera == u'R' || lettera == u'L' || lettera == u'O';
    const bool scrittura = lettera == u'W' || lettera == u'I' || lettera == u'S';
    const int cifreIndirizzo = lettera == u'X' ? 5 : 4;
    if (!lettura && !scrittura && lettera != u'X')
        return std::nullopt;
    const QStringView corpo = trama.mid(2, trama.size() - 3);
    if (corpo.size() < cifreIndirizzo + 4 || (!scrittura && corpo.size() != cifreIndirizzo + 4))
        return std::nullopt;
    const auto indirizzo = CampoDecimale(corpo.left(cifreIndirizzo));
    const auto conteggio = CampoDecimale(corpo.mid(cifreIndirizzo, 4));
    if (!indirizzo || !conteggio)
        return std::nullopt;
    return Richiesta{lettera, int(*indirizzo), int(*conteggio)};
}

bool ScriveEEPROM(QStringView trama)
{
    const auto richiesta = LeggoRichiesta(trama);
    return richiesta && (richiesta->lettera == u'I' || richiesta->lettera == u'S');
}

bool RispostaOk(QStringView trama)
{
    return trama.size() >= 4 && trama.mid(2, 2) == u"ok";
}

bool RispostaKo(QStringView trama)
{
    return trama.size() >= 4 && trama.mid(2, 2) == u"ko";
}

QString DatiRisposta(QStringView trama)
{
    if (trama.size() < 2)
        return {};
    qsizetype fine = trama.size();
    if (trama.back() == ETX)
        --fine;
    return trama.mid(2, std::max<qsizetype>(0, fine - 2)).toString();
}

int ByteRisposta(QStringView trama, int i)
{
    const QString dati = DatiRisposta(trama);
    if (i < 0 || 2 * qsizetype(i) + 2 > dati.size())
        throw ErroreEsecuzione("reply byte outside the reply");
    const QString coppia = dati.mid(2 * i, 2);
    if (!isHexText(coppia))
        throw ErroreEsecuzione("reply byte not hexadecimal");
    return ConvertoHex(coppia);
}

qint64 ValoreRisposta(QStringView trama, int primo, int nByte)
{
    qint64 valore = 0;
    for (int i = 0; i < nByte; ++i)
        valore = valore * 256 + ByteRisposta(trama, primo + i);
    return valore;
}

QString PrimaTrama(QStringView coda)
{
    const qsizetype p = coda.indexOf(ETX);
    return p < 0 ? QString() : coda.left(p + 1).toString();
}

QString TolgoPrimaTrama(QStringView coda)
{
    const qsizetype p = coda.indexOf(ETX);
    return p < 0 ? coda.toString() : coda.mid(p + 1).toString();
}

bool ContieneTrama(QStringView coda)
{
    return coda.contains(ETX);
}

std::optional<QString> TaglioTrama(QString& buffer, bool computerVeloce)
{
    if (isBlank(buffer)) {
        // Blanks wait like any stray text, and are bounded like it.
        if (buffer.size() > MassimaAttesa)
            buffer.clear();
        return std::nullopt;
    }
    std::optional<QString> trama;
    for (;;) {
        const qsizetype inizio = buffer.indexOf(STX);
        if (inizio < 0) {
            // Stray characters would be dropped by the next STX anyway; bound them.
            if (buffer.size() > MassimaAttesa)
                buffer.clear();
            break;
        }
        buffer.remove(0, inizio);
        const qsizetype fine = buffer.indexOf(ETX);
        if (fine < 0) {
            // A frame that never ends: only a later STX can start a usable one.
            if (buffer.size() > MassimaAttesa) {
                const qsizetype ultimo = buffer.lastIndexOf(STX);
                if (ultimo > 0)
                    buffer.remove(0, ultimo);
                else
                    buffer.clear();
            }
            break;
        }
        QString taglio = buffer.left(fine + 1);
        buffer.remove(0, fine + 1);
        const qsizetype ultimoInizio = taglio.lastIndexOf(STX);
        if (ultimoInizio > 0)
            taglio.remove(0, ultimoInizio);
        trama = std::move(taglio);
        if (trama->size() < 2 || trama->at(1) != u'D' || computerVeloce)
            break;
        if (buffer.size() <= CodaDatiStantii)
            break;
    }
    return trama;
}

namespace {

// Calls f(inizio, fine) for each whole frame of the buffer as TaglioTrama would cut it
// (from its last STX to the first ETX after it), in order.
template <typename F>
void PerOgniTrama(const QString& buffer, F f)
{
    qsizetype da = 0;
    for (;;) {
        const qsizetype inizio = buffer.indexOf(STX, da);
        if (inizio < 0)
            return;
        const qsizetype fine = buffer.indexOf(ETX, inizio);
        if (fine < 0)
            return;
        if (!f(buffer.lastIndexOf(STX, fine), fine))
            return;
        da = fine + 1;
    }
}

bool isLiveFrame(const QString& buffer, qsizetype inizio, qsizetype fine)
{
    return inizio + 1 < fine && buffer[inizio + 1] == u'D';
}

} // namespace

bool ContieneRisposta(const QString& buffer)
{
    bool trovata = false;
    PerOgniTrama(buffer, [&](qsizetype inizio, qsizetype fine) {
        trovata = inizio + 1 < fine && buffer[inizio + 1] != u'D';
        return !trovata;
    });
    return trovata;
}

void TengoSoloDati(QString& buffer)
{
    QString dati;
    PerOgniTrama(buffer, [&](qsizetype inizio, qsizetype fine) {
        if (isLiveFrame(buffer, inizio, fine))
            dati += QStringView(buffer).mid(inizio, fine - inizio + 1);
        return true;
    });
    buffer = std::move(dati);
}

int LimitoDatiInAttesa(QString& buffer, int massimo)
{
    int dati = 0;
    PerOgniTrama(buffer, [&](qsizetype inizio, qsizetype fine) {
        dati += isLiveFrame(buffer, inizio, fine);
        return true;
    });
    const int daTogliere = dati - massimo;
    if (daTogliere <= 0)
        return 0;
    // One pass that copies what stays: a long backlog costs no more than reading it.
    QString resto;
    resto.reserve(buffer.size());
    qsizetype copiato = 0;
    qsizetype dopoPrecedente = 0;  // just after the whole frame before
    int tolti = 0;
    PerOgniTrama(buffer, [&](qsizetype inizio, qsizetype fine) {
        if (isLiveFrame(buffer, inizio, fine)) {
            // The text between the frame before and this one goes with it, as cutting would drop
            // it: a broken start left there would join what follows into a frame never sent.
            resto += QStringView(buffer).mid(copiato, dopoPrecedente - copiato);
            copiato = fine + 1;
            ++tolti;
        }
        dopoPrecedente = fine + 1;
        return tolti < daTogliere;
    });
    resto += QStringView(buffer).mid(copiato);
    buffer = std::move(resto);
    return tolti;
}

} // namespace torvex
