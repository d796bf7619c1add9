#pragma once
// The claim every run that writes in or reads from a backup's folder on a medium holds, and who
// kept a run out of its folder (see MediumClaim for how runs are kept apart).
#include "core/MediumClaim.h"

#include <QString>
#include <memory>
#include <optional>

namespace torvex {

struct EsitoCopia;

// What kept a run out of its folder: the run whose claim holds it (ClasseOccupato), for the
// window to name and, once the installer agrees, to clear (MediumClaim::Clear); or the entry in
// a claim's place that is no file (ClasseVoceEstranea), for the window to name. With
// `subentrato`, the run whose claim took the folder from a backup that held it
// (ClassePresaPersa): named, never offered for clearing, as it has just been working there.
struct Occupante {
    QString cartella;
    ClaimHolder chi;
    bool subentrato = false;
    QString voce; // ClasseVoceEstranea: the entry's path
};

// A run's claim on the folder of a medium it writes in or reads from (see MediumClaim), as every
// run below takes it, for as long as this lives. A backup goes on only while it holds the claim
// (its folder is made first): on a medium that takes no claim it is refused, never run
// unprotected. A restore or an update goes on with its claim, or without one where it may not
// write the folder (MediumClaim::Unclaimed), or where there is no such folder: no backup there
// to read.
class PresaCartella {
public:
    PresaCartella(const QString& cartella, MediumClaim::Kind kind);
    const QString& cartella() const { return cartella_; }
    MediumClaim::Kind kind() const { return kind_; }
    // The run may go on.
    bool consente() const { return !rifiutata_; }
    // When it may not, the failed run's result: ClasseOccupato with the run that holds the folder,
    // or the class of the reason the claim could not be made.
    EsitoCopia rifiuto() const;
    // The run still holds its claim (MediumClaim::stillHeld): no other installation took the
    // folder since. False for a run without a claim of its own.
    bool tenuta() const;
    // A claim the run held has been taken by another installation since: a restore or an update
    // asks so after its reads and before what it read takes its place in the program. False for a
    // reader that runs without a claim of its own: it has none to lose.
    bool perduta() const;
    // A claim no longer held, as the failed run's result: ClassePresaPersa, naming the run whose
    // claim is there now where its file says.
    EsitoCopia persa() const;
    // What a reader reads from the medium for its program: `da` copied beside `a` (CopioAccanto),
    // kept only while the claim is not perduta(). Read after another installation took the
    // folder, it may be of that one's backup: the copy goes, and esito is persa().
    QString LettoAccanto(const QString& da, const QString& a, EsitoCopia& esito) const;

private:
    QString cartella_;
    MediumClaim::Kind kind_;
    std::unique_ptr<MediumClaim> claim_;
    bool rifiutata_ = false;
    int classe_;
    std::optional<Occupante> occupante_;
};

} // namespace torvex
