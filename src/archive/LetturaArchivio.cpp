#include "archive/LetturaArchivio.h"

#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "model/ImageFile.h"

#include <QFile>
#include <QFileInfo>

namespace torvex {

// What the registered continuations reach; it outlives the reader, which unhooks itself.
struct LetturaArchivio::Stato {
    LetturaArchivio* lettura = nullptr;
    QString destinazione;
    bool fileNonScritto = false;
};

LetturaArchivio::LetturaArchivio(Link& link, const ProgramSettings& settings, const ParametriLettura& parametri)
    : link_(link)
    , settings_(settings)
    , parametri_(parametri)
    , stato_(std::make_shared<Stato>())
{
    stato_->lettura = this;
    const std::shared_ptr<Stato> stato = stato_;
    Link* l = &link_;

    Link::LetturaABlocchi blocchi;
    blocchi.codicePrimo = parametri_.codicePrimo;
    blocchi.codiceSecondo = parametri_.codiceSecondo;
    blocchi.blocco = parametri_.blocco;
    blocchi.fermaTimeOutDati = parametri_.fermaTimeOutDati;
    const QString file = fileLavoro();
    blocchi.file = [file](int) { return file; };
    blocchi.progresso = [stato](int indirizzo) {
        if (stato->lettura && stato->lettura->progresso)
            stato->lettura->progresso(indirizzo);
    };
    blocchi.fileNonScritto = [stato] { stato->fileNonScritto = true; };
    blocchi.completamento = [stato, l] {
        if (stato->lettura) {
            stato->lettura->Completamento();
        } else {
            setHourglass(false);
            l->OperazioneInCorso = -1;
        }
    };
    // A reader that went leaves its read to finish harmlessly; a new reader takes the codes
    // over from the older one, with a read of it still running.
    link_.onTimeOut({parametri_.codicePrimo, parametri_.codiceSecondo}, {});
    link_.replaceBlockRead(std::move(blocchi));
    link_.onTimeOut({parametri_.codicePrimo, parametri_.codiceSecondo}, [stato] {
        if (stato->lettura && stato->lettura->fallita)
            stato->lettura->fallita();
    });
}

LetturaArchivio::~LetturaArchivio()
{
    stato_->lettura = nullptr;
}

QString LetturaArchivio::fileLavoro() const
{
    return settings_.file(QString::fromLatin1(parametri_.fileLavoro));
}

bool LetturaArchivio::avvio(const QString& destinazione)
{
    if (link_.RifiutoOperazione(parametri_.codicePrimo))
        return false;
    stato_->fileNonScritto = false;
    const QString lavoro = fileLavoro();
    if (QFileInfo::exists(lavoro) && !QFile::remove(lavoro)) {
        stato_->fileNonScritto = true;
        return false;
    }
    stato_->destinazione = destinazione;
    return link_.startBlockRead(parametri_.codicePrimo);
}

bool LetturaArchivio::fileNonScritto() const
{
    return stato_->fileNonScritto;
}

void LetturaArchivio::Completamento()
{
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    link_.TimeOutComandi.stop();
    const QString destinazione = stato_->destinazione;
    if (!destinazione.isEmpty()) {
        // Only a whole image may take the place of the card's older one.
        ImmagineEEPROM immagine;
        // Every block was checked as it came and appended to the work file: what fails from
        // here on is the computer's disk, not the unit.
        const auto guasto = [this](const char* motivo) {
            stato_->fileNonScritto = true;
            return ErroreEsecuzione(motivo);
        };
        if (readImage(fileLavoro(), immagine) != ImageStatus::Ok)
            throw guasto("the image read from the unit is not complete");
        if (!CreoCartella(QFileInfo(destinazione).path() + QLatin1Char('/')))
            throw guasto("the archive folder cannot be made");
        if (writeImage(destinazione, immagine) != ImageStatus::Ok)
            throw guasto("the archive image cannot be written");
        QFile::remove(fileLavoro());
    }
    if (completata)
        completata();
}

} // namespace torvex
