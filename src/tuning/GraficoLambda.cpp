#include "tuning/GraficoLambda.h"

#include <QLabel>
#include <QPainter>

namespace torvex {

namespace {

const QColor ColoreSfondo(192, 192, 192);
const QColor ColoreGriglia(0, 0, 192);

// The chart's grid lines, drawn in the coordinates of a widget whose top-left corner lies
// at `origine` (twips) on the chart: the chart itself and each zone box, which covers the
// chart's lines and so carries its own copy of them.
void Griglia(QPainter& p, QPoint origine)
{
    p.setPen(ColoreGriglia);
    using namespace grafico;
    for (int k = 0; k <= 5; ++k) {
        const int y = GraficoLambda::Px(Alto + Riga * k - origine.y());
        p.drawLine(GraficoLambda::Px(Sinistra - origine.x()), y, GraficoLambda::Px(Destra - origine.x()), y);
    }
    for (int k = 0; k <= 8; ++k) {
        const int x = GraficoLambda::Px(Sinistra + Colonna * k - origine.x());
        p.drawLine(x, GraficoLambda::Px(Alto - origine.y()), x, GraficoLambda::Px(Basso - origine.y()));
    }
}

class ZonaBox : public QWidget {
public:
    ZonaBox(const QString& nome, QColor colore, QWidget* parent)
        : QWidget(parent)
        , colore_(colore)
    {
        setObjectName(nome);
    }
    QRect twips;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), colore_);
        Griglia(p, twips.topLeft());
    }

private:
    QColor colore_;
};

} // namespace

GraficoLambda::GraficoLambda(bool lavoro, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(lavoro ? QStringLiteral("B_Lam") : QStringLiteral("B_LamDef"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColoreSfondo);
    // The axis captions on the grey chart: the desktop's text colour is light on a dark theme.
    // Disabled, they keep the palette's dimmed text.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFixedSize(Px(grafico::Destra + 240), Px(grafico::Basso + 720));
    if (lavoro) {
        zone_ = {new ZonaBox(QStringLiteral("ZonaMin"), QColor(0, 255, 0), this),
                 new ZonaBox(QStringLiteral("ZonadPC"), QColor(255, 128, 128), this),
                 new ZonaBox(QStringLiteral("ZonaPC"), QColor(255, 0, 0), this)};
        for (QWidget* z : zone_)
            z->hide();
    }
}

void GraficoLambda::Cella(int i, QWidget* inferiore, QWidget* superiore)
{
    const int c = i / 5;
    const int r = i % 5;
    const int x = Px(grafico::Sinistra + grafico::Colonna * c);
    const int y = Px(grafico::Basso - grafico::Riga * (r + 1));
    const int w = Px(grafico::Colonna) - 16;
    const int h = (Px(grafico::Riga) - 8) / 2;
    inferiore->setParent(this);
    superiore->setParent(this);
    inferiore->setGeometry(x + 8, y + 3, w, h);
    superiore->setGeometry(x + 8, y + 5 + h, w, h);
}

void GraficoLambda::LimiteGiri(int k, QWidget* box)
{
    box->setParent(this);
    const int w = Px(grafico::Colonna) - 8;
    box->setGeometry(Px(2160 + grafico::Colonna * k) - w / 2, Px(grafico::Basso) + 4, w, 22);
}

void GraficoLambda::LimiteCarico(int k, QWidget* box)
{
    box->setParent(this);
    box->setGeometry(2, Px(3600 - grafico::Riga * k) - 11, Px(grafico::Sinistra) - 6, 22);
}

void GraficoLambda::Assi(QLabel* carico, QLabel* giri)
{
    carico->setParent(this);
    giri->setParent(this);
    carico->setGeometry(2, 0, Px(grafico::Sinistra) * 3, Px(grafico::Alto));
    giri->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    giri->setGeometry(width() - Px(grafico::Colonna) * 4, height() - 19, Px(grafico::Colonna) * 4 - 4, 18);
}

void GraficoLambda::Zone(const ZoneGrafico& zone, const QString& suggerimentoMinimo, const QString& suggerimentoPC)
{
    const QRect rettangoli[3] = {zone.minimo, zone.uscitaPC, zone.entrataPC};
    const QString suggerimenti[3] = {suggerimentoMinimo, suggerimentoPC, suggerimentoPC};
    // Front to back: cells and limits, ZonaPC, ZonadPC, ZonaMin, the chart's grid.
    for (int k = 2; k >= 0; --k) {
        auto* z = static_cast<ZonaBox*>(zone_[k]);
        z->twips = rettangoli[k];
        z->setGeometry(Px(rettangoli[k].x()), Px(rettangoli[k].y()), Px(rettangoli[k].width()),
                       Px(rettangoli[k].height()));
        z->setToolTip(suggerimenti[k]);
        z->show();
        z->lower();
    }
}

void GraficoLambda::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Griglia(p, QPoint(0, 0));
}

} // namespace torvex
