/*
 * Supplies the statements of table S19 and hands them, with the SOFTWARE subfolder of the given
 * folder, to the shared database helper that creates or checks the archive.
 */
#include "firmware/SoftwareDb.h"

namespace torvex {

QStringList schemaS19()
{
    // The index on RTRIM(NOMES19) with NOCASE makes "ab" and "AB  " collide, so each version name
    // can be stored only once.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS S19 (NOMES19 TEXT(20) COLLATE NOCASE, VERSIONE TEXT(16), NOTE TEXT)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS PER_NOME ON S19 (RTRIM(NOMES19) COLLATE NOCASE)"),
    };
}

bool CreoArchivioS19(const QString& cartella, const QString& nomeDb, const NotificaArchivio& notifica)
{
    return assicuroDatabaseIn(cartella + QStringLiteral("/SOFTWARE"), nomeDb, schemaS19(), notifica);
}

} // namespace torvex
