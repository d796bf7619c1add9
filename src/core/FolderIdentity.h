#pragma once
// Folders compared by what they are, not by how their paths are spelt. A link, a second mount
// of the same folder, or a name in another letter case on a disk that ignores case all reach
// one folder under different texts; its device and inode are the same whatever the text.
//
// One kind of disk breaks that last rule: a case-folding file system served by a user-space
// driver can give every spelling of a name an inode of its own ("V/archivi" and "V/ARCHIVI" are
// one folder under two numbers). On such a disk the spelling the folder's own listing holds is
// the folder's name, and it is that spelling whose identity counts.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace torvex {

struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// How the folder checks look at the disk: the file system itself, or in tests a stand-in for a
// disk this machine cannot mount. Each call touches only the path it is given (a listing reads
// names, never what lies behind them), so a check never waits on a mount it does not ask about.
class DiskView {
public:
    virtual ~DiskView() = default;
    // The folder at path, links followed; nullopt when there is no folder or it cannot be read.
    virtual std::optional<FolderIdentity> folder(const QString& path) const;
    // The existing folder at path as the system resolves it: absolute, without links, "." or
    // ".."; empty when it cannot be resolved.
    virtual QString resolved(const QString& path) const;
    // The names the folder lists.
    virtual QStringList entries(const QString& folder) const;
    // The names the folder lists as folders, and apart from them those it lists as links, by
    // the listing's own word: what a link leads to, and a mount among them, is not looked at.
    // Only on a disk whose listing does not say is an entry looked at, without following it.
    struct Subfolders {
        QStringList folders;
        QStringList links;
    };
    virtual Subfolders subfolders(const QString& folder) const;
    // The mount table as the system gives it ("/proc/self/mountinfo"): reading it looks at none
    // of the mounts it names. Empty when there is none.
    virtual QByteArray mountTable() const;

    // The file system itself; it lasts as long as the program, for reads left behind in a
    // mount that no longer answers.
    static const DiskView& system();
};

// The folders the mount table (DiskView::mountTable) has something mounted on, in its order,
// with the escapes it writes a space, tab, newline or backslash as decoded.
QStringList MountPoints(const QByteArray& tabella);

// The existing folder percorso, resolved, with every name as its folder lists it (see above);
// empty when there is no folder there.
QString ListedPath(const QString& percorso, const DiskView& disco = DiskView::system());

// The folder at percorso (links followed, names as listed); nullopt when there is no folder
// there, or it cannot be looked at.
std::optional<FolderIdentity> IdentityOfFolder(const QString& percorso, const DiskView& disco = DiskView::system());

// True when a and b are one file or folder on disk, however their paths reach it (links, a hard
// link, a second mount); false when either is missing.
bool SameEntry(const QString& a, const QString& b);

// True when percorso is one of cartelle or lies inside one, as the file system walks it (links,
// ".."): the deepest folder of percorso that exists and every folder above it, up to the top of
// the file system it is on, are compared. Where the device changes the walk ends: a medium
// mounted in one of cartelle is no part of it, while one of cartelle mounted a second time
// elsewhere, or a medium mounted on one, is its very folder and is found by its identity. A
// folder of cartelle's own disk mounted a second time in one of them cannot be told from its
// own folders, and lies in it. A part of percorso still to be made lies where its existing part
// does. The cost is a few look-ups per level of percorso, whatever the folders hold.
bool LiesInAny(const QString& percorso, const QList<FolderIdentity>& cartelle,
               const DiskView& disco = DiskView::system());

} // namespace torvex
