#pragma once
// Small widgets of the graph window: a view of a PictureSurface, a round lamp and a
// clickable label.
#include "live/PictureSurface.h"

#include <QLabel>
#include <QWidget>

namespace torvex {

// Shows a PictureSurface: its image, then its grid and axis lines on top.
class PictureWidget : public QWidget {
    Q_OBJECT
public:
    PictureWidget(const PictureSurface& surface, QWidget* parent = nullptr);
    // Repaints when the picture changed since the last paint.
    void Aggiorno();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PictureSurface& surface_;
    quint64 revisione_ = ~quint64(0);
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
