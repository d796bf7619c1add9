// The installation-settings groups: the value read from the unit into Dato(1) and Dato(2),
// the page's fixed reference text into Dato(0), and the accepted range.
#include "model/DecodificaComune.h"

#include "model/Conversioni.h"
#include "model/LimitiSoglie.h"

namespace torvex::decodifica {

namespace {

// The decoding rule for one record: the conversion applied to its raw value, the range handed to
// Limiti, and the text written into Dato(0). Entry i of a rule array applies to record i of its
// group.
struct Regola {
    Conversione conversione;
    double minimo;
    double massimo;
    const char* riferimento; // Dato(0)
};

// Used by groups whose values all show as whole numbers. Passing a null format instead keeps each
// record's own Formato.
const QString FormatoIntero = QStringLiteral("#0");

// Overwrites Dato(0) with the fixed reference text whatever it held before.
void Riferimento(Parametro& p, const char* testo)
{
    p.Dato[0] = TestoFisso(QString::fromLatin1(testo));
}

// One pass over the group with its own conversion per record, then limits and reference texts.
template <std::size_t N>
void Gruppo(const Contesto& c, Parametro (&gruppo)[N], const Regola (&regole)[N],
            const QString* formato)
{
    for (std::size_t i = 0; i < N; ++i) {
        Parametro& p = gruppo[i];
        // A null formato (EmuLambda passes one) keeps each record's own Formato.
        ValoreImpostazione(p, c.Converto(regole[i].conversione, c.Grezzo(p)),
                           formato ? *formato : p.Formato);
    }
    for (std::size_t i = 0; i < N; ++i) {
        Limiti(gruppo[i], regole[i].minimo, regole[i].massimo);
        Riferimento(gruppo[i], regole[i].riferimento);
    }
}

void Commutazione(const Contesto& c)
{
    using enum Conversione;
    // Gruppo deduces N from both this array and the group, so a size that does not match
    // c.Memoria.Commutazione does not compile.
    static const Regola regole[12] = {
        {Flag, 0, 1, "1"},          {Riscala8Bit, 0, 1023, "150"}, {Nessuna, 1500, 3000, "2000"},
        {Nessuna, 1, 240, "40"},    {Dimezzo, 0, 65535, "20"},     {Dimezzo, 0, 65535, "1"},
        {Dimezzo, 1, 65535, "20"},  {Scala1024, 0, 30, "8"},       {Scala1024, 0, 30, "5"},
        {Nessuna, 1000, 5000, "5000"},
        {Frequenza, limiti::VelocitaControllo.minimo, limiti::VelocitaControllo.massimo, "120"},
        {Flag, 0, 1, "1"},
    };
    Gruppo(c, c.Memoria.Commutazione, regole, &FormatoIntero);
}

// The tank thresholds must rise in the order of indices 0, 2, 3, 4, 5, 1, 6: each is bounded
// by its neighbours' values as just decoded.
void Serbatoio(const Contesto& c)
{
    // The first loop writes every value before any range is set, so each bound read below is
    // already the new value.
    Parametro (&s)[7] = c.Memoria.Serbatoio;
    for (Parametro& p : s)
        ValoreImpostazione(p, c.Grezzo(p), p.Formato);

    // Following ordine from k = 0 to 6 goes from the lowest threshold to the highest. For example,
    // at k = 3 the record s[4] is bounded by s[3] and s[5], while the two ends use 0 and 1023 as
    // their outer bounds.
    static constexpr int ordine[7] = {0, 2, 3, 4, 5, 1, 6};
    // Indexed by record, not by ordine. Read in ordine order the texts rise: 125, 143, 230, 318,
    // 405, 500, 528.
    static const char* const riferimenti[7] = {"125", "500", "143", "230", "318", "405", "528"};
    for (int k = 0; k < 7; ++k) {
        Parametro& p = s[ordine[k]];
        const double minimo = k == 0 ? 0 : Numero(s[ordine[k - 1]], 1);
        const double massimo = k == 6 ? 1023 : Numero(s[ordine[k + 1]], 1);
        Limiti(p, minimo, massimo);
    }
    for (int i = 0; i < 7; ++i)
        Riferimento(s[i], riferimenti[i]);
}

void EmuLambda(const Contesto& c)
{
    using enum Conversione;
    static const Regola regole[13] = {
        {FlagFF, 0, 1, "0"},        {Nessuna, 0, 32767, "225"}, {Nessuna, 0, 32767, "265"},
        {Nessuna, 0, 32767, "112"}, {Nessuna, 0, 32767, "133"}, {Nessuna, 0, 32767, "112"},
        {Nessuna, 0, 32767, "133"}, {Nessuna, 0, 32767, "112"}, {Nessuna, 0, 32767, "133"},
        {Nessuna, 0, 32767, "112"}, {Nessuna, 0, 32767, "133"}, {Nessuna, 0, 32767, "112"},
        {Nessuna, 0, 32767, "133"},
    };
    // nullptr keeps each record's own Formato, so the thirteen values show as their records
    // define.
    Gruppo(c, c.Memoria.EmuLambda, regole, nullptr);
}

void MappaBase(const Contesto& c)
{
    static const Regola regole[2] = {
        {Conversione::Flag, 0, 1, "1"},
        {Conversione::Nessuna, 500, 6200, "2000"},
    };
    Gruppo(c, c.Memoria.MappaBase, regole, &FormatoIntero);
}

void Inibiz(const Contesto& c)
{
    static const Regola regole[2] = {
        {Conversione::Dimezzo, 0, 65535, "2"},
        {Conversione::Dimezzo, 0, 65535, "3"},
    };
    Gruppo(c, c.Memoria.Inibiz, regole, &FormatoIntero);
}

void Anomalie(const Contesto& c)
{
    using enum Conversione;
    static const Regola regole[5] = {
        {FlagFF, 0, 1, "1"},          {Nessuna, 2000, 6000, "4500"}, {Pressione, 1000, 3500, "2000"},
        {Dimezzo, 0, 32767, "120"},   {Diviso40, 5, 1620, "60"},
    };
    Gruppo(c, c.Memoria.Anomalie, regole, &FormatoIntero);
}

void Led(const Contesto& c)
{
    static const Regola regole[1] = {{Conversione::Flag, 0, 1, "1"}};
    Gruppo(c, c.Memoria.Led, regole, &FormatoIntero);
}

} // namespace

// Runs each installation-settings group once; each helper reads and writes only its own group of
// c.Memoria.
void DecodificoImpostazioni(Contesto& c)
{
    Commutazione(c);
    Serbatoio(c);
    EmuLambda(c);
    MappaBase(c);
    Inibiz(c);
    Anomalie(c);
    Led(c);
}

} // namespace torvex::decodifica
