#include "eeprom/Ident.h"

#include "core/Edition.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/ProgramSettings.h"
#include "eeprom/Connessione.h"
#include "link/Link.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace torvex {

namespace {

// Production data: the caption key of each InfCentra label, in display order.
constexpr std::array<const char*, 6> EtichetteDati{"LABCENTR.8", "LABCENTR.9", "LABCENTR.10",
                                                   "LABCENTR.0", "LABCENTR.7", "LABCENTR.6"};

} // namespace

Ident::Ident(const ProgramSettings& settings, const Edizione& edizione, Link& link, QWidget* parent)
    : FinestraOperazione(parent), settings_(settings), link_(link)
{
    setObjectName(QStringLiteral("Ident"));

    auto* dati = new QFormLayout;
    for (int i = 0; i < int(infCentra_.size()); ++i) {
        auto* etichetta = new QLabel(settings_.LeggoTesto(QStringLiteral("Ident"), QLatin1String(EtichetteDati[size_t(i)])), this);
        etichetta->setObjectName(QStringLiteral("LabCentr_%1").arg(QLatin1String(EtichetteDati[size_t(i)]).mid(9)));
        auto* valore = new QLabel(this);
        valore->setObjectName(QStringLiteral("InfCentra_%1").arg(i));
        valore->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        valore->setMinimumWidth(valore->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 22);
        valore->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dati->addRow(etichetta, valore);
        infCentra_[size_t(i)] = valore;
    }

    boxC_ = new QGroupBox(settings_.LeggoTesto("Ident", "BOXC.CAPTION"), this);
    boxC_->setObjectName(QStringLiteral("BoxC"));
    auto* codice = new QFormLayout(boxC_);
    for (int i = 0; i < NumeroCampiCodice; ++i) {
        const QString chiave = QStringLiteral("LABCENTR.") + QString::number(i + 1);
        auto* etichetta = new QLabel(settings_.LeggoTesto(QStringLiteral("Ident"), chiave), boxC_);
        etichetta->setObjectName(QStringLiteral("LabCentr_%1").arg(i + 1));
        auto* box = new QLineEdit(boxC_);
        box->setObjectName(QStringLiteral("DatiCentr_%1").arg(i));
        box->setMaxLength(LarghezzaCampo[size_t(i)]);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('W')) * (LarghezzaCampo[size_t(i)] + 2));
        // Typing and pasting alike: letters, or digits in the EEPROM version box; no blanks.
        box->setValidator(new QRegularExpressionValidator(
            QRegularExpression(CampoNumerico(i) ? QStringLiteral("[0-9]*") : QStringLiteral("[A-Za-z]*")), box));
        box->installEventFilter(this);
        etichetta->setBuddy(box);
        codice->addRow(etichetta, box);
        datiCentr_[size_t(i)] = box;
    }
    tastoOEM_ = NuovoPulsante(QStringLiteral("TastoOEM"), settings_.LeggoTesto("TASTI", "TASTOOEM.0"));
    codice->addRow(tastoOEM_);

    segnalazione_ = new QLabel(this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione_->setWordWrap(true);
    segnalazione_->setMinimumHeight(segnalazione_->fontMetrics().height() * 2);

    salva_ = NuovoPulsante(QStringLiteral("Salva"), settings_.LeggoTesto("TASTI", "MEMORIZZA.0"));
    esci_ = NuovoPulsante(QStringLiteral("Esci"), settings_.LeggoTesto("TASTI", "ESCI.0"));
    auto* tasti = new QHBoxLayout;
    tasti->addWidget(salva_);
    tasti->addStretch();
    tasti->addWidget(esci_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dati);
    layout->addWidget(boxC_);
    layout->addWidget(segnalazione_);
    layout->addLayout(tasti);

    TastoFunzione(Qt::Key_F1, {salva_});
    TastoFunzione(Qt::Key_F5, {tastoOEM_});
    PulsantiUscita({esci_});
    connect(salva_, &QPushButton::clicked, this, &Ident::Salva_Click);
    connect(tastoOEM_, &QPushButton::clicked, this, &Ident::TastoOEM_Click);
    connect(esci_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    // Only the VXA edition may write the identification code.
    if (!edizione.VersioneVXA) {
        boxC_->setVisible(false);
        boxC_->setEnabled(false);
        salva_->setEnabled(false);
    }

    // A window that is gone leaves harmless continuations behind (a newer one replaces them).
    const QPointer<Ident> io(this);
    // The engine refuses a second claim on a case: the older window's is given up first.
    link_.onReply({CodiceLetturaIdent}, u"ox", {});
    link_.onReply({CodiceScritturaIdent}, u"i", {});
    link_.onTimeOut({CodiceLetturaIdent, CodiceScritturaIdent}, {});
    link_.onReply({CodiceLetturaIdent}, u"ox", [io](const QString& t) {
        if (io)
            io->RispostaLettura(t);
    });
    link_.onTimeOut({CodiceLetturaIdent}, [io] {
        if (io)
            io->ScadutaLettura();
    });
    link_.onReply({CodiceScritturaIdent}, u"i", [io](const QString& t) {
        if (io)
            io->RispostaScrittura(t);
    });
    link_.onTimeOut({CodiceScritturaIdent}, [io] {
        if (io)
            io->ScadutaScrittura();
    });

    AvvioLettura();
}

Ident::~Ident() = default;

void Ident::AvvioLettura()
{
    // One operation at a time on the link (the service viewer may be reading).
    if (link_.OperazioneInCorso != -1) {
        Beep();
        return;
    }
    link_.IndiceParametro = -1;
    setEnabled(false);
    link_.InvioTrama(CodiceLetturaIdent, CodaLetturaIdent());
}

void Ident::RispostaLettura(const QString& trama)
{
    const int i = ++link_.IndiceParametro;
    // Only the third request is the identity request; a reply out of its place fills nothing.
    if ((i == 2) == (trama[1] == u'x')) {
        switch (i) {
        case 0: {
            const QString t = CaratteriRisposta(trama, 12);
            infCentra_[0]->setText(t.left(8));
            infCentra_[1]->setText(t.mid(8, 4));
            break;
        }
        case 1:
            infCentra_[2]->setText(CodiceProdotto(CaratteriRisposta(trama, 12)));
            break;
        case 2:
            infCentra_[3]->setText(MaiuscoleAscii(TestoIdentita(trama).left(10)));
            break;
        case 3: {
            QString t = CaratteriRisposta(trama, 8);
            if (ControlloCodiceIdent(t) != 0)
                infCentra_[3]->setText(infCentra_[3]->text().trimmed() + u'.' + t);
            break;
        }
        case 4:
            infCentra_[4]->setText(CaratteriRisposta(trama, 1));
            break;
        case 5:
            infCentra_[5]->setText(CaratteriRisposta(trama, 10));
            break;
        case 6: {
            const auto campi = CampiDaCodice(CaratteriRisposta(trama, 8, false));
            for (int k = 0; k < NumeroCampiCodice; ++k)
                datiCentr_[size_t(k)]->setText(campi[size_t(k)]);
            break;
        }
        default:
            break;
        }
    }
    if (!link_.InvioProssimaTrama()) {
        link_.OperazioneInCorso = -1;
        link_.TimeOutDati.start();
        Pronta();
    }
}

void Ident::ScadutaLettura()
{
    Beep();
    setEnabled(true);
    segnalazione_->setText(settings_.LeggoTesto("ERRORI", "ERRORE_18"));
    link_.TimeOutDatiSecondoFlusso();
}

void Ident::TastoOEM_Click()
{
    for (int i = 0; i < NumeroCampiCodice; ++i)
        datiCentr_[size_t(i)]->setText(QString(LarghezzaCampo[size_t(i)], u'S'));
}

void Ident::Salva_Click()
{
    std::array<QString, NumeroCampiCodice> campi;
    // Every box, the sensor type too: a blank one would make a write frame without its data.
    for (int i = 0; i < NumeroCampiCodice; ++i) {
        // Upper-cased as leaving the box does: Salva may be pressed while a box is being edited.
        campi[size_t(i)] = MaiuscoleAscii(datiCentr_[size_t(i)]->text().trimmed());
        if (campi[size_t(i)].size() != LarghezzaCampo[size_t(i)]) {
            Beep();
            datiCentr_[size_t(i)]->setFocus();
            return;
        }
    }
    QString codice;
    for (const QString& c : campi)
        codice += c;
    if (ControlloCodiceIdent(codice) == 0) {
        Beep();
        segnalazione_->setText(settings_.LeggoTesto("Ident", "SEGNALAZIONE_1"));
        return;
    }
    if (link_.OperazioneInCorso != -1) {
        Beep();
        return;
    }
    // What an earlier try said (a code not well formed, a silent unit) is not about this one,
    // whose refusal says nothing.
    segnalazione_->clear();
    setEnabled(false);
    const bool porta = link_.portaAperta();
    scritturaInviata_ = link_.InvioTrama(CodiceScritturaIdent, CodaScritturaIdent(campi)) && porta;
    if (scritturaInviata_)
        link_.unitMemoryRewritten(this);
}

void Ident::RispostaScrittura(const QString& trama)
{
    if (!RispostaOk(trama)) {
        // The frames already acknowledged stay written: the installer is told the code may be
        // written only in part.
        segnalazione_->setText(settings_.LeggoTesto("InEEPROM", "SEGNALAZIONE_2"));
        link_.OperazioneInCorso = -1;
        link_.TimeOutDati.start();
        Pronta();
        return;
    }
    // A frame of the code was taken: a later run of any window that writes nothing cannot say
    // the unit's memory is as it was read.
    link_.Stato.ForseScritta = true;
    if (link_.InvioProssimaTrama())
        return;
    link_.OperazioneInCorso = -1;
    link_.TimeOutDati.start();
    Pronta();
    // The unit is read again from scratch: this closes the window with every working window.
    if (link_.RipristinoDopoTimeOut)
        link_.RipristinoDopoTimeOut();
    else
        link_.AzzeroCollegamento();
}

void Ident::ScadutaScrittura()
{
    // A frame never answered cannot be told from one taken whose answer was lost.
    if (scritturaInviata_)
        link_.Stato.ForseScritta = true;
    Beep();
    setEnabled(true);
    segnalazione_->setText(settings_.LeggoTesto("InEEPROM", "SEGNALAZIONE_2"));
    link_.TimeOutDatiSecondoFlusso();
}

void Ident::Pronta()
{
    setHourglass(false);
    setEnabled(true);
}

bool Ident::eventFilter(QObject* oggetto, QEvent* evento)
{
    const auto it = std::find(datiCentr_.begin(), datiCentr_.end(), oggetto);
    if (it == datiCentr_.end())
        return FinestraOperazione::eventFilter(oggetto, evento);
    QLineEdit* box = *it;
    const int larghezza = LarghezzaCampo[size_t(it - datiCentr_.begin())];
    switch (evento->type()) {
    case QEvent::FocusIn:
        box->setText(box->text().trimmed());
        break;
    case QEvent::FocusOut:
        box->setText(box->text().toUpper().leftJustified(larghezza, u' ', true));
        break;
    case QEvent::KeyPress: {
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return FinestraOperazione::eventFilter(oggetto, evento);
}

} // namespace torvex
