/*
 * Checks the login window's fields at start-up, while typing and during destruction, and then how
 * the updater window names its download, shows release notes and closes. No service is started:
 * the tests set the profile and the settings file and read the widgets back. init() deletes that
 * file and rebuilds Nexus, so a test that needs a stored account writes it before it makes the
 * window. The last test joins both windows through ConnectUpdater().
 */
#include "TestEnv.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "app/Startup.h"
#include "core/Resources.h"
#include "lobby/NewLoginWidget.h"
#include "lobby/downLoadExeFile.h"
#include "platform/UserDefaults.h"
#include "window/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

// The start-up windows: the login window as start-up prepares it, and the
// updater window's offer.
class TestLoginWindow : public QObject
{
    Q_OBJECT

    QLineEdit* edit(NewLoginWidget& login, const char* name)
    {
        return login.findChild<QLineEdit*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/login.ini"));
    }

    // Without the deletion, a name stored by one test would make the next one look like a later
    // start and m_bFirstRun would come out differently. The profile is written after Starting(),
    // on the new instance.
    void init()
    {
        QFile::remove(UserDefaultsFile());
        Nexus::ReleaseInstance();
        Nexus::Instance()->Starting();
        Nexus::GetProfile()->m_strScaleLabel = QStringLiteral("x1.5");
    }

    void cleanup() { Nexus::ReleaseInstance(); }

    void firstStartShowsEmptyFieldsAndMarksTheFirstRun()
    {
        NewLoginWidget login;
        login.ShowLoginWindow();
        QVERIFY(login.isVisible());
        QVERIFY(login.isWindow());
        QCOMPARE(login.size(), QSize(696, 445));
        QVERIFY(Nexus::GetProfile()->m_bFirstRun);
        // In the hint state text() is empty: the hint is not part of the field's content.
        QCOMPARE(login.UsrInfoInitFlag(), int(NewLoginWidget::FieldHint));
        QVERIFY(edit(login, "usrNameEdit")->text().isEmpty());
    }

    void storedAccountIsFilledIn()
    {
        SetUserDefaultsText(QStringLiteral("UserName"), QStringLiteral("13800000001"));
        NewLoginWidget login;
        login.ShowLoginWindow();
        // A stored name is enough to make this a later start; no password has been stored here.
        QVERIFY(!Nexus::GetProfile()->m_bFirstRun);
        QCOMPARE(edit(login, "usrNameEdit")->text(), QStringLiteral("13800000001"));
        QCOMPARE(login.UsrInfoInitFlag(), int(NewLoginWidget::FieldInput));
    }

    void typingAPasswordHidesItAndShowsTheEye()
    {
        // With the name filled in, the password is the one thing still missing, so the button's
        // colour below depends on the password alone.
        SetUserDefaultsText(QStringLiteral("UserName"), QStringLiteral("teacher"));
        NewLoginWidget login;
        login.ShowLoginWindow();
        QLineEdit* password = edit(login, "pwdEdit");
        auto* eye = login.findChild<QPushButton*>(QStringLiteral("btnPwdSeeNot"));
        auto* button = login.findChild<QPushButton*>(QStringLiteral("btnLogin"));
        QTest::keyClicks(password, QStringLiteral("secret1"));
        QCOMPARE(login.PwdInfoInitFlag(), int(NewLoginWidget::FieldInput));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(eye->isVisible());
        // Only the beginning of the style sheet is compared, as it holds the background: #f74945
        // with both fields filled, #ff9999 once the password is empty.
        QVERIFY(button->styleSheet().startsWith(
            QStringLiteral("QPushButton{background-color: #f74945")));
        eye->click();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        // Clearing from code sends no key event, yet the eye and the button follow, so they depend
        // on the text and not on key presses.
        password->clear();
        QVERIFY(!eye->isVisible());
        QVERIFY(button->styleSheet().startsWith(
            QStringLiteral("QPushButton{background-color: #ff9999")));
    }

    void closingWithTheFocusInAFieldReadsNoFreedForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("erased"); // backspaces after typing
        QTest::newRow("password typed") << QStringLiteral("secret1") << 0;
        // One character and one backspace leave the field empty but focused, the state in which
        // losing the focus could bring the hint back.
        QTest::newRow("password typed and erased") << QStringLiteral("s") << 1;
    }

    // As at quit: the window is destroyed while the password field has the
    // focus. Once its destruction has begun no slot of the window may run (an
    // emptied field would report its hint again); under AddressSanitizer a
    // read of the freed form fails the test as well.
    void closingWithTheFocusInAFieldReadsNoFreedForm()
    {
        QFETCH(QString, typed);
        QFETCH(int, erased);
        SetUserDefaultsText(QStringLiteral("UserName"), QStringLiteral("teacher"));
        // Made with new so that the test decides when it is destroyed, while the spy is still
        // there to be read.
        auto* login = new NewLoginWidget;
        login->ShowLoginWindow();
        login->activateWindow();
        // A field has the keyboard focus only in an active window, so activation is waited for
        // before the focus.
        QVERIFY(QTest::qWaitForWindowActive(login));
        QLineEdit* field = edit(*login, "pwdEdit");
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, typed);
        for (int i = 0; i < erased; ++i)
            QTest::keyClick(field, Qt::Key_Backspace);
        // Made after the typing, so that flag changes from typing and erasing are not counted. The
        // spy outlives the window and keeps what it recorded.
        QSignalSpy hints(login, &NewLoginWidget::PwdInfoInitFlagChanged);
        delete login;
        QVERIFY(hints.isEmpty());
    }

    void installerNameComesFromTheUrl_data()
    {
        QTest::addColumn<QString>("url");
        // The value isFileNameEmpty() has to return: true when the address does give a file name,
        // false when it gives none.
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("named file")
            << "https://x.example/dl/NvClass-2.1.0.deb" << true << "NvClass-2.1.0.deb";
        // The name is decoded: %20 becomes a space.
        QTest::newRow("encoded name")
            << "https://x.example/dl/Nv%20Class.deb" << true << "Nv Class.deb";
        QTest::newRow("folder only") << "https://x.example/dl/" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }

    void installerNameComesFromTheUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, named);
        QFETCH(QString, fileName);
        downLoadExeFile updater;
        // Called before FileName(), because this call is what takes the name from the address.
        QCOMPARE(updater.isFileNameEmpty(QUrl(url)), named);
        QCOMPARE(updater.FileName(), fileName);
    }

    void releaseNotesBecomeLines_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("shown");
        // "更快|更稳||更好" splits into four pieces; the empty third one is dropped and the rest become
        // three lines.
        QTest::newRow("empty pieces dropped") << "更快|更稳||更好"
                                              << "更快\n更稳\n更好";
        QTest::newRow("leading separator") << "|新功能"
                                           << "新功能";
        QTest::newRow("no notes replaces the sample text") << ""
                                                           << "";
    }

    void releaseNotesBecomeLines()
    {
        QFETCH(QString, notes);
        QFETCH(QString, shown);
        // Set before ShowUpdateInfo(), which puts the notes into the label.
        Nexus::GetProfile()->m_strUpdateMessage = notes;
        downLoadExeFile updater;
        updater.ShowUpdateInfo();
        QVERIFY(updater.isVisible());
        QCOMPARE(updater.findChild<QLabel*>(QStringLiteral("labeldownload"))->text(), shown);
    }

    void closingAnOptionalUpdateShowsTheLogin_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("optional") << false;
        QTest::newRow("forced") << true;
    }

    void closingAnOptionalUpdateShowsTheLogin()
    {
        QFETCH(bool, forced);
        MainWindow window;
        window.RegisterNexusObjects();
        // Set before the updater is made, connected and shown, so the flag is in place throughout.
        Nexus::GetProfile()->m_bForceUpdate = forced;
        downLoadExeFile updater;
        ConnectUpdater(updater, window);
        updater.ShowUpdateInfo();
        // Closing an optional update hides the updater and shows the login window. With a forced
        // one the updater stays and the login window remains hidden, so the user cannot get past
        // it this way.
        updater.OnClose();
        QCOMPARE(updater.isVisible(), forced);
        QCOMPARE(window.LoginWidget().isVisible(), !forced);
    }
};

NVCLASS_TEST_MAIN(TestLoginWindow)
#include "tst_loginwindow.moc"
