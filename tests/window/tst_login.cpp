/*
 * Drives a real login window against a ClassroomService that the test owns, and checks a login
 * from three sides: the form the service received, the message the user reads, and what ends up in
 * the settings file and the secret store. init() empties both stores, starts a new service and
 * rebuilds Nexus before the profile gets the service's login address, so that order matters. The
 * tests type through type(), submit, and read back through message() and sentForms(). The last
 * test swaps in a MainWindow and a proxy, because it needs the configuration download as well.
 */
#include "LoopbackProxy.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "lobby/NewLoginWidget.h"
#include "lobby/ProxyDialog.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "window/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;
using nvclass::service::ServiceSettings;

namespace {

// Stands in for the main window: the login window asks it for phase 2.
class PhaseRecorder : public QObject
{
    Q_OBJECT
signals:
    // The recorder holds no state: a QSignalSpy on this signal keeps the phase as the first
    // argument of each emission, and the tests compare it with LoginPhaseLoggedIn.
    void UpdateLoginProgress(int phase);
};

} // namespace

// Logging in against the local classroom service: what is sent, what the
// user is told, and what is remembered.
class TestLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    // Installed by address in initTestCase(), so it has to live as long as the test object. Its
    // content carries over between tests, which is why init() removes the password and makes the
    // store available again.
    MemorySecretStore m_secrets;
    // Shared by the tests; each one that counts phases makes its own spy, so counts start at zero.
    PhaseRecorder m_mainWindow;

    // Finds a part of the form by type and object name. findChild() gives null if either differs,
    // and callers use the result directly, so the names must match those in the form.
    template <typename T> static T* child(NewLoginWidget& login, const char* name)
    {
        return login.findChild<T*>(QString::fromLatin1(name));
    }

    // Types like a user: the first key press moves a field out of its hint.
    static void type(NewLoginWidget& login, const char* field, const QString& text)
    {
        // clear() comes before the keys because ShowLoginWindow() may have filled the field from a
        // stored account, and the new text would otherwise be added to the old. Key events are
        // used rather than setText(), which leaves the field in its hint state.
        QLineEdit* edit = child<QLineEdit>(login, field);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // An empty string means that the user is being told nothing. Tests empty the label with
    // OnLoginFailMsg(QString()) before they look for a repeated message.
    static QString message(NewLoginWidget& login)
    {
        return child<QLabel>(login, "labelErrorMsg")->text();
    }

    // Collects one form field from the logged login requests, in log order. A list with a single
    // entry therefore shows that the field was sent once, and an empty list that it was not sent
    // at all. It reads m_service, so it must not be called once a test has stopped the service.
    QList<QByteArray> sentForms(const char* field)
    {
        QList<QByteArray> values;
        for (const auto& entry : m_service->requestLog().entries()) {
            if (entry.path != QLatin1String("/api/login"))
                continue;
            for (const auto& part : entry.parts) {
                if (part.name == QLatin1String(field))
                    values << part.content;
            }
        }
        return values;
    }

private slots:
    // Runs once, before the first window is made: the windows then find their resources, a
    // settings file of the test's own, and the in-memory store in place of a real keyring.
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/login.ini"));
        SecretStore::SetInstance(&m_secrets);
    }

    // The settings file and the password go first, because ShowLoginWindow() fills the fields from
    // them. A new service keeps requests of an earlier test out of sentForms(). The profile is
    // written last, since it is reached through the Nexus instance that has just been made.
    void init()
    {
        QFile::remove(UserDefaultsFile());
        m_secrets.Remove(QStringLiteral("UserPwd"));
        m_secrets.SetAvailable(true);
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
        Nexus::ReleaseInstance();
        Nexus::Instance()->Starting();
        Nexus::GetProfile()->m_strScaleLabel = QStringLiteral("x1.5");
        Nexus::GetProfile()->m_strUserLoginUrl
            = m_service->urls().http(QStringLiteral("/api/login"));
    }

    // The application proxy is shared by the whole process, so one confirmed in a dialog would
    // also route the requests of the next test. Resetting m_service does nothing if the test has
    // already stopped it.
    void cleanup()
    {
        Nexus::ReleaseInstance();
        m_service.reset();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }

    void aGoodLoginStoresTheAccountAndOpensTheLobby()
    {
        NewLoginWidget login;
        login.ShowLoginWindow();
        login.SetMainWindow(&m_mainWindow);
        QSignalSpy phases(&m_mainWindow, &PhaseRecorder::UpdateLoginProgress);
        type(login, "usrNameEdit", QStringLiteral("teach er"));
        type(login, "pwdEdit", QStringLiteral("teach123"));
        QTest::keyClick(child<QLineEdit>(login, "pwdEdit"), Qt::Key_Return);
        // Checked without waiting: the login has run to its end by the time the key press returns.
        QCOMPARE(phases.size(), 1);
        QCOMPARE(phases.first().first().toInt(), int(LoginPhaseLoggedIn));
        // Blanks are not sent, but the name is kept as typed.
        QCOMPARE(sentForms("username"), QList<QByteArray> { "teacher" });
        QCOMPARE(UserDefaultsText(QStringLiteral("UserName")), QStringLiteral("teach er"));
        DataManager* data = Nexus::GetDataManager();
        // The local service's account for teacher is user 1001 of school s1; student1, used
        // further down, is user 1002.
        QCOMPARE(data->m_dwUserId.load(), 1001);
        QCOMPARE(data->m_strSchoolId.get(), QStringLiteral("s1"));
        // Remembered in the keyring, never in the settings file.
        QCOMPARE(m_secrets.Secret(QStringLiteral("UserPwd")), QStringLiteral("teach123"));
        // The file is read as raw bytes, so the password would be found under whatever key it was
        // written. A file that cannot be opened fails the test instead of passing as one without
        // the password.
        QFile settings(UserDefaultsFile());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(!settings.readAll().contains("teach123"));
        QCOMPARE(child<QPushButton>(login, "btnLogin")->text(), QStringLiteral("登录"));

        NewLoginWidget next; // the next start fills both fields in
        next.ShowLoginWindow();
        QCOMPARE(child<QLineEdit>(next, "pwdEdit")->text(), QStringLiteral("teach123"));
        // A password filled in from the store puts the field in the input state, which otherwise
        // takes a key press.
        QCOMPARE(next.PwdInfoInitFlag(), int(NewLoginWidget::FieldInput));
    }

    // An older password is stored first. Finding the store empty afterwards shows that the login
    // removed it, not merely that the new one was not written.
    void uncheckingRememberForgetsThePassword()
    {
        m_secrets.Write(QStringLiteral("UserPwd"), QStringLiteral("older"));
        NewLoginWidget login;
        login.ShowLoginWindow();
        login.SetMainWindow(&m_mainWindow);
        type(login, "usrNameEdit", QStringLiteral("student1"));
        type(login, "pwdEdit", QStringLiteral("study123"));
        child<QCheckBox>(login, "checkBox")->setChecked(false);
        QTest::mouseClick(child<QPushButton>(login, "btnLogin"), Qt::LeftButton);
        QCOMPARE(Nexus::GetDataManager()->m_dwUserId.load(), 1002);
        QVERIFY(m_secrets.Secret(QStringLiteral("UserPwd")).isEmpty());
    }

    // A checked box that keeps nothing would be a silent lie.
    void withoutAKeyringNothingIsOfferedToBeRemembered()
    {
        // Set before the window is shown, because showing it is what disables the box and gives
        // the message.
        m_secrets.SetAvailable(false);
        NewLoginWidget login;
        login.ShowLoginWindow();
        login.SetMainWindow(&m_mainWindow);
        auto* remember = child<QCheckBox>(login, "checkBox");
        QVERIFY(!remember->isChecked());
        QVERIFY(!remember->isEnabled());
        QCOMPARE(message(login), QStringLiteral("此桌面没有密钥环,无法记住密码"));
        // Said once: start-up shows the window a second time.
        login.OnLoginFailMsg(QString());
        // The label was emptied just before, so a notice given a second time could not be mistaken
        // for the first one.
        login.ShowLoginWindow();
        QCOMPARE(message(login), QString());
        QVERIFY(!remember->isChecked());
        type(login, "usrNameEdit", QStringLiteral("student1"));
        type(login, "pwdEdit", QStringLiteral("study123"));
        QTest::mouseClick(child<QPushButton>(login, "btnLogin"), Qt::LeftButton);
        QCOMPARE(Nexus::GetDataManager()->m_dwUserId.load(), 1002);
        QVERIFY(m_secrets.Secret(QStringLiteral("UserPwd")).isEmpty());
    }

    // Told once, not at every start (each start makes its login window
    // anew); a keyring found meanwhile and lost again is told again.
    void withoutAKeyringTheUserIsToldOnceNotAtEveryStart()
    {
        const QString told = QStringLiteral("此桌面没有密钥环,无法记住密码");
        // Plays one program start. A window returned as a temporary is destroyed at the end of its
        // statement, before the next start; the one kept as second stays for three checks. Since
        // the window is new each time, the fact that the user was told has to be kept outside it.
        const auto start = [this](bool keyring) {
            m_secrets.SetAvailable(keyring);
            auto login = std::make_unique<NewLoginWidget>();
            login->ShowLoginWindow();
            return login;
        };
        QCOMPARE(message(*start(false)), told);
        const auto second = start(false);
        QCOMPARE(message(*second), QString());
        QVERIFY(!child<QCheckBox>(*second, "checkBox")->isEnabled());
        // The message is not repeated, but the tooltip still tells why the box is disabled.
        QCOMPARE(child<QCheckBox>(*second, "checkBox")->toolTip(), told);
        // This start finds a keyring and says nothing, but it ends the silence: the next start
        // without one tells the user again.
        QCOMPARE(message(*start(true)), QString());
        QCOMPARE(message(*start(false)), told);
    }

    // Three groups of rows: the service refuses the account, the exchange itself fails, or a field
    // is left empty. The three failures share one message, while each refusal and each empty field
    // has its own.
    void refusalsAndFailuresAreShown_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // 0 none, 1 service stopped, 2 malformed, 3 HTTP error with the
        // service's JSON body (its "message" is not shown)
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("shown");
        QTest::newRow("wrong password") << "teacher"
                                        << "wrong-password" << 0 << "密码错误";
        QTest::newRow("unknown account") << "nobody"
                                         << "whatever1" << 0 << "用户不存在";
        QTest::newRow("service stopped") << "teacher"
                                         << "teach123" << 1 << "网络连接异常";
        QTest::newRow("broken answer") << "teacher"
                                       << "teach123" << 2 << "网络连接异常";
        QTest::newRow("HTTP error with a JSON body") << "teacher"
                                                     << "teach123" << 3 << "网络连接异常";
        QTest::newRow("no user name") << ""
                                      << "teach123" << 0 << "用户名为空";
        QTest::newRow("no password") << "teacher"
                                     << "" << 0 << "密码为空";
    }

    void refusalsAndFailuresAreShown()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, fault);
        QFETCH(QString, shown);
        // The profile keeps the login address, so the click goes to a service that is no longer
        // there. From here on m_service is null, and the test must not use it in this row.
        if (fault == 1)
            m_service.reset();
        if (fault == 2 || fault == 3) {
            // Registered for the login path before the click, so that the request meets it. Fault
            // 3, for example, becomes Kind::Status with status 500.
            HttpFault broken;
            broken.kind = fault == 2 ? HttpFault::Kind::Malformed : HttpFault::Kind::Status;
            broken.status = 500;
            m_service->httpFaults().set(QStringLiteral("/api/login"), broken);
        }
        NewLoginWidget login;
        login.ShowLoginWindow();
        login.SetMainWindow(&m_mainWindow);
        QSignalSpy phases(&m_mainWindow, &PhaseRecorder::UpdateLoginProgress);
        // For an empty value the field is not touched at all, so it is still in its hint state
        // when the button is clicked.
        if (!user.isEmpty())
            type(login, "usrNameEdit", user);
        if (!password.isEmpty())
            type(login, "pwdEdit", password);
        QTest::mouseClick(child<QPushButton>(login, "btnLogin"), Qt::LeftButton);
        QCOMPARE(message(login), shown);
        QVERIFY(phases.isEmpty());
        // A failed attempt leaves nothing behind, not even the name. init() emptied both places,
        // so anything found here would come from this click.
        QVERIFY(UserDefaultsText(QStringLiteral("UserName")).isEmpty());
        QVERIFY(m_secrets.Secret(QStringLiteral("UserPwd")).isEmpty());
        QCOMPARE(child<QPushButton>(login, "btnLogin")->text(), QStringLiteral("登录"));
    }

    void pastedTextDoesNotCountUntilAKeyIsPressed()
    {
        NewLoginWidget login;
        login.ShowLoginWindow();
        // setText() sends no key event, so the field keeps its hint state although it shows
        // "teacher". The window goes by that state and reports an empty user name without sending
        // a request.
        child<QLineEdit>(login, "usrNameEdit")->setText(QStringLiteral("teacher")); // a paste
        type(login, "pwdEdit", QStringLiteral("teach123"));
        QTest::mouseClick(child<QPushButton>(login, "btnLogin"), Qt::LeftButton);
        QCOMPARE(message(login), QStringLiteral("用户名为空"));
        QVERIFY(sentForms("username").isEmpty());
    }

    // Said, and the button given back: the user may fix the network
    // settings and log in without a restart.
    void withoutAConfigurationTheButtonIsGivenBack()
    {
        // Takes back the address that init() set, which leaves the profile as it is when no
        // configuration has arrived.
        Nexus::GetProfile()->m_strUserLoginUrl = QString();
        NewLoginWidget login;
        login.ShowLoginWindow();
        type(login, "usrNameEdit", QStringLiteral("teacher"));
        type(login, "pwdEdit", QStringLiteral("teach123"));
        QTest::mouseClick(child<QPushButton>(login, "btnLogin"), Qt::LeftButton);
        QCOMPARE(message(login), QStringLiteral("获取配置异常,关闭后重试"));
        QCOMPARE(child<QPushButton>(login, "btnLogin")->text(), QStringLiteral("登录"));
        QVERIFY(sentForms("username").isEmpty());
        // Pressed again, it tries again (and says so again).
        login.OnLoginFailMsg(QString());
        QTest::mouseClick(child<QPushButton>(login, "btnLogin"), Qt::LeftButton);
        QCOMPARE(message(login), QStringLiteral("获取配置异常,关闭后重试"));
    }

    // On a network that lets traffic out only through a proxy the first
    // configuration fetch fails. Confirming the proxy settings fetches it
    // through the proxy, and the login works without a restart. The service
    // has a name only the proxy resolves.
    void confirmingAProxyFetchesTheMissingConfiguration()
    {
        LoopbackProxy proxy;
        QVERIFY(proxy.listen());
        const QString proxied = QStringLiteral("http://classroom.proxied.test:%1")
                                    .arg(QUrl(m_service->urls().httpBase()).port());
        // Drops the instance that already has a login address from init(). The environment
        // variable is set before Starting(), so the new instance comes up with the proxied
        // address.
        Nexus::ReleaseInstance();
        qputenv("NVCLASS_CLASSROOM_URL", proxied.toUtf8());
        Nexus::Instance()->Starting();
        Nexus::GetProfile()->m_strScaleLabel = QStringLiteral("x1.5");
        MainWindow window;
        Nexus::GetProfile()->StartThreads();
        window.RegisterNexusObjects();
        window.InitUI();
        Nexus::GetDataManager()->DownloadServConfig(); // direct: the name resolves nowhere
        NewLoginWidget& login = window.LoginWidget();
        login.ShowLoginWindow();
        type(login, "usrNameEdit", QStringLiteral("teacher"));
        type(login, "pwdEdit", QStringLiteral("teach123"));
        QTest::mouseClick(child<QPushButton>(login, "btnLogin"), Qt::LeftButton);
        // The direct fetch left the profile without a login address, so the click ends as in
        // withoutAConfigurationTheButtonIsGivenBack().
        QCOMPARE(message(login), QStringLiteral("获取配置异常,关闭后重试"));

        // The dialog runs modally: it is filled in from inside its own loop.
        QTimer::singleShot(0, this, [&proxy] {
            // Null if no modal window is up or it is of another class; then nothing is filled in,
            // and the checks after the click fail.
            auto* dialog = qobject_cast<ProxyDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->findChild<QCheckBox*>(QStringLiteral("checkProxyStatus"))->setChecked(true);
            dialog->findChild<QComboBox*>(QStringLiteral("comboBox"))->setCurrentIndex(2);
            dialog->findChild<QLineEdit*>(QStringLiteral("editAddress"))
                ->setText(QStringLiteral("127.0.0.1"));
            dialog->findChild<QLineEdit*>(QStringLiteral("editPort"))
                ->setText(QString::number(proxy.port()));
            dialog->accept();
        });
        // Returns once the timer's lambda has accepted the dialog. The lambda holds proxy by
        // reference, which is still alive then.
        child<QPushButton>(login, "btnProxy")->click();
        // The fetch goes on after the dialog has closed, so its result is waited for, up to 10
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!Nexus::GetProfile()->m_strUserLoginUrl.get().isEmpty(), 10000);
        // A client sends an HTTP proxy the full address in the request line, not just the path.
        // Finding that line in the proxy's own list shows that the configuration came this way.
        QVERIFY(proxy.requests().contains(
            QStringLiteral("GET ") + proxied + QStringLiteral("/narvi-servers.properties")));
        // The lobby itself is not opened here: its load would outlive the
        // test's window.
        login.SetMainWindow(&m_mainWindow);
        QSignalSpy phases(&m_mainWindow, &PhaseRecorder::UpdateLoginProgress);
        // Nothing is typed again: the name and password entered before the proxy was set are still
        // in the fields.
        QTest::mouseClick(child<QPushButton>(login, "btnLogin"), Qt::LeftButton);
        QCOMPARE(message(login), QString());
        QCOMPARE(phases.size(), 1);
        QCOMPARE(Nexus::GetDataManager()->m_dwUserId.load(), 1001);
    }
};

// The classes with Q_OBJECT are defined in this .cpp, so the code moc generates for them has to be
// included after them, or their meta-objects are undefined at link time.
NVCLASS_TEST_MAIN(TestLogin)
#include "tst_login.moc"
