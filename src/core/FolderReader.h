#pragma once
// The one way the windows look at folders to show or list anything: each read runs off the GUI
// thread, so a share that has stopped answering never holds a window up, neither while it is
// used nor when it closes.
//
// Every read runs on a thread of its own, which owns the read's work and its answer; the answer
// comes back on the reader's thread. A read still out after PatienceMs is reported as not
// answering, once; should it answer later, the answer is still given. Nothing ever waits for a
// read: when the reader goes, the reads still out are left behind, and their answers dropped,
// so a thread stuck in a dead mount stays stuck on its own.
#include "core/FolderIdentity.h"

#include <QObject>

#include <any>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace torvex {

class FolderReader : public QObject {
    Q_OBJECT
public:
    static constexpr int PatienceMs = 2000;

    // disco outlives every read made through the reader, those left behind included (the
    // system's view lasts as long as the program).
    explicit FolderReader(const DiskView& disco, QObject* parent = nullptr);
    ~FolderReader() override;

    const DiskView& disk() const { return disco_; }

    // work(disk) runs off this thread; done(its result) runs on it when work returns, unless the
    // reader is gone. notAnswering, when given, runs once should work not return within
    // PatienceMs. work must own all it uses (copies, not references to a window's members).
    template <typename T>
    void read(std::function<T(const DiskView&)> work, std::function<void(T)> done,
              std::function<void()> notAnswering = {})
    {
        start([work = std::move(work)](const DiskView& d) { return std::any(work(d)); },
              [done = std::move(done)](std::any r) { done(std::any_cast<T>(std::move(r))); }, std::move(notAnswering));
    }

    // Reads still out.
    int pending() const { return int(inCorso_.size()); }
    // What each read's timer does at PatienceMs; for every read still out at once.
    void patienceRunsOut();

signals:
    // Every read has answered (pending() is 0).
    void idle();

private:
    struct Shared;
    struct Read {
        std::function<void(std::any)> done;
        std::function<void()> notAnswering;
        QTimer* timer = nullptr;
    };
    void start(std::function<std::any(const DiskView&)> work, std::function<void(std::any)> done,
               std::function<void()> notAnswering);
    void answered(quint64 id, std::any result);
    void notAnswering(quint64 id);

    const DiskView& disco_;
    std::shared_ptr<Shared> shared_;
    std::map<quint64, Read> inCorso_;
    quint64 prossimo_ = 0;
};

} // namespace torvex
