#include "archive/CopieArchivio.h"

#include "archive/NotaCambio.h"
#include "core/Encoding.h"
#include "core/FileNames.h"
#include "core/FolderIdentity.h"
#include "core/Helpers.h"
#include "core/ProgramSettings.h"
#include "core/SaveFile.h"
#include "model/ImageFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QStringTokenizer>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace torvex {

namespace {

Q_LOGGING_CATEGORY(lcCopie, "torvex.archive.backup")

QString cartellaDi(const QString& file)
{
    return QFileInfo(file).absolutePath();
}

} // namespace

// ---- paths and files ----------------------------------------------------------------------

QString PercorsoRisolto(const QString& percorso)
{
    if (percorso.trimmed().isEmpty())
        return {};
    QString pulito = QDir::cleanPath(QDir(percorso).absolutePath());
    QStringList mancanti;
    QFileInfo info(pulito);
    // The deepest level that exists is resolved by the file system; the rest is appended.
    while (!info.exists() && !info.isSymLink()) {
        const QString padre = info.absolutePath();
        if (padre == info.absoluteFilePath())
            break;
        mancanti.prepend(info.fileName());
        info = QFileInfo(padre);
    }
    QString base = info.canonicalFilePath();
    if (base.isEmpty())
        base = info.absoluteFilePath();
    for (const QString& nome : mancanti)
        base = QDir::cleanPath(base + QLatin1Char('/') + nome);
    return base;
}

bool DentroCartella(const QString& percorso, const QString& cartella)
{
    const QString p = PercorsoRisolto(percorso);
    const QString c = PercorsoRisolto(cartella);
    return DentroCartellaTesto(p, c);
}

bool DentroCartellaTesto(const QString& percorso, const QString& cartella)
{
    if (percorso.isEmpty() || cartella.isEmpty())
        return false;
    return percorso == cartella ||
           percorso.startsWith(cartella.endsWith(QLatin1Char('/')) ? cartella : cartella + QLatin1Char('/'));
}

QString BackupSubfolder(const QString& scelta, const char* nome)
{
    return PercorsoSulDisco(scelta + QLatin1Char('/') + QLatin1String(nome));
}

namespace {

// The program folder itself, the three the backups mirror, and the ones the program files its
// cards and firmware in. Any other entry under the program folder (a link to a stick, to the
// root, a mount) is the installer's own, and what lies behind it is no concern of the check: it
// is never walked, so it can neither refuse a backup nor hold the window.
// The last three file the cards and the firmware, each in folders of its own below it (brand and
// model).
constexpr const char* CartelleSchedate[] = {"/ARCHIVI/EEPROM", "/ARCHIVI/DIR_DATI", "/SOFTWARE/FILES19"};
constexpr const char* CartelleProprie[] = {"",
                                           "/ARCHIVI",
                                           "/SOFTWARE",
                                           "/MAPPE_CILINDRATE",
                                           CartelleSchedate[0],
                                           CartelleSchedate[1],
                                           CartelleSchedate[2]};

} // namespace

QList<FolderIdentity> ProgramsOwnFolders(const QString& programma, const DiskView& disco)
{
    QList<FolderIdentity> cartelle;
    for (const char* nome : CartelleProprie) {
        if (const auto id = IdentityOfFolder(PercorsoSulDisco(programma + QLatin1String(nome)), disco))
            cartelle << *id;
    }
    return cartelle;
}

void RemoveProgramFolderTemporaries(const QString& programma)
{
    // Only the folders below the filing ones are the program's: anything else under its folders
    // (a link, a share mounted there) is the installer's, and is never looked into.
    for (const char* nome : CartelleProprie) {
        const bool sotto = std::find(std::begin(CartelleSchedate), std::end(CartelleSchedate), nome) !=
                           std::end(CartelleSchedate);
        RemoveSaveFileTemporaries(PercorsoSulDisco(programma + QLatin1String(nome)), sotto);
    }
}

bool ReachesProgramFolder(const QString& scelta, const char* nome, const QString& programma, const DiskView& disco)
{
    // By identity: a working folder of the program that is a link to the medium's (data kept on
    // a bigger disk), the program folder mounted a second time, or its name in another letter
    // case on a disk that ignores case all reach it under a path of another text.
    const QList<FolderIdentity> proprie = ProgramsOwnFolders(programma, disco);
    // The run files in the folders of the program's own names under its folder ("EEPROM" and
    // "DIR_DATI" under "ARCHIVI", "FILES19" under "SOFTWARE"): one of the program's that is a
    // link to the medium's is met only there, below the folders above.
    const QString copie = BackupSubfolder(scelta, nome);
    QStringList percorsi{scelta, copie};
    const QString sotto = QLatin1Char('/') + QLatin1String(nome) + QLatin1Char('/');
    for (const char* propria : CartelleProprie) {
        if (const QString p = QLatin1String(propria); p.startsWith(sotto))
            percorsi << PercorsoSulDisco(copie + p.mid(sotto.size() - 1));
    }
    return std::any_of(percorsi.cbegin(), percorsi.cend(),
                       [&](const QString& p) { return LiesInAny(p, proprie, disco); });
}

int ClasseErrore(int numeroErrore)
{
    switch (numeroErrore) {
    case ENOSPC:
    case EFBIG: // past the largest file the medium takes: no room for it there either
#ifdef EDQUOT
    case EDQUOT:
#endif
        return 0;
    case EMFILE:
    case ENFILE:
        return 1;
    case ENODEV:
    case ENXIO:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return 2;
    case EACCES:
    case EPERM:
    case EROFS:
        return 3;
    case EIO:
    case EBUSY:
        return 4;
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 5;
    // A share that dropped out, was mounted anew, or whose server is gone: nothing the installer
    // can set right but wait for it.
    case ESTALE:
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
#ifdef ENOLINK
    case ENOLINK:
#endif
#ifdef ECOMM
    case ECOMM:
#endif
        return ClasseSenzaRisposta;
    default:
        return NessunaClasse;
    }
}

QString TestoClasse(const ProgramSettings& settings, int classe, bool copia, const QString& voce)
{
    switch (classe) {
    case ClasseVoceEstranea:
        return settings.LeggoTesto("ERRORI", "VOCE_ESTRANEA").arg(QDir::toNativeSeparators(voce));
    case ClasseSenzaRisposta:
        // A backup's older backup is kept whatever the folder did: the text says so.
        return settings.LeggoTesto("ERRORI", copia ? "SUPPORTO_NON_RISPONDE_COPIA" : "SUPPORTO_NON_RISPONDE");
    case ClasseCopiaSparita:
        return settings.LeggoTesto("ERRORI", "COPIA_SPARITA");
    case ClassePresaPersa:
        return copia ? settings.LeggoTesto("ERRORI", "PRESA_PERSA") : settings.LeggoTesto("ERRORI", "PRESA_PERSA_LETTURA");
    default:
        if (classe >= 0 && classe <= 5) {
            const QString chiave = QStringLiteral("ERRORE_") + QString::number(classe + 5);
            return settings.LeggoTesto(QStringLiteral("ERRORI"), chiave);
        }
        return {};
    }
}

QString CopioAccanto(const QString& da, const QString& a, EsitoCopia& esito)
{
    QString provvisorio;
    int numero = 0;
    esito = CopyBeside(da, a, provvisorio, numero) ? EsitoCopia{} : EsitoCopia::fallita(ClasseErrore(numero));
    return provvisorio;
}

EsitoCopia SostituiscoCon(const QString& provvisorio, const QString& a)
{
    if (provvisorio.isEmpty())
        return {};
    errno = 0;
    if (!PutInPlace(provvisorio, a)) {
        const int numero = errno;
        QFile::remove(provvisorio);
        return EsitoCopia::fallita(ClasseErrore(numero));
    }
    return {};
}

EsitoCopia CopioFile(const QString& da, const QString& a)
{
    EsitoCopia esito;
    const QString provvisorio = CopioAccanto(da, a, esito);
    return esito.ok ? SostituiscoCon(provvisorio, a) : esito;
}

namespace {

// One level of a backup's folder, made in `sopra` with that folder's rights from the start: the
// set-group bit a folder passes on stays; a sticky one would keep other accounts from replacing
// the files of this one's backup. A folder another run made there first (a second backup
// started at the same moment, here or on another computer) is the folder this one wanted.
bool creoLivello(const QByteArray& nome, const QByteArray& sopra)
{
    struct stat st{};
    if (::stat(sopra.constData(), &st) != 0)
        return false;
    const mode_t diritti = st.st_mode & (S_ISGID | 0777);
    if (::mkdir(nome.constData(), diritti & 0777) != 0) {
        const int numero = errno;
        if (numero == EEXIST && ::stat(nome.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
        errno = numero;
        return false;
    }
    // Only the bits the user's umask took away are given back, on the folder just made.
    const int fd = ::open(nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool fatto =
        ::fstat(fd, &st) == 0 && ((st.st_mode & (S_ISGID | 0777)) == diritti || ::fchmod(fd, diritti) == 0);
    const int numero = errno;
    ::close(fd);
    errno = numero;
    return fatto;
}

} // namespace

bool CreoCartellaSulSupporto(const QString& cartella)
{
    const QString p = QDir::cleanPath(cartella);
    if (QFileInfo(p).isDir())
        return true;
    // Levels end at each "/" after the first character (a leading "/" is the root).
    for (qsizetype fine = p.indexOf(u'/', 1); ; fine = p.indexOf(u'/', fine + 1)) {
        const QString livello = fine < 0 ? p : p.left(fine);
        if (!QFileInfo(livello).isDir() &&
            !creoLivello(QFile::encodeName(livello), QFile::encodeName(QFileInfo(livello).absolutePath())))
            return false;
        if (fine < 0)
            return true;
    }
}

void RimuovoFileDatabase(const QString& db)
{
    QFile::remove(db);
    QFile::remove(db + QStringLiteral("-journal"));
    if (db.endsWith(QLatin1String(".MDB")))
        QFile::remove(db.chopped(4) + QStringLiteral(".LDB"));
}

void RimuovoCartellaVuota(const QString& percorso)
{
    if (!percorso.isEmpty())
        QDir().rmdir(percorso);
}

QString BackupBuildFolderPrefix(const QString& programma)
{
    // Named after the program folder: the start-up of this program folder finds its own and
    // leaves another installation's alone.
    const QByteArray impronta =
        QCryptographicHash::hash(QFile::encodeName(PercorsoRisolto(programma)), QCryptographicHash::Sha1).toHex();
    return QDir::tempPath() + QStringLiteral("/torvex-backup-%1-").arg(QString::fromLatin1(impronta.left(16)));
}

namespace {

// The program's own files of one kind (part copies, or files set aside) for the files `vale`
// accepts, removed; links are not followed: what lies behind one is not the folder's.
void rimuovoAccanto(const QString& cartella, bool sottocartelle, bool daParte,
                    const std::function<bool(const QString&)>& vale)
{
    RemoveFilesNamed(cartella, sottocartelle, [&](const QString& nome) {
        bool tenuto = false;
        const QString finale = PartCopyTarget(nome, &tenuto);
        return !finale.isEmpty() && tenuto == daParte && vale(finale);
    });
}

} // namespace

void RemovePartCopies(const QString& cartella, bool sottocartelle, const std::function<bool(const QString&)>& vale)
{
    rimuovoAccanto(cartella, sottocartelle, false, vale);
}

void RemoveKeptAside(const QString& cartella, bool sottocartelle, const std::function<bool(const QString&)>& vale)
{
    rimuovoAccanto(cartella, sottocartelle, true, vale);
}

// ---- cards --------------------------------------------------------------------------------

NomiArchivio nomiArchivio(int tipo)
{
    if (tipo == TabellaDATI)
        return {QStringLiteral("ARCHDATI.MDB"), QStringLiteral("DBDATI.MDB"), QStringLiteral("DIR_DATI"),
                QStringLiteral(".DAT")};
    return {QStringLiteral("ARCHIVIO.MDB"), QStringLiteral("DBEEPROM.MDB"), QStringLiteral("EEPROM"),
            QStringLiteral(".QVN")};
}

namespace {

// The folder of a kind's card files under root ("<root>/ARCHIVI/EEPROM").
QString radiceFile(const QString& radice, int tipo)
{
    return PercorsoSulDisco(radice + QStringLiteral("/ARCHIVI/") + nomiArchivio(tipo).cartella);
}

// A database of the archives' folder under root, spelt as on disk.
QString fileArchivi(const QString& radice, const QString& nome)
{
    return PercorsoSulDisco(radice + QStringLiteral("/ARCHIVI/") + nome);
}

// A kind's card files ("A1.QVN") and its backup database, by name in any letter case.
bool fileDelTipo(const QString& nome, int tipo)
{
    return nome.endsWith(nomiArchivio(tipo).estensione, Qt::CaseInsensitive);
}
bool copiaDelTipo(const QString& nome, int tipo)
{
    return nome.compare(nomiArchivio(tipo).copia, Qt::CaseInsensitive) == 0;
}

// The card's file under root, checked by name and by where it resolves; empty when refused.
QString fileScheda(const QString& radice, int tipo, const QString& marca, const QString& modello, const QString& file)
{
    const QString percorso = PercorsoFileScheda(radice, tipo, marca, modello, file);
    if (percorso.isEmpty() || !DentroCartella(percorso, radiceFile(radice, tipo)))
        return {};
    return percorso;
}

// The folder a restored card's file goes in under root, checked by where it resolves; empty when
// refused.
QString cartellaRipristino(const QString& radice, int tipo, const SchedaVeicolo& s)
{
    const QString cartella = PercorsoInArchivio(radiceFile(radice, tipo), {s.MARCA, s.MODELLO}, {});
    if (cartella.isEmpty() || !DentroCartella(cartella, radiceFile(radice, tipo)))
        return {};
    return cartella;
}

// A restored card's file under root (its FILE as it is to be stored); empty when refused.
QString percorsoRipristino(const QString& radice, int tipo, const SchedaVeicolo& s)
{
    const QString cartella = cartellaRipristino(radice, tipo, s);
    const QString file = cartella.isEmpty() ? QString()
                                            : PercorsoInArchivio(cartella, {s.FILE}, nomiArchivio(tipo).estensione);
    if (file.isEmpty() || !DentroCartella(file, radiceFile(radice, tipo)))
        return {};
    return file;
}

// The note of a card's restore under way, beside the kind's database (see NotaCambio.h).
QString notaRipristino(const QString& radice, int tipo)
{
    return fileArchivi(radice, nomiArchivio(tipo).archivio.chopped(4) + QStringLiteral(".RIP"));
}

QByteArray recordScheda(const SchedaVeicolo& s)
{
    QByteArray dati;
    QDataStream d(&dati, QIODevice::WriteOnly);
    d.setVersion(QDataStream::Qt_6_0);
    d << s.MARCA << s.MODELLO << s.ANNO << s.SIGLA_MOTORE << s.TIPO_CENTR << s.RIDUTTORE << s.NOTE << s.FILE
      << s.TIPOEE;
    return dati;
}

std::optional<SchedaVeicolo> schedaDaRecord(const QByteArray& record)
{
    SchedaVeicolo s;
    QDataStream d(record);
    d.setVersion(QDataStream::Qt_6_0);
    d >> s.MARCA >> s.MODELLO >> s.ANNO >> s.SIGLA_MOTORE >> s.TIPO_CENTR >> s.RIDUTTORE >> s.NOTE >> s.FILE >> s.TIPOEE;
    if (d.status() != QDataStream::Ok || !d.atEnd() || !SchedaNeiLimiti(s))
        return std::nullopt;
    return s;
}

bool campiNulli(const SchedaVeicolo& s, bool ancheFile)
{
    return s.MARCA.isNull() || s.MODELLO.isNull() || (ancheFile && s.FILE.isNull());
}

// Brand, model and file key of a ChiaveScheda, trimmed and upper case.
SchedaRifiutata daChiave(const QString& chiave)
{
    return {marcaDaChiave(chiave).trimmed().toUpper(), modelloDaChiave(chiave).trimmed().toUpper(),
            fileDaChiave(chiave).toUpper()};
}

// The cards to copy: every card, or those of the keys still in the table, in the keys' order.
std::optional<QList<SchedaVeicolo>> schedeScelte(TabellaSchede& tabella, const QStringList* chiavi)
{
    if (!chiavi) {
        QList<SchedaVeicolo> tutte = tabella.tutte();
        if (!tabella.lastError().isEmpty())
            return std::nullopt;
        return tutte;
    }
    QList<SchedaVeicolo> scelte;
    for (const QString& chiave : *chiavi) {
        const SchedaRifiutata k = daChiave(chiave);
        const auto s = tabella.cerco(k.marca, k.modello, k.file);
        if (!tabella.lastError().isEmpty())
            return std::nullopt;
        if (s)
            scelte << *s;
    }
    return scelte;
}

} // namespace

bool CancelloScheda(ArchiveConnection& conn, int tipo, const QString& programma, const QString& marca,
                    const QString& modello, const QString& file)
{
    TabellaSchede tabella(conn, tipo);
    if (!tabella.cerco(marca, modello, file))
        return false;
    // A card whose names cannot be a path has no file here: only its record goes.
    const QString percorso = fileScheda(programma, tipo, marca, modello, file);
    const bool conFile = !percorso.isEmpty() && QFileInfo(percorso).isFile();
    // A file its folder does not let go (read-only) keeps its card: the file would otherwise stay
    // behind without one.
    if (conFile && ::faccessat(AT_FDCWD, QFile::encodeName(cartellaDi(percorso)).constData(), W_OK | X_OK,
                               AT_EACCESS) != 0) {
        qCWarning(lcCopie) << "card file cannot be deleted, card kept:" << percorso;
        return false;
    }
    if (!conn.db().transaction())
        return false;
    if (!tabella.cancello(marca, modello, file) || !conn.db().commit()) {
        conn.db().rollback();
        return false;
    }
    // The file goes only once its card is gone for good: a program ended in between leaves a
    // file without a card, never a card without its file.
    if (conFile && !QFile::remove(percorso))
        qCWarning(lcCopie) << "card deleted, its file could not be:" << percorso;
    if (!percorso.isEmpty()) {
        const QString cartellaModello = cartellaDi(percorso);
        RimuovoCartellaVuota(cartellaModello);
        RimuovoCartellaVuota(cartellaDi(cartellaModello));
    }
    return true;
}

namespace {

// A claim that does not let a card run go on, as its result.
EsitoArchivi archiviRifiutati(const PresaCartella& presa)
{
    const EsitoCopia rifiuto = presa.rifiuto();
    EsitoArchivi esito;
    esito.ok = false;
    esito.classe = rifiuto.classe;
    esito.occupante = rifiuto.occupante;
    return esito;
}

} // namespace

std::optional<PresaCartella> PresaArchivi(const QString& programma, const QString& scelta, MediumClaim::Kind kind)
{
    if (ReachesProgramFolder(scelta, ArchivesFolderName, programma))
        return std::nullopt;
    return std::optional<PresaCartella>(std::in_place, BackupSubfolder(scelta, ArchivesFolderName), kind);
}

EsitoArchivi SalvoArchivio(const QString& programma, const QString& dest, int tipo, const QStringList* chiavi)
{
    const std::optional<PresaCartella> presa = PresaArchivi(programma, dest, MediumClaim::Kind::Exclusive);
    if (!presa) {
        EsitoArchivi esito;
        esito.ok = false;
        return esito;
    }
    return SalvoArchivio(programma, dest, tipo, chiavi, *presa);
}

EsitoArchivi SalvoArchivio(const QString& programma, const QString& dest, int tipo, const QStringList* chiavi,
                           const PresaCartella& presa)
{
    EsitoArchivi esito;
    const NomiArchivio nomi = nomiArchivio(tipo);
    const QString cartellaCopie = BackupSubfolder(dest, ArchivesFolderName);
    auto fallito = [&](int classe = NessunaClasse) {
        esito.ok = false;
        esito.classe = classe;
        return esito;
    };
    if (ReachesProgramFolder(dest, ArchivesFolderName, programma))
        return fallito();
    // The claim, held until the last copy of the run is in place or gone: the clean-up below
    // must never take another run's live copies for leftovers, nor the roll-back another run's
    // files for its own.
    if (!presa.consente())
        return archiviRifiutati(presa);
    if (presa.kind() != MediumClaim::Kind::Exclusive || presa.cartella() != cartellaCopie)
        return fallito();
    CopieInAttesa copie(presa);
    // The database an older version of the program built on the medium and was cut off in.
    RimuovoFileDatabase(cartellaCopie + QLatin1Char('/') + nomi.copia.chopped(4) + QStringLiteral(".NEW"));
    // The part copies of a backup ended before its end (killed, the power cut) would stay for
    // good, taking the room the next backups need. Those of both kinds go before anything is
    // written: a backup of both killed in its second pass leaves that pass's part copies, and
    // the next one's first pass, or a backup of the other kind alone, would run out of room
    // before the pass that clears them.
    for (const int k : {TabellaEEPROM, TabellaDATI}) {
        RemovePartCopies(cartellaCopie, false, [k](const QString& f) { return copiaDelTipo(f, k); });
        RemovePartCopies(radiceFile(dest, k), true, [k](const QString& f) { return fileDelTipo(f, k); });
    }
    // The new database is built on this computer and goes to the medium as one more file, so
    // what the medium refuses (no room, no right to write) is known by its cause.
    QTemporaryDir locale(BackupBuildFolderPrefix(programma) + QStringLiteral("XXXXXX"));
    const bool creato = locale.isValid() && (tipo == TabellaDATI ? AproArchivioDati(locale.path(), nomi.copia)
                                                                 : AproArchivioEEPROM(locale.path(), nomi.copia));
    if (!creato)
        return fallito();
    const QString nuovo = PercorsoSulDisco(locale.path() + QStringLiteral("/ARCHIVI/") + nomi.copia);

    {
        ArchiveConnection live(fileArchivi(programma, nomi.archivio));
        ArchiveConnection copia(nuovo);
        if (!live.open() || !copia.open())
            return fallito();
        TabellaSchede tabellaLive(live, tipo);
        TabellaSchede tabellaCopia(copia, tipo);
        // Every card is looked up in turn.
        tabellaLive.keepKeysInMemory();
        tabellaCopia.keepKeysInMemory();
        const auto schede = schedeScelte(tabellaLive, chiavi);
        if (!schede)
            return fallito();
        copia.db().transaction();
        for (const SchedaVeicolo& s : *schede) {
            if (campiNulli(s, false))
                continue;
            const QString daFile = fileScheda(programma, tipo, s.MARCA, s.MODELLO, s.FILE);
            const QString aFile = fileScheda(dest, tipo, s.MARCA, s.MODELLO, s.FILE);
            // A card without its file (none, or a folder or a FIFO in its place) is left out too:
            // its record alone restores nothing. A FIFO is never opened: it would hold the run.
            if (daFile.isEmpty() || aFile.isEmpty() || !SchedaNeiLimiti(s) || !QFileInfo(daFile).isFile()) {
                esito.rifiutate << SchedaRifiutata{s.MARCA, s.MODELLO, s.FILE};
                continue;
            }
            if (!tabellaCopia.salvo(s))
                return fallito();
            errno = 0;
            if (!CreoCartellaSulSupporto(cartellaDi(aFile)))
                return fallito(ClasseErrore(errno));
            if (EsitoCopia c; !copie.Aggiungo(daFile, aFile, c))
                return fallito(c.classe);
        }
        if (!copia.db().commit())
            return fallito();
    }
    const QString vecchio = cartellaCopie + QLatin1Char('/') + nomi.copia;
    // The database last: until it is in place the medium's backup is the older one.
    if (EsitoCopia c; !copie.AggiungoIndice(nuovo, vecchio, c))
        return fallito(c.classe);
    QFile::remove(vecchio.chopped(4) + QStringLiteral(".LDB"));
    if (const EsitoCopia posto = copie.Sostituisco(); !posto.ok) {
        esito.tenuti = posto.tenuti;
        esito.occupante = posto.occupante;
        return fallito(posto.classe);
    }
    // The new backup is whole: the older files of its kind that earlier runs kept aside are no
    // longer its way back.
    RemoveKeptAside(cartellaCopie, false, [tipo](const QString& f) { return copiaDelTipo(f, tipo); });
    RemoveKeptAside(radiceFile(dest, tipo), true, [tipo](const QString& f) { return fileDelTipo(f, tipo); });
    return esito;
}

namespace {

class Ripristino {
public:
    Ripristino(const QString& programma, const QString& src, const QString& copiaSupporto, int tipo,
               const AgganciRipristino& agganci, const PresaCartella& presa, TabellaSchede& live, EsitoArchivi& esito)
        : programma_(programma), src_(src), copiaSupporto_(copiaSupporto), tipo_(tipo), nomi_(nomiArchivio(tipo)),
          agganci_(agganci), presa_(presa), live_(live), esito_(esito)
    {
    }

    // False when the run must stop (esito_ tells why).
    bool scheda(SchedaVeicolo s)
    {
        if (campiNulli(s, true))
            return true;
        const QString daFile = fileScheda(src_, tipo_, s.MARCA, s.MODELLO, s.FILE);
        const QString cartella = cartellaRipristino(programma_, tipo_, s);
        // A card the archive cannot hold (a field longer than its size, from a backup written
        // elsewhere) is left out like one naming a path outside it, and the others restored.
        if (daFile.isEmpty() || cartella.isEmpty() || !SchedaNeiLimiti(s)) {
            esito_.rifiutate << SchedaRifiutata{s.MARCA, s.MODELLO, s.FILE};
            return true;
        }
        if (agganci_.MostroScheda)
            agganci_.MostroScheda(s);
        QCoreApplication::processEvents();
        if (!QFileInfo(daFile).isFile()) {
            // The backup database gone too: the medium was taken away, and no card after this
            // one can come back either.
            if (!QFileInfo(copiaSupporto_).isFile())
                return fallito(ClasseErrore(ENODEV));
            ++esito_.nonRipristinate;
            return true;
        }

        QString fileRipristino = s.FILE.trimmed();
        const auto esistente = live_.cerco(s.MARCA, s.MODELLO, fileRipristino);
        if (!live_.lastError().isEmpty())
            return fallito();
        int risposta = 6;
        if (esistente) {
            if (!agganci_.ChiedoAltroFile)
                return true;
            const auto giaUsato = [this, &s, &cartella](const QString& nuovo) {
                const QString f = PercorsoInArchivio(cartella, {nuovo}, nomi_.estensione);
                return f.isEmpty() || QFileInfo::exists(f) || live_.cerco(s.MARCA, s.MODELLO, nuovo.trimmed()) ||
                       !live_.lastError().isEmpty();
            };
            risposta = agganci_.ChiedoAltroFile(s, fileRipristino, giaUsato);
        }
        if (risposta != 6 && risposta != 1)
            return true;
        fileRipristino = fileRipristino.trimmed().toUpper();
        if (!CreoCartella(cartella + QLatin1Char('/')))
            return fallito(ClasseErrore(errno));
        s.FILE = fileRipristino;
        const QString aFile = percorsoRipristino(programma_, tipo_, s);
        if (aFile.isEmpty()) {
            esito_.rifiutate << SchedaRifiutata{s.MARCA, s.MODELLO, fileRipristino};
            return true;
        }
        // The file is copied first; the record follows, and the copy takes the old file's
        // place only once the record is written (the record is taken back if it cannot). A
        // program ended between the two finishes the restore at its next start.
        // The card's last read from the medium: read after another installation took the folder,
        // its file may be of that one's backup, not of the backup its record came from.
        EsitoCopia copia;
        const QString provvisorio = presa_.LettoAccanto(daFile, aFile, copia);
        if (copia.classe == ClassePresaPersa) {
            esito_.occupante = copia.occupante;
            return fallito(ClassePresaPersa);
        }
        if (!copia.ok)
            return fallito(QFileInfo(copiaSupporto_).isFile() ? copia.classe : ClasseErrore(ENODEV));
        // The backup's file is the card's own under a second path: it is in place already, and
        // only the record changes, in one step.
        if (provvisorio.isEmpty()) {
            if (!live_.salvo(s))
                return fallito();
            esito_.ripristinato = true;
            return true;
        }
        const auto precedente = live_.cerco(s.MARCA, s.MODELLO, fileRipristino);
        const QString nota = notaRipristino(programma_, tipo_);
        if (!ScrivoNotaRipristino(programma_, tipo_, s, provvisorio) || !live_.salvo(s)) {
            AnnulloCambio(nota, provvisorio);
            return fallito();
        }
        if (!FileAlPosto({{}, QFileInfo(provvisorio).fileName()}, aFile)) {
            const int numero = errno;
            AnnulloCambio(nota, provvisorio);
            if (precedente)
                live_.salvo(*precedente);
            else
                live_.cancello(s.MARCA, s.MODELLO, fileRipristino);
            return fallito(ClasseErrore(numero));
        }
        QFile::remove(nota);
        esito_.ripristinato = true;
        return true;
    }

private:
    bool fallito(int classe = NessunaClasse)
    {
        esito_.ok = false;
        esito_.classe = classe;
        return false;
    }

    const QString& programma_;
    const QString& src_;
    const QString& copiaSupporto_;
    int tipo_;
    NomiArchivio nomi_;
    const AgganciRipristino& agganci_;
    const PresaCartella& presa_;
    TabellaSchede& live_;
    EsitoArchivi& esito_;
};

} // namespace

EsitoArchivi RipristinoArchivio(const QString& programma, const QString& src, int tipo, const QStringList* chiavi,
                                const AgganciRipristino& agganci)
{
    // The program's own files must not be taken for a backup's.
    const std::optional<PresaCartella> presa = PresaArchivi(programma, src, MediumClaim::Kind::Shared);
    if (!presa) {
        EsitoArchivi esito;
        esito.ok = false;
        return esito;
    }
    return RipristinoArchivio(programma, src, tipo, chiavi, agganci, *presa);
}

EsitoArchivi RipristinoArchivio(const QString& programma, const QString& src, int tipo, const QStringList* chiavi,
                                const AgganciRipristino& agganci, const PresaCartella& presa)
{
    EsitoArchivi esito;
    const NomiArchivio nomi = nomiArchivio(tipo);
    // The program's own files must not be taken for a backup's.
    if (ReachesProgramFolder(src, ArchivesFolderName, programma)) {
        esito.ok = false;
        return esito;
    }
    // Never read while another installation's backup replaces it.
    if (!presa.consente())
        return archiviRifiutati(presa);
    if (presa.cartella() != BackupSubfolder(src, ArchivesFolderName)) {
        esito.ok = false;
        return esito;
    }
    const QString copiaSupporto = fileArchivi(src, nomi.copia);
    if (!QFileInfo(copiaSupporto).isFile()) {
        // No backup of this kind there, unless the chosen folder itself is gone.
        if (!QFileInfo(src).isDir()) {
            esito.ok = false;
            esito.classe = ClasseErrore(ENODEV);
        }
        esito.senzaCopia = esito.ok;
        return esito;
    }
    // The backup is read from a working copy, never from the medium itself.
    const QString lavoro = programma + QLatin1Char('/') + nomi.copia;
    RimuovoFileDatabase(lavoro);
    EsitoCopia copiata = CopioFile(copiaSupporto, lavoro);
    // Records read after another installation took the folder may be of its backup: the program's
    // own archive is not even opened.
    if (copiata.ok && presa.perduta()) {
        RimuovoFileDatabase(lavoro);
        copiata = presa.persa();
    }
    if (!copiata.ok) {
        esito.ok = false;
        esito.classe = copiata.classe;
        esito.occupante = copiata.occupante;
        return esito;
    }
    const bool pronto = tipo == TabellaDATI ? AproArchivioDati(programma, nomi.archivio)
                                           : AproArchivioEEPROM(programma, nomi.archivio);
    {
        ArchiveConnection live(fileArchivi(programma, nomi.archivio));
        ArchiveConnection copia(lavoro);
        if (!pronto || !live.open() || !copia.open()) {
            esito.ok = false;
        } else {
            TabellaSchede tabellaLive(live, tipo);
            TabellaSchede tabellaCopia(copia, tipo);
            // Every card is looked up in turn; the run writes the archive only through tabellaLive.
            tabellaLive.keepKeysInMemory();
            tabellaCopia.keepKeysInMemory();
            const auto schede = schedeScelte(tabellaCopia, chiavi);
            if (!schede) {
                esito.ok = false;
            } else {
                Ripristino r(programma, src, copiaSupporto, tipo, agganci, presa, tabellaLive, esito);
                for (qsizetype i = 0; i < schede->size(); ++i) {
                    if (!r.scheda(schede->at(i))) {
                        // The card that failed and every card after it stay out.
                        esito.nonRipristinate += int(schede->size() - i);
                        break;
                    }
                }
            }
        }
    }
    RimuovoFileDatabase(lavoro);
    return esito;
}

namespace {

// A base map's file, in any letter case.
bool mappaDiBase(const QString& nome)
{
    return nome.endsWith(QLatin1String(".QVB"), Qt::CaseInsensitive);
}

} // namespace

void RimuovoCopieLavoro(const QString& programma)
{
    for (const int tipo : {TabellaEEPROM, TabellaDATI})
        RimuovoFileDatabase(programma + QLatin1Char('/') + nomiArchivio(tipo).copia);
    RemovePartCopies(programma, false, [](const QString& f) {
        return copiaDelTipo(f, TabellaEEPROM) || copiaDelTipo(f, TabellaDATI);
    });
    // A restore of base maps copies them in beside the working ones.
    RemovePartCopies(PercorsoSulDisco(programma + QLatin1Char('/') + QLatin1String(CartellaMappe)), false,
                     mappaDiBase);
    // The folders of backups ended before their end; only this user's, never through a link.
    const QFileInfo prefisso(BackupBuildFolderPrefix(programma));
    for (const QFileInfo& info : prefisso.dir().entryInfoList({prefisso.fileName() + QStringLiteral("??????")},
                                                              QDir::AllEntries | QDir::System | QDir::Hidden |
                                                                  QDir::NoDotAndDotDot)) {
        // The link checked first: asking whether an entry is a folder follows it.
        if (!info.isSymLink() && info.isDir() && info.ownerId() == ::geteuid())
            QDir(info.absoluteFilePath()).removeRecursively();
    }
}

void RemoveRestorePartCopies(const QString& programma, int tipo)
{
    RemovePartCopies(radiceFile(programma, tipo), true, [tipo](const QString& f) { return fileDelTipo(f, tipo); });
}

int CountBackupCards(const QString& src, int tipo)
{
    // Read on the medium itself, as the partial restore lists it: only counted, nothing restored.
    const QString copia = fileArchivi(src, nomiArchivio(tipo).copia);
    if (!QFileInfo(copia).isFile())
        return 0;
    ArchiveConnection conn(copia);
    if (!conn.open())
        return 0;
    TabellaSchede tabella(conn, tipo);
    int n = 0;
    for (const SchedaVeicolo& s : tabella.tutte())
        n += campiNulli(s, true) ? 0 : 1;
    return n;
}

bool ScrivoNotaRipristino(const QString& programma, int tipo, const SchedaVeicolo& scheda, const QString& provvisorio)
{
    return ScrivoNotaCambio(notaRipristino(programma, tipo), recordScheda(scheda), provvisorio);
}

bool CompletoRipristino(const QString& programma, int tipo)
{
    std::optional<SchedaVeicolo> scheda;
    return CompletoCambio(
        notaRipristino(programma, tipo),
        [&](const NotaCambio& cambio) {
            scheda = schedaDaRecord(cambio.record);
            // A restore always brings its card's file.
            return scheda && !campiNulli(*scheda, true) && !cambio.provvisorio.isEmpty()
                       ? percorsoRipristino(programma, tipo, *scheda)
                       : QString();
        },
        [&] {
            ArchiveConnection live(fileArchivi(programma, nomiArchivio(tipo).archivio));
            return live.open() && TabellaSchede(live, tipo).salvo(*scheda);
        });
}

// ---- base maps ----------------------------------------------------------------------------

QStringList CaricoElencoFileB(const QString& cartella)
{
    QStringList nomi;
    const QStringList file =
        QDir(cartella).entryList({QStringLiteral("*.QVB")}, QDir::Files, QDir::Name);
    for (const QString& f : file)
        nomi << f.chopped(4);
    return nomi;
}

std::optional<QString> CommentiMappa(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than a base map can hold tells a longer file, and a file of one endless
    // line is never read whole, nor laid out in a text box.
    constexpr qint64 Massimo = MassimoCommentiMappa + LunghezzaImmagine;
    const QByteArray dati = f.read(Massimo + 1);
    if (f.error() != QFileDevice::NoError || dati.size() > Massimo)
        return std::nullopt;
    qsizetype immagine = 0;
    while (immagine < dati.size()) {
        const qsizetype fine = dati.indexOf('\n', immagine);
        const qsizetype dopo = fine < 0 ? dati.size() : fine + 1;
        if (!dati.sliced(immagine, dopo - immagine).trimmed().startsWith('\''))
            break;
        immagine = dopo;
    }
    ImmagineEEPROM letta;
    if (immagine > MassimoCommentiMappa || parseImage(dati.sliced(immagine), letta) != ImageStatus::Ok)
        return std::nullopt;
    // Older map files hold their comments in the Windows code page, newer ones in UTF-8.
    QString commenti;
    for (QStringView riga : QStringTokenizer(decodeText(dati.first(immagine)), u'\n')) {
        riga = riga.trimmed();
        if (!riga.startsWith(u'\''))
            break;
        commenti += riga.mid(1).toString() + QStringLiteral("\r\n");
    }
    return commenti;
}

QString FileMappa(const QString& cartella, const QString& nome)
{
    return PercorsoInArchivio(cartella, {nome}, QStringLiteral(".QVB"));
}

QString TestoConEscluse(const ProgramSettings& settings, const QString& testo, const char* chiave,
                        const QStringList& escluse)
{
    if (escluse.isEmpty())
        return testo;
    return testo + QLatin1Char('\n') + settings.LeggoTesto("ERRORI", chiave) + QLatin1Char(' ') +
           escluse.join(QStringLiteral("; "));
}

QString TestoConTenuti(const ProgramSettings& settings, const QString& testo, const QList<FileTenuto>& tenuti)
{
    QStringList voci;
    for (const FileTenuto& t : tenuti)
        voci << QDir::toNativeSeparators(t.sulSupporto) + QStringLiteral(" -> ") + t.nome;
    return TestoConEscluse(settings, testo, "TENUTI_DA_PARTE", voci);
}

namespace {

// The files of the folder that a listing of its files shows (no hidden one; a link leading to a
// file is one, and goes itself, never what it leads to), sorted; nullopt when the folder cannot
// be listed whole.
std::optional<QStringList> fileVisibili(const QString& cartella)
{
    DIR* d = ::opendir(QFile::encodeName(cartella).constData());
    if (!d)
        return std::nullopt;
    QStringList nomi;
    for (;;) {
        errno = 0;
        const dirent* voce = ::readdir(d);
        if (!voce)
            break;
        if (voce->d_name[0] == '.')
            continue;
        // Only a link, or an entry the listing does not say the kind of, is looked at.
        struct stat st{};
        const bool guardo = voce->d_type == DT_LNK || voce->d_type == DT_UNKNOWN;
        if (voce->d_type == DT_REG ||
            (guardo && ::fstatat(::dirfd(d), voce->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)))
            nomi << QFile::decodeName(voce->d_name);
    }
    const bool intero = errno == 0;
    ::closedir(d);
    if (!intero)
        return std::nullopt;
    nomi.sort();
    return nomi;
}

} // namespace

EsitoCopia SalvoMappe(const QString& programma, const QString& dest, const QStringList& nomi)
{
    const QString lavoro = PercorsoSulDisco(programma + QLatin1Char('/') + QLatin1String(CartellaMappe));
    // The backup deletes what else its folder holds: never the program's files.
    if (ReachesProgramFolder(dest, CartellaMappe, programma))
        return EsitoCopia::fallita(NessunaClasse);
    const QString destinazione = BackupSubfolder(dest, CartellaMappe);
    // The backup leaves in that folder only the maps it copies: a maps folder on the medium
    // that is a link (to another folder, or to the medium's own top) would have the files of
    // the folder it leads to deleted.
    if (PercorsoRisolto(destinazione) != QDir(PercorsoRisolto(dest)).filePath(QFileInfo(destinazione).fileName()))
        return EsitoCopia::fallita(NessunaClasse);
    // Held until the last copy is in place or gone, and the older maps removed.
    const PresaCartella presa(destinazione, MediumClaim::Kind::Exclusive);
    if (!presa.consente())
        return presa.rifiuto();
    // The maps removed below are flushed too, through a handle opened before anything changes
    // there: a stick pulled out right after the run said done must not bring them back.
    MediaToFlush supporto;
    errno = 0;
    if (!supporto.Add(destinazione))
        return EsitoCopia::fallita(ClasseErrore(errno));
    // The part copies of a backup ended before its end: hidden, they are not among what the
    // destination loses below.
    RemovePartCopies(destinazione, false, mappaDiBase);
    CopieInAttesa copie(presa);
    QStringList escluse;
    for (const QString& nome : nomi) {
        const QString da = FileMappa(lavoro, nome);
        if (da.isEmpty() || !QFileInfo(da).isFile()) {
            escluse << nome;
            continue;
        }
        if (EsitoCopia esito; !copie.Aggiungo(da, destinazione + QLatin1Char('/') + QFileInfo(da).fileName(), esito))
            return esito;
    }
    QStringList copiate;
    for (const QString& finale : copie.Finali())
        copiate << QFileInfo(finale).fileName();
    EsitoCopia esito = copie.Sostituisco();
    esito.escluse = escluse;
    // The new backup is in place: only now does the destination lose the maps it held that the
    // program no longer has. A backup that failed leaves them with the older ones. One left
    // there (kept by the medium, or a folder that cannot be listed) is said: a restore would
    // bring it back.
    if (esito.ok) {
        const std::optional<QStringList> presenti = fileVisibili(destinazione);
        esito.elencoMancato = !presenti;
        QStringList rimosse;
        for (const QString& f : presenti.value_or(QStringList())) {
            if (copiate.contains(f))
                continue;
            const QByteArray file = QFile::encodeName(destinazione + QLatin1Char('/') + f);
            if (::unlink(file.constData()) == 0)
                rimosse << f;
            else if (errno != ENOENT)
                esito.nonRimosse << f;
        }
        RemoveKeptAside(destinazione, false, mappaDiBase);
        // A removal the medium did not take may be undone by a stick pulled out now: said, as
        // a map that could not be removed is.
        if (int numero = 0; !rimosse.isEmpty() && !supporto.Flush(numero))
            esito.nonRimosse << rimosse;
    }
    return esito;
}

} // namespace torvex
