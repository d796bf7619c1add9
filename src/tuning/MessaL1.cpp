#include "tuning/MessaL1.h"

#include "core/Colori.h"
#include "core/EditingKeys.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "model/Tarature.h"
#include "tuning/CasellaValore.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <limits>

namespace torvex {

namespace {

const QColor Magenta(255, 0, 255);
const QColor Giallo(255, 255, 0);

void coloreTesto(QWidget* w, const QColor& colore)
{
    ScelgoTestoSuFondoFisso(w, colore);
}

QString allineato(qint64 valore, int larghezza)
{
    return QString::number(valore).rightJustified(larghezza, u' ');
}

QPushButton* tasto(QWidget* padre, const QString& nome, const QString& testo)
{
    auto* t = new QPushButton(testo, padre);
    t->setObjectName(nome);
    t->setAutoDefault(false);
    t->setDefault(false);
    t->setEnabled(false);
    return t;
}

} // namespace

// ---- the boxes ----------------------------------------------------------------------------

CasellaMappa::CasellaMappa(Tipo tipo, int indice, QWidget* parent)
    : QLineEdit(parent)
    , tipo_(tipo)
    , indice_(indice)
{
    static const char* const nomi[] = {"Giri_%1", "MAPV_%1", "LambdaRicco_%1"};
    setObjectName(QString::fromLatin1(nomi[int(tipo)]).arg(indice));
    // An rpm breakpoint read from the unit may have five digits (up to 65535): the box holds
    // them all, since a box shorter than its text cuts it and a store would send it cut.
    setMaxLength(tipo == Tipo::Giri ? 5 : tipo == Tipo::MAPV ? 8 : 3);
    // An rpm breakpoint takes digits pasted as typed (blanks are the alignment), five as the
    // over-rev threshold's 10000 needs: a pasted minus would reach the unit in two's complement,
    // -500 as 65036; the store's check holds every figure to its range.
    if (tipo == Tipo::Giri)
        setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("(?: *[0-9]){0,5} *")), this));
    setAlignment(Qt::AlignRight);
    ImpostoRosso(this, false);
    coloreTesto(this, tipo == Tipo::Cella ? QColor(Qt::black) : QColor(0, 0, 192));
    setReadOnly(tipo == Tipo::Cella);
    // Digits only, as typed; a locked cell opens to a paste as to a typed digit.
    EditingKeys(this, OnlyDigits, tipo == Tipo::Cella);
}

bool CasellaMappa::Carattere(QChar c)
{
    const char16_t k = c.unicode();
    if (k == u' ') {
        clear();
        setReadOnly(false);
        return false;
    }
    if (k == 8 || (k >= u'0' && k <= u'9')) {
        setReadOnly(false);
        return true;
    }
    if (k == 13)
        focusNextChild();
    return false;
}

void CasellaMappa::Entro()
{
    if (entrata)
        entrata(this);
    inModifica_ = true;
}

void CasellaMappa::Lascio()
{
    inModifica_ = false;
    if (uscita)
        uscita(this);
    if (tipo_ == Tipo::Cella)
        setReadOnly(true);
}

void CasellaMappa::LascioSeInModifica()
{
    if (inModifica_)
        Lascio();
}

void CasellaMappa::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // A box whose edit was only interrupted resumes it with its value on entry.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason && !inModifica_)
        Entro();
}

void CasellaMappa::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Disabling the window for an operation takes the focus away: that is not the installer
    // leaving the box, and half a number must not be taken as the value.
    if (!isEnabled())
        return;
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        LascioSeInModifica();
}

void CasellaMappa::keyPressEvent(QKeyEvent* e)
{
    // Function keys and Esc belong to the window.
    const bool invio = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (e->key() == Qt::Key_Escape || (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F35)) {
        e->ignore();
        return;
    }
    // Delete types no character, although the platform hands it over with the text DEL: it
    // edits the box (unless the cell is locked) as the arrows move in it.
    if ((e->text().isEmpty() && !invio) || e->key() == Qt::Key_Delete) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QChar c = invio ? QChar(13) : e->text().front();
    if (Carattere(c))
        QLineEdit::keyPressEvent(e);
}

// ---- the window ----------------------------------------------------------------------------

MessaL1::MessaL1(const ServiziMessaL1& servizi, QWidget* parent)
    : QDialog(parent)
    , s_(servizi)
    , sequenza_(servizi.link, {codice::MemorizzoMappaBase, codice::LetturaMappaBase, codice::RiletturaReset})
{
    setObjectName(QStringLiteral("MessaL1"));
    setWindowTitle(QStringLiteral("Mappatura"));
    TVis.setObjectName(QStringLiteral("TVis"));
    TVis.setInterval(250);
    RileggoReset.setObjectName(QStringLiteral("RileggoReset"));
    RileggoReset.setInterval(1500);
    connect(&TVis, &QTimer::timeout, this, &MessaL1::TVis_Timer);
    connect(&RileggoReset, &QTimer::timeout, this, &MessaL1::RileggoReset_Timer);
    sequenza_.completata = [this](int c) { Completata(c); };
    sequenza_.rifiutata = [this](int c) { Rifiutata(c); };
    sequenza_.scaduta = [this](int c) { Scaduta(c); };
}

MessaL1::~MessaL1()
{
    // The boxes go after the window's members: their focus changes must not call it.
    for (CasellaMappa* c : findChildren<CasellaMappa*>()) {
        c->entrata = nullptr;
        c->uscita = nullptr;
    }
}

CasellaMappa* MessaL1::Casella(CasellaMappa::Tipo tipo, int indice) const
{
    switch (tipo) {
    case CasellaMappa::Tipo::Giri:
        return giri_[size_t(indice)];
    case CasellaMappa::Tipo::MAPV:
        return mapv_[size_t(indice)];
    case CasellaMappa::Tipo::Cella:
        break;
    }
    return celle_[size_t(indice)];
}

void MessaL1::Costruisco()
{
    const ProgramSettings& st = s_.settings;
    const bool en = s_.edizione.VersioneEN;
    auto testo = [&st](const char* sezione, const char* chiave) {
        return st.LeggoTesto(QString::fromLatin1(sezione), QString::fromLatin1(chiave));
    };
    auto* corpo = new QVBoxLayout(this);
    auto* sopra = new QHBoxLayout;
    corpo->addLayout(sopra);

    // The grid: MAP rows from the top (row 7) down, rpm breakpoints under the columns.
    auto* griglia = new QGridLayout;
    griglia->setSpacing(1);
    sopra->addLayout(griglia);
    const int larghezza = fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 6;
    auto casella = [&](CasellaMappa::Tipo tipo, int indice) {
        auto* c = new CasellaMappa(tipo, indice, this);
        // The memory cell the box writes, as the offline page's box of the same value names it.
        c->setProperty(ProprietaCella, tipo == CasellaMappa::Tipo::Giri   ? int(s_.memoria.RPMZone[indice].Indirizzo)
                                       : tipo == CasellaMappa::Tipo::MAPV ? mappa::IndirizzoMAP + 2 * indice
                                                                          : mappa::IndirizzoCelle + indice);
        c->setFixedWidth(tipo == CasellaMappa::Tipo::MAPV ? larghezza + fontMetrics().horizontalAdvance(u'0') : larghezza);
        c->entrata = [this](CasellaMappa* b) { Entrata(b); };
        c->uscita = [this](CasellaMappa* b) { Uscita(b); };
        return c;
    };
    for (int r = 0; r < mappa::Righe; ++r) {
        mapv_[size_t(r)] = casella(CasellaMappa::Tipo::MAPV, r);
        griglia->addWidget(mapv_[size_t(r)], mappa::Righe - 1 - r, 1);
    }
    for (int c = 0; c < mappa::Colonne; ++c) {
        for (int r = 0; r < mappa::Righe; ++r) {
            const int i = c * mappa::Righe + r;
            celle_[size_t(i)] = casella(CasellaMappa::Tipo::Cella, i);
            griglia->addWidget(celle_[size_t(i)], mappa::Righe - 1 - r, 2 + c);
        }
        giri_[size_t(c)] = casella(CasellaMappa::Tipo::Giri, c);
        griglia->addWidget(giri_[size_t(c)], mappa::Righe, 2 + c);
        // The other breakpoints' ranges follow every figure typed here.
        connect(giri_[size_t(c)], &QLineEdit::textChanged, this, &MessaL1::Punte);
    }
    Punte();
    // Markers of the rows the interpolation keeps (1 and 7).
    const int righeFisse[2] = {1, 7};
    for (int m = 0; m < 2; ++m) {
        auto* l = new QLabel(QStringLiteral("\u25B6"), this);
        l->setObjectName(QStringLiteral("LimDistr_%1").arg(m));
        l->setToolTip(m == 0 ? testo("MessaL1", "LIMDISTR.0") : testo("MessaL1", "LIMDISTR.1"));
        griglia->addWidget(l, mappa::Righe - 1 - righeFisse[m], 0);
    }

    // The live values.
    auto* vivi = new QVBoxLayout;
    sopra->addSpacing(12);
    sopra->addLayout(vivi);
    const QString nomi[5] = {
        testo("CANALI", "GIRI"),
        en ? testo("CANALI", "TPS") : testo("CANALI", "MAP"),
        testo("CANALI", "STEP"),
        en ? testo("CANALI_EN", "TPS") : testo("CANALI", "LAMBDA"),
        en ? testo("CANALI", "TEMPERATURA") : testo("CANALI", "CSTEC"),
    };
    for (int i = 0; i < 5; ++i) {
        auto* nome = new QLabel(nomi[i], this);
        nome->setObjectName(QStringLiteral("LabAuto_%1").arg(i));
        nome->setTextFormat(Qt::PlainText);
        nome->setAutoFillBackground(true);
        QPalette p = nome->palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::blue);
        nome->setPalette(p);
        auto* valore = new QLabel(this);
        valore->setObjectName(QStringLiteral("DatiAuto_%1").arg(i));
        StileSalvato(valore);
        valore->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
        labAuto_[size_t(i)] = nome;
        datiAuto_[size_t(i)] = valore;
        vivi->addWidget(nome);
        vivi->addWidget(valore);
    }
    vivi->addStretch();

    segnalazione_ = new QLabel(this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione_->setTextFormat(Qt::PlainText);
    segnalazione_->setWordWrap(true);
    segnalazione_->setAutoFillBackground(true);
    QPalette p = segnalazione_->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::red);
    segnalazione_->setPalette(p);
    segnalazione_->setMinimumHeight(2 * fontMetrics().height());
    corpo->addWidget(segnalazione_);

    auto* tasti = new QHBoxLayout;
    esci_ = tasto(this, QStringLiteral("Esci"), testo("TASTI", "ESCI.0"));
    modifica_[0] = tasto(this, QStringLiteral("Modifica_0"), testo("TASTI", "MODIFICA.0"));
    modifica_[1] = tasto(this, QStringLiteral("Modifica_1"), testo("TASTI", "MODIFICA.1"));
    distribuisci_ = tasto(this, QStringLiteral("Distribuisci"), testo("TASTI", "DISTRIBUISCI.0"));
    memorizza_ = tasto(this, QStringLiteral("Memorizza"), testo("TASTI", "MEMORIZZA.0"));
    esci_->setToolTip(QStringLiteral("ESC"));
    distribuisci_->setToolTip(QStringLiteral("F3"));
    memorizza_->setToolTip(QStringLiteral("F5"));
    // The two Modifica buttons share one place: only one is ever shown.
    tasti->addStretch();
    for (QPushButton* t : {modifica_[0], modifica_[1], distribuisci_, memorizza_, esci_}) {
        tasti->addWidget(t);
        tasti->addStretch();
    }
    corpo->addLayout(tasti);
    connect(modifica_[0], &QPushButton::clicked, this, [this] { Modifica_Click(0); });
    connect(modifica_[1], &QPushButton::clicked, this, [this] { Modifica_Click(1); });
    connect(distribuisci_, &QPushButton::clicked, this, &MessaL1::Distribuisci_Click);
    connect(memorizza_, &QPushButton::clicked, this, &MessaL1::Memorizza_Click);
    connect(esci_, &QPushButton::clicked, this, &MessaL1::Esci_Click);
    esci_->setEnabled(true);
    modifica_[0]->setEnabled(true);
    modifica_[1]->setVisible(false);
    if (en)
        distribuisci_->setVisible(false);

    // Tab order: the buttons, the MAP breakpoints bottom up, the rpm breakpoints, the cells.
    QList<QWidget*> ordine{esci_, modifica_[0], modifica_[1], distribuisci_, memorizza_};
    for (CasellaMappa* c : mapv_)
        ordine << c;
    for (CasellaMappa* c : giri_)
        ordine << c;
    for (CasellaMappa* c : celle_)
        ordine << c;
    for (qsizetype i = 1; i < ordine.size(); ++i)
        setTabOrder(ordine[i - 1], ordine[i]);
}

bool MessaL1::Form_Load()
{
    Costruisco();
    numeroFrame_ = 0;
    cellaEvidenziata_ = -1;
    cellaCorrente_ = -1;
    TVis.stop();
    RileggoReset.stop();
    if (s_.link.RifiutoOperazione(codice::LetturaMappaBase))
        return false;
    s_.link.CodaComandi.clear();
    if (!sequenza_.Avvio(codice::LetturaMappaBase, LetturaIniziale(), false))
        return false;
    Occupo();
    return true;
}

void MessaL1::ImpostoMappaGrezzo(int r, double grezzo)
{
    const double mbar = ConvertoMAP(grezzo, 1, s_.tramaLunga ? s_.tramaLunga() : 0, s_.tarature);
    mapv_[size_t(r)]->setText(formatNumber(mbar, QStringLiteral("#0")));
    mapvGrezzo_[size_t(r)] = grezzo;
    mapvLetto_[size_t(r)] = mapv_[size_t(r)]->text();
}

std::vector<SequenzaTrame::Passo> MessaL1::LetturaIniziale()
{
    std::vector<SequenzaTrame::Passo> passi;
    auto cella = [&passi](Taratura& t) {
        passi.push_back({TramaSeriale(u'R', t.IndirizzoRAM, t.NByte),
                         [&t](const QString& r) { t.Dato = double(ValoreRisposta(r, 0, t.NByte)); }});
    };
    for (Taratura& t : s_.celle.CelleMappaBase)
        cella(t);
    passi.push_back({TramaSeriale(u'L', 32, 16), [this](const QString& r) {
                         std::array<qint64, mappa::Righe> grezzi{};
                         for (int k = 0; k < mappa::Righe; ++k)
                             grezzi[size_t(k)] = ValoreRisposta(r, 2 * k, 2);
                         for (int k = 0; k < mappa::Righe; ++k)
                             ImpostoMappaGrezzo(k, double(grezzi[size_t(k)]));
                     }});
    // The last breakpoint comes from the internal EEPROM, not from its external copy.
    passi.push_back({TramaSeriale(u'O', 3150, 2),
                     [this](const QString& r) { giri_[15]->setText(QString::number(ValoreRisposta(r, 0, 2))); }});
    auto giri = [this, &passi](int primo, int quanti) {
        passi.push_back({TramaSeriale(u'L', 2 * primo, 2 * quanti), [this, primo, quanti](const QString& r) {
                             std::vector<qint64> v;
                             for (int k = 0; k < quanti; ++k)
                                 v.push_back(ValoreRisposta(r, 2 * k, 2));
                             for (int k = 0; k < quanti; ++k)
                                 giri_[size_t(primo + k)]->setText(QString::number(v[size_t(k)]));
                         }});
    };
    giri(0, 8);
    giri(8, 7);
    for (int b = 0; b < mappa::Celle / mappa::CelleBlocco; ++b) {
        passi.push_back({TramaSeriale(u'R', mappa::IndirizzoCelleRAM + mappa::CelleBlocco * b, mappa::CelleBlocco),
                         [this, b](const QString& r) {
                             std::array<int, mappa::CelleBlocco> v{};
                             for (int j = 0; j < mappa::CelleBlocco; ++j)
                                 v[size_t(j)] = ByteRisposta(r, j);
                             for (int j = 0; j < mappa::CelleBlocco; ++j)
                                 celle_[size_t(mappa::CelleBlocco * b + j)]->setText(QString::number(v[size_t(j)]));
                         }});
    }
    for (Taratura& t : s_.celle.CelleFunzioniMappa)
        cella(t);
    // The self-adaptation switch: the cells are re-read only while the unit adapts them.
    const Parametro* autoA = &s_.memoria.AutoA[0];
    passi.push_back({TramaSeriale(u'R', autoA->IndirizzoRAM, autoA->NByte), [this, autoA](const QString& r) {
                         const qint64 v = ValoreRisposta(r, 0, autoA->NByte);
                         if (v == 255 || v == 238)
                             RileggoReset.start();
                         else
                             RileggoReset.stop();
                     }});
    return passi;
}

// ---- ends of the operations -----------------------------------------------------------------

void MessaL1::Occupo()
{
    sospesa_ = qobject_cast<CasellaMappa*>(focusWidget());
    setEnabled(false);
}

void MessaL1::Libero()
{
    setEnabled(true);
    if (sospesa_ && sospesa_->InModifica())
        sospesa_->setFocus(Qt::OtherFocusReason);
    sospesa_ = nullptr;
}

void MessaL1::Completata(int codice)
{
    Libero();
    if (codice == codice::LetturaMappaBase) {
        Punte();
        TVis.start();
    }
}

void MessaL1::Rifiutata(int codice)
{
    Libero();
    if (codice == codice::MemorizzoMappaBase) {
        // The boxes still red were not written everywhere: say so, a store never ends silently.
        Beep();
        segnalazione_->setText(s_.settings.LeggoTesto(QStringLiteral("MessaL1"), QStringLiteral("SEGNALAZIONE_1")));
    }
}

void MessaL1::Scaduta(int codice)
{
    if (codice == codice::LetturaMappaBase) {
        Beep();
        segnalazione_->setText(s_.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_18")));
        // The boxes not read are empty and a store would write them as zeros: without the
        // edit state the page can only be looked at and left.
        modifica_[0]->setEnabled(false);
    } else if (codice == codice::MemorizzoMappaBase) {
        Beep();
        segnalazione_->setText(s_.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_3")));
    }
    Libero();
    if (s_.link.Stato.FlussoDatiAttivo)
        s_.link.TimeOutDati.start();
}

// ---- editing ----------------------------------------------------------------------------------

void MessaL1::Entrata(CasellaMappa* c)
{
    valoreIniziale_ = ConvertoNumero(c->text());
    ReformatKeepingEdits(c, c->text().trimmed());
}

void MessaL1::Uscita(CasellaMappa* c)
{
    const double v = ConvertoNumero(c->text());
    double nuovo = 0;
    if (c->TipoCasella() == CasellaMappa::Tipo::Cella) {
        // Rounded, never limited: a figure the cell cannot hold stays as typed, and the store's
        // check refuses it with its range.
        nuovo = double(toInteger(v));
        c->setText(allineato(qint64(nuovo), 3));
        // The unit's first cell follows the one above it.
        if (c->Indice() == 9)
            celle_[0]->setText(allineato(LimitoCella(nuovo - 10), 3));
    } else {
        nuovo = ConvertoNumero(formatNumber(v, QStringLiteral("#0")));
        ReformatKeepingEdits(c, allineato(qint64(nuovo), c->TipoCasella() == CasellaMappa::Tipo::Giri ? 4 : c->maxLength()));
    }
    if (nuovo != valoreIniziale_) {
        ImpostoRosso(c, true);
        if (c->TipoCasella() == CasellaMappa::Tipo::Cella)
            s_.celle.StatoCelleLambdaRicco[c->Indice()] = 2;
    }
}

double MessaL1::RilascioFuoriGiri() const
{
    // The last breakpoint is the over-rev threshold: it keeps its distance from the release
    // the unit holds, stored or working, whichever is higher.
    const Parametro& r = s_.memoria.FuoriGiri[1];
    return std::max(ConvertoNumero(r.Dato[0]), ConvertoNumero(r.Dato[1]));
}

limiti::Campo MessaL1::CampoGiri(int k) const
{
    std::array<double, mappa::Colonne> giri{};
    for (int j = 0; j < mappa::Colonne; ++j)
        giri[size_t(j)] = ConvertoNumero(giri_[size_t(j)]->text());
    return limiti::PuntoGiri(giri, size_t(k), RilascioFuoriGiri());
}

std::optional<std::pair<double, double>> MessaL1::CampoMAP() const
{
    return MapEntryRange(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0,
                         s_.tramaLunga ? s_.tramaLunga() : 0, s_.tarature);
}

void MessaL1::Punte()
{
    const auto tra = [](double a, double b) { return TestoIntervallo(QString::number(a), QString::number(b)); };
    for (int k = 0; k < mappa::Colonne; ++k) {
        if (!giri_[size_t(k)])
            return;
        const limiti::Campo c = CampoGiri(k);
        giri_[size_t(k)]->setToolTip(tra(c.minimo, c.massimo));
    }
    const auto map = CampoMAP();
    for (CasellaMappa* b : mapv_)
        b->setToolTip(map ? tra(map->first, map->second) : QString());
    for (CasellaMappa* b : celle_)
        b->setToolTip(tra(limiti::ValoreCellaMappa.minimo, limiti::ValoreCellaMappa.massimo));
}

MessaL1::Rifiuto MessaL1::Controllo() const
{
    // A box is held to its tip once edited (red until stored): what the unit gave is the unit's
    // own and goes back as it came. Breakpoints first, each against the others' figures.
    const quint8 lunga = s_.tramaLunga ? s_.tramaLunga() : 0;
    for (int k = 0; k < mappa::Colonne; ++k) {
        CasellaMappa* b = giri_[size_t(k)];
        const double v = ConvertoNumero(b->text());
        const limiti::Campo c = CampoGiri(k);
        if (Rosso(b) && (v < c.minimo || v > c.massimo))
            return {b, QStringLiteral("CTRLGIRI")};
    }
    for (int r = 0; r < mappa::Righe; ++r) {
        // A row showing the figure read goes back as it came, unless the installer typed into it
        // while it shows its reading at the window's floor: that figure is not the reading's
        // pressure, so the same figure typed means the pressure typed. Any other row the sensor
        // cannot read, or the window cannot show, is refused: stored as the end of the reading,
        // or as a reading shown back as 100, the unit would work with another row than the one
        // the window shows.
        if (!ComeLetta(r) && !MapEntryReading(ConvertoNumero(mapv_[size_t(r)]->text()), 0, lunga, s_.tarature))
            return {mapv_[size_t(r)], QStringLiteral("CTRLMAPV")};
    }
    for (CasellaMappa* b : celle_) {
        const double v = ConvertoNumero(b->text());
        if (Rosso(b) && (v < limiti::ValoreCellaMappa.minimo || v > limiti::ValoreCellaMappa.massimo))
            return {b, QStringLiteral("CTRLCELLA")};
    }
    return {};
}

bool MessaL1::ComeLetta(int r) const
{
    const double mbar = ConvertoNumero(mapv_[size_t(r)]->text());
    const bool letta = !mapvLetto_[size_t(r)].isEmpty() && mbar == ConvertoNumero(mapvLetto_[size_t(r)]);
    const quint8 lunga = s_.tramaLunga ? s_.tramaLunga() : 0;
    const bool ridigitata =
        mapv_[size_t(r)]->isModified() && MapShownAtFloor(mapvGrezzo_[size_t(r)], 1, lunga, s_.tarature);
    return letta && !ridigitata;
}

void MessaL1::Modifica_Click(int indice)
{
    const int altro = 1 - indice;
    modifica_[altro]->setEnabled(true);
    modifica_[altro]->setVisible(true);
    modifica_[indice]->setEnabled(false);
    modifica_[indice]->setVisible(false);
    distribuisci_->setEnabled(modifica_[1]->isEnabled());
    memorizza_->setEnabled(!modifica_[1]->isHidden());
    if (modifica_[altro]->isEnabled())
        modifica_[altro]->setFocus();
}

void MessaL1::Distribuisci_Click()
{
    for (int i = 1; i < mappa::Celle; i += mappa::Righe) {
        const auto righe = Interpolo(ConvertoNumero(celle_[size_t(i)]->text()), ConvertoNumero(celle_[size_t(i + 6)]->text()));
        for (int j = 0; j < 5; ++j) {
            CasellaMappa* c = celle_[size_t(i + 1 + j)];
            c->setText(allineato(righe[size_t(j)], 3));
            ImpostoRosso(c, true);
        }
    }
    setFocus();
}

void MessaL1::Esci_Click()
{
    if (s_.link.OperazioneInCorso != -1)
        return;
    chiusa_ = true;
    TVis.stop();
    RileggoReset.stop();
    done(QDialog::Rejected);
}

// ---- storing ----------------------------------------------------------------------------------

void MessaL1::Memorizza_Click()
{
    if (s_.link.RifiutoOperazione(codice::MemorizzoMappaBase))
        return;
    setFocus();
    segnalazione_->clear();
    if (const Rifiuto rifiuto = Controllo(); rifiuto.casella) {
        // Nothing is sent: the box that cannot be stored says so and takes the focus.
        Beep();
        segnalazione_->setText(s_.settings.LeggoTesto(QStringLiteral("MessaL1"), rifiuto.chiave));
        rifiuto.casella->setFocus();
        return;
    }
    std::array<double, mappa::Colonne> giri{};
    std::array<double, mappa::Righe> mapGrezzo{};
    std::array<double, mappa::Celle> celle{};
    const quint8 lunga = s_.tramaLunga ? s_.tramaLunga() : 0;
    for (int k = 0; k < mappa::Colonne; ++k)
        giri[size_t(k)] = ConvertoNumero(giri_[size_t(k)]->text());
    // Every row the check let through either goes back as read or has a reading.
    for (int r = 0; r < mappa::Righe; ++r)
        mapGrezzo[size_t(r)] =
            ComeLetta(r) ? mapvGrezzo_[size_t(r)]
                         : double(toInteger(
                               *MapEntryReading(ConvertoNumero(mapv_[size_t(r)]->text()), 0, lunga, s_.tarature)));
    for (int i = 0; i < mappa::Celle; ++i)
        celle[size_t(i)] = ConvertoNumero(celle_[size_t(i)]->text());

    const std::vector<TramaMappa> coda = CodaMemorizzo(giri, mapGrezzo, celle);
    giriInAttesa_.fill(0);
    mapvInAttesa_.fill(0);
    celleInAttesa_.fill(0);
    std::vector<SequenzaTrame::Passo> passi;
    for (const TramaMappa& t : coda) {
        for (int k : t.giri)
            ++giriInAttesa_[size_t(k)];
        for (int r : t.mapv)
            ++mapvInAttesa_[size_t(r)];
        for (int i : t.celle)
            ++celleInAttesa_[size_t(i)];
        passi.push_back({t.trama, [this, t, giri, mapGrezzo, celle](const QString&) {
                             // The model keeps what the first external copy now holds.
                             if (t.lettera == u'I' && t.indirizzo <= 28)
                                 for (int k : t.giri)
                                     s_.memoria.RPMZone[k].Dato[0] = TestoZonaGiri(giri[size_t(k)]);
                             // The last breakpoint's cell is the over-rev threshold: the
                             // calibration entry follows what the unit now holds there.
                             if (t.lettera == u'S' && t.indirizzo == 3150)
                                 s_.tarature.SogliaFG.Dato = s_.tarature.SogliaFG.DatoSalvato =
                                     double(toInteger(giri[15]) & 0xFFFF);
                             if (t.lettera == u'I' && t.indirizzo == 32)
                                 for (int r = 0; r < mappa::Righe; ++r)
                                     s_.celle.ZoneMAP[r] = mapGrezzo[size_t(r)];
                             if (t.lettera == u'I' && t.indirizzo >= 48 && t.indirizzo < 48 + mappa::Celle)
                                 for (int i : t.celle)
                                     s_.celle.MappaReset[i % mappa::Righe][i / mappa::Righe].Acquisito =
                                         qint32(toInteger(celle[size_t(i)]));
                             Confermata(t);
                         }});
    }
    if (sequenza_.Avvio(codice::MemorizzoMappaBase, std::move(passi), false))
        Occupo();
}

void MessaL1::Confermata(const TramaMappa& t)
{
    // A box turns white only once every frame that writes it is acknowledged: a store cut
    // short leaves red exactly what is not yet everywhere in the unit.
    for (int k : t.giri)
        if (--giriInAttesa_[size_t(k)] == 0)
            ImpostoRosso(giri_[size_t(k)], false);
    for (int r : t.mapv)
        if (--mapvInAttesa_[size_t(r)] == 0)
            ImpostoRosso(mapv_[size_t(r)], false);
    for (int i : t.celle)
        if (--celleInAttesa_[size_t(i)] == 0) {
            ImpostoRosso(celle_[size_t(i)], false);
            s_.celle.StatoCelleLambdaRicco[i] = 0;
        }
}

// ---- live values and re-read --------------------------------------------------------------------

QString MessaL1::TestoLambda() const
{
    const QString grezzo = s_.grezzo ? s_.grezzo(1).trimmed() : QString();
    if (!isNumber(grezzo))
        return grezzo;
    double v = ConvertoNumero(grezzo);
    if (!s_.risoluzione.Risoluzione10Bit) {
        const double tipo = s_.tarature.Sonda_Lambda[0].DatoSalvato;
        // The live text may be a frame's field as it came, while an operation waits.
        if (tipo == 2)
            v = LetturaOttoBit(v, 1023);
        else if (tipo == 1)
            v = LetturaOttoBit(v, 470);
    }
    return formatNumber(v, s_.formatoLambda ? s_.formatoLambda() : QString());
}

void MessaL1::TVis_Timer()
{
    auto grezzo = [this](int canale) { return s_.grezzo ? s_.grezzo(canale).trimmed() : QString(); };
    datiAuto_[0]->setText(grezzo(0));
    datiAuto_[1]->setText(grezzo(3));
    datiAuto_[2]->setText(grezzo(7));
    if (s_.edizione.VersioneEN) {
        datiAuto_[3]->setText(grezzo(2));
        datiAuto_[4]->setText(grezzo(5));
    } else {
        datiAuto_[3]->setText(TestoLambda() + u' ' + grezzo(11));
        datiAuto_[4]->setText(grezzo(8));
    }

    // Channel 3 is compared with the MAP breakpoints in every edition.
    cellaCorrente_ = -1;
    if (isNumber(grezzo(0)) && isNumber(grezzo(3))) {
        std::array<double, mappa::Colonne> g{};
        std::array<double, mappa::Righe> m{};
        for (int k = 0; k < mappa::Colonne; ++k)
            g[size_t(k)] = ConvertoNumero(giri_[size_t(k)]->text());
        for (int r = 0; r < mappa::Righe; ++r)
            m[size_t(r)] = ConvertoNumero(mapv_[size_t(r)]->text());
        const int k = ColonnaGiri(ConvertoNumero(grezzo(0)), g);
        const int r = RigaMAP(ConvertoNumero(grezzo(3)), m);
        if (k >= 0 && r >= 0)
            cellaCorrente_ = k * mappa::Righe + r;
    }
    // The marker leaves a cell with the colour of its own mark (red while not stored).
    if (cellaEvidenziata_ != -1) {
        CasellaMappa* c = celle_[size_t(cellaEvidenziata_)];
        ImpostoRosso(c, Rosso(c));
        cellaEvidenziata_ = -1;
    }
    if (cellaCorrente_ != -1) {
        CasellaMappa* c = celle_[size_t(cellaCorrente_)];
        QPalette p = c->palette();
        p.setColor(QPalette::Base, Giallo);
        c->setPalette(p);
        cellaEvidenziata_ = cellaCorrente_;
    }
}

void MessaL1::RileggoReset_Timer()
{
    if (!modifica_[0]->isEnabled() || s_.link.OperazioneInCorso != -1)
        return;
    const int prima = (numeroFrame_ + mappa::Righe - 1) % mappa::Righe;
    for (int j = 0; j < mappa::CelleBlocco; ++j)
        coloreTesto(celle_[size_t(mappa::CelleBlocco * prima + j)], Qt::black);
    const int blocco = numeroFrame_;
    std::vector<SequenzaTrame::Passo> passo;
    passo.push_back({TramaSeriale(u'R', mappa::IndirizzoCelleRAM + mappa::CelleBlocco * blocco, mappa::CelleBlocco),
                     [this, blocco](const QString& r) {
                         std::array<int, mappa::CelleBlocco> v{};
                         for (int j = 0; j < mappa::CelleBlocco; ++j)
                             v[size_t(j)] = ByteRisposta(r, j);
                         for (int j = 0; j < mappa::CelleBlocco; ++j) {
                             CasellaMappa* c = celle_[size_t(mappa::CelleBlocco * blocco + j)];
                             // A cell being typed into, or edited and not yet stored, keeps
                             // the installer's value.
                             if (!c->Bloccata() || Rosso(c))
                                 continue;
                             c->setText(QString::number(v[size_t(j)]));
                             coloreTesto(c, Magenta);
                         }
                         numeroFrame_ = (blocco + 1) % mappa::Righe;
                     }});
    if (sequenza_.Avvio(codice::RiletturaReset, std::move(passo), false))
        Occupo();
}

// ---- keyboard and closing ---------------------------------------------------------------------------

void MessaL1::Premo(QPushButton* t, const std::function<void()>& azione)
{
    if (!t->isEnabled())
        return;
    if (auto* c = qobject_cast<CasellaMappa*>(focusWidget()))
        c->LascioSeInModifica();
    if (t->isVisibleTo(this))
        t->setFocus();
    azione();
}

void MessaL1::Form_KeyDown(int tasto, Qt::KeyboardModifiers modificatori)
{
    if ((modificatori & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
        return;
    switch (tasto) {
    case Qt::Key_F3:
        Premo(distribuisci_, [this] { Distribuisci_Click(); });
        break;
    case Qt::Key_F5:
        Premo(memorizza_, [this] { Memorizza_Click(); });
        break;
    case Qt::Key_Escape:
        Premo(esci_, [this] { Esci_Click(); });
        break;
    default:
        break;
    }
}

void MessaL1::keyPressEvent(QKeyEvent* e)
{
    Form_KeyDown(e->key(), e->modifiers() & ~Qt::KeypadModifier);
    e->accept();
}

void MessaL1::closeEvent(QCloseEvent* e)
{
    // While an operation of the window runs, the installer's close waits for its end.
    if (!chiusa_ && e->spontaneous() && s_.link.OperazioneInCorso != -1) {
        e->ignore();
        return;
    }
    chiusa_ = true;
    TVis.stop();
    RileggoReset.stop();
    e->accept();
}

void MessaL1::reject()
{
    // Esc goes through the keyboard rule.
}

} // namespace torvex
