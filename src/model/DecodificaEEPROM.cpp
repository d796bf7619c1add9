/*
 * Decodes the unit's EEPROM image into the model. DecodificoEEPROM reads the internal and external
 * halves from their files and hands the image to DecodificoImmagine. That function rebuilds the
 * parameter table, reads the installation date, identifier and erase state, then runs the
 * calibration, settings and tuning steps on one shared Contesto. Contesto supplies raw cell values
 * and the conversions those steps apply. Any std::exception during decoding leaves the image
 * marked unprogrammed and returns false.
 */
#include "model/DecodificaEEPROM.h"

#include "core/Helpers.h"
#include "model/Conversioni.h"
#include "model/DecodificaComune.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <exception>

namespace torvex {

namespace decodifica {

double Contesto::Valore(int indirizzo, int nByte) const
{
    return ConvertoHex(Immagine.cifre(indirizzo, nByte));
}

double Contesto::CellaPressione(int indirizzo) const
{
    return Converto(Conversione::Pressione, Cella(indirizzo));
}

double Contesto::Converto(Conversione c, double x) const
{
    switch (c) {
    case Conversione::Nessuna:
        return x;
    case Conversione::Flag:
        return x != 0 ? 1 : 0;
    case Conversione::FlagFF:
        return x == 255 ? 1 : 0;
    case Conversione::FlagInverso:
        return x == 0 ? 1 : 0;
    case Conversione::Dimezzo:
        return x / 2;
    case Conversione::Riscala8Bit:
        // With 8-bit inputs, 0..1023 becomes 0..255 rounded, e.g. 512 * 255 / 1023 = 127.62,
        // giving 128.
        return Impostazioni.Risoluzione10Bit ? x : CalcoloProporzione(x, 1023, 255, true);
    case Conversione::Frequenza:
        return ConvertoFrequenza(x);
    case Conversione::Pressione:
        return ConvertoMAP(x, 1, TipoPressione, Tarature);
    case Conversione::Scala1024:
        return ConvertoScala1024(x);
    case Conversione::Diviso40:
        return x / 40;
    case Conversione::Frazione: {
        const double f = x / 255;
        // For example, 300 gives 1.18, which is out of range and becomes -1.
        return (f < 0 || f > 1) ? -1 : f;
    }
    case Conversione::RiscalaLambda: {
        if (Impostazioni.Risoluzione10Bit)
            return x;
        // The probe kind says the probe's full scale: 2 a 0-5 V probe, 1 a 0-1 V one.
        const double tipoSonda = Tarature.Sonda_Lambda[0].DatoSalvato;
        // A kind-1 probe reaching 470 becomes 255, and 235 gives 127.5, which rounds to even as
        // 128. Any other probe kind leaves x unchanged.
        if (tipoSonda == 2)
            x = CalcoloProporzione(x, 1023, 255, true);
        if (tipoSonda == 1)
            x = CalcoloProporzione(x, 470, 255, true);
        return x;
    }
    }
    return x;
}

double Numero(const Parametro& p, int indice)
{
    return ConvertoNumero(p.Dato[indice]);
}

void Limiti(Parametro& p, double minimo, double massimo)
{
    p.LimiteMin = minimo;
    p.LimiteMax = massimo;
}

void ValoreRegolazione(Parametro& p, double x)
{
    // Tuning records use the record's own Formato, while settings records take a pattern from the
    // caller.
    p.Dato[0] = TestoValore(x, p.Formato);
    p.Dato[1] = p.Dato[0];
}

void ValoreImpostazione(Parametro& p, double x, const QString& formato)
{
    p.Dato[1] = TestoValore(x, formato);
    p.Dato[2] = p.Dato[1];
}

} // namespace decodifica

namespace {

constexpr int CellaData = 4074;          // six characters "ddmmyy"
constexpr int CellaIdentificativo = 4016; // seven characters
constexpr int LunghezzaIdentificativo = 7;
constexpr int CellaCifraIdentificativo = 4062;

QChar carattere(const ImmagineEEPROM& immagine, int indirizzo)
{
    return HexInCarattere(immagine.cifre(indirizzo, 1)).front();
}

// An empty text passes, so callers that need content must check emptiness themselves.
bool soloCifre(const QString& testo)
{
    for (const QChar c : testo) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

QString TestoDataInstallazione(const ImmagineEEPROM& immagine)
{
    QString testo;
    // The slashes go before characters 2 and 4, so "010524" becomes "01/05/24".
    for (int i = 0; i < 6; ++i) {
        if (i == 2 || i == 4)
            testo += QLatin1Char('/');
        testo += carattere(immagine, CellaData + i);
    }
    return testo;
}

bool DataValidaCalendario(const QString& testo)
{
    if (testo.size() != 8 || testo[2] != QLatin1Char('/') || testo[5] != QLatin1Char('/'))
        return false;
    const QString giorno = testo.mid(0, 2), mese = testo.mid(3, 2), anno = testo.mid(6, 2);
    if (!soloCifre(giorno) || !soloCifre(mese) || !soloCifre(anno))
        return false;
    const int aa = anno.toInt();
    // A two-digit year below 30 counts as 20xx, otherwise 19xx. So "29/02/24" is valid (2024) and
    // "29/02/23" is not.
    return QDate::isValid(aa < 30 ? 2000 + aa : 1900 + aa, mese.toInt(), giorno.toInt());
}

QString LeggoIdentificativo(const ImmagineEEPROM& immagine)
{
    QString numero;
    for (int i = 0; i < LunghezzaIdentificativo; ++i)
        numero += carattere(immagine, CellaIdentificativo + i);
    // Spaces are removed before the digit check, so padding does not make the identifier missing.
    // Seven digits and the check digit then join as "1234567_8".
    numero = TolgoSpazi(numero);
    const QChar cifra = carattere(immagine, CellaCifraIdentificativo);
    // The identifier becomes a file name: nothing but digits may reach it.
    if (numero.isEmpty() || !soloCifre(numero) || !soloCifre(QString(cifra)))
        return QString::fromLatin1(IdentificativoMancante);
    return numero + QLatin1Char('_') + cifra;
}

bool ImmagineProgrammata(const ImmagineEEPROM& immagine)
{
    // An erase writes FFFF hex at 3072; the second byte is only looked at after the first.
    if (ConvertoHex(immagine.cifre(IndirizzoBloccoInterno, 1)) == 0xFF)
        return false;
    // The image counts as programmed only when neither byte is FF, e.g. 12 FF is not.
    return ConvertoHex(immagine.cifre(IndirizzoBloccoInterno + 1, 1)) != 0xFF;
}

bool DecodificoImmagine(const ImmagineEEPROM& immagine, const ImpostazioniDecodifica& impostazioni,
                        const ModelloDecodifica& modello)
{
    StatoUnita& stato = modello.Stato;
    try {
        // The table is built for type 0, so TipoEEPROM must be set before CreoTabellaParametri
        // reads it.
        stato.TipoEEPROM = 0;
        CreoTabellaParametri(modello.Memoria, modello.Tarature, stato.TipoEEPROM, modello.Celle);

        stato.DataValida = !DataValidaCalendario(TestoDataInstallazione(immagine));
        stato.IdentificativoEEPROM = LeggoIdentificativo(immagine);
        stato.IndirizzoAcqLambda1 = 125;
        stato.IndirizzoAcqLambda0 = 123;
        stato.EEPROMProgrammata = ImmagineProgrammata(immagine);

        // TipoPressione starts at 1. The calibration step runs first because it fills the
        // calibration entries and pressure kind that the later steps' pressure conversion reads.
        decodifica::Contesto contesto{immagine,        impostazioni,   modello.Memoria,
                                      modello.Tarature, modello.Celle, stato};
        decodifica::DecodificoTarature(contesto);
        decodifica::DecodificoImpostazioni(contesto);
        decodifica::DecodificoRegolazioni(contesto);
    } catch (const std::exception&) {
        // Values written before the throw stay in the model; only the programmed flag records the
        // failure.
        stato.EEPROMProgrammata = false;
        return false;
    }
    return true;
}

bool DecodificoEEPROM(const QString& percorsoProgramma, const ImpostazioniDecodifica& impostazioni,
                      const ModelloDecodifica& modello)
{
    const QDir cartella(percorsoProgramma);
    const QString visore = cartella.filePath(QString::fromLatin1(imagefiles::Visore));
    // The file is removed before either half is read, so it is gone even when loading fails.
    if (QFile::exists(visore))
        QFile::remove(visore);

    ImmagineEEPROM immagine;
    if (readImageHalf(cartella.filePath(QString::fromLatin1(imagefiles::Interna)),
                      immagine.BloccoInterno) != ImageStatus::Ok
        || readImageHalf(cartella.filePath(QString::fromLatin1(imagefiles::Esterna)),
                         immagine.BloccoEsterno) != ImageStatus::Ok) {
        // Either half failing to read stops decoding and marks the image unprogrammed; the model
        // is left untouched otherwise.
        modello.Stato.EEPROMProgrammata = false;
        return false;
    }
    return DecodificoImmagine(immagine, impostazioni, modello);
}

} // namespace torvex
