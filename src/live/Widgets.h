#pragma once
// Small widgets of the graph window: a view of a PictureSurface, a round lamp and a
// clickable label.
#include "live/PictureSurface.h"

#include <QLabel>
#include <QWidget>

#include <utility>
#include <vector>

namespace torvex {

// Shows a PictureSurface: its image, then its grid and axis lines on top.
class PictureWidget : public QWidget {
    Q_OBJECT
public:
    PictureWidget(PictureSurface& surface, QWidget* parent = nullptr);
    // Repaints what changed in the picture since the last call: a live chart adds one short
    // segment a tick, and repainting the whole chart for it cost most of the tick.
    void Aggiorno();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The grid and axis lines, drawn once into a transparent layer whenever the whole picture
    // changes: dotted lines across the chart cost more to draw than all else in a tick, and
    // a tick repaints only the little its new segment covers.
    void PreparoLinee();

    PictureSurface& surface_;
    quint64 revisione_ = ~quint64(0);
    QImage linee_;
    bool lineeDaRifare_ = true;
    // The lines the layer was drawn from: a whole change of the picture redraws the layer
    // only when they differ (an axis rescale changes the picture, not its grid).
    std::vector<LineControl> lineeDisegnate_;
};

// A lamp's picture, drawn once for its colours and size and then only copied: a lamp blinks
// several times a second, and an antialiased shape costs far more to draw than to copy.
class ImmagineLampada {
public:
    const QImage& Immagine(QSize dimensione, qreal scala, const QColor& riempimento, const QColor& bordo, qreal margine,
                           bool rotonda);

private:
    // One picture per fill colour (a lamp takes a few colours in turn), all of one shape.
    std::vector<std::pair<QRgb, QImage>> immagini_;
    QSize pixel_;
    qreal scala_ = 0;
    QColor bordo_;
    qreal margine_ = -1;
    bool rotonda_ = true;
};

// A lamp (a filled shape) whose fill colour can be read back.
class LampWidget : public QWidget {
    Q_OBJECT
public:
    explicit LampWidget(QWidget* parent = nullptr, bool rotonda = true);
    void setFillColor(const QColor& colore);
    QColor fillColor() const { return colore_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colore_ = Qt::white;
    bool rotonda_;
    ImmagineLampada immagine_;
};

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace torvex
