#pragma once
// The service access: the prompt "PassWord" that collects the access code, and the check
// of the typed code against the code of the edition.
//
// The access code is not kept in the program: "TORVX.INI" holds it as section "SERVIZIO",
// key "Accesso", value "<salt>:<hash>" (hexadecimal; hash = SHA-256 of the salt's bytes
// followed by the code's UTF-8 bytes). The code is 1 to 6 letters and digits, stored upper
// case (the prompt upper-cases what is typed). Without the key each edition has its
// factory code; the base edition has no service access at all.
#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace torvex {

class ProgramSettings;
struct Edizione;

namespace servizio {
inline constexpr char Section[] = "SERVIZIO";
inline constexpr char KeyAccesso[] = "Accesso";
inline constexpr int LunghezzaCodice = 6;
} // namespace servizio

// The value to store under "Accesso" for code (upper case) with the given salt bytes.
QString ImprontaCodiceAccesso(const QString& codice, const QByteArray& sale);

// True when typed (trimmed) is the access code of the edition: the one stored in the
// settings file, or the edition's factory code when the key is missing. A stored value that
// is not "<salt>:<64 hex digits>" lets nobody in. Always false in the base edition.
bool CodiceAccessoValido(const ProgramSettings& settings, const Edizione& edizione, const QString& digitato);

class PassWord : public QDialog {
    Q_OBJECT
public:
    explicit PassWord(const ProgramSettings& settings, QWidget* parent = nullptr);

    // What OK took: the typed code upper-cased and trimmed; empty after Esci.
    const QString& PasswordDigitata() const { return passwordDigitata_; }

    void TastoOK_Click();
    void Esci_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLineEdit* PassW = nullptr;
    QLabel* LabPass = nullptr;
    QPushButton* TastoOK = nullptr;
    QPushButton* Esci = nullptr;
    QString passwordDigitata_;
};

// The service access of the chart window's hidden key: shows PassWord modally and, when the
// code typed is right, runs apriVisore. Returns whether it did.
bool AccessoServizio(const ProgramSettings& settings, const Edizione& edizione, QWidget* parent,
                     const std::function<void()>& apriVisore);

} // namespace torvex
