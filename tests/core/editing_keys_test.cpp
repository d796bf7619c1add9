// The desktop's editing keys in a value box that drops, as it is typed, every character its
// value cannot hold: select all, copy, cut and undo act, and each way of pasting takes only
// what typing would.
#include "core/EditingKeys.h"

#include "core/ProgramSettings.h"
#include "support/ProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace torvex {
namespace {

// A box as the program's are: only digits pass its key handling (and so would the control
// characters that Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z type, were nothing ahead of it).
struct Casella : QLineEdit {
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->text().isEmpty() || (e->text().front() >= u'0' && e->text().front() <= u'9'))
            QLineEdit::keyPressEvent(e);
    }
};

// Digits, and the point typed as "." or ",".
QChar Filtro(QChar c)
{
    if (c == u'.' || c == u',')
        return QChar(u'.');
    return OnlyDigits(c);
}

TEST(EditingKeys, TheDesktopKeysActAndEveryPasteTakesWhatTypingWould)
{
    struct Caso {
        const char* nome;
        const char* testo;          // the box's text, all of it selected
        const char* appunti;        // the clipboard before
        void (*azione)(QLineEdit*);
        const char* atteso;
        const char* appuntiDopo;
    } casi[] = {
        {"Ctrl+C", "123", "x", [](QLineEdit* b) { QTest::keyClick(b, Qt::Key_C, Qt::ControlModifier); }, "123", "123"},
        {"Ctrl+X", "123", "x", [](QLineEdit* b) { QTest::keyClick(b, Qt::Key_X, Qt::ControlModifier); }, "", "123"},
        {"Ctrl+A, Ctrl+C",
         "456",
         "x",
         [](QLineEdit* b) {
             b->deselect();
             QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(b, Qt::Key_C, Qt::ControlModifier);
         },
         "456",
         "456"},
        {"Ctrl+V", "99", "-1a2,5 ", [](QLineEdit* b) { QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier); }, "12.5",
         "-1a2,5 "},
        {"Shift+Insert", "99", " 7e3", [](QLineEdit* b) { QTest::keyClick(b, Qt::Key_Insert, Qt::ShiftModifier); }, "73",
         " 7e3"},
        {"nothing to take", "99", "abc", [](QLineEdit* b) { QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier); }, "99",
         "abc"},
        {"menu Paste",
         "99",
         "-8x",
         [](QLineEdit* b) {
             std::unique_ptr<QMenu> menu(EditingMenu(b, Filtro));
             for (QAction* a : menu->actions())
                 if (a->text().startsWith(QLatin1String("&Paste")))
                     a->trigger();
         },
         "8",
         "-8x"},
        {"Ctrl+Z",
         "12",
         "x",
         [](QLineEdit* b) {
             QTest::keyClick(b, Qt::Key_End);
             QTest::keyClick(b, Qt::Key_3);
             QTest::keyClick(b, Qt::Key_Z, Qt::ControlModifier);
         },
         "12",
         "x"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Casella box;
        EditingKeys(&box, Filtro);
        box.setText(QString::fromLatin1(c.testo));
        box.selectAll();
        QApplication::clipboard()->setText(QString::fromLatin1(c.appunti));
        c.azione(&box);
        EXPECT_EQ(box.text(), QString::fromLatin1(c.atteso));
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1(c.appuntiDopo));
        EXPECT_FALSE(box.acceptDrops());
    }
}

TEST(EditingKeys, ALockedCellOpensToAPasteOnlyWhereTypingOpensIt)
{
    for (const bool apre : {true, false}) {
        SCOPED_TRACE(apre);
        Casella box;
        EditingKeys(&box, OnlyDigits, apre);
        box.setText(QStringLiteral("25"));
        box.setReadOnly(true);
        box.selectAll();
        QApplication::clipboard()->setText(QStringLiteral("-3"));
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box.text(), apre ? "3" : "25");
        EXPECT_EQ(box.isReadOnly(), !apre);
        // Cut and undo never change a box that is locked.
        box.setReadOnly(true);
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box.text(), apre ? "3" : "25");
    }
}

// The entries of a menu as they read, without the shortcut the toolkit puts after a tab.
QStringList Voci(const QMenu& menu)
{
    QStringList voci;
    for (const QAction* a : menu.actions())
        if (!a->isSeparator())
            voci << a->text().section(u'\t', 0, 0);
    return voci;
}

// The menu is the toolkit's and spoke English in the Italian program: its entries come from
// the language file in use, and a language file without them keeps the toolkit's texts
// rather than blank entries. Its Paste still takes only what typing would.
TEST(EditingKeys, TheMenuSpeaksTheProgramsLanguageAndItsPasteStaysFiltered)
{
    const QStringList inglese{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"};
    const struct Caso {
        const char* lingua;
        QStringList voci;
    } casi[] = {
        {"ITALIANO", {"&Annulla", "&Ripeti", "&Taglia", "&Copia", "&Incolla", "Elimina", "Seleziona tutto"}},
        {"INGLESE", inglese},
        {"ALTRA", inglese},  // a language file without the menu's texts, one of them blank
    };
    test::TempProgramFolder cartella;
    cartella.write(QStringLiteral("ALTRA.LNG"), "[TASTI]\r\nOK.0=OK\r\n[MENUMODIFICA]\r\nELIMINA=\r\n");
    ProgramSettings settings(cartella.path());
    EditingMenuTexts testi(settings);  // taken off the application when it goes
    ASSERT_TRUE(QCoreApplication::installTranslator(&testi));
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.lingua);
        settings.NomeLingua = QString::fromLatin1(c.lingua);
        Casella box;
        EditingKeys(&box, Filtro);
        box.setText(QStringLiteral("12"));
        // Before the menu is made: the toolkit offers Paste only with something to paste.
        QApplication::clipboard()->setText(QStringLiteral("-4x5"));
        std::unique_ptr<QMenu> menu(EditingMenu(&box, Filtro));
        EXPECT_EQ(Voci(*menu).join(u'|').toStdString(), c.voci.join(u'|').toStdString());
        box.setCursorPosition(2);
        for (QAction* a : menu->actions())
            if (a->text().startsWith(c.voci[4]))
                a->trigger();
        EXPECT_EQ(box.text(), "1245");
        // The text areas' menu has the same entries.
        QPlainTextEdit area(QStringLiteral("ab"));
        std::unique_ptr<QMenu> menuArea(area.createStandardContextMenu());
        EXPECT_EQ(Voci(*menuArea).join(u'|').toStdString(), c.voci.join(u'|').toStdString());
    }
}

} // namespace
} // namespace torvex
