#pragma once
// A marker of a tank-level gauge: an arrow pointing at the bar with its sign beside it. It
// reports every mouse move over it (and, while a button pressed on it is held, beyond it)
// with the buttons held as a bit set (1 left, 2 right, 4 middle) and the pointer's position
// in twips from its upper left corner. The settings window and the offline editor share it.
#include <QWidget>

#include <functional>

namespace torvex::impostazioni {

class MarcatoreLivello : public QWidget {
public:
    // Marker `indice` (0 reserve, 1 to 3 the levels, 4 extra-full), named "Livello_<indice>".
    MarcatoreLivello(int indice, QWidget* padre, std::function<void(int, int, float, float)> movimento);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    int indice_;
    std::function<void(int, int, float, float)> movimento_;
};

} // namespace torvex::impostazioni
