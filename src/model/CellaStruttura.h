#pragma once
// Internal to the model: giving a record or calibration entry its cell.
#include <QString>
#include <QtGlobal>

namespace torvex::detail {

// A working-memory address of "none": the record keeps the one it holds.
inline constexpr int NessunaRAM = -1;

template <class Voce>
void ImpostoCella(Voce& v, int indirizzo, int ram, int bytes)
{
    v.Indirizzo = static_cast<qint16>(indirizzo);
    if (ram != NessunaRAM)
        v.IndirizzoRAM = static_cast<qint16>(ram);
    v.NByte = static_cast<quint8>(bytes);
    v.Formato = QStringLiteral("#0");
}

} // namespace torvex::detail
