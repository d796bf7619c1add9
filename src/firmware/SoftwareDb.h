#pragma once
// The software archive database "SOFTWARE/SOFTWARE.MDB" (and its backups "DBS19.MDB"): table
// S19, one record per firmware version, with the unique index PER_NOME on its name.
#include "archive/ArchiveDb.h"

#include <QString>
#include <QStringList>

namespace torvex {

// The schema statements of table S19: NOMES19 (20), VERSIONE (16), NOTE (memo), and PER_NOME
// on NOMES19 (unique; case and trailing blanks ignored).
QStringList schemaS19();

// Creates or verifies cartella + "/SOFTWARE/" + nomeDb with table S19 and index PER_NOME,
// creating the folder "SOFTWARE" when missing; an existing table is never changed. Repairs a
// damaged database; a file that is no database is moved aside (reported through `notifica`).
// Closes the database again. False when it ends unusable.
bool CreoArchivioS19(const QString& cartella, const QString& nomeDb, const NotificaArchivio& notifica = {});

} // namespace torvex
