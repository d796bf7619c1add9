// A cell takes the same range in the offline editor as on its live page, in every edition that
// has the live page. Each case walks one box on both sides on the same card: the lowest and the
// highest figure the live page's check takes, and the figure one beyond each, refused at that
// box. The offline page's own check must give the same answer for every figure. Differences it
// caught: the base edition's idle entry speed (offline bounded by the exit speed loaded, live
// 100 rpm below the cut-off speed), the cut-off pressures (offline held to what the card's
// 1000 mbar calibration cell converts to, live 1000) and the idle throttle thresholds (offline
// held within the throttle's calibrated ends, live the whole reading) and the cut-off speeds
// (offline from the idle entry speed, live from the idle exit speed).
#include "DigitoOff.h"
#include "archive/ArchiveFixture.h"
#include "archive/CardBrowser.h"
#include "core/Helpers.h"
#include "offline/ImmagineOff.h"
#include "offline/PagineAltreOff.h"
#include "offline/VisOff.h"
#include "settings/Imposta.h"
#include "support/InstalledImage.h"
#include "tuning/CasellaValore.h"
#include "tuning/InstalledUnitFixture.h"
#include "tuning/GrigliaTabella.h"
#include "tuning/MessaL1.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace torvex {
namespace {

using test::DigitoOff;

// A cell of the card changed from the installed image: address, bytes, value.
struct Cella {
    int indirizzo, nByte;
    quint32 valore;
};

// The MAP sensor of a fixed line (3230 mbar over the reading, 0 at 182), which reads the whole
// 0-1500 mbar the pages take, with the 1000 mbar calibration cell left at 300 (372 mbar on it).
const std::vector<Cella> SensoreFisso{{3312, 1, 17}, {3106, 2, 300}};
// Idle thresholds on the throttle, not calibrated (typed), whose calibrated ends (104-880)
// are narrower than the reading.
const std::vector<Cella> MinimoSuFarfalla{{3102, 1, 0xFF}, {3078, 1, 0}};

// The base map's rpm points 0 to 14 from 1000 to 3800 rpm, under every figure the over-rev
// threshold takes.
const std::vector<Cella> PuntiGiriBassi = [] {
    std::vector<Cella> punti;
    for (int k = 0; k < 15; ++k)
        punti.push_back({2 * k, 2, quint32(1000 + 200 * k)});
    return punti;
}();

struct Caso {
    const char* nome;
    Edizione edizione;
    int pagina;      // the live page
    int cartella;    // the offline page
    const char* casella;
    std::vector<std::pair<const char*, const char*>> prima; // typed first (a pair's partner)
    std::optional<int> basso, alto; // the edges the range decides
    std::vector<Cella> scheda = {};
};

const Edizione Base{};
const Edizione VXA{true, false};
const Edizione EN{false, true};

const Caso Casi[] = {
    // Cut-off speed (3140) 1500: the base edition's idle entry stops 100 rpm below it.
    {"base idle entry speed", Base, pagina::Minimo, 2, "ValMin_0", {}, 500, 1400},
    {"VXA idle entry speed", VXA, pagina::Minimo, 2, "ValMin_0", {{"ValMin_1", "1300"}}, 500, std::nullopt},
    {"VXA idle exit speed", VXA, pagina::Minimo, 2, "ValMin_1", {{"ValMin_0", "600"}}, std::nullopt, 1500},
    {"base cut-off entry pressure", Base, pagina::CutOff, 1, "ValCut_3", {{"ValCut_4", "900"}}, 0, std::nullopt,
     SensoreFisso},
    {"base cut-off exit pressure", Base, pagina::CutOff, 1, "ValCut_4", {{"ValCut_3", "300"}}, std::nullopt, 1000,
     SensoreFisso},
    {"VXA cut-off exit pressure", VXA, pagina::CutOff, 1, "ValCut_4", {{"ValCut_3", "300"}}, std::nullopt, 1000,
     SensoreFisso},
    {"base idle entry pressure", Base, pagina::Minimo, 2, "ValMin_3", {{"ValMin_4", "900"}}, 400, std::nullopt,
     SensoreFisso},
    {"VXA idle exit pressure", VXA, pagina::Minimo, 2, "ValMin_4", {{"ValMin_3", "450"}}, std::nullopt, 1000,
     SensoreFisso},
    {"base idle throttle entry", Base, pagina::Minimo, 2, "ValMin_3", {{"ValMin_4", "500"}}, 0, std::nullopt,
     MinimoSuFarfalla},
    {"VXA idle throttle exit", VXA, pagina::Minimo, 2, "ValMin_4", {{"ValMin_3", "500"}}, std::nullopt, 1023,
     MinimoSuFarfalla},
    {"base full-load exit pressure", Base, pagina::PienoCarico, 3, "ValPC_3", {{"ValPC_2", "1500"}}, 0,
     std::nullopt, SensoreFisso},
    {"VXA full-load entry pressure", VXA, pagina::PienoCarico, 3, "ValPC_2", {{"ValPC_3", "0"}}, std::nullopt, 1500,
     SensoreFisso},
    // Idle exit speed (3116) 1300, over-rev threshold (3150) 6200.
    {"base cut-off exit speed", Base, pagina::CutOff, 1, "ValCut_1", {{"ValCut_0", "1800"}}, 1300, std::nullopt},
    {"VXA cut-off entry speed", VXA, pagina::CutOff, 1, "ValCut_0", {{"ValCut_1", "1500"}}, std::nullopt, 6200},
    {"base cut-off rate", Base, pagina::CutOff, 1, "ValCut_5", {}, 1, 130},
    {"VXA cut-off step", VXA, pagina::CutOff, 1, "ValCut_11", {}, 1, 100},
    {"base lambda step", Base, pagina::Lambda, 0, "ValLam_4", {}, 1, 100},
    {"VXA lambda delay", VXA, pagina::Lambda, 0, "ValLam_3", {}, 3, 100},
    {"base idle rate", Base, pagina::Minimo, 2, "ValMin_8", {}, 1, 130},
    // The threshold is the base map's last rpm point: the map's other points below its floor.
    {"base over-rev threshold", Base, pagina::FuoriGiri, 4, "ValFG_0", {{"ValFG_1", "1500"}}, 4500, 10000,
     PuntiGiriBassi},
    {"EN over-rev release", EN, pagina::FuoriGiri, 4, "ValFG_1", {{"ValFG_0", "6200"}}, 1500, 6050},
};

enum class Esito { Presa, Rifiutata, AltroveRifiutata };

std::ostream& operator<<(std::ostream& os, Esito e)
{
    return os << (e == Esito::Presa ? "taken" : e == Esito::Rifiutata ? "refused at the box" : "refused elsewhere");
}

class LiveOfflineRanges : public test::InstalledUnitFixture {
protected:
    static void Digito(QWidget& finestra, const char* nome, const QString& testo)
    {
        auto* casella = finestra.findChild<CasellaValore*>(nome);
        ASSERT_TRUE(casella) << nome;
        casella->Entro();
        casella->setText(testo);
        casella->Lascio();
    }

    // The installed image with the case's cells, held by the unit (both memories) and saved
    // as the only card of the archive.
    ImmagineEEPROM Scheda(const std::vector<Cella>& celle)
    {
        ImmagineEEPROM immagine;
        immagine.BloccoEsterno = QString::fromLatin1(installata_.left(ByteBlocco).toHex().toUpper());
        immagine.BloccoInterno =
            QString::fromLatin1(installata_.mid(IndirizzoBloccoInterno, ByteBlocco).toHex().toUpper());
        for (const Cella& c : celle)
            immagine.impostoValore(c.indirizzo, c.nByte, c.valore);
        unit.eeprom = installata_;
        unit.eeprom.replace(0, ByteBlocco, QByteArray::fromHex(immagine.BloccoEsterno.toLatin1()));
        unit.eeprom.replace(IndirizzoBloccoInterno, ByteBlocco, QByteArray::fromHex(immagine.BloccoInterno.toLatin1()));
        test::CopyWorkingValues(immagine, unit.liveMemory);
        QDir(folder.file(QStringLiteral("ARCHIVI"))).removeRecursively();
        test::filoScheda(folder.path(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Punto"),
                         QStringLiteral("P1"), immagine.testo(), QStringLiteral("0"));
        return immagine;
    }

    std::unique_ptr<VisOff> AproOff(const Edizione& e)
    {
        // Memories of its own: the live page open beside it keeps its ranges.
        auto w = std::make_unique<VisOff>(
            ContestoOff{settings, messaggi, memoriaOff_, taratureOff_, celleOff_, e, risoluzione});
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->Visualizza_Click();
        if (!w->Cartelle()->isVisibleTo(w.get())) {
            ADD_FAILURE() << "the card did not open: " << w->Segnalazione()->text().toStdString();
            return nullptr;
        }
        return w;
    }

    void SetUp() override
    {
        InstalledUnitFixture::SetUp();
        installata_ = unit.eeprom;
    }

    QByteArray installata_;
    MemoriaCentralina memoriaOff_;
    TabellaTarature taratureOff_;
    BaseMapCells celleOff_;
};

TEST_F(LiveOfflineRanges, EveryBoxTakesOfflineWhatItsLivePageTakesAtItsEdges)
{
    for (const Caso& c : Casi) {
        SCOPED_TRACE(c.nome);
        Scheda(c.scheda);
        ASSERT_NO_FATAL_FAILURE(Leggo(c.edizione, true));
        std::vector<std::pair<int, Esito>> figure;
        for (const auto& [estremo, passo] : {std::pair{c.basso, -1}, std::pair{c.alto, 1}})
            if (estremo) {
                figure.emplace_back(*estremo, Esito::Presa);
                figure.emplace_back(*estremo + passo, Esito::Rifiutata);
            }
        const auto live = Apro(c.pagina, c.edizione);
        const auto off = AproOff(c.edizione);
        ASSERT_TRUE(off);
        for (const auto& [figura, attesa] : figure) {
            SCOPED_TRACE(figura);
            for (QWidget* finestra : {static_cast<QWidget*>(live.get()), static_cast<QWidget*>(off.get())}) {
                for (const auto& [nome, testo] : c.prima)
                    ASSERT_NO_FATAL_FAILURE(Digito(*finestra, nome, QString::fromLatin1(testo)));
                ASSERT_NO_FATAL_FAILURE(Digito(*finestra, c.casella, QString::number(figura)));
            }
            const PaginaMessaP::Esito esitoLive = live->Pagina()->Controllo();
            const Esito vivo = esitoLive.ok ? Esito::Presa
                               : esitoLive.controllo == live->findChild<QWidget*>(c.casella) ? Esito::Rifiutata
                                                                                               : Esito::AltroveRifiutata;
            ASSERT_EQ(vivo, attesa) << "live: " << (esitoLive.controllo ? esitoLive.controllo->objectName().toStdString() : "");
            bool passa = true;
            for (const auto& controllo : off->Pagine.Controllo)
                passa = passa && controllo(c.cartella);
            const Esito offline = passa ? Esito::Presa
                                  : off->focusWidget() == off->findChild<QWidget*>(c.casella) ? Esito::Rifiutata
                                                                                              : Esito::AltroveRifiutata;
            EXPECT_EQ(offline, vivo) << "offline: " << off->Segnalazione()->text().toStdString() << " at "
                                     << (off->focusWidget() ? off->focusWidget()->objectName().toStdString() : "");
        }
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

// The ends of a range tip and the step of its last digit; none for a tip that states no range.
// Every page writes a range one way ("1 - 130"): a tip of figures joined otherwise ("1-130")
// states none, and fails the walk.
struct Estremi {
    double basso, alto, passo;
};

std::optional<Estremi> EstremiDi(const QString& punta)
{
    static const QRegularExpression forma(QStringLiteral(R"(^(-?\d+(?:[.](\d+))?) - (-?\d+(?:[.](\d+))?)$)"));
    const QRegularExpressionMatch m = forma.match(punta);
    if (!m.hasMatch())
        return std::nullopt;
    const auto numero = [](QString t) { return t.replace(u',', u'.').toDouble(); };
    const int decimali = std::max(m.captured(2).size(), m.captured(4).size());
    return Estremi{numero(m.captured(1)), numero(m.captured(3)), std::pow(10.0, -decimali)};
}

// One side of a page: its value boxes by the cell each writes, how the installer types into
// one and leaves it, and what the page's check answers for a control; its lists by cell.
struct Lato {
    std::map<int, QLineEdit*> caselle;
    std::function<void(QLineEdit*, const QString&)> digito;
    std::function<Esito(const QWidget*)> esito;
    std::map<int, QComboBox*> liste = {};
};

// The boxes the installer can type into, by the cell each writes.
std::map<int, QLineEdit*> CaselleDi(QWidget* dentro)
{
    std::map<int, QLineEdit*> perCella;
    for (QLineEdit* b : dentro->findChildren<QLineEdit*>()) {
        const QVariant cella = b->property(ProprietaCella);
        if (!cella.isValid() || !b->isVisibleTo(dentro) || !b->isEnabled() || b->isReadOnly())
            continue;
        EXPECT_FALSE(perCella.count(cella.toInt())) << b->objectName().toStdString() << " shares its cell";
        perCella[cella.toInt()] = b;
    }
    return perCella;
}

// The lists the installer can choose in, by the cell each writes.
std::map<int, QComboBox*> ListeDi(QWidget* dentro)
{
    std::map<int, QComboBox*> perCella;
    for (QComboBox* l : dentro->findChildren<QComboBox*>()) {
        const QVariant cella = l->property(ProprietaCella);
        if (!cella.isValid() || !l->isVisibleTo(dentro) || !l->isEnabled())
            continue;
        EXPECT_FALSE(perCella.count(cella.toInt())) << l->objectName().toStdString() << " shares its cell";
        perCella[cella.toInt()] = l;
    }
    return perCella;
}

// An item chosen as the installer does, with the list's reaction.
void Scelgo(QComboBox* lista, int indice)
{
    lista->setCurrentIndex(indice);
    emit lista->activated(indice);
}

// The range the twins' tips state: the live tip's, which the offline tip repeats; where the live
// tip names the range in words (the tank levels: "from level 1 to level 3"), the offline tip's
// figures for it.
std::optional<Estremi> CampoDi(const QLineEdit* v, const QLineEdit* f)
{
    if (const std::optional<Estremi> campo = EstremiDi(v->toolTip())) {
        EXPECT_EQ(f->toolTip(), v->toolTip()) << "offline and live tips";
        return campo;
    }
    EXPECT_TRUE(v->toolTip().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << "the live tip states no range: \"" << v->toolTip().toStdString() << '"';
    const std::optional<Estremi> campo = EstremiDi(f->toolTip());
    EXPECT_TRUE(campo) << "the offline tip states no range: \"" << f->toolTip().toStdString() << '"';
    return campo;
}

// Both twins of a cell walked at the ends of what the tips state: both ends taken, the figure one
// beyond each refused (a pair out of order is refused at the box the page names for it), alike on
// both sides and at the same box.
void Percorro(Lato& vivo, Lato& fuori, int cella, const std::string& dove)
{
    QLineEdit* v = vivo.caselle.at(cella);
    QLineEdit* f = fuori.caselle.at(cella);
    SCOPED_TRACE(f->objectName().toStdString() + dove);
    const std::optional<Estremi> campo = CampoDi(v, f);
    if (!campo)
        return;
    const QString vTesto = v->text(), fTesto = f->text();
    for (const auto& [figura, presa] : {std::pair{campo->basso, true}, std::pair{campo->alto, true},
                                        std::pair{campo->basso - campo->passo, false},
                                        std::pair{campo->alto + campo->passo, false}}) {
        SCOPED_TRACE(figura);
        const QString testo = QString::number(figura);
        // A box that puts a figure of its range in place of the one typed (the tank levels between
        // their neighbours) refuses it there.
        const auto esito = [&](Lato& lato, QLineEdit* casella) {
            lato.digito(casella, testo);
            return ConvertoNumero(casella->text()) != figura ? Esito::Rifiutata : lato.esito(casella);
        };
        const Esito esitoVivo = esito(vivo, v);
        EXPECT_EQ(esitoVivo == Esito::Presa, presa) << "live: " << esitoVivo << ", tip " << v->toolTip().toStdString();
        EXPECT_EQ(esito(fuori, f), esitoVivo) << "offline, tip " << f->toolTip().toStdString();
    }
    vivo.digito(v, vTesto);
    fuori.digito(f, fTesto);
}

// A box and its partner, each the other's only one: the box typed one beyond either end of the
// range the two tips share together (the lower one's floor, the upper one's top), with the partner
// as it stands, is refused at that box on both sides, never at the partner, whose range only
// follows the figure held within the pair's range. (A chain, such as the tank levels, has no range
// two neighbours share.)
void PercorroFuoriCoppia(Lato& vivo, Lato& fuori, int cella, int compagno)
{
    QLineEdit* v = vivo.caselle.at(cella);
    QLineEdit* f = fuori.caselle.at(cella);
    SCOPED_TRACE(f->objectName().toStdString() + " beside " + fuori.caselle.at(compagno)->objectName().toStdString());
    const std::optional<Estremi> campo = CampoDi(v, f);
    const std::optional<Estremi> altro = CampoDi(vivo.caselle.at(compagno), fuori.caselle.at(compagno));
    if (!campo || !altro)
        return;
    const double passo = std::max(campo->passo, altro->passo);
    const QString vTesto = v->text(), fTesto = f->text();
    for (const double figura : {std::min(campo->basso, altro->basso) - passo, std::max(campo->alto, altro->alto) + passo}) {
        SCOPED_TRACE(figura);
        const QString testo = QString::number(figura);
        const auto esito = [&](Lato& lato, QLineEdit* casella) {
            lato.digito(casella, testo);
            return ConvertoNumero(casella->text()) != figura ? Esito::Rifiutata : lato.esito(casella);
        };
        EXPECT_EQ(esito(vivo, v), Esito::Rifiutata) << "live";
        EXPECT_EQ(esito(fuori, f), Esito::Rifiutata) << "offline";
    }
    vivo.digito(v, vTesto);
    fuori.digito(f, fTesto);
}

// Every box of a page pair, then each box's partners (a box whose tip moves when this one is typed
// into) with this box at each end of its own range, and each box of a pair beyond the range the
// pair shares.
void PercorroPagina(Lato& vivo, Lato& fuori)
{
    for (const auto& [cella, b] : fuori.caselle)
        EXPECT_TRUE(vivo.caselle.count(cella)) << b->objectName().toStdString() << " has no live box";
    for (const auto& [cella, b] : vivo.caselle)
        EXPECT_TRUE(fuori.caselle.count(cella)) << b->objectName().toStdString() << " has no offline box";
    const auto punte = [&] {
        std::map<int, QString> t;
        for (const auto& [cella, b] : vivo.caselle)
            t[cella] += b->toolTip() + u'|';
        for (const auto& [cella, b] : fuori.caselle)
            t[cella] += b->toolTip();
        return t;
    };
    std::map<int, std::set<int>> compagni;
    for (const auto& [cella, f] : fuori.caselle) {
        if (!vivo.caselle.count(cella))
            continue;
        Percorro(vivo, fuori, cella, "");
        QLineEdit* v = vivo.caselle.at(cella);
        const std::optional<Estremi> campo = CampoDi(v, f);
        if (!campo)
            continue;
        const QString vTesto = v->text(), fTesto = f->text();
        for (const double estremo : {campo->basso, campo->alto}) {
            const std::map<int, QString> prima = punte();
            vivo.digito(v, QString::number(estremo));
            fuori.digito(f, QString::number(estremo));
            for (const auto& [compagno, punta] : punte())
                if (compagno != cella && punta != prima.at(compagno) && fuori.caselle.count(compagno) &&
                    vivo.caselle.count(compagno)) {
                    Percorro(vivo, fuori, compagno,
                             " with " + f->objectName().toStdString() + " at " + QString::number(estremo).toStdString());
                    compagni[cella].insert(compagno);
                    compagni[compagno].insert(cella);
                }
            vivo.digito(v, vTesto);
            fuori.digito(f, fTesto);
        }
    }
    for (const auto& [cella, suoi] : compagni)
        if (suoi.size() == 1 && compagni[*suoi.begin()] == std::set{cella})
            PercorroFuoriCoppia(vivo, fuori, cella, *suoi.begin());
}

// Every list of a page pair: the live list's items on both sides, and each item chosen answered
// alike by both checks.
void PercorroListe(Lato& vivo, Lato& fuori)
{
    for (const auto& [cella, l] : fuori.liste)
        EXPECT_TRUE(vivo.liste.count(cella)) << l->objectName().toStdString() << " has no live list";
    for (const auto& [cella, l] : vivo.liste)
        EXPECT_TRUE(fuori.liste.count(cella)) << l->objectName().toStdString() << " has no offline list";
    for (const auto& [cella, f] : fuori.liste) {
        if (!vivo.liste.count(cella))
            continue;
        QComboBox* v = vivo.liste.at(cella);
        SCOPED_TRACE(f->objectName().toStdString());
        ASSERT_EQ(f->count(), v->count());
        const int vIndice = v->currentIndex(), fIndice = f->currentIndex();
        for (int i = 0; i < v->count(); ++i) {
            SCOPED_TRACE(v->itemText(i).toStdString());
            EXPECT_EQ(f->itemText(i), v->itemText(i));
            Scelgo(v, i);
            Scelgo(f, i);
            EXPECT_EQ(fuori.esito(f), vivo.esito(v));
        }
        Scelgo(v, vIndice);
        Scelgo(f, fIndice);
    }
}

// A live tuning box typed into and left as the installer does.
void DigitoVivo(QLineEdit* casella, const QString& testo)
{
    auto* b = static_cast<CasellaValore*>(casella);
    b->Entro();
    b->setText(testo);
    b->Lascio();
}

// A live tuning page's answer for a control: its check, then what Apply and Store would send: a
// value the record cannot hold, or a pressure the sensor cannot read, is refused there (a value
// only stored is sent by Store alone).
Esito EsitoVivo(PaginaMessaP& pagina, const QWidget* controllo)
{
    const PaginaMessaP::Esito e = pagina.Controllo();
    if (!e.ok)
        return e.controllo == controllo ? Esito::Rifiutata : Esito::AltroveRifiutata;
    for (const CodaScrittura& coda : {pagina.Modificati(), pagina.Memorizzo()})
        if (!coda.Valida())
            return pagina.ControlloDi(coda.ControlloFuoriCampo()) == controllo ? Esito::Rifiutata
                                                                              : Esito::AltroveRifiutata;
    return Esito::Presa;
}

// Every value box of every offline page, in every edition and on both input scales, against the
// live box that writes the same cell: its tip is the range the live tip states (or, where that
// names it in words, a range), both ends of it are taken and the figure one beyond each is
// refused, on both sides alike; and again with each box's partner at both ends of its own range.
// Each box of a pair typed beyond the range the pair shares is refused at that box, and each item
// of every list is answered alike on both sides. No list of boxes: a box or list added to a page
// is walked as it comes. Caught on the tank page: tips left at the loaded levels after the levels
// moved, and the live page proposing an extra-full level past the 8-bit scale, which its check
// then refused, where the offline page held it. Caught on every pair (lambda, cut-off, idle and
// full-load speeds, thresholds, pressures): a figure past the pair's range sent the focus to the
// partner, whose tip then named only the held figure.
TEST_F(LiveOfflineRanges, EveryOfflineBoxTakesWhatItsLiveBoxTakes)
{
    // The cut-off and idle thresholds on the throttle, not calibrated (typed).
    const std::vector<Cella> SoglieSuFarfalla{{3100, 1, 0xFF}, {3102, 1, 0xFF}, {3078, 1, 0}};
    const struct {
        const char* nome;
        Edizione edizione;
        bool dieciBit;
        std::vector<Cella> scheda = {};
    } casi[] = {{"base", Base, true},
                {"VXA", VXA, true},
                {"EN", EN, true},
                {"VXA, 8-bit inputs", VXA, false},
                {"base, throttle thresholds on 8-bit inputs", Base, false, SoglieSuFarfalla}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        Scheda(c.scheda);
        ASSERT_NO_FATAL_FAILURE(Leggo(c.edizione, c.dieciBit));
        const auto off = AproOff(c.edizione);
        ASSERT_TRUE(off);
        auto* altre = off->findChild<offline::PagineAltreOff*>();
        ASSERT_TRUE(altre);
        const auto digitoFuori = [&off](QLineEdit* casella, const QString& testo) { DigitoOff(*off, casella, testo); };
        const auto fuoriDi = [&](int p) {

            return Lato{CaselleDi(off->Pagina(p)), digitoFuori, [&off, p](const QWidget* casella) {
                            bool passa = true;
                            for (const auto& controllo : off->Pagine.Controllo)
                                passa = passa && controllo(p);
                            return passa                                ? Esito::Presa
                                   : off->focusWidget() == casella ? Esito::Rifiutata
                                                                       : Esito::AltroveRifiutata;
                        }, ListeDi(off->Pagina(p))};
        };
        for (int p = pagina::Lambda; p <= pagina::AutoAM; ++p) {
            SCOPED_TRACE(testing::Message() << "tuning page " << p);
            // A page the edition's offline editor does not offer has nothing to type into.
            if (!off->Pagina(p)->isEnabled())
                continue;
            ASSERT_TRUE(PaginaDisponibile(p));
            Lato fuori = fuoriDi(p);
            const auto live = Apro(p, c.edizione);
            Lato vivo{CaselleDi(live.get()), DigitoVivo,
                      [&live](const QWidget* casella) { return EsitoVivo(*live->Pagina(), casella); },
                      ListeDi(live.get())};
            PercorroPagina(vivo, fuori);
            PercorroListe(vivo, fuori);
        }
        const impostazioni::Opzioni opzioni{c.dieciBit, c.edizione.VersioneVXA, c.edizione.VersioneEN};
        for (int g = 0; g < impostazioni::NumeroPagine; ++g) {
            SCOPED_TRACE(testing::Message() << "settings page " << g);
            int cartella = -1;
            for (const offline::RecordImpostazione& r : offline::RecordImpostazioni())
                if (r.Gruppo == g)
                    cartella = r.Pagina;
            if (!off->Pagina(cartella)->isEnabled())
                continue;
            Imposta live({settings, link, memoria, messaggi, opzioni, [] { return QStringLiteral("0300"); }}, g);
            ASSERT_TRUE(runUntil([&] { return live.Esci()->isEnabled() && link.OperazioneInCorso == -1; }));
            Lato vivo{CaselleDi(&live),
                      [&live](QLineEdit* casella, const QString& testo) {
                          const int record = casella->property("record").toInt();
                          live.Casella_GotFocus(record);
                          casella->setText(testo);
                          live.Casella_LostFocus(record);
                      },
                      [&live](const QWidget* casella) {
                          return live.PaginaValida()                   ? Esito::Presa
                                 : live.focusWidget() == casella ? Esito::Rifiutata
                                                                     : Esito::AltroveRifiutata;
                      },
                      ListeDi(&live)};
            Lato fuori = fuoriDi(cartella);
            PercorroPagina(vivo, fuori);
            PercorroListe(vivo, fuori);
        }
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

// A partner typed outside its own range (the page refuses it first): the box beside it tips
// what it will take once the partner is put right, from the page's floor, alike live and offline.
// The exit tips were empty, or started under the idle page's floor at the figure typed.
TEST_F(LiveOfflineRanges, ABoxBesideAPartnerOutOfRangeTipsFromThePagesFloor)
{
    const struct {
        const char* nome;
        int pagina;
        const char *compagno, *testo, *casella, *punta;
    } casi[] = {
        {"cut-off exit speed under an entry below the idle exit", pagina::CutOff, "ValCut_0", "1000", "ValCut_1",
         "1300 - 1300"},
        {"idle exit pressure over an entry under the floor", pagina::Minimo, "ValMin_3", "111", "ValMin_4",
         "400 - 1000"},
        {"full-load exit speed under an entry past the over-rev threshold", pagina::PienoCarico, "ValPC_0", "7000",
         "ValPC_1", "0 - 6200"},
    };
    Scheda(SensoreFisso);
    ASSERT_NO_FATAL_FAILURE(Leggo(VXA, true));
    const auto off = AproOff(VXA);
    ASSERT_TRUE(off);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const auto live = Apro(c.pagina, VXA);
        for (QWidget* finestra : {static_cast<QWidget*>(live.get()), static_cast<QWidget*>(off.get())}) {
            ASSERT_NO_FATAL_FAILURE(Digito(*finestra, c.compagno, QString::fromLatin1(c.testo)));
            EXPECT_EQ(finestra->findChild<QLineEdit*>(c.casella)->toolTip(), QString::fromLatin1(c.punta))
                << (finestra == live.get() ? "live" : "offline");
        }
    }
}

// On 8-bit inputs the tank's extra-full level is typed on the 8-bit scale: its tip ends at 255,
// which it takes, and 256 is refused, as the settings window's check does.
TEST_F(LiveOfflineRanges, TheOfflineTankTopTipsTheInputsScale)
{
    Scheda({});
    ASSERT_NO_FATAL_FAILURE(Leggo(VXA, false));
    const auto off = AproOff(VXA);
    ASSERT_TRUE(off);
    auto* altre = off->findChild<offline::PagineAltreOff*>();
    auto* box = off->findChild<QLineEdit*>(QStringLiteral("ValSerb_6"));
    ASSERT_TRUE(altre && box);
    EXPECT_TRUE(box->toolTip().endsWith(QStringLiteral(" - 255"))) << box->toolTip().toStdString();
    int cartella = -1;
    for (const offline::RecordImpostazione& r : offline::RecordImpostazioni())
        if (r.Gruppo == impostazioni::PaginaSerbatoio)
            cartella = r.Pagina;
    for (const auto& [testo, presa] : {std::pair{"255", true}, std::pair{"256", false}}) {
        altre->Entro(box);
        box->setText(QString::fromLatin1(testo));
        altre->Lascio(box);
        bool passa = true;
        for (const auto& controllo : off->Pagine.Controllo)
            passa = passa && controllo(cartella);
        EXPECT_EQ(passa, presa) << testo;
    }
}

// The boxes of a grid by the cell each writes, locked ones included (a locked cell opens to the
// first key typed).
std::map<int, QLineEdit*> CaselleGriglia(QWidget* dentro)
{
    std::map<int, QLineEdit*> perCella;
    for (QLineEdit* b : dentro->findChildren<QLineEdit*>())
        if (const QVariant cella = b->property(ProprietaCella); cella.isValid() && b->isVisibleTo(dentro))
            perCella[cella.toInt()] = b;
    return perCella;
}

// The base-map grid, live and offline, in every edition: every rpm breakpoint, load row and cell
// against its twin, walked at the ends its tip states as the value boxes are (each breakpoint's
// partners again at both ends of its range). Caught: cells tipped 0 - 255 that turned 211-255
// into 210 without a word, breakpoints tipped up to the over-rev threshold that took 9999, and the
// top breakpoint (the threshold's own cell) tipped 0 - 6200 while it refused 0 and took 6300.
TEST_F(LiveOfflineRanges, EveryBaseMapBoxTakesOfflineWhatItsLiveBoxTakes)
{
    for (const auto& [nome, edizione] : {std::pair{"base", Base}, std::pair{"VXA", VXA}, std::pair{"EN", EN}}) {
        SCOPED_TRACE(nome);
        Scheda({});
        ASSERT_NO_FATAL_FAILURE(Leggo(edizione, true));
        const auto off = AproOff(edizione);
        ASSERT_TRUE(off);
        auto* altre = off->findChild<offline::PagineAltreOff*>();
        ASSERT_TRUE(altre);
        constexpr int pagina = 19;
        Lato fuori{CaselleGriglia(off->Pagina(pagina)),
                   [altre](QLineEdit* casella, const QString& testo) {
                       altre->Entro(casella);
                       casella->setText(testo);
                       altre->Lascio(casella);
                   },
                   [&off](const QWidget* casella) {
                       bool passa = true;
                       for (const auto& controllo : off->Pagine.Controllo)
                           passa = passa && controllo(pagina);
                       return passa                            ? Esito::Presa
                              : off->focusWidget() == casella ? Esito::Rifiutata
                                                              : Esito::AltroveRifiutata;
                   }};
        MessaL1 live(ServiziMessaL1{settings, link, memoria, tarature, celle, edizione, risoluzione,
                                    [](int) { return QString(); }, [] { return QStringLiteral("#0"); },
                                    [] { return quint8(1); }});
        ASSERT_TRUE(live.Form_Load());
        ASSERT_TRUE(fine());
        Lato vivo{CaselleGriglia(&live),
                  [](QLineEdit* casella, const QString& testo) {
                      auto* b = static_cast<CasellaMappa*>(casella);
                      b->Entro();
                      b->setText(testo);
                      b->Lascio();
                  },
                  [&live](const QWidget* casella) {
                      const MessaL1::Rifiuto r = live.Controllo();
                      return !r.casella               ? Esito::Presa
                             : r.casella == casella ? Esito::Rifiutata
                                                    : Esito::AltroveRifiutata;
                  }};
        ASSERT_EQ(fuori.caselle.size(), size_t(16 + 8 + 128));
        PercorroPagina(vivo, fuori);
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

// A figure at an end of what an offline box's tip states is saved so that the card reopens with
// it, and the figure one beyond is refused. The pump speed took 0, saved as a period of one count
// that reopens as 977 steps per second; the EN edition's changeover times took up to 65535 s, which
// their bytes hold only halved; the EN edition's control speed, which its live page offers, could
// not be typed into at all.
TEST_F(LiveOfflineRanges, AFigureAtAnEndOfAnOfflineTipReopensAsTyped)
{
    const struct {
        const char* nome;
        Edizione edizione;
        const char* casella;
        bool alto; // a speed's top lands on the unit's coarse grid of periods: its floor alone
    } casi[] = {
        {"VXA pump speed", VXA, "ValTrans_2", false},    {"EN pump speed", EN, "ValTrans_2", false},
        {"EN control speed", EN, "ValFreq_3", false},    {"EN changeover time", EN, "ValCom_4", true},
        {"EN changeover delay", EN, "ValCom_5", true},   {"EN changeover wait", EN, "ValCom_6", true},
        {"VXA changeover wait", VXA, "ValCom_6", true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_NO_FATAL_FAILURE(Leggo(c.edizione, true));
        for (const bool alto : {false, true}) {
            if (alto && !c.alto)
                continue;
            Scheda({});
            double figura = 0;
            {
                const auto off = AproOff(c.edizione);
                ASSERT_TRUE(off);
                auto* box = off->findChild<QLineEdit*>(QString::fromLatin1(c.casella));
                ASSERT_TRUE(box && !box->isHidden() && box->isEnabled()) << "no box to type into";
                const std::optional<Estremi> campo = EstremiDi(box->toolTip());
                ASSERT_TRUE(campo) << box->toolTip().toStdString();
                figura = alto ? campo->alto : campo->basso;
                SCOPED_TRACE(figura);
                // The figure one beyond is refused by the save, whose checks are the pages' own.
                ASSERT_NO_FATAL_FAILURE(DigitoOff(*off, box, QString::number(figura + (alto ? 1 : -1))));
                off->Salva_Click();
                EXPECT_NE(off->Segnalazione()->text(), "") << "one beyond saved";
                ASSERT_NO_FATAL_FAILURE(DigitoOff(*off, box, QString::number(figura)));
                off->Salva_Click();
                EXPECT_EQ(off->Segnalazione()->text(), "");
                off->Indietro_Click();
            }
            const auto riaperta = AproOff(c.edizione);
            ASSERT_TRUE(riaperta);
            EXPECT_EQ(ConvertoNumero(riaperta->findChild<QLineEdit*>(QString::fromLatin1(c.casella))->text()), figura);
            riaperta->Indietro_Click();
        }
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

// A card holding a value its live page takes, where the offline page used to refuse it: any
// other edit is saved, with that value kept as loaded.
TEST_F(LiveOfflineRanges, ACardHoldingWhatTheLivePageTakesIsSaved)
{
    const struct {
        const char* nome;
        Edizione edizione;
        int pagina;
        std::vector<Cella> scheda;
    } casi[] = {
        // 881 mbar on the fixed line, past the 372 its 1000 mbar cell converts to (the full-load
        // pressures read as 846 and 814 mbar there).
        {"cut-off exit pressure above the calibration cell's figure", Base, pagina::CutOff,
         {SensoreFisso[0], SensoreFisso[1], {3094, 2, 461}, {3108, 2, 450}, {3110, 2, 440}}},
        // Below the throttle's closed reading (104).
        {"idle throttle entry below the throttle's closed end", VXA, pagina::Minimo,
         {MinimoSuFarfalla[0], MinimoSuFarfalla[1], {3112, 2, 60}, {3114, 2, 500}}},
        // A period of one count (977 steps per second) behind a speed the EN edition hides.
        {"hidden control speed past its range", EN, pagina::FreqCtrl, {{3254, 2, 1}}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const ImmagineEEPROM immagine = Scheda(c.scheda);
        ASSERT_NO_FATAL_FAILURE(Leggo(c.edizione, true));
        {
            const auto live = Apro(c.pagina, c.edizione);
            const PaginaMessaP::Esito esito = live->Pagina()->Controllo();
            ASSERT_TRUE(esito.ok) << "live refuses the card at "
                                  << (esito.controllo ? esito.controllo->objectName().toStdString() : "");
        }
        const auto off = AproOff(c.edizione);
        ASSERT_TRUE(off);
        // Another value of the page changed: the lambda step (3098 holds its raw count).
        ASSERT_NO_FATAL_FAILURE(Digito(*off, "ValLam_4", QStringLiteral("9")));
        off->Salva_Click();
        EXPECT_EQ(off->Segnalazione()->text(), "");
        ImmagineEEPROM attesa = immagine;
        const int cella = memoria.Lambda[4].Indirizzo;
        attesa.impostoValore(cella, memoria.Lambda[4].NByte, 9);
        const QString percorso =
            PercorsoImmagine(folder.path(), QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("P1"));
        EXPECT_EQ(test::contenuto(percorso), attesa.testo());
        off->Indietro_Click();
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

// Where a figure is shown, on a page or in a table: a value box (`casella`), or the cell
// (riga, colonna) of a grid.
struct Posto {
    QLineEdit* casella = nullptr;
    GrigliaTabella* griglia = nullptr;
    int riga = 0, colonna = 0;

    QString Testo() const { return casella ? casella->text() : griglia->Testo(riga, colonna); }
    QString Punta() const { return casella ? casella->toolTip() : griglia->item(riga, colonna)->toolTip(); }
    QWidget* Controllo() const { return casella ? static_cast<QWidget*>(casella) : griglia; }
    std::string Nome() const
    {
        return casella ? casella->objectName().toStdString()
                       : griglia->objectName().toStdString() + " (" + std::to_string(riga) + ", " +
                             std::to_string(colonna) + ")";
    }
};

// Every value box and grid cell of `dentro` whose figure is the frequency conversion of the count
// the unit holds at its cell (a count the conversion shows as another figure): found by what
// converts them, so a box or table added later is walked as it comes.
std::vector<Posto> VelocitaDi(QWidget* dentro, const MemoriaCentralina& memoria, const QByteArray& eeprom,
                              bool griglie = true)
{
    const auto velocita = [&](int cella, const QString& testo) {
        for (const Parametro* r : memoria.Records()) {
            if (r->Indirizzo != cella || r->NByte == 0)
                continue;
            double grezzo = 0;
            for (int b = 0; b < r->NByte; ++b)
                grezzo = grezzo * 256 + quint8(eeprom[cella + b]);
            const double figura = ConvertoNumero(testo);
            return grezzo != 0 && figura != grezzo &&
                   ConvertoNumero(TestoValore(ConvertoFrequenza(grezzo), r->Formato)) == figura;
        }
        return false;
    };
    std::vector<Posto> posti;
    for (QLineEdit* b : dentro->findChildren<QLineEdit*>()) {
        const QVariant cella = b->property(ProprietaCella);
        if (cella.isValid() && b->isVisibleTo(dentro) && b->isEnabled() && !b->isReadOnly() &&
            velocita(cella.toInt(), b->text()))
            posti.push_back({b});
    }
    for (GrigliaTabella* g : griglie ? dentro->findChildren<GrigliaTabella*>() : QList<GrigliaTabella*>{})
        for (int riga = 1; riga < g->rowCount(); ++riga)
            for (int colonna = 0; colonna < g->columnCount(); ++colonna)
                if (const Parametro* r = g->record ? g->record(riga, colonna) : nullptr;
                    r && g->Modificabile(riga, colonna) && velocita(r->Indirizzo, g->Testo(riga, colonna)))
                    posti.push_back({nullptr, g, riga, colonna});
    return posti;
}

// A figure typed into a box or a grid cell and left, as the installer does.
void DigitoIn(const Posto& posto, const QString& testo, const std::function<void(QLineEdit*, const QString&)>& digito)
{
    if (posto.casella) {
        digito(posto.casella, testo);
        return;
    }
    posto.griglia->Cella(posto.riga, posto.colonna);
    posto.griglia->ImpostoTesto(posto.riga, posto.colonna, testo);
    posto.griglia->LascioCella();
}

// Every box and table cell that shows a control speed, on every live tuning page and every offline
// page, in every edition: its tip says 1 - 130, 0 is refused there, 1 and 130 are taken. The
// releases table took 0 (sent as a count of 1, which the unit runs at 977 steps per second) and
// no table cell had a tip.
TEST_F(LiveOfflineRanges, EveryFigureShownAsASpeedTakesOneTo130)
{
    for (const auto& [nome, edizione] : {std::pair{"base", Base}, std::pair{"VXA", VXA}, std::pair{"EN", EN}}) {
        SCOPED_TRACE(nome);
        Scheda({});
        ASSERT_NO_FATAL_FAILURE(Leggo(edizione, true));
        const auto percorro = [](const std::vector<Posto>& posti,
                                 const std::function<void(QLineEdit*, const QString&)>& digito,
                                 const std::function<Esito(const QWidget*)>& esito) {
            for (const Posto& posto : posti) {
                SCOPED_TRACE(posto.Nome());
                EXPECT_EQ(posto.Punta(), "1 - 130");
                const QString prima = posto.Testo();
                for (const auto& [figura, attesa] :
                     {std::pair{"0", Esito::Rifiutata}, std::pair{"1", Esito::Presa}, std::pair{"130", Esito::Presa}}) {
                    DigitoIn(posto, QString::fromLatin1(figura), digito);
                    EXPECT_EQ(esito(posto.Controllo()), attesa) << figura;
                }
                DigitoIn(posto, prima, digito);
            }
        };
        std::set<std::string> vivi;
        for (int p = pagina::Lambda; p <= pagina::AutoAM; ++p) {
            if (!PaginaDisponibile(p))
                continue;
            SCOPED_TRACE(testing::Message() << "tuning page " << p);
            const auto live = Apro(p, edizione);
            const std::vector<Posto> posti = VelocitaDi(live.get(), memoria, unit.eeprom);
            for (const Posto& posto : posti)
                vivi.insert(posto.Nome());
            percorro(posti, DigitoVivo, [&live](const QWidget* controllo) { return EsitoVivo(*live->Pagina(), controllo); });
        }
        const bool bande = edizione.VersioneVXA || edizione.VersioneEN;
        const auto off = AproOff(edizione);
        ASSERT_TRUE(off);
        // The boxes of each page the edition offers, shown in turn; the tables, which lie over the pages.
        std::vector<Posto> fuori;
        for (int p = 0; p < off->Cartelle()->count(); ++p)
            if (off->Pagina(p)->isEnabled())
                for (const Posto& posto : VelocitaDi(off->Pagina(p), memoria, unit.eeprom, false))
                    fuori.push_back(posto);
        for (const Posto& posto : VelocitaDi(off.get(), memoria, unit.eeprom))
            // The releases table shows only where the edition offers its page.
            if (posto.griglia && (posto.griglia->objectName() != "RilasciR" || off->Pagina(6)->isEnabled()))
                fuori.push_back(posto);
        percorro(
            fuori, [&off](QLineEdit* casella, const QString& testo) { DigitoOff(*off, casella, testo); },
            [&off](const QWidget* controllo) {
                // The checks of the pages the edition offers, as a save runs them.
                bool passa = true;
                for (int p = 0; p < off->Cartelle()->count(); ++p)
                    for (const auto& c : off->Pagine.Controllo)
                        passa = passa && (!off->Pagina(p)->isEnabled() || c(p));
                // A box's twin on another page holds the same cell: a refusal there is this box's.
                const QWidget* f = off->focusWidget();
                const bool gemello = f && f->property(ProprietaCella).isValid() &&
                                     f->property(ProprietaCella) == controllo->property(ProprietaCella);
                return passa                               ? Esito::Presa
                       : f == controllo || gemello ? Esito::Rifiutata
                                                   : Esito::AltroveRifiutata;
            });
        // What is found is what the editions show: the transients pump speed, the releases
        // table's speeds where the edition has that page, the control speeds.
        for (const std::string& atteso : {std::string("ValFreq_3")})
            EXPECT_TRUE(vivi.count(atteso)) << atteso;
        if (bande) {
            for (const std::string& atteso : {std::string("ValTrans_2"), std::string("TransitT (5, 2)")})
                EXPECT_TRUE(vivi.count(atteso)) << atteso << " among " << vivi.size();
        }
        std::set<std::string> nomiFuori;
        for (const Posto& posto : fuori)
            nomiFuori.insert(posto.Nome());
        for (const auto& [atteso, offerta] : {std::pair{"ValTrans_2", bande}, std::pair{"ValFreq_3", off->Pagina(7)->isEnabled()},
                                              std::pair{"RilasciR (5, 2)", off->Pagina(6)->isEnabled()}})
            EXPECT_EQ(nomiFuori.count(atteso), size_t(offerta)) << atteso << " among " << testing::PrintToString(nomiFuori);
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

// The cell (address, bytes) behind a figure the speed walk found.
Cella CellaDi(const Posto& posto, const MemoriaCentralina& memoria)
{
    if (posto.griglia) {
        const Parametro* r = posto.griglia->record(posto.riga, posto.colonna);
        return {r->Indirizzo, r->NByte, 0};
    }
    const int indirizzo = posto.casella->property(ProprietaCella).toInt();
    for (const Parametro* r : memoria.Records())
        if (r->Indirizzo == indirizzo && r->NByte > 0)
            return {indirizzo, r->NByte, 0};
    return {indirizzo, 0, 0};
}

// A speed as the unit or the card holds it goes back exactly as it came, whatever it shows (count
// 0 shows 1, count 1 shows 977, count 65535 shows 0), and never blocks a store or a save while
// untouched. Every speed the walk finds, in every edition: the tuning pages', the settings
// pages' (the changeover speed) and the offline editor's. A count of 1 in the transients pump
// speed refused every Apply and Save until the box was typed again.
TEST_F(LiveOfflineRanges, ASpeedAsReadGoesBackAsItCame)
{
    const auto impostazioni = [&](const Edizione& e, int g) {
        const impostazioni::Opzioni opzioni{true, e.VersioneVXA, e.VersioneEN};
        auto live = std::make_unique<Imposta>(
            Imposta::Servizi{settings, link, memoria, messaggi, opzioni, [] { return QStringLiteral("0300"); }}, g);
        EXPECT_TRUE(runUntil([&] { return live->Esci()->isEnabled() && link.OperazioneInCorso == -1; }));
        return live;
    };
    // Where each edition shows a speed, found on the installed image. Every edition's image holds
    // the count in all of them: a cell one edition hides is written from a box it shows (the
    // lambda page's second speed takes the first one's figure), as its twin holds it.
    const std::pair<const char*, Edizione> edizioni[] = {{"base", Base}, {"VXA", VXA}, {"EN", EN}};
    std::map<int, Cella> celle;
    std::map<std::string, std::pair<std::set<int>, std::set<int>>> dove;  // tuning and settings pages
    for (const auto& [nome, edizione] : edizioni) {
        SCOPED_TRACE(nome);
        auto& [pagine, gruppi] = dove[nome];
        std::set<std::string> trovati;
        Scheda({});
        ASSERT_NO_FATAL_FAILURE(Leggo(edizione, true));
        const auto prendo = [&](const std::vector<Posto>& posti) {
            for (const Posto& posto : posti) {
                const Cella c = CellaDi(posto, memoria);
                EXPECT_GT(c.nByte, 0) << posto.Nome();
                if (c.nByte > 0)
                    celle[c.indirizzo] = c;
                trovati.insert(posto.Nome());
            }
            return !posti.empty();
        };
        for (int p = pagina::Lambda; p <= pagina::AutoAM; ++p)
            if (PaginaDisponibile(p) && prendo(VelocitaDi(Apro(p, edizione).get(), memoria, unit.eeprom)))
                pagine.insert(p);
        for (int g = 0; g < impostazioni::NumeroPagine; ++g)
            if (prendo(VelocitaDi(impostazioni(edizione, g).get(), memoria, unit.eeprom)))
                gruppi.insert(g);
        {
            const auto off = AproOff(edizione);
            ASSERT_TRUE(off);
            for (int p = 0; p < off->Cartelle()->count(); ++p)
                if (off->Pagina(p)->isEnabled())
                    prendo(VelocitaDi(off->Pagina(p), memoria, unit.eeprom, false));
            prendo(VelocitaDi(off.get(), memoria, unit.eeprom));
            off->Indietro_Click();
        }
        EXPECT_TRUE(trovati.count("ValFreq_3")) << testing::PrintToString(trovati);
        EXPECT_TRUE(gruppi.count(impostazioni::PaginaCommutazione)) << "the changeover speed";
    }

    for (const auto& [nome, edizione] : edizioni) {
        SCOPED_TRACE(nome);
        const auto& [pagine, gruppi] = dove[nome];
        for (const quint32 conteggio : {0u, 1u, 65535u}) {
            SCOPED_TRACE(conteggio);
            std::vector<Cella> scheda;
            for (const auto& [indirizzo, c] : celle)
                scheda.push_back({indirizzo, c.nByte, c.nByte == 1 ? (conteggio & 0xFF) : conteggio});
            const ImmagineEEPROM immagine = Scheda(scheda);
            ASSERT_NO_FATAL_FAILURE(Leggo(edizione, true));
            const auto invariata = [&](const std::function<void()>& memorizzo) {
                const QByteArray prima = unit.eeprom;
                const int inviate = int(unit.received().size());
                memorizzo();
                ASSERT_TRUE(fine());
                EXPECT_GT(int(unit.received().size()), inviate) << "nothing was stored";
                EXPECT_EQ(test::Cambiati(prima, unit.eeprom), "");
            };
            for (const int p : pagine) {
                SCOPED_TRACE(testing::Message() << "tuning page " << p);
                const auto live = Apro(p, edizione);
                const PaginaMessaP::Esito esito = live->Pagina()->Controllo();
                ASSERT_TRUE(esito.ok) << (esito.controllo ? esito.controllo->objectName().toStdString() : "");
                invariata([&] { live->InMemor_Click(); });
                live->Esci_Click();
            }
            for (const int g : gruppi) {
                SCOPED_TRACE(testing::Message() << "settings page " << g);
                const auto live = impostazioni(edizione, g);
                EXPECT_TRUE(live->PaginaValida());
                // Apply sends what the boxes show.
                invariata([&] { live->Applica_Click(0); });
            }
            const auto off = AproOff(edizione);
            ASSERT_TRUE(off);
            // Another value of the card changed: the lambda step (3098 holds its raw count).
            ASSERT_NO_FATAL_FAILURE(Digito(*off, "ValLam_4", QStringLiteral("9")));
            off->Salva_Click();
            EXPECT_EQ(off->Segnalazione()->text(), "");
            ImmagineEEPROM attesa = immagine;
            attesa.impostoValore(memoria.Lambda[4].Indirizzo, memoria.Lambda[4].NByte, 9);
            const QString percorso =
                PercorsoImmagine(folder.path(), QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("P1"));
            EXPECT_EQ(test::contenuto(percorso), attesa.testo());
            off->Indietro_Click();
        }
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

// A unit may hold a base map whose last point lies above its stored over-rev threshold (written by
// hand through the service viewer, say): the threshold as read is the unit's own, and never
// blocks the over-revs page's Apply or Store while untouched. A figure typed there is held to the
// map's points.
TEST_F(LiveOfflineRanges, AThresholdAsReadUnderAMapPointNeverBlocksTheOverRevsPage)
{
    std::vector<Cella> scheda{{3148, 2, 4000}, {3150, 2, 5000}, {28, 2, 5200}};
    for (int k = 0; k < 14; ++k)
        scheda.push_back({2 * k, 2, quint32(1000 + 100 * k)});
    Scheda(scheda);
    ASSERT_NO_FATAL_FAILURE(Leggo(VXA, true));
    const auto live = Apro(pagina::FuoriGiri, VXA);
    EXPECT_TRUE(live->Pagina()->Controllo().ok);
    const QByteArray prima = unit.eeprom;
    const int inviate = int(unit.received().size());
    live->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_GT(int(unit.received().size()), inviate) << "nothing was stored";
    EXPECT_EQ(test::Cambiati(prima, unit.eeprom), "");
    for (const auto& [figura, presa] : {std::pair{"5199", false}, std::pair{"5200", true}}) {
        ASSERT_NO_FATAL_FAILURE(Digito(*live, "ValFG_0", QString::fromLatin1(figura)));
        EXPECT_EQ(live->Pagina()->Controllo().ok, presa) << figura;
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

// The over-rev threshold is also the base map's last rpm point: the over-revs page and the base
// map, live and offline, tip one range for it (4500 - 10000, at least 150 above the release, never
// below another rpm point) and take exactly it. Offline the over-revs box took 5000 under a map
// point of 5200, which the base map then refused at Save; live the page stored it.
TEST_F(LiveOfflineRanges, TheOverRevThresholdTakesOneRangeOnEveryPage)
{
    const struct {
        const char* nome;
        quint32 rilascio, punto14;
        int minimo; // the lowest figure taken, tipped "minimo - 10000"
    } casi[] = {
        {"above a map point", 4000, 5200, 5200},
        // 149 or 151 would move both ends the installer meets.
        {"150 above the release", 4400, 3000, 4550},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Threshold 6200; the map's points rising to point 14.
        std::vector<Cella> scheda{{3148, 2, c.rilascio}, {3150, 2, 6200}, {28, 2, c.punto14}};
        for (int k = 0; k < 14; ++k)
            scheda.push_back({2 * k, 2, quint32(1000 + 100 * k)});
        Scheda(scheda);
        ASSERT_NO_FATAL_FAILURE(Leggo(VXA, true));
        const QString punta = QStringLiteral("%1 - 10000").arg(c.minimo);
        const auto prova = [&](const char* dove, QLineEdit* casella, const std::function<void(const QString&)>& digito,
                               const std::function<bool()> preso) {
            SCOPED_TRACE(dove);
            ASSERT_TRUE(casella);
            EXPECT_EQ(casella->toolTip(), punta);
            for (const auto& [figura, attesa] : {std::pair{c.minimo - 1, false}, std::pair{c.minimo, true},
                                                 std::pair{10000, true}, std::pair{10001, false}}) {
                digito(QString::number(figura));
                EXPECT_EQ(preso(), attesa) << figura;
            }
            digito(QStringLiteral("6200"));
        };
        {
            const auto live = Apro(pagina::FuoriGiri, VXA);
            prova("live over-revs", live->findChild<QLineEdit*>("ValFG_0"),
                  [&](const QString& t) { Digito(*live, "ValFG_0", t); },
                  [&] { return live->Pagina()->Controllo().ok; });
        }
        {
            MessaL1 live(ServiziMessaL1{settings, link, memoria, tarature, celle, VXA, risoluzione,
                                        [](int) { return QString(); }, [] { return QStringLiteral("#0"); },
                                        [] { return quint8(1); }});
            ASSERT_TRUE(live.Form_Load());
            ASSERT_TRUE(fine());
            auto* giri = static_cast<CasellaMappa*>(live.findChild<QLineEdit*>("Giri_15"));
            prova("live base map", giri,
                  [giri](const QString& t) {
                      giri->Entro();
                      giri->setText(t);
                      giri->Lascio();
                  },
                  [&live] { return !live.Controllo().casella; });
        }
        const auto off = AproOff(VXA);
        ASSERT_TRUE(off);
        for (const char* nome : {"ValFG_0", "Giri_15"}) {
            QLineEdit* casella = off->findChild<QLineEdit*>(nome);
            prova(nome, casella, [&](const QString& t) { DigitoOff(*off, casella, t); },
                  [&off] {
                      bool passa = true;
                      for (int p : {4, 19})
                          for (const auto& controllo : off->Pagine.Controllo)
                              passa = passa && controllo(p);
                      return passa;
                  });
        }
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

} // namespace
} // namespace torvex
