#include "archive/PresaCartella.h"

#include "archive/CopieArchivio.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace torvex {

PresaCartella::PresaCartella(const QString& cartella, MediumClaim::Kind kind)
    : cartella_(cartella)
    , kind_(kind)
    , classe_(NessunaClasse)
{
    const bool backup = kind == MediumClaim::Kind::Exclusive;
    if (backup) {
        errno = 0;
        if (!CreoCartellaSulSupporto(cartella)) {
            rifiutata_ = true;
            classe_ = ClasseErrore(errno);
            return;
        }
    } else if (!QFileInfo(cartella).isDir()) {
        // No backup there: nothing to read, and nothing to keep apart.
        return;
    }
    claim_ = std::make_unique<MediumClaim>(cartella, kind);
    if (backup ? claim_->held() : claim_->mayRun())
        return;
    rifiutata_ = true;
    if (claim_->busy()) {
        classe_ = ClasseOccupato;
        occupante_ = Occupante{cartella, claim_->holder(), false, {}};
    } else if (!claim_->strayEntry().isEmpty()) {
        classe_ = ClasseVoceEstranea;
        occupante_ = Occupante{cartella, {}, false, QDir(cartella).filePath(claim_->strayEntry())};
    } else {
        // A backup with no claim of its own (a medium that takes none, a folder it may not write
        // in) is refused: run unclaimed, its clean-up and its roll-back could take another run's
        // files for its own.
        classe_ = ClasseErrore(claim_->state() == MediumClaim::State::Failed ? claim_->error() : EACCES);
    }
}

EsitoCopia PresaCartella::rifiuto() const
{
    EsitoCopia esito = EsitoCopia::fallita(classe_);
    esito.occupante = occupante_;
    return esito;
}

bool PresaCartella::tenuta() const
{
    return !rifiutata_ && claim_ && claim_->stillHeld();
}

bool PresaCartella::perduta() const
{
    return !rifiutata_ && claim_ && claim_->held() && !claim_->stillHeld();
}

QString PresaCartella::LettoAccanto(const QString& da, const QString& a, EsitoCopia& esito) const
{
    const QString provvisorio = CopioAccanto(da, a, esito);
    if (!esito.ok || !perduta())
        return provvisorio;
    if (!provvisorio.isEmpty())
        QFile::remove(provvisorio);
    esito = persa();
    return {};
}

EsitoCopia PresaCartella::persa() const
{
    EsitoCopia esito = EsitoCopia::fallita(ClassePresaPersa);
    if (const ClaimHolder chi = claim_ ? claim_->heldBy() : ClaimHolder{}; !chi.token.isEmpty())
        esito.occupante = Occupante{cartella_, chi, true, {}};
    return esito;
}

} // namespace torvex
