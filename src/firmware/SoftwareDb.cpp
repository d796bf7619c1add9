#include "firmware/SoftwareDb.h"

#include "core/Helpers.h"

namespace torvex {

QStringList schemaS19()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS S19 (NOMES19 TEXT(20) COLLATE NOCASE, VERSIONE TEXT(16), NOTE TEXT)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS PER_NOME ON S19 (RTRIM(NOMES19) COLLATE NOCASE)"),
    };
}

bool CreoArchivioS19(const QString& cartella, const QString& nomeDb, const NotificaArchivio& notifica)
{
    const QString software = cartella + QStringLiteral("/SOFTWARE");
    if (!EsisteFile(software, AttributoCartella) && !CreoCartella(software + QLatin1Char('/')))
        return false;
    return assicuroDatabase(software + QLatin1Char('/') + nomeDb, schemaS19(), notifica);
}

} // namespace torvex
