#pragma once
// The option lists of the tuning pages: a list whose position is one record's value.
// Choosing an item, by the installer or from code (Scelgo), runs the page's reaction;
// leaving the list marks it red when its position differs from the record's working value;
// Enter moves the focus on. A list can also refuse every typed character, so that only the
// mouse and the arrow keys change it.
#include <QComboBox>
#include <functional>

namespace torvex {

struct Parametro;

class ListaScelta : public QComboBox {
    Q_OBJECT
public:
    ListaScelta(Parametro& record, bool soloFrecce, QWidget* parent);

    // Sets the position (-1: no item) and runs the reaction, as a choice by the installer.
    void Scelgo(int indice);
    // Leaving (LostFocus): red when the position differs from Dato(1).
    void Lascio();

    std::function<void(int indice)> scelta;  // the reaction to a choice
    std::function<void()> entrata;           // the list received the focus

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    Parametro& record_;
    bool soloFrecce_;
};

} // namespace torvex
