#pragma once
// The folder tree of the backup and restore windows, from the root down. A folder is listed when
// it is opened (or a folder below it is gone to), by its names alone (DiskView::subfolders): no
// folder is looked into until then, and a mount among the names is never looked at, so a share
// that no longer answers holds nothing up, neither while the tree is shown nor when it goes.
// Hidden folders are left out, unless gone to by path. A folder is listed once.
#include "core/FolderIdentity.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>

#include <memory>
#include <vector>

namespace torvex {

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // disco outlives the model.
    explicit FolderTreeModel(const DiskView& disco, QObject* parent = nullptr);
    ~FolderTreeModel() override;

    // The folder at path (absolute, cleaned as text: links are not followed), the folders above
    // it listed on the way; invalid when it is not a folder.
    QModelIndex index(const QString& path);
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

private:
    struct Node;
    Node* node(const QModelIndex& index) const;
    QModelIndex indexOf(Node* n) const;
    void list(Node* n);
    // Puts the folders named (none of them there yet) under n, in the tree's order.
    void insert(Node* n, QStringList names);

    const DiskView& disco_;
    std::unique_ptr<Node> top_;
    // Every row shows the same folder icon, asked of the style once.
    QIcon iconaCartella_;
};

} // namespace torvex
