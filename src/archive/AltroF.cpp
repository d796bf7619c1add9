/*
 * Asks what to do with a backup card whose key is already in the archive. It starts in question
 * mode, with the message and the Yes, No and Rename buttons. In rename mode the card's boxes are
 * editable and Confirm and Cancel are shown; modoDomanda switches between the two modes. The eight
 * line edits are matched by index to captions, length limits and card fields, and the event filter
 * trims, pads and moves focus in them. ChiedoAltroFile runs the dialog and copies the edited
 * fields back only when a new file key was confirmed.
 */
#include "archive/AltroF.h"

#include "archive/ArchiveDb.h"
#include "core/Feedback.h"
#include "core/FileNames.h"
#include "core/ProgramSettings.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

namespace {
// Turns a null field into an empty, non-null string, so the boxes and fileOriginale_ never hold a
// null value.
QString testo(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}
} // namespace

AltroF::AltroF(const ProgramSettings& settings, const SchedaVeicolo& s, std::function<bool(const QString&)> giaUsato,
               QWidget* parent)
    : QDialog(parent)
    , giaUsato_(std::move(giaUsato))
    , fileOriginale_(testo(s.FILE))
{
    setObjectName(QStringLiteral("AltroF"));
    setWindowTitle(settings.LeggoTesto("ERRORI", "TITOLO_2"));
    segnalazione_ = new QLabel(settings.LeggoTesto("AltroF", "SEGNALAZIONE_1"), this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione_->setWordWrap(true);
    scheda_ = new QGroupBox(settings.LeggoTesto("MEMORF", "SCHEDA.CAPTION"), this);
    scheda_->setObjectName(QStringLiteral("Scheda"));
    auto* griglia = new QGridLayout(scheda_);
    // Captions: "LABSCHEDA.6" names the notes (box 7), "LABSCHEDA.7" the file key (box 6).
    const std::array<const char*, 8> didascalie{"LABSCHEDA.0", "LABSCHEDA.1", "LABSCHEDA.2", "LABSCHEDA.3",
                                                "LABSCHEDA.4", "LABSCHEDA.5", "LABSCHEDA.7", "LABSCHEDA.6"};
    // Order follows box indices and Lunghezza: index 6 is FILE and 7 is NOTE, matching the swapped
    // caption keys above.
    const std::array<QString, 8> valori{testo(s.MARCA),     testo(s.MODELLO),   testo(s.ANNO), testo(s.SIGLA_MOTORE),
                                        testo(s.TIPO_CENTR), testo(s.RIDUTTORE), testo(s.FILE), testo(s.NOTE)};
    for (int i = 0; i < 8; ++i) {
        auto* etichetta =
            new QLabel(settings.LeggoTesto(QStringLiteral("MEMORF"), QString::fromLatin1(didascalie[size_t(i)])), scheda_);
        etichetta->setObjectName(QStringLiteral("LabScheda_%1").arg(i));
        auto* box = new QLineEdit(scheda_);
        box->setObjectName(QStringLiteral("Inf_Scheda_%1").arg(i));
        // Lunghezza sets both the typing limit and the width that focus-out pads to; box 2 (ANNO)
        // takes at most 4 characters.
        box->setMaxLength(Lunghezza[size_t(i)]);
        box->setText(valori[size_t(i)]);
        box->installEventFilter(this);
        // MARCA and MODELLO identify the card and stay fixed. NoFocus keeps Tab and the Enter
        // handling in eventFilter from landing on them.
        if (i < 2) {
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
        }
        etichetta->setBuddy(box);
        griglia->addWidget(etichetta, i, 0);
        griglia->addWidget(box, i, 1);
        box_[size_t(i)] = box;
    }
    auto tasto = [this](const char* nome, const char* chiave, const char* suggerimento) {
        auto* t = new QPushButton(this);
        t->setObjectName(QString::fromLatin1(nome));
        // The "chiave" property carries the TASTI text key read in the loop below; Confirm and
        // Rename share the same caption key.
        t->setProperty("chiave", QString::fromLatin1(chiave));
        t->setToolTip(QString::fromLatin1(suggerimento));
        return t;
    };
    yes_ = tasto("TastoYes", "SI.0", "F2");
    conferma_ = tasto("TastoConferma", "RINOMINA.0", "F4");
    no_ = tasto("TastoNo", "NO.0", "F6");
    cancel_ = tasto("TastoCancel", "ANNULLA.0", "ESC");
    rinomina_ = tasto("TastoRinomina", "RINOMINA.0", "F8");
    auto* tasti = new QHBoxLayout;
    for (QPushButton* t : {yes_, conferma_, no_, cancel_, rinomina_}) {
        t->setText(settings.LeggoTesto(QStringLiteral("TASTI"), t->property("chiave").toString()));
        // No button becomes the dialog's Enter target; Enter in a box is handled by eventFilter
        // instead.
        t->setAutoDefault(false);
        tasti->addWidget(t);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(segnalazione_);
    layout->addWidget(scheda_);
    layout->addLayout(tasti);
    setMinimumWidth(520);

    connect(yes_, &QPushButton::clicked, this, [this] {
        // Yes and No set the answer before closing. Closing by the frame leaves the initial Salto.
        risposta_ = Sovrascrivo;
        accept();
    });
    connect(no_, &QPushButton::clicked, this, [this] {
        risposta_ = Salto;
        reject();
    });
    connect(rinomina_, &QPushButton::clicked, this, &AltroF::TastoRinomina_Click);
    connect(cancel_, &QPushButton::clicked, this, &AltroF::TastoCancel_Click);
    connect(conferma_, &QPushButton::clicked, this, &AltroF::TastoConferma_Click);
    modoDomanda(true);
}

void AltroF::modoDomanda(bool domanda)
{
    // In question mode the whole card group is disabled, so no field can change before Rename.
    scheda_->setEnabled(!domanda);
    for (QPushButton* t : {yes_, no_, rinomina_})
        t->setVisible(domanda);
    segnalazione_->setVisible(domanda);
    for (QPushButton* t : {conferma_, cancel_})
        t->setVisible(!domanda);
}

void AltroF::TastoRinomina_Click()
{
    modoDomanda(false);
    box_[6]->setFocus();
}

void AltroF::TastoCancel_Click()
{
    // Only the file key is reset. Edits made to the other boxes stay and are copied back if the
    // card is later confirmed.
    box_[6]->setText(fileOriginale_);
    modoDomanda(true);
}

void AltroF::TastoConferma_Click()
{
    const QString nuovo = box_[6]->text().trimmed();
    // The key is tested by name only: nothing is created on disk to try it.
    if (nuovo.isEmpty() || !NomeFileValido(nuovo) || (giaUsato_ && giaUsato_(nuovo))) {
        // On a rejected key the dialog stays in rename mode with the cursor back in box 6.
        Beep();
        box_[6]->setFocus();
        return;
    }
    risposta_ = NuovoNome;
    accept();
}

void AltroF::Correggo(SchedaVeicolo& s, QString& fileRipristino) const
{
    // MARCA and MODELLO are not copied because their boxes are read-only.
    s.ANNO = box_[2]->text();
    s.SIGLA_MOTORE = box_[3]->text();
    s.TIPO_CENTR = box_[4]->text();
    s.RIDUTTORE = box_[5]->text();
    s.NOTE = box_[7]->text();
    fileRipristino = box_[6]->text();
}

void AltroF::keyPressEvent(QKeyEvent* evento)
{
    // Function keys act only without Shift, Ctrl or Alt; modified keys go to QDialog.
    if (!(evento->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        QPushButton* tasto = nullptr;
        switch (evento->key()) {
        case Qt::Key_F2: tasto = yes_; break;
        case Qt::Key_F4: tasto = conferma_; break;
        case Qt::Key_F6: tasto = no_; break;
        case Qt::Key_F8: tasto = rinomina_; break;
        case Qt::Key_Escape: tasto = cancel_; break;
        default: break;
        }
        if (tasto) {
            // A key acts only while its button is shown.
            if (tasto->isVisibleTo(this) && tasto->isEnabled())
                tasto->click();
            // The key is consumed even when its button is hidden. Esc in question mode therefore
            // never reaches QDialog, which would close the dialog.
            return;
        }
    }
    QDialog::keyPressEvent(evento);
}

bool AltroF::eventFilter(QObject* oggetto, QEvent* evento)
{
    auto* box = qobject_cast<QLineEdit*>(oggetto);
    // Read-only boxes and other objects get no trimming or padding.
    if (!box || box->isReadOnly())
        return QDialog::eventFilter(oggetto, evento);
    switch (evento->type()) {
    case QEvent::FocusIn:
        // Focus-in strips the padding so the cursor lands at the end of the text. For example,
        // ANNO "98  " becomes "98".
        box->setText(box->text().trimmed());
        break;
    case QEvent::FocusOut: {
        const auto motivo = static_cast<QFocusEvent*>(evento)->reason();
        // No padding when focus leaves only because the window was deactivated or a popup opened,
        // so switching away does not pad mid-edit. Otherwise "98" becomes "98  " (length 4).
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
            box->setText(box->text().trimmed().leftJustified(box->maxLength(), QLatin1Char(' '), true));
        break;
    }
    case QEvent::KeyPress: {
        auto* tasto = static_cast<QKeyEvent*>(evento);
        if (tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter) {
            // Enter works like Tab and is consumed here.
            focusNextChild();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(oggetto, evento);
}

int ChiedoAltroFile(const ProgramSettings& settings, SchedaVeicolo& scheda, QString& fileRipristino,
                    const std::function<bool(const QString&)>& giaUsato, QWidget* parent)
{
    AltroF dialogo(settings, scheda, giaUsato, parent);
    dialogo.move(0, 0);
    // The caller's hourglass is switched off for the modal dialog and restored afterwards.
    const bool clessidra = isHourglass();
    setHourglass(false);
    dialogo.exec();
    setHourglass(clessidra);
    // Correggo runs only on NuovoNome; Sovrascrivo (6) and Salto (7) leave the card and
    // fileRipristino untouched.
    if (dialogo.Risposta() == AltroF::NuovoNome)
        dialogo.Correggo(scheda, fileRipristino);
    return dialogo.Risposta();
}

} // namespace torvex
