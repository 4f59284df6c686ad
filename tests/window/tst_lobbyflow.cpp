#include "ClientWindow.h"
#include "PrivateDisplay.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "lobby/LoadingUI.h"
#include "lobby/HisSchoolItem.h"
#include "lobby/PageButton.h"
#include "lobby/SchoolItem.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "window/MainWindow.h"

#include <QComboBox>
#include <QScreen>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;
using nvclass::service::ServiceSettings;

// The road from the login window to a lesson, on the client's real windows
// against the local classroom service.
class TestLobbyFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    MemorySecretStore m_secrets;

    template <typename T> static T* find(QWidget& root, const char* name)
    {
        return root.findChild<T*>(QString::fromLatin1(name));
    }

    NewLoginWidget& login() { return m_window->LoginWidget(); }

    void logIn(const QString& user, const QString& password)
    {
        for (const auto& [field, text] :
            { std::pair { "usrNameEdit", user }, { "pwdEdit", password } }) {
            QLineEdit* edit = find<QLineEdit>(login(), field);
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        QTest::mouseClick(find<QPushButton>(login(), "btnLogin"), Qt::LeftButton);
    }

    QString loginMessage() { return find<QLabel>(login(), "labelErrorMsg")->text(); }

    int loginPhase() { return Nexus::GetProfile()->m_dwLoginPhase; }

    // Saves what the window shows when NVCLASS_SCREENSHOT_DIR names a folder
    // (for looking at it; the test itself does not compare pictures).
    static void keepScreenshot(QWidget& widget, const char* name)
    {
        const QString folder = qEnvironmentVariable("NVCLASS_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            widget.grab().save(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/lobbyflow.ini"));
        SecretStore::SetInstance(&m_secrets);
    }

    void init()
    {
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
        m_window = nvclass::test::StartClientWindow(m_service->urls().httpBase());
        QVERIFY(m_window);
    }

    void cleanup()
    {
        m_window.reset(); // releases the registry and stops the threads
        m_service.reset();
    }

    void fromLoginToTheClassroom()
    {
        QVERIFY(login().isVisible());
        keepScreenshot(login(), "login");
        logIn(QStringLiteral("teacher"), QStringLiteral("wrong-password"));
        QCOMPARE(loginMessage(), QStringLiteral("密码错误"));
        QVERIFY(m_window->isHidden());

        logIn(QStringLiteral("teacher"), QStringLiteral("teach123"));
        QCOMPARE(loginPhase(), int(LoginPhaseLoggedIn));
        QVERIFY(login().isHidden());
        QVERIFY(m_window->isVisible());
        SchoolEntryWidget& lobby = m_window->Lobby();
        QVERIFY(lobby.isVisible());
        QComboBox* schools = find<QComboBox>(lobby, "schoolChoose");
        QTRY_COMPARE_WITH_TIMEOUT(schools->count(), 2, 10000);
        QCOMPARE(schools->currentText(), QStringLiteral("纳维一中"));
        QTRY_VERIFY_WITH_TIMEOUT(lobby.UpcomingList().RowCount() >= 1, 10000);
        QTRY_VERIFY(find<QLabel>(lobby, "usrName")->text()
            == Nexus::GetDataManager()->m_strUsrNickName.get());
        keepScreenshot(*m_window, "lobby");

        // Another school lists its own lessons.
        schools->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(lobby.UpcomingList().RowCount() >= 1
                && lobby.UpcomingList().Row(0)->SessionId().startsWith(QLatin1Char('2')),
            10000);

        // The lesson under way: enter it, watch the loading page, reach the
        // classroom.
        SchoolItem* lesson = lobby.UpcomingList().Row(0);
        QCOMPARE(lesson->SessionId(), QStringLiteral("20001"));
        QPushButton* enter = nullptr;
        for (QPushButton* button : lesson->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("进入教室"))
                enter = button;
        }
        QVERIFY(enter);
        // The loading page only takes values while it is shown.
        QSignalSpy progress(&m_window->Loading(), &LoadingUI::ValueChanged);
        QTest::mouseClick(enter, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(loginPhase(), int(LoginPhaseInClassroom), 15000);
        QVERIFY(lobby.isHidden());
        QList<int> shown;
        for (const QList<QVariant>& value : progress)
            shown << value.first().toInt();
        QCOMPARE(shown.mid(0, 4), (QList<int> { 10, 20, 30, 50 }));
        QVERIFY(m_window->Loading().isHidden());
        QCOMPARE(m_window->Top().Title(), Nexus::GetDataManager()->m_strLessonName.get());
        QVERIFY(!m_window->Top().Title().isEmpty());
        keepScreenshot(*m_window, "classroom");
    }

    // What the loading page shows that it should not, at the step it
    // shows: a percentage other than its bar's, a step text of another
    // step, a part of the classroom over it.
    QStringList loadingFindings()
    {
        QStringList found;
        LoadingUI& loading = m_window->Loading();
        if (loading.isHidden())
            return found;
        const int value = find<QProgressBar>(loading, "progressBar")->value();
        const QString percent = find<QLabel>(loading, "progressValue")->text();
        if (percent != QStringLiteral("%1%").arg(value))
            found << QStringLiteral("the bar at %1 reads %2").arg(value).arg(percent);
        const QString step = find<QLabel>(loading, "label4Notify")->text();
        const QMap<int, QString> steps { { 10, QStringLiteral("用户加入成功") },
            { 20, QStringLiteral("获取token成功") }, { 30, QStringLiteral("websocket创建成功") },
            { 50, QStringLiteral("获取老师信息成功") } };
        for (auto it = steps.cbegin(); it != steps.cend(); ++it) {
            if (step.contains(it.value()) && it.key() != value)
                found << QStringLiteral("the bar at %1 with the step of %2").arg(value).arg(it.key());
        }
        const QRect page = loading.geometry();
        for (int y = page.top() + 5; y < page.bottom(); y += 25) {
            for (int x = page.left() + 5; x < page.right(); x += 25) {
                QWidget* hit = m_window->childAt(x, y);
                if (hit && hit != &loading && !loading.isAncestorOf(hit))
                    found << QStringLiteral("%1 over the loading page at (%2,%3) at %4")
                                 .arg(QLatin1String(hit->metaObject()->className()))
                                 .arg(x)
                                 .arg(y)
                                 .arg(value);
            }
        }
        found.removeDuplicates();
        return found.mid(0, 10);
    }

    // The percentage as the screen shows it now.
    QImage percentOnScreen()
    {
        QWidget* percent = find<QLabel>(m_window->Loading(), "progressValue");
        const QPoint at = percent->mapTo(m_window.get(), QPoint());
        return m_window->screen()
            ->grabWindow(m_window->winId(), at.x(), at.y(), percent->width(), percent->height())
            .toImage();
    }

    // Entering a lesson, as often as the window is resized: every step of the
    // loading page reads as one (the percentage, the bar and the step text),
    // on the screen too at once (a lesson's layout may keep the window from
    // painting again for a while), and nothing of the classroom comes over
    // it while the lesson's lists come in one after the other.
    void theLoadingPageShowsOneStepAtATime()
    {
        logIn(QStringLiteral("teacher"), QStringLiteral("teach123"));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->Lobby().UpcomingList().RowCount() >= 1, 10000);
        // The page list comes late: the page waits at 80 meanwhile.
        m_service->replyRules().setDelay(288, 1500);
        QStringList found;
        LoadingUI& loading = m_window->Loading();
        // Right after the page took a step, before the event loop turns: the
        // screen shows the same as a fresh painting of the page.
        connect(
            &loading, &LoadingUI::ValueChanged, this,
            [&](int value) {
                if (!loading.isVisible())
                    return;
                const QImage atOnce = percentOnScreen();
                loading.repaint();
                if (percentOnScreen() != atOnce)
                    found << QStringLiteral("at %1 the screen still read an earlier step").arg(value);
            },
            Qt::DirectConnection);
        connect(
            &loading, &LoadingUI::ValueChanged, this, [&] { found << loadingFindings(); },
            Qt::QueuedConnection);
        for (const QSize size : { QSize(1000, 640), QSize(1366, 768) }) {
            m_window->resize(size);
            QTRY_COMPARE(m_window->size(), size);
            QSignalSpy progress(&loading, &LoadingUI::ValueChanged);
            emit Nexus::GetDataManager()->RoomEntry(QStringLiteral("10001"));
            QTRY_VERIFY_WITH_TIMEOUT(progress.contains(QVariantList { 80 }), 15000);
            keepScreenshot(*m_window, qPrintable(QStringLiteral("loading-%1x%2")
                                                     .arg(size.width())
                                                     .arg(size.height())));
            found << loadingFindings();
            QTRY_COMPARE_WITH_TIMEOUT(loginPhase(), int(LoginPhaseInClassroom), 15000);
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
            emit m_window->Exit();
            QTRY_VERIFY_WITH_TIMEOUT(m_window->Lobby().isVisible(), 15000);
        }
        disconnect(&loading, nullptr, this, nullptr);
    }

    void aStoppedServiceIsSaid()
    {
        m_service.reset();
        logIn(QStringLiteral("teacher"), QStringLiteral("teach123"));
        QCOMPARE(loginMessage(), QStringLiteral("网络连接异常"));
        QVERIFY(m_window->isHidden());
    }

    // The failure text stands alone: no row of the list before comes back,
    // neither at once nor at the next tab switch.
    void aLobbyThatLosesTheServiceSaysSo_data()
    {
        QTest::addColumn<QString>("failing"); // a path that fails; empty: the service stops
        QTest::addColumn<QString>("said");
        QTest::newRow("service gone") << QString() << "网络连接异常";
        QTest::newRow("upcoming list fails") << "/api/schools/s1/students/4102/current"
                                             << "网络连接异常";
    }

    void aLobbyThatLosesTheServiceSaysSo()
    {
        QFETCH(QString, failing);
        QFETCH(QString, said);
        logIn(QStringLiteral("student1"), QStringLiteral("study123"));
        SchoolEntryWidget& lobby = m_window->Lobby();
        QTRY_VERIFY_WITH_TIMEOUT(lobby.UpcomingList().RowCount() >= 1, 10000);
        QTRY_VERIFY(!Nexus::GetProfile()->m_bRefreshStatus);
        if (failing.isEmpty()) {
            m_service.reset();
        } else {
            HttpFault broken;
            broken.kind = HttpFault::Kind::Status;
            broken.status = 500;
            m_service->httpFaults().set(failing, broken);
        }
        QTest::mouseClick(find<QPushButton>(lobby, "btn4Refresh"), Qt::LeftButton);
        QLabel* failure = find<QLabel>(lobby, "label4Failure");
        QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), 15000);
        QVERIFY(failure->text().startsWith(said));
        QVERIFY(find<QWidget>(lobby, "groupBox4NoBook")->isHidden()); // not "nothing booked"
        QTRY_VERIFY(!Nexus::GetProfile()->m_bRefreshStatus); // a refresh may be tried again
        QCOMPARE(lobby.UpcomingList().RowCount(), 0);
        keepScreenshot(*m_window, "failed-load");

        QTest::mouseClick(find<QPushButton>(lobby, "btn4HistoryClass"), Qt::LeftButton);
        QCOMPARE(lobby.PastList().RowCount(), 0);
        QTest::mouseClick(find<QPushButton>(lobby, "btn4GoingClass"), Qt::LeftButton);
        QCOMPARE(lobby.UpcomingList().RowCount(), 0);
        QVERIFY(failure->isVisible());
        QVERIFY(find<QWidget>(lobby, "groupBox4NoBook")->isHidden());
    }

    void theTeachersPastLessonsPageByPage()
    {
        logIn(QStringLiteral("teacher"), QStringLiteral("teach123"));
        SchoolEntryWidget& lobby = m_window->Lobby();
        QTRY_VERIFY_WITH_TIMEOUT(lobby.UpcomingList().RowCount() >= 1, 10000);
        // The whole load has been told (the busy box goes last).
        QTRY_VERIFY_WITH_TIMEOUT(find<QWidget>(lobby, "groupBox4Loading")->isHidden(), 10000);
        QTest::mouseClick(find<QPushButton>(lobby, "btn4HistoryClass"), Qt::LeftButton);
        HisSchoolList& past = lobby.PastList();
        QTRY_COMPARE_WITH_TIMEOUT(past.RowCount(), 20, 10000);
        QCOMPARE(past.Row(0)->SessionId(), QStringLiteral("10003"));
        QVERIFY(lobby.UpcomingList().isHidden());

        // At the list's end the pager shows: 41 past lessons make 3 pages.
        QScrollBar* bar = past.verticalScrollBar();
        bar->setValue(bar->maximum());
        QStringList pages;
        PageButton* second = nullptr;
        for (PageButton* button : lobby.PagerButtons()) {
            QVERIFY(button->isVisible());
            pages << button->NumDes();
            if (button->NumDes() == QLatin1String("2"))
                second = button;
        }
        QCOMPARE(pages, (QStringList { "<", "1", "2", "3", ">" }));
        keepScreenshot(*m_window, "past");
        QTest::mouseClick(second, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            past.RowCount() > 0 && past.Row(0)->SessionId() == QLatin1String("10023"), 10000);
        QCOMPARE(past.RowCount(), 20);
        QCOMPARE(Nexus::GetHistoryCurPage(), 2);
        QCOMPARE(bar->value(), 0); // the new page from its top, the pager away
        QVERIFY(second->isHidden());
    }

    void aFailedEntryShowsTheReasonAndGoesBack()
    {
        logIn(QStringLiteral("teacher"), QStringLiteral("teach123"));
        SchoolEntryWidget& lobby = m_window->Lobby();
        QTRY_VERIFY_WITH_TIMEOUT(lobby.UpcomingList().RowCount() >= 1, 10000);
        // The room refuses the join.
        nvclass::service::HttpFault refused;
        refused.kind = nvclass::service::HttpFault::Kind::Status;
        refused.status = 500;
        m_service->httpFaults().set(QStringLiteral("/api/room/join"), refused);
        emit Nexus::GetDataManager()->RoomEntry(lobby.UpcomingList().Row(0)->SessionId());
        QTRY_COMPARE_WITH_TIMEOUT(loginPhase(), int(LoginPhaseEnterFailed), 20000);
        QVERIFY(m_window->LoadingFailure().isVisible());
        QVERIFY(find<QLabel>(m_window->LoadingFailure(), "label4Error")
                    ->text()
                    .startsWith(QStringLiteral("错误原因:")));
        QTest::mouseClick(
            find<QPushButton>(m_window->LoadingFailure(), "btnReturn"), Qt::LeftButton);
        QCOMPARE(loginPhase(), int(LoginPhaseBackAfterFailure));
        QVERIFY(m_window->LoadingFailure().isHidden());
        QVERIFY(lobby.isVisible());
    }
};

// The loading page is read off the screen, and the tests that run beside
// this one under a shared X server put their windows on the same screen:
// one lying over the page is read with it, and changes between two looks.
// The test has a server of its own, without a window manager as before.
int main(int argc, char** argv)
{
    return nvclass::test::ExecOnPrivateDisplay<TestLobbyFlow>(QSize(1920, 1080), nvclass::test::WindowManager::None, argc, argv);
}
#include "tst_lobbyflow.moc"
