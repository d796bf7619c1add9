// Every kind of step a backup takes on its medium, failed in turn: a rename of each kind refused,
// that rename and the ones after it refused (the roll-back's tries), the run ended dead at it, the
// medium full at a copy of each kind, its flushes failing from one of each kind on; on a medium
// that makes hard links and can be asked not to replace, and on media that cannot do one or the
// other (a FAT stick, some shares). Each failure is checked to have happened. After each run the
// medium holds the older backup whole, or the new one whole, or, only after a run ended among its
// renames, no index; never an index over files of two backups, and a base map is always there,
// old or new.
// A run that says it failed leaves the medium exactly as it was, with the failure's class; one
// that says it is done leaves exactly the new backup, every copy flushed before it took a place
// and every rename flushed before the run ended. The next backup leaves exactly the new backup.
#include "MediumCalls.h"

#include "archive/ArchiveDb.h"
#include "archive/ArchiveFixture.h"
#include "archive/CopieArchivio.h"
#include "archive/CopieMappe.h"
#include "archive/CopieSchede.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "core/SaveFile.h"
#include "firmware/ArchivioS19.h"
#include "firmware/SoftwareDb.h"
#include "model/ImageFile.h"
#include "support/Claims.h"
#include "support/FolderReading.h"
#include "support/ProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvex {
namespace {

using Contenuti = std::map<QString, QByteArray>;

// What one part of a backup (an index with its files, or the base maps) holds on the medium.
enum class Lasciato {
    Vecchio,          // the older backup, whole
    Nuovo,            // the new backup, whole
    NessunIndice,     // no index: no backup of that part
    FileVecchiONuovi, // no index to list them, each file the older or the new one
    Misto,            // anything else: an index over files of two backups, a map missing
};

struct Parte {
    QString nome;
    Lasciato stato;
    Contenuti trovati;
};

std::string descrivo(const Parte& p)
{
    static const char* const Stati[] = {"older", "new", "no index", "each file older or new", "MIXED"};
    std::string testo = p.nome.toStdString() + ": " + Stati[int(p.stato)];
    // A base map by its comment.
    for (const auto& [nome, dati] : p.trovati)
        testo += " [" + nome.toStdString() + "=" + dati.first(dati.contains('\r') ? dati.indexOf('\r') : dati.size()).toStdString() + "]";
    return testo;
}

// An indexed part whose index lists exactly the files of `trovati` (name: what the index says of
// it and what the file holds).
Parte conIndice(const QString& nome, const Contenuti& trovati, const Contenuti& vecchio, const Contenuti& nuovo)
{
    return {nome, trovati == vecchio ? Lasciato::Vecchio : trovati == nuovo ? Lasciato::Nuovo : Lasciato::Misto,
            trovati};
}

// A part without an index: the files found, each old, new or (where one backup has it and the
// other has not) absent.
Parte senzaIndice(const QString& nome, const Contenuti& trovati, const Contenuti& vecchio, const Contenuti& nuovo)
{
    if (trovati == vecchio || trovati == nuovo)
        return conIndice(nome, trovati, vecchio, nuovo);
    Contenuti tutti = vecchio;
    tutti.insert(nuovo.cbegin(), nuovo.cend());
    bool ognuno = true;
    for (const auto& [file, _] : tutti) {
        const auto t = trovati.find(file), v = vecchio.find(file), n = nuovo.find(file);
        const bool assente = t == trovati.end();
        ognuno = ognuno && (assente ? v == vecchio.end() || n == nuovo.end()
                                    : (v != vecchio.end() && v->second == t->second) ||
                                          (n != nuovo.end() && n->second == t->second));
    }
    for (const auto& [file, _] : trovati)
        ognuno = ognuno && tutti.count(file) > 0;
    return {nome, ognuno ? Lasciato::FileVecchiONuovi : Lasciato::Misto, trovati};
}

QByteArray leggo(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

void scrivo(const QString& percorso, const QByteArray& dati)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(percorso).absolutePath()));
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(dati), dati.size());
}

// An index on the medium is read from a copy: the medium is looked at, never written.
QString copiaDaLeggere(const QString& indice, const QTemporaryDir& dove)
{
    const QString copia = dove.filePath(QFileInfo(indice).fileName());
    return QFile::copy(indice, copia) ? copia : QString();
}

// How one backup (one pass of a run) ended: its window's message follows from the class, and
// names the older files it kept aside and the files it could not remove.
struct Esito {
    bool ok = true;
    int classe = NessunaClasse;
    QList<FileTenuto> tenuti = {};
    QStringList nonRimosse = {};
};

// One kind of backup: the program's content at version 1 or 2, the run (one pass, or one per
// archive in turn as the window runs them), and what each of its parts holds on a medium.
struct Tipo {
    const char* nome;
    std::function<void(const QString& programma, int versione)> preparo;
    QList<std::function<Esito(const QString& programma, const QString& supporto)>> passi;
    std::function<QList<Parte>(const QString& supporto)> leggo;
    // Done to the medium after the older backup: a file of it turned into a link, whose target
    // (a path under the medium, and its content) no run may touch.
    std::function<void(const QString& supporto)> ritocco = {};
    QString bersaglio = {};
    // An index lists the files (the base maps have none).
    bool indicizzato = true;
};

// ---- the software archive: FW1-FW3 at 01, then FW1-FW4 at 02 ----

const QStringList VociS19{QStringLiteral("FW1"), QStringLiteral("FW2"), QStringLiteral("FW3"), QStringLiteral("FW4")};

Contenuti softwareDi(int versione)
{
    Contenuti c;
    // Version 3, the older backup two installations meet over, has FW1 and FW2 alone.
    for (const QString& nome : VociS19.first(versione == 1 ? 3 : versione == 3 ? 2 : 4)) {
        const QByteArray v = "0" + QByteArray::number(versione) + ".0" + nome.right(1).toLatin1();
        c[nome] = v + " | S0 " + v;
    }
    return c;
}

Tipo software()
{
    Tipo t;
    t.nome = "software";
    t.preparo = [](const QString& programma, int versione) {
        ASSERT_TRUE(CreoArchivioS19(programma, QStringLiteral("SOFTWARE.MDB")));
        ArchiveConnection c(programma + QStringLiteral("/SOFTWARE/SOFTWARE.MDB"));
        ASSERT_TRUE(c.open());
        for (const auto& [nome, dati] : softwareDi(versione)) {
            const QList<QByteArray> v = dati.split('|');
            ASSERT_TRUE(TabellaS19(c).salvo({nome, QString::fromLatin1(v[0].trimmed()), QStringLiteral("note")}));
            ASSERT_NO_FATAL_FAILURE(scrivo(programma + QStringLiteral("/SOFTWARE/FILES19/") + nome + QStringLiteral(".S19"),
                                           v[1].trimmed()));
        }
    };
    t.passi << [](const QString& programma, const QString& supporto) {
        const EsitoCopia e = SalvoS19(programma, supporto, VociS19);
        return Esito{e.ok, e.classe, e.tenuti, e.nonRimosse};
    };
    t.leggo = [](const QString& supporto) {
        const QString indice = supporto + QStringLiteral("/SOFTWARE/DBS19.MDB");
        if (!QFileInfo::exists(indice))
            return QList<Parte>{{QStringLiteral("software"), Lasciato::NessunIndice, {}}};
        QTemporaryDir dove;
        const QString copia = copiaDaLeggere(indice, dove);
        Contenuti trovati;
        ArchiveConnection c(copia);
        if (c.open()) {
            for (const QString& nome : CaricoListaS19(copia)) {
                const auto voce = TabellaS19(c).cerco(nome);
                trovati[nome] = (voce ? voce->VERSIONE.trimmed().toLatin1() : QByteArray("?")) + " | " +
                                leggo(FileS19(supporto, nome));
            }
        }
        return QList<Parte>{conIndice(QStringLiteral("software"), trovati, softwareDi(1), softwareDi(2))};
    };
    // The older backup's FW2 is a link to a file of a folder beside it.
    t.bersaglio = QStringLiteral("SOFTWARE/FILES19/VECCHI/FW2.S19");
    t.ritocco = [](const QString& supporto) {
        const QString file = supporto + QStringLiteral("/SOFTWARE/FILES19/FW2.S19");
        ASSERT_TRUE(QDir().mkpath(supporto + QStringLiteral("/SOFTWARE/FILES19/VECCHI")));
        ASSERT_TRUE(QFile::rename(file, supporto + QStringLiteral("/SOFTWARE/FILES19/VECCHI/FW2.S19")));
        ASSERT_TRUE(QFile::link(QStringLiteral("VECCHI/FW2.S19"), file));
    };
    return t;
}

// ---- the card archives: two EEPROM cards and a recording, then one more recording ----
// The new backup replaces cards of both archives and adds one where the older had none: a new
// card in each archive would only repeat the second archive's renames in the first.

struct Carta {
    int tipo;
    const char *marca, *modello, *file;
};
constexpr Carta Carte[] = {{TabellaEEPROM, "Fiat", "Punto", "A1"},
                           {TabellaEEPROM, "Opel", "Astra", "B2"},
                           {TabellaDATI, "Fiat", "Punto", "D1"},
                           {TabellaDATI, "Lancia", "Y", "D2"}};

Contenuti carteDi(int tipo, int versione)
{
    Contenuti c;
    // Version 3, the older backup two installations meet over, has neither B2 nor the later cards.
    for (const Carta& carta : Carte) {
        const bool seconda = &carta >= &Carte[3];
        if (carta.tipo == tipo && (versione == 2 || !seconda) && (versione != 3 || &carta != &Carte[1]))
            c[QLatin1String(carta.file)] =
                (versione == 1 ? "old " : versione == 2 ? "new " : "older ") + QByteArray(carta.file);
    }
    return c;
}

Tipo schede()
{
    Tipo t;
    t.nome = "cards";
    t.preparo = [](const QString& programma, int versione) {
        for (const Carta& carta : Carte) {
            const Contenuti contenuti = carteDi(carta.tipo, versione);
            if (const auto dati = contenuti.find(QLatin1String(carta.file)); dati != contenuti.end()) {
                ASSERT_NO_FATAL_FAILURE(test::filoScheda(programma, carta.tipo, QLatin1String(carta.marca),
                                                         QLatin1String(carta.modello), QLatin1String(carta.file),
                                                         dati->second));
            }
        }
    };
    // Both kinds in turn, as the backup window runs them.
    for (const int tipo : {TabellaEEPROM, TabellaDATI}) {
        t.passi << [tipo](const QString& programma, const QString& supporto) {
            const EsitoArchivi e = SalvoArchivio(programma, supporto, tipo, nullptr);
            return Esito{e.ok, e.classe, e.tenuti};
        };
    }
    t.leggo = [](const QString& supporto) {
        QList<Parte> parti;
        for (const int tipo : {TabellaEEPROM, TabellaDATI}) {
            const NomiArchivio nomi = nomiArchivio(tipo);
            const QString indice = supporto + QStringLiteral("/ARCHIVI/") + nomi.copia;
            if (!QFileInfo::exists(indice)) {
                parti << Parte{nomi.copia, Lasciato::NessunIndice, {}};
                continue;
            }
            QTemporaryDir dove;
            Contenuti trovati;
            ArchiveConnection c(copiaDaLeggere(indice, dove));
            if (c.open()) {
                for (const SchedaVeicolo& s : TabellaSchede(c, tipo).tutte()) {
                    trovati[s.FILE.trimmed()] = leggo(PercorsoFileScheda(supporto, tipo, s.MARCA, s.MODELLO, s.FILE));
                }
            }
            parti << conIndice(nomi.copia, trovati, carteDi(tipo, 1), carteDi(tipo, 2));
        }
        return parti;
    };
    return t;
}

// ---- the base maps: MAP1, MAP2 and MAPX, then MAP1-MAP3 (MAPX no longer in the program) ----

// A base map as the program takes one in: its comment, then a whole image of the unit's memory.
QByteArray mappa(const QByteArray& commento)
{
    return "'" + commento + "\r\n" + ImmagineEEPROM::cancellata().testo();
}

Contenuti mappeDi(int versione)
{
    if (versione == 1)
        return {{QStringLiteral("MAP1.QVB"), mappa("old MAP1")}, {QStringLiteral("MAP2.QVB"), mappa("old MAP2")},
                {QStringLiteral("MAPX.QVB"), mappa("old MAPX")}};
    // The older backup two installations meet over.
    if (versione == 3)
        return {{QStringLiteral("MAP2.QVB"), mappa("older MAP2")}, {QStringLiteral("MAPY.QVB"), mappa("older MAPY")}};
    return {{QStringLiteral("MAP1.QVB"), mappa("new MAP1")}, {QStringLiteral("MAP2.QVB"), mappa("new MAP2")},
            {QStringLiteral("MAP3.QVB"), mappa("new MAP3")}};
}

Tipo mappe()
{
    Tipo t;
    t.nome = "maps";
    t.indicizzato = false;
    t.preparo = [](const QString& programma, int versione) {
        const QString cartella = programma + u'/' + QLatin1String(CartellaMappe);
        QDir(cartella).removeRecursively();
        for (const auto& [nome, dati] : mappeDi(versione))
            ASSERT_NO_FATAL_FAILURE(scrivo(cartella + u'/' + nome, dati));
    };
    t.passi << [](const QString& programma, const QString& supporto) {
        const EsitoCopia e =
            SalvoMappe(programma, supporto, CaricoElencoFileB(programma + u'/' + QLatin1String(CartellaMappe)));
        return Esito{e.ok, e.classe, e.tenuti, e.nonRimosse};
    };
    t.leggo = [](const QString& supporto) {
        const QDir cartella(supporto + u'/' + QLatin1String(CartellaMappe));
        Contenuti trovati;
        for (const QString& nome : cartella.entryList(QDir::Files))
            trovati[nome] = leggo(cartella.filePath(nome));
        return QList<Parte>{senzaIndice(QLatin1String(CartellaMappe), trovati, mappeDi(1), mappeDi(2))};
    };
    return t;
}

const Tipo& tipoDi(int indice)
{
    static const Tipo tipi[] = {software(), schede(), mappe()};
    return tipi[indice];
}

// A run of a kind's passes in turn, stopped at the first that fails.
struct Corsa {
    bool ok = true;
    int classe = NessunaClasse;
    int fatti = 0; // the passes done whole before the one that failed
    QList<FileTenuto> tenuti = {};
    QStringList nonRimosse = {};
};

Corsa salvo(const Tipo& tipo, const QString& programma, const QString& supporto)
{
    Corsa corsa;
    for (const auto& passo : tipo.passi) {
        const Esito e = passo(programma, supporto);
        corsa.nonRimosse += e.nonRimosse;
        if (!e.ok)
            return {false, e.classe, corsa.fatti, e.tenuti, corsa.nonRimosse};
        ++corsa.fatti;
    }
    return corsa;
}

// The medium as the older backup left it, made again before each run.
void copioAlbero(const QString& da, const QString& a)
{
    QDir(a).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(a));
    QDirIterator it(da, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo voce(it.next());
        const QString dove = a + u'/' + QDir(da).relativeFilePath(voce.filePath());
        if (voce.isSymLink()) {
            char destinazione[4096];
            const ssize_t n = ::readlink(QFile::encodeName(voce.filePath()).constData(), destinazione, sizeof destinazione);
            ASSERT_GT(n, 0);
            ASSERT_EQ(::symlink(QByteArray(destinazione, n).constData(), QFile::encodeName(dove).constData()), 0);
        }
        else if (voce.isDir())
            ASSERT_TRUE(QDir().mkpath(dove));
        else
            ASSERT_TRUE(QFile::copy(voce.filePath(), dove));
    }
}

// Every file and link under a medium, by its path there, as a text to compare and show: a file
// by what it holds (a long one, or one not of text, a database, by its size and digest), a link
// by where it leads. A run's claim on its folder goes with the run: nothing of it is left.
std::string albero(const QString& supporto)
{
    std::map<QString, QByteArray> trovato;
    QDirIterator it(supporto, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo voce(it.next());
        const QString dove = QDir(supporto).relativeFilePath(voce.filePath());
        if (voce.isSymLink()) {
            char destinazione[4096];
            const ssize_t n =
                ::readlink(QFile::encodeName(voce.filePath()).constData(), destinazione, sizeof destinazione);
            trovato[dove] = "link to " + QByteArray(destinazione, qMax<ssize_t>(n, 0));
        } else if (!voce.isDir()) {
            const QByteArray dati = leggo(voce.filePath());
            trovato[dove] = dati.size() <= 40 && !dati.contains('\0')
                                ? dati
                                : QByteArray::number(dati.size()) + " bytes " +
                                      QCryptographicHash::hash(dati, QCryptographicHash::Sha1).toHex().left(12);
        }
    }
    std::string testo;
    for (const auto& [dove, dati] : trovato)
        testo += dove.toStdString() + " = " + dati.toStdString() + "\n";
    return testo;
}

// The names a backup gives the files it makes on the medium: a dot, the name of the file it is
// for, a number, its run's token ("tvx" and twelve lower-case letters and digits), ".old" for a
// file kept aside, ".part".
bool nomeDiCopia(const QByteArray& percorso)
{
    static const QRegularExpression Nome(QStringLiteral("^\\..+\\.[0-9]+\\.tvx[a-z0-9]{12}(\\.old)?\\.part$"));
    return Nome.match(QFileInfo(QFile::decodeName(percorso)).fileName()).hasMatch();
}

// Where a run's calls on the medium came out of order: a file renamed while bytes written into
// it had not been flushed, or, for a run that said it was done, renames, or removals of files of
// a backup (not of its own part copies and files kept aside), it left unflushed. Empty when none
// did.
std::string fuoriOrdine(const QList<test::MediumCalls::Call>& chiamate, bool fatto)
{
    using Chiamata = test::MediumCalls::Call;
    QSet<QByteArray> scritti, cartelle; // written, renamed in, since the last flush
    const auto cartella = [](const QByteArray& p) { return p.left(p.lastIndexOf('/')); };
    for (const Chiamata& c : chiamate) {
        switch (c.kind) {
        case Chiamata::Write:
            scritti.insert(c.path);
            break;
        case Chiamata::WholeFlush:
            scritti.clear();
            cartelle.clear();
            break;
        case Chiamata::Flush:
            scritti.remove(c.path);
            cartelle.remove(c.path);
            break;
        case Chiamata::Rename:
            if (scritti.contains(c.path))
                return "renamed before it was flushed: " + c.path.toStdString();
            cartelle << cartella(c.path) << cartella(c.to);
            break;
        case Chiamata::Remove:
            if (!nomeDiCopia(c.path))
                cartelle << cartella(c.path);
            break;
        }
    }
    if (fatto && !cartelle.isEmpty())
        return "said done with renames or removals not flushed in " + cartelle.begin()->toStdString();
    return {};
}

// How a medium takes the calls a backup makes, and what it answers to those it cannot make.
struct Modo {
    const char* nome;
    bool senzaNoReplace, senzaLinkFisici;
    int rifiutoLink = EPERM, rifiutoNoReplace = EINVAL;
    // Only renames refused five in a row, on the first medium above: the run's, then every try
    // of the first file the roll-back puts back, so that one file cannot go back.
    bool cinqueRifiutate = false;
};
constexpr Modo Modi[] = {{"hard links, no-replace", false, false},
                         {"no no-replace", true, false},
                         {"no hard links", false, true},
                         {"neither", true, true},
                         {"no hard links (EACCES)", false, true, EACCES},
                         {"neither (EIO, EOPNOTSUPP)", true, true, EIO, EOPNOTSUPP},
                         {"five renames refused", false, false, EPERM, EINVAL, true}};

// How a step fails: a rename refused (EIO), that rename and the next one, two or four refused (the
// next are the roll-back's first tries: a share dropping out for a moment; four are every try of
// the first file it puts back, which then cannot go back), every rename from that one
// on refused (a share gone for longer than the roll-back tries), the run ended dead at a rename,
// the medium full at a copy, the medium's flushes failing from one on (EIO: a stick failing or
// pulled out).
enum class Guasto { Rifiutata, DueRifiutate, TreRifiutate, CinqueRifiutate, Durevoli, Fermato, Pieno, Flush };

// The renames refused in a row from the first, for each way a rename is refused.
int inFila(Guasto guasto)
{
    switch (guasto) {
    case Guasto::DueRifiutate:
        return 2;
    case Guasto::TreRifiutate:
        return 3;
    case Guasto::CinqueRifiutate:
        return 5;
    case Guasto::Durevoli:
        return 1 << 20;
    default:
        return 1;
    }
}

// What a medium does that a backup must take as it comes, each on its own: a flush it answers as
// a file system that keeps no such promise (EINVAL, EOPNOTSUPP) or as a sandbox (ENOSYS, EPERM)
// does, a write time moved at the close of a file (an SMB share), a file numbered anew after its
// close (FUSE FAT and exFAT).
struct Indole {
    const char* nome;
    std::function<void(test::MediumCalls&)> armo;
};
const Indole Indoli[] = {
    {"flush answering EINVAL", [](test::MediumCalls& c) { c.flushAnswer = EINVAL; }},
    {"flush answering EOPNOTSUPP", [](test::MediumCalls& c) { c.flushAnswer = EOPNOTSUPP; }},
    {"flush answering ENOSYS", [](test::MediumCalls& c) { c.flushAnswer = ENOSYS; }},
    {"flush answering EPERM", [](test::MediumCalls& c) { c.flushAnswer = EPERM; }},
    {"write time moved at close", [](test::MediumCalls& c) { c.moveWriteTimeAtClose = true; }},
    {"files renumbered after close", [](test::MediumCalls& c) { c.renumberAtClose = true; }},
};

// The medium with each older file a failed run kept aside renamed back by hand, as its window
// tells the installer, into a copy of it at `dove`.
std::string rinominatiAMano(const QString& supporto, const QList<FileTenuto>& tenuti, const QString& dove)
{
    copioAlbero(supporto, dove);
    for (const FileTenuto& t : tenuti) {
        const QString da = dove + u'/' + QDir(supporto).relativeFilePath(t.sulSupporto);
        const QString a = QFileInfo(da).absolutePath() + u'/' + t.nome;
        QFile::remove(a);
        if (!QFile::rename(da, a))
            return "cannot rename " + da.toStdString() + " to " + t.nome.toStdString();
    }
    return albero(dove);
}

void armo(const Modo& modo, const QString& supporto)
{
    test::resetMediumCalls();
    test::mediumCalls().medium = QFile::encodeName(supporto);
    test::mediumCalls().noReplaceUnknown = modo.senzaNoReplace;
    test::mediumCalls().noHardLinks = modo.senzaLinkFisici;
    test::mediumCalls().hardLinkRefusal = modo.rifiutoLink;
    test::mediumCalls().noReplaceRefusal = modo.rifiutoNoReplace;
}

// What a run did on the medium, and whether it kept the order the medium needs.
void controlloChiamate(const test::MediumCalls& fatte, bool fatto)
{
    for (const QByteArray& copia : fatte.copies)
        EXPECT_TRUE(nomeDiCopia(copia)) << "written on the medium: " << copia.toStdString();
    // Where the medium fails its flushes no order can make the writes sure.
    if (fatte.failedFlushes == 0) {
        EXPECT_EQ(fuoriOrdine(fatte.calls, fatto), "");
    }
}

// What a path on the medium is to a backup: a claim's file, a part copy or a file kept aside (of
// an index or of another file), an index, another file or a folder; "replaced" where the older
// backup (the tree at `vecchio`) held the file it stands for.
std::string ruolo(const QByteArray& percorso, const QString& supporto, const QString& vecchio)
{
    const QString p = QFile::decodeName(percorso);
    const QString nome = QFileInfo(p).fileName();
    if (nome.startsWith(QLatin1String(".torvex.")))
        return nome == QLatin1String(MediumClaimName) ? "claim" : "claim's own file";
    if (QFileInfo(p).isDir())
        return "folder";
    bool daParte = false;
    QString finale = PartCopyTarget(nome, &daParte);
    std::string r = finale.isEmpty() ? "" : daParte ? "kept aside of " : "part of ";
    if (finale.isEmpty())
        finale = nome;
    r += finale.endsWith(QLatin1String(".MDB")) ? "index" : "file";
    const QString relativo = QDir(supporto).relativeFilePath(QFileInfo(p).absolutePath() + u'/' + finale);
    return r + (QFileInfo::exists(vecchio + u'/' + relativo) ? " replaced" : "");
}

// The steps to fail, from 1 to n: the first of each kind, as `genere` names the kind of step k.
// Steps of one kind (the renames of each card in turn, the blocks written into one copy) run the
// same code on a like state: a failure at a later one of a kind only rolls back more files of
// kinds already rolled back, and the failure at the index's own rename, the last of a pass, rolls
// back every file of it.
QList<int> primoDiOgniGenere(int n, const std::function<std::string(int)>& genere)
{
    QList<int> scelti;
    std::set<std::string> visti;
    for (int k = 1; k <= n; ++k) {
        if (visti.insert(genere(k)).second)
            scelti << k;
    }
    return scelti;
}

// One kind of backup on one kind of medium: each its own test, short enough for a loaded machine.
// Each kind and medium in two rows, each short enough for a loaded machine: its renames refused,
// and the rest (the run ended dead, the medium full, its flushes failing, and the ways of a medium
// a backup takes as they come). The row of five renames refused has the first only.
constexpr const char* NomiParti[] = {"renames_refused", "ended_full_or_unflushed"};

std::vector<std::tuple<int, int, int>> righeBackupSteps()
{
    std::vector<std::tuple<int, int, int>> righe;
    for (const int tipo : {0, 1, 2}) {
        for (int modo = 0; modo < int(std::size(Modi)); ++modo) {
            for (int parte = 0; parte < (Modi[modo].cinqueRifiutate ? 1 : 2); ++parte)
                righe.emplace_back(tipo, modo, parte);
        }
    }
    return righe;
}

class BackupSteps : public ::testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    void TearDown() override { test::resetMediumCalls(); }
};

TEST_P(BackupSteps, EveryStepFailedInTurnLeavesOneWholeBackup)
{
    const Tipo& tipo = tipoDi(std::get<0>(GetParam()));
    const Modo& modo = Modi[std::get<1>(GetParam())];
    const bool rinomineRifiutate = std::get<2>(GetParam()) == 0;
    test::TempProgramFolder programma(false);
    QTemporaryDir lavoro;
    const QString vecchio = lavoro.filePath(QStringLiteral("older"));
    const QString supporto = lavoro.filePath(QStringLiteral("medium"));
    ASSERT_NO_FATAL_FAILURE(tipo.preparo(programma.path(), 1));
    ASSERT_TRUE(QDir().mkpath(vecchio));
    ASSERT_TRUE(salvo(tipo, programma.path(), vecchio).ok);
    if (tipo.ritocco) {
        ASSERT_NO_FATAL_FAILURE(tipo.ritocco(vecchio));
    }
    const QByteArray bersaglio = tipo.bersaglio.isEmpty() ? QByteArray() : leggo(vecchio + u'/' + tipo.bersaglio);
    for (const Parte& p : tipo.leggo(vecchio))
        ASSERT_EQ(p.stato, Lasciato::Vecchio) << descrivo(p);
    ASSERT_NO_FATAL_FAILURE(tipo.preparo(programma.path(), 2));
    // The medium as each pass leaves it over the older backup: alberi[n], n passes done.
    QList<std::string> alberi{albero(vecchio)};
    ASSERT_NO_FATAL_FAILURE(copioAlbero(vecchio, supporto));
    for (const auto& passo : tipo.passi) {
        ASSERT_TRUE(passo(programma.path(), supporto).ok);
        alberi << albero(supporto);
    }

    // A run with nothing failed counts the steps, and where each pass ends.
    ASSERT_NO_FATAL_FAILURE(copioAlbero(vecchio, supporto));
    armo(modo, supporto);
    QList<int> fineChiamate;
    for (const auto& passo : tipo.passi) {
        ASSERT_TRUE(passo(programma.path(), supporto).ok) << modo.nome;
        fineChiamate << int(test::mediumCalls().calls.size());
    }
    const test::MediumCalls intera = test::mediumCalls();
    test::resetMediumCalls();
    {
        SCOPED_TRACE(std::string(tipo.nome) + ", " + modo.nome + ": nothing failed");
        controlloChiamate(intera, true);
        EXPECT_EQ(albero(supporto), alberi.last());
    }
    const int rinomine = intera.renames;
    const int copie = int(intera.copies.size());
    const int flush = intera.flushes;
    ASSERT_GE(rinomine, 3) << modo.nome;
    ASSERT_GE(copie, 3) << modo.nome;
    ASSERT_GE(flush, 2) << modo.nome;

    // Each step by its kind: what it renames, writes or flushes (see ruolo); a flush also by whether
    // renames or removals of its pass came before it. The renames and flushes in the order the run
    // made them, as the interposer numbers them.
    QStringList generiRinomine, generiFlush;
    {
        int passo = 0, rinominePasso = 0, rimossePasso = 0;
        for (qsizetype i = 0; i < intera.calls.size(); ++i) {
            while (passo + 1 < fineChiamate.size() && i >= fineChiamate[passo]) {
                ++passo;
                rinominePasso = rimossePasso = 0;
            }
            const test::MediumCalls::Call& c = intera.calls[i];
            if (c.kind == test::MediumCalls::Call::Rename) {
                ++rinominePasso;
                generiRinomine << QString::fromStdString(ruolo(c.path, supporto, vecchio) + " to " +
                                                         ruolo(c.to, supporto, vecchio));
            } else if (c.kind == test::MediumCalls::Call::Remove) {
                rimossePasso += nomeDiCopia(c.path) ? 0 : 1;
            } else if (c.kind != test::MediumCalls::Call::Write) {
                generiFlush << QString::fromStdString(
                    (c.kind == test::MediumCalls::Call::WholeFlush ? "medium" : ruolo(c.path, supporto, vecchio)) +
                    (rinominePasso > 0 ? " after renames" : "") + (rimossePasso > 0 ? " after removals" : ""));
            }
        }
    }
    ASSERT_EQ(generiRinomine.size(), rinomine);
    ASSERT_EQ(generiFlush.size(), flush);

    // Whatever else the medium does, each of these alone leaves the new backup, as a backup with
    // nothing failed does.
    for (const Indole& indole : Indoli) {
        if (rinomineRifiutate)
            break;
        SCOPED_TRACE(std::string(tipo.nome) + ", " + modo.nome + ": " + indole.nome);
        ASSERT_NO_FATAL_FAILURE(copioAlbero(vecchio, supporto));
        armo(modo, supporto);
        indole.armo(test::mediumCalls());
        const Corsa corsa = salvo(tipo, programma.path(), supporto);
        const test::MediumCalls fatte = test::mediumCalls();
        test::resetMediumCalls();
        EXPECT_TRUE(corsa.ok) << "class " << corsa.classe;
        // What the medium does happened: the flushes answered so, or every file written closed.
        if (fatte.flushAnswer != 0) {
            EXPECT_GE(fatte.flushes, 2);
        } else {
            EXPECT_GE(fatte.closes, fatte.copies.size());
        }
        EXPECT_EQ(albero(supporto), alberi.last());
    }

    // The trees the next backup was run from: it does the same from the same tree.
    std::set<std::string> sgombrati;
    const QList<Guasto> guasti =
        !rinomineRifiutate     ? QList<Guasto>{Guasto::Fermato, Guasto::Pieno, Guasto::Flush}
        : modo.cinqueRifiutate ? QList<Guasto>{Guasto::CinqueRifiutate}
                               : QList<Guasto>{Guasto::Rifiutata, Guasto::DueRifiutate, Guasto::TreRifiutate,
                                               Guasto::Durevoli};
    for (const Guasto guasto : guasti) {
        // Failed at the first step of each kind: the first rename of an index set aside, of a file
        // kept aside, of a copy put in a replaced file's place and in a new one's, of the index's
        // copy (after which the roll-back puts back every file of the pass); the first copy of each
        // kind; the first flush of each kind, before the renames and after them (and, for the base
        // maps, after the removals). The steps left out are of a kind failed already, on another
        // file, or in an earlier pass: a later pass (the card archives' second) runs the same
        // steps over what the first left whole, and fails at least at the new card only it has,
        // where it must leave the first pass's backup whole.
        const QList<int> punti =
            guasto == Guasto::Pieno
                ? primoDiOgniGenere(copie, [&](int k) { return ruolo(intera.copies[k - 1], supporto, vecchio); })
            : guasto == Guasto::Flush
                ? primoDiOgniGenere(flush, [&](int k) { return generiFlush[k - 1].toStdString(); })
                : primoDiOgniGenere(rinomine, [&](int k) { return generiRinomine[k - 1].toStdString(); });
        for (const int k : punti) {
            static const char* const Guasti[] = {"rename refused",        "two renames refused",
                                                 "three renames refused", "five renames refused",
                                                 "every rename refused from",
                                                 "ended dead at rename",  "full at copy",
                                                 "flushes failing from"};
            SCOPED_TRACE(std::string(tipo.nome) + ", " + modo.nome + ": " + Guasti[int(guasto)] + " " +
                         std::to_string(k));
            ASSERT_NO_FATAL_FAILURE(copioAlbero(vecchio, supporto));
            std::optional<Corsa> corsa;
            if (guasto == Guasto::Fermato) {
                const pid_t figlio = ::fork();
                ASSERT_GE(figlio, 0);
                if (figlio == 0) {
                    armo(modo, supporto);
                    test::mediumCalls().stopAtRename = k;
                    salvo(tipo, programma.path(), supporto);
                    ::_exit(0);
                }
                int stato = 0;
                ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
                ASSERT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == test::StoppedAtRename)
                    << "the run did not reach its rename " << k;
                // What the next start clears after a run ended so.
                RimuovoCopieLavoro(programma.path());
            } else {
                armo(modo, supporto);
                test::MediumCalls& c = test::mediumCalls();
                if (guasto != Guasto::Pieno && guasto != Guasto::Flush) {
                    c.refuseRename = k;
                    c.refusedInARow = inFila(guasto);
                }
                c.fullAtCopy = guasto == Guasto::Pieno ? k : 0;
                c.failFlush = guasto == Guasto::Flush ? k : 0;
                corsa = salvo(tipo, programma.path(), supporto);
                const test::MediumCalls fatte = test::mediumCalls();
                test::resetMediumCalls();
                // The failure happened: a run that met none proves nothing.
                switch (guasto) {
                case Guasto::Rifiutata:
                case Guasto::DueRifiutate:
                case Guasto::TreRifiutate:
                case Guasto::CinqueRifiutate:
                case Guasto::Durevoli:
                    ASSERT_EQ(fatte.refused, std::min(inFila(guasto), fatte.renames - k + 1));
                    // The roll-back's tries of a file are spaced over more than a second and a
                    // half, through waits the test answers at once.
                    if (!corsa->tenuti.isEmpty()) {
                        EXPECT_GE(fatte.waitedNs, 1750000000LL);
                    }
                    break;
                case Guasto::Pieno:
                    ASSERT_EQ(fatte.filled, 1);
                    break;
                case Guasto::Flush:
                    // A failed flush fails the run: asked again, the medium would answer only
                    // for what failed since. Only the flush of a base-map backup's removals,
                    // after its new backup is flushed whole, leaves the run done: the maps it
                    // removed are then named as not removed.
                    ASSERT_GE(fatte.failedFlushes, 1);
                    if (corsa->ok) {
                        EXPECT_EQ(corsa->nonRimosse, QStringList{QStringLiteral("MAPX.QVB")});
                    }
                    break;
                case Guasto::Fermato:
                    break;
                }
                controlloChiamate(fatte, corsa->ok);
                // A failed run leaves the medium as it was, passes done whole apart, and says
                // why: no room, or a medium that did not take what it was given. Older files
                // the medium would not take back are all there, kept aside under the names the
                // run names: renamed back by hand, they give the medium as it was. Only a
                // medium that refuses every rename for good, or every try of one file's, leaves
                // any.
                const std::string lasciato = albero(supporto);
                if (corsa->ok) {
                    EXPECT_EQ(lasciato, alberi.last());
                } else {
                    EXPECT_EQ(corsa->classe, guasto == Guasto::Pieno ? ClasseErrore(ENOSPC) : ClasseErrore(EIO));
                    if (guasto != Guasto::Durevoli && guasto != Guasto::CinqueRifiutate) {
                        EXPECT_EQ(corsa->tenuti, QList<FileTenuto>{});
                    }
                    // A file kept aside keeps the older index aside with it: put back, it would
                    // list the new file standing in that file's place.
                    if (tipo.indicizzato && !corsa->tenuti.isEmpty()) {
                        EXPECT_TRUE(std::any_of(corsa->tenuti.cbegin(), corsa->tenuti.cend(),
                                                [](const FileTenuto& t) { return t.nome.endsWith(u".MDB"); }))
                            << "the older index went back over files kept aside";
                    }
                    for (const FileTenuto& t : corsa->tenuti)
                        EXPECT_TRUE(nomeDiCopia(QFile::encodeName(t.sulSupporto))) << t.sulSupporto.toStdString();
                    if (corsa->tenuti.isEmpty()) {
                        EXPECT_EQ(lasciato, alberi[corsa->fatti]);
                    } else {
                        for (const Parte& p : tipo.leggo(supporto))
                            EXPECT_NE(p.stato, Lasciato::Misto) << descrivo(p);
                        EXPECT_EQ(rinominatiAMano(supporto, corsa->tenuti, lavoro.filePath(QStringLiteral("by hand"))),
                                  alberi[corsa->fatti]);
                        // A backup that fails before it replaces anything leaves them too: only
                        // one that succeeds clears them.
                        armo(modo, supporto);
                        test::mediumCalls().fullAtCopy = 1;
                        EXPECT_FALSE(salvo(tipo, programma.path(), supporto).ok);
                        test::resetMediumCalls();
                        for (const FileTenuto& t : corsa->tenuti)
                            EXPECT_TRUE(QFileInfo(t.sulSupporto).isFile()) << t.sulSupporto.toStdString();
                    }
                }
            }

            bool tuttoNuovo = true;
            for (const Parte& p : tipo.leggo(supporto)) {
                tuttoNuovo = tuttoNuovo && p.stato == Lasciato::Nuovo;
                if (corsa && corsa->tenuti.isEmpty()) {
                    EXPECT_TRUE(p.stato == Lasciato::Vecchio || p.stato == Lasciato::Nuovo) << descrivo(p);
                } else {
                    EXPECT_NE(p.stato, Lasciato::Misto) << descrivo(p);
                }
            }
            if (corsa) {
                EXPECT_EQ(corsa->ok, tuttoNuovo) << "the run said it " << (corsa->ok ? "backed up" : "failed");
            }
            if (!tipo.bersaglio.isEmpty()) {
                EXPECT_EQ(leggo(supporto + u'/' + tipo.bersaglio), bersaglio) << "what a link led to";
            }

            // The next backup clears whatever this one left, older files kept aside too (on the
            // same medium: its flushes answered by it); once from each tree a run left.
            if (sgombrati.insert(albero(supporto)).second) {
                armo(modo, supporto);
                EXPECT_TRUE(salvo(tipo, programma.path(), supporto).ok);
                test::resetMediumCalls();
                for (const Parte& p : tipo.leggo(supporto))
                    EXPECT_EQ(p.stato, Lasciato::Nuovo) << "the next backup: " << descrivo(p);
                EXPECT_EQ(albero(supporto), alberi.last()) << "after the next backup";
            }
            if (HasFailure())
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndMedia, BackupSteps, ::testing::ValuesIn(righeBackupSteps()),
                         [](const ::testing::TestParamInfo<std::tuple<int, int, int>>& info) {
                             std::string nome = std::string(tipoDi(std::get<0>(info.param)).nome) + "_" +
                                                Modi[std::get<1>(info.param)].nome;
                             if (!Modi[std::get<1>(info.param)].cinqueRifiutate)
                                 nome += std::string("_") + NomiParti[std::get<2>(info.param)];
                             for (char& c : nome) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return nome;
                         });

// ---- two installations on one medium ----
//
// Installation A (version 2) backs up to a medium that holds an older backup (version 3), and is
// held at a call of each kind it makes on the medium in turn: the files it opens, its clean-up's
// removals, the files and folders it makes, its writes, flushes and renames, its claim's own (see
// ogniChiamata). Meanwhile
// installation B runs whole: a backup of version 1 (on this computer, as another computer, or as
// another account), or a restore into an empty program folder. Then A goes on. A restore held so
// while B backs up, the other way round, too. Each run's word is checked
// against what the medium holds when it ends: every part is one whole backup, a backup says it
// backed up exactly when the medium holds it, a restore brings in one whole backup and says it
// restored only what it brought; a refusal says the folder is busy, and the run it gave way to
// is made.

// Each part of a kind (in the order its `leggo` gives them) as version `versione` has it.
QList<Contenuti> partiDi(int tipo, int versione)
{
    switch (tipo) {
    case 0:
        return {softwareDi(versione)};
    case 1:
        return {carteDi(TabellaEEPROM, versione), carteDi(TabellaDATI, versione)};
    default:
        return {mappeDi(versione)};
    }
}

// The version each part holds whole, 0 for a part that holds none (mixed, or no backup).
QList<int> versioni(int tipo, const QList<Parte>& parti)
{
    QList<int> trovate;
    for (qsizetype i = 0; i < parti.size(); ++i) {
        int v = 0;
        for (const int n : {1, 2, 3}) {
            if (parti[i].stato != Lasciato::NessunIndice && parti[i].trovati == partiDi(tipo, n).value(i))
                v = n;
        }
        trovate << v;
    }
    return trovate;
}

std::string descrivo(const QList<Parte>& parti)
{
    std::string testo;
    for (const Parte& p : parti)
        testo += "\n  " + descrivo(p);
    return testo;
}

// How a run of the other installation meets A.
enum class Incontro {
    StessoComputer, // a backup of another installation of this computer and account
    AltroComputer,  // a backup as another computer would run it over a share
    AltroAccount,   // a backup of another account of this computer
    Ripristino,     // a restore of another installation of this computer
    RipristinoFermo, // A restores, held at its calls, while B backs up
};
constexpr const char* NomiIncontri[] = {"same_computer", "two_computers", "two_accounts", "restore", "restore_held"};

// What a run said: its result and, for a restore, whether it says it brought anything in.
struct Detto {
    bool ok = true;
    int classe = NessunaClasse;
    bool portato = false;
};

// A run's word through its exit status, from a process of its own.
int codice(const Detto& d)
{
    return (d.ok ? 0 : 10 + d.classe + 1) + (d.portato ? 32 : 0);
}
Detto decodifico(int stato)
{
    const int c = WEXITSTATUS(stato) & 31;
    return {c == 0, c == 0 ? NessunaClasse : c - 11, (WEXITSTATUS(stato) & 32) != 0};
}

// The last window's status line in this process, and the questions it asked.
struct UltimaFinestra {
    QString stato;
    int domande = 0;
};
UltimaFinestra& ultimaFinestra()
{
    static UltimaFinestra f;
    return f;
}

// A run through its window, in a program folder with its language files: its word as the status
// line gives it to the installer (every question answered No).
template <typename Eseguo>
Detto perFinestra(const QString& programma, const char* sezione, const char* riuscito, Eseguo eseguo)
{
    ProgramSettings settings{programma};
    settings.NomeLingua = QStringLiteral("INGLESE");
    MessageBox messaggi{settings};
    ultimaFinestra() = {};
    messaggi.setSostituto([](const QString&, int, const QString&, int) {
        ++ultimaFinestra().domande;
        return int(RispostaNo);
    });
    const QString stato = eseguo(settings, messaggi);
    ultimaFinestra().stato = stato;
    if (stato == settings.LeggoTesto(QLatin1String(sezione), QLatin1String(riuscito)))
        return {true, NessunaClasse, true};
    for (const QString& occupato : {settings.LeggoTesto("ERRORI", "SUPPORTO_OCCUPATO"),
                                    settings.LeggoTesto("ERRORI", "SUPPORTO_LETTO"),
                                    settings.LeggoTesto("ERRORI", "SUPPORTO_OCCUPATO_QUI"),
                                    settings.LeggoTesto("ERRORI", "SUPPORTO_LETTO_QUI")}) {
        if (stato.startsWith(occupato.section(QStringLiteral("%1"), 0, 0)))
            return {false, ClasseOccupato};
    }
    for (const QString& persa : {settings.LeggoTesto("ERRORI", "PRESA_PERSA"), settings.LeggoTesto("ERRORI", "PRESA_PERSA_DA"),
                                 settings.LeggoTesto("ERRORI", "PRESA_PERSA_LETTURA"),
                                 settings.LeggoTesto("ERRORI", "PRESA_PERSA_DA_LETTURA")}) {
        if (stato.startsWith(persa.section(QStringLiteral("%1"), 0, 0)))
            return {false, ClassePresaPersa};
    }
    return {false, NessunaClasse};
}

// A backup as its window runs it: the card archives through "Back up all archives".
Detto salvoComeLaFinestra(int tipo, const QString& programma, const QString& supporto)
{
    if (tipo != 1) {
        const Corsa c = salvo(tipoDi(tipo), programma, supporto);
        return {c.ok, c.classe};
    }
    return perFinestra(programma, "Salvat", "SEGNALAZIONE_2", [&](const ProgramSettings& settings, MessageBox& messaggi) {
        Salvat finestra(settings, messaggi, nullptr, TabellaEEPROM + TabellaDATI);
        finestra.NomeFileS()->setText(supporto);
        finestra.Salva_Click();
        return finestra.Segnalazione()->text();
    });
}

// The folder a kind's backup takes under the medium `supporto`.
QString cartellaDelTipo(const QString& supporto, int tipo)
{
    return BackupSubfolder(supporto, tipo == 0 ? SoftwareFolderName : tipo == 1 ? ArchivesFolderName : CartellaMappe);
}

// The older backup (version 3) of a kind two installations meet over, made by the program
// `vecchia` into `vecchio`, to be copied onto each medium a test runs on.
void faccioVecchio(int tipo, const QString& vecchia, const QString& vecchio)
{
    ASSERT_NO_FATAL_FAILURE(tipoDi(tipo).preparo(vecchia, 3));
    ASSERT_TRUE(QDir().mkpath(vecchio));
    ASSERT_TRUE(salvoComeLaFinestra(tipo, vecchia, vecchio).ok);
}

// A restore of everything the medium holds of a kind, as its window runs it (through the window
// itself for the card archives, "Restore all archives", and for the base maps).
Detto ripristino(int tipo, const QString& programma, const QString& supporto)
{
    if (tipo == 0) {
        AgganciAggiornamento agganci;
        agganci.Sovrascrivo = [](const VoceS19&) { return true; };
        const EsitoAggiornamento e = AggiornoS19(programma, supporto, VociS19, agganci);
        return {e.copia.ok, e.copia.classe, e.copia.ok && e.portate > 0};
    }
    if (tipo == 1) {
        return perFinestra(programma, "Ripri", "SEGNALAZIONE_2", [&](const ProgramSettings& settings, MessageBox& messaggi) {
            Ripri finestra(settings, messaggi, nullptr, TabellaEEPROM + TabellaDATI);
            finestra.ImpostoCartella(supporto);
            if (!test::untilAnswered(finestra.Lettore()))
                return QString();
            finestra.Ripristina_Click();
            return finestra.Segnalazione()->text();
        });
    }
    return perFinestra(programma, "Ripri", "SEGNALAZIONE_2", [&](const ProgramSettings& settings, MessageBox& messaggi) {
        CopieMappe finestra(settings, messaggi, nullptr, CopieMappe::RipriM);
        finestra.ImpostoCartella(supporto);
        if (!test::untilAnswered(finestra.Lettore()))
            return QString();
        finestra.Azione_Click();
        return finestra.Segnalazione()->text();
    });
}

// What a restore brought into a program folder, read as a medium's backup is read: a copy of the
// folder with its archives under the names a backup gives them.
QList<Parte> portato(int tipo, const QString& programma)
{
    QTemporaryDir dove;
    const QString copia = dove.filePath(QStringLiteral("read"));
    copioAlbero(programma, copia);
    for (const auto& [nome, comeBackup] : {std::pair{"SOFTWARE/SOFTWARE.MDB", "SOFTWARE/DBS19.MDB"},
                                           std::pair{"ARCHIVI/ARCHIVIO.MDB", "ARCHIVI/DBEEPROM.MDB"},
                                           std::pair{"ARCHIVI/ARCHDATI.MDB", "ARCHIVI/DBDATI.MDB"}})
        QFile::rename(copia + u'/' + QLatin1String(nome), copia + u'/' + QLatin1String(comeBackup));
    return tipoDi(tipo).leggo(copia);
}

// Every folder under (and with) `cartella` open to every account, as an installer's shared medium is.
void apertaATutti(const QString& cartella)
{
    ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 0777), 0);
    QDirIterator it(cartella, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ASSERT_EQ(::chmod(QFile::encodeName(it.next()).constData(), 0777), 0);
}

// Everything under `cartella` given to an account.
bool cedo(const QString& cartella, uid_t uid, gid_t gid)
{
    bool ok = ::chown(QFile::encodeName(cartella).constData(), uid, gid) == 0;
    QDirIterator it(cartella, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), uid, gid) == 0 && ok;
    return ok;
}

// A's run in a process of its own on a medium armed as Modi[0], held where `ferma` says until a
// byte comes down `riprendo`; `fermato` once it has stopped there. Its word is its exit status.
struct Fermo {
    pid_t pid = -1;
    int riprendo = -1;
    bool fermato = false;
};
Fermo fermo(const QString& supporto, const std::function<void(test::MediumCalls&)>& ferma,
            const std::function<Detto()>& corsa)
{
    Fermo f;
    int fermato[2], riprendo[2];
    if (::pipe(fermato) != 0 || ::pipe(riprendo) != 0)
        return f;
    f.pid = ::fork();
    if (f.pid == 0) {
        ::close(fermato[0]);
        ::close(riprendo[1]);
        armo(Modi[0], supporto);
        ferma(test::mediumCalls());
        test::mediumCalls().pausedFd = fermato[1];
        test::mediumCalls().resumeFd = riprendo[0];
        ::_exit(codice(corsa()));
    }
    ::close(fermato[1]);
    ::close(riprendo[0]);
    char byte = 0;
    f.fermato = f.pid > 0 && ::read(fermato[0], &byte, 1) == 1;
    ::close(fermato[0]);
    f.riprendo = riprendo[1];
    return f;
}

// The claim's files in a backup's folder, by their kind: the claim, a reader's claim, the files a
// claim makes for an instant (by their prefix).
std::string preseIn(const QString& cartella)
{
    std::set<std::string> nomi;
    if (DIR* d = ::opendir(QFile::encodeName(cartella).constData())) {
        while (const dirent* voce = ::readdir(d)) {
            const std::string nome = voce->d_name;
            if (nome == MediumClaimName)
                nomi.insert("claim");
            else if (nome.starts_with(MediumReaderPrefix))
                nomi.insert("reader's claim");
            else if (nome.starts_with(".torvex."))
                nomi.insert(nome.substr(0, nome.find('.', 8)));
        }
        ::closedir(d);
    }
    std::string testo = "{";
    for (const std::string& nome : nomi)
        testo += nome + ",";
    return testo + "}";
}

// A run on the medium armed in mediumCalls(), held before each of its calls there in turn by a
// thread of the test's, which notes what each call changed: the files it wrote, flushed, renamed,
// removed (by ruolo, against the older backup at `vecchio`), the files and folders it made, and
// the claim's files in `cartella`. A call that changes none of these (an open to read, a look at
// the claim, a lock) is known by the kind of the nearest call before it that does (a write, a
// flush, a rename, a removal, a file or folder made, a claim's file made or gone). `generi` gets
// the kind of each call in turn, with the claim's files it finds.
void ogniChiamata(const QString& cartella, const QString& vecchio, const std::function<bool()>& corsa,
                  QList<std::string>& generi)
{
    using Chiamata = test::MediumCalls::Call;
    struct Istante {
        qsizetype chiamate;
        int create, cartelle;
        std::string prese;
    };
    test::MediumCalls& c = test::mediumCalls();
    const QString supporto = QFile::decodeName(c.medium);
    const auto istante = [&] { return Istante{c.calls.size(), c.created, c.foldersMade, preseIn(cartella)}; };
    int fermato[2], riprendo[2];
    ASSERT_EQ(::pipe(fermato), 0);
    ASSERT_EQ(::pipe(riprendo), 0);
    QList<Istante> istanti;
    c.pausedFd = fermato[1];
    c.resumeFd = riprendo[0];
    c.pauseAtCall = 1;
    // The run waits in the interposer while this thread looks, and is held again at its next call.
    std::thread osservo([&] {
        char byte = 0;
        while (::read(fermato[0], &byte, 1) == 1) {
            istanti << istante();
            c.pauseAtCall = c.callsMade + 1;
            if (::write(riprendo[1], "r", 1) != 1)
                return;
        }
    });
    const bool ok = corsa();
    ::close(fermato[1]);
    osservo.join();
    istanti << istante();
    const int fatte = c.callsMade;
    const QList<Chiamata> tutte = c.calls;
    ::close(fermato[0]);
    ::close(riprendo[0]);
    ::close(riprendo[1]);
    test::resetMediumCalls();
    ASSERT_TRUE(ok);
    ASSERT_EQ(istanti.size(), fatte + 1) << "calls on the medium not held one by one";

    QList<std::string> effetti;
    for (int i = 0; i < fatte; ++i) {
        static const char* const Generi[] = {"write ", "flush ", "flush of the medium", "rename ", "remove "};
        const Istante &prima = istanti[i], &dopo = istanti[i + 1];
        std::string effetto;
        for (qsizetype j = prima.chiamate; j < dopo.chiamate; ++j) {
            const Chiamata& x = tutte[j];
            effetto += Generi[x.kind];
            if (x.kind != Chiamata::WholeFlush)
                effetto += ruolo(x.path, supporto, vecchio);
            if (x.kind == Chiamata::Rename)
                effetto += " to " + ruolo(x.to, supporto, vecchio);
            effetto += "; ";
        }
        if (dopo.create > prima.create)
            effetto += "file made; ";
        if (dopo.cartelle > prima.cartelle)
            effetto += "folder made; ";
        if (dopo.prese != prima.prese)
            effetto += "claims to " + dopo.prese + "; ";
        effetti << effetto;
    }
    generi.clear();
    for (int i = 0; i < fatte; ++i) {
        std::string genere = effetti[i];
        if (genere.empty()) {
            int prima = i;
            while (prima >= 0 && effetti[prima].empty())
                --prima;
            genere = "after a " + (prima >= 0 ? effetti[prima].substr(0, effetti[prima].find(' ')) : "start");
        }
        generi << genere + " with claims " + istanti[i].prese;
    }
}

// The account the other installation runs as, and the name of the other computer.
constexpr uid_t Nessuno = 65534;
constexpr char AltroComputer[] = "OFFICE-PC-2";

// A's held calls in two rows, each short enough for a loaded machine: the first half of them in
// the order A makes them (its claim taken, its copies begun), and the rest.
constexpr const char* NomiMeta[] = {"first_half", "second_half"};

class TwoInstallations : public ::testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    void TearDown() override { test::resetMediumCalls(); }
};

TEST_P(TwoInstallations, OneBackupAtATimeOnAMedium)
{
    const int tipo = std::get<0>(GetParam());
    const Incontro incontro = Incontro(std::get<1>(GetParam()));
    const int meta = std::get<2>(GetParam());
    if (incontro == Incontro::AltroAccount && ::geteuid() != 0)
        GTEST_SKIP() << "only root can run the other installation as another account";
    test::TempProgramFolder a, b, vecchia;
    QTemporaryDir lavoro;
    const QString vecchio = lavoro.filePath(QStringLiteral("older"));
    const QString supporto = lavoro.filePath(QStringLiteral("medium"));
    const QString temporanea = lavoro.filePath(QStringLiteral("tmp"));
    const bool aRipristina = incontro == Incontro::RipristinoFermo;
    const bool bRipristina = incontro == Incontro::Ripristino;
    if (!aRipristina) {
        ASSERT_NO_FATAL_FAILURE(tipoDi(tipo).preparo(a.path(), 2));
    }
    if (!bRipristina) {
        ASSERT_NO_FATAL_FAILURE(tipoDi(tipo).preparo(b.path(), 1));
    }
    ASSERT_NO_FATAL_FAILURE(tipoDi(tipo).preparo(vecchia.path(), 3));
    ASSERT_TRUE(QDir().mkpath(vecchio));
    ASSERT_TRUE(QDir().mkpath(temporanea));
    ASSERT_TRUE(salvoComeLaFinestra(tipo, vecchia.path(), vecchio).ok);
    ASSERT_EQ(versioni(tipo, tipoDi(tipo).leggo(vecchio)), QList<int>(partiDi(tipo, 3).size(), 3));
    if (incontro == Incontro::AltroAccount) {
        ASSERT_EQ(::chmod(QFile::encodeName(lavoro.path()).constData(), 0755), 0);
        ASSERT_TRUE(cedo(b.path(), Nessuno, Nessuno));
        ASSERT_TRUE(cedo(temporanea, Nessuno, Nessuno));
    }
    QTemporaryDir lingue;
    ASSERT_NO_FATAL_FAILURE(copioAlbero(vecchia.path(), lingue.path()));
    QDir(lingue.path() + QStringLiteral("/SOFTWARE")).removeRecursively();
    QDir(lingue.path() + QStringLiteral("/ARCHIVI")).removeRecursively();
    QDir(lingue.path() + QStringLiteral("/MAPPE_CILINDRATE")).removeRecursively();
    // A's run, from its process.
    const auto faccioA = [&] {
        return aRipristina ? ripristino(tipo, a.path(), supporto) : salvoComeLaFinestra(tipo, a.path(), supporto);
    };
    const auto preparoSupporto = [&] {
        ASSERT_NO_FATAL_FAILURE(copioAlbero(vecchio, supporto));
        if (incontro == Incontro::AltroAccount) {
            ASSERT_NO_FATAL_FAILURE(apertaATutti(supporto));
        }
    };

    // A's calls on the medium, each by what it changed there, counted on a medium of its own.
    ASSERT_NO_FATAL_FAILURE(preparoSupporto());
    const QString cartella = cartellaDelTipo(supporto, tipo);
    armo(Modi[0], supporto);
    QList<std::string> generi;
    ASSERT_NO_FATAL_FAILURE(ogniChiamata(cartella, vecchio, [&] { return faccioA().ok; }, generi));
    const int chiamate = int(generi.size());
    ASSERT_GE(chiamate, 3);
    // Held once at each kind of call (see ogniChiamata): each claim's file made or gone, each
    // flush, each kind of file made or written, each kind of rename and of removal, and the calls
    // that change nothing after each of those (the claim's checks, opens to read). Calls of one
    // kind (the blocks written into a copy, each card's renames, the claim's checks before each
    // file takes its place, the second card archive's pass) find A in a like state for B: its
    // claim on the folder taken or not, its copies, renames or clean-up begun or not.
    QList<int> punti = primoDiOgniGenere(chiamate, [&](int k) { return generi[k - 1]; });
    punti = meta == 0 ? punti.first(punti.size() / 2) : punti.sliced(punti.size() / 2);

    for (const int k : punti) {
        SCOPED_TRACE(std::string(tipoDi(tipo).nome) + ", " + NomiIncontri[int(incontro)] + ": A held at its call " +
                     std::to_string(k));
        ASSERT_NO_FATAL_FAILURE(preparoSupporto());
        // A restore's program folder holds nothing but its language files.
        if (bRipristina || aRipristina) {
            ASSERT_NO_FATAL_FAILURE(copioAlbero(lingue.path(), (bRipristina ? b : a).path()));
        }
        const Fermo fermoA = fermo(supporto, [k](test::MediumCalls& c) { c.pauseAtCall = k; }, faccioA);
        ASSERT_GE(fermoA.pid, 0);
        const pid_t figlioA = fermoA.pid;
        const bool fermato = fermoA.fermato;

        // What A has left on the medium by then: its backup may be whole already, its claim going.
        const QList<int> primaB = versioni(tipo, tipoDi(tipo).leggo(supporto));

        // B whole, in a process of its own while A waits.
        const pid_t figlioB = fermato ? ::fork() : -1;
        if (figlioB == 0) {
            ::close(fermoA.riprendo);
            if (incontro == Incontro::AltroComputer)
                test::mediumCalls().otherComputer = AltroComputer;
            if (incontro == Incontro::AltroAccount) {
                ::umask(022);
                ::setenv("TMPDIR", QFile::encodeName(temporanea).constData(), 1);
                if (::setgroups(0, nullptr) != 0 || ::setgid(Nessuno) != 0 || ::setuid(Nessuno) != 0)
                    ::_exit(99);
            }
            ::_exit(codice(bRipristina ? ripristino(tipo, b.path(), supporto)
                                       : salvoComeLaFinestra(tipo, b.path(), supporto)));
        }
        int statoB = 0;
        const bool finitoB = figlioB > 0 && ::waitpid(figlioB, &statoB, 0) == figlioB;
        const QList<Parte> dopoB = tipoDi(tipo).leggo(supporto);
        const QList<Parte> portatoB = bRipristina ? portato(tipo, b.path()) : QList<Parte>();
        if (fermato) {
            EXPECT_EQ(::write(fermoA.riprendo, "r", 1), 1);
        }
        ::close(fermoA.riprendo);
        int statoA = 0;
        ASSERT_EQ(::waitpid(figlioA, &statoA, 0), figlioA);
        ASSERT_TRUE(fermato) << "A never reached its call " << k;
        ASSERT_TRUE(finitoB && WIFEXITED(statoB) && WEXITSTATUS(statoB) != 99) << "B did not run";
        ASSERT_TRUE(WIFEXITED(statoA));
        const Detto fattoA = decodifico(statoA), fattoB = decodifico(statoB);

        // A restore's word against what it brought in: one whole backup, of a version it may
        // have met, and said so; or, refused as busy, nothing.
        const auto controlloLettura = [&](const char* chi, const Detto& detto, const QList<Parte>& parti,
                                          QList<int> ammesse) {
            const QList<int> letto = versioni(tipo, parti);
            bool vuoto = true;
            for (const Parte& p : parti)
                vuoto = vuoto && p.trovati.empty();
            if (detto.ok) {
                EXPECT_TRUE(std::any_of(ammesse.cbegin(), ammesse.cend(),
                                        [&](int v) { return letto == QList<int>(letto.size(), v); }))
                    << chi << " read:" << descrivo(parti);
                EXPECT_TRUE(detto.portato) << chi << " read a backup and did not say so";
            } else {
                EXPECT_EQ(detto.classe, ClasseOccupato) << chi << " was refused, not as busy";
                EXPECT_TRUE(vuoto) << chi << " was refused and brought in:" << descrivo(parti);
                EXPECT_FALSE(detto.portato);
            }
        };

        // B's word against what it left or brought in, with A still held.
        if (!fattoB.ok) {
            EXPECT_EQ(fattoB.classe, ClasseOccupato) << "B was refused, not as busy";
        }
        if (bRipristina) {
            controlloLettura("B", fattoB, portatoB, {3, 2});
        } else if (fattoB.ok) {
            EXPECT_EQ(versioni(tipo, dopoB), QList<int>(dopoB.size(), 1)) << "B said it backed up:" << descrivo(dopoB);
        }

        // A's word against what the medium holds in the end, and what A brought in.
        const QList<Parte> fine = tipoDi(tipo).leggo(supporto);
        const QList<int> lasciato = versioni(tipo, fine);
        const auto tutte = [&lasciato](int v) { return lasciato == QList<int>(lasciato.size(), v); };
        EXPECT_FALSE(lasciato.contains(0)) << "not one whole backup in each part:" << descrivo(fine);
        const bool dopoDiB = fattoB.ok && !bRipristina;
        if (aRipristina) {
            controlloLettura("A", fattoA, portato(tipo, a.path()), fattoB.ok ? QList<int>{3, 1} : QList<int>{3});
            EXPECT_TRUE(tutte(fattoB.ok ? 1 : 3)) << descrivo(fine);
        } else if (fattoA.ok) {
            // A's backup, or B's made over it once A's was whole and A was letting the folder go.
            const bool giaFatto = primaB == QList<int>(primaB.size(), 2);
            EXPECT_TRUE(tutte(2) || (dopoDiB && giaFatto && tutte(1))) << "A said it backed up:" << descrivo(fine);
        } else {
            EXPECT_FALSE(tutte(2)) << "A said it failed:" << descrivo(fine);
        }
        if (!dopoDiB) {
            EXPECT_TRUE(fattoA.ok) << "B gave way, and A's run was not made";
        } else if (!fattoA.ok && !aRipristina) {
            EXPECT_TRUE(tutte(1)) << "A failed over B's backup:" << descrivo(fine);
        }
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndMeetings, TwoInstallations,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Range(0, int(std::size(NomiIncontri))),
                                            ::testing::Range(0, int(std::size(NomiMeta)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int, int>>& info) {
                             return std::string(tipoDi(std::get<0>(info.param)).nome) + "_" +
                                    NomiIncontri[std::get<1>(info.param)] + "_" + NomiMeta[std::get<2>(info.param)];
                         });

// ---- a backup whose claim another installation took ----
//
// Installation A (version 2) backs up over an older backup (version 3), and is held before it
// makes its first copy on the medium, or its last, or once its files have begun to take their
// places, as it asks whether it still holds the folder. Meanwhile installation B, as another computer,
// takes A's claim: as its installer answering Yes to clearing it, or finding it stale, as a claim
// of a computer that slept is; and B backs up version 1 whole. Then A goes on: it fails as a run
// whose claim was taken, removes its copies, and the medium holds B's backup whole. Where a third
// computer's run has claimed the folder since B's, A's window names it, never offers to clear
// it, and A leaves its claim where it is.

enum class Presa { Tolta, Scaduta };
constexpr const char* NomiPrese[] = {"cleared", "slept"};

// DopoDomanda: right after the run was told it still holds the folder, before the move that
// question let through (the older index set aside, or the first file's).
enum class Fermata { PrimaCopia, UltimaCopia, FraIPosti, DopoDomanda };
constexpr const char* NomiFermate[] = {"at_first_copy", "at_last_copy", "among_its_renames", "after_its_question"};

// B, as another computer, in a process of its own while A is held: takes A's claim in the folder
// `cartella` (cleared as its installer would, or left to be found stale) and backs up version 1
// of kind `tipo` whole. False when B did not run; `stato` is its exit status (98: it found no
// claim of A's to take).
bool prendoESalvo(const Fermo& fermoA, Presa presa, const QString& cartella, int tipo, const QString& programma,
                  const QString& supporto, int& stato)
{
    const pid_t figlioB = ::fork();
    if (figlioB == 0) {
        ::close(fermoA.riprendo);
        test::mediumCalls().otherComputer = AltroComputer;
        if (presa == Presa::Tolta) {
            ClaimHolder chi;
            {
                const MediumClaim sonda(cartella, MediumClaim::Kind::Exclusive);
                if (!sonda.busy())
                    ::_exit(98);
                chi = sonda.holder();
            }
            if (!MediumClaim::Clear(cartella, chi))
                ::_exit(98);
        }
        ::_exit(codice(salvoComeLaFinestra(tipo, programma, supporto)));
    }
    return figlioB > 0 && ::waitpid(figlioB, &stato, 0) == figlioB;
}

class ClaimTaken : public ::testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    void TearDown() override { test::resetMediumCalls(); }
};

TEST_P(ClaimTaken, TheRunWhoseClaimWasTakenChangesNothing)
{
    const int tipo = std::get<0>(GetParam());
    const Presa presa = Presa(std::get<1>(GetParam()));
    const Fermata fermata = Fermata(std::get<2>(GetParam()));
    test::TempProgramFolder a, b, vecchia;
    QTemporaryDir lavoro;
    const QString vecchio = lavoro.filePath(QStringLiteral("older"));
    const QString supporto = lavoro.filePath(QStringLiteral("medium"));
    ASSERT_NO_FATAL_FAILURE(tipoDi(tipo).preparo(a.path(), 2));
    ASSERT_NO_FATAL_FAILURE(tipoDi(tipo).preparo(b.path(), 1));
    ASSERT_NO_FATAL_FAILURE(faccioVecchio(tipo, vecchia.path(), vecchio));
    const QString cartella = cartellaDelTipo(supporto, tipo);

    // A's new files on the medium, counted on a medium of its own.
    ASSERT_NO_FATAL_FAILURE(copioAlbero(vecchio, supporto));
    armo(Modi[0], supporto);
    ASSERT_TRUE(salvoComeLaFinestra(tipo, a.path(), supporto).ok);
    const int copie = test::mediumCalls().created;
    test::resetMediumCalls();
    ASSERT_GE(copie, 2);
    ASSERT_TRUE(QDir(supporto).removeRecursively());
    ASSERT_NO_FATAL_FAILURE(copioAlbero(vecchio, supporto));

    // A's window's status line and questions, from its process.
    const QString finestraA = lavoro.filePath(QStringLiteral("window"));
    const auto ferma = [&](test::MediumCalls& c) {
        if (fermata == Fermata::FraIPosti)
            c.pauseAtClaimCheckAmongRenames = true;
        else if (fermata == Fermata::DopoDomanda)
            c.pauseAfterClaimCheck = 1;
        else
            c.pauseAtCopy = fermata == Fermata::UltimaCopia ? copie : 1;
    };
    // With the older files A names as its own kept aside: through the window, whether its status
    // line names any.
    const Fermo fermoA = fermo(supporto, ferma, [&] {
        Detto d;
        qsizetype tenuti = 0;
        if (tipo == 1) {
            d = salvoComeLaFinestra(tipo, a.path(), supporto);
            ProgramSettings settings{a.path()};
            settings.NomeLingua = QStringLiteral("INGLESE");
            tenuti = ultimaFinestra().stato.contains(settings.LeggoTesto("ERRORI", "TENUTI_DA_PARTE").left(40));
        } else {
            const Corsa c = salvo(tipoDi(tipo), a.path(), supporto);
            d = {c.ok, c.classe};
            tenuti = c.tenuti.size();
        }
        scrivo(finestraA, QByteArray::number(ultimaFinestra().domande) + '\n' + QByteArray::number(tenuti) + '\n' +
                              ultimaFinestra().stato.toUtf8());
        return d;
    });
    ASSERT_GE(fermoA.pid, 0);
    const pid_t figlioA = fermoA.pid;
    const bool fermato = fermoA.fermato;
    // The claim of a computer that slept: not renewed for longer than a live run leaves it.
    if (fermato && presa == Presa::Scaduta) {
        EXPECT_TRUE(test::writtenAgo(cartella + u'/' + QLatin1String(MediumClaimName),
                                     MediumClaim::StaleAfter + std::chrono::seconds(60)));
    }
    int statoB = 0;
    const bool finitoB = fermato && prendoESalvo(fermoA, presa, cartella, tipo, b.path(), supporto, statoB);
    const QList<Parte> dopoB = tipoDi(tipo).leggo(supporto);
    const QString claim = cartella + u'/' + QLatin1String(MediumClaimName);
    const bool terzo = presa == Presa::Tolta;
    if (fermato && terzo) {
        EXPECT_TRUE(test::writeFile(claim, test::HandClaim{}.text()));
    }
    if (fermato) {
        EXPECT_EQ(::write(fermoA.riprendo, "r", 1), 1);
    }
    ::close(fermoA.riprendo);
    int statoA = 0;
    ASSERT_EQ(::waitpid(figlioA, &statoA, 0), figlioA);
    ASSERT_TRUE(fermato) << "A never reached its copy";
    if (terzo) {
        EXPECT_EQ(leggo(claim), test::HandClaim{}.text()) << "A touched the claim of the run that holds the folder";
        QFile::remove(claim);
    }
    // Through the window (the card archives'), the status line says so, naming the third computer.
    const QList<QByteArray> righe = leggo(finestraA).split('\n');
    if (tipo == 1) {
        EXPECT_EQ(righe.value(0), "0") << "A's window offered to clear a claim";
        EXPECT_EQ(righe.value(2).contains("OFFICE-PC"), terzo) << righe.value(2).toStdString();
    }
    // Before its renames, A set nothing of its older backup aside: whatever it moved after the
    // claim was lost was B's, and is not A's to name.
    if (fermata != Fermata::FraIPosti) {
        EXPECT_EQ(righe.value(1), "0") << "A named files kept aside as its own";
    }
    ASSERT_TRUE(finitoB && WIFEXITED(statoB) && WEXITSTATUS(statoB) != 98) << "B found no claim of A's to take";
    ASSERT_TRUE(WIFEXITED(statoA));
    const Detto fattoA = decodifico(statoA), fattoB = decodifico(statoB);

    EXPECT_TRUE(fattoB.ok) << "B did not back up";
    EXPECT_EQ(versioni(tipo, dopoB), QList<int>(dopoB.size(), 1)) << "B's backup:" << descrivo(dopoB);
    EXPECT_FALSE(fattoA.ok) << "A backed up over B's backup";
    EXPECT_EQ(fattoA.classe, ClassePresaPersa);
    const QList<Parte> fine = tipoDi(tipo).leggo(supporto);
    EXPECT_EQ(versioni(tipo, fine), QList<int>(fine.size(), 1)) << "after A:" << descrivo(fine);
    // Nothing of either run's left: no copy, no claim.
    QDirIterator it(supporto, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        EXPECT_FALSE(nomeDiCopia(QFile::encodeName(file)) || QFileInfo(file).fileName().startsWith(u".torvex."))
            << "left on the medium: " << file.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndWays, ClaimTaken,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(0, 1),
                                            ::testing::Range(0, int(std::size(NomiFermate)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int, int>>& info) {
                             return std::string(tipoDi(std::get<0>(info.param)).nome) + "_" +
                                    NomiPrese[std::get<1>(info.param)] + "_" + NomiFermate[std::get<2>(info.param)];
                         });

// ---- a restore or an update whose claim another installation took ----
//
// Installation A restores from a medium holding an older backup (version 3): the software's
// FW1 entry, or the card archive's one EEPROM card, into a program that holds versions of its
// own; or the base maps, through their window, into a program that has none. A is held at its
// first read from the medium (the backup's index, or the first map) or at its last (the card's or
// the entry's file, or the last map), before anything it read takes a place in its program.
// Meanwhile B, as another computer, takes A's claim (cleared by its installer, or found stale)
// and backs up version 1 whole. Then A goes on: it fails as a run whose claim was taken, and its
// program is byte for byte what it was. The maps come in one by one, each whole: held at the last
// map, which B's backup has removed, A fails on it, and the map it brought in before is the older
// backup's.

enum class Lettura { Prima, Ultima };
constexpr const char* NomiLetture[] = {"at_first_read", "at_last_read"};

// A's restore of the kind's one entry or card, under its claim as its window takes it.
Detto leggoUno(int tipo, const QString& programma, const QString& supporto)
{
    if (tipo == 0) {
        AgganciAggiornamento agganci;
        agganci.Sovrascrivo = [](const VoceS19&) { return true; };
        const EsitoAggiornamento e = AggiornoS19(programma, supporto, {QStringLiteral("FW1")}, agganci);
        return {e.copia.ok, e.copia.classe, e.portate > 0};
    }
    if (tipo == 2)
        return ripristino(tipo, programma, supporto);
    const std::optional<PresaCartella> presa = PresaArchivi(programma, supporto, MediumClaim::Kind::Shared);
    if (!presa)
        return {false, NessunaClasse};
    const EsitoArchivi e = RipristinoArchivio(programma, supporto, TabellaEEPROM, nullptr, {}, *presa);
    return {e.ok, e.classe, e.ripristinato};
}

class ReaderClaimTaken : public ::testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    void TearDown() override { test::resetMediumCalls(); }
};

TEST_P(ReaderClaimTaken, NothingReadAfterTheLossTakesAPlace)
{
    const int tipo = std::get<0>(GetParam());
    const Presa presa = Presa(std::get<1>(GetParam()));
    const Lettura lettura = Lettura(std::get<2>(GetParam()));
    test::TempProgramFolder a, conta, b, vecchia;
    QTemporaryDir lavoro;
    const QString vecchio = lavoro.filePath(QStringLiteral("older"));
    const QString supporto = lavoro.filePath(QStringLiteral("medium"));
    // A's program: version 2 of the software, or a card of its own alone.
    for (const QString& programma : {a.path(), conta.path()}) {
        if (tipo == 0) {
            ASSERT_NO_FATAL_FAILURE(tipoDi(0).preparo(programma, 2));
        } else if (tipo == 2) {
            ASSERT_TRUE(QDir().mkpath(programma + u'/' + QLatin1String(CartellaMappe)));
        } else {
            ASSERT_NO_FATAL_FAILURE(test::filoScheda(programma, TabellaEEPROM, QStringLiteral("Alfa"),
                                                     QStringLiteral("147"), QStringLiteral("C3"), "mine C3"));
        }
    }
    ASSERT_NO_FATAL_FAILURE(tipoDi(tipo).preparo(b.path(), 1));
    ASSERT_NO_FATAL_FAILURE(faccioVecchio(tipo, vecchia.path(), vecchio));
    const QString cartella = cartellaDelTipo(supporto, tipo);

    // A's reads from the medium, counted by a restore into a program of its own; it brings the
    // older backup's entry in.
    ASSERT_NO_FATAL_FAILURE(copioAlbero(vecchio, supporto));
    armo(Modi[0], supporto);
    const Detto contato = leggoUno(tipo, conta.path(), supporto);
    const int letture = test::mediumCalls().reads;
    test::resetMediumCalls();
    ASSERT_TRUE(contato.ok && contato.portato);
    ASSERT_GE(letture, 2);

    const std::string prima = albero(a.path());
    const Fermo fermoA = fermo(
        supporto, [&](test::MediumCalls& c) { c.pauseAtRead = lettura == Lettura::Prima ? 1 : letture; },
        [&] { return leggoUno(tipo, a.path(), supporto); });
    ASSERT_GE(fermoA.pid, 0);
    const bool fermato = fermoA.fermato;
    // The reader's claim of a computer that slept.
    if (fermato && presa == Presa::Scaduta) {
        const QStringList lettori =
            QDir(cartella).entryList({QLatin1String(MediumReaderPrefix) + u'*'}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(lettori.size(), 1);
        EXPECT_TRUE(test::writtenAgo(cartella + u'/' + lettori.first(), MediumClaim::StaleAfter + std::chrono::seconds(60)));
    }
    int statoB = 0;
    const bool finitoB = fermato && prendoESalvo(fermoA, presa, cartella, tipo, b.path(), supporto, statoB);
    if (fermato) {
        EXPECT_EQ(::write(fermoA.riprendo, "r", 1), 1);
    }
    ::close(fermoA.riprendo);
    int statoA = 0;
    ASSERT_EQ(::waitpid(fermoA.pid, &statoA, 0), fermoA.pid);
    ASSERT_TRUE(fermato) << "A never reached its read";
    ASSERT_TRUE(finitoB && WIFEXITED(statoB) && WEXITSTATUS(statoB) != 98) << "B found no claim of A's to take";
    ASSERT_TRUE(WIFEXITED(statoA));
    const Detto fattoA = decodifico(statoA), fattoB = decodifico(statoB);

    EXPECT_TRUE(fattoB.ok) << "B did not back up";
    const QList<Parte> fine = tipoDi(tipo).leggo(supporto);
    EXPECT_EQ(versioni(tipo, fine), QList<int>(fine.size(), 1)) << "B's backup:" << descrivo(fine);
    EXPECT_FALSE(fattoA.ok) << "A said it restored";
    if (tipo == 2 && lettura == Lettura::Ultima) {
        const QDir mappe(a.path() + u'/' + QLatin1String(CartellaMappe));
        const Contenuti vecchie = mappeDi(3);
        EXPECT_EQ(mappe.entryList(QDir::Files), QStringList{vecchie.cbegin()->first}) << "maps: " << albero(a.path());
        EXPECT_EQ(leggo(mappe.filePath(vecchie.cbegin()->first)), vecchie.cbegin()->second);
        return;
    }
    EXPECT_EQ(fattoA.classe, ClassePresaPersa);
    EXPECT_EQ(albero(a.path()), prima) << "A's program changed";
}

INSTANTIATE_TEST_SUITE_P(KindsAndWays, ReaderClaimTaken,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(0, 1),
                                            ::testing::Range(0, int(std::size(NomiLetture)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int, int>>& info) {
                             return std::string(tipoDi(std::get<0>(info.param)).nome) + "_" +
                                    NomiPrese[std::get<1>(info.param)] + "_" + NomiLetture[std::get<2>(info.param)];
                         });

// A software backup over an older one held among its renames while another run takes its claim
// (its claim written over the run's): held at its fourth rename, the medium gone from there on
// (every rename and every look by path answering ENOTCONN, as a stick pulled out or a share cut
// off does); or held right after the question before FW1 moves, the medium still there. A names
// every older file it set aside, by its own record, and none it moved after the claim was lost:
// that one goes back under its name, and the copy out of it.
struct Scomparsa {
    const char* nome;
    std::function<void(test::MediumCalls&)> ferma;
    int aParte; // older files left aside on the medium
};
const Scomparsa Scomparse[] = {
    // The older index set aside (1), FW1 set aside (2) and replaced (3), FW2 about to be (4).
    {"medium_gone_among_the_renames",
     [](test::MediumCalls& c) {
         c.pauseAtRename = 4;
         c.goneAtRename = 4;
     },
     2},
    // The older index set aside right after a question (1), FW1 right after the next (2).
    {"claim_taken_right_before_a_file_moves", [](test::MediumCalls& c) { c.pauseAfterClaimCheck = 2; }, 1},
};

class ClaimTakenAmongRenames : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { test::resetMediumCalls(); }
};

TEST_P(ClaimTakenAmongRenames, EveryOlderFileSetAsideIsNamedAndNoOther)
{
    const Scomparsa& modo = Scomparse[GetParam()];
    test::TempProgramFolder a, vecchia;
    QTemporaryDir lavoro;
    const QString supporto = lavoro.filePath(QStringLiteral("medium"));
    ASSERT_NO_FATAL_FAILURE(tipoDi(0).preparo(a.path(), 2));
    ASSERT_NO_FATAL_FAILURE(tipoDi(0).preparo(vecchia.path(), 3));
    ASSERT_TRUE(QDir().mkpath(supporto));
    ASSERT_TRUE(salvoComeLaFinestra(0, vecchia.path(), supporto).ok);
    const QString claim = BackupSubfolder(supporto, SoftwareFolderName) + u'/' + QLatin1String(MediumClaimName);
    const QByteArray fw1 = leggo(FileS19(supporto, QStringLiteral("FW1")));

    const QString tenutiA = lavoro.filePath(QStringLiteral("kept"));
    const Fermo fermoA = fermo(supporto, modo.ferma, [&] {
        const EsitoCopia e = SalvoS19(a.path(), supporto, VociS19);
        QByteArray elenco;
        for (const FileTenuto& t : e.tenuti)
            elenco += QFile::encodeName(t.sulSupporto) + ' ' + QFile::encodeName(t.nome) + '\n';
        scrivo(tenutiA, elenco);
        return Detto{e.ok, e.classe};
    });
    ASSERT_GE(fermoA.pid, 0);
    // Another run's claim in A's place.
    if (fermoA.fermato) {
        EXPECT_TRUE(test::writeFile(claim, test::HandClaim{}.text()));
        EXPECT_EQ(::write(fermoA.riprendo, "r", 1), 1);
    }
    ::close(fermoA.riprendo);
    int statoA = 0;
    ASSERT_EQ(::waitpid(fermoA.pid, &statoA, 0), fermoA.pid);
    ASSERT_TRUE(fermoA.fermato) << "A never reached its pause";
    ASSERT_TRUE(WIFEXITED(statoA));
    EXPECT_EQ(decodifico(statoA).classe, ClassePresaPersa);
    QFile::remove(claim);

    // Every older file of A's aside, as the medium holds them once it answers again.
    QStringList aParte;
    QDirIterator it(supporto, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(QLatin1String(".old.part")))
            aParte << file + u' ' + PartCopyTarget(QFileInfo(file).fileName());
    }
    aParte.sort();
    QStringList nominati = QString::fromUtf8(leggo(tenutiA)).split(u'\n', Qt::SkipEmptyParts);
    nominati.sort();
    EXPECT_EQ(aParte.size(), modo.aParte) << aParte.join(u'\n').toStdString();
    EXPECT_EQ(nominati, aParte);
    // FW1 is A's new file only where it took its place before the claim was lost.
    if (modo.aParte == 1) {
        EXPECT_EQ(leggo(FileS19(supporto, QStringLiteral("FW1"))), fw1);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, ClaimTakenAmongRenames, ::testing::Range(0, int(std::size(Scomparse))),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(Scomparse[info.param].nome); });

// A backup whose claim was taken (A, held before its last copy, its claim found stale) goes on
// once B, the run that took the folder, has made every copy of its own and is held before its
// first rename: A removes its own copies, none of B's, and B then backs up whole.
TEST(ClaimTakenOtherRunsCopies, TheRunWhoseClaimWasTakenRemovesNoneOfThem)
{
    test::TempProgramFolder a, b, vecchia;
    QTemporaryDir lavoro;
    const QString vecchio = lavoro.filePath(QStringLiteral("older"));
    const QString supporto = lavoro.filePath(QStringLiteral("medium"));
    ASSERT_NO_FATAL_FAILURE(tipoDi(0).preparo(a.path(), 2));
    ASSERT_NO_FATAL_FAILURE(tipoDi(0).preparo(b.path(), 1));
    ASSERT_NO_FATAL_FAILURE(tipoDi(0).preparo(vecchia.path(), 3));
    ASSERT_TRUE(QDir().mkpath(vecchio));
    ASSERT_TRUE(salvoComeLaFinestra(0, vecchia.path(), vecchio).ok);
    const QString claim = BackupSubfolder(supporto, SoftwareFolderName) + u'/' + QLatin1String(MediumClaimName);

    ASSERT_NO_FATAL_FAILURE(copioAlbero(vecchio, supporto));
    armo(Modi[0], supporto);
    ASSERT_TRUE(salvoComeLaFinestra(0, a.path(), supporto).ok);
    const int copie = test::mediumCalls().created;
    test::resetMediumCalls();
    ASSERT_GE(copie, 2);
    ASSERT_TRUE(QDir(supporto).removeRecursively());
    ASSERT_NO_FATAL_FAILURE(copioAlbero(vecchio, supporto));

    const Fermo fermoA = fermo(supporto, [copie](test::MediumCalls& c) { c.pauseAtCopy = copie; },
                               [&] { return salvoComeLaFinestra(0, a.path(), supporto); });
    ASSERT_GE(fermoA.pid, 0);
    ASSERT_TRUE(fermoA.fermato) << "A never reached its last copy";
    EXPECT_TRUE(test::writtenAgo(claim, MediumClaim::StaleAfter + std::chrono::seconds(60)));
    const Fermo fermoB = fermo(supporto, [](test::MediumCalls& c) { c.pauseAtRename = 1; }, [&] {
        test::mediumCalls().otherComputer = AltroComputer;
        return salvoComeLaFinestra(0, b.path(), supporto);
    });
    ASSERT_GE(fermoB.pid, 0);
    EXPECT_TRUE(fermoB.fermato) << "B never reached its first rename";

    EXPECT_EQ(::write(fermoA.riprendo, "r", 1), 1);
    ::close(fermoA.riprendo);
    int statoA = 0;
    ASSERT_EQ(::waitpid(fermoA.pid, &statoA, 0), fermoA.pid);
    EXPECT_EQ(::write(fermoB.riprendo, "r", 1), 1);
    ::close(fermoB.riprendo);
    int statoB = 0;
    ASSERT_EQ(::waitpid(fermoB.pid, &statoB, 0), fermoB.pid);
    ASSERT_TRUE(WIFEXITED(statoA) && WIFEXITED(statoB));
    EXPECT_EQ(decodifico(statoA).classe, ClassePresaPersa);
    const Detto fattoB = decodifico(statoB);
    EXPECT_TRUE(fattoB.ok) << "B failed, class " << fattoB.classe;
    const QList<Parte> fine = tipoDi(0).leggo(supporto);
    EXPECT_EQ(versioni(0, fine), QList<int>(fine.size(), 1)) << "after both:" << descrivo(fine);
}

} // namespace
} // namespace torvex
