#pragma once
// The sound cues of the base-map acquisition: short WAV files in "SUONI" of the program
// folder, played without blocking. Where the build has no multimedia module, the machine
// no audio output or the file is missing, a cue is skipped without a word.
#include <QString>

#include <memory>
#include <vector>

namespace torvex {

class Suoni {
public:
    // The files, in the order of their cue numbers.
    explicit Suoni(std::vector<QString> file);
    ~Suoni();
    Suoni(const Suoni&) = delete;
    Suoni& operator=(const Suoni&) = delete;

    // Plays cue `indice` from its start (a cue still playing starts over).
    void Play(int indice);

private:
    struct Dati;
    std::vector<QString> file_;
    std::unique_ptr<Dati> dati_;
};

// For tests: while alive, cues are recorded here instead of played (no audio is touched).
// Not nestable.
class ScopedCueRecorder {
public:
    ScopedCueRecorder();
    ~ScopedCueRecorder();
    ScopedCueRecorder(const ScopedCueRecorder&) = delete;
    ScopedCueRecorder& operator=(const ScopedCueRecorder&) = delete;
    const std::vector<int>& cues() const { return cues_; }

private:
    friend class Suoni;
    std::vector<int> cues_;
};

} // namespace torvex
