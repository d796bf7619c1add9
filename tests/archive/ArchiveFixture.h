/*
 * Test helpers for the card archives. filoScheda opens or creates the EEPROM or data archive under
 * a root, saves one card record and, when content is given, writes its file under the archive's
 * card folder. schedeIn and contenuto read records and file bytes back. ArchiveFixture makes a
 * temporary program folder with English settings, and sends each message box to a substitute that
 * records its text and returns a settable answer.
 */
#pragma once
// A program folder with card archives and their files, for the delete, backup and restore tests.
#include "archive/ArchiveDb.h"
#include "archive/CopieArchivio.h"

#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace torvex::test {

// A card of kind tipo (with its file when contenuto is not null) under root.
inline void filoScheda(const QString& radice, int tipo, const QString& marca, const QString& modello,
                       const QString& file, const QByteArray& contenuto, const QString& tipoEE = {},
                       const QString& dbNome = {})
{
    const NomiArchivio nomi = nomiArchivio(tipo);
    // dbNome replaces the archive's own name, so a card can be written into another database, such
    // as a backup's.
    const QString db = radice + QStringLiteral("/ARCHIVI/") + (dbNome.isEmpty() ? nomi.archivio : dbNome);
    ASSERT_TRUE(tipo == TabellaDATI ? AproArchivioDati(radice, QFileInfo(db).fileName())
                                    : AproArchivioEEPROM(radice, QFileInfo(db).fileName()));
    ArchiveConnection c(db);
    ASSERT_TRUE(c.open());
    SchedaVeicolo s;
    s.MARCA = marca;
    s.MODELLO = modello;
    s.FILE = file;
    s.ANNO = QStringLiteral("2004");
    s.NOTE = QStringLiteral("note ") + file;
    s.TIPOEE = tipoEE;
    ASSERT_TRUE(TabellaSchede(c, tipo).salvo(s));
    // A null array saves the record alone; an empty but non-null one still creates an empty file.
    if (contenuto.isNull())
        return;
    // The path trims brand and model, while the record keeps them as given.
    const QString percorso = radice + QStringLiteral("/ARCHIVI/") + nomi.cartella + QLatin1Char('/') + marca.trimmed() +
                             QLatin1Char('/') + modello.trimmed() + QLatin1Char('/') + file + nomi.estensione;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(percorso).absolutePath()));
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenuto);
}

inline QList<SchedaVeicolo> schedeIn(const QString& db, int tipo)
{
    ArchiveConnection c(db);
    // An archive that cannot be opened gives an empty list, the same as one with no cards.
    if (!c.open())
        return {};
    return TabellaSchede(c, tipo).tutte();
}

inline QByteArray contenuto(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ArchiveFixture : public ::testing::Test {
protected:
    ArchiveFixture()
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        messaggi.setSostituto([this](const QString& testo, int, const QString&, int) {
            mostrati << testo;
            return risposta;
        });
    }

    QString programma() const { return folder.path(); }

    // Members are built in declaration order: settings needs folder's path, and messaggi needs
    // settings.
    TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    MessageBox messaggi{settings};
    QStringList mostrati;
    // The substitute returns this on every call, so a test sets it before the question is asked.
    int risposta = RispostaSi;
};

} // namespace torvex::test
