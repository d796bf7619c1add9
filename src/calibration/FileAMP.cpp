#include "calibration/FileAMP.h"

#include "calibration/MappaAcquisita.h"
#include "core/FileNames.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "link/Link.h"
#include "model/Memoria.h"

#include <QFile>
#include <QRegularExpression>

#include <map>
#include <set>

namespace torvex {

void ScrivoFileAMP(const QString& cartella, const QString& nome, const QString& riga, bool nuovo)
{
    // Spelt as on disk: a resume file brought over in other letter cases, read back as such,
    // must go on growing rather than a second one start beside it.
    QFile f(PercorsoSulDisco(cartella + u'/' + nome + QLatin1String(EstensioneRipresa)));
    // Unbuffered, so a line the disk refused is not written later by the close behind the
    // taking back below.
    const QIODevice::OpenMode modo =
        QIODevice::WriteOnly | QIODevice::Unbuffered | (nuovo ? QIODevice::Truncate : QIODevice::Append);
    const QByteArray testo = riga.toLatin1() + "\r\n";
    if (!f.open(modo))
        throw ErroreEsecuzione("acquisition file not written: " + f.fileName().toStdString());
    // A line the disk takes only in part (full, or a stick pulled out) is taken back: the next
    // line would be joined to its remains, and the whole file refused when an interrupted
    // installation is resumed from it.
    const qint64 prima = f.size();
    if (f.write(testo) != testo.size()) {
        f.resize(prima);
        throw ErroreEsecuzione("acquisition file not written: " + f.fileName().toStdString());
    }
}

DestinazioniAMP CopieAMP::Destinazioni()
{
    return {Tarature, Celle, Memoria, Punti, [this](int r, int p) { PropagoCorrezione(Celle.MappaReset, r, p); }};
}

void CopieAMP::Applico(TabellaTarature& tarature, BaseMapCells& celle, MemoriaCentralina& memoria,
                       std::array<PuntoAcquisizione, 7>& punti) const
{
    tarature = Tarature;
    celle = Celle;
    memoria = Memoria;
    punti = Punti;
}

namespace {

// A value of the vocabulary: where it goes, and the range it may take there. Every value
// reaches the unit as a field of its bytes; one outside them would go as its low bytes, a
// different value from the one the file shows.
struct Scrittura {
    std::function<void(double)> scrivo;
    qint64 minimo = 0;
    qint64 massimo = 0xFFFF;
};

// The largest value a field of n bytes holds; 2 when the entry does not say (the widest field).
qint64 MassimoCampo(int nByte)
{
    return (qint64(1) << (8 * (nByte > 0 ? nByte : 2))) - 1;
}

// v rounds as the frames round it to a whole number in [minimo, massimo]; never for a number
// beyond any field (nor infinity), whose rounding would saturate.
bool NelCampo(double v, qint64 minimo, qint64 massimo)
{
    if (!(v >= double(minimo) - 1 && v <= double(massimo) + 1))
        return false;
    const qint64 intero = toInteger(v);
    return intero >= minimo && intero <= massimo;
}

std::map<QString, Scrittura> vocabolario(DestinazioniAMP& d)
{
    std::map<QString, Scrittura> v;
    TabellaTarature& t = d.Tarature;
    // -1 is an entry's "not acquired", which the unit stores as all bits set.
    auto voce = [&v](const QString& chiave, Taratura& e) {
        v[chiave] = {[&e](double x) { e.Dato = x; }, -1, MassimoCampo(e.NByte)};
    };
    auto serie = [&voce](const QString& nome, Taratura* e, int n) {
        for (int i = 0; i < n; ++i)
            voce(QStringLiteral("%1(%2).DATO").arg(nome).arg(i), e[i]);
    };
    voce(QStringLiteral("DIVGIRI_10"), t.DivGiri[0]);
    voce(QStringLiteral("DIVGIRI_1000"), t.DivGiri[1]);
    voce(QStringLiteral("SOGLIAFG.DATO"), t.SogliaFG);
    voce(QStringLiteral("RUOTAFONICA.DATO"), t.RuotaFonica);
    voce(QStringLiteral("P1.DATO"), t.P1);
    serie(QStringLiteral("SONDA_LAMBDA"), t.Sonda_Lambda, 5);
    serie(QStringLiteral("TPS"), t.TPS, 6);
    serie(QStringLiteral("MAP"), t.MAP, 2);
    serie(QStringLiteral("ALTRI_MAP"), t.Altri_MAP, 4);
    serie(QStringLiteral("ALTRI_TPS"), t.Altri_TPS, 3);
    serie(QStringLiteral("ALTRI_LAMBDA"), t.Altri_Lambda, 6);
    for (int i = 0; i < 8; ++i) {
        double& zona = d.Celle.ZoneMAP[i];
        // The load zones and the rpm zones go to the unit in two bytes each.
        v[QStringLiteral("ZONEMAP(%1)").arg(i)] = {[&zona](double x) { zona = x; }, 0, 0xFFFF};
    }
    for (int i = 0; i < 16; ++i) {
        Parametro& p = d.Memoria.RPMZone[i];
        v[QStringLiteral("MEMORIA.RPMZONE(%1).DATO(0)").arg(i)] = {
            [&p](double x) { p.Dato[0] = TestoFisso(QString::number(x, 'g', 15)); }, 0, 0xFFFF};
    }
    return v;
}

// A live-memory write as the writers record it: letter W, address and count in 4 digits,
// exactly two hexadecimal digits a byte.
bool ScritturaBenFormata(const QString& riga)
{
    static const QRegularExpression forma(QStringLiteral(R"(^W(\d{4})(\d{4})([0-9A-Fa-f]*)$)"));
    const auto m = forma.match(riga);
    return m.hasMatch() && m.captured(3).size() == 2 * m.captured(2).toInt() && m.captured(2).toInt() > 0;
}

} // namespace

EsitoLetturaAMP LeggoFileAMP(const QString& percorso, DestinazioniAMP& d)
{
    EsitoLetturaAMP esito;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return esito;
    const std::map<QString, Scrittura> voci = vocabolario(d);
    static const QRegularExpression mappa(QStringLiteral(R"(^MAPPARESET\((\d{1,2})\)\.(ORIGINALE|ACQUISITO)$)"));
    static const QRegularExpression esadecimale(QStringLiteral(R"(^[0-9A-F]{32}$)"));

    int numero = 0;
    std::set<QString> lette;  // keys read, each once
    auto errata = [&] {
        esito.RigaErrata = numero;
        return esito;
    };
    while (!f.atEnd()) {
        QByteArray letta = f.readLine();
        // A file saved again by a text editor may begin with the UTF-8 mark and end its lines
        // in blanks, or the file in the NULs a write cut short by a power loss can leave: none is data.
        if (numero == 0 && letta.startsWith("\xEF\xBB\xBF"))
            letta.remove(0, 3);
        QString riga = QString::fromLatin1(letta);
        ++numero;
        while (riga.endsWith(u'\n') || riga.endsWith(u'\r') || riga.endsWith(u' ') || riga.endsWith(u'\t')
               || riga.endsWith(QChar(0)))
            riga.chop(1);
        if (riga.isEmpty())
            continue;
        const QChar tipo = riga.front();
        if (tipo != u'*' && tipo != u'#' && tipo != u'$') {
            if (!ScritturaBenFormata(riga))
                return errata();
            esito.CodaComandi += STX + riga + ETX;
            continue;
        }
        const QString alta = riga.toUpper();
        const qsizetype p = alta.indexOf(u'=');
        if (p < 0)
            return errata();
        const QString chiave = alta.mid(1, p - 1);
        const QString valore = alta.mid(p + 1);
        if (tipo == u'#') {
            const auto m = mappa.match(chiave);
            const int colonna = m.hasMatch() ? m.captured(1).toInt() : -1;
            if (colonna < 0 || colonna > mappabase::Colonne - 2 || colonna % 2 != 0)
                continue;  // outside the vocabulary
            if (!esadecimale.match(valore).hasMatch())
                return errata();
            const bool originale = m.captured(2) == QLatin1String("ORIGINALE");
            for (int j = 0; j < 2; ++j) {
                for (int r = 0; r < 8; ++r) {
                    CellaMappa& c = d.Celle.MappaReset[r][colonna + j];
                    (originale ? c.Originale : c.Acquisito) = ConvertoHex(valore.mid(16 * j + 2 * r, 2));
                }
            }
            ++esito.Conteggio;
            lette.insert(QStringLiteral("MAPPARESET(%1).").arg(colonna) + m.captured(2));
            continue;
        }
        if (!isNumber(valore))
            return errata();
        const double v = ConvertoNumero(valore);
        if (tipo == u'$') {
            const QStringList rc = chiave.split(u',');
            if (rc.size() != 2 || !isNumber(rc[0]) || !isNumber(rc[1]))
                return errata();
            const qint64 r = toInteger(ConvertoNumero(rc[0]));
            const qint64 c = toInteger(ConvertoNumero(rc[1]));
            // An acquired cell is one byte of the unit's base map.
            if (r < 0 || r > 7 || c < 0 || c > 6 || !NelCampo(v, 0, 0xFF))
                return errata();
            d.Celle.MappaReset[r][2 * c + 1].Acquisito = qint32(toInteger(v));
            if (d.PropagoCorrezione)
                d.PropagoCorrezione(int(r), int(c));
            d.Punti[size_t(c)].Valore = int(toInteger(v));
            d.Punti[size_t(c)].Stato = 2;
            continue;
        }
        const auto voce = voci.find(chiave);
        if (voce == voci.end())
            continue;
        if (!NelCampo(v, voce->second.minimo, voce->second.massimo))
            return errata();
        voce->second.scrivo(v);
        ++esito.Conteggio;
        lette.insert(chiave);
    }
    // The base-map lines: the two columns of each even column, as originals and as acquired.
    constexpr size_t RigheMappa = 2 * (mappabase::Colonne / 2);
    esito.Voci = int(lette.size());
    esito.Completa = lette.size() == voci.size() + RigheMappa;
    esito.Riuscita = true;
    return esito;
}

} // namespace torvex
