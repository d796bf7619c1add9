#pragma once
// The media a run writes on, each written out from the system's cache as a whole (syncfs) when
// the run needs what it wrote to be there: one call per medium, however many files it wrote.
// A write counts once flushed: until then a stick pulled out, or the power cut, can leave a new
// file empty or part-written under the name it was given.
#include <QList>
#include <QString>

#include <sys/types.h>

namespace torvex {

// A flush answered with `error` by a file system that keeps no promise to write out its cache on
// demand (EINVAL, EOPNOTSUPP), or by a sandbox that does not let the call through (ENOSYS, EPERM):
// taken at its word, as there is nothing the run could flush. Every flush of the program, of a
// file or of a whole medium, asks this one rule.
bool NoFlushPromise(int error);

class MediaToFlush {
public:
    MediaToFlush() = default;
    MediaToFlush(const MediaToFlush&) = delete;
    MediaToFlush& operator=(const MediaToFlush&) = delete;
    ~MediaToFlush();

    // The medium holding `folder`, flushed with the others from now on. To be called before the
    // run writes anything there: a write the system fails later, in its own time, is reported
    // only to a flush through a handle opened before it failed. False, errno telling why, when
    // the folder cannot be opened: a run that cannot flush its medium must not report it written.
    bool Add(const QString& folder);

    // Every medium added, flushed, each one even when another failed. False when one reports a
    // write that did not reach it, `error` the first such errno. A file system that keeps no
    // such promise (EINVAL, EOPNOTSUPP), or a sandbox that does not let the call through
    // (ENOSYS, EPERM), is taken at its word.
    bool Flush(int& error) const;

private:
    struct Medium {
        dev_t device;
        int fd;
    };
    QList<Medium> media_;
};

} // namespace torvex
