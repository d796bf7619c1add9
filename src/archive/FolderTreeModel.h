#pragma once
// The folder tree of the backup and restore windows and of the file box, from the root down. A
// folder is listed when it is opened (or a folder below it is gone to), by its names alone
// (DiskView::subfolders), through the folder reader: no folder is looked into until then, none
// on the GUI thread, and a mount among the names is never looked at, so a share that no longer
// answers holds nothing up, neither while the tree is shown nor when it goes. A folder whose
// listing has not answered in time is shown as not answering until it does. A link is shown
// once it is known to lead to a folder. Hidden folders are left out, unless gone to by path. A
// folder is listed once.
#include "core/FolderIdentity.h"
#include "core/FolderReader.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>

#include <memory>
#include <vector>

class QTreeView;

namespace torvex {

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The model's own reader of disco, which outlives every read (see FolderReader).
    explicit FolderTreeModel(const DiskView& disco, QObject* parent = nullptr);
    // Reads through lettore, which outlives the model.
    explicit FolderTreeModel(FolderReader& lettore, QObject* parent = nullptr);
    ~FolderTreeModel() override;

    // The folder at path (absolute, cleaned as text: links are not followed), made by its name
    // where its folder's listing has not shown it yet, and taken out again should it be no
    // folder (a folder its folder's listing leaves out, or that cannot be listed, is looked at
    // itself); the folders above it are listed on the way, as they answer.
    // Invalid for a relative path.
    QModelIndex index(const QString& path);
    // True while the folder's listing is out for longer than the reader's patience.
    bool notAnswering(const QModelIndex& index) const;
    // The text the tree puts after the name of a folder that is not answering.
    void setNotAnsweringText(const QString& testo) { testoSilenzio_ = testo; }
    FolderReader& reader() const { return *lettore_; }
    // The folder's path, absolute, as the tree spells it.
    QString filePath(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The listing of the folder at path has not answered in time; answeredLate once it has.
    void folderNotAnswering(const QString& path);
    void answeredLate(const QString& path);

private:
    struct Node;
    Node* node(const QModelIndex& index) const;
    QModelIndex indexOf(Node* n) const;
    void list(Node* n);
    // Puts the folders named (none of them there yet) under n, in the tree's order.
    void insert(Node* n, QStringList names);

    // Takes n, made by path in a folder already listed, out of the tree unless it is a folder.
    void check(Node* n);
    // Takes n, with what lies under it, out of the tree.
    void remove(Node* n);
    // Puts the links that lead to folders under n, once the reader knows which do.
    void links(Node* n, const QStringList& nomi);

    FolderReader* lettore_;
    std::unique_ptr<Node> top_;
    // The nodes taken out, alive for the reads still out about them.
    std::vector<std::unique_ptr<Node>> gone_;
    QString testoSilenzio_;
    // Every row shows the same folder icon, asked of the style once.
    QIcon iconaCartella_;
};

// The tree's rows come in as their folders answer: the view keeps its current row in sight while
// the folders above it fill in.
void KeepCurrentRowInSight(QTreeView* vista);
// The folder tree as every chooser shows it: a view named "Directory" on modello, with no header,
// at least minima in size, keeping its current row in sight.
QTreeView* VistaCartelle(QWidget* padre, FolderTreeModel* modello, QSize minima);

} // namespace torvex
