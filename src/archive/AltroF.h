#pragma once
// The existing-entry dialog "AltroF" of the restores: a backup card whose brand, model and
// file key are already in the archive is overwritten (Yes, F2), skipped (No, F6), or, after
// Rename (F8), stored under a new file key with its descriptive fields corrected (Confirm, F4;
// Cancel, Esc, goes back to the question). Closing it by its frame skips the card.
#include <QDialog>
#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace torvex {

class ProgramSettings;
struct SchedaVeicolo;

class AltroF : public QDialog {
    Q_OBJECT
public:
    // Boxes: 0 MARCA, 1 MODELLO (read-only), 2 ANNO, 3 SIGLA_MOTORE, 4 TIPO_CENTR, 5 RIDUTTORE,
    // 6 FILE, 7 NOTE.
    static constexpr std::array<int, 8> Lunghezza{50, 50, 4, 25, 50, 50, 10, 300};
    enum Risposta : int { Sovrascrivo = 6, Salto = 7, NuovoNome = 1 };

    // giaUsato: whether a new file key is taken (a card or a file of that name already there).
    AltroF(const ProgramSettings& settings, const SchedaVeicolo& scheda, std::function<bool(const QString&)> giaUsato,
           QWidget* parent = nullptr);

    int Risposta() const { return risposta_; }
    // After NuovoNome: the card with the corrected fields, and the new file key as the box holds it.
    void Correggo(SchedaVeicolo& scheda, QString& fileRipristino) const;

    QLineEdit* Inf_Scheda(int indice) const { return box_[size_t(indice)]; }
    QPushButton* TastoYes() const { return yes_; }
    QPushButton* TastoNo() const { return no_; }
    QPushButton* TastoRinomina() const { return rinomina_; }
    QPushButton* TastoConferma() const { return conferma_; }
    QPushButton* TastoCancel() const { return cancel_; }

    void TastoRinomina_Click();
    void TastoCancel_Click();
    void TastoConferma_Click();

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void modoDomanda(bool domanda);

    std::function<bool(const QString&)> giaUsato_;
    QString fileOriginale_;
    int risposta_ = Salto;
    QLabel* segnalazione_ = nullptr;
    QGroupBox* scheda_ = nullptr;
    std::array<QLineEdit*, 8> box_{};
    QPushButton* yes_ = nullptr;
    QPushButton* conferma_ = nullptr;
    QPushButton* no_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* rinomina_ = nullptr;
};

// Shows the dialog modally at the top left of the screen and returns its answer; on NuovoNome
// the card and fileRipristino carry the installer's corrections. Any close but Yes or a
// successful Confirm answers Salto.
int ChiedoAltroFile(const ProgramSettings& settings, SchedaVeicolo& scheda, QString& fileRipristino,
                    const std::function<bool(const QString&)>& giaUsato, QWidget* parent);

} // namespace torvex
