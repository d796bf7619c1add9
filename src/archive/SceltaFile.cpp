/*
 * A file-picking dialog that lists, for the folder chosen in a tree, only the files ending in a
 * given extension, and returns the chosen file's path. The constructor builds the widgets, wires
 * them and finally moves to the starting folder with VadoA, so every widget must exist before that
 * call. VadoA and the tree's selection both lead to cartellaCambiata, which asks the dialog's
 * FolderReader for the listing and gets the answer back through callbacks. The giro_ counter,
 * shared by those callbacks, drops any listing that arrives after the tree has moved on. OK, Enter
 * or activating a file ends in confermo, which builds the result in scelto_.
 */
#include "archive/SceltaFile.h"

#include "archive/CopieArchivio.h"
#include "archive/FinestraCopie.h"
#include "archive/FolderTreeModel.h"
#include "core/Feedback.h"
#include "core/ProgramSettings.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace torvex {

SceltaFile::SceltaFile(const ProgramSettings& settings, const DiskView& disco, const QString& titolo,
                       const QString& cartella, const QString& estensione, const QString& proposto, QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
    , estensione_(estensione)
{
    setObjectName(QStringLiteral("SceltaFile"));
    setWindowTitle(titolo);
    // The reader comes first because the tree model is built on it; all folder access of the
    // dialog goes through this one reader.
    lettore_ = new FolderReader(disco, this);
    luoghi_ = ElencoLuoghi(this, disco);
    modello_ = new FolderTreeModel(*lettore_, this);
    modello_->setNotAnsweringText(settings_.LeggoTesto("ERRORI", "NON_RISPONDE"));
    albero_ = VistaCartelle(this, modello_, QSize(300, 260));
    file_ = new QListWidget(this);
    file_->setObjectName(QStringLiteral("ElencoFile"));
    file_->setMinimumWidth(200);
    nome_ = new QLineEdit(this);
    nome_->setObjectName(QStringLiteral("NomeFile"));
    segnalazione_ = new QLabel(this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione_->setWordWrap(true);
    // Being the default button, OK is pressed by Enter in the name box, so typing a name and
    // pressing Enter confirms.
    ok_ = new QPushButton(settings_.LeggoTesto("TASTI", "OK.0"), this);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setDefault(true);
    annulla_ = new QPushButton(settings_.LeggoTesto("TASTI", "ANNULLA.0"), this);
    annulla_->setObjectName(QStringLiteral("Annulla"));

    auto* griglia = new QGridLayout;
    griglia->addWidget(new QLabel(settings_.LeggoTesto("SceltaFile", "CARTELLE"), this), 0, 0);
    griglia->addWidget(new QLabel(settings_.LeggoTesto("SceltaFile", "FILE"), this), 0, 1);
    griglia->addWidget(luoghi_, 1, 0);
    griglia->addWidget(albero_, 2, 0);
    griglia->addWidget(file_, 1, 1, 2, 1);
    // The folder column gets three parts of extra width and the file list two; row 2 (the tree and
    // the lower part of the list) takes the extra height.
    griglia->setColumnStretch(0, 3);
    griglia->setColumnStretch(1, 2);
    griglia->setRowStretch(2, 1);
    auto* riga = new QHBoxLayout;
    riga->addWidget(new QLabel(settings_.LeggoTesto("SceltaFile", "NOME"), this));
    riga->addWidget(nome_, 1);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(ok_);
    tasti->addWidget(annulla_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(griglia, 1);
    layout->addLayout(riga);
    layout->addWidget(segnalazione_);
    layout->addLayout(tasti);

    // The message is read once and captured by value; arg(c) puts the folder that stopped
    // answering into it.
    const QString silenzio = settings_.LeggoTesto("ERRORI", "CARTELLA_NON_RISPONDE");
    connect(modello_, &FolderTreeModel::folderNotAnswering, this,
            [this, silenzio](const QString& c) { segnalazione_->setText(silenzio.arg(c)); });
    // A folder that answers after being reported silent removes the warning.
    connect(modello_, &FolderTreeModel::answeredLate, segnalazione_, &QLabel::clear);
    // Only a real move of the tree's current index lists a folder; VadoA blocks this signal and
    // lists the folder itself, so one move gives one listing.
    connect(albero_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (i.isValid())
            cartellaCambiata(modello_->filePath(i));
    });
    // A place is a real choice only by key or click (the wheel is kept from the list); the
    // tree goes there, and lists it as it answers.
    connect(luoghi_, &QComboBox::activated, this, [this](int i) { VadoA(luoghi_->itemText(i)); });
    // An empty text (the list being cleared for a new folder) leaves whatever the installer typed
    // in the name box.
    connect(file_, &QListWidget::currentTextChanged, nome_, [this](const QString& t) {
        if (!t.isEmpty())
            nome_->setText(t);
    });
    // Activation fires after currentTextChanged has copied the item into the name box, so confermo
    // takes the activated file's name.
    connect(file_, &QListWidget::itemActivated, this, [this] { confermo(); });
    connect(ok_, &QPushButton::clicked, this, &SceltaFile::confermo);
    connect(annulla_, &QPushButton::clicked, this, &QDialog::reject);

    QString inizio = cartella;
    // A proposal holding a slash is split: for "/dati/auto.QVN" the dialog opens on "/dati" with
    // "auto.QVN" in the name box; a bare name keeps cartella as the start.
    if (proposto.contains(QLatin1Char('/'))) {
        inizio = QFileInfo(proposto).absolutePath();
        nome_->setText(QFileInfo(proposto).fileName());
    } else {
        nome_->setText(proposto);
    }
    VadoA(inizio);
}

void SceltaFile::VadoA(const QString& cartella)
{
    // Trailing slashes are removed except on the root, whose single "/" stays (size > 1): "/dati/"
    // becomes "/dati".
    QString c = QDir(cartella).absolutePath();
    while (c.size() > 1 && c.endsWith(QLatin1Char('/')))
        c.chop(1);
    // Index 0 is the fallback; among the other places, the longest text that DentroCartellaTesto
    // accepts for c wins, so a deeper place beats one that contains it.
    int luogo = 0;
    for (int i = 1; i < luoghi_->count(); ++i) {
        if (DentroCartellaTesto(c, luoghi_->itemText(i)) && luoghi_->itemText(i).size() > luoghi_->itemText(luogo).size())
            luogo = i;
    }
    luoghi_->setCurrentIndex(luogo);
    const QModelIndex indice = modello_->index(c);
    {
        // Blocked so the tree's currentChanged does not list the folder a second time;
        // cartellaCambiata is called just below.
        const QSignalBlocker blocco(albero_->selectionModel());
        albero_->setCurrentIndex(indice);
    }
    albero_->scrollTo(indice);
    cartellaCambiata(c);
}

void SceltaFile::cartellaCambiata(const QString& cartella)
{
    // The folder is recorded at once, so confermo joins the name to the folder shown even while
    // its listing is still on its way.
    cartella_ = cartella;
    const quint64 giro = ++giro_;
    file_->clear();
    segnalazione_->clear();
    // The reader's work gets only copies (folder and extension), not this, so it reads nothing of
    // the dialog.
    const QString estensione = estensione_;
    lettore_->read<QStringList>(
        [cartella, estensione](const DiskView& d) {
            QStringList nomi = d.entries(cartella);
            // The extension is matched case-insensitively: with ".QVN", "prova.qvn" stays and
            // "prova.txt" goes.
            nomi.removeIf([&](const QString& n) { return !n.endsWith(estensione, Qt::CaseInsensitive); });
            // The sort is case-insensitive too, so "alfa" and "Beta" are listed in that order.
            std::sort(nomi.begin(), nomi.end(), [](const QString& a, const QString& b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
            return nomi;
        },
        [this, giro](QStringList nomi) {
            // A listing for a folder the tree has left (giro no longer current) is thrown away.
            if (giro != giro_)
                return;
            segnalazione_->clear();
            // Blocked so filling the list cannot send currentTextChanged into the name box.
            const QSignalBlocker blocco(file_);
            file_->addItems(nomi);
        },
        [this, giro, cartella] {
            // The failure callback warns only for the folder still shown; an older folder's
            // failure stays silent.
            if (giro == giro_)
                segnalazione_->setText(settings_.LeggoTesto("ERRORI", "CARTELLA_NON_RISPONDE").arg(cartella));
        });
}

void SceltaFile::confermo()
{
    const QString nome = nome_->text().trimmed();
    // An empty name, or no folder reached yet, keeps the dialog open with a beep and the focus
    // back on the name box.
    if (nome.isEmpty() || cartella_.isEmpty()) {
        Beep();
        nome_->setFocus();
        return;
    }
    // An absolute name is taken as it stands; a relative one is joined to the tree's folder:
    // "/dati" and "auto.QVN" give "/dati/auto.QVN".
    scelto_ = QDir::isAbsolutePath(nome) ? nome : QDir(cartella_).filePath(nome);
    accept();
}

} // namespace torvex
