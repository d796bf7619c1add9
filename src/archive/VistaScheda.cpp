/*
 * A read-only group box that shows one vehicle card: a caption and a framed value label per card
 * field, and a label for the unit kind below them. The constructor builds one row per entry of
 * Campi, in the array's order, keeping each value label in valori_ at its field index. Mostro
 * fills those labels from a SchedaVeicolo and Pulisco empties them.
 */
#include "archive/VistaScheda.h"

#include "archive/ArchiveDb.h"
#include "core/Helpers.h"
#include "core/ProgramSettings.h"

#include <QGridLayout>
#include <QLabel>

namespace torvex {

namespace {
// Field index, and the key of its caption in section "MEMORF".
constexpr std::array<std::pair<int, const char*>, 8> Campi{{{0, "LABSCHEDA.0"},
                                                           {1, "LABSCHEDA.1"},
                                                           {2, "LABSCHEDA.2"},
                                                           {3, "LABSCHEDA.3"},
                                                           {4, "LABSCHEDA.4"},
                                                           {5, "LABSCHEDA.5"},
                                                           {8, "LABSCHEDA.7"},
                                                           {7, "LABSCHEDA.6"}}};
} // namespace

// Rows follow Campi's order, so field 8 (FILE) sits above field 7 (NOTE), while each label keeps
// its field index in its object name.
VistaScheda::VistaScheda(const ProgramSettings& settings, const QString& didascalia, QWidget* parent)
    : QGroupBox(didascalia, parent)
{
    setObjectName(QStringLiteral("Scheda"));
    auto* griglia = new QGridLayout(this);
    int riga = 0;
    // Field 6 has no entry, so valori_[6] stays null.
    for (const auto& [i, chiave] : Campi) {
        auto* etichetta = new QLabel(settings.LeggoTesto(QStringLiteral("MEMORF"), QString::fromLatin1(chiave)), this);
        etichetta->setObjectName(QStringLiteral("LabScheda_%1").arg(i));
        auto* valore = new QLabel(this);
        valore->setObjectName(QStringLiteral("Inf_Scheda_%1").arg(i));
        valore->setFrameShape(QFrame::StyledPanel);
        valore->setMinimumWidth(200);
        // Only NOTE (field 7) wraps; the other values stay on one line.
        valore->setWordWrap(i == 7);
        // Plain text, so card text containing markup is shown as typed.
        valore->setTextFormat(Qt::PlainText);
        griglia->addWidget(etichetta, riga, 0);
        griglia->addWidget(valore, riga, 1);
        valori_[size_t(i)] = valore;
        ++riga;
    }
    tipoEE_ = new QLabel(this);
    tipoEE_->setObjectName(QStringLiteral("T_E"));
    // The unit-kind label sits in the value column below the last row, without a caption.
    griglia->addWidget(tipoEE_, riga, 1);
}

QLabel* VistaScheda::Inf_Scheda(int indice) const
{
    // Out of range gives null, and so does 6, the slot with no field.
    return indice >= 0 && indice < int(valori_.size()) ? valori_[size_t(indice)] : nullptr;
}

void VistaScheda::Mostro(const SchedaVeicolo& s)
{
    const std::array<std::pair<int, const QString*>, 8> valori{{{0, &s.MARCA},
                                                                {1, &s.MODELLO},
                                                                {2, &s.ANNO},
                                                                {3, &s.SIGLA_MOTORE},
                                                                {4, &s.TIPO_CENTR},
                                                                {5, &s.RIDUTTORE},
                                                                {7, &s.NOTE},
                                                                {8, &s.FILE}}};
    // A null QString is shown as empty text.
    for (const auto& [i, testo] : valori)
        valori_[size_t(i)]->setText(testo->isNull() ? QString() : *testo);
    // A null TIPOEE is passed on as an invalid QVariant rather than an empty string.
    tipoEE_->setText(DescrizioneTipoEE(s.TIPOEE.isNull() ? QVariant() : QVariant(s.TIPOEE)));
}

void VistaScheda::Pulisco()
{
    // The null check skips slot 6, which never holds a label.
    for (QLabel* l : valori_)
        if (l)
            l->clear();
    tipoEE_->clear();
}

} // namespace torvex
