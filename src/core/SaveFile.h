#pragma once
// The one way the program replaces a file: the new content, written whole or copied from
// another file, goes to a new file beside it, which then takes the file's place in one step and
// keeps the owner and rights of the file it replaces.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace torvex {

// How a whole-file write ended.
enum class SaveResult {
    Saved,
    // The file's name, or the copy's, about 20 characters longer, is more than the file system
    // takes (or the whole path more than the system does): a shorter name would do.
    NameTooLong,
    // Anything else: no folder, no right to write there, a file that may not be written, a full disk.
    Failed,
};

// Writes dati as the whole new content of the file at path and puts it in place. The new
// content is written to a copy of the program's own beside the file (see SaveFileTarget),
// forced to the disk and put in the file's place by PutInPlace, so the file is always either
// the old one, or the new one whole with the old one's owner and rights; a file reached through
// a link is replaced where the link leads. A disk that takes the bytes only in part (full, or a
// stick pulled out) fails the write before the copy takes the old file's place. On any failure
// the copy goes and the file stays as it was (a file that did not exist is not made). With
// inPlaceWithoutCopy, a file whose folder takes no new file (a program folder installed
// read-only, holding writable settings files) is written in place instead.
SaveResult ScrivoFileIntero(const QString& path, const QByteArray& dati, bool inPlaceWithoutCopy = false);

// ---- a file put in the place of another ----
// Every file the program replaces, written whole above or copied in by a backup, a restore or an
// update, is made new beside it and takes its place through PutInPlace; a copy is made by
// CopyBeside.

// Puts `copy`, a complete file the program made new in target's folder, in target's place in
// one step (a rename). A file replaced stays what its owner made it: its owner, group and
// rights, set-id bits included, pass to the copy. Root replacing another user's file gives it
// back to that user, or its owner could no longer save it; a user who may not give a file away
// keeps at least its group where he is one of it. With no file at target (or a link there,
// which the copy replaces) the copy keeps the rights it was made with. False when the copy
// cannot take the place, errno telling why; the copy is then left where it is.
bool PutInPlace(const QString& copy, const QString& target);
// Where the medium makes no hard link of a file (a FAT stick, a share that refuses them for a
// reason of its own), how a run that replaces several files keeps each file it replaces: moved
// out for the instant before the copy takes its place, or copied, which takes its room but
// never leaves the place empty. Copy keeps a link as a new link to where it leads (the link
// stays in place), and still moves a file the program may not read, or a link where the medium
// makes none.
enum class WithoutLinks { Move, Copy };

// PutInPlace, with the file replaced kept rather than gone, so a run that replaces several files
// can put each back by a rename; `old` is its path, empty when target held no file. It is kept
// under a name of SetAside's kind carrying `run`: as a second name of the same file (a hard
// link), so a run stopped at any instant leaves target the old file or the new one; where the
// hard link cannot be made for any reason but a name taken, moved there or copied there as
// withoutLinks says, and only when that fails too does the run fail. On a failure the replaced
// file is back in its place, or, when it cannot be, at `old`.
bool PutInPlaceKeepingOld(const QString& copy, const QString& target, QString& old, WithoutLinks withoutLinks,
                          const QString& run = {});

// A token of one run's own, made at random once per run (a backup, a restore), that the names
// of the part copies it makes and of the files it sets aside carry ("tvx" and twelve lower-case
// letters and digits): each is made with an exclusive create, so a name of the run's is the
// run's own file as long as it is there, whatever the medium does to the file's attributes, and
// no other run, here or on another computer, makes one of its names.
QString NewRunToken();

// Copies the file `from` complete into a new file beside `target` (its folder, a name of the
// program's own carrying `run`, or a token made for this call where it is empty: see
// PartCopyTarget), for PutInPlace to put in target's place; `copy` is the copy's path. The copy
// has target's owner and rights before it holds a byte, so a private file is never open to
// others while its new content is copied in; where target is no file it is its owner's alone
// until whole, then gets the user's usual rights, readable and writable by its owner whatever
// `from` was. Only a file is copied: a folder, a FIFO or a device at `from` fails (EISDIR for a
// folder, EINVAL for the others), and a FIFO is never waited on. True with `copy` empty when
// `from` and `target` are one file under two paths (a link, a hard link, a second mount of its
// folder or of the file itself): there is nothing to copy, and a copy would only break the link,
// need room and rights the target's folder may not give, or fail to take the place of a file
// mounted there. False on a failure, `error` the system's errno (a share that dropped part way
// keeps its own; where the system gave none, EIO for a read and 0 for a write), with nothing
// left beside target.
bool CopyBeside(const QString& from, const QString& target, QString& copy, int& error, const QString& run = {});

// Moves the file (or link) at `target` out of its place, to a name beside it of the program's
// own carrying `run` (a token made for this call where it is empty; see PartCopyTarget), so it
// can be put back by a rename. The name is never one a copy of CopyBeside's takes or took: a copy
// gone from under its run can never be taken for the file set aside. True with `aside` its new
// path, or with `aside` empty when there is no file there to move (nothing, or a folder); false
// when it cannot be moved, errno telling why.
bool SetAside(const QString& target, QString& aside, const QString& run = {});

// The name of the file a part copy of CopyBeside's, or a file of SetAside's, stands for
// (".A1.QVN.0.tvxk3xq9z2a8wqe.part", ".A1.QVN.0.tvxk3xq9z2a8wqe.old.part", and the names of
// earlier versions, ".A1.QVN.0.part" and ".A1.QVN.0.old.part": "A1.QVN"); empty for any other
// name. `setAside` tells which of the two kinds it is.
QString PartCopyTarget(const QString& name, bool* setAside = nullptr);

// The name of the file that the copy named `name` was made for by ScrivoFileIntero ("CONFIG.INI"
// for ".CONFIG.INI.k3Xq9Z.torvex-write"); empty for any other name. No name typed by hand looks
// like that, so such a copy is known to be the program's own by how it was named.
QString SaveFileTarget(const QString& name);

// Removes from `folder`, and with subfolders from the folders below it (links not followed), the
// copies that writes ended before the copy took the file's place (the program killed, the power
// cut) left there. Only the program's own copies go; every other name stays, whatever it looks
// like.
void RemoveSaveFileTemporaries(const QString& folder, bool subfolders);

// Removes from `folder`, and with subfolders from the folders below it, the files whose names
// `goes` accepts, and the links of such names (a link set aside by SetAside is one): nothing but
// files and links goes. Every entry is taken for what it is itself, by the listing's word (or a
// look that does not follow it): a link is never followed, a link removed is the link itself,
// and what it leads to is never looked at, so a link to a share that has stopped answering
// holds nothing up. `folder` itself may be reached through a link.
void RemoveFilesNamed(const QString& folder, bool subfolders, const std::function<bool(const QString&)>& goes);

} // namespace torvex
