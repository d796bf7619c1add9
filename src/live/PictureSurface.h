#pragma once
// A picture with a coordinate scale, backed by a persistent image: what the charts draw
// on. The default scale is twips (15 to a pixel); a user scale maps any rectangle of
// values onto the picture (a negative height makes values grow upwards). Drawing stays
// until the picture is wiped. Line controls placed on a picture are kept apart from its
// image, so wiping the image leaves them in place. No widget: a PictureWidget shows it.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace torvex {

inline constexpr int TwipsPerPixel = 15;

// A line control: end points in twips of the picture that holds it.
struct LineControl {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    QColor BorderColor = Qt::black;
    bool Visible = true;
    bool Dotted = false;
    bool operator==(const LineControl&) const = default;
};

class PictureSurface {
public:
    PictureSurface();

    // Place and size in twips, relative to the container. A new size clears the image.
    void ImpostoGeometria(int left, int top, int width, int height);
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    QSize PixelSize() const { return daCreare_ ? pixel_ : image_.size(); }

    QColor BackColor = Qt::white;
    QColor ForeColor = Qt::black;
    QFont Font;

    // Scale: twips of the picture, or a user rectangle.
    void ScalaTwips();
    void ScalaUtente(double left, double top, double width, double height);
    double ScaleLeft() const { return scaleLeft_; }
    double ScaleTop() const { return scaleTop_; }
    double ScaleWidth() const { return scaleWidth_; }
    double ScaleHeight() const { return scaleHeight_; }

    // A point of the current scale in pixels and in twips of the picture. The pixel position
    // is the exact quotient rounded once, so moving a point by a whole number of pixels'
    // worth of scale moves it by exactly those pixels: a chart moved by a scroll matches the
    // same chart drawn anew.
    QPointF InPixel(double x, double y) const;
    QPointF InTwips(double x, double y) const;

    // Fills the image with BackColor; CurrentX and CurrentY to the scale's origin.
    void Cls();
    // Moves the image `pixel` pixels to the left in place; the strip freed at the right is
    // filled with BackColor. The scale is unchanged.
    void Scorro(int pixel);
    void Line(double x1, double y1, double x2, double y2, const QColor& colore);
    void Line(double x1, double y1, double x2, double y2) { Line(x1, y1, x2, y2, ForeColor); }
    void PSet(double x, double y, const QColor& colore);
    void PSet(double x, double y) { PSet(x, y, ForeColor); }
    // Writes text with its top-left corner at CurrentX, CurrentY, in ForeColor.
    void Print(const QString& text);
    double CurrentX = 0;
    double CurrentY = 0;
    // The texts printed since the last Cls, in order (the labels an axis shows).
    std::vector<QString> TestiStampati;
    // Size of a text in units of the current scale.
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;

    const QImage& Image() const { return Immagine(); }
    // The picture shows `picture` stretched over its whole area (earlier drawing is gone).
    void ImpostoPicture(const QImage& picture);
    // The picture shows `picture` at its top-left corner, unscaled, over a BackColor fill.
    void ImpostoPictureFissa(const QImage& picture);

    // Line controls shown over the image: grid lines (0 value divisions, 1 time
    // divisions) and one axis line.
    std::vector<LineControl> Griglia[2];
    LineControl Asse;
    bool ConAsse = false;

    // Grows at every change of the picture, so views know when to repaint.
    quint64 Revisione() const { return revisione_; }
    // The whole picture changed (image, grid or axis lines).
    void Cambiato();
    // Only `pixel` (in image pixels) changed.
    void Cambiato(const QRect& pixel);
    // What changed since a view last took it: the whole picture, or a rectangle of pixels
    // (null when nothing did). Taking it starts a new account.
    struct AreaCambiata {
        bool tutto = false;
        QRect pixel;
    };
    AreaCambiata PrendoAreaCambiata();

    // While one lives, drawing on the surface goes through one painter instead of one per
    // line or text: for passes that draw many segments or labels.
    class Disegno {
    public:
        explicit Disegno(PictureSurface& s);
        ~Disegno();
        Disegno(const Disegno&) = delete;
        Disegno& operator=(const Disegno&) = delete;

    private:
        PictureSurface& s_;
    };

private:
    // The painter of an open Disegno, or a painter for this one call.
    template <typename F>
    void Dipingo(F&& f);
    const QFontMetricsF& Metriche() const;
    // The advance of `text` in pixels, measured once per text and font.
    qreal Avanzamento(const QString& text) const;
    // Lines of an open Disegno wait here, one colour at a time, and go out in one call
    // before anything else is drawn.
    void TraccioLineeInAttesa();

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    double scaleLeft_ = 0, scaleTop_ = 0, scaleWidth_ = 1, scaleHeight_ = 1;
    bool twips_ = true;
    // The image, made on first use (see Immagine).
    QImage& Immagine() const;
    mutable QImage image_;
    QSize pixel_;
    QColor sfondoIniziale_;
    mutable bool daCreare_ = false;
    quint64 revisione_ = 0;
    AreaCambiata area_;
    std::unique_ptr<QPainter> pittore_;
    int disegni_ = 0;
    std::vector<QLineF> lineeInAttesa_;
    QColor coloreInAttesa_;
    mutable std::optional<QFontMetricsF> metriche_;
    mutable QFont fontMetriche_;
    // Widths of the texts measured with that font: axis labels are measured at every
    // redraw of their axis, and measuring shapes the text anew.
    mutable QHash<QString, qreal> larghezze_;
    // Texts drawn again are laid out once and kept: shaping a label costs far more than
    // drawing its glyphs, and an axis draws the same few labels again at every change of
    // scale. A text seen for the first time is drawn directly (keeping its layout costs more
    // than drawing it once); null until then.
    const QStaticText* TestoStatico(const QString& text);
    QHash<QString, std::optional<QStaticText>> testiStatici_;
    QFont fontStatici_;
};

// Drawing primitives shared by every chart of the program.

// Wipes the plot picture to `vuoto` (the empty plot) stretched to its size and gives it the
// user scale: across left..right; direction 1 values upwards lower..upper, direction 0
// downwards; any other direction keeps the vertical scale.
void PreparoGrafico(PictureSurface& p, double inferiore, double superiore, double sinistra, double destra,
                    int direzione, const QImage& vuoto);

// Shifts the drawing left by the whole divisions the time origin moved, leaving the strip
// at the right free, and restores the user scale. Does nothing for a zero step.
void ScorroGrafico(PictureSurface& p, double sinistra, double destra, int divisioni, qint32 nuovaOrigine,
                   qint32 vecchiaOrigine);

// Horizontal grid lines dividing the height into `divisioni` bands: elements 0 ..
// divisioni - 2 of `linee` that exist are placed and shown.
void DisegnoGrigliaVerticale(PictureSurface& p, int divisioni, std::vector<LineControl>& linee,
                             const QColor& colore);
// Vertical grid lines of the time divisions of lower..upper, counted from 0.
void DisegnoGrigliaOrizzontale(PictureSurface& p, int divisioni, double inferiore, double superiore,
                               std::vector<LineControl>& linee, const QColor& colore);

// A horizontal axis in a twips picture: ticks along `linea`, labels lower..upper below it.
void DisegnoAsseTempo(PictureSurface& box, LineControl& linea, double inferiore, double superiore,
                      const QColor& colore, int divisioni, int suddivisioni, const QString& formato);
// A vertical axis: ticks left of `linea`, labels right-aligned to their left, upper at the top;
// a label equal to the one above is left out.
void DisegnoAsseTempoEsteso(PictureSurface& box, LineControl& linea, double inferiore, double superiore,
                            const QColor& colore, int divisioni, int suddivisioni, const QString& formato);

} // namespace torvex
