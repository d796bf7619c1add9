/*
 * Checks a typed service code against a salted SHA-256 value and provides the modal prompt that
 * collects the code. The value is read from the settings file; when the key is missing, a built-in
 * default for the edition is used instead. AccessoServizio runs the prompt and takes its trimmed,
 * upper-cased text. It runs apriVisore only when CodiceAccessoValido accepts that text.
 * ImprontaCodiceAccesso builds the same "salt:hash" text that the check parses.
 */
#include "eeprom/PassWord.h"

#include "core/Edition.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"
#include "model/ImageFile.h"

#include <QCryptographicHash>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace torvex {

namespace {

// The factory codes, only as salted hashes.
constexpr char AccessoVXA[] =
    "905C31F6819D995AE8E9C5DDBD637536:6C82023D954EA65E9D14E0EB740D054D8BB4141C8D446FBB0BD1585F8FAB8639";
constexpr char AccessoEN[] =
    "40202A2701D92CDD438A108A7180A444:F9EB4242153DFAEE66495827F174C3B5FC1068C1D3A2D83A33E9DA5B65D92DD9";

// The salt bytes go first and the code's UTF-8 bytes second. Stored values and
// ImprontaCodiceAccesso must use the same order to match.
QByteArray hashCodice(const QString& codice, const QByteArray& sale)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(sale);
    h.addData(codice.toUtf8());
    return h.result();
}

// Compares two digests in a time that does not depend on where they differ.
bool ugualiATempoCostante(const QByteArray& a, const QByteArray& b)
{
    // A stored hash of 64 hex digits decodes to 32 bytes, the same size as a SHA-256 result, so
    // valid input always reaches the loop.
    if (a.size() != b.size())
        return false;
    // Every byte pair is XORed and ORed in, so any single differing bit leaves diff non-zero.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool soloHex(const QString& s)
{
    // An even count is required so that every two digits decode to one whole byte.
    return !s.isEmpty() && s.size() % 2 == 0 && isHexText(s);
}

} // namespace

QString ImprontaCodiceAccesso(const QString& codice, const QByteArray& sale)
{
    // For example, salt bytes 0x01 0xAB give "01AB:" followed by 64 uppercase hex digits.
    return QString::fromLatin1(sale.toHex().toUpper()) + u':'
        + QString::fromLatin1(hashCodice(codice, sale).toHex().toUpper());
}

bool CodiceAccessoValido(const ProgramSettings& settings, const Edizione& edizione, const QString& digitato)
{
    // With neither edition flag set, the check fails before settings are read.
    if (!edizione.VersioneVXA && !edizione.VersioneEN)
        return false;
    const QString codice = digitato.trimmed();
    // An empty code never matches. This covers the prompt's empty result after Esci.
    if (codice.isEmpty())
        return false;
    // When both flags are set, the EN default is used.
    const QString predefinito = QString::fromLatin1(edizione.VersioneEN ? AccessoEN : AccessoVXA);
    const QString valore = readProfileString(settings.file(QString::fromLatin1(torvxini::File)),
                                             QString::fromLatin1(servizio::Section),
                                             QString::fromLatin1(servizio::KeyAccesso), predefinito)
                               .trimmed();
    const QStringList parti = valore.split(u':');
    // Any other shape fails the check and lets nobody in. For example, "AB:CD" fails because its
    // hash part is not 64 digits.
    if (parti.size() != 2 || parti[0].isEmpty() || !soloHex(parti[0]) || parti[1].size() != 64
        || !soloHex(parti[1]))
        return false;
    const QByteArray sale = QByteArray::fromHex(parti[0].toLatin1());
    const QByteArray atteso = QByteArray::fromHex(parti[1].toLatin1());
    return ugualiATempoCostante(hashCodice(codice, sale), atteso);
}

PassWord::PassWord(const ProgramSettings& settings, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PassWord"));
    setModal(true);
    setWindowTitle(settings.LeggoTesto(QStringLiteral("PassWord"), QStringLiteral("CAPTION")));

    LabPass = new QLabel(settings.LeggoTesto(QStringLiteral("PassWord"), QStringLiteral("LABPASS.0")), this);
    LabPass->setObjectName(QStringLiteral("LabPass"));
    PassW = new QLineEdit(this);
    PassW->setObjectName(QStringLiteral("PassW"));
    PassW->setEchoMode(QLineEdit::Password);
    PassW->setMaxLength(servizio::LunghezzaCodice);
    // The validator admits only ASCII letters and digits, at most LunghezzaCodice of them.
    PassW->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Za-z]{0,%1}").arg(servizio::LunghezzaCodice)), PassW));
    PassW->installEventFilter(this);
    LabPass->setBuddy(PassW);
    TastoOK = new QPushButton(settings.LeggoTesto(QStringLiteral("TASTI"), QStringLiteral("OK.0")), this);
    TastoOK->setObjectName(QStringLiteral("TastoOK"));
    Esci = new QPushButton(settings.LeggoTesto(QStringLiteral("TASTI"), QStringLiteral("ESCI.0")), this);
    Esci->setObjectName(QStringLiteral("Esci"));
    // Enter in the box only moves on (see eventFilter); on a button it presses that button.
    for (QPushButton* b : {TastoOK, Esci})
        b->setAutoDefault(true);
    connect(TastoOK, &QPushButton::clicked, this, &PassWord::TastoOK_Click);
    connect(Esci, &QPushButton::clicked, this, &PassWord::Esci_Click);

    auto* riga = new QHBoxLayout;
    riga->addWidget(LabPass);
    riga->addWidget(PassW);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(TastoOK);
    tasti->addWidget(Esci);
    auto* pagina = new QVBoxLayout(this);
    pagina->addLayout(riga);
    pagina->addLayout(tasti);
    setTabOrder(PassW, TastoOK);
    setTabOrder(TastoOK, Esci);
    PassW->setFocus();
}

bool PassWord::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == PassW) {
        if (e->type() == QEvent::FocusIn)
            PassW->setText(PassW->text().trimmed());
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            // Enter never closes the prompt: it moves on to OK.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                TastoOK->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void PassWord::TastoOK_Click()
{
    // The code is upper-cased to match stored codes. For example, "ab12" is taken as "AB12".
    passwordDigitata_ = PassW->text().trimmed().toUpper().left(servizio::LunghezzaCodice);
    accept();
}

void PassWord::Esci_Click()
{
    // The code is left empty here and on any other close, so the check then fails.
    passwordDigitata_.clear();
    reject();
}

bool AccessoServizio(const ProgramSettings& settings, const Edizione& edizione, QWidget* parent,
                     const std::function<void()>& apriVisore)
{
    QString digitato;
    {
        // The prompt lives only in this block, so it is destroyed before apriVisore runs. Only the
        // copied text outlives it.
        PassWord prompt(settings, parent);
        // The result of exec is not used; the typed text alone decides access.
        prompt.exec();
        digitato = prompt.PasswordDigitata();
    }
    if (!CodiceAccessoValido(settings, edizione, digitato))
        return false;
    // apriVisore may be empty: a correct code still returns true without opening anything.
    if (apriVisore)
        apriVisore();
    return true;
}

} // namespace torvex
