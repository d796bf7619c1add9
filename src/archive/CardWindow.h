#pragma once
// The common frame of the modal card windows: the card browser, an action button (F1) and
// "Esci" (Esc), the window's keys and its close rule. Closing releases the card database.
#include "archive/ArchiveDb.h"

#include <QDialog>
#include <QString>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace torvex {

class CardBrowser;
class MessageBox;
class ProgramSettings;

class CardWindow : public QDialog {
    Q_OBJECT
public:
    // nome: the window's objectName; azione / testoAzione: the action button's objectName and
    // caption. Esci takes ("TASTI", "ESCI.0").
    CardWindow(const ProgramSettings& settings, MessageBox& messaggi, const QString& nome, const QString& azione,
               const QString& testoAzione, QWidget* parent);
    ~CardWindow() override;

    CardBrowser* Browser() const { return browser_; }
    QPushButton* Esci() const { return esci_; }
    // Releases the database and closes the window.
    void Esci_Click();

protected:
    // The layout below the browser, where a window adds its own controls.
    QVBoxLayout* Corpo() const { return corpo_; }
    QPushButton* Azione() const { return azione_; }
    // The key of the action button: F1 unless a window sets another.
    void TastoAzione(int tasto) { tastoAzione_ = tasto; }
    // The card windows' message box (TITOLO_2, centre of the main window); returns the answer.
    int Messaggio(const QString& testo, int pulsanti);
    // Beep and an OK box with the exclamation icon.
    void Avviso(const QString& testo);
    // Looks up the card of the boxes by brand, model and file key (trimmed); a card found there
    // is overwritten only after a beep and a Yes to `domanda`. False when the save must stop: the
    // database failed (reported) or the answer was not Yes (focus to the file key box).
    bool CercoScheda(const QString& domanda, std::optional<SchedaVeicolo>& esistente);

    // F1 presses the action button, Esc Esci, each only while enabled and with no Shift, Ctrl
    // or Alt held.
    void keyPressEvent(QKeyEvent* evento) override;
    // A close acts as Esci, only while Esci is enabled; the close box is also refused while the
    // window is disabled (waiting for the unit).
    void closeEvent(QCloseEvent* evento) override;

    const ProgramSettings& settings_;
    MessageBox& messaggi_;

private:
    CardBrowser* browser_ = nullptr;
    QVBoxLayout* corpo_ = nullptr;
    QPushButton* azione_ = nullptr;
    QPushButton* esci_ = nullptr;
    int tastoAzione_ = Qt::Key_F1;
};

} // namespace torvex
