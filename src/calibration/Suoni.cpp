/*
 * Plays numbered sound cues, one file per index, without blocking. While Registro is set, each
 * valid index goes to it and no audio is touched. Otherwise the audio outputs are checked once, on
 * the first cue played, and a QSoundEffect is built then for every file, in the same order, so a
 * cue's index also picks its effect.
 */
#include "calibration/Suoni.h"

#include <QFile>
#include <QUrl>

#ifdef TORVEX_SUONI
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#endif

namespace torvex {

struct Suoni::Dati {
#ifdef TORVEX_SUONI
    std::vector<std::unique_ptr<QSoundEffect>> effetti;
#endif
    bool provato = false;
    bool disponibile = false;
};

Suoni::Suoni(std::vector<QString> file)
    : file_(std::move(file))
    , dati_(std::make_unique<Dati>())
{
}

Suoni::~Suoni() = default;

void Suoni::Play(int indice)
{
    // An index outside the file list is dropped before Registro, so a test never records a cue
    // that could not sound.
    if (indice < 0 || size_t(indice) >= file_.size())
        return;
    if (Registro) {
        Registro(indice);
        return;
    }
#ifdef TORVEX_SUONI
    // The audio system is looked at only when a cue is first played.
    if (!dati_->provato) {
        // Set before the check, so a machine without outputs is checked only once; an output that
        // appears later goes unnoticed.
        dati_->provato = true;
        dati_->disponibile = !QMediaDevices::audioOutputs().isEmpty();
        if (dati_->disponibile)
            for (const QString& f : file_) {
                auto effetto = std::make_unique<QSoundEffect>();
                if (QFile::exists(f))
                    effetto->setSource(QUrl::fromLocalFile(f));
                // Pushed even for a missing file, so effetti keeps the index order of file_.
                dati_->effetti.push_back(std::move(effetto));
            }
    }
    if (!dati_->disponibile)
        return;
    QSoundEffect& effetto = *dati_->effetti[size_t(indice)];
    if (effetto.source().isEmpty())
        return;
    // Stopping first makes a cue that is still playing start again from its beginning.
    effetto.stop();
    effetto.play();
#endif
}

} // namespace torvex
