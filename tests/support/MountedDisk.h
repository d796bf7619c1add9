#pragma once
// A disk with the mounts a test cannot make: each mount shows a real folder (`what`) at another
// real, empty one (`on`), as the kernel shows it: the mount keeps its own path's text when
// resolved, and ".." from its top is the folder it is mounted in. A bind mount reports the
// identity of what it shows; a medium is a file system of its own, with another device, however
// it is reached. A silent mount stands for one whose server stopped answering: asking about any
// path at or under it fails the test.
#include "core/FolderIdentity.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace torvex::test {

class MountedDisk : public DiskView {
public:
    struct Mount {
        QString on;
        QString what;
        bool medium; // another file system; otherwise a second path to what's own (a bind mount)
    };

    explicit MountedDisk(QList<Mount> mounts = {}, QByteArray table = {}, QStringList silent = {})
        : table_(std::move(table))
        , silent_(std::move(silent))
    {
        for (Mount& m : mounts)
            mounts_ << Mount{DiskView::resolved(m.on), DiskView::resolved(m.what), m.medium};
    }

    std::optional<FolderIdentity> folder(const QString& path) const override
    {
        if (touchesSilent(path))
            return std::nullopt;
        const QString real = underlying(walked(path));
        auto id = DiskView::folder(real);
        if (id && onMedium(real))
            id->device ^= OtherDevice;
        return id;
    }
    QString resolved(const QString& path) const override
    {
        if (touchesSilent(path))
            return {};
        const QString p = walked(path);
        return !p.isEmpty() && DiskView::folder(underlying(p)) ? p : QString();
    }
    QStringList entries(const QString& cartella) const override
    {
        if (touchesSilent(cartella))
            return {};
        return DiskView::entries(underlying(walked(cartella)));
    }
    Subfolders subfolders(const QString& cartella) const override
    {
        if (touchesSilent(cartella))
            return {};
        return DiskView::subfolders(underlying(walked(cartella)));
    }
    QByteArray mountTable() const override { return table_; }

private:
    static constexpr quint64 OtherDevice = quint64(1) << 40;

    static bool at(const QString& path, const QString& folder)
    {
        return path == folder || path.startsWith(folder + u'/');
    }
    bool touchesSilent(const QString& path) const
    {
        for (const QString& s : silent_) {
            if (at(QDir::cleanPath(path), s)) {
                ADD_FAILURE() << "a silent mount was looked at: " << path.toStdString();
                return true;
            }
        }
        return false;
    }
    // The path with the mounts' folders in place of where they are mounted.
    QString underlying(const QString& path) const
    {
        for (const Mount& m : mounts_) {
            if (at(path, m.on))
                return m.what + path.mid(m.on.size());
        }
        return path;
    }
    bool onMedium(const QString& real) const
    {
        for (const Mount& m : mounts_) {
            if (m.medium && at(real, m.what))
                return true;
        }
        return false;
    }
    // The path walked name by name as the system walks it: links outside the mounts resolved
    // by the system, a mount's path kept as it is; empty where the walk fails.
    QString walked(const QString& path) const
    {
        if (path.isEmpty())
            return {};
        QString p = QStringLiteral("/");
        const QString assoluto = QDir::isRelativePath(path) ? QDir::currentPath() + u'/' + path : path;
        for (const QString& nome : assoluto.split(u'/', Qt::SkipEmptyParts)) {
            if (nome == QLatin1String("."))
                continue;
            if (nome == QLatin1String(".."))
                p = p == QLatin1String("/") ? p : p.left(qMax<qsizetype>(p.lastIndexOf(u'/'), 1));
            else
                p = p == QLatin1String("/") ? p + nome : p + u'/' + nome;
            bool montato = false;
            for (const Mount& m : mounts_)
                montato = montato || at(p, m.on);
            if (!montato) {
                const QString r = DiskView::resolved(p);
                if (r.isEmpty())
                    return {};
                p = r;
            }
        }
        return p;
    }

    QList<Mount> mounts_;
    QByteArray table_;
    QStringList silent_;
};

} // namespace torvex::test
