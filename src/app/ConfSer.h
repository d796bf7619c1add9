#pragma once
// The serial settings dialog "ConfSer": port, speed, parity, data and stop bits, written to
// section "SERIALE" of "CONFIG.INI"; saving reads them back and reopens the port at once.
//
// Also the common frame of the small configuration dialogs (DialogoConfigurazione): F1
// runs the action button and Esc the leave button, each only while enabled and only with
// no Shift, Ctrl or Alt held; a close request other than the buttons (the frame's close
// box, the program closing its windows) runs the leave button while it is enabled and is
// refused while it is disabled.
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace torvex {

class Link;
class MessageBox;
class ProgramSettings;

class DialogoConfigurazione : public QDialog {
    Q_OBJECT
public:
    // True once the dialog has closed through one of its own paths.
    bool chiusa() const { return chiusa_; }
    // A close request that is not one of the dialog's own paths (the frame's close box, Esc
    // reaching QDialog, the program closing its windows).
    void reject() override;

protected:
    DialogoConfigurazione(const QString& nome, QWidget* parent);
    // The buttons F1 and Esc run; uscita also answers close requests. Either may be null.
    void impostoTasti(QPushButton* azione, QPushButton* uscita);
    // The usual pair: an action button named nomeAzione captioned "SALVA.0" and the leave
    // button "Esci" captioned "ESCI.0" (section "TASTI"), both set as by impostoTasti, in a
    // right-aligned row for the bottom of the dialog.
    QHBoxLayout* creoTasti(const ProgramSettings& settings, const QString& nomeAzione,
                           QPushButton*& azione, QPushButton*& uscita);
    // Closes the dialog for good (the leave paths call this).
    void chiudo();
    // The list keys of the dialogs: typed characters are discarded, so a key press never
    // changes the choice, and Enter moves the focus on as Tab does.
    void filtroTastiLista(QComboBox* lista);
    // The leave path of a dialog with a changed flag: when modificato, beep and ask
    // ("ERRORI", "ERRORE_20"); Yes runs salvo, and a salvo that returns true (nothing saved,
    // or the port failed) keeps the dialog open, and so does the question closed without an
    // answer. Otherwise the flag is cleared and the dialog closes. Returns the answer (0 when
    // nothing was asked or nothing answered).
    int escoChiedendo(bool& modificato, const ProgramSettings& settings, MessageBox& messaggi,
                      const std::function<bool()>& salvo);

    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPushButton* azione_ = nullptr;
    QPushButton* uscita_ = nullptr;
    bool chiusa_ = false;
    bool chiudendo_ = false;
};

class ConfSer : public DialogoConfigurazione {
    Q_OBJECT
public:
    // The entries of the fixed lists.
    static QStringList porte();        // "COM1" .. "COM10"
    static QStringList velocita();     // "4800", "9600", "19200", "38400"
    static QStringList bitDati();      // "7", "8"
    static QStringList bitStop();      // "1", "2"

    // link: its settings in force (Seriale) are shown, and saving reloads and reopens them.
    ConfSer(ProgramSettings& settings, Link& link, MessageBox& messaggi, QWidget* parent = nullptr);

    bool modificato() const { return modificato_; }

    // Saves and, when the port reopened, closes. A port that failed stays open here.
    void Salva_Click();
    // Asks when something changed (Yes saves, No discards), then closes; after a save whose
    // port failed to open, stays open.
    void Esci_Click();

private:
    // Writes the five keys, reloads them and reopens the port: true when the port failed.
    bool SalvoConfigSeriale();
    void controlloModifica(QComboBox* lista);
    // The word "PARITA" takes for a parity entry (entry 1 "PARI", 2 "DISPARI", else "NESSUNA").
    static QString parolaParita(int indice);

    ProgramSettings& settings_;
    Link& link_;
    MessageBox& messaggi_;
    QList<QLabel*> LabSer;
    QComboBox* Seriali = nullptr;
    QComboBox* BaudRate = nullptr;
    QComboBox* Parita = nullptr;
    QComboBox* BitDati = nullptr;
    QComboBox* BitStop = nullptr;
    QPushButton* Salva = nullptr;
    QPushButton* Esci = nullptr;
    bool modificato_ = false;
    int risposta_ = 0;
};

} // namespace torvex
