#include "app/AppContext.h"

#include "core/WindowTitles.h"
#include "live/Grafici.h"
#include "model/ImageFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace torvex {

namespace {

// The signals by which the system asks the process to end.
constexpr int SegnaliFine[] = {SIGTERM, SIGHUP};

// The write end of the pipe that tells the event loop an end signal came. A signal handler
// reaches nothing but a global, and it may do nothing but write a byte: the program's end
// runs from the event loop, between two of its steps.
volatile std::sig_atomic_t tuboSegnale = -1;

extern "C" void SegnaloFine(int)
{
    const int salvato = errno;
    const char uno = 1;
    if (tuboSegnale >= 0) {
        // A full pipe already holds the request.
        [[maybe_unused]] const ssize_t scritti = ::write(tuboSegnale, &uno, 1);
    }
    errno = salvato;
}

} // namespace

AppContext::AppContext(const QString& cartellaProgramma, const QString& etichettaEdizione)
    : EtichettaEdizione(etichettaEdizione)
    , settings(cartellaProgramma)
    , messageBox(settings)
    , link(settings, linkState)
    , live(settings, edition, link, linkState, unit, Tarature, resolution)
    , connessione(settings, edition, resolution, link, modello)
    , calibrazione(settings, edition, resolution, link, live, unit, Tarature, Memoria, CelleMappa)
    , installazione(settings, link, calibrazione, unit, Tarature, Memoria, CelleMappa)
{
    messageBox.insideLinkStep = [this] { return link.InPassoMotore(); };
    QCoreApplication::installTranslator(&editingMenuTexts);
    MessaggioDiSistema = [this](const QString& titolo, const QString& testo) {
        const auto mostro = [this, titolo, testo] {
            QMessageBox box(QMessageBox::NoIcon, titolo, testo, QMessageBox::Ok);
            SegnoSoloAvviso(box);
            // Without a parent it would belong to no window: a click on the window it blocks
            // would cover it.
            SopraLaFinestraInUso(box, messageBox.mainWindow());
            box.exec();
        };
        if (!messageBox.showLater(mostro))
            mostro();
    };
    TerminoProgramma = [this] {
        // The running-instance mark goes with the process: one left behind would refuse every
        // later start from another computer sharing the folder.
        if (istanza_)
            istanza_->unlock();
        // So does the serial port's lock file in the system's lock folder, which only closing
        // the port removes: other serial programs would take the cable for busy.
        if (link.Telefono().isOpen())
            link.Telefono().close();
        std::fflush(nullptr);
        std::_Exit(0);
    };
    settings.ScritturaNonRiuscita = [this](const QString& percorso) {
        QString testo = settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("IMPOSTAZIONI_NON_SCRITTE"));
        testo.replace(QLatin1String("%1"), QDir::toNativeSeparators(percorso));
        messageBox.showNotice(testo, IconaEsclamazione | PulsantiOK);
    };
    link.showSystemMessage = [this](const QString& titolo, const QString& testo) {
        if (MessaggioDiSistema)
            MessaggioDiSistema(titolo, testo);
    };
    link.ScritturaEEPROMAccettata = [this](int indirizzo, const QString& dati) {
        // The start-up read's halves and the service viewer's image copy the unit's memory,
        // and the viewer sends the bytes around a cell it writes from them: they follow every
        // write the unit takes (a file not there yet is made from the unit when needed).
        // A copy that cannot take the bytes (a full disk) goes rather than stay behind the unit:
        // the viewer would show it as the unit's memory and send its old bytes around the next
        // cell it writes, putting back what was just stored. Without it the viewer is made
        // again from the halves, or reads the unit.
        const auto seguo = [](const QString& file, ImageStatus esito) {
            if (esito == ImageStatus::WriteFailed && !QFile::remove(file))
                qWarning("a copy of the unit's memory is behind the unit: %s", qUtf8Printable(file));
        };
        const bool interna = indirizzo >= IndirizzoBloccoInterno;
        const QString meta = settings.file(QString::fromLatin1(interna ? imagefiles::Interna : imagefiles::Esterna));
        seguo(meta, patchImageHalf(meta, interna ? IndirizzoBloccoInterno : 0, indirizzo, dati));
        const QString visore = settings.file(QString::fromLatin1(imagefiles::Visore));
        seguo(visore, patchImageFile(visore, indirizzo, dati));
        if (ScritturaVisore)
            ScritturaVisore(indirizzo, dati);
    };
    // The pages, calibrations and set-up windows work from the decoded image: they are refused
    // (Torvex::RifiutoSenzaLettura) until the rewritten unit is read again.
    // A write that the copies of the unit's memory do not follow takes them away: the viewer
    // would show them as the unit's memory and send their bytes around the next cell it
    // writes; the viewer then reads the unit itself, or the read again after the write makes
    // them anew.
    link.onUnitMemoryRewritten = [this](Link::UnitCopies copie) {
        unit.TipoEEPROM = -1;
        if (copie == Link::UnitCopies::Followed)
            return;
        for (const char* nome : {imagefiles::Esterna, imagefiles::Interna, imagefiles::Visore}) {
            const QString file = settings.file(QString::fromLatin1(nome));
            if (QFile::exists(file) && !QFile::remove(file))
                qWarning("a copy of the unit's memory is behind the unit: %s", qUtf8Printable(file));
        }
        if (MemoriaVisoreSuperata)
            MemoriaVisoreSuperata();
    };
    modules.AzzeroAcquisizioni = [this] { calibrazione.AzzeroAcquisizioni(); };
    modules.CaricoNomiCanali = [this] { live.CaricoNomiCanali(); };
    modules.AggiornoGrafici = [this] { live.AggiornoGrafici(); };
    modules.ChiudoGrafico = [this] { live.ChiudoGrafico(); };
    modules.SpieSpente = [this] { live.AggiornoSpie(2); };
    modules.RegistrazioneInCorso = [this] { return live.RegistrazioneInCorso(); };
    modules.FineRegistrazione = [this] { live.ChiudoRegistrazione(); };
    modules.CreoGrafici = [this]() -> QWidget* { return new Grafici(live); };

    live.Agganci.AvvioConnessione = [this] { connessione.AvvioConnessione(); };
    connessione.Agganci.CarattereStato = [this] { return live.CarattereStatoUltimaTrama; };
    connessione.Agganci.TerminoProgramma = [this] { FineProgramma(); };
    live.Agganci.EsciProgramma = [this] { FineProgramma(); };
    live.Agganci.MostroErrore = [this](const QString& testo) {
        messageBox.showNotice(testo, IconaEsclamazione | PulsantiOK);
    };

    // The calibration run behind the connection's and the live data's calibration seams.
    connessione.Agganci.GestiscoAutoTar = [this](int modo) { calibrazione.GestiscoAutoTar(modo, false); };
    connessione.Agganci.ImpostoPrimaInstallazione = [this](bool stato) { calibrazione.PrimaInstallazione = stato; };
    connessione.Agganci.AzzeroPuntiAcquisizione = [this] { calibrazione.AzzeroPuntiAcquisizione(); };
    live.Agganci.GestiscoAutoTar = [this](int modo) { calibrazione.GestiscoAutoTar(modo, false); };
    live.Agganci.PassoCalibrazione = [this](int modo) { calibrazione.PassoCalibrazione(modo); };
    calibrazione.Agganci.MostroErrore = [this](const QString& testo) {
        messageBox.showNotice(testo, IconaEsclamazione | PulsantiOK);
    };
    // The guided installation's stations after the sensor steps, and its resumption.
    calibrazione.Agganci.AproCilindrata = [this] { installazione.AproCilindrata(); };
    connessione.Agganci.AproProseguoAcq = [this] { installazione.AproProseguoAcq(); };
    installazione.Agganci.TerminoProgramma = [this] { FineProgramma(); };

    // The desktop session ending (log-off, shut-down) quits the program from outside: none of
    // its own exits runs, and the process may be killed right after this signal. A running
    // recording's buffered samples (up to 241) go to its file here, or they are lost.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &live, [this] { SalvoRegistrazione(); });
}

AppContext::~AppContext()
{
    if (tuboFine_[1] >= 0) {
        if (tuboSegnale == tuboFine_[1]) {
            for (const int segnale : SegnaliFine)
                std::signal(segnale, SIG_DFL);
            tuboSegnale = -1;
        }
        fineSistema_.reset();
        ::close(tuboFine_[0]);
        ::close(tuboFine_[1]);
    }
}

void AppContext::AscoltoFineDiSistema()
{
    if (tuboFine_[1] >= 0)
        return;
    if (::pipe2(tuboFine_, O_CLOEXEC | O_NONBLOCK) != 0) {
        tuboFine_[0] = tuboFine_[1] = -1;
        qWarning("the system's end signals cannot be listened to: they end the program where it stands");
        return;
    }
    fineSistema_ = std::make_unique<QSocketNotifier>(tuboFine_[0], QSocketNotifier::Read);
    QObject::connect(fineSistema_.get(), &QSocketNotifier::activated, &live, [this] { FineDiSistema(); });
    tuboSegnale = tuboFine_[1];
    struct sigaction azione = {};
    azione.sa_handler = SegnaloFine;
    sigemptyset(&azione.sa_mask);
    azione.sa_flags = SA_RESTART;
    for (const int segnale : SegnaliFine)
        sigaction(segnale, &azione, nullptr);
}

void AppContext::FineDiSistema()
{
    char letti[16];
    while (::read(tuboFine_[0], letti, sizeof letti) > 0) {
    }
    // As the program's own exit: a running recording's buffered samples reach its file, the
    // running-instance mark and the port's lock go, and the process ends.
    FineProgramma();
}

void AppContext::SalvoRegistrazione()
{
    if (live.RegistrazioneInCorso())
        live.ChiudoRegistrazione();
}

void AppContext::FineProgramma()
{
    // The process ends without unwinding: samples still buffered would be lost with it.
    SalvoRegistrazione();
    if (TerminoProgramma)
        TerminoProgramma();
}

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
    // A mark naming no process (empty or cut: the power failed as a start wrote it) would
    // never be judged left over and would refuse every start. A running program holds a
    // system lock on its mark from before it writes it, and the mark cannot be removed while
    // it does: a removal that succeeds proves the mark is left over.
    if (blocco->error() == QLockFile::LockFailedError && !blocco->getLockInfo(nullptr, nullptr, nullptr) &&
        blocco->removeStaleLockFile() && blocco->tryLock(0)) {
        istanza_ = std::move(blocco);
        return true;
    }
    // A folder where the lock cannot be written (installed read-only) does not stop the program.
    return blocco->error() != QLockFile::LockFailedError;
}

} // namespace torvex
