#pragma once
// The lambda zone charts of the lambda page: B_Lam (working values, editable boxes, the
// idle and full-load zones drawn over the grid) and B_LamDef (stored values as labels).
// An 8 x 5 grid of rpm zones by load zones, drawn at one pixel per 15 twips.
#include "tuning/ZoneLambda.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace torvex {

class GraficoLambda : public QWidget {
    Q_OBJECT
public:
    // lavoro: the working chart (zone boxes) or the stored one.
    GraficoLambda(bool lavoro, QWidget* parent = nullptr);

    // Places a cell control (cell i = 5 * rpm zone + load zone; the lower threshold above
    // the upper one), an rpm limit k (under the border of rpm zones k and k+1) or a load
    // limit k (beside the border of load zones k and k+1), and the two axis captions.
    void Cella(int i, QWidget* inferiore, QWidget* superiore);
    void LimiteGiri(int k, QWidget* box);
    void LimiteCarico(int k, QWidget* box);
    void Assi(QLabel* carico, QLabel* giri);

    // The zone boxes ZonaMin, ZonadPC, ZonaPC (working chart only), with their tool tips.
    void Zone(const ZoneGrafico& zone, const QString& suggerimentoMinimo, const QString& suggerimentoPC);
    QWidget* ZonaMin() const { return zone_.value(0); }
    QWidget* ZonadPC() const { return zone_.value(1); }
    QWidget* ZonaPC() const { return zone_.value(2); }

    static int Px(int twips) { return twips / grafico::TwipPerPixel; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QList<QWidget*> zone_;
};

} // namespace torvex
