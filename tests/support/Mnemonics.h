#pragma once
// The Alt+letter keys of a window, as the installer reaches its controls without the mouse.
// Two visible, enabled controls that answer the same letter make the toolkit only move the
// focus between them: the letter then presses neither.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTabBar>

namespace torvex::test {

// The letters more than one control of the window answers, each as "Alt+X: caption | caption".
// Controls of windows nested inside (a dialog that is its child) are left to their own check.
inline QStringList mnemonicClashes(QWidget* window)
{
    QMap<QKeySequence, QStringList> owners;
    const auto note = [&owners](const QString& caption) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty())
            owners[key] << caption;
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabledTo(window))
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            note(b->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            note(g->title());
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
            note(l->text());
        else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i) && t->isTabEnabled(i))
                    note(t->tabText(i));
        } else if (auto* m = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : m->actions())
                if (a->isVisible() && a->isEnabled())
                    note(a->text());
        }
    }
    QStringList out;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it->size() > 1)
            out << it.key().toString() + QStringLiteral(": ") + it->join(QStringLiteral(" | "));
    return out;
}

// The same within each level of a menu, down its submenus: an open menu takes the letter alone.
inline QStringList menuMnemonicClashes(const QList<QAction*>& level, const QString& where = {})
{
    QStringList out;
    QMap<QKeySequence, QStringList> owners;
    for (QAction* a : level) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        if (!key.isEmpty())
            owners[key] << a->text();
        if (a->menu())
            out << menuMnemonicClashes(a->menu()->actions(), where + a->text() + QStringLiteral(" > "));
    }
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it->size() > 1)
            out << where + it.key().toString() + QStringLiteral(": ") + it->join(QStringLiteral(" | "));
    return out;
}

} // namespace torvex::test
