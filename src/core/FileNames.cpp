#include "core/FileNames.h"

#include <QDir>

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

// The entry of folder named nome, in the spelling it has on disk; nome itself when there is
// none (or when the exact spelling exists).
QString voceEsistente(const QString& cartella, const QString& nome)
{
    const QStringList voci = QDir(cartella).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (voci.contains(nome))
        return nome;
    for (const QString& v : voci) {
        if (v.compare(nome, Qt::CaseInsensitive) == 0)
            return v;
    }
    return nome;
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
        const bool ultimo = i == nomi.size() - 1;
        const QString nome = nomi[i].trimmed() + (ultimo ? estensione : QString());
        percorso += voceEsistente(percorso, nome);
        if (!ultimo)
            percorso += QLatin1Char('/');
    }
    return percorso;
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
