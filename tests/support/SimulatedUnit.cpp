/*
 * Simulates the unit on a pseudo-terminal whose master end it keeps. readMaster drains the master,
 * cuts frames between STX and ETX and passes each body to handleFrame. handleFrame logs the frame,
 * applies the test's behaviour settings and, unless they suppress it, asks answer for the reply,
 * which reads or writes one of the memories. Replies and live frames go through sendRaw into
 * output_, which flushOutput writes out as the terminal takes it. hangUp closes both ends and
 * removes the links made by linkAs; the destructor calls it.
 */
#include "support/SimulatedUnit.h"

#include "support/InstalledImage.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cmath>
#include <optional>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace torvex::test {

namespace {

// Frame delimiters: the ASCII control codes STX and ETX.
constexpr char Stx = 2;
constexpr char Etx = 3;

// A field counts only when it is non-empty and every character is a decimal digit, e.g. "0127"
// gives 127 and "01a7" or "" give nothing; callers pass at most five characters, so the value fits
// an int.
std::optional<int> digits(const QByteArray& field)
{
    if (field.isEmpty())
        return std::nullopt;
    int value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Left-pads with zeros and, with truncation on, keeps only the first width characters of a longer
// number: padded(42, 4) is "0042", padded(12345, 4) is "1234".
QByteArray padded(int value, int width)
{
    return QByteArray::number(value).rightJustified(width, '0', true);
}

} // namespace

SimulatedUnit::SimulatedUnit(QObject* parent)
    : QObject(parent)
{
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return;
    char name[PATH_MAX] = {};
    // The slave side can be opened only after grantpt and unlockpt; on any failure master_ goes
    // back to -1, so isOpen() is false and devicePath() stays empty.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0
        || ::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    devicePath_ = QString::fromLocal8Bit(name);
    // Raw mode stops the line discipline from echoing or translating the bytes; if the slave
    // cannot be opened, the unit runs without it.
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ >= 0) {
        termios raw{};
        if (::tcgetattr(slave_, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(slave_, TCSANOW, &raw);
        }
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

    // The master was made non-blocking just above, so the read and write loops stop at EAGAIN
    // instead of stalling the event loop. The write notifier starts disabled because the master is
    // writable almost always; flushOutput enables it only while output_ holds bytes.
    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &SimulatedUnit::readMaster);
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &SimulatedUnit::flushOutput);
    connect(&liveTimer_, &QTimer::timeout, this, &SimulatedUnit::sendLiveFrame);
}

SimulatedUnit::~SimulatedUnit()
{
    hangUp();
}

// Notifiers are deleted before their descriptor is closed, and everything is reset afterwards, so
// a second call does nothing harmful and later sendRaw calls return early.
void SimulatedUnit::hangUp()
{
    liveTimer_.stop();
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
    output_.clear();
    // A link is removed only if it still points at this device, so a link replaced by someone else
    // survives.
    for (const QString& path : std::as_const(linkPaths_)) {
        const QFileInfo link(path);
        if (link.isSymLink() && link.symLinkTarget() == devicePath_)
            QFile::remove(path);
    }
    linkPaths_.clear();
}

// Only an existing symbolic link is replaced; a regular file at linkPath makes QFile::link fail,
// giving false. The path is recorded in the mutable linkPaths_ for hangUp.
bool SimulatedUnit::linkAs(const QString& linkPath) const
{
    if (QFileInfo(linkPath).isSymLink())
        QFile::remove(linkPath);
    if (!QFile::link(devicePath_, linkPath))
        return false;
    linkPaths_ << linkPath;
    return true;
}

// Byte i is (i*7 + i/256) & 0xFF: byte 1 is 7, byte 256 is 1793 & 0xFF = 1. The fixed bytes
// written afterwards overwrite the pattern at those addresses.
void SimulatedUnit::fillTestImage()
{
    for (int i = 0; i < eeprom.size(); ++i)
        eeprom[i] = char((i * 7 + i / 256) & 0xFF);
    eeprom[3072] = 0x00;
    eeprom[3073] = 0x12;
    for (int i = 0; i < 7; ++i)
        eeprom[4016 + i] = char('1' + i);
    eeprom[4062] = '3';
}

void SimulatedUnit::fillInstalledImage()
{
    const ImmagineEEPROM image = InstalledImage();
    eeprom.replace(0, ExternalEnd, QByteArray::fromHex(image.BloccoEsterno.toLatin1()));
    // Replaces 1024 bytes from 3072, the internal block up to 4095.
    eeprom.replace(InternalStart, ExternalEnd, QByteArray::fromHex(image.BloccoInterno.toLatin1()));
    CopyWorkingValues(image, liveMemory);
}

// Nothing is changed until every line and the total size are checked.
bool SimulatedUnit::loadImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    QByteArray bytes;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.size() != 32)
            return false;
        const QByteArray decoded = QByteArray::fromHex(line);
        // The round trip rejects characters that fromHex would silently skip, so a line with
        // non-hex characters makes the file invalid.
        if (decoded.size() != 16 || decoded.toHex().toUpper() != line.toUpper())
            return false;
        bytes += decoded;
    }
    // 2048 bytes, i.e. 128 lines of 16.
    if (bytes.size() != 2 * ExternalEnd)
        return false;
    eeprom.replace(0, ExternalEnd, bytes.left(ExternalEnd));
    eeprom.replace(InternalStart, ExternalEnd, bytes.mid(ExternalEnd));
    // The unit works from the copies it makes of its stored values at power-up: left at zero,
    // the pages would open on zeros and a store would write them over the image.
    ImmagineEEPROM image;
    image.BloccoEsterno = QString::fromLatin1(bytes.left(ExternalEnd).toHex().toUpper());
    image.BloccoInterno = QString::fromLatin1(bytes.mid(ExternalEnd).toHex().toUpper());
    CopyWorkingValues(image, liveMemory);
    return true;
}

// 1 + 1 + 24 + 6 + 8 characters + 6 + 1 makes the short 47-character frame; p1 adds 4 for 51.
QByteArray SimulatedUnit::liveFrame() const
{
    QByteArray f;
    f += Stx;
    f += 'D';
    f += padded(live.giri, 4) + padded(live.lambda, 4) + padded(live.tps, 4) + padded(live.map, 4);
    f += padded(live.temperatura, 4) + padded(live.livello, 4);
    f += padded(live.step, 3) + padded(live.cstec, 3);
    f += live.status2;
    f += live.statoAA;
    f += live.macro;
    f += live.riccoMagro;
    f += live.unused;
    f += live.status4;
    f += live.status1;
    f += live.status3;
    f += padded(live.zone, 3) + padded(live.canale15, 3);
    if (live.longFrame)
        f += padded(live.p1, 4);
    f += Etx;
    return f;
}

void SimulatedUnit::setMoving(bool moving)
{
    if (moving)
        movingClock_.start();
    else
        movingClock_.invalidate();
}

SimulatedUnit::LiveValues SimulatedUnit::movingValues(double seconds) const
{
    // A wave between low and high with the given period; phases differ so traces part.
    auto wave = [seconds](int low, int high, double period, double phase) {
        // The sine in [-1, 1] is mapped onto [low, high]: at t = 0 giri is 800 + lround(3700 *
        // 0.5) = 2650.
        const double x = std::sin(2 * M_PI * seconds / period + phase);
        return low + int(std::lround((high - low) * (x + 1) / 2));
    };
    // Channels without a wave (cstec, the status characters, zone, canale15) keep their current
    // values from live.
    LiveValues v = live;
    v.giri = wave(800, 4500, 20, 0);
    v.lambda = wave(100, 800, 10, 1);
    v.tps = wave(20, 230, 25, 2);
    v.map = wave(40, 220, 30, 3);
    v.temperatura = wave(60, 200, 40, 4);
    v.livello = wave(40, 220, 35, 5);
    v.step = wave(50, 200, 15, 6);
    v.p1 = wave(100, 900, 28, 7);
    return v;
}

void SimulatedUnit::sendLiveFrame()
{
    // While moving, live is overwritten at every frame, so a test's own values for the wave
    // channels do not last.
    if (movingClock_.isValid())
        live = movingValues(double(movingClock_.elapsed()) / 1000);
    sendRaw(liveFrame());
}

void SimulatedUnit::startLiveStream(int intervalMs)
{
    liveTimer_.start(intervalMs);
}

void SimulatedUnit::stopLiveStream()
{
    liveTimer_.stop();
}

bool SimulatedUnit::allTaken() const
{
    // The terminal's input queue is one for every open end of the device, the program's too.
    int waiting = 0;
    // FIONREAD on the slave counts bytes written to the master that no reader has taken yet.
    return output_.isEmpty() && (slave_ < 0 || (::ioctl(slave_, FIONREAD, &waiting) == 0 && waiting == 0));
}

void SimulatedUnit::sendRaw(const QByteArray& bytes)
{
    if (master_ < 0)
        return;
    output_ += bytes;
    flushOutput();
}

void SimulatedUnit::flushOutput()
{
    while (!output_.isEmpty()) {
        // A partial write removes only the bytes sent; the rest wait for the write notifier.
        const ssize_t n = ::write(master_, output_.constData(), size_t(output_.size()));
        if (n > 0) {
            output_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // full (EAGAIN) or gone: wait for the terminal to drain
    }
    writeNotifier_->setEnabled(!output_.isEmpty());
}

void SimulatedUnit::refuseAt(int index, const QByteArray& payload)
{
    refusals_.insert(index, payload);
}

void SimulatedUnit::silentAt(int index)
{
    silences_.insert(index);
}

void SimulatedUnit::repeatAt(int index, int delayMs)
{
    repeats_.insert(index, delayMs);
}

void SimulatedUnit::refuseFrame(const QByteArray& body, const QByteArray& payload)
{
    refusedBodies_.insert(body, payload);
}

void SimulatedUnit::silentOnFrame(const QByteArray& body)
{
    silentBodies_.insert(body);
}

void SimulatedUnit::hangUpAt(int index)
{
    hangUps_.insert(index);
}

void SimulatedUnit::loseAnswerAt(int index)
{
    lostAnswers_.insert(index);
}

void SimulatedUnit::readMaster()
{
    char chunk[4096];
    for (;;) {
        // Drains everything available; EAGAIN or end of data ends the loop.
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n > 0) {
            input_.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    for (;;) {
        // Bytes before an STX are thrown away, and with no STX at all the whole buffer is.
        const qsizetype start = input_.indexOf(Stx);
        if (start < 0) {
            input_.clear();
            return;
        }
        input_.remove(0, start);
        const qsizetype end = input_.indexOf(Etx);
        // An incomplete frame stays buffered until its ETX arrives.
        if (end < 0)
            return;
        QByteArray body = input_.mid(1, end - 1);
        input_.remove(0, end + 1);
        // A second STX inside a frame starts it afresh: "\2R00\2R00100002\3" gives the body
        // "R00100002".
        const qsizetype nested = body.lastIndexOf(Stx);
        if (nested >= 0)
            body.remove(0, nested + 1);
        handleFrame(body);
    }
}

void SimulatedUnit::loseNextAnswerTo(const QByteArray& start, bool carryOut, const QByteArray& instead)
{
    lostStart_ = start;
    lostCarriedOut_ = carryOut;
    lostInstead_ = instead;
    // An empty lostFrame shows that no frame has matched yet.
    lostFrame.clear();
}

void SimulatedUnit::handleFrame(const QByteArray& body)
{
    // Every frame gets an index, empty bodies included, so indexes match received().
    const int index = int(received_.size());
    received_.append(body);
    emit frameReceived(body);
    // This one-shot match is checked first and overrides every other setting, silence and hang-ups
    // included.
    if (!lostStart_.isEmpty() && body.startsWith(lostStart_)) {
        lostStart_.clear();
        lostFrame = body;
        if (lostCarriedOut_)
            answer(body);
        if (!lostInstead_.isEmpty())
            sendRaw(Stx + lostInstead_ + Etx);
        return;
    }
    // An empty body is excluded because answer reads body[0].
    const bool answerLost = lostAnswers_.contains(index) && !body.isEmpty();
    if (answerLost)
        answer(body); // carried out all the same; only its answer goes
    if (hangUps_.contains(index)) {
        // Not from inside the read notifier's own signal, which hangUp deletes.
        silent_ = true;
        QTimer::singleShot(0, this, &SimulatedUnit::hangUp);
        return;
    }
    if (answerLost || silent_ || silences_.contains(index) || silentBodies_.contains(body) || body.isEmpty())
        return;
    QByteArray reply;
    // The reply letter is the lower-cased request letter: a refused "W01270001AD" with "ko" is
    // answered "wko", and answer is not called, so nothing is written.
    if (refusals_.contains(index))
        reply = char(QChar::toLower(char16_t(body[0]))) + refusals_.value(index);
    else if (refusedBodies_.contains(body))
        reply = char(QChar::toLower(char16_t(body[0]))) + refusedBodies_.value(body);
    else
        reply = answer(body);
    // answer returns empty for a request it rejects: no frame goes out.
    if (reply.isEmpty())
        return;
    const QByteArray frame = Stx + reply + Etx;
    // A tapped frame skips the repeat and delay settings.
    if (answerTap) {
        answerTap(frame);
        return;
    }
    const auto repeat = repeats_.constFind(index);
    // Delay 0 sends both copies in one write; a positive delay schedules the second copy that long
    // after the first is sent; later does nothing when no repeat is set.
    const bool backToBack = repeat != repeats_.cend() && *repeat == 0;
    const QByteArray now = backToBack ? frame + frame : frame;
    const auto later = [this, frame, repeat = repeat != repeats_.cend() && !backToBack ? *repeat : -1] {
        if (repeat >= 0)
            QTimer::singleShot(repeat, this, [this, frame] { sendRaw(frame); });
    };
    if (answerDelayMs_ <= 0) {
        sendRaw(now);
        later();
        return;
    }
    // Single-shot timers of one interval fire in the order they were started.
    QTimer::singleShot(answerDelayMs_, this, [this, now, later] {
        sendRaw(now);
        later();
    });
}

QByteArray SimulatedUnit::answer(const QByteArray& body)
{
    const char letter = body[0];
    if (letter == 'P')
        return answerFirmware(body);
    // "X327680010" reads address 32768 and count 10, offset 0: the whole ten-character identity.
    const int addressDigits = letter == 'X' ? 5 : 4;
    const auto address = digits(body.mid(1, addressDigits));
    const auto count = digits(body.mid(1 + addressDigits, 4));
    if (!address || !count || body.size() < 1 + addressDigits + 4)
        return {};
    const QByteArray data = body.mid(1 + addressDigits + 4);

    QByteArray* memory = nullptr;
    int offset = *address;
    bool inRange = false;
    switch (letter) {
    case 'R': case 'W':
        memory = &liveMemory;
        // The range is checked on address plus count: "L10200004" ends at 1024 and is accepted,
        // "L10210004" is not.
        inRange = *address + *count <= LiveMemorySize;
        break;
    case 'L': case 'I':
        memory = &eeprom;
        inRange = *address + *count <= ExternalEnd;
        break;
    case 'O': case 'S':
        memory = &eeprom;
        inRange = *address >= InternalStart && *address + *count <= EepromSize;
        break;
    case 'X':
        memory = &identity;
        offset = *address - IdentityAddress;
        inRange = offset >= 0 && offset + *count <= identity.size();
        break;
    default:
        return {};
    }
    if (!inRange)
        return {};

    const char reply = char(QChar::toLower(char16_t(letter)));
    const bool write = letter == 'W' || letter == 'I' || letter == 'S';
    if (!write) {
        // A read carrying data gets no answer.
        if (!data.isEmpty())
            return {};
        return reply + memory->mid(offset, *count).toHex().toUpper();
    }
    const QByteArray bytes = QByteArray::fromHex(data);
    // Data must be exactly two hex digits per byte: "W01270001AD" sets liveMemory[127] to 0xAD and
    // replies "wok"; lower-case digits pass too.
    if (data.size() != 2 * *count || bytes.toHex().toUpper() != data.toUpper())
        return {};
    memory->replace(offset, *count, bytes);
    return reply + QByteArrayLiteral("ok");
}

QByteArray SimulatedUnit::answerFirmware(const QByteArray& body)
{
    // "PI" opens the exchange; each record is taken and the next one asked for, until the
    // end record, which closes it.
    if (body == "PI") {
        firmware.clear();
        return QByteArrayLiteral("pi");
    }
    // Any body other than "PI" is taken as a record, without its 'P', even before "PI" has come.
    const QByteArray record = body.mid(1);
    firmware.append(record);
    return record.startsWith("S9") ? QByteArrayLiteral("pe0") : QByteArrayLiteral("po");
}

} // namespace torvex::test
