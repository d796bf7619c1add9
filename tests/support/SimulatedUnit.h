#pragma once
// A simulated control unit at the far end of a pseudo-terminal: the program opens the
// terminal's device as its serial port, the unit answers the command frames from its
// memories and sends live-data frames on demand or at a rate. It runs in the Qt event loop
// of the process that owns it (tests process events until a condition holds).
//
// Frames: STX, letter, 4-digit address, 4-digit count, data (writes), ETX; the
// identification request "X327680010" has a 5-digit address. Answers: "r", "l", "o", "x"
// with two upper-case hexadecimal digits per byte read; "w", "i", "s" with "ok". "R"/"W"
// address the live memory, "L"/"I" the external EEPROM (0 to 1023), "O"/"S" the internal
// EEPROM (3072 to 4095), "X" the identity text (from 32768). A request outside its memory,
// with fields that are not digits or with data that do not match its count gets no answer.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QSocketNotifier;

namespace torvex::test {

class SimulatedUnit : public QObject {
    Q_OBJECT
public:
    explicit SimulatedUnit(QObject* parent = nullptr);
    ~SimulatedUnit() override;
    SimulatedUnit(const SimulatedUnit&) = delete;
    SimulatedUnit& operator=(const SimulatedUnit&) = delete;

    // False when no pseudo-terminal could be opened.
    bool isOpen() const { return master_ >= 0; }
    // The device the program opens as its serial port (e.g. "/dev/pts/4").
    QString devicePath() const { return devicePath_; }
    // Makes linkPath a symbolic link to devicePath() (an older link there is replaced).
    // The link goes when the unit hangs up or ends, unless it was changed meanwhile: a stale
    // link would lead the program to whatever terminal reuses the device's number.
    bool linkAs(const QString& linkPath) const;

    // ---- memories, indexed by the unit's own addresses
    static constexpr int EepromSize = 4096;      // external 0..1023, internal 3072..4095
    static constexpr int ExternalEnd = 1024;
    static constexpr int InternalStart = 3072;
    static constexpr int LiveMemorySize = 10000; // every 4-digit address
    static constexpr int IdentityAddress = 32768;
    QByteArray eeprom = QByteArray(EepromSize, char(0xFF));
    QByteArray liveMemory = QByteArray(LiveMemorySize, char(0));
    QByteArray identity = QByteArrayLiteral("01.05 SIMU"); // 10 characters
    // Fills the EEPROM from an image text file (128 lines of 32 hexadecimal digits: 64 of
    // the external memory from 0, 64 of the internal memory from 3072), and the working memory
    // from the image as after power-up (as fillInstalledImage does). False, with the memories
    // unchanged, when the file is not such an image.
    bool loadImage(const QString& path);
    // A programmed unit for the tests: every byte differs from its neighbours, so a shifted
    // or repeated block shows; programmed flag (3072) 0, identifier "1234567" at 4016 and
    // the digit '3' at 4062 (identifier 1234567_3). As settings its values are nonsense.
    void fillTestImage();
    // A plausible installed unit of the same identifier (InstalledImage.h): every value within
    // its range and in order, and the working memory holding the stored values, as after
    // power-up.
    void fillInstalledImage();

    // ---- live data: the "D" frame (51 characters, 47 without the gas pressure)
    struct LiveValues {
        int giri = 850;          // positions 3-6
        int lambda = 450;        // 7-10
        int tps = 100;           // 11-14
        int map = 300;           // 15-18
        int temperatura = 80;    // 19-22
        int livello = 500;       // 23-26
        int step = 120;          // 27-29
        int cstec = 0;           // 30-32
        char status2 = '0';      // 33
        char statoAA = 'A';      // 34
        char macro = '1';        // 35
        char riccoMagro = '0';   // 36
        char unused = '0';       // 37
        char status4 = '0';      // 38
        char status1 = '0';      // 39: starts and ends a calibration run
        char status3 = '0';      // 40
        int zone = 0;            // 41-43
        int canale15 = 0;        // 44-46
        int p1 = 0;              // 47-50, long frame only
        bool longFrame = true;
    };
    LiveValues live;
    // Moving channels: each frame sent takes the values of movingValues at the time since
    // setMoving(true), so charts show traces.
    void setMoving(bool moving);
    // live with its measured channels on slow waves, each within its channel's range and
    // with its own period (10 to 40 s).
    LiveValues movingValues(double seconds) const;
    // The frame of the current live values, STX to ETX.
    QByteArray liveFrame() const;
    void sendLiveFrame();
    void startLiveStream(int intervalMs);
    void stopLiveStream();
    // The stream's interval, 0 when no stream runs.
    int liveStreamInterval() const { return liveTimer_.isActive() ? liveTimer_.interval() : 0; }
    // Every byte the unit sent has left the terminal: the program has read it.
    bool allTaken() const;
    // Writes bytes to the program as they are (garbage, cut frames, replies by hand).
    void sendRaw(const QByteArray& bytes);
    // The unit's end of the line goes away (a cable pulled): the program's port fails.
    void hangUp();

    // ---- firmware download: "PI" is answered "pi" and empties `firmware`; each "P" + record
    // is kept in `firmware` and answered "po", the end record ("S9...") "pe0". refuseAt with
    // "x0", "e3"... gives the other replies.
    QList<QByteArray> firmware;

    // ---- behaviour, by the index of a received frame (0 = the first since construction)
    // The frame is answered with its reply letter followed by payload instead (a write is
    // not carried out): a refused write, or a garbled read reply.
    void refuseAt(int index, const QByteArray& payload = QByteArrayLiteral("ko"));
    // The frame gets no answer at all.
    void silentAt(int index);
    // The frame's answer is sent twice (a unit that repeats itself): back to back, or the
    // second time delayMs after the first.
    void repeatAt(int index, int delayMs = 0);
    // Every answer leaves delayMs after its frame came in (0: at once), in arrival order.
    void setAnswerDelay(int delayMs) { answerDelayMs_ = delayMs; }
    // The frame gets no answer: the unit's end of the line goes (a cable pulled while the
    // unit works on it), just after the frame is taken.
    void hangUpAt(int index);
    // The frame is carried out (a write is written) but its answer is lost on the way: to the
    // program it is a frame left unanswered. With hangUpAt, the line goes after the unit took it.
    void loseAnswerAt(int index);
    // The next frame whose body starts with `start` (e.g. "S", a write of the internal EEPROM,
    // or "S3146", the one at that address) gets no answer, whenever it comes: with carryOut it
    // is carried out all the same (its answer lost on the way), without it the unit ignores it
    // altogether. Its body is kept in lostFrame. With instead, the program gets that reply
    // (letter and payload) in place of the answer: an "ok" damaged on the line ("soj"), or its
    // letter damaged ("iok").
    void loseNextAnswerTo(const QByteArray& start, bool carryOut, const QByteArray& instead = {});
    QByteArray lostFrame;
    // No frame gets an answer while set.
    void setSilent(bool silent) { silent_ = silent; }
    // While set, each answer frame (STX to ETX, after the settings above) goes to this instead
    // of the line: a test puts it on the line itself, changed, late or not at all. Writes are
    // carried out all the same.
    std::function<void(const QByteArray& frame)> answerTap;
    // The same by content, for every frame whose body (without STX and ETX) is exactly `body`,
    // whenever it comes: a unit that will not take one command (e.g. "W01270001AD").
    void refuseFrame(const QByteArray& body, const QByteArray& payload = QByteArrayLiteral("no"));
    void silentOnFrame(const QByteArray& body);

    // ---- log: every frame received, without STX and ETX, in arrival order
    const QList<QByteArray>& received() const { return received_; }

signals:
    void frameReceived(const QByteArray& body);

private:
    void readMaster();
    void flushOutput();
    void handleFrame(const QByteArray& body);
    QByteArray answer(const QByteArray& body);
    QByteArray answerFirmware(const QByteArray& body);

    int master_ = -1;
    int slave_ = -1;   // kept open so the terminal survives the program closing its port
    QString devicePath_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QByteArray input_;
    QByteArray output_;
    QTimer liveTimer_;
    QElapsedTimer movingClock_;
    mutable QStringList linkPaths_;
    QList<QByteArray> received_;
    QHash<int, QByteArray> refusals_;
    QSet<int> silences_;
    QHash<int, int> repeats_;   // frame index -> delay of the second answer
    int answerDelayMs_ = 0;
    QHash<QByteArray, QByteArray> refusedBodies_;
    QSet<QByteArray> silentBodies_;
    QSet<int> hangUps_;
    QSet<int> lostAnswers_;
    QByteArray lostStart_;
    bool lostCarriedOut_ = false;
    QByteArray lostInstead_;
    bool silent_ = false;
};

} // namespace torvex::test
