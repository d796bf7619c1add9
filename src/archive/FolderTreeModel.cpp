#include "archive/FolderTreeModel.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QIcon>

#include <algorithm>
#include <iterator>

namespace torvex {

struct FolderTreeModel::Node {
    Node(QString n, Node* p)
        : name(std::move(n))
        , parent(p)
    {
    }
    QString name;
    Node* parent;
    int row = 0;
    bool listed = false;
    std::vector<std::unique_ptr<Node>> children;

    Node* child(const QString& nome) const
    {
        const auto i = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->name == nome; });
        return i == children.end() ? nullptr : i->get();
    }
};

namespace {

// The tree's order, the same in every language setting: letter case aside, and a run of digits
// by its value, so "A9" comes before "a10"; names equal so far by their text.
bool prima(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype inizioA = i, inizioB = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            QStringView na = QStringView(a).mid(inizioA, i - inizioA);
            QStringView nb = QStringView(b).mid(inizioB, j - inizioB);
            while (na.size() > 1 && na.front() == u'0')
                na = na.mid(1);
            while (nb.size() > 1 && nb.front() == u'0')
                nb = nb.mid(1);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (const int c = na.compare(nb); c != 0)
                return c < 0;
            continue;
        }
        const char32_t ca = a[i].toCaseFolded().unicode(), cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    return a < b;
}

} // namespace

FolderTreeModel::FolderTreeModel(const DiskView& disco, QObject* parent)
    : QAbstractItemModel(parent)
    , disco_(disco)
    , top_(std::make_unique<Node>(QString(), nullptr))
    , iconaCartella_(QAbstractFileIconProvider().icon(QAbstractFileIconProvider::Folder))
{
    top_->listed = true;
    top_->children.push_back(std::make_unique<Node>(QStringLiteral("/"), top_.get()));
}

FolderTreeModel::~FolderTreeModel() = default;

FolderTreeModel::Node* FolderTreeModel::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : top_.get();
}

QModelIndex FolderTreeModel::indexOf(Node* n) const
{
    return n == top_.get() ? QModelIndex() : createIndex(n->row, 0, n);
}

QModelIndex FolderTreeModel::index(const QString& path)
{
    const QString pulito = QDir::cleanPath(path);
    if (!pulito.startsWith(QLatin1Char('/')))
        return {};
    Node* n = top_->children.front().get();
    QString percorso = QStringLiteral("/");
    for (const QString& nome : pulito.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        list(n);
        percorso = percorso.endsWith(QLatin1Char('/')) ? percorso + nome : percorso + QLatin1Char('/') + nome;
        Node* figlio = n->child(nome);
        // A hidden folder, or one made since its folder was listed: only the folder gone to is looked at.
        if (!figlio) {
            if (!disco_.folder(percorso))
                return {};
            insert(n, {nome});
            figlio = n->child(nome);
        }
        n = figlio;
    }
    return indexOf(n);
}

QString FolderTreeModel::filePath(const QModelIndex& index) const
{
    QStringList nomi;
    for (Node* n = node(index); n && n->parent; n = n->parent)
        nomi.prepend(n->name);
    if (nomi.isEmpty())
        return {};
    nomi.removeFirst(); // the root
    return QLatin1Char('/') + nomi.join(QLatin1Char('/'));
}

void FolderTreeModel::list(Node* n)
{
    if (n->listed)
        return;
    n->listed = true;
    QStringList nuovi;
    for (const QString& nome : disco_.subfolders(filePath(indexOf(n)))) {
        if (!nome.startsWith(QLatin1Char('.')) && !n->child(nome))
            nuovi << nome;
    }
    insert(n, nuovi);
}

void FolderTreeModel::insert(Node* n, QStringList names)
{
    std::sort(names.begin(), names.end(), prima);
    // The new names in runs between the folders already there (few: those gone to by path), one
    // insertion each, so a folder of many thousands is put in at once.
    const QModelIndex padre = indexOf(n);
    qsizetype i = 0;
    size_t posto = 0;
    while (i < names.size()) {
        while (posto < n->children.size() && prima(n->children[posto]->name, names[i]))
            ++posto;
        qsizetype fine = i;
        while (fine < names.size() && (posto == n->children.size() || prima(names[fine], n->children[posto]->name)))
            ++fine;
        beginInsertRows(padre, int(posto), int(posto + size_t(fine - i)) - 1);
        std::vector<std::unique_ptr<Node>> nuovi;
        for (qsizetype k = i; k < fine; ++k)
            nuovi.push_back(std::make_unique<Node>(names[k], n));
        n->children.insert(n->children.begin() + std::ptrdiff_t(posto), std::make_move_iterator(nuovi.begin()),
                           std::make_move_iterator(nuovi.end()));
        for (size_t r = posto; r < n->children.size(); ++r)
            n->children[r]->row = int(r);
        endInsertRows();
        posto += size_t(fine - i);
        i = fine;
    }
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* n = node(parent);
    if (column != 0 || row < 0 || size_t(row) >= n->children.size())
        return {};
    return createIndex(row, 0, n->children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return indexOf(node(index)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.column() > 0 ? 0 : int(node(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    // A folder not yet listed may hold folders: finding out would look into it.
    const Node* n = node(parent);
    return !n->listed || !n->children.empty();
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return node(index)->name;
    if (role == Qt::DecorationRole)
        return iconaCartella_;
    return {};
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    return !node(parent)->listed;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    list(node(parent));
}

} // namespace torvex
