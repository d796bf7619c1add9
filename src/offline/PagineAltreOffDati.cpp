#include "offline/PagineAltreOff.h"

#include "offline/PagineAltreOffComune.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"
#include "model/DecodificaVelocitaAuto.h"
#include "model/LimitiSoglie.h"
#include "model/Memoria.h"
#include "model/Tarature.h"
#include "tuning/CasellaValore.h"
#include "offline/ImmagineOff.h"
#include "offline/VisOff.h"
#include "settings/Pagine.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>

#include <cmath>
#include <limits>
#include <optional>

// Filling the pages from an image, their checks, their change tests and their patches.
namespace torvex::offline {

// ---- decoding ---------------------------------------------------------------------------------

bool PagineAltreOff::DecodificoMessaP(const ImmagineEEPROM& immagine)
{
    MemoriaCentralina& m = ctx_.MemoriaOff;
    const auto grezzo = [&](const Parametro& p) { return ValoreImmagine(immagine, p.Indirizzo, p.NByte); };
    const auto mostro = [](QLineEdit* box, const Parametro& p) {
        box->setText(p.Dato[1]);
        box->setToolTip(IntervalloValori(p));
        Colore(box, false);
    };

    for (int i = 0; i < 12; ++i) {
        Parametro& p = m.FreqCtrl[i];
        // A speed: its count kept beside the figure, which goes back as it came.
        p.ImpostoValore(1, ConvertoFrequenza(grezzo(p)), grezzo(p));
        p.Dato[0] = p.Dato[1];
        limiti::LimitiVelocita(p);
        mostro(Box(QStringLiteral("ValFreq"), i), p);
    }
    for (int i = 0; i < 3; ++i) {
        Parametro& p = m.Stechiometria[i];
        p.ImpostoValore(1, grezzo(p));
        p.Dato[0] = p.Dato[1];
        Limiti(p, 0, 255);
        mostro(Box(QStringLiteral("ValStechio"), i), p);
    }

    // Self-adaptation page 1: its switch shows or hides the values; the speed preset is
    // read back from the values themselves.
    Limiti(m.AutoA[0], 0, 1);
    Limiti(m.AutoA[1], 0, 6);
    for (int i = 2; i <= 10; ++i)
        Limiti(m.AutoA[i], 0, i <= 4 ? 65535 : 255);
    Limiti(m.AutoA[2], 0, limiti::MassimoMezzi); // the disable time, kept in half seconds
    for (int i = 0; i <= 10; ++i) {
        if (i == 1)
            continue;
        Parametro& p = m.AutoA[i];
        if (i == 0) {
            const bool acceso = grezzo(p) != 0;
            p.ImpostoValore(1, acceso ? 1 : 0);
            for (int k = 2; k <= 10; ++k) {
                Mostro(Box(QStringLiteral("ValAuto"), k), acceso);
                if (k == 3 || k == 4 || k == 7)
                    Mostro(Etichetta(QStringLiteral("ValAutoV"), k), false);
            }
        } else {
            p.ImpostoValore(1, i == 2 ? grezzo(p) / 2 : grezzo(p));
            QLineEdit* box = Box(QStringLiteral("ValAuto"), i);
            mostro(box, p);
            if (i == 3 || i == 4 || i == 7)
                Etichetta(QStringLiteral("ValAutoV"), i)->setText(box->text());
            if (i == 7) {
                const int v = CheVelocitaAuto(1, m);
                m.AutoA[1].ImpostoValore(1, v);
                veloAuto_->setValue(v);
                QLabel* nome = Etichetta(QStringLiteral("ValAutoV"), 1);
                Colore(nome, false);
                nome->setText(TestoVelocita(v));
            }
        }
        p.Dato[0] = p.Dato[1];
    }

    // Self-adaptation page 2; records 11 to 14 read the bytes of page 1's records 3, 4, 7, 8.
    Limiti(m.AutoAE[0], 0, 1);
    Limiti(m.AutoAE[1], 0, 6);
    for (int i = 2; i <= 10; ++i)
        Limiti(m.AutoAE[i], 0, 255);
    for (int i = 11; i <= 14; ++i)
        Limiti(m.AutoAE[i], m.AutoA[i == 14 ? 8 : i == 13 ? 7 : i - 8].LimiteMin,
               m.AutoA[i == 14 ? 8 : i == 13 ? 7 : i - 8].LimiteMax);
    for (int i = 0; i <= 14; ++i) {
        if (i == 1)
            continue;
        Parametro& p = m.AutoAE[i];
        if (i == 0) {
            p.ImpostoValore(1, grezzo(p) != 0 ? 1 : 0);
            Colore(Etichetta(QStringLiteral("ValAutoEV"), 1), false);
        } else {
            p.ImpostoValore(1, grezzo(p));
            if (i <= 10)
                mostro(Box(QStringLiteral("ValAutoE"), i), p);
            if (i == 14) {
                const int v = CheVelocitaAutoE(1, m);
                m.AutoAE[1].ImpostoValore(1, v);
                veloAutoE_->setValue(v);
                QLabel* nome = Etichetta(QStringLiteral("ValAutoEV"), 1);
                Colore(nome, false);
                nome->setText(TestoVelocita(v));
            }
        }
        p.Dato[0] = p.Dato[1];
    }

    // Self-adaptation at idle.
    Limiti(m.AutoAM[0], 0, 1);
    Limiti(m.AutoAM[1], 0, 6);
    for (int i = 2; i <= 4; ++i)
        Limiti(m.AutoAM[i], 0, 255);
    for (int i = 0; i <= 4; ++i) {
        if (i == 1)
            continue;
        Parametro& p = m.AutoAM[i];
        if (i == 0) {
            const bool acceso = grezzo(p) != 0;
            p.ImpostoValore(1, acceso ? 1 : 0);
            for (int k = 2; k <= 4; ++k)
                Mostro(Box(QStringLiteral("ValAutoM"), k), acceso);
        } else {
            p.ImpostoValore(1, grezzo(p));
            QLineEdit* box = Box(QStringLiteral("ValAutoM"), i);
            mostro(box, p);
            if (i == 2) {
                Etichetta(QStringLiteral("ValAutoMV"), 2)->setText(box->text());
                const int v = CheVelocitaAutoM(1, m);
                m.AutoAM[1].ImpostoValore(1, v);
                veloAutoM_->setValue(v);
                QLabel* nome = Etichetta(QStringLiteral("ValAutoMV"), 1);
                Colore(nome, false);
                nome->setText(TestoVelocita(v));
            }
        }
        p.Dato[0] = p.Dato[1];
    }
    // Whatever the bars did while they were set, the pages show what their positions and
    // the edition show: no box of an earlier image is left standing.
    LayoutAuto(veloAuto_->value());
    LayoutAutoE(veloAutoE_->value());
    LayoutAutoM(veloAutoM_->value());

    // Base map: the rpm zones up to the top of the range (the over-rev threshold's cell).
    Parametro& cima = m.RPMZone[15];
    const double alto = grezzo(cima);
    for (int i = 0; i < 16; ++i) {
        Parametro& p = m.RPMZone[i];
        const double v = i == 15 ? alto : grezzo(p);
        p.ImpostoValore(0, v);
        p.Dato[1] = p.Dato[0];
        Limiti(p, 0, alto);
        QLineEdit* box = Box(QStringLiteral("Giri"), i);
        box->setText(Allineato(v, box->maxLength()));
        Colore(box, false);
    }
    PunteGiri();
    const TabellaTarature& t = ctx_.TaratureOff;
    const quint8 tipo = w_.TipoConversioneMAPOff;
    const double basso = ConvertoMAP(ValoreImmagine(immagine, 3104, 2), 1, tipo, t);
    const double altoMAP = ConvertoMAP(ValoreImmagine(immagine, 3106, 2), 1, tipo, t);
    for (int r = 0; r < 8; ++r) {
        Parametro& p = CelleMAPV[size_t(r)];
        // The reading is held with its text: RigaRidigitata asks whether the page shows it at its floor.
        p.ImpostoValore(1, ConvertoMAP(grezzo(p), 1, tipo, t), grezzo(p));
        p.Dato[0] = p.Dato[1];
        Limiti(p, basso, altoMAP);
        QLineEdit* box = Box(QStringLiteral("MAPV"), r);
        mostro(box, p);
        // The check takes any row the sensor reads and the page shows: the tip says which.
        const auto campo = MapEntryRange(-std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::infinity(), 1, tipo, t);
        box->setToolTip(campo ? TestoIntervallo(campo->first, campo->second, p.Formato)
                              : QString());
    }
    for (int k = 0; k < 128; ++k) {
        Parametro& p = CelleLambdaRicco[size_t(k)];
        const double v = grezzo(p);
        p.ImpostoValore(0, v);
        p.Dato[1] = p.Dato[0];
        // The range a typed figure must keep; a byte outside it on the card stays as it is.
        Limiti(p, limiti::ValoreCellaMappa.minimo, limiti::ValoreCellaMappa.massimo);
        QLineEdit* box = Box(QStringLiteral("LambdaRicco"), k);
        box->setText(Allineato(v, 3));
        box->setToolTip(IntervalloValori(p));
        box->setReadOnly(true);
        Colore(box, false);
    }
    return true;
}

bool PagineAltreOff::DecodificoImposta(const ImmagineEEPROM& immagine)
{
    MemoriaCentralina& m = ctx_.MemoriaOff;
    LayoutCommu(Lista("TipoCommu")->currentIndex());
    LayoutConfR(Lista("ConfR")->currentIndex());
    Colore(Lista("Oscilla"), false);

    // Tank levels: each level's limits are its neighbours' loaded values.
    auto& s = m.Serbatoio;
    const std::array<const char*, 7> predefiniti{"125", "500", "143", "230", "318", "405", "528"};
    for (int i = 0; i < 7; ++i)
        s[i].Dato[0] = TestoFisso(QString::fromLatin1(predefiniti[size_t(i)]));
    const auto valore = [&](int i) { return Num(s[i], 1); };
    // Levels from the bottom: empty, reserve, 1, 2, 3, full, extra-full.
    const std::array<int, 7> ordine{0, 2, 3, 4, 5, 1, 6};
    // The floor and the top are kept on the unit's scale, which the check brings to the input's
    // (CampoCasella).
    for (size_t k = 0; k < ordine.size(); ++k)
        Limiti(s[ordine[k]], k == 0 ? 0 : valore(ordine[k - 1]), k + 1 == ordine.size() ? 1023 : valore(ordine[k + 1]));
    PunteSerbatoio();
    for (int k = 0; k < 5; ++k)
        PiazzoMarcatore(k, valore(k + 2));

    // A pair of zero times is a duty cycle of 0.
    if (Num(m.EmuLambda[1], 2) == 0 && Num(m.EmuLambda[2], 2) == 0) {
        const QString zero = TestoValore(0, QStringLiteral("#0"));
        Box(QStringLiteral("ValEMU"), 1)->setText(zero);
        w_.findChild<QLineEdit*>(QStringLiteral("AppoggioEmu"))->setText(zero);
    }

    const Identificazione id = DecodificoIdentificazione(immagine);
    for (int i = 0; i < 6; ++i)
        Etichetta(QStringLiteral("InfCentra"), i)->setText(id.InfCentra[size_t(i)]);
    for (int i = 0; i < 5; ++i) {
        QLineEdit* box = Box(QStringLiteral("DatiCentr"), i);
        box->setText(id.DatiCentr[size_t(i)]);
        Colore(box, false);
    }
    return true;
}

// ---- checks -----------------------------------------------------------------------------------

impostazioni::ValoriPagina PagineAltreOff::ValoriImposta(int pagina, QList<QWidget*>& controlli) const
{
    int gruppo = -1;
    for (const RecordImpostazione& r : RecordImpostazioni())
        if (r.Pagina == pagina)
            gruppo = r.Gruppo;
    impostazioni::ValoriPagina v(gruppo);
    for (const RecordImpostazione& r : RecordImpostazioni()) {
        if (r.Pagina != pagina)
            continue;
        QWidget* c = w_.findChild<QWidget*>(NomeControllo(r));
        controlli << c;
        if (auto* lista = qobject_cast<QComboBox*>(c))
            v.Indice[size_t(r.Indice)] = lista->currentIndex();
        else if (auto* box = qobject_cast<QLineEdit*>(c))
            v.Testo[size_t(r.Indice)] = box->text();
    }
    v.AppoggioEmu = w_.findChild<QLineEdit*>(QStringLiteral("AppoggioEmu"))->text();
    return v;
}

bool PagineAltreOff::Fallisco(int pagina, QWidget* fuoco, const QString& chiave)
{
    w_.Cartelle()->setCurrentIndex(pagina);
    if (fuoco)
        fuoco->setFocus();
    w_.Segnalazione()->setText(Testo("VisOff", chiave));
    return false;
}

bool PagineAltreOff::Controllo(int pagina)
{
    MemoriaCentralina& m = ctx_.MemoriaOff;
    const bool vxa = ctx_.edizione.VersioneVXA;
    const auto caselle = [&](const QString& nome, std::span<const Parametro> g, const std::vector<int>& indici,
                             const QString& chiave, bool velocita = false) {
        for (int i : indici) {
            QLineEdit* box = Box(nome, i);
            const double v = ConvertoNumero(box->text());
            if (velocita ? limiti::VelocitaRifiutata(g[size_t(i)], v) : Fuori(v, g[size_t(i)]))
                return Fallisco(pagina, box, chiave);
        }
        return true;
    };
    switch (pagina) {
    case 7:
        // The EN edition shows one speed: a hidden one keeps its loaded bytes and cannot be put right.
        return caselle(QStringLiteral("ValFreq"), m.FreqCtrl,
                       ctx_.edizione.VersioneEN ? std::vector<int>{3}
                                                : std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                       QStringLiteral("CTRLFREQ"), true);
    case 8: return caselle(QStringLiteral("ValStechio"), m.Stechiometria, {0, 1, 2}, QStringLiteral("CTRLSTECHIO"));
    case 9: {
        if (!vxa)
            return true;
        // The preset fields are free only at position 6.
        std::vector<int> indici{2, 5, 6, 8, 9, 10};
        if (veloAuto_->value() == 6)
            indici = {2, 3, 4, 5, 6, 7, 8, 9, 10};
        // The disable time is saved in half seconds: its count must fit the record's bytes,
        // and a typed fraction that is no half would be saved rounded to another time.
        QLineEdit* tempo = Box(QStringLiteral("ValAuto"), 2);
        const double secondi = ConvertoNumero(tempo->text());
        if (std::nearbyint(secondi * 2) > 65535 || !MezziSecondiInteri(secondi))
            return Fallisco(pagina, tempo, QStringLiteral("CTRLAUTOA"));
        return caselle(QStringLiteral("ValAuto"), m.AutoA, indici, QStringLiteral("CTRLAUTOA"));
    }
    case 10: return caselle(QStringLiteral("ValAutoE"), m.AutoAE, {2, 3, 4, 5, 6, 7, 8, 9, 10},
                            QStringLiteral("CTRLAUTOAE"));
    case 11: {
        if (!vxa)
            return true;
        // At a preset the samples box stays editable without its range: what is typed there
        // is still saved, so it must fit the record's byte (a pasted minus too: -5 went in as FB).
        QLineEdit* campioni = Box(QStringLiteral("ValAutoM"), 2);
        const double n = ConvertoNumero(campioni->text());
        if (veloAutoM_->value() < 5 && n != Num(m.AutoAM[2], 1) && (n < 0 || n > MassimoNByte(m.AutoAM[2].NByte)))
            return Fallisco(pagina, campioni, QStringLiteral("CTRLAUTOAM"));
        return caselle(QStringLiteral("ValAutoM"), m.AutoAM,
                       veloAutoM_->value() == 6 ? std::vector<int>{2, 3, 4} : std::vector<int>{3, 4},
                       QStringLiteral("CTRLAUTOAM"));
    }
    case 19:
        // An edited breakpoint or cell is held to what its tip states; one as the card holds it
        // is the card's own and is kept, as the writer keeps its bytes.
        for (int i = 0; i < 16; ++i) {
            QLineEdit* box = giri_[size_t(i)];
            const double v = ConvertoNumero(box->text());
            const limiti::Campo c = CampoGiri(i);
            if (v != Num(m.RPMZone[i], 1) && (v < c.minimo || v > c.massimo))
                return Fallisco(pagina, box, QStringLiteral("CTRLGIRI"));
        }
        // An edited load row is saved as the sensor's reading of it: one it cannot read is refused.
        for (int r = 0; r < 8; ++r) {
            QLineEdit* box = Box(QStringLiteral("MAPV"), r);
            const double mbar = ConvertoNumero(box->text());
            if ((mbar != Num(CelleMAPV[size_t(r)], 1) || RigaRidigitata(r)) && !std::isfinite(GrezzoMAPV(mbar)))
                return Fallisco(pagina, box, QStringLiteral("CTRLMAPV"));
        }
        for (int k = 0; k < 128; ++k) {
            QLineEdit* box = lambdaRicco_[size_t(k)];
            const double v = ConvertoNumero(box->text());
            const Parametro& p = CelleLambdaRicco[size_t(k)];
            if (v != Num(p, 1) && (v < p.LimiteMin || v > p.LimiteMax))
                return Fallisco(pagina, box, QStringLiteral("CTRLCELLA"));
        }
        return true;
    default: break;
    }
    if (pagina < 12 || pagina > 18)
        return true;

    // The settings pages share the settings window's rules, read from these controls.
    QList<QWidget*> controlli;
    impostazioni::ValoriPagina v = ValoriImposta(pagina, controlli);
    const impostazioni::Opzioni o = OpzioniImposta(ctx_);
    const auto invalido = [](int i) { return i < 0 || i > 1; };
    if (pagina == 12) {
        // The changeover type decides alone; the oscillation list is checked only in VXA.
        if (invalido(v.Indice[0]))
            return Fallisco(pagina, controlli[0], QStringLiteral("CTRLCOMMUT"));
        if (!vxa)
            v.Indice[11] = 0;
    }
    const impostazioni::EsitoControllo esito = impostazioni::ControlloPagina(m, v, o);
    if (!esito.Valido)
        return Fallisco(pagina, controlli.value(esito.Record), esito.Chiave);
    // An image may hold an emulation period beyond two bytes: split again, one of its times
    // would be saved cut to its low bytes.
    if (pagina == 14)
        for (const auto& [j, a, b] : CoppieEmu())
            if (a < 0 || a > 0xFFFF || b < 0 || b > 0xFFFF)
                return Fallisco(pagina, Box(QStringLiteral("ValEMU"), 1), QStringLiteral("CTRLEMU_PERIODO"));
    return true;
}

// ---- change tests -------------------------------------------------------------------------------

bool PagineAltreOff::Cambiato(int pagina)
{
    MemoriaCentralina& m = ctx_.MemoriaOff;
    const bool vxa = ctx_.edizione.VersioneVXA;
    const auto diversi = [&](const QString& nome, std::span<const Parametro> g, std::initializer_list<int> indici) {
        for (int i : indici)
            if (ConvertoNumero(Box(nome, i)->text()) != Num(g[size_t(i)], 1))
                return true;
        return false;
    };
    switch (pagina) {
    case 7: return diversi(QStringLiteral("ValFreq"), m.FreqCtrl, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    case 8: return diversi(QStringLiteral("ValStechio"), m.Stechiometria, {0, 1, 2});
    case 9:
        if (veloAuto_->value() != int(Num(m.AutoA[1], 1)))
            return true;
        if (!vxa)
            return false;
        return diversi(QStringLiteral("ValAuto"), m.AutoA, {2, 5, 6, 8, 9, 10}) ||
               (veloAuto_->value() == 6 && diversi(QStringLiteral("ValAuto"), m.AutoA, {3, 4, 7}));
    case 10:
        return veloAutoE_->value() != int(Num(m.AutoAE[1], 1)) ||
               diversi(QStringLiteral("ValAutoE"), m.AutoAE, {2, 3, 4, 5, 6, 7, 8, 9, 10});
    case 11:
        if (veloAutoM_->value() != int(Num(m.AutoAM[1], 1)))
            return true;
        if (!vxa)
            return false;
        return diversi(QStringLiteral("ValAutoM"), m.AutoAM, {3, 4}) ||
               (veloAutoM_->value() == 6 && diversi(QStringLiteral("ValAutoM"), m.AutoAM, {2}));
    case 19:
        for (int i = 0; i < 16; ++i)
            if (ConvertoNumero(Box(QStringLiteral("Giri"), i)->text()) != Num(m.RPMZone[i], 1))
                return true;
        for (int r = 0; r < 8; ++r)
            if (ConvertoNumero(Box(QStringLiteral("MAPV"), r)->text()) != Num(CelleMAPV[size_t(r)], 1) ||
                RigaRidigitata(r))
                return true;
        for (int k = 0; k < 128; ++k)
            if (ConvertoNumero(Box(QStringLiteral("LambdaRicco"), k)->text()) != Num(CelleLambdaRicco[size_t(k)], 1))
                return true;
        return false;
    default: break;
    }
    if (pagina < 12 || pagina > 18)
        return false;
    QList<QWidget*> controlli;
    return impostazioni::PaginaModificata(m, ValoriImposta(pagina, controlli));
}

// ---- writing ----------------------------------------------------------------------------------

bool PagineAltreOff::ScrivoMessaP(ImmagineEEPROM& immagine)
{
    MemoriaCentralina& m = ctx_.MemoriaOff;
    bool ok = true;
    const auto scrivo = [&](const Parametro& p, double v) {
        ok = ScrivoValoreOff(immagine, p.Indirizzo, p.NByte, v) && ok;
    };
    // A record is patched only when what the page shows differs from what was loaded (or
    // `riscrivo`), so an untouched value keeps its bytes exactly; `copie` are further addresses
    // the unit keeps the same value at.
    const auto casella = [&](const QString& nome, int i, const Parametro& p, const std::function<double(double)>& f,
                             std::initializer_list<int> copie = {}, bool riscrivo = false) {
        const double x = ConvertoNumero(Box(nome, i)->text());
        if (x == Num(p, 1) && !riscrivo)
            return;
        scrivo(p, f(x));
        for (int indirizzo : copie)
            ok = ScrivoValoreOff(immagine, indirizzo, p.NByte, f(x)) && ok;
    };
    const auto tale = [](double x) { return x; };
    for (int i = 0; i < 12; ++i)
        casella(QStringLiteral("ValFreq"), i, m.FreqCtrl[i], [](double x) { return ConvertoFrequenza(x); });
    for (int i = 0; i < 3; ++i)
        casella(QStringLiteral("ValStechio"), i, m.Stechiometria[i], tale);
    // The two pages' switches are one byte, moved together by their bars.
    if (Num(m.AutoAE[0], 1) != Num(m.AutoAE[0], 0))
        scrivo(m.AutoAE[0], Num(m.AutoAE[0], 1) * 255);
    // The preset bytes (page 1's records 3, 4, 7 and 8, page 2's 11 to 14) are written
    // from page 1's boxes, which the bars fill with their presets.
    casella(QStringLiteral("ValAuto"), 2, m.AutoA[2], [](double x) { return x * 2; });
    // A bar keeps in the boxes it fills the last preset it passed: back at off, or at free
    // values the edition does not show, the loaded values stay.
    const auto valoriDellaBarra = [&](const QScrollBar* barra) {
        return barra->value() < 5 || (barra->value() == 6 && ctx_.edizione.VersioneVXA);
    };
    const bool preset = valoriDellaBarra(veloAuto_);
    for (int i = 3; i <= 10; ++i)
        if (preset || (i != 3 && i != 4 && i != 7))
            casella(QStringLiteral("ValAuto"), i, m.AutoA[i], tale);
    for (int i = 2; i <= 10; ++i)
        casella(QStringLiteral("ValAutoE"), i, m.AutoAE[i], tale);
    if (Num(m.AutoAM[0], 1) != Num(m.AutoAM[0], 0))
        scrivo(m.AutoAM[0], Num(m.AutoAM[0], 1) * 255);
    // The idle bar likewise, in the samples box.
    if (valoriDellaBarra(veloAutoM_))
        casella(QStringLiteral("ValAutoM"), 2, m.AutoAM[2], tale);
    for (int i = 3; i <= 4; ++i)
        casella(QStringLiteral("ValAutoM"), i, m.AutoAM[i], tale);
    // The unit keeps the base map twice in its external memory (the top rpm breakpoint in
    // both copies as well as beside the over-rev threshold) and its own store writes every
    // copy: an edit goes into each, or the image would carry two different maps.
    for (int i = 0; i < 15; ++i)
        casella(QStringLiteral("Giri"), i, m.RPMZone[i], tale, {304 + 2 * i});
    casella(QStringLiteral("Giri"), 15, m.RPMZone[15], tale, {30, 334});
    for (int r = 0; r < 8; ++r)
        casella(QStringLiteral("MAPV"), r, CelleMAPV[size_t(r)], [this](double x) { return GrezzoMAPV(x); },
                {336 + 2 * r}, RigaRidigitata(r));
    for (int k = 0; k < 128; ++k)
        casella(QStringLiteral("LambdaRicco"), k, CelleLambdaRicco[size_t(k)], tale, {352 + k});
    return ok;
}

bool PagineAltreOff::RigaRidigitata(int r) const
{
    const Parametro& p = CelleMAPV[size_t(r)];
    const std::optional<double> grezzo = p.GrezzoDi(1, Num(p, 1));
    return Box(QStringLiteral("MAPV"), r)->isModified() && grezzo &&
           MapShownAtFloor(*grezzo, 1, w_.TipoConversioneMAPOff, ctx_.TaratureOff);
}

double PagineAltreOff::GrezzoMAPV(double mbar) const
{
    return MapEntryReading(mbar, 1, w_.TipoConversioneMAPOff, ctx_.TaratureOff)
        .value_or(std::numeric_limits<double>::infinity());
}

std::vector<std::tuple<int, double, double>> PagineAltreOff::CoppieEmu() const
{
    // The emulation pairs keep their period and are split by the new duty cycle; nothing
    // is written while the duty cycle is hidden or as loaded.
    const MemoriaCentralina& m = ctx_.MemoriaOff;
    const double ciclo = ConvertoNumero(Box(QStringLiteral("ValEMU"), 1)->text());
    std::vector<std::tuple<int, double, double>> coppie;
    if (Lista("ConfR")->currentIndex() != 0 ||
        ciclo == ConvertoNumero(w_.findChild<QLineEdit*>(QStringLiteral("AppoggioEmu"))->text()))
        return coppie;
    for (int j = 1; j <= 11; j += 2) {
        const double primo = Num(m.EmuLambda[j], 2), secondo = Num(m.EmuLambda[j + 1], 2);
        // A pair whose own duty cycle already shows as the box does keeps its times, as the
        // settings window sends it back: split again by the rounded figure it would move
        // (103 + 100 shows 51 and would become 104 + 99).
        if (impostazioni::MostraCiclo(primo, secondo, ciclo))
            continue;
        const double periodo = primo + secondo;
        const double a = std::nearbyint(ciclo * periodo / 100);
        coppie.emplace_back(j, a, periodo - a);
    }
    return coppie;
}

bool PagineAltreOff::ScrivoImposta(ImmagineEEPROM& immagine)
{
    MemoriaCentralina& m = ctx_.MemoriaOff;
    const bool ris10 = ctx_.risoluzione.Risoluzione10Bit;
    bool ok = true;
    const auto scrivo = [&](const Parametro& p, double v) {
        ok = ScrivoValoreOff(immagine, p.Indirizzo, p.NByte, v) && ok;
    };
    for (const RecordImpostazione& r : RecordImpostazioni()) {
        if (r.Gruppo == impostazioni::PaginaEmuLambda && r.Indice > 0)
            continue;
        QWidget* c = w_.findChild<QWidget*>(NomeControllo(r));
        double x = 0;
        if (auto* lista = qobject_cast<QComboBox*>(c))
            x = lista->currentIndex();
        else if (auto* box = qobject_cast<QLineEdit*>(c))
            x = ConvertoNumero(box->text());
        // A list with no choice keeps the image's byte.
        if (!c || x < 0)
            continue;
        const Parametro& p = RecordDi(m, r);
        if (x != Num(p, 2))
            scrivo(p, impostazioni::ValoreGrezzo(r.Gruppo, r.Indice, x, ris10));
    }
    for (const auto& [j, a, b] : CoppieEmu()) {
        scrivo(m.EmuLambda[j], a);
        scrivo(m.EmuLambda[j + 1], b);
    }
    return ok;
}

} // namespace torvex::offline
