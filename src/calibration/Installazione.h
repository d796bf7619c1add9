#pragma once
// The stations of a first installation after the sensor steps: the base map chosen by
// engine displacement and written into the unit's live memory (code 87), the first
// acquisition that programs the working base map into the unit's EEPROMs (code 99), and the
// resumption of an interrupted installation from the unit's resume file (code 50). The
// settings window in between belongs to another module: it is opened through a hook and
// hands back with AproPrimaAcq.
#include "calibration/Acquisizione.h"
#include "eeprom/ScritturaEEPROM.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

namespace torvex {

class Calibrazione;
class Cilindrata;
class Link;
class PrimaAcq;
class ProgramSettings;
class ProseguoAcq;
struct BaseMapCells;
struct MemoriaCentralina;
struct StatoUnita;
struct TabellaTarature;

struct AgganciInstallazione {
    // The settings window opened without blocking for the first installation, on its first
    // page. Unset: the run ends there.
    std::function<void()> AproImposta;
    // The program ends at once (the first acquisition's Annulla).
    std::function<void()> TerminoProgramma;
    // The base-map acquisition, once the first acquisition has programmed the unit. Unset:
    // nothing more; the installer leaves with Esci.
    std::function<void()> AproAcquisizioneMappa;
};

class InstallazioneGuidata : public QObject {
    Q_OBJECT
public:
    // Registers codes 87, 99 and 50. Everything passed must outlive this object.
    InstallazioneGuidata(const ProgramSettings& settings, Link& link, Calibrazione& run, StatoUnita& unita,
                         TabellaTarature& tarature, MemoriaCentralina& memoria, BaseMapCells& celle,
                         QObject* parent = nullptr);
    ~InstallazioneGuidata() override;

    AgganciInstallazione Agganci;

    // The working base map in the program folder.
    QString FileMappa() const;

    // Cilindrata, shown without blocking (the run has set ModoAcquisizione 4).
    void AproCilindrata();
    // PrimaAcq, shown without blocking by the settings window after its last page.
    void AproPrimaAcq();
    // ProseguoAcq: a resume file of this unit exists.
    void AproProseguoAcq();

    // The windows while they are open, else null.
    Cilindrata* FinestraCilindrata() const;
    PrimaAcq* FinestraPrimaAcq() const;
    ProseguoAcq* FinestraProseguoAcq() const;

    // The windows' buttons.
    void Cilindrata_Avanti();
    void Cilindrata_Annulla();
    void PrimaAcq_Salva();
    void PrimaAcq_Annulla();
    void PrimaAcq_Esci();
    void ProseguoAcq_Salva();
    void ProseguoAcq_Annulla();
    void ProseguoAcq_Esci();

private:
    QString Testo(const QString& sezione, const QString& chiave) const;
    void AbilitoPrincipale(bool stato);
    // The common end of codes 87 and 50: the settings window of the first installation.
    void AproImpostazioni();
    void FineRun(bool nuovaConnessione);
    // One of this module's windows closed by the module itself (its close rule stays out).
    void Chiudo(QWidget* finestra);
    // The unit's resume file and its copy of the working base map, when the unit has an
    // identifier of its own that names a plain file; empty otherwise.
    QString FileRipresa() const;
    QString FileMappaUnita() const;
    // Cilindrata's text for a program folder without base maps, naming their folder.
    QString TestoNessunaMappa() const;

    void RispostaCilindrata(const QString& trama);
    void ProgressoPrimaAcq(int numero);
    void FinePrimaAcq();
    void PrimaAcqRifiutata();
    void PrimaAcqScaduta();
    void RispostaRipresa(const QString& trama);
    void FineRipresa();

    const ProgramSettings& settings_;
    Link& link_;
    Calibrazione& run_;
    StatoUnita& unita_;
    TabellaTarature& tarature_;
    MemoriaCentralina& memoria_;
    BaseMapCells& celle_;
    SequenzaScrittura sequenza_;
    QPointer<Cilindrata> cilindrata_;
    QPointer<PrimaAcq> primaAcq_;
    QPointer<ProseguoAcq> proseguoAcq_;
    // True while this module closes its own windows (their close rules stay out of it).
    bool chiusuraInterna_ = false;
};

} // namespace torvex
