#include "eeprom/CelleEEPROM.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/Profile.h"
#include "link/Link.h"

#include <algorithm>
#include <cmath>

namespace torvex {

namespace {

QString chiave(const char* prefisso, int indirizzo)
{
    return QLatin1String(prefisso) + QString::number(indirizzo);
}

QString leggo(const QString& file, const char* prefisso, int indirizzo, const QString& predefinito)
{
    return readProfileString(file, QString::fromLatin1(celle::Sezione), chiave(prefisso, indirizzo), predefinito);
}

bool scrivo(const QString& file, const char* prefisso, int indirizzo, const QString& valore)
{
    return writeProfileString(file, QString::fromLatin1(celle::Sezione), chiave(prefisso, indirizzo), valore);
}

QString esadecimale4(int valore)
{
    return QStringLiteral("%1").arg(valore, 4, 16, QLatin1Char('0')).toUpper();
}

// Both regions one after the other: byte o of the image at digits 2o and 2o + 1.
QString cifreImmagine(const ImmagineEEPROM& immagine)
{
    return immagine.BloccoEsterno + immagine.BloccoInterno;
}

// Bytes from the page's start to position `posizione`: a cell takes its width and a position
// it covers takes none, but positions before the page's first cell, covered by a cell of the
// page before, still take their own byte.
int ScartoPosizione(const PaginaCelle& celle, int posizione)
{
    int scarto = 0;
    bool inizio = true;
    for (int j = 0; j < posizione && j < celle::Posizioni; ++j) {
        const bool coperta = celle.NByte[j] == celle::Nascosta;
        scarto += coperta && inizio ? 1 : celle.NByte[j] + 1;
        inizio = inizio && coperta;
    }
    return scarto;
}

// Image offset just past the memory (external 0..1023, internal 1024..2047) holding offset o.
int FineMemoria(int o)
{
    return (o / celle::DimensioneMemoria + 1) * celle::DimensioneMemoria;
}

} // namespace

int LarghezzaDaTesto(const QString& testo)
{
    if (!isNumber(testo))
        return 0;
    const double valore = ConvertoNumero(testo);
    if (valore < celle::Nascosta || valore > celle::MassimaLarghezza)
        return celle::Nascosta;
    return int(toInteger(valore));
}

void PaginaCelle::Azzero()
{
    Nome.fill(QString());
    NByte.fill(0);
    Valore.fill(QString());
}

void LeggoNomiCelle(const QString& fileNomi, int primoIndirizzo, PaginaCelle& celle)
{
    for (int i = 0; i < celle::Posizioni; ++i) {
        const int indirizzo = primoIndirizzo + i;
        celle.Nome[i] = leggo(fileNomi, celle::ChiaveNome, indirizzo, {}).left(celle::LunghezzaNome);
        celle.NByte[i] = LarghezzaDaTesto(leggo(fileNomi, celle::ChiaveNByte, indirizzo, QStringLiteral("0")));
        celle.Valore[i].clear();
    }
}

void ValoriDaImmagine(const ImmagineEEPROM& immagine, int offsetPagina, PaginaCelle& celle)
{
    const QString cifre = cifreImmagine(immagine);
    // A cell named wider than the bytes left in its memory shows only those: the bytes after
    // the external EEPROM's last one are the internal EEPROM's programmed marker.
    const qsizetype fine = 2 * qsizetype(FineMemoria(offsetPagina));
    for (int i = 0; i < celle::Posizioni; ++i) {
        celle.Valore[i].clear();
        if (offsetPagina + i >= celle::DimensioneImmagine)
            break;
        if (celle.NByte[i] == celle::Nascosta)
            continue;
        const qsizetype k = 2 * qsizetype(offsetPagina + ScartoPosizione(celle, i));
        celle.Valore[i] = cifre.mid(k, std::clamp<qsizetype>(fine - k, 0, 2 * (celle.NByte[i] + 1)));
    }
}

bool CaricoFileCelle(int offsetPagina, const QString& fileImmagine, PaginaCelle& celle)
{
    ImmagineEEPROM immagine;
    const ImageStatus stato = readImage(fileImmagine, immagine);
    if (stato == ImageStatus::Missing)
        return true;
    for (QString& v : celle.Valore)
        v.clear();
    if (stato != ImageStatus::Ok)
        return false;
    ValoriDaImmagine(immagine, offsetPagina, celle);
    return true;
}

QString TestoCella(const QString& valore, int vista)
{
    const QString v = valore.trimmed();
    if (vista == celle::VistaEsadecimale)
        return v;
    if (v.isEmpty())
        return {};
    bool ok = false;
    const quint64 numero = v.toULongLong(&ok, 16);
    return ok ? QString::number(numero) : QString();
}

int LunghezzaCella(int nByte, int vista)
{
    return vista == celle::VistaEsadecimale ? 2 * (nByte + 1) : 10;
}

QString IntervalloIndirizzi(int primo, int ultimo)
{
    return esadecimale4(primo) + QStringLiteral("H-") + esadecimale4(ultimo) + QStringLiteral("H");
}

QString DidascaliaPagina(int base, int pagina)
{
    const int primo = pagina * celle::Posizioni;
    const int ultimo = std::min(primo + celle::Posizioni - 1, celle::DimensioneMemoria - 1);
    return IntervalloIndirizzi(base + primo, base + ultimo);
}

int IndirizzoCella(const PaginaCelle& celle, int base, int pagina, int posizione)
{
    return base + pagina * celle::Posizioni + ScartoPosizione(celle, posizione);
}

bool ScrivoDatiImmagine(ImmagineEEPROM& immagine, int offsetImmagine, const QString& dati)
{
    if (dati.isEmpty() || dati.size() % 2 != 0 || !isHexText(dati) || offsetImmagine < 0)
        return false;
    QString cifre = cifreImmagine(immagine);
    // The bytes stay in the memory they start in, as a write to the unit does.
    if (2 * qsizetype(offsetImmagine) + dati.size() > cifre.size()
        || offsetImmagine + dati.size() / 2 > FineMemoria(offsetImmagine))
        return false;
    cifre.replace(2 * qsizetype(offsetImmagine), dati.size(), dati.toUpper());
    const qsizetype esterna = immagine.BloccoEsterno.size();
    immagine.BloccoEsterno = cifre.left(esterna);
    immagine.BloccoInterno = cifre.mid(esterna);
    return true;
}

// ---- one-cell write

quint64 LimiteDecimale(int nByte)
{
    if (nByte < 0 || nByte > celle::MassimaLarghezza)
        nByte = 0;
    return (quint64(1) << (8 * (nByte + 1))) - 1;
}

QString NormalizzoDato(const QString& testo, bool esadecimale, int lunghezza)
{
    const QString t = testo.trimmed();
    if (esadecimale)
        return t.rightJustified(lunghezza, QLatin1Char('0')).right(lunghezza).toUpper();
    return t.rightJustified(lunghezza, QLatin1Char(' ')).right(lunghezza);
}

std::optional<QString> DatiCella(const QString& testo, bool esadecimale, int nByte)
{
    if (nByte < 0 || nByte > celle::MassimaLarghezza)
        nByte = 0;
    const int cifre = 2 * (nByte + 1);
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (esadecimale) {
        if (!isHexText(t))
            return std::nullopt;
        return t.rightJustified(cifre, QLatin1Char('0')).right(cifre).toUpper();
    }
    bool ok = false;
    const quint64 valore = t.toULongLong(&ok, 10);
    if (!ok || valore > LimiteDecimale(nByte))
        return std::nullopt;
    return QString::number(valore, 16).toUpper().rightJustified(cifre, QLatin1Char('0')).right(cifre);
}

QString ScritturaCella::trama() const
{
    return TramaSeriale(lettera, indirizzo, int(dati.size() / 2), dati);
}

std::optional<ScritturaCella> PreparoScrittura(int indirizzo, const QString& dati, const ImmagineEEPROM& immagine)
{
    if (dati.isEmpty() || dati.size() % 2 != 0 || !isHexText(dati))
        return std::nullopt;
    const int n = int(dati.size() / 2);
    const bool interna = indirizzo >= IndirizzoBloccoInterno && indirizzo < IndirizzoBloccoInterno + ByteBlocco;
    const int base = interna ? IndirizzoBloccoInterno : 0;
    if (indirizzo < base || indirizzo + n > base + ByteBlocco)
        return std::nullopt;
    if (!interna)
        return ScritturaCella{u'I', moddati::CodiceEsterna, indirizzo, dati.toUpper()};

    // The internal EEPROM is written in whole 16-bit words: the bytes around the cell go
    // back as the image holds them.
    int inizio = indirizzo;
    int conteggio = n;
    if (inizio % 2 != 0) {
        --inizio;
        ++conteggio;
    }
    if (conteggio % 2 != 0)
        ++conteggio;
    if (inizio + conteggio > base + ByteBlocco)
        return std::nullopt;
    QString regione = immagine.BloccoInterno;
    if (regione.size() != 2 * ByteBlocco || !isHexText(regione))
        return std::nullopt;
    regione.replace(2 * (indirizzo - base), dati.size(), dati.toUpper());
    return ScritturaCella{u'S', moddati::CodiceInterna, inizio,
                          regione.mid(2 * (inizio - base), 2 * conteggio).toUpper()};
}

// ---- the cell-name editor's pages

void PaginaNomi::LeggoNomiLabel(const QString& fileNomi, int base, int pagina)
{
    Base = base;
    PaginaMostrata = pagina;
    const int primo = base + pagina * Righe;
    for (int i = 0; i < Righe; ++i) {
        NomiPagina[i] = leggo(fileNomi, celle::ChiaveNome, primo + i, {}).left(celle::LunghezzaNome);
        NBytePagina[i] = LarghezzaDaTesto(leggo(fileNomi, celle::ChiaveNByte, primo + i, QStringLiteral("0")));
    }
    PaginaModificata = false;
}

void PaginaNomi::CambiatoNome(int riga, const QString& testo)
{
    if (riga < 0 || riga >= Righe)
        return;
    if (testo.trimmed().toUpper() != NomiPagina[riga].trimmed().toUpper())
        PaginaModificata = true;
    NomiPagina[riga] = testo;
}

void PaginaNomi::CambiatoNByte(int riga, int larghezza)
{
    if (riga < 0 || riga >= Righe)
        return;
    const int vecchia = NBytePagina[riga];
    for (int k = 1; k <= vecchia && riga + k < Righe; ++k)
        NBytePagina[riga + k] = 0;
    for (int k = 1; k <= larghezza && riga + k < Righe; ++k) {
        // A wide cell that goes under the new one leaves the rows past it uncovered: they
        // are one-byte cells again, or the viewer would shift every cell after them.
        const int coperta = riga + k;
        for (int m = 1; m <= NBytePagina[coperta] && coperta + m < Righe; ++m) {
            if (coperta + m > riga + larghezza)
                NBytePagina[coperta + m] = 0;
        }
        NomiPagina[coperta].clear();
        NBytePagina[coperta] = celle::Nascosta;
    }
    if (larghezza != vecchia)
        PaginaModificata = true;
    NBytePagina[riga] = larghezza;
}

bool PaginaNomi::SalvoNomiCelle(const QString& fileNomi) const
{
    if (PaginaMostrata < 0)
        return true;
    bool ok = true;
    const int primo = Base + PaginaMostrata * Righe;
    for (int i = 0; i < Righe; ++i) {
        ok = scrivo(fileNomi, celle::ChiaveNome, primo + i, NomiPagina[i].trimmed()) && ok;
        ok = scrivo(fileNomi, celle::ChiaveNByte, primo + i, QString::number(NBytePagina[i])) && ok;
    }
    // A cell near the end that reaches past it covers the first addresses of the next page.
    // An address there left covered by an earlier save, which no cell reaches any more, is a
    // one-byte cell again: the viewer counts a covered address as no byte, so it would put
    // every cell after it at the wrong address.
    const int dopo = primo + Righe;
    int portata = 0;
    for (int r = 0; r < Righe; ++r)
        portata = std::max(portata, r + NBytePagina[r] - (Righe - 1));
    const auto larghezzaDopo = [&](int j) {
        return LarghezzaDaTesto(leggo(fileNomi, celle::ChiaveNByte, dopo + j, QStringLiteral("0")));
    };
    for (int j = 0; j < celle::MassimaLarghezza; ++j) {
        if (j < portata) {
            ok = scrivo(fileNomi, celle::ChiaveNome, dopo + j, QString()) && ok;
            ok = scrivo(fileNomi, celle::ChiaveNByte, dopo + j, QString::number(celle::Nascosta)) && ok;
            continue;
        }
        if (larghezzaDopo(j) != celle::Nascosta)
            continue;
        bool sottoCellaDopo = false;
        for (int i = 0; i < j; ++i)
            sottoCellaDopo = sottoCellaDopo || larghezzaDopo(i) >= j - i;
        if (!sottoCellaDopo)
            ok = scrivo(fileNomi, celle::ChiaveNByte, dopo + j, QStringLiteral("0")) && ok;
    }
    return ok;
}

bool PaginaNomi::RigaReale(int riga) const
{
    return PaginaMostrata * Righe + riga < ByteBlocco;
}

QString DidascaliaPaginaNomi(int base, int pagina)
{
    const int primo = pagina * PaginaNomi::Righe;
    return IntervalloIndirizzi(base + primo, base + std::min(primo + PaginaNomi::Righe - 1, ByteBlocco - 1));
}

} // namespace torvex
