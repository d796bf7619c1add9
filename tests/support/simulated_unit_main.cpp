// The simulated unit as a program of its own, to try torvex by hand without a unit:
//     simulated_unit [--link PROGRAM_FOLDER/COM1] [--rate MS]
//                    [--image FILE | --programmed | --pattern] [--moving] [--short]
// It prints the pseudo-terminal's device, answers the program's frames, streams live-data
// frames every MS milliseconds (default 250, 0 for none) and prints each frame received.
// Ended by Ctrl+C, a kill or a closed terminal, it removes the link it made.
#include "support/SimulatedUnit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// Only what is safe in a signal handler: the event loop then ends the program normally.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

bool quitOnSignals(QCoreApplication& app)
{
    if (::pipe(signalPipe) != 0)
        return false;
    ::fcntl(signalPipe[1], F_SETFL, ::fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        if (::sigaction(sig, &action, nullptr) != 0)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated control unit on a pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption linkOption(QStringLiteral("link"),
        QStringLiteral("Make <path> (e.g. the program folder's COM1) a link to the terminal."),
        QStringLiteral("path"));
    const QCommandLineOption rateOption(QStringLiteral("rate"),
        QStringLiteral("Live-data frame interval in ms, 0 for none (default 250)."),
        QStringLiteral("ms"), QStringLiteral("250"));
    const QCommandLineOption imageOption(QStringLiteral("image"),
        QStringLiteral("EEPROM image to load (128 lines of 32 hex digits)."), QStringLiteral("file"));
    const QCommandLineOption programmedOption(QStringLiteral("programmed"),
        QStringLiteral("Start as an installed unit, with a built-in image (identifier 1234567_3)."));
    const QCommandLineOption patternOption(QStringLiteral("pattern"),
        QStringLiteral("Start as a programmed unit whose bytes are a test pattern (identifier 1234567_3)."));
    const QCommandLineOption movingOption(QStringLiteral("moving"),
        QStringLiteral("Move the live channels on slow waves within their ranges."));
    const QCommandLineOption shortOption(QStringLiteral("short"),
        QStringLiteral("Send the short live-data frame (no gas pressure)."));
    parser.addOptions({linkOption, rateOption, imageOption, programmedOption, patternOption, movingOption, shortOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (int(parser.isSet(imageOption)) + int(parser.isSet(programmedOption)) + int(parser.isSet(patternOption)) > 1) {
        err << "--image, --programmed and --pattern exclude each other\n";
        return 1;
    }
    torvex::test::SimulatedUnit unit;
    if (!unit.isOpen()) {
        err << "cannot open a pseudo-terminal\n";
        return 1;
    }
    if (!quitOnSignals(app)) {
        err << "cannot watch for the end signals\n";
        return 1;
    }
    if (parser.isSet(imageOption) && !unit.loadImage(parser.value(imageOption))) {
        err << "not an EEPROM image: " << parser.value(imageOption) << "\n";
        return 1;
    }
    if (parser.isSet(programmedOption))
        unit.fillInstalledImage();
    if (parser.isSet(patternOption))
        unit.fillTestImage();
    if (parser.isSet(linkOption) && !unit.linkAs(parser.value(linkOption))) {
        err << "cannot make the link " << parser.value(linkOption) << "\n";
        return 1;
    }
    unit.live.longFrame = !parser.isSet(shortOption);
    unit.setMoving(parser.isSet(movingOption));
    out << unit.devicePath() << Qt::endl;

    QObject::connect(&unit, &torvex::test::SimulatedUnit::frameReceived, &unit,
                     [&out](const QByteArray& body) { out << "<- " << body << Qt::endl; });
    const int rate = parser.value(rateOption).toInt();
    if (rate > 0)
        unit.startLiveStream(rate);
    return app.exec();
}
