#include "core/FileNames.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace torvex {

namespace {

// Device names the old platform gives a meaning in every folder, whatever the extension.
bool nomeRiservato(const QString& nome)
{
    QString base = nome.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    if (base == QLatin1String("CON") || base == QLatin1String("PRN") || base == QLatin1String("AUX") ||
        base == QLatin1String("NUL"))
        return true;
    if (base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))))
        return base[3] >= QLatin1Char('1') && base[3] <= QLatin1Char('9');
    return false;
}

// The entry of cartella named nome in the spelling it has on disk, the exact one first;
// nothing when cartella holds no such entry in any letter case.
std::optional<QString> voceEsistente(const QString& cartella, const QString& nome)
{
    // System: a link whose target is missing (a serial device not plugged in) is an entry too.
    const QStringList voci =
        QDir(cartella).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (voci.contains(nome))
        return nome;
    for (const QString& v : voci) {
        if (v.compare(nome, Qt::CaseInsensitive) == 0)
            return v;
    }
    return std::nullopt;
}

bool esiste(const QString& percorso)
{
    const QFileInfo info(percorso);
    return info.exists() || info.isSymLink();
}

} // namespace

QString PercorsoInArchivio(const QString& cartella, const QStringList& nomi, const QString& estensione)
{
    if (nomi.isEmpty())
        return {};
    QString percorso = cartella;
    if (!percorso.endsWith(QLatin1Char('/')))
        percorso += QLatin1Char('/');
    for (qsizetype i = 0; i < nomi.size(); ++i) {
        if (!NomeFileValido(nomi[i]))
            return {};
        percorso += nomi[i].trimmed();
        if (i < nomi.size() - 1)
            percorso += QLatin1Char('/');
    }
    return PercorsoSulDisco(percorso + estensione);
}

QString PercorsoSulDisco(const QString& percorso)
{
    if (percorso.isEmpty() || esiste(percorso))
        return percorso;
    const QStringList parti = percorso.split(QLatin1Char('/'));
    QString risolto;
    bool trovato = true;
    for (qsizetype i = 0; i < parti.size(); ++i) {
        const QString& parte = parti[i];
        const QString cartella = i == 0 ? QStringLiteral(".") : risolto.isEmpty() ? QStringLiteral("/") : risolto;
        if (i > 0)
            risolto += QLatin1Char('/');
        // The folder is listed only for a name missing as spelt; below a name found in no
        // spelling nothing can be found either.
        const bool nome = !parte.isEmpty() && parte != QLatin1String(".") && parte != QLatin1String("..");
        if (!nome || !trovato || esiste(risolto + parte)) {
            risolto += parte;
            continue;
        }
        const std::optional<QString> voce = voceEsistente(cartella, parte);
        trovato = voce.has_value();
        risolto += voce.value_or(parte);
    }
    return risolto;
}

EsitoNomeFile ControlloNomeFile(const QString& testo)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return EsitoNomeFile::Vuoto;
    // The whole text is checked, blanks around it included: a caller that builds a path
    // from the text as typed must not get a line end or a tab into it.
    for (const QChar c : testo) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return EsitoNomeFile::Separatore;
        if (c.unicode() < 32 || c.category() == QChar::Other_Control)
            return EsitoNomeFile::Controllo;
        if (c == QLatin1Char('*') || c == QLatin1Char('?'))
            return EsitoNomeFile::Jolly;
        if (QStringView(u"<>:\"|").contains(c))
            return EsitoNomeFile::Vietato;
    }
    if (t == QLatin1String(".") || t.contains(QLatin1String("..")))
        return EsitoNomeFile::Punti;
    if (nomeRiservato(t))
        return EsitoNomeFile::Riservato;
    return EsitoNomeFile::Valido;
}

} // namespace torvex
