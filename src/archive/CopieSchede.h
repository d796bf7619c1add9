#pragma once
// The backup and restore windows of the card archives: "Salvat" and "Ripri" (the whole EEPROM
// archive, the data archive, or both in turn), "SalvatP" and "RipriP" (chosen cards of one).
#include "archive/FinestraCopie.h"

#include <QStringList>
#include <array>

class QCheckBox;
class QLabel;
class QListWidget;

namespace torvex {

class VistaScheda;
struct EsitoArchivi;

// TipoArchivio: 1 the EEPROM archive, 2 the data archive, 3 both (total windows only).
class Salvat : public FinestraCopie {
    Q_OBJECT
public:
    Salvat(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
           const DiskView& disco = DiskView::system(), QWidget* parent = nullptr);
    void Salva_Click();

private:
    int tipoArchivio_;
};

class Ripri : public FinestraCopie {
    Q_OBJECT
public:
    Ripri(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
          const DiskView& disco = DiskView::system(), QWidget* parent = nullptr);
    VistaScheda* Scheda() const { return scheda_; }
    void Ripristina_Click();

private:
    int tipoArchivio_;
    VistaScheda* scheda_ = nullptr;
};

// The partial windows: the card list "ElencoEsi" (a click selects a line or deselects it) with
// its hidden keys "NomeEsi", the boxes "TipoFS_0..2" of the unit kinds (a click lists the cards
// again and empties the display; they do not filter) and the card display.
class CopiaParziale : public FinestraCopie {
    Q_OBJECT
public:
    QListWidget* ElencoEsi() const { return elencoEsi_; }
    QListWidget* NomeEsi() const { return nomeEsi_; }
    QCheckBox* TipoFS(int i) const { return tipoFS_[size_t(i)]; }
    VistaScheda* Scheda() const { return scheda_; }
    QLabel* Labsalva1() const { return labsalva1_; }
    // A click on line `riga`: the card shown when the line is now selected, else the display emptied.
    void ElencoEsi_Click(int riga);

protected:
    CopiaParziale(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, const QString& nome,
                  const QString& azione, bool conNome, int tipoArchivio, const DiskView& disco, QWidget* parent);
    // The database the list comes from (empty when there is none).
    virtual QString DatabaseElenco() const = 0;
    // Lists the cards of DatabaseElenco(); returns CaricoListaArchivio's text ("" when listed).
    QString Elenco();
    // The list as given, in place of the one shown.
    void Riempio(const QStringList& elenco, const QStringList& chiavi);
    // What a click on a unit kind box does: the cards listed again.
    virtual void Rielenco() { Elenco(); }
    // The keys of the selected lines, in list order.
    QStringList ChiaviScelte() const;

    int tipoArchivio_;

private:
    QListWidget* elencoEsi_ = nullptr;
    QListWidget* nomeEsi_ = nullptr;
    std::array<QCheckBox*, 3> tipoFS_{};
    VistaScheda* scheda_ = nullptr;
    QLabel* labsalva1_ = nullptr;
};

class SalvatP : public CopiaParziale {
    Q_OBJECT
public:
    SalvatP(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
            const DiskView& disco = DiskView::system(), QWidget* parent = nullptr);
    void Salva_Click();

protected:
    QString DatabaseElenco() const override;
};

class RipriP : public CopiaParziale {
    Q_OBJECT
public:
    RipriP(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
           const DiskView& disco = DiskView::system(), QWidget* parent = nullptr);
    void Ripristina_Click();
    // The folder change: the list emptied at once, then the backup of the kind under the chosen
    // folder listed once the folder reader answers.
    void Directory_Change();

protected:
    QString DatabaseElenco() const override;
    void Rielenco() override { Directory_Change(); }

private:
    // The backup's database the list comes from, as the reader found it.
    QString dbElenco_;
};

} // namespace torvex
