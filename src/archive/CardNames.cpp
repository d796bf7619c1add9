#include "archive/CardNames.h"

#include "core/ProgramSettings.h"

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

} // namespace

EsitoNomeScheda ControlloNomeScheda(const QString& testo)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return EsitoNomeScheda::Vuoto;
    for (const QChar c : t) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return EsitoNomeScheda::Separatore;
        if (c.unicode() < 32 || c.category() == QChar::Other_Control)
            return EsitoNomeScheda::Controllo;
        if (c == QLatin1Char('*') || c == QLatin1Char('?'))
            return EsitoNomeScheda::Jolly;
        if (QStringView(u"<>:\"|").contains(c))
            return EsitoNomeScheda::Vietato;
    }
    if (t == QLatin1String(".") || t.contains(QLatin1String("..")))
        return EsitoNomeScheda::Punti;
    if (nomeRiservato(t))
        return EsitoNomeScheda::Riservato;
    return EsitoNomeScheda::Valido;
}

QString TestoNomeNonValido(const ProgramSettings& settings, const QString& etichetta)
{
    const QString regola = settings.LeggoTesto("ERRORI", "NOME_SCHEDA_NON_VALIDO");
    const QString campo = etichetta.trimmed();
    return campo.isEmpty() ? regola : campo + QStringLiteral(": ") + regola;
}

} // namespace torvex
