#pragma once
// The desktop's editing keys in the program's value boxes. Each box lets through only the
// characters its value can hold and drops the rest as they are typed; the control characters
// that Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z type went with them, so an installer could
// neither select, copy, paste, cut nor undo in a box, while the box's menu pasted anything,
// minus signs and letters included. Here the editing keys act as on any desktop, and every
// way of pasting (keys, menu, middle button) puts in only what typing would.
#include <QChar>
#include <QTranslator>
#include <functional>

class QLineEdit;
class QMenu;
class QString;

namespace torvex {

class ProgramSettings;

// What typing c puts into a box: c itself, the character that stands for it (the point for
// a comma), or a null QChar when the box drops it.
using CharacterFilter = std::function<QChar(QChar c)>;

// The program writes every number with "." (core formatNumber), so that is the decimal
// separator a box accepts.
inline constexpr char16_t CarattereDecimale = u'.';
// A typed character that stands for the decimal point: "." or ",". On Italian and German
// keyboards the keypad's decimal key types ",", as does an installer used to the decimal
// comma; dropped, it turned a typed "3,5" into 35. The boxes take it and show ".".
inline bool PuntoDigitato(QChar c)
{
    return c == u'.' || c == u',';
}

// The filter of a box that holds a whole number that is never negative: the digits 0-9.
QChar OnlyDigits(QChar c);

// The filter of a box that holds a number that is never negative, with a decimal point when
// withPoint (its format has one): a digit, or the point for a typed point or comma.
QChar DigitsOrPoint(QChar c, bool withPoint);

// Gives `box` select all, copy, cut, paste, undo and redo by the desktop's keys and menu, ahead
// of the box's own key handling. A paste goes through `filter` character by character, as
// typing does; text dragged onto the box is refused. `pasteUnlocks`: the box is read-only
// until something is typed into it (a locked cell), and a paste it takes opens it the same way.
void EditingKeys(QLineEdit* box, CharacterFilter filter, bool pasteUnlocks = false);

// Puts `text` over the box's selection (or at its cursor), each character through `filter`.
// Nothing changes when no character passes, or when the box is read-only and a paste does
// not unlock it.
void PasteFiltered(QLineEdit* box, const QString& text, const CharacterFilter& filter, bool pasteUnlocks = false);

// Sets the box's text as the box's own trimming or formatting does on entry and exit: whether
// the installer typed into it since the program last filled it (QLineEdit::isModified) stays.
void ReformatKeepingEdits(QLineEdit* box, const QString& text);

// The box's context menu, its Paste going through `filter`; the caller shows it and owns it.
QMenu* EditingMenu(QLineEdit* box, const CharacterFilter& filter, bool pasteUnlocks = false);

// The editing menu of the boxes (and of any text box) is the toolkit's, which speaks English
// whatever the program's language. Installed on the application, this gives its entries the
// texts of section "MENUMODIFICA" of the current language file, read each time a menu is
// built, so a language chosen later is followed. An entry with no text keeps the toolkit's.
class EditingMenuTexts : public QTranslator {
public:
    explicit EditingMenuTexts(const ProgramSettings& settings);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

private:
    const ProgramSettings& settings_;
};

} // namespace torvex
