#pragma once
// Builds EEPROM images for tests: a whole image in memory, cells set by address, written
// as the two halves of the start-up read or as a whole image file.
#include "model/DecodificaEEPROM.h"
#include "model/ImageFile.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <memory>
#include <stdexcept>

namespace torvex::test {

class ImageBuilder {
public:
    // Every byte of both regions starts as `fill` (0xFF: an erased unit).
    explicit ImageBuilder(quint8 fill = 0x00)
    {
        const QString cifre = QStringLiteral("%1").arg(int(fill), 2, 16, QLatin1Char('0')).toUpper();
        image_.BloccoEsterno = cifre.repeated(ByteBlocco);
        image_.BloccoInterno = image_.BloccoEsterno;
    }

    // A programmed unit: the first two internal bytes are not FF.
    static ImageBuilder programmed()
    {
        ImageBuilder b(0x00);
        b.byte(3072, 0x00).byte(3073, 0x12);
        return b;
    }

    ImageBuilder& byte(int indirizzo, int valore) { return value(indirizzo, 1, valore); }
    ImageBuilder& word(int indirizzo, int valore) { return value(indirizzo, 2, valore); }

    ImageBuilder& value(int indirizzo, int nByte, int valore)
    {
        if (!image_.impostoValore(indirizzo, nByte, quint32(valore)))
            throw std::out_of_range("cell outside the image");
        return *this;
    }

    // One character per byte from `indirizzo` on (date and identifier cells).
    ImageBuilder& chars(int indirizzo, const char* testo)
    {
        for (int i = 0; testo[i] != '\0'; ++i)
            byte(indirizzo + i, static_cast<unsigned char>(testo[i]));
        return *this;
    }

    const ImmagineEEPROM& image() const { return image_; }

    // The file text of the first `records` records of one region.
    static QByteArray halfText(const QString& digits, int records)
    {
        QByteArray out;
        for (int r = 0; r < records; ++r)
            out += digits.mid(r * CifreRiga, CifreRiga).toLatin1() + "\r\n";
        return out;
    }

    // Writes "FILEEEINT.APP" and "FILEEEEXT.APP" into `folder`, each with its first records
    // (64: the whole region).
    void writeHalves(const QString& folder, int internalRecords = RigheBlocco,
                     int externalRecords = RigheBlocco) const
    {
        write(QDir(folder).filePath(QString::fromLatin1(imagefiles::Interna)),
              halfText(image_.BloccoInterno, internalRecords));
        write(QDir(folder).filePath(QString::fromLatin1(imagefiles::Esterna)),
              halfText(image_.BloccoEsterno, externalRecords));
    }

    static void write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            throw std::runtime_error("cannot write test file");
    }

private:
    ImmagineEEPROM image_;
};

// A unit's memory as the simulated unit holds it (4096 bytes by address) left in `folder` as
// the two half files of a start-up read, for DecodificoEEPROM.
inline void writeReadHalves(const QByteArray& memory, const QString& folder)
{
    const auto half = [&](int start) { return QString::fromLatin1(memory.mid(start, ByteBlocco).toHex().toUpper()); };
    ImageBuilder::write(QDir(folder).filePath(QString::fromLatin1(imagefiles::Esterna)),
                        ImageBuilder::halfText(half(0), RigheBlocco));
    ImageBuilder::write(QDir(folder).filePath(QString::fromLatin1(imagefiles::Interna)),
                        ImageBuilder::halfText(half(IndirizzoBloccoInterno), RigheBlocco));
}

// A fresh live model (parameter table, calibration entries, base-map cells, unit state),
// as the application context holds it, for DecodificoEEPROM.
struct DecodedModel {
    MemoriaCentralina Memoria;
    TabellaTarature Tarature;
    BaseMapCells Celle;
    StatoUnita Stato;

    ModelloDecodifica target() { return {Memoria, Tarature, Celle, Stato}; }

    // Record k of a member of the table by the member's name ("CutOff", "TabPC", ...).
    Parametro& record(const char* gruppo, int k)
    {
        for (const GruppoMemoria& g : GruppiMemoria()) {
            if (qstrcmp(g.Nome, gruppo) == 0 && k >= 0 && k < g.Conta)
                return Memoria.Record(g.Primo + k);
        }
        throw std::out_of_range(gruppo);
    }
};

} // namespace torvex::test
