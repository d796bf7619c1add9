#pragma once
// A stick for tests that can be pulled out: an exFAT image on a loop device, mounted through the
// FUSE exFAT driver in the calling thread's own mount table (as the loopback shares are). Pulled,
// the driver is killed and its mount detached, losing whatever it had not written to the image,
// as a stick pulled while a backup writes to it; plugged in again, the image is checked and
// repaired as a computer does, and mounted at the same place. Where the machine cannot do it (not
// root, no FUSE device, the packages missing) nothing is made and why() says so.
//
//     test::ExfatStick stick;
//     if (!stick.made())
//         GTEST_SKIP() << stick.why().toStdString();
//     ... write under stick.path(); stick.pull(); stick.plugIn(); ...
#include <QString>
#include <QTemporaryDir>

namespace torvex::test {

class ExfatStick {
public:
    explicit ExfatStick(int megabytes = 64);
    ~ExfatStick();
    ExfatStick(const ExfatStick&) = delete;
    ExfatStick& operator=(const ExfatStick&) = delete;

    bool made() const { return why_.isEmpty(); }
    QString why() const { return why_; }
    // Where the stick is mounted (also while pulled: the place it comes back to).
    QString path() const { return made() ? mountPoint_ : QString(); }

    // Kills the driver (SIGKILL) and detaches its mount: what is open on it fails from now on.
    // False when no driver of this stick was running.
    bool pull();
    // Checks and repairs the image, then mounts it again at path(). False, with why() saying
    // so, when it cannot be mounted again. check() is what the check said.
    bool plugIn();
    QString check() const { return check_; }

private:
    bool mount();

    QTemporaryDir work_;
    QString image_, device_, mountPoint_, why_, check_;
    bool mounted_ = false, underlay_ = false;
};

} // namespace torvex::test
