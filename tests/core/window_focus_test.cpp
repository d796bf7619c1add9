// A window that locks itself while the unit answers gives its controls the keys back once it
// is enabled again: the toolkit takes the focus away from every control of a disabled window
// and gives it back to none.
#include "core/WindowFocus.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>


namespace torvex {
namespace {

struct Finestra : QDialog {
    Finestra()
    {
        auto* l = new QVBoxLayout(this);
        for (QWidget* w : {static_cast<QWidget*>(primo), static_cast<QWidget*>(secondo), static_cast<QWidget*>(tasto)})
            l->addWidget(w);
    }
    QLineEdit* primo = new QLineEdit(this);
    QLineEdit* secondo = new QLineEdit(this);
    QPushButton* tasto = new QPushButton(QStringLiteral("OK"), this);
};

TEST(WindowFocus, AWindowEnabledAgainGivesTheKeysBackToItsLastControlOrElseToItsFirst)
{
    FuocoFinestre fuoco;
    qApp->installEventFilter(&fuoco);
    using Attesa = QLineEdit* (*)(Finestra&);
    struct Caso {
        const char* nome;
        bool apertaBloccata;                    // shown disabled, as for an opening read
        void (*mentreBloccata)(Finestra&);      // what changes while it is disabled
        Attesa atteso;                          // the box that takes the keys, if any
    } casi[] = {
        {"the box being typed into", false, nullptr, [](Finestra& f) { return f.secondo; }},
        {"that box hidden meanwhile", false, [](Finestra& f) { f.secondo->hide(); }, [](Finestra& f) { return f.primo; }},
        {"that box disabled meanwhile", false, [](Finestra& f) { f.secondo->setEnabled(false); },
         [](Finestra& f) { return f.primo; }},
        {"opened locked", true, nullptr, [](Finestra& f) { return f.primo; }},
        // A button is never handed the focus unasked: a stray Enter would press it.
        {"only the button left", false,
         [](Finestra& f) {
             f.primo->setEnabled(false);
             f.secondo->setEnabled(false);
         },
         [](Finestra&) { return static_cast<QLineEdit*>(nullptr); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Finestra f;
        f.setEnabled(!c.apertaBloccata);
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        if (!c.apertaBloccata) {
            f.secondo->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), f.secondo);
            f.setEnabled(false);
        }
        EXPECT_EQ(f.focusWidget(), nullptr);
        if (c.mentreBloccata)
            c.mentreBloccata(f);
        f.setEnabled(true);
        QLineEdit* atteso = c.atteso(f);
        EXPECT_EQ(f.focusWidget(), atteso);
        // A key typed now goes where the focus is, as the platform sends it.
        QTest::keyClicks(static_cast<QWidget*>(nullptr), QStringLiteral("42"));
        if (atteso) {
            EXPECT_EQ(atteso->text(), "42");
        }
    }
    qApp->removeEventFilter(&fuoco);
}

} // namespace
} // namespace torvex
