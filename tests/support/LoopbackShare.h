#pragma once
// Real shares for tests, served and mounted on this machine alone. Each object starts its own
// server (its own configuration, keys, state and log in a temporary folder), mounts it through
// a FUSE client, and at its end unmounts and stops everything it started, whatever the test did.
// Servers and mounts live in the calling thread's own network and mount tables (made at the first
// share, kept by the thread from then on; the network only where the system allows one), so
// nothing outside the test sees them and no port of the machine is taken; no packet goes to any
// address but 127.0.0.1. Processes the thread forks share the mounts. Where the machine cannot do it (not root, no FUSE
// device, a package missing, the port taken) nothing is started and why() says so, for the test
// to skip with. Every wait (the server answering, the mount appearing) lasts a few seconds at most.
//
//     test::LoopbackShare share;                       // Samba, mounted through smbnetfs
//     if (!share.made())
//         GTEST_SKIP() << share.why().toStdString();
//     write under share.path(); what the server holds is under share.served()
//     test::LoopbackShare two(2);                      // two clients: two.path(0), two.path(1) as two computers
//
//     test::LoopbackSshShare ssh(2);                   // sshd, one folder mounted twice by sshfs
//     ssh.path(0), ssh.path(1): two computers' views of ssh.served()
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace torvex::test {

// A process started by a loopback share: in a process group of its own, ended with the object
// (with its group and whatever it started, sessions of their own included), and ended by the
// system should the thread that started it end first.
class StartedProcess {
public:
    StartedProcess() = default;
    // Starts `program` (an absolute path) with `arguments`, its output to `log`; `home`, when
    // given, is its HOME. False when it could not be started.
    bool start(const QString& program, const QStringList& arguments, const QString& log, const QString& home = {});
    ~StartedProcess() { stop(); }
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;
    bool running();
    // Asks the process, its group and what it started to end, waits a few seconds, then ends
    // them by force.
    void stop();

private:
    pid_t pid_ = -1;
};

// A program of a Debian package, found on the path or where root's programs lie; empty if none.
QString systemProgram(const QString& name);
// Why the calling thread cannot mount FUSE file systems of its own here (not root, one of
// `programs` missing, named with its Debian `packages`, no FUSE device, no mount table of its
// own), or empty. The thread's own mount table is made at its first call, as for the shares.
QString whyNoFuseMount(const QStringList& programs, const QString& packages);
bool fuseMountedAt(const QString& path);

// The processes of this machine with an argument that ends in `text` (a path of a test's own),
// whatever their parent.
QList<pid_t> processesNaming(const QString& text);

// A folder shared by a Samba server on 127.0.0.1 port 445 (the one port the FUSE SMB client
// reaches), for a guest that writes as root, mounted `mounts` times through smbnetfs: as many
// computers on one share, each with its own client and its own caches.
class LoopbackShare {
public:
    explicit LoopbackShare(int mounts = 1);
    ~LoopbackShare();
    LoopbackShare(const LoopbackShare&) = delete;
    LoopbackShare& operator=(const LoopbackShare&) = delete;

    bool made() const { return why_.isEmpty(); }
    QString why() const { return why_; }
    // The share as programs reach it through the n-th mount (from 0); empty when not made.
    QString path(int mount = 0) const { return made() ? paths_.value(mount) : QString(); }
    // The folder the server shares, on this machine's own disk.
    QString served() const { return served_; }
    // Where the n-th client mounts the network (the share is under it), and the server's
    // configuration, which every process of the server names on its command line.
    QString mountPoint(int mount = 0) const { return mountPoints_.value(mount); }
    QString configuration() const { return serverConf_; }

private:
    QTemporaryDir work_;
    QString served_, why_, serverConf_;
    QStringList mountPoints_, paths_;
    StartedProcess server_;
    QList<StartedProcess*> clients_;
    QStringList mounted_;
};

// One folder served by an SSH server of its own on 127.0.0.1 (a free port, a host key and the
// one authorized key made for it) and mounted `mounts` times through sshfs: as many computers
// on one share, each with its own client and its own caches.
class LoopbackSshShare {
public:
    explicit LoopbackSshShare(int mounts = 2);
    ~LoopbackSshShare();
    LoopbackSshShare(const LoopbackSshShare&) = delete;
    LoopbackSshShare& operator=(const LoopbackSshShare&) = delete;

    bool made() const { return why_.isEmpty(); }
    QString why() const { return why_; }
    // The n-th mount (from 0) of the served folder; empty when not made.
    QString path(int mount) const { return made() ? mountPoints_.value(mount) : QString(); }
    QString served() const { return served_; }

private:
    QTemporaryDir work_;
    QString served_, why_;
    QStringList mountPoints_;
    StartedProcess server_;
    QList<StartedProcess*> clients_;
    QStringList mounted_;
};

} // namespace torvex::test
