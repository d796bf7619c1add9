#pragma once
// The window that accompanies the first full read of the unit at every connection: it shows
// the progress, lets the installer decide about a unit with old firmware and reports a
// failed read. It keeps the main window disabled while it is open.
//
// The window has no parent on purpose: disabling the main window must not disable it too.
// It deletes itself when closed; hold it through a QPointer.
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace torvex {

class ProgramSettings;

class LeggoIn : public QWidget {
    Q_OBJECT
public:
    // Builds the window (caption "CAPTION" of section "LeggoIn", label empty, every button
    // hidden and disabled) and disables finestraPrincipale, if given, until it closes.
    LeggoIn(const ProgramSettings& settings, QWidget* finestraPrincipale);
    ~LeggoIn() override;

    // The status label's text.
    void MostroTesto(const QString& testo);
    QString Testo() const;

    // Offers only Continua and EsciP (after an old firmware was reported).
    void OffroContinua();
    // Offers only Esci (after a failed read).
    void OffroEsci();
    // Hides and disables every button.
    void NascondoTasti();

signals:
    // Continua pressed: its own buttons are already hidden; the owner starts the read.
    void Continua();
    // EsciP pressed: the owner ends the program.
    void EsciP();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static void Mostro(QPushButton* tasto, bool mostrato);
    void RidoFinestraPrincipale();

    QPointer<QWidget> finestraPrincipale_;
    bool principaleRidata_ = false;
    QLabel* segnalazione_ = nullptr;
    QPushButton* continua_ = nullptr;
    QPushButton* esciP_ = nullptr;
    QPushButton* esci_ = nullptr;
};

} // namespace torvex
