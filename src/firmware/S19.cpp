#include "firmware/S19.h"

#include "core/SaveFile.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace torvex {

namespace {

enum Stato { AttesaPrimo = 1, Raccolta = 2, DopoVettori = 3, Finito = 9 };

constexpr int IndirizzoIniziale = -32768; // 8000 hex, read as a signed 16-bit value
constexpr int IndirizzoVettori = -50;     // FFCE hex
constexpr int CifreBlocco = 128;
constexpr int ByteBlocco = CifreBlocco / 2;

bool eEsadecimale(const QString& s)
{
    for (const QChar c : s) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

int valore(QStringView cifre)
{
    return cifre.toString().toInt(nullptr, 16);
}

// The last four upper-case hex digits of a 32-bit value (its two's complement when negative).
QString quattroCifre(qint64 v)
{
    return QStringLiteral("%1").arg(quint32(v) & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

QString dueCifre(int v)
{
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

class Conversione {
public:
    explicit Conversione(QStringList& record) : record_(record) {}

    // False when the line refuses the input.
    bool riga(const QString& testo)
    {
        const QString riga = testo.trimmed();
        if (riga.size() > LunghezzaRecordS19 || !RecordS19Valido(riga))
            return false;
        const QChar tipo = riga[1];
        if (tipo == QLatin1Char('0')) {
            // A header opens a part of its own, also after the end record: the file is then
            // refused unless that part ends well, rather than its code dropped unseen.
            stato_ = AttesaPrimo;
            return true;
        }
        if (tipo == QLatin1Char('1'))
            return s1(riga);
        if (tipo == QLatin1Char('9'))
            return s9(riga);
        return false;
    }

    bool finita() const { return stato_ == Finito; }

private:
    bool s1(const QString& riga)
    {
        // Data straight after the end record are none of the unit's code: they are skipped.
        if (stato_ == Finito)
            return true;
        const int a = qint16(quint16(valore(QStringView(riga).mid(4, 4))));
        const QString d = riga.mid(8, riga.size() - 10);
        // The unit's code area is 8000-FFFF: a record below it, or running past FFFF, would
        // have the fill carried over the whole area, vectors included, and its bytes wrapped
        // round to the bottom of the unit's memory.
        if (a >= 0 || a + d.size() / 2 > 0)
            return false;
        // Two contents for one byte of code: whichever block the unit took last would win.
        if (!datiLiberi(a, d.size() / 2))
            return false;
        if (stato_ == AttesaPrimo) {
            // A run starts afresh from 8000, dropping what was collected: after a header, data
            // still waiting for their block would never be written, and the new run's fill
            // would take their place unseen.
            if (a != IndirizzoIniziale || memoria_.contains(InAttesa))
                return false;
            base_ = a;
            buffer_ = d;
            stato_ = Raccolta;
        } else if (a == IndirizzoVettori) {
            if (!buffer_.isEmpty())
                scrivoBlocco(completo(buffer_), base_);
            base_ = IndirizzoVettori;
            buffer_ = completo(d);
            stato_ = DopoVettori;
        } else if (stato_ == Raccolta) {
            const qint64 n = (a - base_) - buffer_.size() / 2;
            // A record before the end of the data collected would land at wrong addresses.
            if (n < 0)
                return false;
            buffer_ += QString(n * 2, QLatin1Char('F')) + d;
        } else {
            buffer_ = d;
            base_ = a;
            stato_ = Raccolta;
        }
        // Only now: the block of the data before (flushed above for the vectors) carries fill,
        // not these data, where it reaches over them.
        attendoDati(a, d.size() / 2);
        while (buffer_.size() >= CifreBlocco) {
            scrivoBlocco(buffer_.left(CifreBlocco), base_);
            buffer_.remove(0, CifreBlocco);
            base_ += ByteBlocco;
        }
        return bloccoDentro_ && datiIntatti_;
    }

    bool s9(const QString& riga)
    {
        if (!buffer_.isEmpty()) {
            scrivoBlocco(completo(buffer_), base_);
            buffer_.clear();
        }
        // One end record: the unit takes the first as the end of its code.
        if (stato_ != Raccolta || !bloccoDentro_ || !datiIntatti_ || chiuso_)
            return false;
        const QString somma = quattroCifre(qint64(std::llround(sommaTotale_)));
        const QString corpo = riga.mid(2, 2) + somma + riga.mid(8, riga.size() - 10);
        record_ << (QStringLiteral("S9") + corpo + dueCifre(CalcoloChecksum(corpo)))
                       .leftJustified(LunghezzaRecordS19, QLatin1Char(' '));
        stato_ = Finito;
        chiuso_ = true;
        return true;
    }

    static QString completo(const QString& cifre)
    {
        return (cifre + QString(CifreBlocco, QLatin1Char('F'))).left(CifreBlocco);
    }

    void scrivoBlocco(const QString& h, qint64 base)
    {
        // Only the vector blocks, from FFCE, reach past FFFF (with fill alone there): any other
        // block that did would have its address wrap round to the bottom of the memory.
        if (base >= 0 || (base < IndirizzoVettori && base + ByteBlocco > 0))
            bloccoDentro_ = false;
        scrivoMemoria(base);
        sommaTotale_ += SommaParole(h);
        const QString r = QStringLiteral("43") + quattroCifre(base) + h.toUpper();
        record_ << QStringLiteral("S1") + r + dueCifre(CalcoloChecksum(r));
    }

    // What each byte of 8000-FFFF got so far. The blocks go to the unit in their order, so a
    // later block may put data over fill; but no block may put anything over data.
    enum Contenuto : char { Libero, Riempimento, InAttesa, Dati };

    static qint64 indice(qint64 indirizzo) { return indirizzo - IndirizzoIniziale; }

    // Whether none of n bytes from indirizzo holds data of an earlier record, written or waiting.
    bool datiLiberi(qint64 indirizzo, qint64 n) const
    {
        for (qint64 i = indice(indirizzo); i < indice(indirizzo) + n; ++i) {
            if (memoria_[i] == InAttesa || memoria_[i] == Dati)
                return false;
        }
        return true;
    }

    // The bytes of a record taken: data waiting for their block.
    void attendoDati(qint64 indirizzo, qint64 n)
    {
        for (qint64 i = indice(indirizzo); i < indice(indirizzo) + n; ++i)
            memoria_[i] = InAttesa;
    }

    // A block written from base: the data waiting in it are now written, the rest is fill.
    // Fill over data already written (a later run's block reaching over an earlier run's
    // code) would wipe it.
    void scrivoMemoria(qint64 base)
    {
        const qint64 inizio = std::max<qint64>(indice(base), 0);
        const qint64 fine = std::min<qint64>(indice(base + ByteBlocco), memoria_.size());
        for (qint64 i = inizio; i < fine; ++i) {
            if (memoria_[i] == Dati)
                datiIntatti_ = false;
            else
                memoria_[i] = memoria_[i] == InAttesa ? Dati : Riempimento;
        }
    }

    QStringList& record_;
    QByteArray memoria_ = QByteArray(0x8000, Libero);
    int stato_ = AttesaPrimo;
    qint64 base_ = -1;
    QString buffer_;
    double sommaTotale_ = 0;
    bool bloccoDentro_ = true;  // every block so far lies where the unit can take it
    bool datiIntatti_ = true;   // no block so far wrote fill over data already written
    bool chiuso_ = false;       // the end record is written
};

} // namespace

int CalcoloChecksum(const QString& esadecimale)
{
    quint16 somma = 0;
    for (qsizetype i = 0; i < esadecimale.size(); i += 2)
        somma = quint16(somma + valore(QStringView(esadecimale).mid(i, 2)));
    return 255 - (somma & 255);
}

double SommaParole(const QString& esadecimale)
{
    double somma = 0;
    for (qsizetype i = 0; i < esadecimale.size(); i += 4)
        somma += valore(QStringView(esadecimale).mid(i, 2)) * 256.0 + valore(QStringView(esadecimale).mid(i + 2, 2));
    return somma;
}

bool RecordS19Valido(const QString& riga)
{
    if (riga.size() < 10 || riga.size() % 2 != 0 || riga[0] != QLatin1Char('S') || !riga[1].isDigit())
        return false;
    const QString corpo = riga.mid(2);
    if (!eEsadecimale(corpo))
        return false;
    if (valore(QStringView(corpo).left(2)) != corpo.size() / 2 - 1)
        return false;
    return CalcoloChecksum(corpo.chopped(2)) == valore(QStringView(corpo).right(2));
}

bool ConvertoS19(const QStringList& righe, QStringList& record)
{
    record.clear();
    Conversione c(record);
    for (const QString& r : righe) {
        if (!c.riga(r)) {
            record.clear();
            return false;
        }
    }
    if (!c.finita())
        record.clear();
    return c.finita();
}

int ConvertoFileS19(const QString& percorsoFile, const QString& percorsoProgramma)
{
    QFile f(percorsoFile);
    if (!f.exists() || f.size() == 0)
        return 1;
    // Refused before anything is read: such a file cannot be a firmware, and reading it whole
    // would hold the program for seconds and take memory by the gigabyte.
    if (f.size() > DimensioneMassimaS19)
        return 0;
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    QStringList righe = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (QString& r : righe)
        if (r.endsWith(QLatin1Char('\r')))
            r.chop(1);
    // The last line end leaves an empty piece that is no line of the file.
    if (!righe.isEmpty() && righe.last().isEmpty())
        righe.removeLast();
    QStringList record;
    if (!ConvertoS19(righe, record))
        return 0;
    QByteArray testo;
    for (const QString& r : record)
        testo += r.toLatin1() + "\r\n";
    const QString trasferimento = percorsoProgramma + QLatin1Char('/') + QLatin1String(FileTrasferimento);
    return ScrivoFileIntero(trasferimento, testo) == SaveResult::Saved ? 2 : 0;
}

} // namespace torvex
