#pragma once
// The offline editor's first seven tuning pages (lambda control, cut-off, idle, full load,
// over-revs, transients, releases) with their pop-up tables and the lambda zone chart: the
// controls and their texts, the layouts the option lists switch, the decoding of an image
// onto the pages, the page checks before a save, the change tests before leaving and the
// patches that save the edited values into the image.
//
// A value is patched only when its control differs from what was loaded, so a save without
// edits leaves the image byte for byte as it was, and a value shown by two pages is decided
// by the page where it was typed.
#include "model/LimitiSoglie.h"
#include "offline/VisOff.h"
#include "tuning/GrigliaZone.h"

#include <QObject>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace torvex {

class CasellaValore;
class GraficoLambda;
class GrigliaTabella;
class ListaScelta;
struct Parametro;

namespace offline {

// Plain arithmetic of these pages, apart from any widget.
// The lambda-probe rescale of a reading (10-bit input: unchanged; probe type 2: x * 255 /
// 1023; type 1: x * 255 / 470; rounded half to even, held within 0..255; other types unchanged).
double ScalaSonda(double x, bool dieciBit, double tipoSonda);
// Its inverse for a value typed on the 8-bit scale.
double ScalaSondaInversa(double v, bool dieciBit, double tipoSonda);
// An 8-bit TPS reading on the 10-bit scale and back (unchanged with 10-bit inputs).
double Scala10(double v, bool dieciBit);
double Scala8(double x, bool dieciBit);
// The pump/release column-5 rule: 0 stays 0, any other v becomes 256 - v.
double Complemento256(double v);

// One value of a page as the change tests and the patches see it: what its control shows
// now, the record it was loaded into (Dato(1)), whether the edition and the page's choices
// offer it, and how it reaches the image.
struct VoceOff {
    double Mostrato;
    const Parametro* Record;
    bool Attiva;
    std::function<bool(ImmagineEEPROM&, double)> Scrivo;
    // Its bytes mean something else now (the stored form follows another control that was
    // changed): it is patched even when its own text is as loaded.
    bool Riscrivo = false;
};

class PagineMessaPOff : public QObject {
    Q_OBJECT
public:
    PagineMessaPOff(VisOff& finestra, const ContestoOff& contesto);
    ~PagineMessaPOff() override;

    // Adds the decoder steps, checks, change tests and patches of pages 0 to 6.
    void Installo(PagineOff& pagine);

    // The layouts the option lists switch (also run by the decoder after every assignment).
    void ScelgoMAP_Click(int indice);
    void SogliaTM_Click(int indice);
    void TipoCutOff_Click(int indice);
    void StepCut_Click(int indice);
    void SogliaMin_Click(int indice);
    void Inibiz_Click(int indice);
    void ScelgoInterpolazioneOff(int gestione);
    void ScelgoMappaOff(int tipo);
    void ScelgoControlloLambdaOff(int gestione, int controllo);
    void AbilTrans_Click(int indice);
    void AbilRil_Click(int indice);

    // The buttons that open the zone chart and the pop-up tables.
    void SoglieLam_Click();
    void ResetCO_Click();
    void ResetPC_Click();
    void TastoMappa_Click();
    void TastoTrans_Click();
    void TastoRil_Click();

    // Decoder steps, in their order.
    bool DecodificoLambda(const ImmagineEEPROM& immagine);
    bool DecodificoCutOff(const ImmagineEEPROM& immagine);
    bool DecodificoMinimo(const ImmagineEEPROM& immagine);
    bool DecodificoPienoCarico(const ImmagineEEPROM& immagine);
    bool DecodificoFuoriGiri(const ImmagineEEPROM& immagine);
    bool DecodificoTransitori(const ImmagineEEPROM& immagine);
    bool DecodificoRilasci(const ImmagineEEPROM& immagine);

    // The page check of page p (true for pages not of this set).
    bool Controllo(int pagina);
    // The change test of page p (false for pages not of this set).
    bool Cambiato(int pagina);
    // Patches the edited values of pages 0 to 6 into the image.
    bool Scrivo(ImmagineEEPROM& immagine);

    IndiciZone IndiciZoneGiri{{0, 0, 0}};

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    // The threshold pair of the cut-off or idle page that a threshold type switches.
    struct SogliePagina {
        int didascalia;  // LabMP / Umi of the entry threshold; the exit one follows
        std::array<QString, 2> chiaviMAP, chiaviTPS;
        CasellaValore* const* caselle;
        const std::array<QLabel*, 5>& etichette;
        Parametro* record;
        limiti::Campo pressioni;
    };
    void TipoSoglia(int indice, const SogliePagina& pagina);
    // pressione (when given and true): the pair holds pressures, whose tips say what the save takes
    // against the partner's reading as it is saved; `stretta`: the two must differ, as figures
    // and as readings.
    void Coppia(CasellaValore* basso, CasellaValore* alto,
                std::function<double(double)> mostro, std::function<double(double)> registro,
                std::function<bool()> quando, std::function<bool()> pressione = {}, bool stretta = false);
    void CollegoCoppie();
    void Sostituti(int pagina, const char* nome, std::array<QLabel*, 5>& etichette);
    void CreoPagine();
    void CreoLambda();
    void CreoCutOff();
    void CreoMinimo();
    void CreoPienoCarico();
    void CreoFuoriGiri();
    void CreoTransitori();
    void CreoRilasci();
    void CreoTabelle();
    void CreoGrafico();

    QString Testo(const char* sezione, const QString& chiave) const;
    QLabel* Didascalia(int pagina, int numero, int riga, const QString& chiave);
    QLabel* Unita(int pagina, int numero, int riga, const QString& testo);
    CasellaValore* Casella(int pagina, const char* nome, int indice, Parametro& record, int riga,
                           int lunghezza = 8);
    ListaScelta* Lista(int pagina, const char* nome, Parametro& record, int riga, bool soloFrecce = false);
    QPushButton* Tasto(int pagina, const char* nome, int riga, const QString& testo);
    void Mostro(QWidget* w, bool si) const;
    void MostroRiga(int labMP, QWidget* valore, int umi, bool si);
    void Riempio(ListaScelta* lista, const QList<std::pair<const char*, QString>>& voci);
    void NascondoGriglie(std::initializer_list<GrigliaTabella*> griglie);
    // Entering any of the controls closes the page's tables.
    void Chiudono(const std::vector<QWidget*>& controlli, const std::function<void()>& chiudo);
    template <size_t N>
    static std::vector<QWidget*> Insieme(const std::array<CasellaValore*, N>& caselle, std::initializer_list<QWidget*> altri);

    // Common value rules of the decoder.
    double ValoreImm(const ImmagineEEPROM& img, const Parametro& p) const;
    // `grezzo`: the image's raw value behind v, held with its text (Parametro::GrezzoDi).
    void Mostra(CasellaValore* box, Parametro& p, double v, bool suggerimento = true,
                std::optional<double> grezzo = std::nullopt);
    void Scelta(ListaScelta* lista, Parametro& p, double v, bool provaLista);
    // A control speed shown from the image's count `grezzo`, which is kept beside its figure: the
    // figure as loaded goes back as it came and is never refused while untouched.
    void Velocita(CasellaValore* box, Parametro& p, double grezzo);
    void RiempioZoneGiri(const ImmagineEEPROM& immagine);
    void RiempioGiriRes(GrigliaTabella* griglia, const QString& giri, TabellaZone tabella);
    void RiempioGiriLambda();
    double Sonda(double x) const;
    double MAP(double x, int banco) const;
    // mbar -> the sensor's reading through the image's calibration; infinite (which no field
    // takes) for a pressure it cannot read, never clipped to an end of the reading.
    double GrezzoMAP(double mbar, int banco) const;
    // The range tip of a pressure box: the whole pressures from `minimo` to `massimo` that
    // GrezzoMAP takes, in the record's format (empty when it takes none).
    QString SuggerimentoMAP(double minimo, double massimo, const Parametro& p, int banco) const;
    // The same for a box of a pressure pair whose partner is saved as the reading `compagno`:
    // only what keeps the pair in order as saved (MapPairRange).
    QString SuggerimentoCoppiaMAP(double minimo, double massimo, const Parametro& p, std::optional<double> compagno,
                                  bool compagnoSopra, bool stretta) const;
    // The reading a pressure box leaves in the image once saved: its figure's reading when the
    // save patches it (as MAPNonLeggibile decides), else the bytes it was loaded with.
    double LetturaSalvata(const CasellaValore* box, const Parametro& p, bool riscrivo = false) const;
    // A pressure pair in order as saved: the lower box's reading stands for a pressure not above
    // the upper one's (`stretta`: below it, never the same count). A reading that is no number is
    // left to MAPNonLeggibile.
    bool MAPInOrdine(const CasellaValore* basso, const Parametro& pb, const CasellaValore* alto, const Parametro& pa,
                     bool stretta, bool riscrivo = false) const;
    // A pressure box typed into while it shows its loaded reading at the page's floor
    // (MapShownAtFloor): that figure is not the reading's pressure, so the figure typed is saved
    // as its own reading even when it is the figure loaded. An untouched box keeps its bytes.
    bool RidigitataAlMinimo(const CasellaValore* box, const Parametro& p) const;
    // A pressure box whose figure a save would patch (edited, retyped at the floor, or
    // `riscrivo`) while the image's calibration cannot read it: the page's check refuses it.
    bool MAPNonLeggibile(const CasellaValore* box, const Parametro& p, int banco, bool riscrivo = false) const;
    // The save patches the box's figure as its own reading (riscrivo: whatever it shows), rather
    // than leaving the bytes it was loaded with.
    bool MAPRiscritta(const CasellaValore* box, const Parametro& p, bool riscrivo) const;
    // The over-rev threshold's range (limiti::SogliaFuoriGiriCampo) with the release `rilascio` and
    // the base map's other rpm boxes.
    limiti::Campo CampoSoglia(double rilascio) const;
    // limiti::ComunePressioni with the image's calibration.
    limiti::Campo Pressioni(limiti::Campo comune) const;

    // The values of page p (0 to 6) as the controls show them now.
    std::vector<VoceOff> VociDi(int pagina);
    void VociGiriRes(std::vector<VoceOff>& voci, Parametro* tabella);
    // The check frame: a failed rule shows its page and field and the check's text.
    bool Fallisco(int pagina, QWidget* campo, const char* chiave);
    bool FalliscoCella(int pagina, GrigliaTabella* griglia, int riga, int colonna, const char* chiave);
    bool CtrlLambda(int tipo);
    bool CtrlCutOff();
    bool CtrlMinimo();
    bool CtrlPienoCarico();
    bool CtrlFuoriGiri();
    bool CtrlTransitori();
    bool CtrlRilasci();
    void CollegoGriglie();

    VisOff& w_;
    ContestoOff ctx_;
    MemoriaCentralina& m_;
    bool vxa_, en_, base_;

    std::map<int, QLabel*> labMP_, umi_;
    std::map<QString, std::map<int, CasellaValore*>> caselle_;
    std::array<CasellaValore*, 7> valLam_{};
    std::array<CasellaValore*, 13> valCut_{};
    std::array<CasellaValore*, 12> valMin_{};
    std::array<CasellaValore*, 13> valPC_{};
    std::array<CasellaValore*, 2> valFG_{};
    std::array<CasellaValore*, 7> valTrans_{};
    CasellaValore* valRil_ = nullptr;
    std::array<QLabel*, 5> cutVis_{}, minVis_{};
    std::array<CasellaValore*, 40> tLamInf_{}, tLamSup_{};
    std::array<CasellaValore*, 7> labRPM_{};
    std::array<CasellaValore*, 4> labTPS_{};
    ListaScelta *scelgoMAP_ = nullptr, *sogliaTM_ = nullptr, *tipoCutOff_ = nullptr, *stepCut_ = nullptr,
                *sogliaMin_ = nullptr, *inibiz_ = nullptr, *gestStep_ = nullptr, *tipoMappa_ = nullptr,
                *pcFunz_ = nullptr, *abilTrans_ = nullptr, *tipoPomp_ = nullptr, *abilRil_ = nullptr;
    QPushButton *soglieLam_ = nullptr, *resetCO_ = nullptr, *resetPC_ = nullptr, *tastoMappa_ = nullptr,
                *tastoTrans_ = nullptr, *tastoRil_ = nullptr;
    QLabel* segnalazione1_ = nullptr;
    GraficoLambda* bLam_ = nullptr;
    GrigliaTabella *giriResCO_ = nullptr, *giriResPC_ = nullptr, *giriLambda_ = nullptr, *transitT_ = nullptr,
                   *rilasciR_ = nullptr;
};

// Builds the page set as a child of the window and adds its work to the window's lists.
void InstalloPagineMessaP(VisOff& finestra, const ContestoOff& contesto, PagineOff& pagine);

} // namespace offline
} // namespace torvex
