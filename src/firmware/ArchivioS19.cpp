#include "firmware/ArchivioS19.h"

#include "archive/NotaCambio.h"
#include "core/FileNames.h"
#include "core/Helpers.h"
#include "firmware/SoftwareDb.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cerrno>

namespace torvex {

namespace {

const QString Copia = QStringLiteral("DBS19.MDB");

// The folders and the database under root as they are spelt on disk (see PercorsoSulDisco).
QString cartellaSoftware(const QString& radice)
{
    return BackupSubfolder(radice, SoftwareFolderName);
}

QString cartellaFile(const QString& radice)
{
    return PercorsoSulDisco(radice + QStringLiteral("/SOFTWARE/FILES19"));
}

// An entry's firmware file in that folder, by name in any letter case.
bool fileS19(const QString& nome)
{
    return nome.endsWith(QLatin1String(".S19"), Qt::CaseInsensitive);
}

// The software database a backup holds, or a restore's working copy of it, in any letter case.
bool copiaS19(const QString& nome)
{
    return nome.compare(Copia, Qt::CaseInsensitive) == 0;
}

QString databaseSoftware(const QString& radice)
{
    return PercorsoSulDisco(radice + QStringLiteral("/SOFTWARE/SOFTWARE.MDB"));
}

QVariant valore(const QString& s)
{
    return s.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

QString testo(const QSqlQuery& q, int i)
{
    return q.value(i).isNull() ? QString() : q.value(i).toString();
}

// Whether the entry's fields fit their sizes; one read from a database written elsewhere may not.
bool neiLimiti(const VoceS19& v)
{
    return v.NOMES19.size() <= 20 && v.VERSIONE.size() <= 16;
}

// The note of an entry's update under way (see NotaCambio.h).
QString notaAggiornamento(const QString& radice)
{
    return cartellaSoftware(radice) + QStringLiteral("/S19.AGG");
}

QByteArray recordVoce(const VoceS19& v)
{
    QByteArray dati;
    QDataStream s(&dati, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << v.NOMES19 << v.VERSIONE << v.NOTE;
    return dati;
}

std::optional<VoceS19> voceDaRecord(const QByteArray& record)
{
    VoceS19 v;
    QDataStream s(record);
    s.setVersion(QDataStream::Qt_6_0);
    s >> v.NOMES19 >> v.VERSIONE >> v.NOTE;
    if (s.status() != QDataStream::Ok || !s.atEnd() || !neiLimiti(v) || v.NOMES19.trimmed().isEmpty())
        return std::nullopt;
    return v;
}

} // namespace

std::optional<QList<qint64>> TabellaS19::righe(const QString& nome)
{
    // The list shows names in upper case and each must find its entry again; the engine's
    // NOCASE folds plain ASCII only ("PIÙ" would not find "più"), so names are compared
    // here, trailing blanks ignored.
    QList<qint64> trovate;
    QSqlQuery q(conn_.db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT rowid, NOMES19 FROM S19 WHERE NOMES19 IS NOT NULL ORDER BY rowid"))) {
        errore_ = q.lastError().text();
        return std::nullopt;
    }
    const auto forma = [](const QString& s) {
        qsizetype n = s.size();
        while (n > 0 && s[n - 1] == u' ')
            --n;
        return s.left(n).toUpper();
    };
    const QString cercato = forma(nome.trimmed());
    while (q.next()) {
        if (forma(q.value(1).toString()) == cercato)
            trovate << q.value(0).toLongLong();
    }
    if (q.lastError().isValid()) {
        errore_ = q.lastError().text();
        return std::nullopt;
    }
    return trovate;
}

std::optional<VoceS19> TabellaS19::cerco(const QString& nome)
{
    errore_.clear();
    const auto trovate = righe(nome);
    if (!trovate || trovate->isEmpty())
        return std::nullopt;
    QSqlQuery q(conn_.db());
    q.prepare(QStringLiteral("SELECT NOMES19, VERSIONE, NOTE FROM S19 WHERE rowid = :riga"));
    q.bindValue(QStringLiteral(":riga"), trovate->first());
    if (!q.exec()) {
        errore_ = q.lastError().text();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return VoceS19{testo(q, 0), testo(q, 1), testo(q, 2)};
}

bool TabellaS19::cancello(const QString& nome)
{
    errore_.clear();
    const auto trovate = righe(nome);
    if (!trovate)
        return false;
    const std::optional<int> cancellate = CancelloRighe(conn_.db(), QStringLiteral("S19"), *trovate, errore_);
    return cancellate && *cancellate > 0;
}

bool TabellaS19::salvo(const VoceS19& v)
{
    if (!neiLimiti(v)) {
        errore_ = QStringLiteral("field too long");
        return false;
    }
    // The old record goes and the new one comes in one transaction: an insert that fails (a
    // full disk) must not leave the entry gone. Inside a caller's transaction, that one holds.
    QSqlDatabase db = conn_.db();
    const bool propria = db.transaction();
    const auto fallisco = [&] {
        if (propria)
            db.rollback();
        return false;
    };
    if (!v.NOMES19.isNull() && cerco(v.NOMES19) && !cancello(v.NOMES19))
        return fallisco();
    if (!errore_.isEmpty())
        return fallisco();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO S19 (NOMES19, VERSIONE, NOTE) VALUES (:n, :v, :t)"));
    q.bindValue(QStringLiteral(":n"), valore(v.NOMES19));
    q.bindValue(QStringLiteral(":v"), valore(v.VERSIONE));
    q.bindValue(QStringLiteral(":t"), valore(v.NOTE));
    if (!q.exec()) {
        errore_ = q.lastError().text();
        return fallisco();
    }
    if (propria && !db.commit()) {
        errore_ = db.lastError().text();
        return fallisco();
    }
    return true;
}

QStringList CaricoListaS19(const QString& percorsoDb)
{
    QStringList nomi;
    ArchiveConnection c(percorsoDb);
    if (!c.open())
        return nomi;
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT NOMES19 FROM S19 WHERE NOMES19 IS NOT NULL ORDER BY NOMES19")))
        return nomi;
    while (q.next())
        nomi << q.value(0).toString().trimmed().toUpper();
    return nomi;
}

QString FileS19(const QString& radice, const QString& nome)
{
    const QString percorso = PercorsoInArchivio(cartellaFile(radice), {nome}, QStringLiteral(".S19"));
    if (percorso.isEmpty() || !DentroCartella(percorso, cartellaFile(radice)))
        return {};
    return percorso;
}

bool CancelloVoceS19(ArchiveConnection& archivio, const QString& programma, const QString& nome)
{
    TabellaS19 tabella(archivio);
    if (!tabella.cerco(nome))
        return false;
    const QString file = FileS19(programma, nome);
    if (!archivio.db().transaction())
        return false;
    const bool ok = tabella.cancello(nome) &&
                    (file.isEmpty() || !QFileInfo(file).isFile() || QFile::remove(file));
    if (!ok || !archivio.db().commit()) {
        archivio.db().rollback();
        return false;
    }
    return true;
}

EsitoCopia SalvoS19(const QString& programma, const QString& dest, const QStringList& nomi)
{
    if (ReachesProgramFolder(dest, SoftwareFolderName, programma))
        return EsitoCopia::fallita(NessunaClasse);
    errno = 0;
    if (!CreoCartellaSulSupporto(cartellaFile(dest)))
        return EsitoCopia::fallita(ClasseErrore(errno));
    // Held until the last copy of the run is in place or gone: the clean-up below must never
    // take another run's live copies for leftovers, nor the roll-back another run's files for
    // its own.
    const PresaCartella presa(cartellaSoftware(dest), MediumClaim::Kind::Exclusive);
    if (!presa.consente())
        return presa.rifiuto();
    // The part copies of a backup ended before its end (killed, the power cut) would stay for
    // good, taking the room the next backups need: the firmware files' and the database's, and
    // the database an older version of the program built on the medium itself.
    RemovePartCopies(cartellaFile(dest), false, fileS19);
    const QString software = cartellaSoftware(dest);
    RemovePartCopies(software, false, copiaS19);
    RimuovoFileDatabase(PercorsoSulDisco(software + QStringLiteral("/DBS19.NEW")));
    // The new database is built on this computer, in a folder only its user can read, and goes
    // to the medium as one more file: there it has the rights of the backup it replaces before
    // it holds a byte, and what the medium refuses is known by its cause.
    QTemporaryDir locale(BackupBuildFolderPrefix(programma) + QStringLiteral("XXXXXX"));
    if (!locale.isValid() || !CreoArchivioS19(locale.path(), Copia))
        return EsitoCopia::fallita(NessunaClasse);
    const QString nuovo = PercorsoSulDisco(locale.path() + QStringLiteral("/SOFTWARE/") + Copia);
    // Every file is copied beside the one it replaces, and all take their places only once the
    // last is whole: a backup that fails part way (a full medium, an entry that cannot be read)
    // leaves the older one as it was, every record with its own version's file.
    CopieInAttesa copie(presa);
    EsitoCopia esito;
    QStringList escluse;
    {
        ArchiveConnection sorgente(databaseSoftware(programma));
        ArchiveConnection bersaglio(nuovo);
        if (!sorgente.open() || !bersaglio.open()) {
            esito = EsitoCopia::fallita(NessunaClasse);
        } else {
            TabellaS19 da(sorgente);
            TabellaS19 a(bersaglio);
            for (const QString& nome : nomi) {
                const auto voce = da.cerco(nome);
                // An entry that cannot be read fails the backup: it must not seem backed up.
                if (!da.lastError().isEmpty()) {
                    esito = EsitoCopia::fallita(NessunaClasse);
                    break;
                }
                if (!voce || voce->NOMES19.isNull())
                    continue;
                const QString daFile = FileS19(programma, voce->NOMES19);
                const QString aFile = FileS19(dest, voce->NOMES19);
                // Its file cannot be read or written there (a name that cannot name a file, a
                // link leading out of the folder, no file, or a folder or a FIFO where the file
                // should be): the entry is left out, the others copied, and the run names it
                // rather than report every chosen entry backed up.
                if (daFile.isEmpty() || aFile.isEmpty() || !neiLimiti(*voce) || !QFileInfo(daFile).isFile()) {
                    escluse << voce->NOMES19.trimmed();
                    continue;
                }
                if (!a.salvo(*voce)) {
                    esito = EsitoCopia::fallita(NessunaClasse);
                    break;
                }
                if (!copie.Aggiungo(daFile, aFile, esito))
                    break;
            }
        }
    }
    if (!esito.ok)
        return esito;
    if (!copie.AggiungoIndice(nuovo, PercorsoSulDisco(software + u'/' + Copia), esito))
        return esito;
    QFile::remove(PercorsoSulDisco(software + QStringLiteral("/DBS19.LDB")));
    esito = copie.Sostituisco();
    esito.escluse = escluse;
    // The new backup is whole: the older files that earlier runs kept aside are no longer its way
    // back.
    if (esito.ok) {
        RemoveKeptAside(cartellaFile(dest), false, fileS19);
        RemoveKeptAside(software, false, copiaS19);
    }
    return esito;
}

EsitoAggiornamento AggiornoS19(const QString& programma, const QString& src, const QStringList& nomi,
                               const AgganciAggiornamento& agganci)
{
    EsitoAggiornamento esito;
    // The program's own files must not be taken for a backup's.
    if (ReachesProgramFolder(src, SoftwareFolderName, programma)) {
        esito.copia = EsitoCopia::fallita(NessunaClasse);
        return esito;
    }
    // Never read while another installation's backup replaces it.
    const PresaCartella presa(cartellaSoftware(src), MediumClaim::Kind::Shared);
    const QString backup = PercorsoSulDisco(cartellaSoftware(src) + u'/' + Copia);
    if (!presa.consente() || !QFileInfo(backup).isFile()) {
        esito.copia = presa.consente() ? EsitoCopia::fallita(NessunaClasse) : presa.rifiuto();
        return esito;
    }
    const QString lavoro = programma + QLatin1Char('/') + Copia;
    RimuovoFileDatabase(lavoro);
    esito.copia = CopioFile(backup, lavoro);
    // Records read after another installation took the folder may be of its backup: the program's
    // own archive is not even opened.
    if (esito.copia.ok && presa.perduta()) {
        RimuovoFileDatabase(lavoro);
        esito.copia = presa.persa();
    }
    if (!esito.copia.ok)
        return esito;
    if (!CreoArchivioS19(programma, QStringLiteral("SOFTWARE.MDB")) ||
        !CreoCartella(cartellaFile(programma) + QLatin1Char('/'))) {
        esito.copia = EsitoCopia::fallita(NessunaClasse);
        RimuovoFileDatabase(lavoro);
        return esito;
    }
    {
        ArchiveConnection archivio(databaseSoftware(programma));
        ArchiveConnection copia(lavoro);
        if (!archivio.open() || !copia.open()) {
            esito.copia = EsitoCopia::fallita(NessunaClasse);
        } else {
            TabellaS19 a(archivio);
            TabellaS19 da(copia);
            for (const QString& nome : nomi) {
                const auto voce = da.cerco(nome);
                // An entry of a damaged backup that cannot be read fails the update: it must
                // not seem brought in.
                if (!da.lastError().isEmpty()) {
                    esito.copia = EsitoCopia::fallita(NessunaClasse);
                    break;
                }
                if (!voce || voce->NOMES19.isNull())
                    continue;
                const QString daFile = FileS19(src, voce->NOMES19);
                const QString aFile = FileS19(programma, voce->NOMES19);
                // An entry the archive cannot hold is left out alone, not the rest of the update;
                // so is one the backup holds no file for (none, or a folder or a FIFO in its
                // place): its record alone would stand for a version the program does not have,
                // or take the program's good file away.
                if (daFile.isEmpty() || aFile.isEmpty() || !neiLimiti(*voce) || !QFileInfo(daFile).isFile()) {
                    esito.rifiutate << voce->NOMES19.trimmed();
                    continue;
                }
                if (agganci.MostroVoce)
                    agganci.MostroVoce(*voce);
                QCoreApplication::processEvents();
                const auto esistente = a.cerco(voce->NOMES19);
                if (esistente && !(agganci.Sovrascrivo && agganci.Sovrascrivo(*voce)))
                    continue;
                // The new file is complete beside the old one before the record changes, and
                // only while the claim holds: read after another installation took the folder,
                // it may be of that one's backup, not of its record's.
                const QString provvisorio = presa.LettoAccanto(daFile, aFile, esito.copia);
                if (!esito.copia.ok)
                    break;
                // The backup's file is the entry's own under a second path: it is in place
                // already, and only the record changes, in one step.
                if (provvisorio.isEmpty()) {
                    if (!a.salvo(*voce)) {
                        esito.copia = EsitoCopia::fallita(NessunaClasse);
                        break;
                    }
                    ++esito.portate;
                    continue;
                }
                // The record and the file change in two steps: a program ended between them
                // finishes the change at its next start (see NotaCambio.h).
                const QString nota = notaAggiornamento(programma);
                if (!ScrivoNotaAggiornamentoS19(programma, *voce, provvisorio)) {
                    AnnulloCambio(nota, provvisorio);
                    esito.copia = EsitoCopia::fallita(NessunaClasse);
                    break;
                }
                if (!a.salvo(*voce)) {
                    AnnulloCambio(nota, provvisorio);
                    esito.copia = EsitoCopia::fallita(NessunaClasse);
                    break;
                }
                if (!FileAlPosto({{}, QFileInfo(provvisorio).fileName()}, aFile)) {
                    esito.copia = EsitoCopia::fallita(ClasseErrore(errno));
                    AnnulloCambio(nota, provvisorio);
                    if (esistente)
                        a.salvo(*esistente);
                    else
                        a.cancello(voce->NOMES19);
                    break;
                }
                QFile::remove(nota);
                ++esito.portate;
            }
        }
    }
    RimuovoFileDatabase(lavoro);
    return esito;
}

bool ScrivoNotaAggiornamentoS19(const QString& programma, const VoceS19& voce, const QString& provvisorio)
{
    return ScrivoNotaCambio(notaAggiornamento(programma), recordVoce(voce), provvisorio);
}

bool CompletoAggiornamentoS19(const QString& programma)
{
    std::optional<VoceS19> voce;
    const bool finito = CompletoCambio(
        notaAggiornamento(programma),
        [&](const NotaCambio& cambio) {
            voce = voceDaRecord(cambio.record);
            return voce ? FileS19(programma, voce->NOMES19) : QString();
        },
        [&] {
            ArchiveConnection archivio(databaseSoftware(programma));
            return archivio.open() && TabellaS19(archivio).salvo(*voce);
        });
    // With no note left, a new file's copy made before its note was written is no one's.
    if (finito)
        RemovePartCopies(cartellaFile(programma), false, fileS19);
    return finito;
}

void RimuovoCopiaLavoroS19(const QString& programma)
{
    RimuovoFileDatabase(programma + QLatin1Char('/') + Copia);
    RemovePartCopies(programma, false, copiaS19);
}

} // namespace torvex
