#include "live/Campioni.h"

#include "core/Encoding.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "live/Testi.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace torvex {

namespace {

const QString FineRiga = QStringLiteral("\r\n");

QString CampoTempo(qint32 tempo)
{
    return AllineoDestra(formatNumber(tempo, QStringLiteral("#0")), 8);
}

bool ScrivoTutto(QFile& f, const QByteArray& dati)
{
    return f.write(dati) == dati.size();
}

// Appends `testo` cut or padded with blanks to `larghezza`, in the files' code page, without
// building the padded text first: buffer files take thousands of fields a second.
void AggiungoCampo(QByteArray& out, QStringView testo, int larghezza)
{
    const qsizetype n = std::min<qsizetype>(testo.size(), larghezza);
    const QStringView parte = testo.first(n);
    if (std::all_of(parte.begin(), parte.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        // Plain ASCII, the usual case: written in place, a byte a character.
        const qsizetype inizio = out.size();
        out.resize(inizio + larghezza);
        char* d = out.data() + inizio;
        for (qsizetype i = 0; i < n; ++i)
            d[i] = char(parte[i].unicode());
        std::fill(d + n, d + larghezza, ' ');
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = testo[i].unicode();
        if (u < 0x80)
            out.append(char(u));
        else
            out.append(encodeWindows1252(QString(QChar(u))));
    }
    out.append(larghezza - n, ' ');
}

void AggiungoRigaGrafico(QByteArray& out, const Campione& c, bool grezzo)
{
    AggiungoCampo(out, CampoTempo(c.Tempo), 8);
    for (int k = 0; k < NumeroCanali; ++k) {
        if (grezzo) {
            out.append("    ", 4);
            AggiungoCampo(out, c.Grezzo[k], LarghezzaGrezzo);
        } else {
            AggiungoCampo(out, c.Valore[k], LarghezzaValore);
        }
    }
    out.append("\r\n", 2);
}

} // namespace

QByteArray RigaGrafico(const Campione& c, bool grezzo)
{
    QByteArray riga;
    riga.reserve(LunghezzaRigaGrafico);
    AggiungoRigaGrafico(riga, c, grezzo);
    return riga;
}

QByteArray IntestazioneRegistrazione(const DescrizioniCanali& d)
{
    QString nomi = TestoLargo(d[canale::Camp].Nome.left(8), 8);
    QString unita = TestoLargo(d[canale::Camp].Unita[0], 8);
    for (int k = 0; k < NumeroCanali; ++k) {
        nomi += QLatin1Char(';') + TestoLargo(d[k].Nome.left(8), 8) + QLatin1Char(';');
        unita += QLatin1Char(';') + TestoLargo(d[k].Unita[0], 8) + QLatin1Char(';') + TestoLargo(d[k].Unita[1], 8);
    }
    return encodeWindows1252(nomi + FineRiga + unita + FineRiga);
}

QByteArray RigaRegistrazione(const Campione& c)
{
    QByteArray riga;
    riga.reserve(248);
    AggiungoCampo(riga, CampoTempo(c.Tempo), 8);
    for (int k = 0; k < NumeroCanali; ++k) {
        riga.append(';');
        AggiungoCampo(riga, c.Valore[k], LarghezzaValore);
        riga.append(';');
        AggiungoCampo(riga, c.Grezzo[k], LarghezzaGrezzo);
    }
    riga.append("\r\n", 2);
    return riga;
}

BufferCampioni::BufferCampioni(const QString& cartella, const DescrizioniCanali& descrizioni)
    : cartella_(cartella), descrizioni_(descrizioni)
{
}

QString BufferCampioni::FileGrafico(int modoUnita) const
{
    return cartella_ + QLatin1Char('/') + QLatin1String(modoUnita == 0 ? NomeFileGrafico : NomeFileGraficoU);
}

bool BufferCampioni::AggiungoCampione(const Campione& c)
{
    if (NumCampioni >= UltimoIndiceBuffer)
        SalvoCampioniGrafico();
    ++NumCampioni;
    CampioniGrafico[size_t(NumCampioni)] = c;
    bool ok = true;
    if (!FileEsportazione.isEmpty()) {
        if (NumCampioniRegistrazione >= UltimoIndiceBuffer)
            ok = EsportoGrafico();
        ++NumCampioniRegistrazione;
        CampioniRegistrazione[size_t(NumCampioniRegistrazione)] = c;
    }
    return ok;
}

void BufferCampioni::AggiungoFinestra(const Campione& c)
{
    UltimoCampioneFinestra = UltimoCampioneFinestra >= UltimoIndiceFinestra ? 0 : UltimoCampioneFinestra + 1;
    FinestraGrafico[size_t(UltimoCampioneFinestra)] = c;
    NumeriCampione& n = NumeriFinestra[size_t(UltimoCampioneFinestra)];
    constexpr double niente = std::numeric_limits<double>::quiet_NaN();
    for (size_t k = 0; k < NumeroCanali; ++k) {
        n.Valore[k] = LeggoNumero(c.Valore[k]).value_or(niente);
        n.Grezzo[k] = LeggoNumero(c.Grezzo[k]).value_or(niente);
    }
}

bool BufferCampioni::SalvoCampioniGrafico()
{
    if (NumCampioni < 0)
        return true;
    QByteArray valori, grezzi;
    valori.reserve((NumCampioni + 1) * LunghezzaRigaGrafico);
    grezzi.reserve((NumCampioni + 1) * LunghezzaRigaGrafico);
    for (int i = 0; i <= NumCampioni; ++i) {
        AggiungoRigaGrafico(valori, CampioniGrafico[size_t(i)], false);
        AggiungoRigaGrafico(grezzi, CampioniGrafico[size_t(i)], true);
    }
    NumCampioni = -1;
    bool ok = true;
    for (int m : {0, 1}) {
        QFile* f = FileAperto(m);
        if (!f || !ScrivoTutto(*f, m == 0 ? valori : grezzi) || !f->flush()) {
            aperti_[size_t(m)].reset();
            // A write the disk could not finish may leave part of a line, and every line after
            // it would sit off the fixed places a redraw reads: the charts would stay blank once
            // the disk has room again. The file goes back to its last whole line.
            const QString file = FileGrafico(m);
            const qint64 dimensione = QFileInfo(file).size();
            if (dimensione % LunghezzaRigaGrafico != 0)
                QFile::resize(file, dimensione - dimensione % LunghezzaRigaGrafico);
            ok = false;
        }
    }
    return ok;
}

QFile* BufferCampioni::FileAperto(int modoUnita)
{
    std::unique_ptr<QFile>& f = aperti_[size_t(modoUnita)];
    if (!f) {
        f = std::make_unique<QFile>(FileGrafico(modoUnita));
        if (!f->open(QIODevice::ReadWrite | QIODevice::Append)) {
            f.reset();
            return nullptr;
        }
    }
    return f.get();
}

bool BufferCampioni::EsportoGrafico()
{
    if (NumCampioniRegistrazione < 0 || FileEsportazione.isEmpty())
        return true;
    QByteArray dati;
    if (!QFile::exists(FileEsportazione))
        dati = IntestazioneRegistrazione(descrizioni_);
    for (int i = 0; i <= NumCampioniRegistrazione; ++i)
        dati += RigaRegistrazione(CampioniRegistrazione[size_t(i)]);
    NumCampioniRegistrazione = -1;
    // The card's folder was made when the recording started and holds no file until this
    // first write: deleting another card of the same car meanwhile removes it as empty.
    // The recording still belongs there, so the folder is made again rather than the
    // installer's samples lost.
    CreoCartella(QFileInfo(FileEsportazione).path() + QLatin1Char('/'));
    QFile f(FileEsportazione);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool ok = ScrivoTutto(f, dati) && f.flush();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

void BufferCampioni::SvuotoGrafico()
{
    for (auto& f : aperti_)
        f.reset();
    QFile::remove(FileGrafico(0));
    QFile::remove(FileGrafico(1));
    OrigineTempo = 0;
    NumCampioni = -1;
    UltimoCampioneFinestra = -1;
    for (auto& c : FinestraGrafico)
        c.Tempo = 0;
}

namespace {
// The sample number of a record: its first 8 characters when numeric, else -1.
qint64 TempoRecord(const char* record)
{
    const auto t = LeggoNumero(QByteArrayView(record, 8));
    return t ? toInteger(*t) : -1;
}

// A record read once: its sample number and the values of the charts' channels.
struct RecordLetto {
    qint64 tempo = -1;
    std::array<std::optional<double>, 4> valori;
};

RecordLetto LeggoRecord(const char* record, const std::array<int, 4>& canali)
{
    RecordLetto r;
    r.tempo = TempoRecord(record);
    if (r.tempo < 1)
        return r;
    for (size_t k = 0; k < 4; ++k) {
        const int c = canali[k];
        if (c >= 0 && c < NumeroCanali)
            r.valori[k] = LeggoNumero(QByteArrayView(record + 8 + 8 * c, 8));
    }
    return r;
}
} // namespace

void BufferCampioni::LeggoCampioniGrafico(int modoUnita, const std::array<int, 4>& canali, double inizioFinestra,
                                          const Linea& linea, const Punto& punto) const
{
    if (std::none_of(canali.begin(), canali.end(), [](int c) { return c >= 0 && c < NumeroCanali; }))
        return;
    // The file kept open for appending, or one opened for this reading when none is.
    QFile proprio(FileGrafico(modoUnita));
    QFile* aperto = aperti_[size_t(modoUnita)].get();
    QFile& f = aperto ? *aperto : proprio;
    if (!aperto && !f.open(QIODevice::ReadOnly))
        return;
    const qint64 n = f.size() / LunghezzaRigaGrafico;
    if (n == 0)
        return;
    // The file is read as one piece, newest record first, each record parsed once.
    QByteArray copia;
    // Unmapped when done: a file kept open would keep every mapping until it is closed.
    struct Mappa {
        QFile& f;
        uchar* dati;
        ~Mappa()
        {
            if (dati)
                f.unmap(dati);
        }
    } mappa{f, f.map(0, n * LunghezzaRigaGrafico)};
    const char* dati = reinterpret_cast<const char*>(mappa.dati);
    if (!dati) {
        if (!f.seek(0))
            return;
        copia = f.read(n * LunghezzaRigaGrafico);
        if (copia.size() != n * LunghezzaRigaGrafico)
            return;
        dati = copia.constData();
    }
    RecordLetto recente;
    for (qint64 r = n; r >= 1; --r) {
        const RecordLetto attuale = LeggoRecord(dati + (r - 1) * LunghezzaRigaGrafico, canali);
        if (attuale.tempo >= 1) {
            for (size_t k = 0; k < 4; ++k) {
                if (!attuale.valori[k])
                    continue;
                const QPointF a(float(attuale.tempo - OrigineTempo), float(*attuale.valori[k]));
                if (recente.tempo >= 1 && recente.valori[k])
                    linea(int(k), QPointF(float(recente.tempo - OrigineTempo), float(*recente.valori[k])), a);
                else
                    punto(int(k), a);
            }
        }
        if (attuale.tempo >= 0 && attuale.tempo < inizioFinestra)
            return;
        recente = attuale;
    }
}

} // namespace torvex
