#pragma once
// The vehicle card browser that the card windows share: the card boxes with their labels in
// the frame "Scheda", the unit-kind label "T_E", the visible card list "ElencoEsi" with its
// hidden key list "NomeEsi", the search that makes the list follow the typed brand and model,
// and the picking of a card into the boxes. It holds the card database open, exclusively,
// from Apro to Chiudo (or its destruction).
//
// Controls are named "Inf_Scheda_<i>" and "LabScheda_<i>" for i = 0..5, 7, 8 (there is no 6):
// 0 MARCA, 1 MODELLO, 2 ANNO, 3 SIGLA_MOTORE, 4 TIPO_CENTR, 5 RIDUTTORE, 7 NOTE, 8 FILE.
// A box trims its text when it gets the focus and pads it with blanks to its maximum length
// when it loses it; typed text reaches the database only as bound values.
#include "archive/ArchiveDb.h"

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace torvex {

class MessageBox;
class ProgramSettings;

class CardBrowser : public QWidget {
    Q_OBJECT
public:
    // Box indices of the fields.
    enum Box : int { Marca = 0, Modello = 1, Anno = 2, SiglaMotore = 3, TipoCentr = 4, Riduttore = 5, Note = 7, File = 8 };
    static constexpr int NumeroBox = 9; // indices 0..8, 6 unused
    // Maximum length of each box (the field sizes; 300 for the notes); 0 for the unused 6.
    static constexpr std::array<int, NumeroBox> Lunghezza{50, 50, 4, 25, 50, 50, 0, 300, 10};

    explicit CardBrowser(const ProgramSettings& settings, QWidget* parent = nullptr);
    ~CardBrowser() override;

    // Labels from the language file, the frame caption `didascalia` (the window's own
    // "SCHEDA.CAPTION"), the card database of kind `tipo` (TabellaEEPROM, TabellaDATI) at
    // `percorsoDb` opened exclusively, and every card listed. False when the database cannot
    // be opened: the lists stay empty and nothing can be picked or written (ArchivioIlleggibile
    // is sent).
    bool Apro(const QString& percorsoDb, int tipo, const QString& didascalia);
    // Releases the database (the window's unload).
    void Chiudo();
    bool Aperto() const;
    // The card table on the held database; null while none is open.
    TabellaSchede* Tabella() const { return tabella_.get(); }
    ArchiveConnection* Connessione() const { return connessione_.get(); }
    // When set, the search lists only the cards whose TIPOEE (null for a NULL field) it accepts.
    std::function<bool(const QString& tipoEE)> FiltroTipoEE;

    QLineEdit* Inf_Scheda(int indice) const;
    QLabel* LabScheda(int indice) const;
    QListWidget* ElencoEsi() const { return elencoEsi_; }
    QListWidget* NomeEsi() const { return nomeEsi_; }
    QLabel* T_E() const { return tipoEE_; }
    QGroupBox* Scheda() const { return scheda_; }

    // The text of a box as it stands, and trimmed.
    QString Testo(int indice) const;
    QString Trim(int indice) const { return Testo(indice).trimmed(); }
    // The card as the boxes hold it, for writing: the fields as they stand (brand and model
    // without leading blanks, so the card keeps its key), FILE trimmed and in upper case.
    SchedaVeicolo SchedaDaiBox(const QString& tipoEE) const;

    // The search: the list shows the cards whose brand and model begin with the trimmed
    // texts of boxes 0 and 1 (case ignored), ordered by MARCA, MODELLO, FILE.
    void Ricerca();
    // Picks the entry at `riga` of the list: the card's fields into the boxes and T_E.
    void Scelgo(int riga);
    // Adds the card of the boxes at the end of both lists (a newly saved card).
    void AggiungoInElenco();
    // The frame caption with the brand and model of the boxes.
    void AggiornoDidascalia();

    // The programming window's form: only brand and model stay boxes (the search); the other
    // fields of the picked card show in read-only labels "InfSc_<i - 2>" (0 ANNO ... 6 FILE), and
    // leaving a box keeps the frame's caption. Call once, right after construction.
    void SoloRicerca();
    // The label of field i - 2 in that form (0..3, 5, 6); null otherwise.
    QLabel* InfSc(int indice) const;

    // Brand and model both written (else a beep and the focus to the first blank box).
    bool MarcaModelloScritti();
    // The card that brand, model and file key name, as the archive holds it; none when the
    // archive is closed or holds no such card.
    std::optional<SchedaVeicolo> SchedaMostrata();

    // The checks before a card is written: brand, model and file key each not blank (beep,
    // focus to the first blank one), then each a usable folder or file name (beep, message,
    // focus to the first refused one). True when all pass.
    bool ControlloCampi(MessageBox& messaggi);

signals:
    // The card database could not be opened (held by another program, damaged) or its cards
    // could not be listed: the list left empty is not an archive without cards, and the
    // window must say so. Sent once until a listing succeeds again, not at every letter typed.
    void ArchivioIlleggibile();

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void LetturaFallita();

    int IndiceBox(const QObject* oggetto) const;
    // One card at the end of both lists: "BRAND model" shown, its key (file key padded to 10) hidden.
    void AggiungoVoce(const QString& marca, const QString& modello, const QString& file);
    void ScrivoBox(int indice, const QString& testo);

    const ProgramSettings& settings_;
    QGroupBox* scheda_ = nullptr;
    std::array<QLineEdit*, NumeroBox> box_{};
    std::array<QLabel*, NumeroBox> etichette_{};
    QLabel* tipoEE_ = nullptr;
    QListWidget* elencoEsi_ = nullptr;
    QListWidget* nomeEsi_ = nullptr;
    QString didascalia_;
    int tipo_ = TabellaEEPROM;
    bool AggiornoElenco = false;
    bool didascaliaFissa_ = false;
    bool illeggibile_ = false; // the last reading failed and was told
    std::array<QLabel*, NumeroBox> infSc_{};
    std::unique_ptr<ArchiveConnection> connessione_;
    std::unique_ptr<TabellaSchede> tabella_;
};

} // namespace torvex
