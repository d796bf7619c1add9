// The S-record conversion: re-blocking into 64-byte records from 8000, holes and the vector
// block, the end record's word sum, and the refusal of damaged or out-of-order files.
#include "firmware/S19.h"

#include "support/ProgramFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace torvex {
namespace {

// A well-formed record of type t at address a (four hex digits) with data d.
QString record(char t, const char* a, const QString& d)
{
    const QString corpo = QStringLiteral("%1").arg(2 + d.size() / 2 + 1, 2, 16, QLatin1Char('0')).toUpper() +
                          QString::fromLatin1(a) + d;
    return QStringLiteral("S") + QLatin1Char(t) + corpo +
           QStringLiteral("%1").arg(CalcoloChecksum(corpo), 2, 16, QLatin1Char('0')).toUpper();
}

QString effe(int byte)
{
    return QString(byte * 2, QLatin1Char('F'));
}

TEST(S19Conversion, OneShortRecordBecomesAFullBlockAndTheEndRecordCarriesTheWordSum)
{
    QStringList uscita;
    ASSERT_TRUE(ConvertoS19({QStringLiteral("S00600004844521B"), QStringLiteral("S1058000010277"),
                             QStringLiteral("S9030000FC")},
                            uscita));
    ASSERT_EQ(uscita.size(), 2);
    EXPECT_EQ(uscita[0], QStringLiteral("S1438000") + QStringLiteral("0102") + QString(124, QLatin1Char('F')) +
                             QStringLiteral("77"));
    EXPECT_EQ(uscita[0].size(), 138);
    EXPECT_EQ(uscita[1], QStringLiteral("S90300E319") + QString(128, QLatin1Char(' ')));
}

TEST(S19Conversion, HolesAreFilledAndTheVectorsMakeBlocksOfTheirOwn)
{
    QStringList uscita;
    // A 3-byte hole at 8002; the vectors in two records.
    ASSERT_TRUE(ConvertoS19({record('1', "8000", QStringLiteral("0102")), record('1', "8005", QStringLiteral("03")),
                             record('1', "FFCE", QString(64, QLatin1Char('A'))),
                             record('1', "FFEE", QString(36, QLatin1Char('B'))), record('9', "0000", {})},
                            uscita));
    ASSERT_EQ(uscita.size(), 4);
    EXPECT_EQ(uscita[0].mid(4, 4 + 12), QStringLiteral("8000") + QStringLiteral("0102FFFFFF03"));
    EXPECT_EQ(uscita[1].mid(4, 4 + 128), QStringLiteral("FFCE") + QString(64, QLatin1Char('A')) + effe(32));
    EXPECT_EQ(uscita[2].mid(4, 4 + 128), QStringLiteral("FFEE") + QString(36, QLatin1Char('B')) + effe(46));
    EXPECT_TRUE(uscita[3].startsWith(QStringLiteral("S903")));
    // Every block written is a whole 64-byte record the unit's loader can check.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(uscita[i].size(), 138) << i;
        EXPECT_TRUE(RecordS19Valido(uscita[i])) << i;
    }
}

TEST(S19Conversion, DataEndingOnABlockBoundaryAddsNoEmptyBlock)
{
    QStringList uscita;
    ASSERT_TRUE(ConvertoS19({record('1', "8000", effe(32)), record('1', "8020", QString(64, QLatin1Char('1'))),
                             record('1', "FFCE", QStringLiteral("AA")), record('1', "FFEE", QStringLiteral("BB")),
                             record('9', "0000", {})},
                            uscita));
    ASSERT_EQ(uscita.size(), 4);
    EXPECT_EQ(uscita[0].mid(4, 4), QStringLiteral("8000"));
    EXPECT_EQ(uscita[1].mid(4, 4), QStringLiteral("FFCE"));
    EXPECT_EQ(uscita[2].mid(4, 4), QStringLiteral("FFEE"));
}

// Fill is no content: a later record may put its data there, as the unit takes the blocks in
// their order. Each case gives the addresses of the last blocks written before the end record.
TEST(S19Conversion, FillIsWrittenOverByALaterRecord)
{
    const QString fine = record('9', "0000", {});
    const auto uni = [](int byte) { return QString(byte * 2, QLatin1Char('1')); };
    const struct {
        const char* caso;
        QStringList righe;
        QStringList blocchi;
    } casi[] = {
        {"code up to FFCD, then the vectors as FFCE and FFEE",
         {record('1', "8000", uni(16)), record('1', "FFC0", uni(14)), record('1', "FFCE", uni(32)),
          record('1', "FFEE", uni(18)), fine},
         {"FF80", "FFC0", "FFCE", "FFEE"}},
        {"a later run on the fill of an earlier one",
         {record('1', "8000", uni(16)), record('1', "FFCE", uni(50)), record('1', "8010", uni(16)), fine},
         {"8000", "FFCE", "8010"}},
        {"a later run filling a hole up to the next record of an earlier one",
         {record('1', "8000", uni(16)), record('1', "8050", uni(16)), record('1', "FFCE", uni(50)),
          record('1', "8010", uni(64)), fine},
         {"8000", "8040", "FFCE", "8010"}},
        // Two parts, each with its header, as a file joined from two: the first leaves nothing
        // waiting for its block, and the second starts from 8000 on the first's fill.
        {"a header between completed blocks",
         {record('0', "0000", {}), record('1', "8000", {}), record('1', "8040", uni(64)), record('0', "0000", {}),
          record('1', "8000", uni(16)), record('1', "FFCE", uni(32)), record('1', "FFEE", uni(18)), fine},
         {"8000", "8040", "8000", "FFCE", "FFEE"}},
        // Data straight after the end record are skipped: none of their bytes reaches the unit.
        {"code straight after the end record",
         {record('1', "8000", uni(16)), record('1', "FFCE", uni(32)), record('1', "FFEE", uni(18)), fine,
          record('1', "9000", uni(16))},
         {"8000", "FFCE", "FFEE"}},
    };
    for (const auto& c : casi) {
        QStringList uscita;
        ASSERT_TRUE(ConvertoS19(c.righe, uscita)) << c.caso;
        QStringList blocchi;
        for (const QString& r : uscita.mid(0, uscita.size() - 1))
            blocchi << r.mid(4, 4);
        EXPECT_EQ(blocchi.mid(blocchi.size() - c.blocchi.size()), c.blocchi) << c.caso;
    }
}

TEST(S19Conversion, LowerCaseDigitsConvertAsUpperCase)
{
    const QString dati = record('1', "8000", QStringLiteral("ABCDEF"));
    const QString fine = record('9', "0000", {});
    QStringList maiuscole, minuscole;
    ASSERT_TRUE(ConvertoS19({dati, fine}, maiuscole));
    ASSERT_TRUE(ConvertoS19({dati.left(2) + dati.mid(2).toLower(), fine}, minuscole));
    EXPECT_EQ(minuscole, maiuscole);
}

TEST(S19Conversion, RefusedFiles)
{
    const QString fine = QStringLiteral("S9030000FC");
    const QString buona = QStringLiteral("S1058000010277");
    const struct {
        const char* caso;
        QStringList righe;
    } casi[] = {
        {"first S1 not at 8000", {record('1', "8001", QStringLiteral("01")), fine}},
        {"139 characters", {record('1', "8000", effe(65)), fine}},
        {"wrong checksum", {QStringLiteral("S1058000010274"), fine}},
        {"wrong byte count", {QStringLiteral("S1068000010276"), fine}},
        {"character outside the format", {QStringLiteral("S105800001G276"), fine}},
        {"other record type", {buona, record('5', "0001", {}), fine}},
        {"blank line after the end", {buona, fine, QString()}},
        {"no end record", {buona}},
        {"no end record after a whole block", {record('1', "8000", effe(64))}},
        {"a record too short for an address", {buona, QStringLiteral("S101FE"), fine}},
        {"a record not starting with S", {QStringLiteral("T1058000010277"), fine}},
        {"end record after the vectors", {buona, record('1', "FFCE", QStringLiteral("01")), fine}},
        {"overlapping record", {record('1', "8000", QStringLiteral("010203")), record('1', "8001", QStringLiteral("09")),
                                fine}},
        {"record overlapping by one byte", {record('1', "8000", QStringLiteral("0102")),
                                            record('1', "8001", QStringLiteral("09")), fine}},
        // An empty record leaves fill at the end of the data collected; the next record before
        // it would be put after it.
        {"record within the fill before an empty record", {record('1', "8000", effe(16)), record('1', "8020", {}),
                                                           record('1', "8018", effe(1)), fine}},
        // Overlaps across runs: whichever block the unit took last would decide the byte.
        {"record over the code of an earlier run",
         {record('1', "8000", effe(32)), record('1', "8020", effe(32)), record('1', "FFCE", effe(50)),
          record('1', "8010", effe(16)), fine}},
        {"code and vectors both at FFD0-FFDF",
         {buona, record('1', "FFD0", effe(16)), record('1', "FFCE", effe(50)), record('1', "FFEE", effe(2)), fine}},
        {"FFEE over the vectors taken from FFCE",
         {buona, record('1', "FFCE", effe(50)), record('1', "FFEE", effe(2)), fine}},
        // Data over data alone: each block's fill lies on fill or on the same record's data.
        {"code at FFD0-FFDF, then the vectors from FFCE over it",
         {record('1', "8000", effe(16)), record('1', "FFD0", effe(16)), record('1', "FFCE", effe(32)),
          record('1', "FFEE", effe(18)), fine}},
        {"a later run at 8000 again", {record('1', "8000", effe(16)), record('1', "FFCE", effe(50)),
                                       record('1', "8000", effe(16)), fine}},
        {"a later run over the last byte of a record", {record('1', "8000", effe(16)), record('1', "FFCE", effe(50)),
                                                        record('1', "800F", effe(1)), fine}},
        {"a later run ending on the first byte of a record",
         {record('1', "8000", effe(16)), record('1', "804F", effe(2)), record('1', "FFCE", effe(50)),
          record('1', "8010", effe(64)), fine}},
        {"a later block's fill over the code of an earlier run",
         {record('1', "8000", effe(16)), record('1', "8100", effe(16)), record('1', "FFCE", effe(50)),
          record('1', "80F0", effe(8)), fine}},
        {"a later block's fill over code at its last byte only",
         {record('1', "8000", effe(16)), record('1', "804F", effe(1)), record('1', "FFCE", effe(50)),
          record('1', "8010", effe(1)), fine}},
        {"a later block's fill over code at its first byte only",
         {record('1', "8000", effe(16)), record('1', "8050", effe(1)), record('1', "FFCE", effe(50)),
          record('1', "8010", effe(1)), record('1', "8060", effe(1)), fine}},
        // A header starts the data again from 8000: the bytes collected before it, 8010-801F
        // here, would never be written, and the new run's fill would take their place.
        {"a header while data wait for their block",
         {record('1', "8000", {}), record('1', "8010", effe(16)), record('0', "0000", {}),
          record('1', "8000", effe(16)), record('1', "8020", effe(16)), record('1', "FFCE", effe(32)),
          record('1', "FFEE", effe(18)), fine}},
        // A header behind the end record opens a part of its own: the unit would be sent a
        // second end, and the code between them, or that part's code would be lost unseen.
        {"a header and a new run after the end",
         {record('1', "8000", {}), fine, record('0', "0000", {}), record('1', "8000", effe(16)), fine}},
        {"a header after the end", {buona, fine, record('0', "0000", {})}},
        {"a header and code at 9000 after the end",
         {buona, record('1', "FFCE", effe(32)), record('1', "FFEE", effe(18)), fine, record('0', "0000", {}),
          record('1', "9000", effe(16))}},
        // Below the code area: the fill would run over 8000-FFFF, vectors included, and on
        // round to the bottom of the unit's memory.
        {"record at 0100 after the code", {record('1', "8000", effe(32)), record('1', "8020", effe(32)),
                                           record('1', "8040", effe(32)), record('1', "0100", effe(32)), fine}},
        {"record at 7FE0 after the code", {record('1', "8000", effe(32)), record('1', "8020", effe(32)),
                                           record('1', "8040", effe(32)), record('1', "7FE0", effe(32)), fine}},
        {"record running past FFFF", {buona, record('1', "FFF0", effe(17)), fine}},
        {"vectors running past FFFF", {buona, record('1', "FFCE", QStringLiteral("01")),
                                       record('1', "FFEE", effe(20)), fine}},
        {"block past FFFF outside the vectors", {buona, record('1', "FFCE", QStringLiteral("01")),
                                                 record('1', "FFC1", QStringLiteral("02")), fine}},
    };
    for (const auto& c : casi) {
        QStringList uscita{QStringLiteral("old")};
        EXPECT_FALSE(ConvertoS19(c.righe, uscita)) << c.caso;
        EXPECT_TRUE(uscita.isEmpty()) << c.caso;
    }
}

TEST(S19Conversion, TheTransferFileIsWrittenOnlyForAConvertedFile)
{
    test::TempProgramFolder cartella(false);
    const QString ulp = cartella.file(QString::fromLatin1(FileTrasferimento));
    EXPECT_EQ(ConvertoFileS19(cartella.file(QStringLiteral("NONE.S19")), cartella.path()), 1);
    cartella.write(QStringLiteral("EMPTY.S19"), {});
    EXPECT_EQ(ConvertoFileS19(cartella.file(QStringLiteral("EMPTY.S19")), cartella.path()), 1);
    cartella.write(QStringLiteral("BAD.S19"), "S1058000010274\r\nS9030000FC\r\n");
    EXPECT_EQ(ConvertoFileS19(cartella.file(QStringLiteral("BAD.S19")), cartella.path()), 0);
    EXPECT_FALSE(QFile::exists(ulp));

    // A file far larger than the unit's code area is refused unread, even one that would
    // convert (header lines again and again before a firmware).
    QByteArray enorme;
    while (enorme.size() <= DimensioneMassimaS19)
        enorme += QByteArray("S00600004844521B\r\n").repeated(4096);
    cartella.write(QStringLiteral("HUGE.S19"), enorme + "S1058000010277\r\nS9030000FC\r\n");
    EXPECT_EQ(ConvertoFileS19(cartella.file(QStringLiteral("HUGE.S19")), cartella.path()), 0);
    EXPECT_FALSE(QFile::exists(ulp));

    cartella.write(QStringLiteral("GOOD.S19"), "S1058000010277\r\nS9030000FC\r\n");
    EXPECT_EQ(ConvertoFileS19(cartella.file(QStringLiteral("GOOD.S19")), cartella.path()), 2);
    const QByteArray testo = cartella.read(QString::fromLatin1(FileTrasferimento));
    ASSERT_EQ(testo.size(), 280);
    EXPECT_EQ(testo.mid(138, 2), "\r\n");
    EXPECT_TRUE(testo.mid(140).startsWith("S90300E319"));
}

} // namespace
} // namespace torvex
