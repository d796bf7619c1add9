#include "ExfatStick.h"

#include "LoopbackShare.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <signal.h>
#include <sys/mount.h>

namespace torvex::test {

namespace {

// A program run to its end within a few seconds; its output, with why it failed when it did.
bool run(const QString& name, const QStringList& arguments, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(systemProgram(name), arguments);
    const bool done = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return done;
}

} // namespace

ExfatStick::ExfatStick(int megabytes)
{
    why_ = whyNoFuseMount({QStringLiteral("mount.exfat-fuse"), QStringLiteral("mkfs.exfat"),
                              QStringLiteral("fsck.exfat"), QStringLiteral("losetup")},
        QStringLiteral("exfat-fuse, exfatprogs"));
    if (!made())
        return;
    image_ = work_.filePath(QStringLiteral("stick.img"));
    mountPoint_ = work_.filePath(QStringLiteral("stick"));
    QString said;
    if (QFile f(image_); !work_.isValid() || !f.open(QIODevice::WriteOnly) || !f.resize(qint64(megabytes) << 20)) {
        why_ = QStringLiteral("no room for the stick's image");
        return;
    }
    if (!run(QStringLiteral("mkfs.exfat"), {image_}, &said)) {
        why_ = QStringLiteral("mkfs.exfat failed: ") + said;
        return;
    }
    // As root the driver mounts block devices only.
    if (!run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image_}, &said)) {
        why_ = QStringLiteral("no loop device for the stick's image: ") + said;
        return;
    }
    device_ = said;
    // Under the stick, an empty place that takes nothing: a pulled stick's paths then lead
    // nowhere, instead of to a folder of this machine's disk that a run would go on writing in.
    QDir().mkpath(mountPoint_);
    if (::mount("stick-pulled", QFile::encodeName(mountPoint_).constData(), "tmpfs", MS_RDONLY, "size=4k") != 0) {
        why_ = QStringLiteral("no empty place can be mounted under the stick");
        return;
    }
    underlay_ = true;
    mount();
}

bool ExfatStick::mount()
{
    QString said;
    if (!run(QStringLiteral("mount.exfat-fuse"), {device_, mountPoint_}, &said) || !fuseMountedAt(mountPoint_)) {
        why_ = QStringLiteral("the FUSE exFAT driver did not mount the stick: ") + said;
        return false;
    }
    mounted_ = true;
    return true;
}

bool ExfatStick::pull()
{
    // The driver leaves for a session of its own: known by the place it mounts.
    const QList<pid_t> drivers = processesNaming(mountPoint_);
    for (const pid_t p : drivers)
        ::kill(p, SIGKILL);
    if (mounted_)
        ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
    mounted_ = false;
    return !drivers.isEmpty();
}

bool ExfatStick::plugIn()
{
    if (mounted_ || device_.isEmpty())
        return false;
    // A check that repaired something ends with another code than 0: what it said is kept.
    run(QStringLiteral("fsck.exfat"), {QStringLiteral("-y"), device_}, &check_);
    return mount();
}

ExfatStick::~ExfatStick()
{
    const QByteArray at = QFile::encodeName(mountPoint_);
    if (mounted_ && ::umount2(at.constData(), 0) != 0)
        ::umount2(at.constData(), MNT_DETACH);
    for (const pid_t p : processesNaming(mountPoint_))
        ::kill(p, SIGKILL);
    if (underlay_)
        ::umount2(at.constData(), MNT_DETACH);
    if (!device_.isEmpty())
        run(QStringLiteral("losetup"), {QStringLiteral("-d"), device_});
}

} // namespace torvex::test
