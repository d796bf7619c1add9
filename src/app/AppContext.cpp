#include "app/AppContext.h"

#include "live/Grafici.h"

#include <QLockFile>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace torvex {

namespace {

// Until the calibration module offers its own: every measured calibration entry not acquired
// (-1), the rpm divider for 10 too; the divider for 1000, the phonic wheel, the rev threshold
// and the pressure-sensor kind keep their values.
void azzeroAcquisizioni(TabellaTarature& t)
{
    auto azzero = [](Taratura& v) {
        v.Dato = -1;
        v.DatoSalvato = -1;
    };
    for (Taratura& v : t.MAP) azzero(v);
    for (Taratura& v : t.Altri_MAP) azzero(v);
    for (Taratura& v : t.Sonda_Lambda) azzero(v);
    for (Taratura& v : t.Altri_Lambda) azzero(v);
    for (Taratura& v : t.TPS) azzero(v);
    for (Taratura& v : t.Altri_TPS) azzero(v);
    azzero(t.DivGiri[0]);
}

} // namespace

AppContext::AppContext(const QString& cartellaProgramma, const QString& etichettaEdizione)
    : EtichettaEdizione(etichettaEdizione)
    , settings(cartellaProgramma)
    , messageBox(settings)
    , link(settings, linkState)
    , live(settings, edition, link, linkState, unit, Tarature, resolution)
    , connessione(settings, edition, resolution, link, modello)
{
    MessaggioDiSistema = [](const QString& titolo, const QString& testo) {
        QMessageBox box(QMessageBox::NoIcon, titolo, testo, QMessageBox::Ok);
        box.exec();
    };
    TerminoProgramma = [this] {
        // The running-instance mark goes with the process: one left behind would refuse every
        // later start from another computer sharing the folder.
        if (istanza_)
            istanza_->unlock();
        std::fflush(nullptr);
        std::_Exit(0);
    };
    link.showSystemMessage = [this](const QString& titolo, const QString& testo) {
        if (MessaggioDiSistema)
            MessaggioDiSistema(titolo, testo);
    };
    modules.AzzeroAcquisizioni = [this] { azzeroAcquisizioni(Tarature); };
    modules.CaricoNomiCanali = [this] { live.CaricoNomiCanali(); };
    modules.AggiornoGrafici = [this] { live.AggiornoGrafici(); };
    modules.ChiudoGrafico = [this] { live.ChiudoGrafico(); };
    modules.SpieSpente = [this] { live.AggiornoSpie(2); };
    modules.RegistrazioneInCorso = [this] { return live.RegistrazioneInCorso(); };
    modules.FineRegistrazione = [this] { live.ChiudoRegistrazione(); };
    modules.CreoGrafici = [this]() -> QWidget* { return new Grafici(live); };

    live.Agganci.AvvioConnessione = [this] { connessione.AvvioConnessione(); };
    connessione.Agganci.CarattereStato = [this] {
        const QString& stato = live.ValoriCanali[0].Grezzo[canale::Commut];
        return stato.isEmpty() ? QChar() : stato.front();
    };
    connessione.Agganci.TerminoProgramma = [this] {
        if (TerminoProgramma)
            TerminoProgramma();
    };
    live.Agganci.EsciProgramma = [this] {
        if (TerminoProgramma)
            TerminoProgramma();
    };
    live.Agganci.MostroErrore = [this](const QString& testo) {
        messageBox.showNotice(testo, IconaEsclamazione | PulsantiOK);
    };
}

AppContext::~AppContext() = default;

bool AppContext::PrendoIstanza()
{
    if (istanza_)
        return true;
    auto blocco = std::make_unique<QLockFile>(settings.file(QString::fromLatin1(FileIstanza)));
    // Only a running program holds the lock; one left by a crash is taken over.
    blocco->setStaleLockTime(0);
    if (blocco->tryLock(0)) {
        istanza_ = std::move(blocco);
        return true;
    }
    // A folder where the lock cannot be written (installed read-only) does not stop the program.
    return blocco->error() != QLockFile::LockFailedError;
}

} // namespace torvex
