// The simulated unit as a program of its own, to try torvex by hand without a unit:
//     simulated_unit [--link PROGRAM_FOLDER/COM1] [--rate MS] [--image FILE] [--short]
// It prints the pseudo-terminal's device, answers the program's frames, streams live-data
// frames every MS milliseconds (default 250, 0 for none) and prints each frame received.
#include "support/SimulatedUnit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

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
    const QCommandLineOption shortOption(QStringLiteral("short"),
        QStringLiteral("Send the short live-data frame (no gas pressure)."));
    parser.addOptions({linkOption, rateOption, imageOption, shortOption});
    parser.process(app);

    QTextStream out(stdout);
    torvex::test::SimulatedUnit unit;
    if (!unit.isOpen()) {
        QTextStream(stderr) << "cannot open a pseudo-terminal\n";
        return 1;
    }
    if (parser.isSet(imageOption) && !unit.loadImage(parser.value(imageOption))) {
        QTextStream(stderr) << "not an EEPROM image: " << parser.value(imageOption) << "\n";
        return 1;
    }
    if (parser.isSet(linkOption) && !unit.linkAs(parser.value(linkOption))) {
        QTextStream(stderr) << "cannot make the link " << parser.value(linkOption) << "\n";
        return 1;
    }
    unit.live.longFrame = !parser.isSet(shortOption);
    out << unit.devicePath() << Qt::endl;

    QObject::connect(&unit, &torvex::test::SimulatedUnit::frameReceived, &unit,
                     [&out](const QByteArray& body) { out << "<- " << body << Qt::endl; });
    const int rate = parser.value(rateOption).toInt();
    if (rate > 0)
        unit.startLiveStream(rate);
    return app.exec();
}
