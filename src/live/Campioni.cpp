#include "live/Campioni.h"

#include "core/Encoding.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "live/Testi.h"

#include <QFile>

#include <cmath>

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

} // namespace

QByteArray RigaGrafico(const Campione& c, bool grezzo)
{
    QString riga = CampoTempo(c.Tempo);
    for (int k = 0; k < NumeroCanali; ++k)
        riga += grezzo ? QStringLiteral("    ") + TestoLargo(c.Grezzo[k], LarghezzaGrezzo)
                       : TestoLargo(c.Valore[k], LarghezzaValore);
    return encodeWindows1252(riga + FineRiga);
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
    QString riga = CampoTempo(c.Tempo);
    for (int k = 0; k < NumeroCanali; ++k)
        riga += QLatin1Char(';') + TestoLargo(c.Valore[k], LarghezzaValore) + QLatin1Char(';')
                + TestoLargo(c.Grezzo[k], LarghezzaGrezzo);
    return encodeWindows1252(riga + FineRiga);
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
}

bool BufferCampioni::SalvoCampioniGrafico()
{
    if (NumCampioni < 0)
        return true;
    QByteArray valori, grezzi;
    valori.reserve((NumCampioni + 1) * LunghezzaRigaGrafico);
    grezzi.reserve((NumCampioni + 1) * LunghezzaRigaGrafico);
    for (int i = 0; i <= NumCampioni; ++i) {
        valori += RigaGrafico(CampioniGrafico[size_t(i)], false);
        grezzi += RigaGrafico(CampioniGrafico[size_t(i)], true);
    }
    NumCampioni = -1;
    QFile fv(FileGrafico(0));
    QFile fg(FileGrafico(1));
    const bool okv = fv.open(QIODevice::WriteOnly | QIODevice::Append) && ScrivoTutto(fv, valori);
    const bool okg = fg.open(QIODevice::WriteOnly | QIODevice::Append) && ScrivoTutto(fg, grezzi);
    return okv && okg;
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
    QFile f(FileEsportazione);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool ok = ScrivoTutto(f, dati) && f.flush();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

void BufferCampioni::SvuotoGrafico()
{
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
qint64 TempoRecord(const QByteArray& record)
{
    const QString campo = QString::fromLatin1(record.left(8));
    return isNumber(campo) ? toInteger(ConvertoNumero(campo)) : -1;
}
} // namespace

void BufferCampioni::LeggoCampioniGrafico(int modoUnita, const std::array<int, 4>& canali, double inizioFinestra,
                                          const Linea& linea, const Punto& punto) const
{
    QFile f(FileGrafico(modoUnita));
    if (!f.exists() || f.size() == 0 || !f.open(QIODevice::ReadOnly))
        return;
    const qint64 n = f.size() / LunghezzaRigaGrafico;
    QByteArray recente(LunghezzaRigaGrafico, ' ');
    for (qint64 r = n; r >= 1; --r) {
        if (!f.seek((r - 1) * LunghezzaRigaGrafico))
            return;
        const QByteArray attuale = f.read(LunghezzaRigaGrafico);
        if (attuale.size() != LunghezzaRigaGrafico)
            return;
        const qint64 tAttuale = TempoRecord(attuale);
        const qint64 tRecente = TempoRecord(recente);
        if (tAttuale >= 1) {
            for (int k = 0; k < 4; ++k) {
                const int c = canali[size_t(k)];
                if (c < 0 || c >= NumeroCanali)
                    continue;
                const QString campo = QString::fromLatin1(attuale.mid(8 + 8 * c, 8));
                if (!isNumber(campo))
                    continue;
                const QPointF a(float(tAttuale - OrigineTempo), float(ConvertoNumero(campo)));
                const QString campoRecente = QString::fromLatin1(recente.mid(8 + 8 * c, 8));
                if (isNumber(campoRecente) && tRecente >= 1)
                    linea(k, QPointF(float(tRecente - OrigineTempo), float(ConvertoNumero(campoRecente))), a);
                else
                    punto(k, a);
            }
        }
        if (tAttuale >= 0 && tAttuale < inizioFinestra)
            return;
        recente = attuale;
    }
}

} // namespace torvex
