#include "offline/VisOff.h"

#include "archive/ArchiveDb.h"
#include "archive/CardBrowser.h"
#include "core/Colori.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "core/Wheel.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "model/Tarature.h"
#include "offline/PagineMessaPOff.h"
#include "offline/PagineAltreOff.h"
#include "settings/Pagine.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace torvex {

namespace {

// The page sets' patches as one, in the order they were added; the first refusal stops.
std::function<bool(ImmagineEEPROM&)> TuttiGliScrittori(const std::vector<std::function<bool(ImmagineEEPROM&)>>& scrittori)
{
    return [&scrittori](ImmagineEEPROM& immagine) {
        for (const auto& scrivo : scrittori)
            if (scrivo && !scrivo(immagine))
                return false;
        return true;
    };
}

// The records of the lambda-emulation page past the duty cycle are stored only.
bool RecordMostrato(const offline::RecordImpostazione& r)
{
    return !offline::NomeControllo(r).isEmpty();
}

// The calibration page's lists with their number of entries.
constexpr std::array<std::pair<const char*, int>, 7> ListeTarature{
    {{"TipoS", 3}, {"DirInv", 2}, {"Assorb", 2}, {"TTPS", 2}, {"AutoAdatt", 2}, {"Fonica", 3}, {"CompP1", 3}}};

// The pop-up tables at window level and the page that owns each.
constexpr std::array<std::pair<const char*, int>, 5> Griglie{
    {{"Giri_ResCO", 1}, {"Giri_ResPC", 3}, {"Giri_Lambda", 3}, {"TransitT", 5}, {"RilasciR", 6}}};

// The page buttons that open the pop-ups, in the order F6 tries them.
constexpr std::array<std::pair<const char*, int>, 6> TastiTabelle{{{"SoglieLam", 0},
                                                                  {"ResetCO", 1},
                                                                  {"ResetPC", 3},
                                                                  {"TastoTrans", 5},
                                                                  {"TastoRil", 6},
                                                                  {"TastoMappa", 3}}};

void Bianco(QWidget* w)
{
    w->setStyleSheet(FoglioSuFondoFisso(w, QStringLiteral("white")));
}

QString TestoTaratura(double x)
{
    return formatNumber(x, QStringLiteral("#0"));
}

} // namespace

VisOff::VisOff(ContestoOff contesto, QWidget* parent)
    : QDialog(parent), ctx_(std::move(contesto))
{
    setObjectName(QStringLiteral("VisOff"));
    const ProgramSettings& s = ctx_.settings;
    // The window's own model, built anew at every opening.
    CreoTabellaParametri(ctx_.MemoriaOff, ctx_.TaratureOff, 0, ctx_.Celle);

    browser_ = new CardBrowser(s, this);
    browser_->SoloRicerca();
    visualizza_ = new QPushButton(s.LeggoTesto("VisOff", "VISUALIZZA"), this);
    visualizza_->setObjectName(QStringLiteral("Visualizza"));
    salva_ = new QPushButton(s.LeggoTesto("TASTI", "SALVA.0"), this);
    salva_->setObjectName(QStringLiteral("Salva"));
    indietro_ = new QPushButton(s.LeggoTesto("TASTI", "INDIETRO.0"), this);
    indietro_->setObjectName(QStringLiteral("Indietro"));
    esci_ = new QPushButton(s.LeggoTesto("TASTI", "ESCI.0"), this);
    esci_->setObjectName(QStringLiteral("Esci"));
    esci_->installEventFilter(this);
    segnalazione_ = new QLabel(this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    // A refused save shows the page check's own text, which says the rule and can be long.
    segnalazione_->setWordWrap(true);
    nomeFile_ = new QLabel(this);
    nomeFile_->setObjectName(QStringLiteral("NomeFileVisualizzato"));
    nomeFile_->setVisible(false);

    cartelle_ = new QTabWidget(this);
    cartelle_->setObjectName(QStringLiteral("Cartelle"));
    CreoPagine();
    offline::InstalloPagineMessaP(*this, ctx_, Pagine);
    CreoTabelle();
    offline::InstalloPagineAltre(*this, ctx_, Pagine);

    auto* tasti = new QHBoxLayout;
    tasti->addWidget(visualizza_);
    tasti->addWidget(salva_);
    tasti->addWidget(indietro_);
    tasti->addStretch();
    tasti->addWidget(esci_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nomeFile_);
    layout->addWidget(browser_);
    layout->addWidget(cartelle_, 1);
    layout->addWidget(segnalazione_);
    layout->addLayout(tasti);

    connect(visualizza_, &QPushButton::clicked, this, &VisOff::Visualizza_Click);
    connect(salva_, &QPushButton::clicked, this, &VisOff::Salva_Click);
    connect(indietro_, &QPushButton::clicked, this, &VisOff::Indietro_Click);
    connect(esci_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cartelle_, &QTabWidget::currentChanged, this, [this](int pagina) {
        const int lasciata = paginaCorrente_;
        paginaCorrente_ = pagina;
        Cartelle_Click(lasciata);
    });
    // Entering the card list leaves no page shown.
    browser_->ElencoEsi()->installEventFilter(this);

    // An archive opened that cannot list its cards (damaged) is said as one not opened.
    connect(browser_, &CardBrowser::ArchivioIlleggibile, this,
            [this] { segnalazione_->setText(ctx_.settings.LeggoTesto("VisOff", "ARCHIVIO")); });
    // The card frame shows the window's own caption until a card is chosen.
    const bool aperto = browser_->Apro(s.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM,
                                       s.LeggoTesto("INFILE", "SCHEDA.CAPTION"));
    browser_->Scheda()->setTitle(s.LeggoTesto("VisOff", "SCHEDA.CAPTION"));
    ModoPagine(false);
    nomeFile_->setVisible(false);
    if (!aperto) {
        // Without the archive there is nothing to open: say so; the window still closes.
        visualizza_->setEnabled(false);
        segnalazione_->setText(s.LeggoTesto("VisOff", "ARCHIVIO"));
    }
}

VisOff::~VisOff() = default;

bool VisOff::ArchivioAperto() const
{
    return browser_->Aperto();
}

QWidget* VisOff::Pagina(int pagina) const
{
    return cartelle_->widget(pagina);
}

QPushButton* VisOff::Tasto(const QString& nome) const
{
    return findChild<QPushButton*>(nome);
}

void VisOff::CreoPagine()
{
    for (int p = 0; p < offline::NumeroPagine; ++p) {
        auto* pagina = new QWidget;
        pagina->setObjectName(QStringLiteral("Pagina_%1").arg(p));
        new QGridLayout(pagina);
        cartelle_->addTab(pagina, offline::DidascaliaPagina(p));
    }
    for (int p = 12; p <= 18; ++p)
        CreoPaginaImpostazioni(p);
    CreoPaginaTarature();
    for (int p = 0; p < offline::NumeroPagine; ++p) {
        cartelle_->setTabVisible(p, offline::PaginaOfferta(p, ctx_.edizione));
        cartelle_->setTabEnabled(p, offline::PaginaOfferta(p, ctx_.edizione));
    }
}

void VisOff::CreoPaginaImpostazioni(int pagina)
{
    auto* griglia = static_cast<QGridLayout*>(Pagina(pagina)->layout());
    for (const offline::RecordImpostazione& r : offline::RecordImpostazioni()) {
        if (r.Pagina != pagina || !RecordMostrato(r))
            continue;
        QWidget* w = nullptr;
        const QString nome = offline::NomeControllo(r);
        if (!nome.contains(QLatin1Char('_'))) {
            auto* combo = new QComboBox(Pagina(pagina));
            combo->setObjectName(nome);
            combo->setProperty(ProprietaCella, offline::RecordDi(ctx_.MemoriaOff, r).Indirizzo);
            combo->addItems({QString(), QString()});
            WheelOnlyWhenFocused(combo);
            w = combo;
        } else {
            auto* box = new QLineEdit(Pagina(pagina));
            box->setObjectName(nome);
            box->setMaxLength(LunghezzaDato);
            box->setAlignment(Qt::AlignRight);
            w = box;
        }
        griglia->addWidget(w, r.Indice, 1);
    }
    if (pagina == 14) {
        auto* appoggio = new QLineEdit(Pagina(pagina));
        appoggio->setObjectName(QStringLiteral("AppoggioEmu"));
        appoggio->setVisible(false);
    }
    griglia->setRowStretch(griglia->rowCount(), 1);
}

void VisOff::CreoPaginaTarature()
{
    QWidget* pagina = Pagina(offline::PaginaTarature);
    auto* griglia = static_cast<QGridLayout*>(pagina->layout());
    const ProgramSettings& s = ctx_.settings;
    // Five frames; each row a caption of the layout (never translated) and its control:
    // a list (with its language section, or the fixed probe ranges) or a value label.
    struct Riga {
        int Riquadro;
        const char* Didascalia;
        const char* Controllo;
        const char* Sezione; // list items "TIPO.n" of this section; null: a value label
    };
    static const std::array<Riga, 15> righe{{
        {0, "Tipo segnale : ", "TTPS", "TIPOTPS1"},
        {0, "Autoadattante : ", "AutoAdatt", "AUTOADATT"},
        {0, "Minimo : ", "TPSTar_0", nullptr},
        {0, "Massimo : ", "TPSTar_1", nullptr},
        {1, "Tipo segnale giri : ", "Fonica", "FONICA"},
        {1, "Soglia fuori giri : ", "SogliaFG", nullptr},
        {2, "Tipo sensore :", "CompP1", "ABILP1"},
        {3, "Ampiezza :  ", "TipoS", ""},
        {3, "Tipo segnale : ", "DirInv", "TIPOLAMBDA"},
        {3, "Tipo sonda : ", "Assorb", "TIPOLAMBDA1"},
        {3, "Minimo : ", "LambdaTar_0", nullptr},
        {3, "Massimo : ", "LambdaTar_1", nullptr},
        {4, "Minimo : ", "MAPTar_0", nullptr},
        {4, "Massimo : ", "MAPTar_1", nullptr},
        {4, "Giri minimo : ", "MAPTar_2", nullptr},
    }};
    std::array<QGridLayout*, 5> riquadri{};
    for (int k = 0; k < int(riquadri.size()); ++k) {
        const QString chiave = QStringLiteral("BOXTAR.%1").arg(k);
        auto* box = new QGroupBox(s.LeggoTesto(QStringLiteral("VisOff"), chiave), pagina);
        box->setObjectName(QStringLiteral("BoxTar_%1").arg(k));
        riquadri[size_t(k)] = new QGridLayout(box);
        griglia->addWidget(box, k % 3, k / 3);
    }
    int n = 0;
    for (const Riga& r : righe) {
        QGridLayout* g = riquadri[size_t(r.Riquadro)];
        QWidget* box = g->parentWidget();
        auto* didascalia = new QLabel(QString::fromLatin1(r.Didascalia), box);
        didascalia->setObjectName(QStringLiteral("LabTarati_%1").arg(n++));
        QWidget* controllo = nullptr;
        if (r.Sezione) {
            auto* combo = new QComboBox(box);
            int voci = int(std::find_if(ListeTarature.begin(), ListeTarature.end(), [&](const auto& l) {
                               return QLatin1String(l.first) == QLatin1String(r.Controllo);
                           })->second);
            // The VXA and EN units also know the linear probe.
            if (QLatin1String(r.Controllo) == QLatin1String("Assorb") &&
                (ctx_.edizione.VersioneVXA || ctx_.edizione.VersioneEN))
                voci = 3;
            const QString sezione = QString::fromLatin1(r.Sezione);
            for (int i = 0; i < voci; ++i) {
                // The pressure-sensor list numbers its keys after its section.
                const QString chiave =
                    (sezione == QLatin1String("ABILP1") ? sezione + QLatin1Char('.') : QStringLiteral("TIPO.")) +
                    QString::number(i);
                if (sezione.isEmpty())
                    combo->addItem(QString::fromLatin1(std::array<const char*, 3>{
                        "   0 - 1     V", "0.7 - 1.5 V", "   0 - 5     V "}[size_t(i)]));
                else
                    combo->addItem(s.LeggoTesto(sezione, chiave));
            }
            WheelOnlyWhenFocused(combo);
            controllo = combo;
        } else {
            auto* etichetta = new QLabel(box);
            etichetta->setFrameShape(QFrame::Panel);
            etichetta->setFrameShadow(QFrame::Sunken);
            etichetta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            etichetta->setMinimumWidth(etichetta->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
            controllo = etichetta;
        }
        controllo->setObjectName(QString::fromLatin1(r.Controllo));
        g->addWidget(didascalia, g->rowCount(), 0);
        g->addWidget(controllo, g->rowCount() - 1, 1);
    }
    for (QGridLayout* g : riquadri)
        g->setRowStretch(g->rowCount(), 1);
    griglia->setRowStretch(3, 1);
    griglia->setColumnStretch(2, 1);
}

void VisOff::CreoTabelle()
{
    // The chart and the tables float over the pages; the tuning page set made them.
    bLam_ = findChild<QWidget*>(QStringLiteral("B_Lam"));
    for (size_t i = 0; i < Griglie.size(); ++i)
        griglie_[i] = findChild<QTableWidget*>(QString::fromLatin1(Griglie[i].first));
}

void VisOff::ModoPagine(bool pagine)
{
    // The part that goes is hidden before the other shows: a layout pass with both shown
    // would grow the window by their sum, and it never shrinks back.
    if (!pagine)
        cartelle_->setVisible(false);
    for (QWidget* w : {static_cast<QWidget*>(browser_), static_cast<QWidget*>(visualizza_)}) {
        w->setVisible(!pagine);
        w->setEnabled(!pagine);
    }
    cartelle_->setVisible(pagine);
    for (QPushButton* w : {salva_, indietro_}) {
        w->setVisible(pagine);
        w->setEnabled(pagine);
    }
}

void VisOff::NascondoTabelle()
{
    bLam_->setVisible(false);
    bLam_->setEnabled(false);
    for (QTableWidget* g : griglie_)
        g->setVisible(false);
}

void VisOff::Cartelle_Click(int paginaLasciata)
{
    if (paginaLasciata == 0) {
        bLam_->setVisible(false);
        bLam_->setEnabled(false);
    }
    for (size_t i = 0; i < Griglie.size(); ++i)
        if (Griglie[i].second == paginaLasciata)
            griglie_[i]->setVisible(false);
}

void VisOff::Avviso(const char* chiave)
{
    const ProgramSettings& s = ctx_.settings;
    ctx_.messaggi.MostroMessaggio(s.LeggoTesto("VisOff", chiave), PulsantiOK + IconaEsclamazione,
                                  s.LeggoTesto("ERRORI", "TITOLO_2"), 4);
}

void VisOff::Visualizza_Click()
{
    // What an earlier card's opening said is not about the card opened now.
    segnalazione_->clear();
    if (!browser_->MarcaModelloScritti())
        return;
    if (browser_->Trim(CardBrowser::File).isEmpty()) {
        Avviso("SEGNALAZIONE_4");
        return;
    }
    const auto scheda = browser_->SchedaMostrata();
    if (!scheda)
        return;
    // A card whose fields do not make a plain path gives no path: nothing is opened.
    PercorsoFileOff = PercorsoImmagine(ctx_.settings.PercorsoProgramma, browser_->Trim(CardBrowser::Marca),
                                       browser_->Trim(CardBrowser::Modello), scheda->FILE.trimmed());
    const QFileInfo file(PercorsoFileOff);
    if (PercorsoFileOff.isEmpty() || !file.isFile()) {
        Avviso("SEGNALAZIONE_5");
        return;
    }
    if (file.size() != LunghezzaImmagine) {
        Avviso("SEGNALAZIONE_6");
        return;
    }
    if (!PrendoDatiMessaPOff(PercorsoFileOff) || !PrendoDatiImpostaOff(PercorsoFileOff)) {
        Beep();
        segnalazione_->setText(ctx_.settings.LeggoTesto("VisOff", "SEGNALAZIONE_2"));
        return;
    }
    ModoPagine(true);
    nomeFile_->setText(PercorsoFileOff);
    nomeFile_->setVisible(true);
    cartelle_->setCurrentIndex(0);
}

void VisOff::Salva_Click()
{
    // A refusing check says why in this line: nothing from before may stand for its reason.
    segnalazione_->clear();
    bool esito = true;
    bool controllato = true;
    // The page the installer is on is checked first: a figure typed in a box that shows the same
    // bytes as another page's box is refused by the page where it was typed, in that page's words.
    QList<int> pagine = offline::PagineControllate(ctx_.edizione);
    if (pagine.removeOne(cartelle_->currentIndex()))
        pagine.prepend(cartelle_->currentIndex());
    for (int p : pagine) {
        for (const auto& controllo : Pagine.Controllo) {
            // The first refusal has shown its page and text: nothing more may run.
            if (controllo && !controllo(p)) {
                esito = controllato = false;
                break;
            }
        }
        if (!esito)
            break;
    }
    if (esito) {
        NascondoTabelle();
        esito = SalvoPagineOff(PercorsoFileOff) && PrendoDatiMessaPOff(PercorsoFileOff) &&
                PrendoDatiImpostaOff(PercorsoFileOff);
    }
    // The check's own text stays (it names the rule); a write that failed, or a check that gave
    // no text, is said as a save that did not happen.
    if (esito)
        segnalazione_->clear();
    else if (controllato || segnalazione_->text().isEmpty())
        segnalazione_->setText(ctx_.settings.LeggoTesto("VisOff", "SEGNALAZIONE_1"));
}

void VisOff::Indietro_Click()
{
    bool cambiato = false;
    for (int p : offline::PagineConfrontate(ctx_.edizione)) {
        for (const auto& prova : Pagine.Cambiato)
            if (!cambiato && prova && prova(p))
                cambiato = true;
        if (cambiato)
            break;
    }
    if (cambiato) {
        Beep();
        const ProgramSettings& s = ctx_.settings;
        const int risposta =
            ctx_.messaggi.MostroMessaggio(s.LeggoTesto("ERRORI", "ERRORE_20"),
                                          PulsantiSiNo + IconaDomanda + ChiusuraSenzaRisposta,
                                          s.LeggoTesto("ERRORI", "TITOLO_2"), 4);
        // Only No drops the edits: the question closed with Esc or its close box keeps them.
        if (risposta != RispostaSi && risposta != RispostaNo)
            return;
        if (risposta == RispostaSi) {
            Salva_Click();
            // A save that did not go through keeps the pages and the edits, with its message.
            if (!segnalazione_->text().isEmpty())
                return;
        }
    }
    segnalazione_->clear();
    // The pop-ups float over the window, not on the pages: left open they would stay over the
    // card list and, the lambda chart, over the next card's first page with this card's zones.
    NascondoTabelle();
    ModoPagine(false);
}

bool VisOff::Decodifico(const QString& percorso, const std::function<void(const ImmagineEEPROM&)>& cornice,
                        const std::vector<std::function<bool(const ImmagineEEPROM&)>>& passi)
{
    ImmagineEEPROM immagine;
    if (readImage(percorso, immagine) != ImageStatus::Ok)
        return false;
    cornice(immagine);
    for (const auto& passo : passi)
        if (passo && !passo(immagine))
            return false;
    return true;
}

bool VisOff::PrendoDatiMessaPOff(const QString& percorso)
{
    return Decodifico(
        percorso,
        [this](const ImmagineEEPROM& immagine) {
            TipoConversioneMAPOff =
                offline::DecodificoTaratureOff(immagine, ctx_.TaratureOff, ctx_.edizione).TipoConversioneMAP;
            MostroTaratureOff();
        },
        Pagine.PassiMessaP);
}

bool VisOff::PrendoDatiImpostaOff(const QString& percorso)
{
    return Decodifico(
        percorso,
        [this](const ImmagineEEPROM& immagine) {
            offline::DecodificoImpostazioniOff(immagine, ctx_.MemoriaOff, ctx_.risoluzione.Risoluzione10Bit);
            MostroImpostazioniOff();
        },
        Pagine.PassiImposta);
}

bool VisOff::SalvoImpostaOff(const QString& percorso)
{
    return offline::SalvoImmagineOff(percorso, ctx_.settings.file(QStringLiteral("EEPROM.APP")),
                                     TuttiGliScrittori(Pagine.ScrivoImposta));
}

bool VisOff::SalvoPagineOff(const QString& percorso)
{
    // A save reported as not made must leave none of its edits in the card's image.
    const auto messaP = TuttiGliScrittori(Pagine.ScrivoMessaP);
    const auto imposta = TuttiGliScrittori(Pagine.ScrivoImposta);
    return offline::SalvoImmagineOff(percorso, ctx_.settings.file(QStringLiteral("EEPROM.APP")),
                                     [&](ImmagineEEPROM& immagine) { return messaP(immagine) && imposta(immagine); });
}

void VisOff::MostroTaratureOff()
{
    const TabellaTarature& t = ctx_.TaratureOff;
    const std::array<double, ListeTarature.size()> scelte{t.Sonda_Lambda[0].Dato, t.Sonda_Lambda[1].Dato,
                                                          t.Sonda_Lambda[2].Dato, t.TPS[0].Dato,
                                                          t.TPS[5].Dato,         t.RuotaFonica.Dato,
                                                          t.P1.Dato};
    for (size_t i = 0; i < ListeTarature.size(); ++i) {
        auto* combo = findChild<QComboBox*>(QString::fromLatin1(ListeTarature[i].first));
        const int indice = int(scelte[i]);
        // A value beyond the list (an unprogrammed image's -1 included) shows no selection.
        combo->setCurrentIndex(indice < combo->count() ? indice : -1);
    }
    // An unprogrammed image leaves every entry at -1; a programmed one never the probe kind.
    const bool programmata = t.Sonda_Lambda[0].Dato != -1;
    const auto etichetta = [this](const QString& nome, const QString& testo) {
        findChild<QLabel*>(nome)->setText(testo);
    };
    etichetta(QStringLiteral("LambdaTar_0"), programmata ? TestoTaratura(t.Sonda_Lambda[3].Dato) : QString());
    etichetta(QStringLiteral("LambdaTar_1"), programmata ? TestoTaratura(t.Sonda_Lambda[4].Dato) : QString());
    etichetta(QStringLiteral("TPSTar_0"), TestoTaratura(t.TPS[1].Dato));
    etichetta(QStringLiteral("TPSTar_1"), TestoTaratura(t.TPS[2].Dato));
    etichetta(QStringLiteral("MAPTar_0"), TestoTaratura(t.MAP[0].Dato));
    etichetta(QStringLiteral("MAPTar_1"), TestoTaratura(t.MAP[1].Dato));
    etichetta(QStringLiteral("MAPTar_2"), TestoTaratura(t.TPS[4].Dato));
    etichetta(QStringLiteral("SogliaFG"), TestoTaratura(t.SogliaFG.Dato));
}

void VisOff::MostroImpostazioniOff()
{
    const impostazioni::Opzioni opzioni = offline::OpzioniImposta(ctx_);
    for (const offline::RecordImpostazione& r : offline::RecordImpostazioni()) {
        if (!RecordMostrato(r))
            continue;
        const Parametro& p = offline::RecordDi(ctx_.MemoriaOff, r);
        const QString nome = offline::NomeControllo(r);
        if (auto* combo = findChild<QComboBox*>(nome)) {
            combo->setCurrentIndex(int(ConvertoNumero(p.Dato[2])));
            Bianco(combo);
            continue;
        }
        auto* box = findChild<QLineEdit*>(nome);
        box->setText(p.Dato[2]);
        // As the settings window's tip: what the box takes, on the scale it shows.
        box->setToolTip(impostazioni::TestoCampo(impostazioni::Gruppo(ctx_.MemoriaOff, r.Gruppo), r.Gruppo, r.Indice,
                                                 opzioni));
        Bianco(box);
    }
    // The emulation box shows the duty cycle of the first pair, and keeps it aside.
    const MemoriaCentralina& m = ctx_.MemoriaOff;
    const QString ciclo = impostazioni::TestoCicloUtile(ConvertoNumero(m.EmuLambda[1].Dato[2]),
                                                       ConvertoNumero(m.EmuLambda[2].Dato[2]));
    findChild<QLineEdit*>(QStringLiteral("ValEMU_1"))->setText(ciclo);
    findChild<QLineEdit*>(QStringLiteral("AppoggioEmu"))->setText(ciclo);
}

void VisOff::Premo(QPushButton* tasto)
{
    if (!tasto || !tasto->isEnabled())
        return;
    // A page's button answers its key whatever page is shown, although the tab strip hides
    // every page but the current one: it needs the pages on screen, a tab for its own page in
    // this edition, and its own place on that page shown.
    QWidget* pagina = tasto;
    while (pagina && cartelle_->indexOf(pagina) < 0)
        pagina = pagina->parentWidget();
    const bool premibile = pagina ? cartelle_->isVisibleTo(this) &&
                                        cartelle_->isTabVisible(cartelle_->indexOf(pagina)) &&
                                        tasto->isVisibleTo(pagina)
                                  : tasto->isVisibleTo(this);
    if (!premibile)
        return;
    tasto->setFocus();
    tasto->click();
}

bool VisOff::EscPagina()
{
    const int p = cartelle_->currentIndex();
    if (p == 0 && bLam_->isVisible()) {
        bLam_->setVisible(false);
        bLam_->setEnabled(false);
        return true;
    }
    bool chiusa = false;
    for (size_t i = 0; i < Griglie.size(); ++i) {
        if (Griglie[i].second == p && griglie_[i]->isVisible())
            chiusa = true;
    }
    if (chiusa)
        Cartelle_Click(p);
    return chiusa;
}

void VisOff::keyPressEvent(QKeyEvent* evento)
{
    if (evento->modifiers() != Qt::NoModifier && evento->modifiers() != Qt::KeypadModifier) {
        QDialog::keyPressEvent(evento);
        return;
    }
    switch (evento->key()) {
    case Qt::Key_F6:
        for (const auto& [nome, p] : TastiTabelle) {
            QPushButton* tasto = Tasto(QString::fromLatin1(nome));
            if (QLatin1String(nome) != QLatin1String("TastoMappa") && tasto->isEnabled()) {
                Premo(tasto);
                break;
            }
        }
        return;
    case Qt::Key_F8:
        Premo(Tasto(QStringLiteral("TastoMappa")));
        return;
    case Qt::Key_Escape:
        if (!EscPagina())
            Premo(esci_);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter left over by the card list presses nothing: only a button answers Enter, when
        // it has the focus itself.
        return;
    default:
        QDialog::keyPressEvent(evento);
    }
}

bool VisOff::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (evento->type() == QEvent::FocusIn) {
        if (oggetto == esci_) {
            griglie_[0]->setVisible(false); // Giri_ResCO
            griglie_[2]->setVisible(false); // Giri_Lambda
        } else if (oggetto == browser_->ElencoEsi()) {
            cartelle_->setVisible(false);
            visualizza_->setEnabled(true);
            browser_->Scheda()->setEnabled(true);
        }
    }
    return QDialog::eventFilter(oggetto, evento);
}

void VisOff::closeEvent(QCloseEvent* evento)
{
    // Unsaved edits are dropped without a question; only "Indietro" asks.
    browser_->Chiudo();
    QDialog::closeEvent(evento);
}

} // namespace torvex
