#include "core/FolderReader.h"

#include <QTimer>

#include <mutex>
#include <system_error>
#include <thread>

namespace torvex {

// What a read's thread and the reader share: the thread hands its answer over only while the
// reader is there, and the reader going waits at most for that hand-over, never for a read.
struct FolderReader::Shared {
    std::mutex m;
    FolderReader* reader = nullptr;
};

FolderReader::FolderReader(const DiskView& disco, QObject* parent)
    : QObject(parent)
    , disco_(disco)
    , shared_(std::make_shared<Shared>())
{
    shared_->reader = this;
}

FolderReader::~FolderReader()
{
    const std::lock_guard<std::mutex> blocco(shared_->m);
    shared_->reader = nullptr;
}

void FolderReader::start(std::function<std::any(const DiskView&)> work, std::function<void(std::any)> done,
                         std::function<void()> notAnswering)
{
    const quint64 id = ++prossimo_;
    Read& r = inCorso_[id];
    r.done = std::move(done);
    r.notAnswering = std::move(notAnswering);
    r.timer = new QTimer(this);
    r.timer->setSingleShot(true);
    r.timer->setInterval(PatienceMs);
    connect(r.timer, &QTimer::timeout, this, [this, id] { this->notAnswering(id); });
    r.timer->start();
    try {
        std::thread([shared = shared_, work = std::move(work), &disco = disco_, id] {
            auto risposta = std::make_shared<std::any>(work(disco));
            const std::lock_guard<std::mutex> blocco(shared->m);
            if (FolderReader* reader = shared->reader) {
                QMetaObject::invokeMethod(
                    reader, [reader, id, risposta] { reader->answered(id, std::move(*risposta)); },
                    Qt::QueuedConnection);
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the read stays out, and is shown as not answering in time.
    }
}

void FolderReader::answered(quint64 id, std::any result)
{
    const auto i = inCorso_.find(id);
    if (i == inCorso_.end())
        return;
    Read r = std::move(i->second);
    inCorso_.erase(i);
    delete r.timer;
    // The read is done before its answer is taken: done may start reads of its own.
    r.done(std::move(result));
    if (inCorso_.empty())
        emit idle();
}

void FolderReader::notAnswering(quint64 id)
{
    const auto i = inCorso_.find(id);
    if (i == inCorso_.end())
        return;
    i->second.timer->stop();
    if (const auto avviso = i->second.notAnswering)
        avviso();
}

void FolderReader::patienceRunsOut()
{
    QList<quint64> fuori;
    for (const auto& [id, r] : inCorso_) {
        if (r.timer->isActive())
            fuori << id;
    }
    for (const quint64 id : fuori)
        notAnswering(id);
}

} // namespace torvex
