#pragma once
// The base maps (".QVB" files of the program's "MAPPE_CILINDRATE"): backing up all of them
// ("SalvatM") or chosen ones ("SalvatPM") into "<folder>/MAPPE_CILINDRATE", restoring all
// ("RipriM") or chosen ones ("RipriPM") with a question before a working map is replaced, and
// deleting chosen working maps ("CancFileB"). A map is shown by its name "Inf_Scheda_0" and its
// comment lines "Commenti".
#include "archive/FinestraCopie.h"

class QListWidget;
class QPlainTextEdit;

namespace torvex {

struct EsitoCopia;

// The name and the comment lines of one base map, with their captions.
class VistaMappa : public QWidget {
    Q_OBJECT
public:
    VistaMappa(const ProgramSettings& settings, const QString& didascaliaNome, const QString& didascaliaCommenti,
               QWidget* parent);
    QLabel* Inf_Scheda() const { return nome_; }
    QPlainTextEdit* Commenti() const { return commenti_; }
    // The map `file` shown as `nome` (the name with ".QVB"). A file that is not a base map (see
    // CommentiMappa) shows its name and, in place of comments, that it is none: false then.
    bool Mostro(const QString& file, const QString& nome);
    void Pulisco();

private:
    QLabel* nome_ = nullptr;
    QPlainTextEdit* commenti_ = nullptr;
    QString nonMappa_;
};

class CopieMappe : public FinestraCopie {
    Q_OBJECT
public:
    enum Modo { SalvatM, SalvatPM, RipriM, RipriPM };

    CopieMappe(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, Modo modo,
               const DiskView& disco = DiskView::system(), QWidget* parent = nullptr);

    QListWidget* ElencoEsi() const { return elencoEsi_; } // null in SalvatM and RipriM
    VistaMappa* Mappa() const { return mappa_; }          // null in SalvatM
    void Azione_Click();
    // A click on line `riga`: the map shown when the line is now selected, else emptied.
    void ElencoEsi_Click(int riga);

private:
    QString CartellaLavoro() const;
    QString CartellaElenco() const; // where the list's maps lie (working or backup folder)
    QStringList Scelte() const;
    void Salvo(const QStringList& nomi, const QString& dest);
    void Ripristino(const QString& src);
    QString TestoDi(const char* sezione, const char* chiave) const;
    // The status after a run: riuscito, the file class's text, or fallito; then the maps it
    // left out, by name.
    void Esito(const EsitoCopia& esito, const QString& riuscito, const QString& fallito);

    Modo modo_;
    QListWidget* elencoEsi_ = nullptr;
    VistaMappa* mappa_ = nullptr;
};

// "CancFileB": the working base maps listed; "Salva" (caption "CANCELLA.0", F1) deletes the
// selected ones at once, without a question.
class CancFileB : public FinestraCancellazione {
    Q_OBJECT
public:
    CancFileB(const ProgramSettings& settings, QTimer* timeOutDati, QWidget* parent = nullptr);

    VistaMappa* Mappa() const { return mappa_; }
    void Salva_Click();

private:
    QString CartellaLavoro() const;

    VistaMappa* mappa_ = nullptr;
};

} // namespace torvex
