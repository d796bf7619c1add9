// The service access: what the prompt takes from the keyboard and returns, and the check of
// the typed code against the edition's code, stored only as a salted hash.
#include "core/Edition.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"
#include "eeprom/PassWord.h"
#include "support/ProgramFolder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace torvex {
namespace {

// Each test gets a fresh temporary folder, so a TORVX.INI written by one test never reaches
// another; folder is declared before settings because members are built in declaration order and
// settings needs the folder's path.
class PassWordTest : public ::testing::Test {
protected:
    PassWordTest()
        : settings(folder.path())
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
    }
    // Writes the value under section SERVIZIO, key Accesso, of TORVX.INI; a failed write stops
    // only this helper under gtest's ASSERT rules, not the calling test.
    void scrivoAccesso(const QString& valore)
    {
        ASSERT_TRUE(writeProfileString(settings.file(QStringLiteral("TORVX.INI")), QStringLiteral("SERVIZIO"),
                                       QStringLiteral("Accesso"), valore));
    }

    test::TempProgramFolder folder;
    ProgramSettings settings;
};

TEST_F(PassWordTest, TakesSixLettersOrDigitsUpperCasedAndEnterMovesToOk)
{
    PassWord p(settings);
    p.show();
    auto* box = p.findChild<QLineEdit*>(QStringLiteral("PassW"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    box->setFocus();
    // Space, hyphen and dot are refused, leaving "kvar"; the accented letter is refused next; then
    // "t" and "9" make six characters and "o" is a seventh, so it is dropped.
    QTest::keyClicks(box, QStringLiteral("k v-a.r"));
    // The accented letter goes in as a key event carrying its own text, so the box handles it as
    // typed input.
    QKeyEvent accentata(QEvent::KeyPress, Qt::Key_Egrave, Qt::NoModifier, QStringLiteral("\u00e8"));
    QApplication::sendEvent(box, &accentata);
    QTest::keyClicks(box, QStringLiteral("t9o"));
    EXPECT_EQ(box->text(), QStringLiteral("kvart9")); // blanks, punctuation, accents and a 7th refused

    QSignalSpy finito(&p, &QDialog::finished);
    // The first Enter does not finish the dialog; it only moves the focus to TastoOK.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(finito.count(), 0);
    EXPECT_EQ(p.focusWidget(), p.findChild<QPushButton*>(QStringLiteral("TastoOK")));

    // A second Enter presses the button that has the focus.
    QTest::keyClick(p.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(finito.count(), 1);
    // What was typed in lower case comes back upper-cased: "kvart9" gives "KVART9".
    EXPECT_EQ(p.PasswordDigitata(), QStringLiteral("KVART9"));
}

TEST_F(PassWordTest, EsciAfterTypingLeavesNothing)
{
    PassWord p(settings);
    p.findChild<QLineEdit*>(QStringLiteral("PassW"))->setText(QStringLiteral("KVARTO"));
    p.findChild<QPushButton*>(QStringLiteral("Esci"))->click();
    // Leaving with Esci discards the text already in the box.
    EXPECT_TRUE(p.PasswordDigitata().isEmpty());
}

TEST_F(PassWordTest, FactoryCodesWhenTheSettingIsMissing)
{
    const Edizione base;
    const Edizione vxa = Edizione::fromLabel(QStringLiteral("VXA"));
    const Edizione en = Edizione::fromLabel(QStringLiteral("EN"));
    struct Caso {
        const Edizione& edizione;
        const char* codice;
        bool valido;
    };
    // VXA's factory code is KVARTO, also accepted with blanks around it, and EN's is WUNC; a
    // shorter code, an empty one or another edition's code fails, and the base edition accepts
    // neither.
    const Caso casi[] = {
        {vxa, "KVARTO", true}, {vxa, " KVARTO ", true}, {vxa, "WUNC", false}, {vxa, "KVART", false},
        {vxa, "", false},      {en, "WUNC", true},      {en, "KVARTO", false}, {base, "KVARTO", false},
        {base, "WUNC", false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.codice);
        EXPECT_EQ(CodiceAccessoValido(settings, c.edizione, QLatin1String(c.codice)), c.valido);
    }
    // Nothing of the factory codes is written anywhere.
    EXPECT_FALSE(folder.exists(QStringLiteral("TORVX.INI")));
}

TEST_F(PassWordTest, AStoredCodeReplacesTheFactoryCodeAndABrokenOneLetsNobodyIn)
{
    const Edizione vxa = Edizione::fromLabel(QStringLiteral("VXA"));
    // Once a hash made with a fixed salt is stored, it alone decides access and the factory code
    // stops working.
    scrivoAccesso(ImprontaCodiceAccesso(QStringLiteral("NUOVO1"), QByteArray::fromHex("00112233445566778899")));
    EXPECT_TRUE(CodiceAccessoValido(settings, vxa, QStringLiteral("NUOVO1")));
    EXPECT_FALSE(CodiceAccessoValido(settings, vxa, QStringLiteral("KVARTO")));

    // The same code under another salt gives another value.
    EXPECT_NE(ImprontaCodiceAccesso(QStringLiteral("NUOVO1"), QByteArray("a")),
              ImprontaCodiceAccesso(QStringLiteral("NUOVO1"), QByteArray("b")));

    // A stored value that is not a well-formed hash, whether plain text, empty, too short, with a
    // non-hex salt or without a separator, rejects even the factory code instead of falling back
    // to it.
    for (const char* rotto : {"KVARTO", "", "00:1234", "zz:" /* not hex */, "0011"}) {
        SCOPED_TRACE(rotto);
        scrivoAccesso(QLatin1String(rotto));
        EXPECT_FALSE(CodiceAccessoValido(settings, vxa, QStringLiteral("KVARTO")));
    }
}

TEST_F(PassWordTest, TheAccessOpensTheViewerOnlyOnTheRightCode)
{
    const Edizione en = Edizione::fromLabel(QStringLiteral("EN"));
    for (const auto& [digitato, apre] : {std::pair{"wunc", true}, std::pair{"wund", false}}) {
        SCOPED_TRACE(digitato);
        int visore = 0;
        // AccessoServizio shows the prompt modally, so the typing is queued on a zero timer that
        // runs inside the prompt's event loop, finds it as the active modal widget and presses
        // TastoOK.
        QTimer::singleShot(0, [t = QString::fromLatin1(digitato)] {
            auto* p = qobject_cast<PassWord*>(QApplication::activeModalWidget());
            ASSERT_NE(p, nullptr);
            p->findChild<QLineEdit*>(QStringLiteral("PassW"))->setText(t);
            p->findChild<QPushButton*>(QStringLiteral("TastoOK"))->click();
        });
        // The callback counts how often the viewer opens; the lower-case "wunc" still matches EN's
        // WUNC, while "wund" opens nothing.
        EXPECT_EQ(AccessoServizio(settings, en, nullptr, [&] { ++visore; }), apre);
        EXPECT_EQ(visore, apre ? 1 : 0);
    }
}

} // namespace
} // namespace torvex
