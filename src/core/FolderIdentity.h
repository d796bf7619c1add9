#pragma once
// Folders compared by what they are, not by how their paths are spelt. A link, a second mount
// of the same folder, or a name in another letter case on a disk that ignores case all reach
// one folder under different texts; its device and inode are the same whatever the text.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace torvex {

struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// The folder at percorso (links followed); nullopt when there is no folder there, or it cannot
// be looked at.
std::optional<FolderIdentity> IdentityOfFolder(const QString& percorso);

// The folder cartella and every folder under it, with the folder each link among them leads to.
// Links are not entered: what lies behind one is counted as the link's own folder only. Empty
// when cartella is no folder.
QList<FolderIdentity> FolderTree(const QString& cartella);

// True when percorso is one of cartelle or lies inside one, as the file system walks it (links,
// "..", mounts): the deepest folder of percorso that exists and every folder above it are
// compared. A part of percorso still to be made lies where its existing part does.
bool LiesInAny(const QString& percorso, const QList<FolderIdentity>& cartelle);

} // namespace torvex
