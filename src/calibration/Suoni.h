#pragma once
// The sound cues of the base-map acquisition: short WAV files in "SUONI" of the program
// folder, played without blocking. Where the build has no multimedia module, the machine
// no audio output or the file is missing, a cue is skipped without a word.
#include <QString>

#include <functional>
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

    // When set, a cue goes here instead of the audio output (tests record the cues and no
    // audio is touched).
    std::function<void(int indice)> Registro;

private:
    struct Dati;
    std::vector<QString> file_;
    std::unique_ptr<Dati> dati_;
};

} // namespace torvex
