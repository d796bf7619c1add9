// "CONFIG.INI" section "SERIALE" and the port device behind "COMn".
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"

#include <QFileInfo>

#include <limits>

namespace torvex {

namespace {

// Defaults of a missing (or unusable) key, and the values a new file is created with.
constexpr char DefaultCom[] = "COM1";
constexpr char DefaultBaudRate[] = "19200";
constexpr char DefaultParita[] = "N";
constexpr int DefaultBitDati = 8;
constexpr int DefaultBitStop = 1;
constexpr char CreatedBaudRate[] = "38400";
constexpr char CreatedParita[] = "Nessuna";

constexpr int MaxPortNumber = 255;

// A whole number written as a plain decimal ("8", "1.5" rounds halves to even as the
// old integer conversion did); nothing for text that is not a number.
std::optional<qint64> wholeNumber(const QString& text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return toInteger(value);
}

// A number written with decimal digits only, in 1..massimo.
std::optional<int> plainNumber(QStringView text, qint64 massimo)
{
    const auto value = CampoDecimale(text);
    if (!value || *value < 1 || *value > massimo)
        return std::nullopt;
    return int(*value);
}

} // namespace

std::optional<int> NumeroPorta(const QString& portaSeriale)
{
    const QString t = portaSeriale.trimmed();
    if (!t.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return std::nullopt;
    return plainNumber(QStringView(t).mid(3), MaxPortNumber);
}

std::optional<int> VelocitaPorta(const QString& velocitaSeriale)
{
    return plainNumber(velocitaSeriale.trimmed(), std::numeric_limits<qint32>::max());
}

void LeggoConfigSeriale(const ProgramSettings& settings, ImpostazioniSeriale& seriale)
{
    using namespace configini;
    const QString file = settings.file(QString::fromLatin1(File));
    const auto read = [&](const char* key, const char* def) {
        return readProfileString(file, QString::fromLatin1(Section), QString::fromLatin1(key),
                                 QString::fromLatin1(def));
    };

    // Port and speed stay as written: a broken one must fail to open (AproSeriale says so),
    // not fall back to a default that may lead to another device.
    seriale.PortaSeriale = read(KeyCom, DefaultCom).trimmed();
    seriale.VelocitaSeriale = read(KeyBaudRate, DefaultBaudRate).trimmed();

    seriale.ParitaSeriale = read(KeyParita, DefaultParita);

    const auto bitDati = wholeNumber(read(KeyBitDati, "8"));
    seriale.BitDati = bitDati && *bitDati >= 5 && *bitDati <= 8 ? int(*bitDati) : DefaultBitDati;
    const auto bitStop = wholeNumber(read(KeyBitStop, "1"));
    seriale.BitStop = bitStop && *bitStop >= 1 && *bitStop <= 2 ? int(*bitStop) : DefaultBitStop;
}

void CreoConfigIni(const ProgramSettings& settings, ImpostazioniSeriale& seriale)
{
    using namespace configini;
    const QString file = settings.file(QString::fromLatin1(File));
    if (!EsisteFile(file, AttributoNormale)) {
        const auto voce = [](const char* key, const char* value) {
            return ProfileEntry{QString::fromLatin1(Section), QString::fromLatin1(key), QString::fromLatin1(value)};
        };
        // One replacement: a program ended midway must not leave a file that exists, and so is
        // never completed, with only some of the keys (the others read as their defaults).
        settings.ScrivoImpostazioni(file, {voce(KeyCom, DefaultCom), voce(KeyBaudRate, CreatedBaudRate),
                                           voce(KeyParita, CreatedParita), voce(KeyBitDati, "8"),
                                           voce(KeyBitStop, "1")});
    }
    LeggoConfigSeriale(settings, seriale);
}

QString TestoImpostazioni(const ImpostazioniSeriale& seriale)
{
    QString testo = seriale.VelocitaSeriale.trimmed() + u',';
    const QString parita = seriale.ParitaSeriale.trimmed().toUpper();
    if (parita == u"NESSUNA")
        testo += u"N,";
    else if (parita == u"PARI")
        testo += u"E,";
    else if (parita == u"DISPARI")
        testo += u"O,";
    testo += QString::number(seriale.BitDati) + u',' + QString::number(seriale.BitStop);
    return testo;
}

QString VocePorta(const ProgramSettings& settings, const QString& portaSeriale)
{
    const auto numero = NumeroPorta(portaSeriale);
    if (!numero)
        return {};
    const QFileInfo voce(settings.file(QStringLiteral("COM") + QString::number(*numero)));
    // A link whose device is gone (an adapter pulled out) is still the port's entry.
    return voce.isSymLink() || voce.exists() ? voce.absoluteFilePath() : QString();
}

QString DispositivoVoce(const QString& voce)
{
    if (voce.isEmpty())
        return {};
    const QFileInfo info(voce);
    if (info.isSymLink())
        return info.symLinkTarget();
    return info.exists() ? info.absoluteFilePath() : QString();
}

QString DispositivoPorta(const ProgramSettings& settings, const QString& portaSeriale)
{
    const auto numero = NumeroPorta(portaSeriale);
    if (!numero)
        return {};
    const QString dispositivo = DispositivoVoce(VocePorta(settings, portaSeriale));
    return dispositivo.isEmpty() ? QStringLiteral("/dev/ttyS") + QString::number(*numero - 1) : dispositivo;
}

} // namespace torvex
