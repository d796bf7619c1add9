#include "archive/CopieSchede.h"

#include "archive/AltroF.h"
#include "archive/CopieArchivio.h"
#include "archive/VistaScheda.h"
#include "core/Feedback.h"
#include "core/ProgramSettings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

namespace {

// The kinds of one run: 1 or 2 alone, anything else both, EEPROM first.
QList<int> tipiDelGiro(int tipoArchivio)
{
    if (tipoArchivio == TabellaEEPROM || tipoArchivio == TabellaDATI)
        return {tipoArchivio};
    return {TabellaEEPROM, TabellaDATI};
}

// The results of the passes of one run, as one.
void sommo(EsitoArchivi& totale, const EsitoArchivi& passo)
{
    totale.ok = totale.ok && passo.ok;
    if (!passo.ok)
        totale.classe = passo.classe;
    totale.ripristinato = totale.ripristinato || passo.ripristinato;
    totale.rifiutate += passo.rifiutate;
}

} // namespace

QString TestoConRifiutate(const ProgramSettings& settings, const QString& testo, const EsitoArchivi& esito)
{
    if (esito.rifiutate.isEmpty())
        return testo;
    QStringList schede;
    for (const SchedaRifiutata& s : esito.rifiutate)
        schede << s.marca.trimmed() + QLatin1Char(' ') + s.modello.trimmed() + QLatin1Char(' ') + s.file.trimmed();
    return testo + QLatin1Char('\n') + settings.LeggoTesto("ERRORI", "SCHEDE_RIFIUTATE") + QLatin1Char(' ') +
           schede.join(QStringLiteral("; "));
}

Salvat::Salvat(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
               QWidget* parent)
    : FinestraCopie(settings, messaggi, timeOutDati, QStringLiteral("Salvat"), QStringLiteral("Salva"), true, parent)
    , tipoArchivio_(tipoArchivio)
{
    Labsalva()->setText(Testo("LABSALVA"));
    connect(Azione(), &QPushButton::clicked, this, &Salvat::Salva_Click);
    ImpostoCartella(settings_.PercorsoProgramma);
}

void Salvat::Salva_Click()
{
    FermoTimeOut fermo(timeOutDati_);
    const QString dest = CartellaScelta();
    if (dest.isEmpty())
        return;
    Stato(Testo("SEGNALAZIONE_1"));
    EsitoArchivi esito;
    {
        Occupato occupato(this);
        QCoreApplication::processEvents();
        for (int tipo : tipiDelGiro(tipoArchivio_)) {
            sommo(esito, SalvoArchivio(settings_.PercorsoProgramma, dest, tipo, nullptr));
            if (!esito.ok)
                break;
        }
    }
    Beep();
    Stato(TestoConRifiutate(settings_, esito.ok ? Testo("SEGNALAZIONE_2") : TestoFallimento(esito.classe, "SEGNALAZIONE_3"),
                            esito));
}

Ripri::Ripri(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
             QWidget* parent)
    : FinestraCopie(settings, messaggi, timeOutDati, QStringLiteral("Ripri"), QStringLiteral("Ripristina"), false,
                    parent)
    , tipoArchivio_(tipoArchivio)
{
    Labsalva()->setText(Testo("LABSALVA"));
    scheda_ = new VistaScheda(settings_, settings_.LeggoTesto("SalvatP", "SCHEDA.CAPTION"), this);
    Corpo()->addWidget(scheda_);
    Corpo()->addStretch();
    connect(Azione(), &QPushButton::clicked, this, &Ripri::Ripristina_Click);
    ImpostoCartella(settings_.PercorsoProgramma);
}

void Ripri::Ripristina_Click()
{
    FermoTimeOut fermo(timeOutDati_);
    const QString src = CartellaScelta();
    if (src.isEmpty())
        return;
    EsitoArchivi esito;
    {
        Occupato occupato(this);
        AgganciRipristino agganci;
        agganci.MostroScheda = [this](const SchedaVeicolo& s) { scheda_->Mostro(s); };
        agganci.ChiedoAltroFile = [this](SchedaVeicolo& s, QString& file, const std::function<bool(const QString&)>& usato) {
            Beep();
            return ChiedoAltroFile(settings_, s, file, usato, this);
        };
        for (int tipo : tipiDelGiro(tipoArchivio_)) {
            Stato(Testo("SEGNALAZIONE_1"));
            QCoreApplication::processEvents();
            // Both passes count: cards restored by the first are reported even when the second
            // finds nothing to restore.
            sommo(esito, RipristinoArchivio(settings_.PercorsoProgramma, src, tipo, nullptr, agganci));
            if (!esito.ok)
                break;
        }
    }
    Beep();
    const QString testo = !esito.ok            ? TestoFallimento(esito.classe, "SEGNALAZIONE_3")
                          : esito.ripristinato ? Testo("SEGNALAZIONE_2")
                                               : Testo("SEGNALAZIONE_4");
    Stato(TestoConRifiutate(settings_, testo, esito));
}

} // namespace torvex
