#pragma once
// The common behaviour of the modal windows that run one operation with the unit (programming,
// erase, identification, fault list, history): function keys that press their button only with
// no Shift, Ctrl or Alt held and only while the button is enabled, and a close box that acts
// as the window's exit button. While the window waits for the unit it is disabled and the
// installer cannot close it; the program itself (its reset after a lost link) always can.
#include <QDialog>
#include <QList>
#include <map>

class QPushButton;

namespace torvex {

class ProgramSettings;
struct StatoCollegamento;

class FinestraOperazione : public QDialog {
    Q_OBJECT
public:
    explicit FinestraOperazione(QWidget* parent = nullptr);
    ~FinestraOperazione() override;

protected:
    // A button of the window: objectName, caption; reached with Tab, pressed by Enter then.
    QPushButton* NuovoPulsante(const QString& nome, const QString& testo);
    // Shown and enabled together, or hidden and disabled together.
    static void Mostro(QPushButton* pulsante, bool mostrato);

    // The two exits of a window that writes the unit's memory, in one place: Esci (0) closes;
    // Esci (1), offered instead once the write succeeded, also makes the next live-data frame
    // start a new connection (AttesaRiconnessione), so the unit is read again. Both are the
    // window's exit buttons.
    void CreoUsciteDoppie(const ProgramSettings& settings, StatoCollegamento& stato);
    QPushButton* Uscita(int indice) const { return indice == 0 ? esci0_ : esci1_; }
    // Esci (1) in place of Esci (0).
    void OffroRiconnessione();

    // The key presses the first enabled button of the list; nothing when none is enabled.
    void TastoFunzione(int tasto, QList<QPushButton*> pulsanti);
    // The exit buttons, first enabled one wins: Esc and the close box press it; with none
    // enabled the close box is refused.
    void PulsantiUscita(QList<QPushButton*> pulsanti);

    void keyPressEvent(QKeyEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    static QPushButton* PrimoAbilitato(const QList<QPushButton*>& pulsanti);

    std::map<int, QList<QPushButton*>> tasti_;
    QPushButton* esci0_ = nullptr;
    QPushButton* esci1_ = nullptr;
    QList<QPushButton*> uscite_;
};

} // namespace torvex
