/*
 * Finds the base-map files of the program folder, copies one into the working image, and adapts
 * that image to the vehicle. RecordImmagine and ScrivoRecordImmagine address records from 1 across
 * the image's two blocks. PreparoMappaCilindrata uses them to read zones and cells and to patch
 * records 1 and 69. It returns the write bodies and the acquisition-file lines together. Each
 * frame body it builds goes into both lists, interleaved with the zone and cell lines in the order
 * they are produced.
 */
#include "calibration/MappaCilindrata.h"

#include "calibration/Acquisizione.h"
#include "core/FileNames.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/Memoria.h"
#include "model/Tarature.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace torvex {

// A file matches on its extension in any case. Its name is trimmed of leading whitespace and then
// cut by the extension's length. A missing folder returns the empty list before anything is
// listed.
QStringList ElencoMappeCilindrate(const QString& cartellaProgramma)
{
    const QDir cartella(PercorsoSulDisco(cartellaProgramma + u'/' + QLatin1String(CartellaMappeCilindrate)));
    QStringList nomi;
    if (!cartella.exists())
        return nomi;
    const QString estensione = QString::fromLatin1(EstensioneMappa);
    for (const QString& file : cartella.entryList(QDir::Files)) {
        if (file.endsWith(estensione, Qt::CaseInsensitive))
            nomi << file.trimmed().chopped(estensione.size());
    }
    // The case-insensitive order has an ordinal tie-break, so names that differ only in case keep
    // a fixed order. "ABC" and "abc" first compare equal, then "ABC" comes first because 'A' (65)
    // sorts before 'a' (97).
    std::sort(nomi.begin(), nomi.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return nomi;
}

QString FileMappaCilindrata(const QString& cartellaProgramma, const QString& nome)
{
    const QDir cartella(PercorsoSulDisco(cartellaProgramma + u'/' + QLatin1String(CartellaMappeCilindrate)));
    const QString estensione = QString::fromLatin1(EstensioneMappa);
    const QString scelto = cartella.filePath(nome + estensione);
    if (QFileInfo::exists(scelto))
        return scelto;
    if (const QString minuscolo = cartella.filePath(nome + estensione.toLower()); QFileInfo::exists(minuscolo))
        return minuscolo;
    // Listed as the list lists them, so every name shown opens its own file.
    for (const QString& file : cartella.entryList(QDir::Files, QDir::Name)) {
        // The scan goes in name order, so when several files fit the name, the first one in that
        // order wins.
        const bool mappa = file.endsWith(estensione, Qt::CaseInsensitive);
        if (mappa && file.trimmed().chopped(estensione.size()).trimmed() == nome)
            return cartella.filePath(file);
    }
    return scelto;
}

bool MappaturaRAM(const QString& file, const QString& destinazione)
{
    ImmagineEEPROM mappa;
    // The write runs only after a read that returned Ok, so a refused file never reaches
    // destinazione.
    return readImage(file, mappa) == ImageStatus::Ok && writeImage(destinazione, mappa) == ImageStatus::Ok;
}

QString RecordImmagine(const ImmagineEEPROM& immagine, int record)
{
    // Records 1 to RigheBlocco come from BloccoEsterno and the rest from BloccoInterno, counted
    // again from zero. Record RigheBlocco + 1 therefore starts at digit 0 of BloccoInterno.
    return record <= RigheBlocco ? immagine.BloccoEsterno.mid((record - 1) * CifreRiga, CifreRiga)
                                 : immagine.BloccoInterno.mid((record - RigheBlocco - 1) * CifreRiga, CifreRiga);
}

void ScrivoRecordImmagine(ImmagineEEPROM& immagine, int record, const QString& cifre)
{
    QString& blocco = record <= RigheBlocco ? immagine.BloccoEsterno : immagine.BloccoInterno;
    const int riga = record <= RigheBlocco ? record - 1 : record - RigheBlocco - 1;
    // Only the first CifreRiga digits of cifre are taken, so the caller passes a whole record, as
    // PreparoMappaCilindrata does with its edited copy.
    blocco.replace(riga * CifreRiga, CifreRiga, cifre.left(CifreRiga));
}

namespace {

// A value as four hexadecimal digits (rounded half to even, the rightmost four kept).
QString Esa4(double v)
{
    return CampoEsadecimale(toInteger(v), 2);
}

} // namespace

MappaScelta PreparoMappaCilindrata(ImmagineEEPROM& mappa, const TabellaTarature& tarature, MemoriaCentralina& memoria,
                                   BaseMapCells& celle)
{
    MappaScelta esito;
    QStringList& righe = esito.RigheAMP;
    const double soglia = tarature.SogliaFG.Dato;
    // Each zone is capped at the over-rev threshold in memoria and logged as an acquisition line.
    // The map record keeps its own uncapped digits.
    const auto zona = [&](int i, double v) {
        Parametro& p = memoria.RPMZone[i];
        p.ImpostoValore(0, std::min(v, soglia));
        righe << QStringLiteral("*Memoria.RPMZone(%1).Dato(0)=").arg(i) + p.Dato[0];
    };
    // The body goes into Trame and is also returned, so the same text becomes a line of RigheAMP.
    const auto trama = [&](int indirizzo, const QString& dati) {
        esito.Trame << CorpoScrittura(indirizzo, dati);
        return esito.Trame.back();
    };

    // Rpm zones 0 to 7: zone 1 starts 50 rpm under the idle speed measured by the MAP step.
    QString r1 = RecordImmagine(mappa, 1);
    zona(0, ConvertoHex(r1.mid(0, 4)));
    // Example: an idle speed of 800 gives 750, written as 02EE. An idle speed under 50 gives 0.
    const double minimo = std::max(tarature.TPS[4].Dato - 50, 0.0);
    zona(1, minimo);
    r1.replace(4, 4, Esa4(std::min(minimo, soglia)));
    ScrivoRecordImmagine(mappa, 1, r1);
    // Frame 217 carries zone 0, and frame 1024 carries the 28 digits of zones 1 to 7.
    righe << trama(217, r1.mid(0, 4)) << trama(1024, r1.mid(4, 28));
    for (int i = 2; i <= 7; ++i)
        zona(i, ConvertoHex(r1.mid(4 * i, 4)));

    const QString r2 = RecordImmagine(mappa, 2);
    righe << trama(1038, r2.mid(0, 28));
    for (int i = 8; i <= 14; ++i)
        zona(i, ConvertoHex(r2.mid(4 * (i - 8), 4)));

    // The over-rev threshold and the value 500 rpm under it.
    QString r69 = RecordImmagine(mappa, 69);
    r69.replace(28, 4, Esa4(soglia));
    // Example: a threshold of 6000 writes 1770 at digits 28 to 31 and 157C (5500) at digits 24 to
    // 27. Only the threshold goes out, in frame 39.
    r69.replace(24, 4, Esa4(soglia - 500));
    ScrivoRecordImmagine(mappa, 69, r69);
    righe << trama(39, r69.mid(28, 4));
    zona(15, soglia);

    const double* z = celle.ZoneMAP;
    // Frame 204 packs the two MAP calibrations and the idle speed, 12 digits in all. Frames 219
    // and 1052 carry the MAP zone bounds 0 and 7, then 1 to 6.
    righe << trama(204, Esa4(tarature.MAP[0].Dato) + Esa4(tarature.MAP[1].Dato) + Esa4(tarature.TPS[4].Dato));
    righe << trama(219, Esa4(z[0]) + Esa4(z[7]));
    QString zone;
    for (int i = 1; i <= 6; ++i)
        zone += Esa4(z[i]);
    righe << trama(1052, zone);
    // Records 4 to 11 go out whole at addresses 1064, 1080, … 1176, sixteen apart. With the frames
    // above and the four below, that makes nineteen bodies.
    for (int i = 0; i < 8; ++i)
        righe << trama(1064 + 16 * i, RecordImmagine(mappa, 4 + i));
    righe << trama(56, RecordImmagine(mappa, 73).mid(28, 4));
    righe << trama(82, RecordImmagine(mappa, 76).mid(0, 4));
    righe << trama(251, RecordImmagine(mappa, 80).mid(4, 8));
    const QString r71 = RecordImmagine(mappa, 71);
    // The fields of record 71 at digits 8, 12 and 10 are sent in that order, so the last two are
    // swapped against the record.
    righe << trama(128, r71.mid(8, 2) + r71.mid(12, 2) + r71.mid(10, 2));

    // The cells, two rpm columns a record.
    for (int c = 0; c < 16; c += 2) {
        const QString r = RecordImmagine(mappa, 4 + c / 2);
        for (int riga = 0; riga < 8; ++riga) {
            CellaMappa& a = celle.MappaReset[riga][c];
            CellaMappa& b = celle.MappaReset[riga][c + 1];
            // A record holds 16 bytes. Bytes 0 to 7 are rows 0 to 7 of the even column, and bytes
            // 8 to 15 (digits 16 to 31) are those of the odd column.
            a.Originale = a.Acquisito = ConvertoHex(r.mid(2 * riga, 2));
            b.Originale = b.Acquisito = ConvertoHex(r.mid(2 * riga + 16, 2));
        }
    }
    // From the first zone at the threshold on, every column repeats that one.
    int k = -1;
    QString coppia;
    for (int c = 0; c < 16; ++c) {
        // The match is exact equality with the threshold. Columns before the first match keep
        // their own cells.
        if (k == -1 && ConvertoNumero(memoria.RPMZone[c].Dato[0]) == soglia)
            k = c;
        for (int riga = 0; riga < 8; ++riga) {
            CellaMappa& cella = celle.MappaReset[riga][c];
            if (k > -1)
                cella.Originale = cella.Acquisito = celle.MappaReset[riga][k].Originale;
            coppia += CampoEsadecimale(cella.Originale, 1);
        }
        // Each pair of columns gives 16 two-digit fields (32 digits), logged under the even
        // column's index; for example, columns 2 and 3 appear as MappaReset(2).
        if (c % 2 == 1) {
            righe << QStringLiteral("#MappaReset(%1).Originale=").arg(c - 1) + coppia
                  << QStringLiteral("#MappaReset(%1).Acquisito=").arg(c - 1) + coppia;
            coppia.clear();
        }
    }
    return esito;
}

} // namespace torvex
