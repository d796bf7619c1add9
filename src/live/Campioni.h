#pragma once
// The stores live samples go through: the graph buffer with its two buffer files, the
// recording buffer with its recording file, and the ring of recent samples that the
// charts' autoscale scans. Plain data and files, no drawing.
//
// Buffer files "DATI_GRAF.GRF" (display texts) and "DATI_GRAFU.GRF" (raw texts): one
// 146-byte line per sample, CR LF ended: the sample number right-aligned in 8, then 8
// characters per channel 0..16 (the raw file puts 4 blanks before each raw text).
// Recording file (".DAT", ";"-separated, CR LF): a name line (180 bytes) and a unit line
// (316 bytes) when the file is created, then one 248-byte line per sample: the sample
// number in 8, then the display text (8) and the raw text (4) of each channel.
#include "live/Canali.h"

#include <QByteArray>
#include <QFile>
#include <QPointF>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace torvex {

inline constexpr int UltimoIndiceBuffer = 240;   // buffers hold slots 0..240
inline constexpr int UltimoIndiceFinestra = 620; // the ring holds slots 0..620
inline constexpr int LunghezzaRigaGrafico = 146;
inline constexpr char NomeFileGrafico[] = "DATI_GRAF.GRF";
inline constexpr char NomeFileGraficoU[] = "DATI_GRAFU.GRF";

// One line of a buffer file: display texts (grezzo false) or raw texts (grezzo true).
QByteArray RigaGrafico(const Campione& c, bool grezzo);
// The two heading lines and a sample line of a recording.
QByteArray IntestazioneRegistrazione(const DescrizioniCanali& descrizioni);
QByteArray RigaRegistrazione(const Campione& c);

class BufferCampioni {
public:
    // cartella: the program folder holding the buffer files.
    BufferCampioni(const QString& cartella, const DescrizioniCanali& descrizioni);

    std::array<Campione, UltimoIndiceBuffer + 1> CampioniGrafico;
    int NumCampioni = -1; // slot of the last sample held, -1 empty
    std::array<Campione, UltimoIndiceBuffer + 1> CampioniRegistrazione;
    int NumCampioniRegistrazione = -1;
    // Full path of the recording file; empty while no recording runs.
    QString FileEsportazione;
    std::array<Campione, UltimoIndiceFinestra + 1> FinestraGrafico;
    // The numbers of the ring's texts, read once when a sample enters the ring (NaN for a
    // text that is not a number), so the autoscale scan does not parse the texts again.
    struct NumeriCampione {
        std::array<double, NumeroCanali> Valore{};
        std::array<double, NumeroCanali> Grezzo{};
    };
    std::array<NumeriCampione, UltimoIndiceFinestra + 1> NumeriFinestra;
    int UltimoCampioneFinestra = -1; // slot of the newest sample, -1 empty
    // Time origin of the charts: a sample is drawn at Tempo - OrigineTempo.
    qint32 OrigineTempo = 0;

    QString FileGrafico(int modoUnita) const;

    // A live sample into the graph buffer (flushed to the files first when full) and,
    // while a recording runs, into the recording buffer (written first when full).
    // False when that recording write failed (the batch is lost).
    bool AggiungoCampione(const Campione& c);
    // A formatted sample into the ring.
    void AggiungoFinestra(const Campione& c);

    // Appends the graph buffer to both buffer files and empties it. False when a file
    // could not be written (the buffer is emptied all the same).
    bool SalvoCampioniGrafico();
    // Writes the recording buffer to FileEsportazione (headings first when the file is
    // new) and empties it. False when the write failed.
    bool EsportoGrafico();

    // Deletes the buffer files, empties the graph buffer without writing it, empties the
    // ring and puts the time origin back to 0.
    void SvuotoGrafico();

    // The traces of the charts read back from the buffer file of the unit mode, newest
    // sample first, until the first sample left of the window start `inizioFinestra`
    // (absolute sample number). canali: the channel of each chart, -1 none. For each
    // numeric value: a line from its newer neighbour, or a single point when that is not
    // drawable. Coordinates: x = Tempo - OrigineTempo, y = the value.
    using Linea = std::function<void(int grafico, QPointF da, QPointF a)>;
    using Punto = std::function<void(int grafico, QPointF p)>;
    void LeggoCampioniGrafico(int modoUnita, const std::array<int, 4>& canali, double inizioFinestra,
                              const Linea& linea, const Punto& punto) const;

private:
    // The buffer files stay open for appending while the charts run: they are written and
    // read back at every scroll and change of scale, and opening them each time cost more
    // kernel time than the rest of the work. Opened on the first write, closed before the
    // files are deleted and after a failed write (the next write opens them again).
    QFile* FileAperto(int modoUnita);
    std::array<std::unique_ptr<QFile>, 2> aperti_;
    QString cartella_;
    const DescrizioniCanali& descrizioni_;
};

} // namespace torvex
