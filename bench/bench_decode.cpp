// Time to decode one EEPROM image into the live model: from memory, and from the two
// half files of the start-up read as the connection does it.
#include "model/DecodificaEEPROM.h"
#include "model/ImageFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace torvex;

namespace {

// A programmed unit with a two-point pressure sensor and a 0-1 V probe, so every
// conversion path runs.
ImmagineEEPROM programmedImage()
{
    // Starts from an erased image, so only the six values set below differ from an erased unit.
    // Each call sets one value at the address it is given.
    ImmagineEEPROM image = ImmagineEEPROM::cancellata();
    image.impostoValore(3072, 2, 0x0012);
    image.impostoValore(3074, 1, 1);
    image.impostoValore(3312, 1, 2);
    image.impostoValore(3104, 2, 200);
    image.impostoValore(3106, 2, 700);
    image.impostoValore(3150, 2, 6500);
    return image;
}

// The four parts of the live model that the decoder fills. target() hands all four to the decoder
// in one value.
struct Model {
    MemoriaCentralina Memoria;
    TabellaTarature Tarature;
    BaseMapCells Celle;
    StatoUnita Stato;
    ModelloDecodifica target() { return {Memoria, Tarature, Celle, Stato}; }
};

// Writes one half of the image as text. Each of the RigheBlocco lines holds the next CifreRiga
// digits, ended by CR LF. If the file cannot be opened, nothing is written.
void writeHalf(const QString& path, const QString& digits)
{
    QByteArray text;
    for (int r = 0; r < RigheBlocco; ++r)
        text += digits.mid(r * CifreRiga, CifreRiga).toLatin1() + "\r\n";
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

// Decodes the same image into the same model on every iteration, so the time covers the decode
// alone, with no file read.
void BM_DecodeImageInMemory(benchmark::State& state)
{
    const ImmagineEEPROM image = programmedImage();
    auto model = std::make_unique<Model>();
    ImpostazioniDecodifica settings;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodificoImmagine(image, settings, model->target()));
}
BENCHMARK(BM_DecodeImageInMemory)->Unit(benchmark::kMicrosecond);

// Both half files are written once, before timing starts. Each iteration then reads them back from
// the folder and decodes them.
void BM_DecodeFromHalfFiles(benchmark::State& state)
{
    QTemporaryDir dir;
    const ImmagineEEPROM image = programmedImage();
    writeHalf(QDir(dir.path()).filePath(QString::fromLatin1(imagefiles::Interna)), image.BloccoInterno);
    writeHalf(QDir(dir.path()).filePath(QString::fromLatin1(imagefiles::Esterna)), image.BloccoEsterno);
    auto model = std::make_unique<Model>();
    ImpostazioniDecodifica settings;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodificoEEPROM(dir.path(), settings, model->target()));
}
BENCHMARK(BM_DecodeFromHalfFiles)->Unit(benchmark::kMicrosecond);

// Times only the read of a whole-image file, with no decode. One ImmagineEEPROM is reused as the
// destination on every iteration.
void BM_ReadWholeImage(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("IMAGE.QVN"));
    writeImage(path, programmedImage());
    ImmagineEEPROM image;
    for (auto _ : state)
        benchmark::DoNotOptimize(readImage(path, image));
}
BENCHMARK(BM_ReadWholeImage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
