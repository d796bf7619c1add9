#pragma once
// The three small windows of the guided first installation: the base map by engine
// displacement (Cilindrata), the first acquisition that programs the working base map
// (PrimaAcq) and the question whether to resume an interrupted installation (ProseguoAcq).
// They only show; InstallazioneGuidata runs them. Each has no parent (disabling the main
// window must not disable it), deletes itself when closed, and sees its function keys
// before the control that has the focus.
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace torvex {

class FinestraGuidata : public QWidget {
    Q_OBJECT
public:
    // nome: objectName and language section of the window.
    explicit FinestraGuidata(const QString& nome);

    QLabel* Segnalazione = nullptr;
    // Shows testo in Segnalazione; an open window grows to show a text longer than the last one whole.
    void Segnalo(const QString& testo);

    // A function key (no modifier held): true when the window took it.
    std::function<bool(int tasto)> Tasto;
    // The close of the window by its frame: false keeps it open. Unset: it closes.
    std::function<bool()> Chiusura;

signals:
    void Chiusa();

protected:
    QPushButton* NuovoPulsante(const QString& nome);
    void FineCostruzione();
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
};

class Cilindrata : public FinestraGuidata {
    Q_OBJECT
public:
    Cilindrata();
    QListWidget* ListaMappe = nullptr;
    QLabel* LabMapp = nullptr;
    QPushButton *Avanti = nullptr, *Annulla = nullptr;
};

class PrimaAcq : public FinestraGuidata {
    Q_OBJECT
public:
    PrimaAcq();
    QPushButton *Salva = nullptr, *Annulla = nullptr, *Esci = nullptr;
};

class ProseguoAcq : public FinestraGuidata {
    Q_OBJECT
public:
    ProseguoAcq();
    QPushButton *Salva = nullptr, *Annulla = nullptr, *Esci = nullptr;
};

} // namespace torvex
