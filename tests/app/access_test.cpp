// Login levels, the pass phrase store and the device state display.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTcpSocket>
#include <QThread>

#include "app/access_levels.h"
#include "app/device_services.h"
#include "app/service_cycle.h"
#include "app/state_display.h"
#include "support/link_test_access.h"
#include "support/program_fixture.h"

using soltara::link::testing::LinkTestAccess;

namespace soltara {
namespace {

// The captions in tab order. `count` also takes in tabs that are merely set invisible, so a page
// is missing here only when it was taken out of the tab widget.
QStringList shownPages(const test::Program& f)
{
    QStringList captions;
    auto* tabs = f.get<QTabWidget>("tabControl1");
    for (int i = 0; i < tabs->count(); ++i) {
        captions << tabs->tabText(i);
    }
    return captions;
}

// Compared as a list, so the order counts as well as the captions.
const QStringList kCustomer = {QStringLiteral("Main"),
                               QStringLiteral("Monitor"),
                               QStringLiteral("Chart"),
                               QStringLiteral("Fast Chart"),
                               QStringLiteral("Operation"),
                               QStringLiteral("Temperature Control"),
                               QStringLiteral("Object Temperature"),
                               QStringLiteral("Sink Temperature"),
                               QStringLiteral("Auto Tuning"),
                               QStringLiteral("Maintenance"),
                               QStringLiteral("Advanced"),
                               QStringLiteral("LDD")};
// Must stay below `kCustomer`: objects of one source file are initialised in the order they are
// defined.
const QStringList kFull =
    kCustomer + QStringList{QStringLiteral("VEXA"), QStringLiteral("Control"), QStringLiteral("Debug")};

/// Delivers the window's posted events, the login check's result among them, until "Login" is
/// enabled again: the check is done. Timers do not fire, so no service pass runs.
void waitForLoginCheck(const test::Program& f)
{
    auto* button = f.get<QPushButton>("button_login");
    // Turns a check that never ends into a failed test instead of a hanging one.
    const QDeadlineTimer deadline(60000);
    while (!button->isEnabled() && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents();
        // Lets other threads run while there is nothing to deliver.
        QThread::yieldCurrentThread();
    }
    // A failed ASSERT leaves just this function; the calling test goes on with its next line.
    ASSERT_TRUE(button->isEnabled()) << "the pass phrase check ends";
}

// GoogleTest builds a new fixture for each test, so each one starts with its own program and not
// at the level another test reached.
class Login : public ::testing::Test
{
protected:
    void SetUp() override { f.form->Form1_Load({QStringLiteral("p")}); }

    // Takes the user's way through text box and button and returns after the check, so the lines
    // that follow see the resulting level.
    void login(const char* phrase)
    {
        f.get<QLineEdit>("textBox_login")->setText(QString::fromUtf8(phrase));
        f.get<QPushButton>("button_login")->click();
        waitForLoginCheck(f);
    }
    // `isHidden` asks about the label itself; `isVisible` would also be false while the window or
    // the label's page is not on screen.
    bool channelLabelsShown() const { return !f.get<QLabel>("label_Bar_ActCurrent1")->isHidden(); }

    test::Program f;
};

// Moves between the levels in both directions, because a page put back at the wrong place or put
// in twice shows up only after such changes.
TEST_F(Login, LevelsShowTheirPagesInTheDesignedOrder)
{
    EXPECT_EQ(shownPages(f), QStringList{QStringLiteral("Main")});
    login("pkvdm");
    EXPECT_EQ(shownPages(f), kFull);
    EXPECT_TRUE(channelLabelsShown());
    EXPECT_TRUE(f.get<QLineEdit>("textBox_login")->text().isEmpty());

    // The lowest level takes pages away again: what is left is the same single page as before the
    // first login.
    login("vorlek");
    EXPECT_EQ(shownPages(f), QStringList{QStringLiteral("Main")});
    EXPECT_FALSE(channelLabelsShown());

    login("marlo_7351");
    // A repeated login at the same level must not add its pages a second time.
    login("marlo_7351");
    EXPECT_EQ(shownPages(f), kCustomer);
    EXPECT_TRUE(channelLabelsShown());

    // Down from the full level, the three extra pages go and the other twelve keep their places.
    login("pkvdm");
    login("marlo_7351");
    EXPECT_EQ(shownPages(f), kCustomer);
}

TEST_F(Login, WrongOrEmptyPhrasesChangeNothingButClearTheBox)
{
    // Starts at the middle level, so that a wrong phrase that raised the level would be noticed as
    // well as one that lowered it.
    login("marlo_7351");
    // Nothing, other letter case, a blank at the end, a letter short and a letter too many: a
    // phrase has to match exactly.
    for (const char* wrong : {"", "PKVDM", "pkvdm ", "vorle", "marlo_7351x"}) {
        login(wrong);
        EXPECT_EQ(shownPages(f), kCustomer) << wrong;
        EXPECT_TRUE(f.get<QLineEdit>("textBox_login")->text().isEmpty());
    }
}

TEST_F(Login, EnterLogsInAndIsSwallowed)
{
    auto* box = f.get<QLineEdit>("textBox_login");
    box->setText(QStringLiteral("pkvdm"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // True means the key press was handled, so it does not travel on to other widgets.
    EXPECT_TRUE(QCoreApplication::sendEvent(box, &enter));
    waitForLoginCheck(f);
    EXPECT_EQ(shownPages(f), kFull);
    EXPECT_TRUE(box->text().isEmpty());

    // Other keys still reach the box. The text is then exactly the one letter, which also shows
    // that Enter left nothing behind.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(box, &letter);
    EXPECT_EQ(box->text(), QStringLiteral("a"));
    EXPECT_EQ(shownPages(f), kFull);
}

// At full hash strength the check takes long; the window, the service cycle and the remote
// interface go on meanwhile, and the level comes when the check is done.
TEST(LoginCheck, RunsBesideTheServiceCycleAndAppliesTheLevelWhenDone)
{
    // The full iteration count makes the check long enough for passes to run during it.
    test::Program f(PassPhrases::kDefaultIterations);
    f.startUnattended({QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0"), QStringLiteral("/IP"),
                       QStringLiteral("127.0.0.1:1")});
    f.pass();
    QTcpSocket station;
    // The port is asked of the running server, so the test does not depend on a fixed port being
    // free.
    station.connectToHost(QStringLiteral("127.0.0.1"),
                          f.form->deviceServices().commandServer().listeningPort());
    ASSERT_TRUE(station.waitForConnected(5000));
    f.pass();

    auto* box = f.get<QLineEdit>("textBox_login");
    auto* button = f.get<QPushButton>("button_login");
    box->setText(QStringLiteral("pkvdm"));
    button->click();
    // No event has been delivered since the click, so a level set by now could come only from a
    // check made within the click itself.
    EXPECT_EQ(shownPages(f), QStringList{QStringLiteral("Main")})
        << "the click returns before the check ends";
    // The box is emptied at the click, before the outcome is known.
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(button->isEnabled()) << "while the phrase is checked";

    // Another login meanwhile is ignored, by the button and by Enter.
    box->setText(QStringLiteral("vorlek"));
    // `click` on a disabled button does nothing.
    button->click();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // The box still takes keys, so Enter has to be turned away separately. It is swallowed, but
    // the text stays, whereas an accepted login would have emptied the box.
    EXPECT_TRUE(QCoreApplication::sendEvent(box, &enter));
    EXPECT_EQ(box->text(), QStringLiteral("vorlek"));

    station.write(">Is Connected\r");
    station.flush();
    int passesWhileChecking = 0;
    QByteArray reply;
    const QDeadlineTimer deadline(120000);
    // Goes on until the check has ended and the reply is whole, as either can come first. The
    // reply may arrive in pieces, so they are collected up to the line end.
    while ((!button->isEnabled() || !reply.endsWith("\r\n")) && !deadline.hasExpired()) {
        // Counts the passes that begin while the check is still running.
        passesWhileChecking += button->isEnabled() ? 0 : 1;
        f.pass();
        station.waitForReadyRead(5);
        reply += station.readAll();
    }
    EXPECT_GT(passesWhileChecking, 0);
    // The station gets its answer though no device is connected: the link error is that answer.
    EXPECT_EQ(reply, ">ERROR COM\r\n");
    ASSERT_TRUE(button->isEnabled()) << "the check ends";
    EXPECT_EQ(shownPages(f), kFull) << "the level of the phrase checked, not of the ignored one";
    // The end of the check leaves the box alone, so what was typed meanwhile is kept.
    EXPECT_EQ(box->text(), QStringLiteral("vorlek"));
}

TEST(PassPhraseStore, DefaultsAreStoredOnlyAsSaltedHashes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("login.conf"));
    // 50 iterations keep the test quick; the way the phrases are stored is the same.
    PassPhrases phrases(file, 50);
    phrases.load();
    QSettings settings(file, QSettings::IniFormat);
    QStringList stored;
    for (const char* key : PassPhrases::kKeys) {
        stored << settings.value(QStringLiteral("Login/") + QLatin1String(key)).toString();
        EXPECT_TRUE(PassPhrases::isHash(stored.back())) << key;
    }
    // The raw bytes are searched too, since the look at the known keys would not notice a plain
    // phrase elsewhere in the file.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    for (const char* phrase : PassPhrases::kDefaults) {
        EXPECT_FALSE(text.contains(phrase)) << phrase;
    }
    EXPECT_EQ(phrases.match(QStringLiteral("vorlek")), AccessLevel::Basic);
    EXPECT_EQ(phrases.match(QStringLiteral("marlo_7351")), AccessLevel::Customer);
    EXPECT_EQ(phrases.match(QStringLiteral("pkvdm")), AccessLevel::Full);
    EXPECT_EQ(phrases.match(QStringLiteral("nope")), std::nullopt);

    // A second start keeps the hashes as they are.
    PassPhrases again(file, 50);
    again.load();
    QSettings reread(file, QSettings::IniFormat);
    // `stored` follows the order of `kKeys`, so index 2 is the full level's hash. A new hash of
    // the same phrase would have another salt and another text; equal texts therefore mean it was
    // not written again.
    EXPECT_EQ(reread.value(QStringLiteral("Login/LoginPhraseFull")).toString(), stored[2]);
}

TEST(PassPhraseStore, PlainPhrasesWrittenByAnAdministratorAreReplacedByTheirHash)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("login.conf"));
    {
        // The inner block ends the object's life, which writes the values to the file before
        // `load` reads it.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Login/LoginPhraseFull"), QStringLiteral("Geheim 42"));
        settings.setValue(QStringLiteral("Login/LoginPhraseCustomer"),
                          QStringLiteral("pbkdf2-sha256$x$broken"));
    }
    PassPhrases phrases(file, 50);
    phrases.load();
    QSettings settings(file, QSettings::IniFormat);
    const QString full = settings.value(QStringLiteral("Login/LoginPhraseFull")).toString();
    EXPECT_TRUE(PassPhrases::isHash(full));
    EXPECT_TRUE(PassPhrases::verify(QStringLiteral("Geheim 42"), full));
    EXPECT_EQ(phrases.match(QStringLiteral("Geheim 42")), AccessLevel::Full);
    // The administrator's phrase takes the place of the default, which no longer opens this level.
    EXPECT_EQ(phrases.match(QStringLiteral("pkvdm")), std::nullopt);
    // A value that is no well-formed hash is a plain phrase like any other.
    EXPECT_EQ(phrases.match(QStringLiteral("pbkdf2-sha256$x$broken")), AccessLevel::Customer);
}

TEST(PassPhraseStore, PhraseWithAnUnquotedCommaIsLeftAsWritten)
{
    // Found by fuzzing: the list QSettings makes of such a value read as an empty text, and its hash
    // replaced the phrase in the file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("login.conf"));
    // Written as raw bytes because `QSettings` would put quotes around a value with a comma, and
    // the unquoted form is the case wanted here.
    const QByteArray written = "[Login]\nLoginPhraseFull=Geheim, 42\nLoginPhraseCustomer=\"a, b\"\n";
    {
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write(written);
    }
    PassPhrases phrases(file, 50);
    phrases.load();
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    EXPECT_TRUE(text.contains("LoginPhraseFull=Geheim, 42")) << text.toStdString();
    EXPECT_FALSE(text.contains("a, b")) << "a quoted comma is part of a plain phrase, which is hashed";
    EXPECT_EQ(phrases.match(QStringLiteral("a, b")), AccessLevel::Customer);
    // A level with no entry in the file still gets its default.
    EXPECT_EQ(phrases.match(QStringLiteral("vorlek")), AccessLevel::Basic);
    // Neither the whole text, nor its part before the comma, nor the level's default, nor an empty
    // phrase logs in: the level stays closed and does not fall back.
    for (const char* phrase : {"Geheim, 42", "Geheim", "pkvdm", ""}) {
        EXPECT_EQ(phrases.match(QLatin1String(phrase)), std::nullopt) << phrase;
    }
}

TEST(PassPhraseStore, AHashWithAHugeIterationCountIsKeptButLogsInNobody)
{
    // Checked, such a hash would hold every login for minutes.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("login.conf"));
    QString huge = PassPhrases::hashPhrase(QStringLiteral("Geheim 42"), 40);
    // Just the count in the text changes, so the value keeps the form of a hash. 2000000000 still
    // fits a signed 32-bit number, whose limit is 2147483647, so it is the size that is refused
    // and not an unreadable number.
    huge.replace(QStringLiteral("$40$"), QStringLiteral("$2000000000$"));
    // One above the limit is the smallest count that is refused.
    const QString justPastTheLimit =
        PassPhrases::hashPhrase(QStringLiteral("Kunde 7"), 40)
            .replace(QStringLiteral("$40$"), QStringLiteral("$%1$").arg(PassPhrases::kMaxIterations + 1));
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Login/LoginPhraseFull"), huge);
        settings.setValue(QStringLiteral("Login/LoginPhraseCustomer"), justPastTheLimit);
    }
    PassPhrases phrases(file, 50);
    phrases.load();
    EXPECT_EQ(phrases.match(QStringLiteral("Geheim 42")), std::nullopt);
    EXPECT_EQ(phrases.match(QStringLiteral("Kunde 7")), std::nullopt);
    EXPECT_FALSE(PassPhrases::verify(QStringLiteral("Geheim 42"), huge));
    // A refused hash closes its own level and leaves the others usable.
    EXPECT_EQ(phrases.match(QStringLiteral("vorlek")), AccessLevel::Basic);
    QSettings reread(file, QSettings::IniFormat);
    EXPECT_EQ(reread.value(QStringLiteral("Login/LoginPhraseFull")).toString(), huge) << "never re-hashed";
    EXPECT_EQ(reread.value(QStringLiteral("Login/LoginPhraseCustomer")).toString(), justPastTheLimit);
}

TEST(PassPhraseStore, HashesAreSaltedAndCarryTheirIterationCount)
{
    // The same phrase hashed twice gives two texts, because each hash has its own salt; both still
    // verify, as the salt is part of the text.
    const QString a = PassPhrases::hashPhrase(QStringLiteral("pkvdm"), 40);
    const QString b = PassPhrases::hashPhrase(QStringLiteral("pkvdm"), 40);
    EXPECT_NE(a, b);
    // The count stands in the hash, so one made with 40 iterations can be checked whatever count
    // new hashes use.
    EXPECT_TRUE(a.startsWith(QStringLiteral("pbkdf2-sha256$40$")));
    EXPECT_TRUE(PassPhrases::verify(QStringLiteral("pkvdm"), a));
    EXPECT_TRUE(PassPhrases::verify(QStringLiteral("pkvdm"), b));
    EXPECT_FALSE(PassPhrases::verify(QStringLiteral("pkvdM"), a));
    // A stored text that is not a hash matches nothing here, not even the identical phrase.
    EXPECT_FALSE(PassPhrases::verify(QStringLiteral("pkvdm"), QStringLiteral("pkvdm")));
    // Holds the default at 100000 or more; the small counts belong to the tests.
    EXPECT_GE(PassPhrases::kDefaultIterations, 100000);
}

TEST(StateDisplayTest, CodesShowTheirTextAndColour)
{
    struct Case
    {
        int code;
        const char* text;
        QColor background;
    };
    // 7 and 254 stand for codes without a state of their own, while 255 next to them is the empty
    // grey display. One label goes through the whole table, so each state must replace the text
    // and colour of the one before.
    const Case cases[] = {
        {0, "Init", QColor(135, 206, 235)},     {1, "Ready", QColor(255, 165, 0)},
        {2, "Run", QColor(0, 255, 0)},          {3, "Error", QColor(255, 0, 0)},
        {4, "Bootloader", QColor(255, 255, 0)}, {5, "Resetting...", QColor(135, 206, 235)},
        {7, "Unknow", QColor(0, 0, 0)},         {254, "Unknow", QColor(0, 0, 0)},
        {255, "", QColor(128, 128, 128)},
    };
    test::Program f;
    auto* label = f.get<QLabel>("label_DriverStatus");
    for (const Case& c : cases) {
        f.form->stateDisplay().show(c.code);
        EXPECT_EQ(label->text(), QString::fromLatin1(c.text)) << c.code;
        // The text is also reported under the label's name, so the parameter set must agree with
        // the window.
        EXPECT_EQ(f.parameterSet().reported("label_DriverStatus"), QString::fromLatin1(c.text)) << c.code;
        EXPECT_EQ(label->palette().color(QPalette::Window), c.background) << c.code;
        // Without this a label does not paint its palette's window colour, and the state would
        // show as text alone.
        EXPECT_TRUE(label->autoFillBackground());
    }
}

TEST(StateDisplayTest, FollowsTheLinkAndKeepsTheLastStateOnAFailedQuery)
{
    test::Program f;
    auto* label = f.get<QLabel>("label_DriverStatus");
    StateDisplay& display = f.form->stateDisplay();
    int queries = 0;
    bool fail = false;
    // Stands in for the device query: it counts the calls and can be switched to fail through
    // `fail`.
    display.GetDeviceStatus = [&]() -> link::Result<std::int32_t> {
        ++queries;
        if (fail) {
            return link::Failure::NoAnswer;
        }
        return 2;
    };
    display.SetStateInfo();
    // Without a link the device is not asked, and the display takes the grey of code 255.
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(128, 128, 128));

    LinkTestAccess::enterFlags(f.form->deviceLink(), false, true);
    display.SetStateInfo();
    EXPECT_EQ(label->text(), QStringLiteral("Run"));

    fail = true;
    display.SetStateInfo();
    // The second query shows that the device was asked again and failed; "Run" was kept on purpose
    // and not for want of a query.
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(label->text(), QStringLiteral("Run"));

    LinkTestAccess::enterFlags(f.form->deviceLink(), false, false);
    // Nothing was called on the display since the flags changed, so the link's change itself must
    // have emptied it.
    EXPECT_EQ(label->text(), QString()) << "emptied as the link goes, before the next pass";
    // A whole pass afterwards must not bring the old text back, neither in the label nor in the
    // reported value.
    f.form->serviceCycle().CommunicationManagement();
    EXPECT_EQ(label->text(), QString());
    EXPECT_EQ(f.parameterSet().reported("label_DriverStatus"), QString());
}

}  // namespace
}  // namespace soltara
