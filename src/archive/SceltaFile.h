#pragma once
// The program's own file box "SceltaFile": the place list "DiscoDest", the folder tree
// "Directory", the files of the tree's folder with the box's ending "ElencoFile", the name box
// "NomeFile", the status line "Segnalazione", "OK" and "Annulla". Every look at a folder goes
// through the box's folder reader: a share that has stopped answering shows as not answering,
// and neither moving through the box nor closing it waits on it.
#include "core/FolderReader.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;

namespace torvex {

class FolderTreeModel;
class ProgramSettings;

class SceltaFile : public QDialog {
    Q_OBJECT
public:
    // Opens on cartella (the folder of proposto when that is a path), listing the files that
    // end in estensione (".QVN", letter case aside); proposto fills the name box. disco
    // outlives every read (see FolderReader).
    SceltaFile(const ProgramSettings& settings, const DiskView& disco, const QString& titolo, const QString& cartella,
               const QString& estensione, const QString& proposto, QWidget* parent = nullptr);

    // The chosen file: the name box's text, in the tree's folder unless it is a path of its
    // own; empty before OK.
    QString Scelto() const { return scelto_; }
    // Moves the tree to cartella; the place list shows the place it lies in, by its path.
    void VadoA(const QString& cartella);

    QComboBox* DiscoDest() const { return luoghi_; }
    QTreeView* Directory() const { return albero_; }
    QListWidget* ElencoFile() const { return file_; }
    QLineEdit* NomeFile() const { return nome_; }
    QLabel* Segnalazione() const { return segnalazione_; }
    QPushButton* Ok() const { return ok_; }
    FolderReader& Lettore() const { return *lettore_; }

private:
    void cartellaCambiata(const QString& cartella);
    void confermo();

    const ProgramSettings& settings_;
    QString estensione_;
    FolderReader* lettore_ = nullptr;
    FolderTreeModel* modello_ = nullptr;
    QComboBox* luoghi_ = nullptr;
    QTreeView* albero_ = nullptr;
    QListWidget* file_ = nullptr;
    QLineEdit* nome_ = nullptr;
    QLabel* segnalazione_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* annulla_ = nullptr;
    QString cartella_;
    QString scelto_;
    // Counts the tree's moves, so a late listing of a folder left meanwhile is dropped.
    quint64 giro_ = 0;
};

} // namespace torvex
