/*
 * Serves a temporary folder over the loopback and mounts it through FUSE clients, for tests: a
 * Samba server with smbnetfs clients, or an SSH server with sshfs clients. Each constructor first
 * asks unusable() for root, the programs, /dev/fuse and the thread's own mount table. It then
 * writes configuration into the temporary folder, starts the server through StartedProcess and
 * waits for it to answer, then starts one client per mount and waits for each FUSE mount to
 * appear. On the first failure it stops and leaves the reason in why_. StartedProcess forks a
 * program into a process group of its own, with its output in a log, and stop() ends that group
 * plus the descendants found through /proc.
 */
#include "LoopbackShare.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <functional>
#include <vector>

// The process's environment, copied by StartedProcess::start for the child, with HOME replaced
// when a home is given.
extern char** environ;

namespace torvex::test {

namespace {

// Compared with statfs's f_type in fuseAt, to tell a FUSE mount from the plain folder beneath it.
constexpr auto FuseMagic = 0x65735546;
// How long a server may take to answer, and a mount to appear.
constexpr int WaitMs = 5000;

// A program of a Debian package, found on the path or where root's programs lie.
QString program(const QString& name)
{
    // The PATH search comes first; the sbin folders are searched only when PATH has no such
    // program. An empty result means neither place has it, and unusable() turns that into a
    // reason.
    const QString p = QStandardPaths::findExecutable(name);
    return p.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                       : p;
}

// Whether `ready` held within the wait, asked every 20 ms while `alive` holds.
bool within(const std::function<bool()>& ready, const std::function<bool()>& alive)
{
    // The deadline starts at the call. ready() is checked before the deadline, so a condition
    // already true returns true at once. A false alive(), such as a server process that has
    // exited, ends the wait early instead of using the full WaitMs.
    const QDeadlineTimer deadline(WaitMs);
    for (;;) {
        if (ready())
            return true;
        if (deadline.hasExpired() || !alive())
            return false;
        ::usleep(20000);
    }
}

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A port of 127.0.0.1 nothing listens on: the one asked for, or any when 0; -1 when taken.
int freePort(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(port);
    socklen_t size = sizeof a;
    const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0;
    ::close(s);
    return free ? ntohs(a.sin_port) : -1;
}

bool answers(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    const sockaddr_in a = loopback(port);
    // A connect succeeds once something listens. The socket closes at once, so the server sees a
    // connection that sends nothing.
    const bool yes = ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return yes;
}

// The calling thread's own mount table and, where the system allows, its own network with only
// a loopback; made once per thread. Empty when they could be made, otherwise why not.
struct OwnTables {
    QString why;
    bool network = false;
};

const OwnTables& ownTables()
{
    // thread_local makes the lambda run once per thread, and the result is cached, failures
    // included.
    static thread_local const OwnTables tables = [] {
        OwnTables t;
        // Making / private and recursive after the unshare keeps the FUSE mounts made later out of
        // the machine's mount table, and the machine's later mounts out of this one.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            t.why = QStringLiteral("no mount table of its own can be made here (%1)")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return t;
        }
        // Here network stays false and why stays empty: the mount table is private, but servers
        // use the machine's loopback, which is why the Samba constructor checks port 445.
        if (::unshare(CLONE_NEWNET) != 0)
            return t; // the machine's own loopback, where the ports must be free
        t.network = true;
        // A new network starts with its loopback down.
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq r{};
        std::strncpy(r.ifr_name, "lo", IFNAMSIZ - 1);
        // The comma expression sets IFF_UP on the flags just read and writes them back. A failure
        // sets why, which unusable() reports, though network stays true.
        if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &r) != 0 || (r.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &r)) != 0)
            t.why = QStringLiteral("the loopback of the test's own network cannot be brought up");
        if (s >= 0)
            ::close(s);
        return t;
    }();
    return tables;
}

// Why the machine cannot serve and mount a share here, or empty: root (servers that give root's
// files, mounts made by the mount call itself), the programs, the FUSE device, own tables.
QString unusable(const QStringList& programs, const QString& packages)
{
    // The first failing check is returned, in this order. ownTables() is reached only when the
    // earlier checks passed, so the unshare calls happen only then.
    if (::geteuid() != 0)
        return QStringLiteral("needs root, to serve root's files and to mount");
    for (const QString& p : programs) {
        if (program(p).isEmpty())
            return QStringLiteral("%1 is not installed (Debian packages %2: tools/install-deps)").arg(p, packages);
    }
    // Opening /dev/fuse read-write shows it exists and can be used; it is closed at once.
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0)
        return QStringLiteral("there is no usable FUSE device (/dev/fuse: %1)")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fuse);
    return ownTables().why;
}

bool fuseAt(const QString& path)
{
    struct statfs s { };
    // Before the client mounts, the mount point is a plain folder on the temporary folder's file
    // system, so this turns true only once the mount is there.
    return ::statfs(QFile::encodeName(path).constData(), &s) == 0 && s.f_type == FuseMagic;
}

QString tail(const QString& log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    // The last 600 bytes of the log, quoted in why_; empty when the log cannot be opened.
    return QString::fromLocal8Bit(all.right(600)).trimmed();
}

bool writeFile(const QString& path, const QByteArray& text, QFile::Permissions rights = {})
{
    QFile f(path);
    // Fails on a short write. Empty rights leave the file's permissions as created; other rights
    // are set after writing.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size() &&
        (rights == QFile::Permissions() || f.setPermissions(rights));
}

// Unmounts what a client mounted at `at`, even while busy (a detached mount goes once unused).
void unmount(const QString& at)
{
    const QByteArray p = QFile::encodeName(at);
    // A plain unmount first; if it fails, as when busy, a detached one.
    if (::umount2(p.constData(), 0) != 0)
        ::umount2(p.constData(), MNT_DETACH);
}

} // namespace

bool StartedProcess::start(
    const QString& programPath, const QStringList& arguments, const QString& log, const QString& home)
{
    // A running process is stopped first, so one StartedProcess holds at most one process in pid_.
    stop();
    // argv[0] is the full path, which execve runs without a PATH search. An empty path still
    // forks: the child's execve fails and it exits with 127, so start returns true and only
    // running() later sees the end.
    QList<QByteArray> texts{QFile::encodeName(programPath)};
    for (const QString& a : arguments)
        texts << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    QList<QByteArray> environment;
    // HOME is dropped only when a home is given, then appended. For example, home ".../client0"
    // gives HOME=.../client0.
    for (char** e = environ; *e; ++e) {
        if (home.isEmpty() || std::strncmp(*e, "HOME=", 5) != 0)
            environment << QByteArray(*e);
    }
    if (!home.isEmpty())
        environment << "HOME=" + QFile::encodeName(home);
    std::vector<char*> envp;
    for (QByteArray& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The log is truncated and owner-only. Both descriptors are close-on-exec, while the dup2
    // copies on 0, 1 and 2 are not, so only those copies reach the program.
    const int out = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Taken before the fork so the child can tell whether its parent died before the death signal
    // was set: then getppid differs, and the child exits instead of running on.
    const pid_t parent = ::getpid();
    // If either open failed, no fork happens: the descriptors that opened are closed and start
    // returns false.
    const pid_t pid = out < 0 || in < 0 ? -1 : ::fork();
    if (pid == 0) {
        // Only calls safe between fork and exec.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (out >= 0)
        ::close(out);
    if (in >= 0)
        ::close(in);
    if (pid < 0)
        return false;
    ::setpgid(pid, pid);
    pid_ = pid;
    return true;
}

bool StartedProcess::running()
{
    // WNOHANG reaps the child once it has exited. The rest of its group is then killed and pid_
    // cleared, so later calls and stop() find nothing to do.
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        ::kill(-pid_, SIGKILL); // what it left of its group
        pid_ = -1;
    }
    return pid_ > 0;
}

namespace {

// The state letter and parent of a process; none when it is gone.
std::optional<std::pair<char, pid_t>> state(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may hold spaces or ')', so fields are read after the last
    // ')'. For "123 (smbd) S 45 ...", after[0] starts with 'S' and after[1] is 45.
    const QList<QByteArray> after = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (after.size() < 2)
        return std::nullopt;
    return std::pair{after[0].at(0), pid_t(after[1].toInt())};
}

// Every process descended from pid: servers start one per connection, some in sessions of
// their own, which the signal to the group would miss.
QList<pid_t> descendants(pid_t pid)
{
    // Breadth first: found grows while it is walked, so each entry's children are looked up in
    // turn, grandchildren included. /proc is listed once, so processes born during the walk are
    // missed. mid(1) drops pid itself.
    QList<pid_t> found{pid};
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (qsizetype i = 0; i < found.size(); ++i) {
        for (const QString& name : all) {
            bool number = false;
            const pid_t p = pid_t(name.toInt(&number));
            const auto s = number ? state(p) : std::nullopt;
            if (s && s->second == found[i] && !found.contains(p))
                found << p;
        }
    }
    return found.mid(1);
}

bool gone(pid_t pid)
{
    const auto s = state(pid);
    // A zombie has ended and only waits for its parent to reap it, so it counts as gone.
    return !s || s->first == 'Z';
}

// Asks `pids` to end, waits a few seconds for them (and for `alsoEnded`), then ends by force
// those left.
void endAll(const QList<pid_t>& pids, const std::function<bool()>& alsoEnded = [] { return true; })
{
    // SIGTERM to each process, then a check every 20 ms for up to 3 s until all are gone and
    // alsoEnded holds, then SIGKILL for any left.
    for (const pid_t p : pids)
        ::kill(p, SIGTERM);
    const QDeadlineTimer deadline(3000);
    const auto all = [&] { return alsoEnded() && std::all_of(pids.cbegin(), pids.cend(), gone); };
    while (!all() && !deadline.hasExpired())
        ::usleep(20000);
    for (const pid_t p : pids) {
        if (!gone(p))
            ::kill(p, SIGKILL);
    }
}

} // namespace

void StartedProcess::stop()
{
    if (pid_ <= 0)
        return;
    // Descendants are gathered before any signal: once a parent ends, its children get a new
    // parent and would no longer be found under pid_.
    const QList<pid_t> rest = descendants(pid_);
    ::kill(-pid_, SIGTERM);
    bool ended = false;
    endAll(rest, [&] {
        // Latched, because after the reap a further waitpid for pid_ no longer returns pid_.
        ended = ended || ::waitpid(pid_, nullptr, WNOHANG) == pid_;
        return ended;
    });
    ::kill(-pid_, SIGKILL);
    // If pid_ was not reaped within the 3 s, the SIGKILL to its group ends it and this blocking
    // wait reaps it.
    if (!ended)
        ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// Public entry points for the helpers of the anonymous namespace.
QString systemProgram(const QString& name)
{
    return program(name);
}

QString whyNoFuseMount(const QStringList& programs, const QString& packages)
{
    return unusable(programs, packages);
}

bool fuseMountedAt(const QString& path)
{
    return fuseAt(path);
}

// Finds processes any of whose NUL-separated arguments ends with text, leaving out this process.
// For example, "--configfile=<work>/server/smb.conf" matches when text is that configuration's
// path.
QList<pid_t> processesNaming(const QString& text)
{
    QList<pid_t> found;
    const QByteArray wanted = QFile::encodeName(text);
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& name : all) {
        bool number = false;
        const pid_t p = pid_t(name.toInt(&number));
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(name));
        if (!number || p == ::getpid() || !f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = f.readAll().split('\0');
        if (std::any_of(arguments.cbegin(), arguments.cend(), [&](const QByteArray& a) { return a.endsWith(wanted); }))
            found << p;
    }
    return found;
}

LoopbackShare::LoopbackShare(int mounts)
{
    why_ = unusable({QStringLiteral("smbd"), QStringLiteral("smbnetfs")}, QStringLiteral("samba, smbnetfs"));
    if (!made())
        return;
    if (!work_.isValid()) {
        why_ = QStringLiteral("no temporary folder");
        return;
    }
    // Without a network of its own, the server shares the machine's loopback, so its fixed port
    // 445 must be free there.
    if (!ownTables().network && freePort(445) != 445) {
        why_ = QStringLiteral("port 445 of 127.0.0.1 is taken, and the test cannot have a network of its own");
        return;
    }
    const QDir w(work_.path());
    // The folders the server configuration points to, made before the server starts.
    for (const char* d :
        {"served", "server/private", "server/lock", "server/state", "server/cache", "server/pid", "server/rpc",
            "server/dns"})
        w.mkpath(QLatin1String(d));
    served_ = w.filePath(QStringLiteral("served"));
    const QByteArray s = QFile::encodeName(w.filePath(QStringLiteral("server")));
    // Everything the server keeps lies in the temporary folder; it speaks on 127.0.0.1 only,
    // with no name service, and lets a guest in, writing as root.
    QByteArray server(R"([global]
  server role = standalone server
  workgroup = WORKGROUP
  netbios name = LOOPBACK
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = 445
  disable netbios = yes
  private dir = @/private
  lock directory = @/lock
  state directory = @/state
  cache directory = @/cache
  pid directory = @/pid
  ncalrpc dir = @/rpc
  binddns dir = @/dns
  passdb backend = tdbsam:@/private/passdb.tdb
  usershare path =
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  map to guest = Bad User
[medium]
  path = SERVED
  read only = no
  guest ok = yes
  guest only = yes
  force user = root
)");
    // '@' becomes the server folder and SERVED the served folder, so everything the server keeps
    // stays under the temporary folder.
    server.replace('@', s).replace("SERVED", QFile::encodeName(served_));
    // Each client's own state lies there too; it names the server by its address alone.
    const QByteArray client(R"([global]
  workgroup = WORKGROUP
  disable netbios = yes
  name resolve order = host
  client min protocol = SMB2
  lock directory = @/lock
  state directory = @/state
  cache directory = @/cache
  private dir = @/private
)");
    const QString serverConf = w.filePath(QStringLiteral("server/smb.conf"));
    // Set before the write, so the destructor looks for the server's helpers even when a later
    // step fails.
    serverConf_ = serverConf;
    if (!writeFile(serverConf, server)) {
        why_ = QStringLiteral("the configuration could not be written");
        return;
    }

    const QString serverLog = w.filePath(QStringLiteral("server/log"));
    // smbd stays in the foreground without a process group of its own, so it stays in
    // StartedProcess's group, and its debug output goes to serverLog.
    if (!server_.start(program(QStringLiteral("smbd")),
            {QStringLiteral("--foreground"), QStringLiteral("--no-process-group"), QStringLiteral("--debug-stdout"),
                QStringLiteral("--configfile=") + serverConf},
            serverLog) ||
        !within([] { return answers(445); }, [this] { return server_.running(); })) {
        why_ = QStringLiteral("the Samba server did not answer on 127.0.0.1:445 within %1 s: %2")
                   .arg(WaitMs / 1000)
                   .arg(tail(serverLog));
        return;
    }
    // No browsing of the network: the one host is named by its address.
    for (int n = 0; n < mounts; ++n) {
        // Each client gets a home folder of its own, passed as HOME, with its .smb configuration
        // and its state folders.
        const QString home = w.filePath(QStringLiteral("client%1").arg(n));
        for (const char* d : {".smb", "lock", "state", "cache", "private"})
            QDir(home).mkpath(QLatin1String(d));
        const QString clientConf = home + QStringLiteral("/.smb/smbnetfs.conf");
        // The client refuses credentials in a file others may read.
        if (!writeFile(home + QStringLiteral("/.smb/smb.conf"), QByteArray(client).replace('@', QFile::encodeName(home))) ||
            !writeFile(clientConf, "auth \"guest\" \"\"\n", QFile::ReadOwner | QFile::WriteOwner)) {
            why_ = QStringLiteral("the configuration could not be written");
            return;
        }
        const QString at = w.filePath(QStringLiteral("mount%1").arg(n));
        w.mkpath(at);
        mountPoints_ << at;
        paths_ << at + QStringLiteral("/127.0.0.1/medium");
        // Kept in clients_ at once, so the destructor deletes it even when start fails.
        auto* client = new StartedProcess;
        clients_ << client;
        const QString clientLog = home + QStringLiteral("/log");
        if (client->start(program(QStringLiteral("smbnetfs")),
                {at, QStringLiteral("-f"), QStringLiteral("-o"),
                    QStringLiteral("config=%1,smb_query_browsers=false,use_libsecret=false,"
                                   "smb_timeout=5000,reply_timeout=10")
                        .arg(clientConf)},
                clientLog, home))
            mounted_ << at;
        const QString share = paths_.last();
        // Waits until the mount point is FUSE and the share's folder shows through it, giving up
        // once the client has exited. The first failing client ends the loop, and no later mounts
        // are made.
        if (!within([at, share] { return fuseAt(at) && QFileInfo(share).isDir(); },
                [client] { return client->running(); })) {
            why_ = QStringLiteral("the FUSE SMB client did not mount the share within %1 s: %2")
                       .arg(WaitMs / 1000)
                       .arg(tail(clientLog));
            return;
        }
    }
}

LoopbackShare::~LoopbackShare()
{
    // Unmounts come first, then the clients are deleted, then the server is stopped.
    for (const QString& at : mounted_)
        unmount(at);
    qDeleteAll(clients_);
    server_.stop();
    // The server's RPC helpers, started on demand, leave its tree for sessions of their own; they
    // are known by the configuration they were given. Asked again for any started meanwhile.
    for (int round = 0; round < 3 && !serverConf_.isEmpty(); ++round) {
        const QList<pid_t> helpers = processesNaming(serverConf_);
        if (helpers.isEmpty())
            break;
        endAll(helpers);
    }
}

LoopbackSshShare::LoopbackSshShare(int mounts)
{
    why_ =
        unusable({QStringLiteral("sshd"), QStringLiteral("sshfs"), QStringLiteral("ssh"), QStringLiteral("ssh-keygen")},
            QStringLiteral("openssh-server, sshfs"));
    if (!made())
        return;
    if (!work_.isValid()) {
        why_ = QStringLiteral("no temporary folder");
        return;
    }
    const QDir w(work_.path());
    w.mkpath(QStringLiteral("served"));
    served_ = w.filePath(QStringLiteral("served"));
    // sshfs logs in as the effective user's account on a port the system picks. Unlike Samba,
    // nothing here needs a fixed port.
    const int port = freePort(0);
    const passwd* account = ::getpwuid(::geteuid());
    if (port <= 0 || !account) {
        why_ = QStringLiteral("no free port on 127.0.0.1, or no name for this account");
        return;
    }
    // Two ed25519 keys without a passphrase: the server's host key, and the client key whose .pub
    // file the server takes as its authorized keys.
    for (const char* key : {"host_key", "client_key"}) {
        QProcess keygen;
        keygen.start(program(QStringLiteral("ssh-keygen")),
            {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
                QStringLiteral("-f"), w.filePath(QLatin1String(key))});
        if (!keygen.waitForFinished(WaitMs) || keygen.exitCode() != 0) {
            why_ = QStringLiteral("ssh-keygen could not make a key: ") +
                QString::fromLocal8Bit(keygen.readAllStandardError());
            return;
        }
    }
    // The server's privilege separation folder is a fixed path of the system's.
    ::mkdir("/run/sshd", 0755);
    QByteArray config(R"(ListenAddress 127.0.0.1:PORT
HostKey @/host_key
PidFile @/sshd.pid
AuthorizedKeysFile @/client_key.pub
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
)");
    // '@' becomes the temporary folder and PORT the chosen port. StrictModes no keeps the server
    // from checking the rights on those files, and login is by key only.
    config.replace('@', QFile::encodeName(work_.path())).replace("PORT", QByteArray::number(port));
    const QString conf = w.filePath(QStringLiteral("sshd_config"));
    if (!writeFile(conf, config)) {
        why_ = QStringLiteral("the configuration could not be written");
        return;
    }
    const QString serverLog = w.filePath(QStringLiteral("sshd.log"));
    if (!server_.start(program(QStringLiteral("sshd")),
            {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), conf}, serverLog) ||
        !within([port] { return answers(port); }, [this] { return server_.running(); })) {
        why_ = QStringLiteral("the SSH server did not answer on 127.0.0.1:%1 within %2 s: %3")
                   .arg(port)
                   .arg(WaitMs / 1000)
                   .arg(tail(serverLog));
        return;
    }
    for (int n = 0; n < mounts; ++n) {
        const QString at = w.filePath(QStringLiteral("mount%1").arg(n));
        w.mkpath(at);
        mountPoints_ << at;
        auto* client = new StartedProcess;
        clients_ << client;
        const QString log = w.filePath(QStringLiteral("sshfs%1.log").arg(n));
        // Mounts the served folder of this account through 127.0.0.1. -F /dev/null skips any ssh
        // configuration file, and the host key goes unchecked because it is new each run. HOME is
        // the temporary folder.
        if (client->start(program(QStringLiteral("sshfs")),
                {QString::fromLocal8Bit(account->pw_name) + QStringLiteral("@127.0.0.1:") + served_, at,
                    QStringLiteral("-f"), QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                    QStringLiteral("port=%1,IdentityFile=%2/client_key,IdentitiesOnly=yes,BatchMode=yes,"
                                   "StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,ConnectTimeout=3")
                        .arg(port)
                        .arg(work_.path())},
                log, work_.path()))
            mounted_ << at;
        // Only the FUSE mount is awaited here, not a folder inside it.
        if (!within([at] { return fuseAt(at); }, [client] { return client->running(); })) {
            why_ = QStringLiteral("sshfs did not mount within %1 s: %2").arg(WaitMs / 1000).arg(tail(log));
            return;
        }
    }
}

LoopbackSshShare::~LoopbackSshShare()
{
    // Same order as the Samba share. No helper processes are looked for after the server stops.
    for (const QString& at : mounted_)
        unmount(at);
    qDeleteAll(clients_);
    server_.stop();
}

} // namespace torvex::test
