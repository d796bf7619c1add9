#include "tuning/MessaP.h"

#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "tuning/CasellaValore.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

namespace {

QPushButton* tasto(QWidget* padre, const QString& nome, const QString& testo, const QString& suggerimento)
{
    auto* t = new QPushButton(testo, padre);
    t->setObjectName(nome);
    t->setToolTip(suggerimento);
    // Enter in a value box moves on; it never presses a button.
    t->setAutoDefault(false);
    t->setDefault(false);
    t->setEnabled(false);
    return t;
}

} // namespace

MessaP::MessaP(const ServiziMessaP& servizi, int funzioneScelta, QWidget* parent)
    : QDialog(parent)
    , s_(servizi)
    , funzione_(funzioneScelta)
    , contesto_{servizi.settings, servizi.memoria, servizi.tarature, servizi.edizione, servizi.risoluzione, servizi.TramaLunga,
                servizi.Giri}
    , pagina_(CreoPagina(funzioneScelta, contesto_))
    , lettura_(servizi.link, {codice::LetturaPaginaMessaP})
    , scrittura_(servizi.link, {codice::ApplicaMessaP, codice::ApplicaMessaP + 1, codice::MemorizzoMessaP,
                                codice::RipristinoMessaP})
    , poll_(servizi.link, {codice::LetturaTPS})
{
    setObjectName(QStringLiteral("MessaP"));
    LeggoTPS.setObjectName(QStringLiteral("LeggoTPS"));
    LeggoTPS.setInterval(3000);
    connect(&LeggoTPS, &QTimer::timeout, this, &MessaP::LeggoTPS_Timer);
    poll_.scaduta = [this](int c) { Scaduta(c); };

    lettura_.completata = [this](int) { FineLettura(); };
    lettura_.scaduta = [this](int c) { Scaduta(c); };
    scrittura_.completata = [this](int c) { FineScrittura(c); };
    scrittura_.rifiutata = [this](int) {
        setEnabled(true);
        RiprendoLeggoTPS();
    };
    scrittura_.scaduta = [this](int c) { Scaduta(c); };
}

MessaP::~MessaP()
{
    // The boxes outlive the page while the window's children go: they must not call it.
    for (CasellaValore* c : findChildren<CasellaValore*>()) {
        c->entrata = nullptr;
        c->uscita = nullptr;
    }
}

void MessaP::Form_Load()
{
    const ProgramSettings& st = s_.settings;
    auto* corpo = new QVBoxLayout(this);

    // Headings of the page's two columns.
    const auto [primo, secondo] = IntestazioniPagina(funzione_);
    for (int lato = 0; lato < 2; ++lato) {
        auto* l = new QLabel(st.LeggoTesto(QStringLiteral("MessaP"), lato == 0 ? QStringLiteral("LABTXT.0")
                                                                               : QStringLiteral("LABTXT.1")));
        l->setObjectName(QStringLiteral("LabTxt_%1").arg(lato == 0 ? primo : secondo));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        // Until this window writes to the unit, the stored column is the one marked as running.
        ImpostoRosso(l, lato == 1);
        intestazioni_[lato] = l;
    }

    mp1_ = new QFrame(this);
    mp1_->setObjectName(QStringLiteral("MP1_%1").arg(funzione_));
    mp1_->setFrameShape(QFrame::StyledPanel);
    corpo->addWidget(mp1_);

    segnalazione_ = new QLabel(this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione_->setTextFormat(Qt::PlainText);
    segnalazione_->setWordWrap(true);
    segnalazione_->setAutoFillBackground(true);
    QPalette p = segnalazione_->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::red);
    segnalazione_->setPalette(p);
    segnalazione_->setMinimumHeight(2 * segnalazione_->fontMetrics().height());
    corpo->addWidget(segnalazione_);

    auto* tasti = new QHBoxLayout;
    applica_[0] = tasto(this, QStringLiteral("Applica_0"), st.LeggoTesto(QStringLiteral("TASTI"), QStringLiteral("APPLICA.0")),
                        QStringLiteral("F1"));
    applica_[1] = tasto(this, QStringLiteral("Applica_1"), st.LeggoTesto(QStringLiteral("TASTI"), QStringLiteral("APPLICA.1")),
                        QStringLiteral("F2"));
    inMemor_ = tasto(this, QStringLiteral("InMemor"), st.LeggoTesto(QStringLiteral("TASTI"), QStringLiteral("PROGRAMMA.0")),
                     QStringLiteral("F5"));
    esci_ = tasto(this, QStringLiteral("Esci"), st.LeggoTesto(QStringLiteral("TASTI"), QStringLiteral("ESCI.0")),
                  QStringLiteral("ESC"));
    for (QPushButton* t : {applica_[0], applica_[1], inMemor_, esci_})
        tasti->addWidget(t);
    corpo->addLayout(tasti);
    connect(applica_[0], &QPushButton::clicked, this, [this] { Applica_Click(0); });
    connect(applica_[1], &QPushButton::clicked, this, [this] { Applica_Click(1); });
    connect(inMemor_, &QPushButton::clicked, this, &MessaP::InMemor_Click);
    connect(esci_, &QPushButton::clicked, this, &MessaP::Esci_Click);
    inMemor_->installEventFilter(this);
    esci_->installEventFilter(this);

    s_.link.CodaComandi.clear();
    if (!pagina_)
        return;
    pagina_->Costruisco(mp1_, intestazioni_[0], intestazioni_[1]);

    // The opening read; the window waits disabled until its last reply.
    if (lettura_.Avvio(codice::LetturaPaginaMessaP, pagina_->LetturaIniziale(), false)) {
        mp1_->setEnabled(false);
        setEnabled(false);
    } else {
        FineLettura();
    }
}

void MessaP::FineLettura()
{
    letta_ = true;
    mp1_->setEnabled(true);
    esci_->setEnabled(true);
    setEnabled(true);
    applica_[0]->setEnabled(true);
    applica_[1]->setEnabled(true);
    inMemor_->setEnabled(true);
    sondaggio_ = pagina_ && pagina_->FineLettura();
    if (sondaggio_)
        LeggoTPS.start();
}

void MessaP::RiprendoLeggoTPS()
{
    // The tick tests the page's own conditions; a silent unit (time-out) is not polled again.
    if (sondaggio_ && !chiusa_)
        LeggoTPS.start();
}

void MessaP::LeggoTPS_Timer()
{
    if (!pagina_ || s_.link.OperazioneInCorso != -1)
        return;
    auto passi = pagina_->LetturaTPS();
    s_.link.CodaComandi.clear();
    poll_.Avvio(codice::LetturaTPS, std::move(passi), false);
}

void MessaP::FineScrittura(int codice)
{
    if (codice == codice::RipristinoMessaP) {
        Chiudo();
        return;
    }
    setEnabled(true);
    if (pagina_ && pagina_->FineScrittura(codice))
        LeggoTPS.start();
}

void MessaP::Scaduta(int codice)
{
    Beep();
    LeggoTPS.stop();
    if (codice == codice::LetturaPaginaMessaP || codice == codice::LetturaTPS) {
        // After a failed read the installer can only leave; a failed poll leaves the page as it is.
        segnalazione_->setText(s_.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_18")));
        esci_->setEnabled(true);
        setEnabled(true);
        if (s_.link.Stato.FlussoDatiAttivo)
            s_.link.TimeOutDati.start();
        return;
    }
    if (s_.link.ScritturaSenzaRisposta())
        salvatiIgnoti_ = true;
    segnalazione_->setText(s_.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_3")));
    mp1_->setEnabled(true);
    setEnabled(true);
    s_.link.TimeOutDati.start();
}

// ---- writing --------------------------------------------------------------------------------

void MessaP::Intestazioni(bool primaRossa)
{
    ImpostoRosso(intestazioni_[0], primaRossa);
    ImpostoRosso(intestazioni_[1], !primaRossa);
}

void MessaP::Rifiuto(QWidget* controllo, const QString& chiave)
{
    segnalazione_->setText(s_.settings.LeggoTesto(QStringLiteral("MessaP"), chiave));
    // A hidden or disabled control cannot take the focus; the refusal stands all the same.
    if (controllo && controllo->isVisibleTo(this) && controllo->isEnabled())
        controllo->setFocus();
}

void MessaP::Rifiuto(const CodaScrittura& coda)
{
    // A pressure without a reading says why: the page's own text speaks of ranges and order.
    Rifiuto(pagina_->ControlloDi(coda.ControlloFuoriCampo()),
            coda.SenzaLettura() ? QStringLiteral("CTRLPRESSIONE") : pagina_->ChiaveControllo());
}

bool MessaP::ControlloPagina(const std::function<CodaScrittura()>& coda, CodaScrittura& risultato)
{
    segnalazione_->clear();
    const PaginaMessaP::Esito esito = pagina_->Controllo();
    if (!esito.ok) {
        Rifiuto(esito.controllo, esito.chiave);
        return false;
    }
    risultato = coda();
    // A value the record cannot hold is refused like one out of range, never cut.
    if (!risultato.Valida()) {
        Rifiuto(risultato);
        return false;
    }
    return true;
}

void MessaP::Invio(int codice, const CodaScrittura& coda, bool eepromAParte)
{
    const auto passi = SequenzaTrame::PassiScrittura(coda.trame, [this, codice](const TramaScrittura& t) {
        if (pagina_)
            pagina_->Confermata(t, codice);
    });
    if (scrittura_.Avvio(codice, passi, true, eepromAParte))
        setEnabled(false);
}

void MessaP::Applica_Click(int indice)
{
    if (!pagina_)
        return;
    pagina_->NascondoTabelle();
    if (s_.link.OperazioneInCorso != -1)
        return;
    Intestazioni(indice == 0);
    CodaScrittura coda;
    if (indice == 0) {
        if (!ControlloPagina([this] { return pagina_->Modificati(); }, coda))
            return;
    } else {
        if (salvatiIgnoti_) {
            Beep();
            Rifiuto(nullptr, QStringLiteral("SALVATI_IGNOTI"));
            return;
        }
        coda = pagina_->Iniziali();
        if (!coda.Valida()) {
            Rifiuto(coda);
            return;
        }
    }
    if (coda.trame.empty())
        return;
    LeggoTPS.stop();
    segnalazione_->clear();
    Invio(codice::ApplicaMessaP + indice, coda, false);
}

void MessaP::InMemor_Click()
{
    if (!pagina_ || s_.link.OperazioneInCorso != -1)
        return;
    pagina_->NascondoTabelle();
    Intestazioni(true);
    CodaScrittura coda;
    if (!ControlloPagina([this] { return pagina_->Memorizzo(); }, coda) || coda.trame.empty())
        return;
    Invio(codice::MemorizzoMessaP, coda, true);
}

// ---- leaving --------------------------------------------------------------------------------

MessaP::Uscita MessaP::EsitoUscita()
{
    if (s_.link.OperazioneInCorso != -1 || !pagina_)
        return pagina_ ? Uscita::Resta : Uscita::Chiudi;
    // After a read cut short the values not read are blank: nothing could be applied, and a
    // restore would send them to the unit as 0. The window just goes.
    if (!letta_)
        return Uscita::Chiudi;
    segnalazione_->clear();
    pagina_->NascondoTabelle();
    LeggoTPS.stop();
    const bool nonMemorizzati = pagina_->LavoroDiversoDaSalvato();
    const bool nonApplicati = pagina_->ModificatiNonApplicati();
    if (nonApplicati) {
        Beep();
        if (s_.messaggi.showNotice(s_.settings.LeggoTesto(QStringLiteral("MessaP"), QStringLiteral("SEGNALAZIONE_1")),
                                   PulsantiSiNo + IconaDomanda)
            != RispostaSi) {
            RiprendoLeggoTPS();
            return Uscita::Resta;
        }
    }
    if (salvatiIgnoti_) {
        // Putting back what the page believed could undo a store the unit carried out. The unit
        // is read again once the window is closed, and the page shows the truth then.
        Beep();
        s_.messaggi.showNotice(s_.settings.LeggoTesto(QStringLiteral("MessaP"), QStringLiteral("SALVATI_IGNOTI")),
                               PulsantiOK + IconaEsclamazione);
        return Uscita::Chiudi;
    }
    if (!nonMemorizzati)
        return Uscita::Chiudi;
    Beep();
    const int risposta = s_.messaggi.showNotice(
        s_.settings.LeggoTesto(QStringLiteral("MessaP"), QStringLiteral("SEGNALAZIONE_2")), PulsantiSiNo + IconaDomanda);
    if (risposta == RispostaSi) {
        const CodaScrittura coda = pagina_->Ripristino();
        if (!coda.Valida()) {
            // A stored value the unit's record cannot hold: the window stays, saying which
            // value it is, as applying the stored values does.
            Rifiuto(coda);
            RiprendoLeggoTPS();
            return Uscita::Resta;
        }
        if (coda.trame.empty()) {
            RiprendoLeggoTPS();
            return Uscita::Resta;
        }
        Invio(codice::RipristinoMessaP, coda, false);
        return Uscita::Ripristino;
    }
    if (risposta == RispostaNo)
        RiprendoLeggoTPS();
    return Uscita::Resta;
}

bool MessaP::VerificoUscita()
{
    if (EsitoUscita() != Uscita::Chiudi)
        return true;
    Chiudo();
    return false;
}

void MessaP::Esci_Click()
{
    VerificoUscita();
}

bool MessaP::Form_QueryUnload(int unloadMode)
{
    if (unloadMode != 0 || !esci_)
        return false;
    // A pending operation keeps the window until its replies are handled: the window is
    // disabled while it waits, and closing it would cut the write-back of the stored values
    // short, leaving the unit on the values applied.
    if (s_.link.OperazioneInCorso != -1)
        return true;
    if (!esci_->isEnabled())
        return false;
    const bool resta = EsitoUscita() != Uscita::Chiudi;
    // The restore just started keeps the window the same way.
    return resta || s_.link.OperazioneInCorso != -1;
}

void MessaP::Chiudo()
{
    chiusa_ = true;
    LeggoTPS.stop();
    done(QDialog::Rejected);
}

void MessaP::closeEvent(QCloseEvent* e)
{
    // The program's own closes (a lost link, a new connection) ask nothing. One made while the
    // close box's question was open does not reach here (Qt drops a close nested in a close),
    // but hides the window: it closes all the same, rather than stay hidden and modal.
    if (!chiusa_ && e->spontaneous() && Form_QueryUnload(0) && isVisible()) {
        e->ignore();
        return;
    }
    e->accept();
    Chiudo();
}

void MessaP::reject()
{
    // Esc goes through the keyboard rule, never straight out.
}

// ---- keyboard ---------------------------------------------------------------------------------

void MessaP::Premo(QAbstractButton* tasto, const std::function<void()>& azione)
{
    if (!tasto || !tasto->isEnabled() || !tasto->isVisibleTo(this))
        return;
    // The box being edited completes first, as when the button takes the focus.
    if (auto* casella = qobject_cast<CasellaValore*>(focusWidget()))
        casella->LascioSeInModifica();
    tasto->setFocus();
    azione();
}

void MessaP::Form_KeyDown(int tasto, Qt::KeyboardModifiers modificatori)
{
    if ((modificatori & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
        return;
    switch (tasto) {
    case Qt::Key_F1:
        Premo(applica_[0], [this] { Applica_Click(0); });
        break;
    case Qt::Key_F2:
        Premo(applica_[1], [this] { Applica_Click(1); });
        break;
    case Qt::Key_F5:
        Premo(inMemor_, [this] { InMemor_Click(); });
        break;
    case Qt::Key_F6:
    case Qt::Key_F7:
    case Qt::Key_F8:
    case Qt::Key_F9:
        if (pagina_)
            if (QAbstractButton* t = pagina_->TastoFunzione(tasto))
                Premo(t, [t] { t->click(); });
        break;
    case Qt::Key_Escape:
        if (pagina_ && pagina_->Esc())
            break;
        Premo(esci_, [this] { Esci_Click(); });
        break;
    default:
        break;
    }
}

void MessaP::keyPressEvent(QKeyEvent* e)
{
    Form_KeyDown(e->key(), e->modifiers() & ~Qt::KeypadModifier);
    e->accept();
}

bool MessaP::eventFilter(QObject* oggetto, QEvent* evento)
{
    // Esci and InMemor hide the rpm tables when they take the focus.
    if (evento->type() == QEvent::FocusIn && pagina_ && (oggetto == esci_ || oggetto == inMemor_))
        pagina_->NascondoTabelle();
    return QDialog::eventFilter(oggetto, evento);
}

} // namespace torvex
