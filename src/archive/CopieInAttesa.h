#pragma once
// How a backup puts its files in place on a medium under its claim on the folder.
#include "archive/PresaCartella.h"
#include "core/MediumFlush.h"
#include "core/SaveFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace torvex {

struct EsitoCopia;

// The files of a backup, each copied complete beside the one it replaces and put in place only
// once every copy is made, so a copy that fails (a full medium, a file that cannot be read, the
// program ended) leaves the medium's older backup whole. Copies not put in place go with the
// set. A file that is already the one it would replace (one file under two paths) is in the
// set with no copy: it stays as it is.
//
// The files replaced are kept (see PutInPlaceKeepingOld) until every copy is in place: one that
// cannot take its place puts the others back as they were, and says the run failed. A backup's
// index (its database, listing what the files are) takes its place last, and the older index is
// out of its place while the files change: a backup ended among the renames, or a medium that
// will not take the older files back, never leaves an index listing files of two backups; a
// restore from there finds no backup rather than a mixed one. A set without an index (the base
// maps) leaves each file old or new whenever it is ended. The copies and the files kept aside
// carry the run's own token in their names (see NewRunToken): a name of the run's is its own
// file while it is there, and a copy gone from it fails the run (ClasseCopiaSparita), which puts
// the older backup back.
//
// Each older file goes back by a rename tried again over about two seconds (a share dropping
// out for a moment); one the medium still refuses, and the older index with it, is never
// deleted: it stays aside and is named in the result's `tenuti`, and the next backup of its kind
// that succeeds clears it (see RemoveKeptAside).
//
// Every copy is flushed to its medium before the first of them takes a place, and the renames
// before the run says it is done; a flush the medium fails (a stick failing or pulled out) fails
// the run and puts the older backup back, as a refused rename does.
//
// The set works under the run's claim on the backup's folder (`presa`, held for a backup), which
// is asked again right before the first change to the medium's backup: a claim another
// installation took while the run copied (ClassePresaPersa) fails the run with nothing changed.
// It is asked before and right after each move on the medium too: what was moved after the loss
// goes back under its name while that name is free, and only the older files the run set aside
// while it held the claim are named in `tenuti`.
class CopieInAttesa {
public:
    explicit CopieInAttesa(const PresaCartella& presa) : presa_(presa) {}
    CopieInAttesa(const CopieInAttesa&) = delete;
    CopieInAttesa& operator=(const CopieInAttesa&) = delete;
    ~CopieInAttesa();

    // da copied beside a; false, with the failure in esito, when the copy could not be made.
    bool Aggiungo(const QString& da, const QString& a, EsitoCopia& esito);
    // The same for the index, which takes its place after every other file.
    bool AggiungoIndice(const QString& da, const QString& a, EsitoCopia& esito);

    // The places of the files (not the index) copied so far.
    QStringList Finali() const;

    // Each copy in its place, in the order they were made, then the index; the first that cannot
    // be stops the run.
    EsitoCopia Sostituisco();

private:
    struct Copia {
        QString provvisorio, finale;
    };
    const PresaCartella& presa_;
    // The run's own token, in the names of every file it makes.
    const QString giro_ = NewRunToken();
    bool copio(const QString& da, const QString& a, EsitoCopia& esito, Copia& copia);
    QList<Copia> copie_;
    std::optional<Copia> indice_;

    // The medium of a's folder among those Sostituisco flushes; false, with the failure in
    // esito, when it cannot be.
    bool addMedium(const QString& a, EsitoCopia& esito);
    MediaToFlush supporti_;
};

} // namespace torvex
