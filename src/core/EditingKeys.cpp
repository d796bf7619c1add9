/*
 * Gives one-line boxes the desktop's editing keys and menu, with every paste filtered. EditingKeys
 * installs FiltroModifica on a box. The filter handles the shortcut keys itself, swaps in
 * EditingMenu for the context menu, and takes the middle-button paste. Every way of pasting ends
 * in PasteFiltered, which passes each character through the box's CharacterFilter before
 * inserting. EditingMenuTexts translates the toolkit's editing-menu entries from the language
 * file.
 */
#include "core/EditingKeys.h"

#include "core/ProgramSettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <cstring>

namespace torvex {

namespace {

// Parented to the box, so it is deleted with it.
class FiltroModifica : public QObject {
public:
    FiltroModifica(QLineEdit* box, CharacterFilter filter, bool pasteUnlocks)
        : QObject(box)
        , box_(box)
        , filter_(std::move(filter))
        , pasteUnlocks_(pasteUnlocks)
    {
    }

    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        // It is installed only on box_, so any other object passes through untouched.
        if (oggetto != box_)
            return false;
        switch (evento->type()) {
        case QEvent::KeyPress:
            // Tasto's result decides whether the key is used up; a key it does not handle reaches
            // the box's own handling.
            return Tasto(static_cast<QKeyEvent*>(evento));
        case QEvent::ContextMenu: {
            QMenu* menu = EditingMenu(box_, filter_, pasteUnlocks_);
            // Nothing keeps the pointer after popup, so the menu deletes itself once closed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(evento)->globalPos());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            // Where the desktop pastes its selection with the middle button.
            auto* m = static_cast<QMouseEvent*>(evento);
            QClipboard* appunti = QGuiApplication::clipboard();
            // Other buttons, and platforms without a selection clipboard, keep the box's default
            // handling.
            if (m->button() != Qt::MiddleButton || !appunti->supportsSelection())
                return false;
            // insert replaces selected text, so clearing the selection first makes the
            // middle-button paste go in at the cursor.
            box_->deselect();
            PasteFiltered(box_, appunti->text(QClipboard::Selection), filter_, pasteUnlocks_);
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool Tasto(const QKeyEvent* e)
    {
        if (e->matches(QKeySequence::SelectAll))
            box_->selectAll();
        else if (e->matches(QKeySequence::Copy))
            box_->copy();
        else if (e->matches(QKeySequence::Paste))
            PasteFiltered(box_, QGuiApplication::clipboard()->text(), filter_, pasteUnlocks_);
        else if (e->matches(QKeySequence::Cut)) {
            // A read-only box still uses up Cut, Undo and Redo, so the key never reaches the box.
            if (!box_->isReadOnly())
                box_->cut();
        } else if (e->matches(QKeySequence::Undo)) {
            if (!box_->isReadOnly())
                box_->undo();
        } else if (e->matches(QKeySequence::Redo)) {
            if (!box_->isReadOnly())
                box_->redo();
        } else {
            return false;
        }
        return true;
    }

    QLineEdit* box_;
    CharacterFilter filter_;
    bool pasteUnlocks_;
};

} // namespace

void ReformatKeepingEdits(QLineEdit* box, const QString& text)
{
    // setText clears the modified flag, so it is read before and put back after.
    const bool typed = box->isModified();
    box->setText(text);
    box->setModified(typed);
}

QChar OnlyDigits(QChar c)
{
    // Returns '7' for '7' and a null QChar for '-' or 'a'.
    return c >= u'0' && c <= u'9' ? c : QChar();
}

QChar DigitsOrPoint(QChar c, bool withPoint)
{
    if (!OnlyDigits(c).isNull())
        return c;
    // DigitsOrPoint(',', true) gives '.', DigitsOrPoint(',', false) gives a null QChar.
    return withPoint && PuntoDigitato(c) ? QChar(CarattereDecimale) : QChar();
}

void EditingKeys(QLineEdit* box, CharacterFilter filter, bool pasteUnlocks)
{
    // A drop would put text in without going through the filter.
    box->setAcceptDrops(false);
    box->installEventFilter(new FiltroModifica(box, std::move(filter), pasteUnlocks));
}

void PasteFiltered(QLineEdit* box, const QString& text, const CharacterFilter& filter, bool pasteUnlocks)
{
    QString preso;
    for (const QChar c : text) {
        // With OnlyDigits, the text "-12a3" inserts "123".
        const QChar messo = filter(c);
        if (!messo.isNull())
            preso += messo;
    }
    // When nothing passes, the box stays as it is and a locked box stays locked.
    if (preso.isEmpty())
        return;
    if (box->isReadOnly()) {
        if (!pasteUnlocks)
            return;
        // Unlocked only once there is something to put in, as typing would.
        box->setReadOnly(false);
    }
    box->insert(preso);
}

QMenu* EditingMenu(QLineEdit* box, const CharacterFilter& filter, bool pasteUnlocks)
{
    QMenu* menu = box->createStandardContextMenu();
    for (QAction* azione : menu->actions()) {
        // The menu's Paste is the entry wired to the box's own paste (by name or by pointer,
        // as the toolkit's version does it).
        const bool perNome = QObject::disconnect(azione, SIGNAL(triggered()), box, SLOT(paste()));
        // An entry connected neither way is not the Paste entry and is left as the toolkit built
        // it.
        if (!perNome && !QObject::disconnect(azione, &QAction::triggered, box, &QLineEdit::paste))
            continue;
        // A locked cell's menu offers Paste as typing would open it.
        if (pasteUnlocks)
            azione->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
        // The lambda keeps its own copy of filter, so the menu can outlive the caller's filter.
        QObject::connect(azione, &QAction::triggered, box, [box, filter, pasteUnlocks] {
            PasteFiltered(box, QGuiApplication::clipboard()->text(), filter, pasteUnlocks);
        });
    }
    return menu;
}

EditingMenuTexts::EditingMenuTexts(const ProgramSettings& settings)
    : settings_(settings)
{
}

// A null QString tells the toolkit to keep its own text; contexts other than the two editing menus
// always get that.
QString EditingMenuTexts::translate(const char* context, const char* sourceText, const char*, int) const
{
    // The menus of the one-line boxes and of the text areas; every other text stays the
    // toolkit's (the program gives its own buttons and boxes their texts).
    if (!context || !sourceText
        || (std::strcmp(context, "QLineEdit") != 0 && std::strcmp(context, "QWidgetTextControl") != 0))
        return {};
    // Compares against the toolkit's exact source texts, ampersand mnemonics included.
    const auto voce = [sourceText](const char* inglese) { return std::strcmp(sourceText, inglese) == 0; };
    QString testo;
    if (voce("&Undo"))
        testo = settings_.LeggoTesto(QStringLiteral("MENUMODIFICA"), QStringLiteral("ANNULLA"));
    else if (voce("&Redo"))
        testo = settings_.LeggoTesto(QStringLiteral("MENUMODIFICA"), QStringLiteral("RIPETI"));
    else if (voce("Cu&t"))
        testo = settings_.LeggoTesto(QStringLiteral("MENUMODIFICA"), QStringLiteral("TAGLIA"));
    else if (voce("&Copy"))
        testo = settings_.LeggoTesto(QStringLiteral("MENUMODIFICA"), QStringLiteral("COPIA"));
    else if (voce("&Paste"))
        testo = settings_.LeggoTesto(QStringLiteral("MENUMODIFICA"), QStringLiteral("INCOLLA"));
    else if (voce("Delete"))
        testo = settings_.LeggoTesto(QStringLiteral("MENUMODIFICA"), QStringLiteral("ELIMINA"));
    else if (voce("Select All"))
        testo = settings_.LeggoTesto(QStringLiteral("MENUMODIFICA"), QStringLiteral("SELEZIONA_TUTTO"));
    // Null, not empty: the toolkit then keeps its own text (a language file made before the
    // section existed).
    return testo.isEmpty() ? QString() : testo;
}

// Returning false keeps the toolkit using this translator.
bool EditingMenuTexts::isEmpty() const
{
    // It has texts to give: an empty translator is reported as not installed.
    return false;
}

} // namespace torvex
