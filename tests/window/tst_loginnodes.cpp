/*
 * Checks how picking a network node in the login window's combo box rewrites the addresses in the
 * profile, and how a sign-on address that carries a ticket becomes a login. configure() puts lists
 * and addresses into the profile and then calls OnDownloadCfgFinished(), which fills the combo
 * box; a change of its index afterwards rewrites the current addresses. init() builds a whole
 * MainWindow for each test, because the login window is reached through it. The node tests read
 * the profile and the combo box and start no service, while the ticket test runs its own.
 */
#include "LogCapture.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "lobby/NewLoginWidget.h"
#include "lobby/ProxyDialog.h"
#include "platform/UserDefaults.h"
#include "window/MainWindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QUrlQuery>

using nvclass::service::ClassroomService;
using nvclass::test::LogCapture;

namespace {

// Addresses as a plain configuration on the classroom host names them.
const QString kHost = QStringLiteral("127.0.0.1");
const QString kSocket = QStringLiteral("ws://127.0.0.1:5000/ws");
const QString kJoin = QStringLiteral("http://127.0.0.1:4000/api/room/join");
const QString kMediaKey = QStringLiteral("http://127.0.0.1:4000/api/media/key");

} // namespace

// The login window's network-node choice and its ticket login.
class TestLoginNodes : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;

    // Belongs to the window that init() makes anew, so a reference must not be kept from one test
    // to the next.
    NewLoginWidget& login() { return m_window->LoginWidget(); }
    QComboBox* nodes() { return login().findChild<QComboBox*>(QStringLiteral("comboBox")); }
    Profile* profile() { return Nexus::GetProfile(); }

    // A configuration arrives, as the registry hands it to the login window.
    void configure(const QString& operators, const QString& servers, const QString& socket)
    {
        // Both lists are separated by bars and matched by position. "telecom|unicom" with
        // "node-a:9001|node-b:9002" gives telecom the first node and unicom the second; in the
        // combo box they are at 1 and 2, because Auto takes 0.
        profile()->m_strIspList = operators;
        profile()->m_strClassroomServers = servers;
        // Each address is set twice, as the default and as the current one. The tests read back
        // the current ones, which a chosen node rewrites and Auto returns to the configured
        // values.
        profile()->m_strDefaultAppServerUrl = socket;
        profile()->m_strDefaultRegServerUrl = kJoin;
        profile()->m_strDefaultAgoraDynamicKeyURL = kMediaKey;
        profile()->m_strAppServerUrl = socket;
        profile()->m_strRegServerUrl = kJoin;
        profile()->m_strAgoraDynamicKeyURL = kMediaKey;
        // Comes last, because this call makes the window take up what was written above.
        login().OnDownloadCfgFinished();
    }

    QStringList items()
    {
        QStringList texts;
        for (int i = 0; i < nodes()->count(); ++i)
            texts << nodes()->itemText(i);
        return texts;
    }

    // The socket is a parameter because the tests may configure another one; the other two
    // addresses are fixed. A QCOMPARE that fails here leaves this helper only: the test is marked
    // as failed, but its remaining lines still run.
    void verifyConfiguredAddresses(const QString& socket)
    {
        QCOMPARE(profile()->m_strAppServerUrl.get(), socket);
        QCOMPARE(profile()->m_strRegServerUrl.get(), kJoin);
        QCOMPARE(profile()->m_strAgoraDynamicKeyURL.get(), kMediaKey);
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/loginnodes.ini"));
    }

    void init()
    {
        qputenv("NVCLASS_CLASSROOM_URL", QStringLiteral("http://%1:4000").arg(kHost).toUtf8());
        Nexus::Instance()->Starting();
        m_window = std::make_unique<MainWindow>();
        // Registration and InitUI() come before a test reaches for login() or its combo box.
        m_window->RegisterNexusObjects();
        m_window->InitUI();
    }

    void cleanup() { m_window.reset(); }

    void aChosenNodeCarriesTheClassroomAddresses_data()
    {
        QTest::addColumn<QString>("socket"); // as configured
        // Indexes picked one after another; the expected values hold for the state after the last
        // one.
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<QString>("appServer");
        QTest::addColumn<QString>("regServer");
        QTest::addColumn<QString>("serverIp");
        // Expected m_dwNetworkTested: 1 while a node is chosen, 0 on Auto.
        QTest::addColumn<int>("tested");
        QTest::newRow("second operator") << kSocket << QList<int> { 2 } << "ws://node-b:9002/ws"
                                         << "http://node-b:4000/api/room/join"
                                         << "node-b:9002" << 1;
        // Expects the same result as picking the second operator straight away, so nothing of
        // node-a may remain from the first choice.
        QTest::newRow("one operator, then another")
            << kSocket << QList<int> { 1, 2 } << "ws://node-b:9002/ws"
            << "http://node-b:4000/api/room/join"
            << "node-b:9002" << 1;
        // Goes through 1 first, because setting a combo box to the index it already has emits no
        // change. On Auto the addresses are the configured ones again, while m_strServerIp names
        // the first node of the list.
        QTest::newRow("back to Auto")
            << kSocket << QList<int> { 1, 0 } << kSocket << kJoin << "node-a:9001" << 0;
        // A certificate names the host: a secure address keeps it rather
        // than fall back to a plain connection to the node.
        QTest::newRow("secure addresses keep their host")
            << "wss://127.0.0.1/ws" << QList<int> { 2 } << "wss://127.0.0.1/ws"
            << "http://node-b:4000/api/room/join"
            << "node-b:9002" << 1;
    }

    void aChosenNodeCarriesTheClassroomAddresses()
    {
        QFETCH(QString, socket);
        QFETCH(QList<int>, choices);
        QFETCH(QString, appServer);
        QFETCH(QString, regServer);
        QFETCH(QString, serverIp);
        QFETCH(int, tested);
        configure(
            QStringLiteral("telecom|unicom"), QStringLiteral("node-a:9001|node-b:9002"), socket);
        QCOMPARE(items(), (QStringList { "Auto", "telecom", "unicom" }));
        QCOMPARE(nodes()->currentIndex(), 0);
        // Each step changes the index as a user's pick would, and the window rewrites the profile
        // in response.
        for (int choice : choices)
            nodes()->setCurrentIndex(choice);
        QCOMPARE(profile()->m_strAppServerUrl.get(), appServer);
        QCOMPARE(profile()->m_strRegServerUrl.get(), regServer);
        QCOMPARE(QUrl(profile()->m_strAgoraDynamicKeyURL.get()).host(), QUrl(regServer).host());
        QCOMPARE(profile()->m_strServerIp.get(), serverIp);
        QCOMPARE(Nexus::GetDataManager()->m_dwNetworkTested.load(), tested);
    }

    void aNewConfigurationGoesBackToAuto()
    {
        configure(
            QStringLiteral("telecom|unicom"), QStringLiteral("node-a:9001|node-b:9002"), kSocket);
        nodes()->setCurrentIndex(2);
        // The same values arrive again, so the return to Auto must come from the arrival itself
        // and not from a difference. configure() has already written the plain addresses, so the
        // checks below show that the window does not put those of node-b back.
        configure(
            QStringLiteral("telecom|unicom"), QStringLiteral("node-a:9001|node-b:9002"), kSocket);
        QCOMPARE(nodes()->currentIndex(), 0);
        verifyConfiguredAddresses(kSocket);
        QCOMPARE(Nexus::GetDataManager()->m_dwNetworkTested.load(), 0);
    }

    // Neither the field nor the open list may clip an operator's name.
    void theOperatorNamesAreReadInFull()
    {
        // Shown first, so that the widths measured below are those of a laid-out window.
        login().ShowLoginWindow();
        configure(
            QStringLiteral("telecom|unicom"), QStringLiteral("node-a:9001|node-b:9002"), kSocket);
        QComboBox* choice = nodes();
        QVERIFY(choice->width() >= 100 && choice->width() <= 136);
        const QFontMetrics metrics = choice->fontMetrics();
        for (int i = 0; i < choice->count(); ++i) {
            choice->setCurrentIndex(i);
            QStyleOptionComboBox option;
            // The option is filled by hand because QComboBox::initStyleOption() is protected.
            // initFrom() copies the widget's rectangle, state and font; text and icon have to be
            // added for the style to measure the real content.
            option.initFrom(choice);
            option.currentText = choice->currentText();
            option.currentIcon = choice->itemIcon(i);
            option.iconSize = choice->iconSize();
            // The style's own answer for the text area, which leaves out the arrow.
            const QRect field = choice->style()->subControlRect(
                QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, choice);
            // The label puts the icon, 4 pixels, then the text into the field.
            const int needed
                = option.iconSize.width() + 4 + metrics.horizontalAdvance(option.currentText);
            // A 16 pixel icon and a text 50 pixels wide, for example, need 16 + 4 + 50 = 70
            // pixels. On failure the name and both widths are printed.
            QVERIFY2(field.width() >= needed,
                qPrintable(QStringLiteral("%1: %2 < %3")
                               .arg(option.currentText)
                               .arg(field.width())
                               .arg(needed)));
        }
        choice->showPopup();
        QAbstractItemView* list = choice->view();
        // The list may appear a little after showPopup() returns, so it is waited for before it is
        // measured.
        QTRY_VERIFY(list->isVisible());
        // The viewport is what remains for the items inside the frame and beside a scroll bar, so
        // it is compared with the width the items ask for.
        QVERIFY2(list->viewport()->width() >= list->sizeHintForColumn(0),
            qPrintable(QStringLiteral("%1 < %2")
                           .arg(list->viewport()->width())
                           .arg(list->sizeHintForColumn(0))));
        choice->hidePopup();
    }

    void anEmptyOperatorListStillOffersItsNode()
    {
        configure(QString(), QStringLiteral("node-a:9001"), kSocket);
        // An empty operator list still counts as one operator, with an empty name, and is paired
        // with the first node.
        QCOMPARE(items(), (QStringList { "Auto", "" }));
        nodes()->setCurrentIndex(1);
        QCOMPARE(profile()->m_strAppServerUrl.get(), QStringLiteral("ws://node-a:9001/ws"));
    }

    void anOperatorWithoutANodeChangesNothing()
    {
        configure(QStringLiteral("telecom|unicom"), QStringLiteral("node-a:9001"), kSocket);
        // unicom is second in its list, but there is only one node. The choice leaves the
        // addresses and the tested flag alone; telecom, picked next, still gets node-a.
        nodes()->setCurrentIndex(2);
        verifyConfiguredAddresses(kSocket);
        QCOMPARE(Nexus::GetDataManager()->m_dwNetworkTested.load(), 0);
        nodes()->setCurrentIndex(1);
        QCOMPARE(profile()->m_strAppServerUrl.get(), QStringLiteral("ws://node-a:9001/ws"));
    }

    void theProxyButtonOpensTheConnectionSettings()
    {
        QString opened;
        // The dialog runs modally: it is answered from inside its own loop.
        QTimer::singleShot(0, this, [&opened] {
            // If no ProxyDialog is up, opened stays empty and the comparison below fails.
            if (auto* dialog = qobject_cast<ProxyDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->windowTitle();
                dialog->reject();
            }
        });
        // Returns once the dialog has been rejected, so opened is already filled in on the next
        // line.
        login().findChild<QPushButton*>(QStringLiteral("btnProxy"))->click();
        QCOMPARE(opened, QStringLiteral("连接设置"));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void aTicketLogsIn_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("userId");
        // Another parameter follows the ticket, so the ticket has to end at the "&".
        QTest::newRow("ticket of a user")
            << "https://sso.example/cb?sso=1&ticket=teacher&x=1" << int(LoginPhaseLoggedIn) << 1001;
        // Phase 0 and user 0 stand for no login. This ticket is sent and refused, whereas the two
        // rows below send none.
        QTest::newRow("ticket of nobody") << "https://sso.example/cb?sso=1&ticket=nobody" << 0 << 0;
        QTest::newRow("no ticket") << "https://sso.example/cb?sso=1" << 0 << 0;
        QTest::newRow("not the sign-on page") << "https://example/cb?ticket=teacher" << 0 << 0;
    }

    void aTicketLogsIn()
    {
        QFETCH(QString, address);
        QFETCH(int, phase);
        QFETCH(int, userId);
        ClassroomService service;
        QVERIFY(service.start());
        // Names this service's own address, so it comes after start() and before the login window
        // is given the sign-on address.
        qputenv("NVCLASS_SSO_URL", service.urls().httpBase().toUtf8());
        // Made before the login, so that what is logged during it is captured.
        LogCapture log;
        QSignalSpy started(&login(), &NewLoginWidget::SNSLoginSuccess);
        // The checks follow without waiting: the ticket login is over when this call returns.
        login().OnSNSPageUrlChanged(QUrl(address));
        QCOMPARE(Nexus::GetProfile()->m_dwLoginPhase.load(), phase);
        QCOMPARE(Nexus::GetDataManager()->m_dwUserId.load(), userId);
        if (phase != 0) {
            QCOMPARE(Nexus::GetDataManager()->m_strSchoolId.get(), QStringLiteral("s1"));
            // This login window reports to the real main window, which has to be showing after a
            // login.
            QVERIFY(m_window->isVisible());
        }
        // The ticket is a credential: it is sent, never logged.
        QVERIFY(!LogCapture::contains(QStringLiteral("ticket=teacher")));
        // The same ticket as it looks in the JSON body of the request; the check above looks for
        // it as part of an address.
        QVERIFY(!LogCapture::contains(QStringLiteral("\"ticket\":\"teacher\"")));
        // Worked out from the address: one signal if it holds both "sso" and "ticket=", otherwise
        // none. The ticket of nobody also counts 1, so the signal does not mean that the service
        // accepted the ticket.
        QCOMPARE(started.size(),
            address.contains(QStringLiteral("sso")) && address.contains(QStringLiteral("ticket="))
                ? 1
                : 0);
        // Checks the body of each ticket request that was made, for example {"ticket":"teacher"}.
        // Rows that send no ticket have nothing to compare here; the signal count above covers
        // them.
        for (const auto& entry : service.requestLog().entries()) {
            if (entry.path == QLatin1String("/login/ticket"))
                QCOMPARE(entry.body,
                    QByteArray(R"({"ticket":")")
                        + QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("ticket")).toUtf8()
                        + "\"}");
        }
    }
};

NVCLASS_TEST_MAIN(TestLoginNodes)
#include "tst_loginnodes.moc"
