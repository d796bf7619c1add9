#include "archive/FolderTreeModel.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QPalette>
#include <QPointer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <utility>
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
    enum { NotListed, Listing, Listed } state = NotListed;
    // The listing is out beyond the reader's patience.
    bool silent = false;
    // Made by its name when gone to by path, before its folder's listing said what it is.
    bool byPath = false;
    // Taken out of the tree (its folder's listing holds no such folder): kept for the reads
    // still out about it, which then change nothing.
    bool gone = false;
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
    : FolderTreeModel(*new FolderReader(disco), parent)
{
    lettore_->setParent(this);
}

FolderTreeModel::FolderTreeModel(FolderReader& lettore, QObject* parent)
    : QAbstractItemModel(parent)
    , lettore_(&lettore)
    , top_(std::make_unique<Node>(QString(), nullptr))
    , testoSilenzio_(QStringLiteral("(not answering)"))
    , iconaCartella_(QAbstractFileIconProvider().icon(QAbstractFileIconProvider::Folder))
{
    top_->state = Node::Listed;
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
    for (const QString& nome : pulito.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        list(n);
        // A hidden folder, or one its folder has not listed yet: it is put in by its name, and
        // the listing, when it answers, fills in around it.
        if (!n->child(nome)) {
            insert(n, {nome});
            Node* nuovo = n->child(nome);
            nuovo->byPath = true;
            // Its folder already listed (it is hidden, or made since): it is looked at alone.
            if (n->state == Node::Listed)
                check(nuovo);
        }
        n = n->child(nome);
    }
    return indexOf(n);
}

bool FolderTreeModel::notAnswering(const QModelIndex& index) const
{
    return index.isValid() && node(index)->silent;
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
    if (n->state != Node::NotListed)
        return;
    n->state = Node::Listing;
    const QString percorso = filePath(indexOf(n));
    const QPointer<FolderTreeModel> vivo(this);
    // Nodes are never taken out of the tree: n lasts as long as the model.
    lettore_->read<DiskView::Subfolders>(
        [percorso](const DiskView& d) { return d.subfolders(percorso); },
        [this, vivo, n, percorso](DiskView::Subfolders trovate) {
            if (!vivo || n->gone)
                return;
            n->state = Node::Listed;
            // A folder gone to by path that the listing does not hold may be none (a file, a
            // name that is not there), or one in a folder whose listing is refused (mode 0711):
            // it is looked at alone, and leaves the tree only if it is no folder.
            for (size_t r = n->children.size(); r-- > 0;) {
                Node* figlio = n->children[r].get();
                if (figlio->byPath && !trovate.folders.contains(figlio->name) && !trovate.links.contains(figlio->name))
                    check(figlio);
                else
                    figlio->byPath = false;
            }
            const bool eraSilente = std::exchange(n->silent, false);
            QStringList nuovi;
            for (const QString& nome : trovate.folders) {
                if (!nome.startsWith(QLatin1Char('.')) && !n->child(nome))
                    nuovi << nome;
            }
            insert(n, nuovi);
            if (eraSilente) {
                emit dataChanged(indexOf(n), indexOf(n));
                emit answeredLate(percorso);
            }
            links(n, trovate.links);
        },
        [this, vivo, n, percorso] {
            if (!vivo || n->gone)
                return;
            n->silent = true;
            emit dataChanged(indexOf(n), indexOf(n));
            emit folderNotAnswering(percorso);
        });
}

void FolderTreeModel::links(Node* n, const QStringList& nomi)
{
    QStringList visibili;
    for (const QString& nome : nomi) {
        if (!nome.startsWith(QLatin1Char('.')) && !n->child(nome))
            visibili << nome;
    }
    if (visibili.isEmpty())
        return;
    const QString percorso = filePath(indexOf(n));
    const QPointer<FolderTreeModel> vivo(this);
    // What a link leads to may be a share that no longer answers: it is followed off the GUI
    // thread, and a link that leads to no folder (a device, a file, nothing) is never shown.
    lettore_->read<QStringList>(
        [percorso, visibili](const DiskView& d) {
            QStringList cartelle;
            const QString base = percorso.endsWith(QLatin1Char('/')) ? percorso : percorso + QLatin1Char('/');
            for (const QString& nome : visibili) {
                if (d.folder(base + nome))
                    cartelle << nome;
            }
            return cartelle;
        },
        [this, vivo, n](QStringList cartelle) {
            if (!vivo || n->gone)
                return;
            cartelle.removeIf([n](const QString& nome) { return n->child(nome) != nullptr; });
            insert(n, cartelle);
        });
}

void FolderTreeModel::check(Node* n)
{
    const QPointer<FolderTreeModel> vivo(this);
    const QString percorso = filePath(indexOf(n));
    lettore_->read<bool>([percorso](const DiskView& d) { return d.folder(percorso).has_value(); },
                         [this, vivo, n](bool cartella) {
                             if (!vivo || n->gone || !n->byPath)
                                 return;
                             n->byPath = false;
                             if (!cartella)
                                 remove(n);
                         });
}

void FolderTreeModel::remove(Node* n)
{
    Node* padre = n->parent;
    const int riga = n->row;
    beginRemoveRows(indexOf(padre), riga, riga);
    const std::function<void(Node*)> via = [&via](Node* x) {
        x->gone = true;
        for (const auto& c : x->children)
            via(c.get());
    };
    via(n);
    gone_.push_back(std::move(padre->children[size_t(riga)]));
    padre->children.erase(padre->children.begin() + riga);
    for (size_t r = size_t(riga); r < padre->children.size(); ++r)
        padre->children[r]->row = int(r);
    endRemoveRows();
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
    return n->state != Node::Listed || !n->children.empty();
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* n = node(index);
    if (role == Qt::DisplayRole)
        return n->silent ? n->name + QLatin1Char(' ') + testoSilenzio_ : n->name;
    if (role == Qt::DecorationRole)
        return iconaCartella_;
    if (role == Qt::ForegroundRole && n->silent)
        return QPalette().brush(QPalette::Disabled, QPalette::Text);
    return {};
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    return node(parent)->state == Node::NotListed;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    list(node(parent));
}

void KeepCurrentRowInSight(QTreeView* vista)
{
    QObject::connect(vista->model(), &QAbstractItemModel::rowsInserted, vista, [vista](const QModelIndex& padre) {
        for (QModelIndex i = vista->currentIndex().parent(); i.isValid(); i = i.parent()) {
            if (i == padre) {
                vista->scrollTo(vista->currentIndex());
                return;
            }
        }
    });
}

QTreeView* VistaCartelle(QWidget* padre, FolderTreeModel* modello, QSize minima)
{
    auto* vista = new QTreeView(padre);
    vista->setObjectName(QStringLiteral("Directory"));
    vista->setModel(modello);
    vista->header()->hide();
    vista->setMinimumSize(minima);
    KeepCurrentRowInSight(vista);
    return vista;
}

} // namespace torvex
