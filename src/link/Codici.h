#pragma once
// Every pending-operation code of the program, once. OperazioneInCorso holds one of these
// (or -1); a module registers its continuations only for codes of this table, so two
// modules can never claim the same number by accident. An operation of several phases
// has one code per phase; each is named after its operation, with the phase added.
#include <string_view>

namespace torvex {

namespace Codice {
inline constexpr int ProseguoAcquisizione = 50;
inline constexpr int LetturaVisoreEEPROM = 70;            // external EEPROM ("L")
inline constexpr int LetturaVisoreEEPROMInterna = 71;     // then the internal one ("O")
inline constexpr int ScritturaCellaEsterna = 72;          // "I"
inline constexpr int ScritturaCellaInterna = 73;          // "S"
inline constexpr int ScritturaCellaRAM = 76;              // "W", live memory
inline constexpr int CancelloStorico = 79;
inline constexpr int LetturaIniziale = 80;                // identification, then "L"
inline constexpr int LetturaPaginaMessaP = 81;
inline constexpr int AvvioTaratura = 82;
inline constexpr int TaraturaLambda = 83;
inline constexpr int LetturaStorico = 84;
inline constexpr int LetturaImpostazioni = 85;
inline constexpr int ProgrammazioneEEPROMData = 86;       // last phase: the date
inline constexpr int MappaBaseCilindrata = 87;
inline constexpr int ArchivioEEPROMInterna = 88;          // second region ("O")
inline constexpr int LetturaInizialeInterna = 89;         // second region ("O")
inline constexpr int LetturaAnomalie = 90;
inline constexpr int CancelloAnomalie = 91;
inline constexpr int AzzeramentoEEPROMInterna = 92;
inline constexpr int ProgrammazioneEEPROMInterna = 93;
inline constexpr int AzzeramentoEEPROMMarcatore = 94;
inline constexpr int ArchivioEEPROM = 95;                 // first region ("L")
inline constexpr int ProgrammazioneEEPROM = 96;           // first phase: external EEPROM
inline constexpr int AzzeramentoEEPROM = 97;              // first phase: external EEPROM
inline constexpr int ProgrammazioneEEPROMMarcatore = 98;
inline constexpr int PrimaAcquisizione = 99;
inline constexpr int ApplicaMessaP = 100;                 // the edited values (button 0)
inline constexpr int ApplicaMessaPIniziali = 101;         // the stored values (button 1)
inline constexpr int MemorizzoMessaP = 110;
inline constexpr int ApplicaImposta = 115;                // the edited values (button 0)
inline constexpr int ApplicaImpostaIniziali = 116;        // the stored values (button 1)
inline constexpr int MemorizzoImposta = 119;
inline constexpr int RipristinoMessaP = 120;
inline constexpr int LetturaTPS = 121;
inline constexpr int LetturaIdentificativo = 130;
inline constexpr int ScritturaIdentificativo = 131;
inline constexpr int MemorizzoMappaBase = 161;
inline constexpr int LetturaMappaBase = 164;
inline constexpr int RiletturaReset = 167;
inline constexpr int AvvioAcqMappaBase = 170;
inline constexpr int FineAcqMappaBase = 171;
inline constexpr int UscitaAcqMappaBase = 172;
inline constexpr int AnnulloAcqMappaBase = 173;
inline constexpr int ConfermaTaraturaMAP = 200;           // acquisition mode 1
inline constexpr int ConfermaTaraturaTPS = 201;           // acquisition mode 2
inline constexpr int ConfermaTaraturaLambda = 202;        // acquisition mode 3
inline constexpr int ScritturaTaraturaMAP = 204;
inline constexpr int ConfermaTaratura = 205;              // first page of the run
inline constexpr int LetturaTaratureAutoTar = 280;
inline constexpr int ProgrammazioneFirmware = 300;
inline constexpr int AccettoTaratura = 310;
} // namespace Codice

// A code and the operation it belongs to (the name shared by all its phases).
struct VoceCodice {
    int codice;
    std::string_view operazione;
};

inline constexpr VoceCodice TabellaCodici[] = {
    {Codice::ProseguoAcquisizione, "ProseguoAcquisizione"},
    {Codice::LetturaVisoreEEPROM, "LetturaVisoreEEPROM"},
    {Codice::LetturaVisoreEEPROMInterna, "LetturaVisoreEEPROM"},
    {Codice::ScritturaCellaEsterna, "ScritturaCella"},
    {Codice::ScritturaCellaInterna, "ScritturaCella"},
    {Codice::ScritturaCellaRAM, "ScritturaCella"},
    {Codice::CancelloStorico, "CancelloStorico"},
    {Codice::LetturaIniziale, "LetturaIniziale"},
    {Codice::LetturaPaginaMessaP, "LetturaPaginaMessaP"},
    {Codice::AvvioTaratura, "AvvioTaratura"},
    {Codice::TaraturaLambda, "TaraturaLambda"},
    {Codice::LetturaStorico, "LetturaStorico"},
    {Codice::LetturaImpostazioni, "LetturaImpostazioni"},
    {Codice::ProgrammazioneEEPROMData, "ProgrammazioneEEPROM"},
    {Codice::MappaBaseCilindrata, "MappaBaseCilindrata"},
    {Codice::ArchivioEEPROMInterna, "ArchivioEEPROM"},
    {Codice::LetturaInizialeInterna, "LetturaIniziale"},
    {Codice::LetturaAnomalie, "LetturaAnomalie"},
    {Codice::CancelloAnomalie, "CancelloAnomalie"},
    {Codice::AzzeramentoEEPROMInterna, "AzzeramentoEEPROM"},
    {Codice::ProgrammazioneEEPROMInterna, "ProgrammazioneEEPROM"},
    {Codice::AzzeramentoEEPROMMarcatore, "AzzeramentoEEPROM"},
    {Codice::ArchivioEEPROM, "ArchivioEEPROM"},
    {Codice::ProgrammazioneEEPROM, "ProgrammazioneEEPROM"},
    {Codice::AzzeramentoEEPROM, "AzzeramentoEEPROM"},
    {Codice::ProgrammazioneEEPROMMarcatore, "ProgrammazioneEEPROM"},
    {Codice::PrimaAcquisizione, "PrimaAcquisizione"},
    {Codice::ApplicaMessaP, "ApplicaMessaP"},
    {Codice::ApplicaMessaPIniziali, "ApplicaMessaP"},
    {Codice::MemorizzoMessaP, "MemorizzoMessaP"},
    {Codice::ApplicaImposta, "ApplicaImposta"},
    {Codice::ApplicaImpostaIniziali, "ApplicaImposta"},
    {Codice::MemorizzoImposta, "MemorizzoImposta"},
    {Codice::RipristinoMessaP, "RipristinoMessaP"},
    {Codice::LetturaTPS, "LetturaTPS"},
    {Codice::LetturaIdentificativo, "LetturaIdentificativo"},
    {Codice::ScritturaIdentificativo, "ScritturaIdentificativo"},
    {Codice::MemorizzoMappaBase, "MemorizzoMappaBase"},
    {Codice::LetturaMappaBase, "LetturaMappaBase"},
    {Codice::RiletturaReset, "RiletturaReset"},
    {Codice::AvvioAcqMappaBase, "AvvioAcqMappaBase"},
    {Codice::FineAcqMappaBase, "FineAcqMappaBase"},
    {Codice::UscitaAcqMappaBase, "UscitaAcqMappaBase"},
    {Codice::AnnulloAcqMappaBase, "AnnulloAcqMappaBase"},
    {Codice::ConfermaTaraturaMAP, "ConfermaTaratura"},
    {Codice::ConfermaTaraturaTPS, "ConfermaTaratura"},
    {Codice::ConfermaTaraturaLambda, "ConfermaTaratura"},
    {Codice::ScritturaTaraturaMAP, "ScritturaTaraturaMAP"},
    {Codice::ConfermaTaratura, "ConfermaTaratura"},
    {Codice::LetturaTaratureAutoTar, "LetturaTaratureAutoTar"},
    {Codice::ProgrammazioneFirmware, "ProgrammazioneFirmware"},
    {Codice::AccettoTaratura, "AccettoTaratura"},
};

// The table's entry of a code; nullptr for a code that is not in it (-1 included).
constexpr const VoceCodice* CercoCodice(int codice)
{
    for (const VoceCodice& voce : TabellaCodici)
        if (voce.codice == codice)
            return &voce;
    return nullptr;
}

namespace detail {
constexpr bool CodiciDistinti()
{
    for (const VoceCodice& a : TabellaCodici) {
        int volte = 0;
        for (const VoceCodice& b : TabellaCodici)
            volte += a.codice == b.codice;
        if (volte != 1 || a.codice < 0)
            return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::CodiciDistinti(), "a pending-operation code is listed twice");

} // namespace torvex
