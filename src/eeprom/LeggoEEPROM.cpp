#include "eeprom/LeggoEEPROM.h"

#include "archive/SceltaFile.h"
#include "core/AvvisoFinestra.h"
#include "core/Edition.h"
#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "core/SaveFile.h"
#include "core/WindowTitles.h"
#include "eeprom/ModDati.h"
#include "eeprom/NomiLabel.h"
#include "link/Link.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace torvex {

namespace {

constexpr char Sezione[] = "LeggoEEPROM";
constexpr int CelleColonna = 16;

// The work file made of the two halves of the read at connection.
ImmagineEEPROM immagineDaMeta(const QString& esterna, const QString& interna)
{
    ImmagineEEPROM immagine;
    if (readImageHalf(esterna, immagine.BloccoEsterno) != ImageStatus::Ok
        || readImageHalf(interna, immagine.BloccoInterno) != ImageStatus::Ok)
        return {};
    return immagine;
}

// The name an image is saved under: the open box takes only names ending in "QVN", so one
// typed without it (or with blanks or dots after it) gets ".QVN" rather than landing where the
// viewer cannot open it again, or over one of the program's own files of another kind.
QString nomeImmagine(const QString& scelto)
{
    const QString digitato = QFileInfo(scelto).fileName();
    QString nome = digitato;
    while (nome.endsWith(u' ') || nome.endsWith(u'.'))
        nome.chop(1);
    if (nome.isEmpty())
        return scelto;
    if (nome.right(3).toUpper() != QLatin1String("QVN"))
        nome += QStringLiteral(".QVN");
    return scelto.chopped(digitato.size()) + nome;
}

} // namespace

LeggoEEPROM::LeggoEEPROM(const ProgramSettings& settings, const Edizione& edizione, Link& link,
                         MessageBox& messaggi, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , settings_(settings)
    , edizione_(edizione)
    , link_(link)
    , messaggi_(messaggi)
    , lettura_(link, settings, torvex::LetturaVisoreEEPROM)
{
    setObjectName(QString::fromLatin1(Sezione));
    setAttribute(Qt::WA_DeleteOnClose);
    ScelgoFile = [this](bool salva, const QString& proposto) { return ScelgoFileDialogo(salva, proposto); };
    AproModale = [](QDialog& d) { d.exec(); };

    // Opening, step 1: texts and the file menu.
    auto* barra = new QMenuBar(this);
    MenuP = barra->addMenu(testo("MENUP.0"));
    MenuP->menuAction()->setObjectName(QStringLiteral("MenuP"));
    for (int i = 0; i < 8; ++i) {
        const QString t = testo(QStringLiteral("MENUF.%1").arg(i).toLatin1().constData());
        // A separator's "-" would be drawn as a caption beside its line.
        const bool separatore = t.trimmed() == QLatin1String("-");
        QAction* a = MenuP->addAction(separatore ? QString() : t);
        a->setObjectName(QStringLiteral("MenuF_%1").arg(i));
        a->setSeparator(separatore);
        connect(a, &QAction::triggered, this, [this, i] { MenuF_Click(i); });
        MenuF.push_back(a);
    }
    MenuF[1]->setEnabled(false);

    auto* lee0 = new QLabel(testo("LEE.0"), this);
    lee0->setObjectName(QStringLiteral("LEE_0"));
    TipoVis = new QComboBox(this);
    TipoVis->setObjectName(QStringLiteral("TipoVis"));
    auto* lee1 = new QLabel(QStringLiteral("EEPROM : "), this);
    lee1->setObjectName(QStringLiteral("LEE_1"));
    Indirizzi = new QComboBox(this);
    Indirizzi->setObjectName(QStringLiteral("Indirizzi"));
    Indirizzi->addItems({QStringLiteral("ESTERNA"), QStringLiteral("INTERNA")});
    Informo = new QLabel(this);
    Informo->setObjectName(QStringLiteral("Informo"));
    Segnalazione = new QLabel(this);
    Segnalazione->setObjectName(QStringLiteral("Segnalazione"));
    Segnalazione->setWordWrap(true);

    CartellaEE = new QTabWidget(this);
    CartellaEE->setObjectName(QStringLiteral("CartellaEE"));
    // All 13 page tabs in one row: a smaller font.
    QFont carattereTab = CartellaEE->tabBar()->font();
    carattereTab.setPointSizeF(carattereTab.pointSizeF() * 0.85);
    CartellaEE->tabBar()->setFont(carattereTab);
    for (int k = 0; k < celle::Pagine; ++k) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("BoxPag_%1").arg(k));
        auto* griglia = new QGridLayout(box);
        griglia->setHorizontalSpacing(4);
        griglia->setVerticalSpacing(2);
        pagine_.push_back(box);
        // Five columns of eight-letter names are wider than a laptop's screen leaves at 150 %
        // scaling, and sixteen rows taller: the page scrolls inside the window instead of
        // holding the window larger than the screen, its last column off it.
        auto* scorrimento = new PaginaScorrevole(box);
        scorrimento->setObjectName(QStringLiteral("ScorroPag_%1").arg(k));
        CartellaEE->addTab(scorrimento, QString());
    }

    auto* scelte = new QHBoxLayout;
    scelte->addWidget(lee0);
    scelte->addWidget(TipoVis);
    scelte->addSpacing(24);
    scelte->addWidget(lee1);
    scelte->addWidget(Indirizzi);
    scelte->addStretch();
    scelte->addWidget(Informo);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(barra);
    layout->addLayout(scelte);
    layout->addWidget(CartellaEE);
    layout->addWidget(Segnalazione);

    // Step 2 and 3: the view choice, an empty cell table.
    TipoVis->addItems({testo(QStringLiteral("TIPOVIS"), QStringLiteral("TIPO.0")),
                       testo(QStringLiteral("TIPOVIS"), QStringLiteral("TIPO.1"))});
    CelleEEPROM.Azzero();

    // A viewer closed during its read left the read going, and its steps now come here: this
    // window waits for it as the one that started it would. The work file is the read's, its
    // menu can neither start the read again nor put a file in place of what the read writes.
    const int inCorso = link_.OperazioneInCorso;
    const bool letturaInCorso = inCorso == torvex::LetturaVisoreEEPROM.codicePrimo
                                || inCorso == torvex::LetturaVisoreEEPROM.codiceSecondo;

    // Steps 4 and 5: the image the viewer starts on.
    if (!letturaInCorso)
        PreparoFileLavoro();
    EEPROMDaCentralina = true;
    FileNomiCelle = settings_.file(QString::fromLatin1(celle::FileNomiCelle));
    FileEEPROM = settings_.file(QString::fromLatin1(imagefiles::Visore));
    MostroDidascalia();

    // Step 6: internal memory, decimal view (their change steps run once the lists are set).
    Indirizzi->setCurrentIndex(1);
    TipoVis->setCurrentIndex(1);
    IndirizzoBase = BaseMemoria(Memoria());
    for (int k = 0; k < celle::Pagine; ++k)
        CartellaEE->setTabText(k, DidascaliaPagina(IndirizzoBase, k));
    connect(Indirizzi, &QComboBox::currentIndexChanged, this, [this] { Indirizzi_Click(); });
    connect(TipoVis, &QComboBox::currentIndexChanged, this, [this] { TipoVis_Click(); });

    // Step 7: the EN edition offers only pages 0 to 3 and 10.
    if (edizione_.VersioneEN) {
        for (int k = 0; k < celle::Pagine; ++k)
            CartellaEE->setTabEnabled(k, k <= 3 || k == 10);
    }
    // Step 8: tab 0, built.
    CartellaEE->setCurrentIndex(0);
    CambioPagina(-1);
    connect(CartellaEE, &QTabWidget::currentChanged, this, [this] { CambioPagina(paginaMostrata_); });

    // Step 9: no port, no read.
    MenuF[3]->setEnabled(link_.portaAperta());

    lettura_.progresso = [this](int indirizzo) { ProgressoLettura(indirizzo); };
    lettura_.completata = [this] { CompletamentoLettura(); };
    lettura_.fallita = [this] { TimeOutLettura(); };
    if (letturaInCorso) {
        EEPROMDaCentralina = false;
        MenuF[1]->setEnabled(false);
        AbilitoComandi(false);
        ProgressoLettura(link_.IndirizzoCorrente);
    }
    resize(1310, 600);
}

LeggoEEPROM::~LeggoEEPROM() = default;

QString LeggoEEPROM::testo(const char* chiave) const
{
    return settings_.LeggoTesto(QString::fromLatin1(Sezione), QString::fromLatin1(chiave));
}

QString LeggoEEPROM::testo(const QString& sezione, const QString& chiave) const
{
    return settings_.LeggoTesto(sezione, chiave);
}

int LeggoEEPROM::Memoria() const
{
    return std::max(0, Indirizzi->currentIndex());
}

int LeggoEEPROM::Vista() const
{
    return TipoVis->currentIndex();
}

int LeggoEEPROM::Pagina() const
{
    return CartellaEE->currentIndex();
}

QLineEdit* LeggoEEPROM::Casella(int posizione) const
{
    return posizione >= 0 && posizione < int(caselle_.size()) ? caselle_[posizione] : nullptr;
}

QLabel* LeggoEEPROM::Etichetta(int posizione) const
{
    return posizione >= 0 && posizione < int(etichette_.size()) ? etichette_[posizione] : nullptr;
}

void LeggoEEPROM::PreparoFileLavoro() const
{
    const QString lavoro = settings_.file(QString::fromLatin1(imagefiles::Visore));
    const QString esterna = settings_.file(QString::fromLatin1(imagefiles::Esterna));
    const QString interna = settings_.file(QString::fromLatin1(imagefiles::Interna));
    if (!QFileInfo::exists(esterna) || !QFileInfo::exists(interna))
        return;
    // A whole work file is the image of an earlier viewer's read that completed (one that
    // failed deletes what it wrote), followed since by every write the unit took: it stays.
    // Without one the viewer shows the unit's image kept since the connection, not empty
    // cells under the caption of the unit's memory.
    ImmagineEEPROM presente;
    if (QFileInfo::exists(lavoro) && readImage(lavoro, presente) == ImageStatus::Ok)
        return;
    // Halves that do not make a whole image leave no work file: the pages show names only.
    const ImmagineEEPROM immagine = immagineDaMeta(esterna, interna);
    if (immagine.completa())
        writeImage(lavoro, immagine);
}

void LeggoEEPROM::MostroDidascalia()
{
    if (FileEEPROM == settings_.file(QString::fromLatin1(imagefiles::Visore)))
        setWindowTitle(testo("CAPTION.0"));
    else
        setWindowTitle(testo("CAPTION.1") + u' ' + FileEEPROM + u')');
}

// ---- pages ---------------------------------------------------------------------------------

void LeggoEEPROM::Indirizzi_Click()
{
    IndirizzoBase = BaseMemoria(Memoria());
    for (int k = 0; k < celle::Pagine; ++k)
        CartellaEE->setTabText(k, DidascaliaPagina(IndirizzoBase, k));
    CambioPagina(-1);
}

void LeggoEEPROM::TipoVis_Click()
{
    MostroCelle();
}

void LeggoEEPROM::CambioPagina(int paginaPrima)
{
    if (paginaPrima >= 0 && paginaPrima < celle::Pagine)
        ScaricoControlli(paginaPrima);
    const int k = Pagina();
    const int m = Memoria();
    LeggoNomiCelle(FileNomiCelle, k * celle::Posizioni + BaseMemoria(m), CelleEEPROM);
    CaricoFileCelle(k * celle::Posizioni + m * celle::DimensioneMemoria, FileEEPROM, CelleEEPROM);
    if (EEPROMDaCentralina && memoriaSuperata_) {
        for (QString& v : CelleEEPROM.Valore)
            v.clear();
    }
    PreparoPaginaCelle(k);
    MostroCelle();
    paginaMostrata_ = k;
}

void LeggoEEPROM::ScaricoControlli(int pagina)
{
    Q_UNUSED(pagina);
    for (QLabel* l : etichette_)
        delete l;
    for (QLineEdit* c : caselle_)
        delete c;
    etichette_.clear();
    caselle_.clear();
}

void LeggoEEPROM::PreparoPaginaCelle(int pagina)
{
    // Rebuilding the same page reuses nothing: the page's controls are made afresh.
    ScaricoControlli(pagina);
    QWidget* box = pagine_[pagina];
    auto* griglia = static_cast<QGridLayout*>(box->layout());
    const int vista = Vista();
    QWidget* precedente = nullptr;
    for (int i = 0; i < celle::Posizioni && pagina * celle::Posizioni + i < celle::DimensioneMemoria; ++i) {
        auto* etichetta = new QLabel(CelleEEPROM.Nome[i] + u' ', box);
        etichetta->setObjectName(QStringLiteral("IndEEPROM%1_%2").arg(pagina + 1).arg(i));
        // A name is typed freely in the names editor: "<B>" or "<P>" is part of it, not markup.
        etichetta->setTextFormat(Qt::PlainText);
        etichetta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        etichetta->setMinimumWidth(etichetta->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMM ")));
        auto* casella = new QLineEdit(box);
        casella->setObjectName(QStringLiteral("NomeVar%1_%2").arg(pagina + 1).arg(i));
        casella->setReadOnly(true);
        casella->setFixedWidth(84);
        casella->setMaxLength(LunghezzaCella(CelleEEPROM.NByte[i], vista));
        casella->installEventFilter(this);
        const bool nascosta = CelleEEPROM.NByte[i] == celle::Nascosta;
        etichetta->setVisible(!nascosta);
        etichetta->setEnabled(!nascosta);
        casella->setVisible(!nascosta);
        casella->setEnabled(!nascosta);
        // Down each column, then column by column.
        griglia->addWidget(etichetta, i % CelleColonna, 2 * (i / CelleColonna));
        griglia->addWidget(casella, i % CelleColonna, 2 * (i / CelleColonna) + 1);
        if (precedente)
            setTabOrder(precedente, casella);
        precedente = casella;
        etichette_.push_back(etichetta);
        caselle_.push_back(casella);
    }
}

void LeggoEEPROM::MostroCelle()
{
    const int vista = Vista();
    if (vista != celle::VistaEsadecimale && vista != celle::VistaDecimale)
        return;
    for (int i = 0; i < int(caselle_.size()); ++i) {
        caselle_[i]->setMaxLength(LunghezzaCella(CelleEEPROM.NByte[i], vista));
        caselle_[i]->setText(TestoCella(CelleEEPROM.Valore[i], vista));
    }
}

bool LeggoEEPROM::MostroPaginaCelle(int offset, const QString& dati)
{
    ImmagineEEPROM immagine;
    if (readImage(FileEEPROM, immagine) != ImageStatus::Ok
        || !ScrivoDatiImmagine(immagine, Memoria() * celle::DimensioneMemoria + offset, dati)
        || writeImage(FileEEPROM, immagine) != ImageStatus::Ok)
        return false;
    // Every cell of the page the bytes reach shows what the file now holds.
    ValoriDaImmagine(immagine, Pagina() * celle::Posizioni + Memoria() * celle::DimensioneMemoria, CelleEEPROM);
    MostroCelle();
    return true;
}

void LeggoEEPROM::ScritturaAccettata(int indirizzo, const QString& dati)
{
    if (!EEPROMDaCentralina)
        return;
    // The work file is kept by the application; the unit's image saved under another name is
    // the viewer's own. A word written later takes its other byte from here.
    const bool lavoro = FileEEPROM.trimmed().toUpper()
        == settings_.file(QString::fromLatin1(imagefiles::Visore)).trimmed().toUpper();
    if (!lavoro)
        patchImageFile(FileEEPROM, indirizzo, dati);
    // A file that could not take the bytes (a full disk), or the work file dropped for that
    // reason, no longer shows the unit's memory: when the page showed values from it, the
    // installer is told, rather than left looking at the old ones as the unit's.
    ImmagineEEPROM immagine;
    const ImageStatus stato = readImage(FileEEPROM, immagine);
    const bool mostrava = std::any_of(CelleEEPROM.Valore.cbegin(), CelleEEPROM.Valore.cend(),
                                      [](const QString& v) { return !v.isEmpty(); });
    // Only the bytes the image holds are compared: it keeps none past its memory's end.
    const QString tenute = stato == ImageStatus::Ok ? immagine.cifre(indirizzo, int(dati.size() / 2)) : QString();
    const bool indietro = stato == ImageStatus::Ok
        ? tenute.compare(QStringView(dati).left(tenute.size()), Qt::CaseInsensitive) != 0
        : mostrava;
    // The page shows the image just read; a file gone or unreadable shows nothing, nor does one
    // that stopped being the unit's memory before.
    if (stato == ImageStatus::Ok && !memoriaSuperata_) {
        ValoriDaImmagine(immagine, Pagina() * celle::Posizioni + Memoria() * celle::DimensioneMemoria, CelleEEPROM);
    } else {
        for (QString& v : CelleEEPROM.Valore)
            v.clear();
    }
    MostroCelle();
    if (indietro) {
        ImmagineIndietro = true;
        Informo->setText(testo("MEMORIA_SCRITTA"));
        EsitoCella(testo("IMMAGINE_NON_SCRITTA"));
    }
}

void LeggoEEPROM::MemoriaSuperata()
{
    if (!EEPROMDaCentralina)
        return;
    ImmagineIndietro = true;
    memoriaSuperata_ = true;
    for (QString& v : CelleEEPROM.Valore)
        v.clear();
    MostroCelle();
    // Saved under another name, the image would pass for the unit's memory.
    MenuF[1]->setEnabled(false);
    Informo->setText(testo("MEMORIA_SCRITTA"));
    // A cell of this viewer whose write failed is why its cells went: the line keeps saying
    // that it failed, and says why the cells are empty after it, also when a later write of
    // another window (a programming) takes the memory off again.
    const QString superata = testo("MEMORIA_SUPERATA");
    const QString fallimento = AvvisoLasciato(*this);
    const QString linea = Segnalazione->text();
    const bool cellaFallita =
        !fallimento.isEmpty() && (linea == fallimento || linea == fallimento + u' ' + superata);
    Segnalazione->setText(cellaFallita ? fallimento + u' ' + superata : superata);
}

void LeggoEEPROM::EsitoCella(const QString& fallimento)
{
    // A cell's failure is said again should the program close the viewer first. The warning
    // is also the last failure put on the status line: a success takes that text away, and
    // only that one.
    const QString precedente = AvvisoLasciato(*this);
    LascioAvviso(*this, fallimento);
    if (!fallimento.isEmpty())
        Segnalazione->setText(fallimento);
    else if (!precedente.isEmpty() && Segnalazione->text() == precedente)
        Segnalazione->clear();
}

// ---- file menu -----------------------------------------------------------------------------

void LeggoEEPROM::MenuF_Click(int indice)
{
    switch (indice) {
    case 0: AproFile(); break;
    case 1: SalvoConNome(); break;
    case 3: LetturaVisoreEEPROM(); break;
    case 5:
        if (AproFinestra(new NomiLabel(settings_, FileNomiCelle, this)))
            CambioPagina(Pagina());
        break;
    case 7: close(); break;
    default: break;
    }
}

QString LeggoEEPROM::ScelgoFileDialogo(bool, const QString& proposto)
{
    // Replacing a file is asked with the program's own box.
    SceltaFile dialogo(settings_, *Disco, QStringLiteral("File EEPROM TORVEX"), settings_.PercorsoProgramma,
                       QStringLiteral(".QVN"), proposto, this);
    if (dialogo.exec() != QDialog::Accepted)
        return {};
    return dialogo.Scelto();
}

void LeggoEEPROM::AproFile()
{
    // A lost link closes the viewer while a file box or message is open: nothing goes on
    // for a window that is gone (it is deleted at the next event loop).
    const QPointer<LeggoEEPROM> vivo(this);
    QString scelto;
    for (;;) {
        scelto = ScelgoFile(false, {});
        if (!vivo || !isVisible() || scelto.isEmpty())
            return;
        if (!QFileInfo(scelto).isFile()) {
            messaggi_.MostroMessaggio(testo(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_11")),
                                      IconaEsclamazione | PulsantiOK,
                                      testo(QStringLiteral("ERRORI"), QStringLiteral("TITOLO_2")), 4);
            if (!vivo || !isVisible())
                return;
            continue;
        }
        if (scelto.right(3).toUpper() == QLatin1String("QVN"))
            break;
    }
    EEPROMDaCentralina = false;
    Informo->setText(testo("SEGNALAZIONE_3"));
    // Leftovers on the line are dropped, but never the replies of a running operation.
    if (link_.OperazioneInCorso == -1)
        link_.SvuotoIngresso();
    FileEEPROM = scelto;
    CambioPagina(-1);
    MostroDidascalia();
    MenuF[1]->setEnabled(true);
}

void LeggoEEPROM::SalvoConNome()
{
    const bool lavoro = FileEEPROM.trimmed().toUpper()
        == settings_.file(QString::fromLatin1(imagefiles::Visore)).trimmed().toUpper();
    const QPointer<LeggoEEPROM> vivo(this);  // as in AproFile
    QString scelto;
    for (;;) {
        scelto = ScelgoFile(true, lavoro ? QString() : FileEEPROM);
        if (!vivo || !isVisible() || scelto.isEmpty())
            return;
        scelto = nomeImmagine(scelto);
        if (!QFileInfo::exists(scelto))
            break;
        const int risposta = messaggi_.MostroMessaggio(
            testo(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_17")), IconaDomanda | PulsantiSiNo,
            testo(QStringLiteral("ERRORI"), QStringLiteral("TITOLO_2")), 4);
        if (!vivo || !isVisible())
            return;
        if (risposta == RispostaSi)
            break;
    }
    if (link_.OperazioneInCorso == -1)
        link_.SvuotoIngresso();
    // The target is replaced only by a whole copy: read first (it may be the file shown),
    // written aside, renamed over it.
    QFile sorgente(FileEEPROM);
    QByteArray contenuto;
    bool ok = sorgente.open(QIODevice::ReadOnly);
    if (ok) {
        contenuto = sorgente.readAll();
        ok = sorgente.error() == QFileDevice::NoError;
        sorgente.close();
    }
    const SaveResult esito = ok ? ScrivoFileIntero(scelto, contenuto) : SaveResult::Failed;
    if (esito != SaveResult::Saved) {
        Beep();
        messaggi_.MostroMessaggio(testo(ChiaveImmagineNonSalvata(scelto, esito)) + u' ' + scelto,
                                  IconaEsclamazione | PulsantiOK,
                                  testo(QStringLiteral("ERRORI"), QStringLiteral("TITOLO_2")), 4);
        return;
    }
    FileEEPROM = scelto;
    MostroDidascalia();
}

// ---- the read from the unit ---------------------------------------------------------------

void LeggoEEPROM::AbilitoComandi(bool attivi)
{
    MenuP->setEnabled(attivi);
    MenuP->menuAction()->setEnabled(attivi);
    CartellaEE->setEnabled(attivi);
    TipoVis->setEnabled(attivi);
    Indirizzi->setEnabled(attivi);
}

void LeggoEEPROM::LetturaVisoreEEPROM()
{
    if (link_.RifiutoOperazione(torvex::LetturaVisoreEEPROM.codicePrimo))
        return;
    EEPROMDaCentralina = false;
    Informo->clear();
    MenuF[1]->setEnabled(false);
    FileEEPROM = settings_.file(QString::fromLatin1(imagefiles::Visore));
    MostroDidascalia();
    AbilitoComandi(false);
    ProgressoLettura(0);
    if (!lettura_.avvio({})) {
        // The old work file could not be deleted: nothing was sent.
        Beep();
        AbilitoComandi(true);
        Segnalazione->setText(testo("SEGNALAZIONE_3"));
    }
}

void LeggoEEPROM::ProgressoLettura(int indirizzo)
{
    Segnalazione->setText(testo("SEGNALAZIONE_1") + u' ' + QString::number(indirizzo));
}

void LeggoEEPROM::CompletamentoLettura()
{
    EEPROMDaCentralina = true;
    ImmagineIndietro = false;
    memoriaSuperata_ = false;
    Informo->setText(testo("SEGNALAZIONE_2"));
    AbilitoComandi(true);
    Segnalazione->clear();
    const int offset = Pagina() * celle::Posizioni + Memoria() * celle::DimensioneMemoria;
    if (CaricoFileCelle(offset, FileEEPROM, CelleEEPROM)) {
        MenuF[1]->setEnabled(true);
        MostroCelle();
    } else {
        Beep();
        Segnalazione->setText(testo("SEGNALAZIONE_3"));
    }
}

void LeggoEEPROM::TimeOutLettura()
{
    Beep();
    Segnalazione->setText(testo("SEGNALAZIONE_3"));
    AbilitoComandi(true);
    if (link_.Stato.FlussoDatiAttivo)
        link_.TimeOutDati.start();
    else
        link_.TimeOutDati.stop();
}

// ---- cells ---------------------------------------------------------------------------------

void LeggoEEPROM::AproModificaCella(int posizione)
{
    QLineEdit* casella = Casella(posizione);
    if (!casella || casella->text().trimmed().isEmpty())
        return;
    const int indirizzo = IndirizzoCella(CelleEEPROM, IndirizzoBase, Pagina(), posizione);
    AproFinestra(new ModDati(settings_, link_, *this, indirizzo, CelleEEPROM.NByte[posizione],
                             CelleEEPROM.Nome[posizione], casella->text()));
}

bool LeggoEEPROM::AproFinestra(QDialog* finestra)
{
    // On the heap, a child of the viewer: closing the viewer while it is open takes it along.
    const QPointer<QDialog> dialogo(finestra);
    const QPointer<LeggoEEPROM> io(this);
    AproModale(*finestra);
    if (!io)
        return false;
    delete dialogo.data();
    activateWindow();
    return true;
}

void CreoTastiSalvaEsci(const ProgramSettings& settings, QWidget* parent, QPushButton*& salva, QPushButton*& esci)
{
    salva = new QPushButton(settings.LeggoTesto(QStringLiteral("TASTI"), QStringLiteral("SALVA.0")), parent);
    salva->setObjectName(QStringLiteral("Salva"));
    esci = new QPushButton(settings.LeggoTesto(QStringLiteral("TASTI"), QStringLiteral("ESCI.0")), parent);
    esci->setObjectName(QStringLiteral("Esci"));
    for (QPushButton* b : {salva, esci})
        b->setAutoDefault(false);
}

bool LeggoEEPROM::eventFilter(QObject* watched, QEvent* event)
{
    // The left button's double click opens the editor (a right or middle one is a slip); Tab
    // reaches the cell boxes, so Enter in one opens it too: without it a cell could be changed
    // only with the mouse.
    bool apro = event->type() == QEvent::MouseButtonDblClick &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        apro = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
               !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    }
    if (apro) {
        for (int i = 0; i < int(caselle_.size()); ++i) {
            if (caselle_[i] == watched) {
                AproModificaCella(i);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LeggoEEPROM::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace torvex
