#pragma once
// The tuning window against a simulated unit: a parameter table with the structure and
// limits of a decoded unit, the unit's memories holding known values, the program's box
// answering from a script.
#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "support/LinkFixture.h"
#include "tuning/CasellaValore.h"
#include "tuning/MessaP.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <deque>
#include <memory>
#include <vector>

namespace torvex::test {

inline Edizione vxa()
{
    Edizione e;
    e.VersioneVXA = true;
    return e;
}

inline Edizione en()
{
    Edizione e;
    e.VersioneEN = true;
    return e;
}

// The cells of the rpm zones: working memory and EEPROM.
inline int ramZona(int i)
{
    return i == 0 ? 217 : i == 15 ? 39 : 1024 + 2 * (i - 1);
}
inline int eeZona(int i)
{
    return i == 15 ? 3150 : 2 * i;
}

class TuningFixture : public LinkFixture {
protected:
    TuningFixture()
        : messaggi(settings)
    {
        CreoTabellaParametri(memoria, tarature, 0, celle);
        for (int r = 257; r <= 258; ++r)
            limiti(r, 4500, 10000);
        limiti(258, 1500, 10000);
        for (int r = 259; r <= 270; ++r)
            limiti(r, 1, 130);
        for (int r = 271; r <= 273; ++r)
            limiti(r, 0, 255);
        messaggi.setSostituto([this](const QString& testo, int pulsanti, const QString&, int posizione) {
            domande << testo;
            EXPECT_EQ(pulsanti, PulsantiSiNo + IconaDomanda);
            EXPECT_EQ(posizione, 4);
            if (risposte.empty())
                return int(RispostaNo);
            const int r = risposte.front();
            risposte.pop_front();
            return r;
        });
    }

    void SetUp() override
    {
        LinkFixture::SetUp();
        // Over-revs 6000 / 5000 working and stored.
        metto(unit.liveMemory, 39, 2, 6000);
        metto(unit.liveMemory, 41, 2, 5000);
        metto(unit.eeprom, 3150, 2, 6000);
        metto(unit.eeprom, 3148, 2, 5000);
        // Control frequency: raw periods 10 + n working, 20 + n stored.
        const int ram[12] = {88, 90, 92, 82, 80, 84, 170, 86, 140, 196, 183, 177};
        const int ee[12] = {3158, 3154, 3156, 3248, 3250, 3252, 3258, 3254, 3256, 3162, 3260, 3262};
        for (int n = 0; n < 12; ++n) {
            metto(unit.liveMemory, ram[n], 2, 10 + n);
            metto(unit.eeprom, ee[n], 2, 20 + n);
        }
        // Stoichiometry 14 15 16 working, 10 11 12 stored.
        metto(unit.liveMemory, 128, 1, 14);
        metto(unit.liveMemory, 130, 1, 15);
        metto(unit.liveMemory, 129, 1, 16);
        for (int n = 0; n < 3; ++n)
            metto(unit.eeprom, 3172 + n, 1, 10 + n);
    }

    static void metto(QByteArray& memoria, int indirizzo, int nByte, int valore)
    {
        for (int i = 0; i < nByte; ++i)
            memoria[indirizzo + i] = char((valore >> (8 * (nByte - 1 - i))) & 0xFF);
    }
    static int leggo(const QByteArray& memoria, int indirizzo, int nByte)
    {
        int v = 0;
        for (int i = 0; i < nByte; ++i)
            v = (v << 8) | quint8(memoria[indirizzo + i]);
        return v;
    }

    // A two-byte value as the unit holds it, working (RAM) and stored (EEPROM).
    struct ValoreUnita {
        int ram, ee, lavoro, salvato;
    };
    void metto(const std::vector<ValoreUnita>& valori)
    {
        for (const ValoreUnita& v : valori) {
            metto(unit.liveMemory, v.ram, 2, v.lavoro);
            metto(unit.eeprom, v.ee, 2, v.salvato);
        }
    }
    // Untouched values go back as they came: after applying the boxes (F1) the unit works with
    // each working value, after applying the stored values (F2) with each stored one.
    void ApplicoInvariati(const std::vector<ValoreUnita>& valori)
    {
        finestra->Form_KeyDown(Qt::Key_F1, Qt::NoModifier);
        ASSERT_TRUE(fine());
        for (const ValoreUnita& v : valori)
            EXPECT_EQ(leggo(unit.liveMemory, v.ram, 2), v.lavoro) << "address " << v.ram;
        finestra->Form_KeyDown(Qt::Key_F2, Qt::NoModifier);
        ASSERT_TRUE(fine());
        for (const ValoreUnita& v : valori)
            EXPECT_EQ(leggo(unit.liveMemory, v.ram, 2), v.salvato) << "address " << v.ram;
    }

    void limiti(int record, double min, double max)
    {
        memoria.Record(record).LimiteMin = min;
        memoria.Record(record).LimiteMax = max;
    }

    // Opens the window on a page and lets the opening read run to its end.
    void apro(int pagina, Edizione edizione = {})
    {
        edizione_ = edizione;
        // One window at a time, as the program opens it: the old one gives its link cases back first.
        finestra.reset();
        finestra = std::make_unique<MessaP>(
            ServiziMessaP{settings, link, messaggi, memoria, tarature, edizione_, risoluzione, [] { return quint8(1); },
                          [this] { return giri; }},
            pagina);
        finestra->Form_Load();
        ASSERT_TRUE(runUntil([this] { return link.OperazioneInCorso == -1; }));
    }

    // The frames the unit received from index `da` on, without STX and ETX.
    QStringList ricevute(int da = 0) const
    {
        QStringList l;
        for (int i = da; i < unit.received().size(); ++i)
            l << QString::fromLatin1(unit.received()[i]);
        return l;
    }

    // Waits for the operation running to end.
    bool fine() { return runUntil([this] { return link.OperazioneInCorso == -1; }); }

    template <class T = QWidget>
    T* w(const QString& nome) const
    {
        T* t = finestra->findChild<T*>(nome);
        EXPECT_TRUE(t) << nome.toStdString();
        return t;
    }
    QString testo(const QString& nome) const
    {
        if (auto* l = finestra->findChild<QLabel*>(nome))
            return l->text();
        if (auto* e = finestra->findChild<QLineEdit*>(nome))
            return e->text();
        ADD_FAILURE() << "no control " << nome.toStdString();
        return {};
    }
    // Types a value into a box and leaves it, as the installer does.
    void scrivo(const QString& nome, const QString& valore)
    {
        auto* box = w<CasellaValore>(nome);
        box->Entro();
        box->setText(valore);
        box->Lascio();
    }
    // Puts `incollato` over a box's whole text as the box's own paste does, around the filter
    // that the installer's keys and menu go through, and leaves the box: what reaches a box
    // another way than typing must still be refused by the page's check.
    static void incollo(CasellaValore* box, const QString& incollato)
    {
        box->Entro();
        box->selectAll();
        QApplication::clipboard()->setText(incollato);
        box->paste();
        box->Lascio();
    }
    // Runs a write of the page (`invio`) that its check must refuse: the page's own message
    // (key `chiave` of the window's section) and nothing sent to the unit.
    template <class Invio>
    void rifiutoSenzaInvio(Invio invio, const QString& chiave)
    {
        const int prima = int(unit.received().size());
        invio();
        settle(30);
        EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", chiave));
        EXPECT_TRUE(ricevute(prima).isEmpty()) << ricevute(prima).join(u' ').toStdString();
    }

    MemoriaCentralina memoria;
    TabellaTarature tarature;
    BaseMapCells celle;
    InputResolution risoluzione;
    MessageBox messaggi;
    QStringList domande;
    std::deque<int> risposte;
    Edizione edizione_;
    QString giri;  // the engine speed of the latest live sample, as shown
    std::unique_ptr<MessaP> finestra;
};

} // namespace torvex::test
