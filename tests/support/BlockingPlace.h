#pragma once
// A disk where only the looks at one place (a share waking up) block until the test releases
// it, as BlockingDisk's do; every other folder answers at once, as the file system does, and so
// does the place once released.
#include "support/BlockingDisk.h"

#include <QDir>

#include <atomic>

namespace torvex::test {

class BlockingPlace : public DiskView {
public:
    explicit BlockingPlace(QString place, QByteArray table = {})
        : blocking_(std::move(table))
        , place_(QDir::cleanPath(place))
    {
    }

    void release()
    {
        released_ = true;
        blocking_.release();
    }
    // Looks at the place asked for so far.
    int asked() const { return blocking_.asked(); }

    std::optional<FolderIdentity> folder(const QString& path) const override
    {
        return held(path) ? blocking_.folder(path) : DiskView::folder(path);
    }
    QString resolved(const QString& path) const override
    {
        return held(path) ? blocking_.resolved(path) : DiskView::resolved(path);
    }
    QStringList entries(const QString& folder) const override
    {
        return held(folder) ? blocking_.entries(folder) : DiskView::entries(folder);
    }
    Subfolders subfolders(const QString& folder) const override
    {
        return held(folder) ? blocking_.subfolders(folder) : DiskView::subfolders(folder);
    }
    QByteArray mountTable() const override { return blocking_.mountTable(); }

private:
    bool held(const QString& path) const
    {
        const QString p = QDir::cleanPath(path);
        return !released_ && (p == place_ || p.startsWith(place_ + u'/'));
    }

    BlockingDisk blocking_;
    QString place_;
    std::atomic<bool> released_{false};
};

} // namespace torvex::test
