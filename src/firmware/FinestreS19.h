#pragma once
// The software archive windows: "ProgFlash" downloads the chosen entry into the unit,
// "CancFileS" deletes the selected entries with their files,
// "SalvatF" backs them up into a chosen folder, "RipriF" updates the archive from the backup in
// a chosen folder. Each lists entries in "ElencoEsi" (a click selects or deselects one) and
// shows the version and notes of the entry clicked in the frame "Scheda".
#include "archive/FinestraCopie.h"

#include <QGroupBox>
#include <functional>
#include <memory>

class QCloseEvent;
class QListWidget;

namespace torvex {

class Link;
class ProgramSettings;
class ScaricoFirmware;
struct VoceS19;

class SchedaS19 : public QGroupBox {
    Q_OBJECT
public:
    SchedaS19(const ProgramSettings& settings, QWidget* parent);
    QLabel* Inf_Scheda(int i) const { return i == 0 ? versione_ : note_; }
    void Mostro(const VoceS19& voce);
    void Pulisco(); // PuliscoScheda

private:
    QLabel* versione_ = nullptr;
    QLabel* note_ = nullptr;
};

class CancFileS : public FinestraCancellazione {
    Q_OBJECT
public:
    CancFileS(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, QWidget* parent = nullptr);
    SchedaS19* Scheda() const { return scheda_; }
    void Salva_Click();

private:
    QString Testo(const char* chiave) const;

    MessageBox& messaggi_;
    SchedaS19* scheda_ = nullptr;
};

// One entry is chosen at a time; the frame shows the chosen entry's version and notes. Salva (F1)
// downloads it; the window stays disabled until the exchange ends.
class ProgFlash : public FinestraCancellazione {
    Q_OBJECT
public:
    // messaggioSistema: the system's message box (title, text) for an error the unit reports.
    ProgFlash(const ProgramSettings& settings, Link& link, MessageBox& messaggi,
              std::function<void(const QString& titolo, const QString& testo)> messaggioSistema,
              QWidget* parent = nullptr);
    ~ProgFlash() override;
    SchedaS19* Scheda() const { return scheda_; }
    QPushButton* Esci() const;
    ScaricoFirmware& Scarico() const { return *scarico_; }
    void Salva_Click();

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    QString Testo(const char* chiave) const;

    Link& link_;
    MessageBox& messaggi_;
    SchedaS19* scheda_ = nullptr;
    std::unique_ptr<ScaricoFirmware> scarico_;
};

// SalvatF (backup, true) and RipriF (update from a backup, false).
class CopieS19 : public FinestraCopie {
    Q_OBJECT
public:
    CopieS19(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, bool salvo,
             const DiskView& disco = DiskView::system(), QWidget* parent = nullptr);
    QListWidget* ElencoEsi() const { return elencoEsi_; }
    SchedaS19* Scheda() const { return scheda_; }
    void Azione_Click();

private:
    QString DatabaseElenco() const;
    QStringList Scelte() const;
    void Salvo();
    void Aggiorno();

    bool salvo_;
    // The update's archive the list comes from, as the folder reader found it.
    QString dbElenco_;
    QListWidget* elencoEsi_ = nullptr;
    SchedaS19* scheda_ = nullptr;
};

} // namespace torvex
