#pragma once
// A disk whose every look at a folder blocks until the test releases it, as a share that has
// stopped answering does, and then answers as the file system does. The mount table answers at
// once: it is the kernel's, and looks at none of the mounts it names. A look made on the GUI
// thread would freeze the program: it fails the test and answers at once, so the test goes on
// to report every such look instead of hanging in the first.
#include "core/FolderIdentity.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace torvex::test {

class BlockingDisk : public DiskView {
public:
    explicit BlockingDisk(QByteArray table = {})
        : table_(std::move(table))
    {
    }
    // The reads left blocked are let go, and waited for: they run this object's code.
    ~BlockingDisk() override
    {
        release();
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return inside_ == 0; });
    }

    // From now on every look answers; the ones blocked so far go on.
    void release()
    {
        const std::lock_guard<std::mutex> lock(m_);
        released_ = true;
        cv_.notify_all();
    }
    // Looks that have been asked for so far, answered or not.
    int asked() const
    {
        const std::lock_guard<std::mutex> lock(m_);
        return asked_;
    }

    std::optional<FolderIdentity> folder(const QString& path) const override
    {
        const Gate g(*this, path);
        return DiskView::folder(path);
    }
    QString resolved(const QString& path) const override
    {
        const Gate g(*this, path);
        return DiskView::resolved(path);
    }
    QStringList entries(const QString& folder) const override
    {
        const Gate g(*this, folder);
        return DiskView::entries(folder);
    }
    Subfolders subfolders(const QString& folder) const override
    {
        const Gate g(*this, folder);
        return DiskView::subfolders(folder);
    }
    QByteArray mountTable() const override { return table_.isEmpty() ? DiskView::mountTable() : table_; }

private:
    class Gate {
    public:
        Gate(const BlockingDisk& d, const QString& path)
            : d_(d)
        {
            std::unique_lock<std::mutex> lock(d_.m_);
            ++d_.asked_;
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                ADD_FAILURE() << "the GUI thread looked at " << path.toStdString();
                entered_ = false;
                return;
            }
            ++d_.inside_;
            d_.cv_.wait(lock, [this] { return d_.released_; });
        }
        ~Gate()
        {
            if (!entered_)
                return;
            const std::lock_guard<std::mutex> lock(d_.m_);
            --d_.inside_;
            d_.cv_.notify_all();
        }
        Gate(const Gate&) = delete;
        Gate& operator=(const Gate&) = delete;

    private:
        const BlockingDisk& d_;
        bool entered_ = true;
    };

    QByteArray table_;
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    mutable bool released_ = false;
    mutable int inside_ = 0;
    mutable int asked_ = 0;
};

} // namespace torvex::test
