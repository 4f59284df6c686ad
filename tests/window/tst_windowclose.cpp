#include "ClassroomSteps.h"
#include "ClientWindow.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "core/AppNativeProperty.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "window/MainWindow.h"
#include "window/notices/UserFeedBack.h"
#include "window/titlebar/UserGuideWidget.h"

#include <QApplication>

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

using nvclass::service::ClassroomService;
using nvclass::service::LoggedRequest;
using nvclass::service::ServiceSettings;

// Closing the window: the feedback the service asks for, the logout, the
// end of the application. The end of the application ends every later
// event loop of the process too, so each case runs in a process of its own.
class TestWindowClose : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    MemorySecretStore m_secrets;

    // Closes the window from inside an event loop, as the user does; true
    // when the close ended the application (and so the loop).
    bool closeQuits()
    {
        QEventLoop loop;
        QTimer::singleShot(0, m_window.get(), [this] { m_window->close(); });
        QTimer::singleShot(20000, &loop, [&loop] { loop.exit(1); });
        return loop.exec() == 0;
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/windowclose.ini"));
        SecretStore::SetInstance(&m_secrets);
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
        m_window = nvclass::test::StartClientWindow(m_service->urls().httpBase());
        QVERIFY(m_window);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_service.reset();
    }

    void closingInTheLobbyAsksNothing()
    {
        QVERIFY(nvclass::test::LogIn(
            *m_window, QStringLiteral("student1"), QStringLiteral("study123")));
        QVERIFY(closeQuits());
        QVERIFY(m_window->isHidden());
        QVERIFY(m_window->RatingDialog().isHidden());
        for (const LoggedRequest& entry : m_service->requestLog().entries())
            QVERIFY(!entry.path.contains(QLatin1String("/comments")));
    }

    void closingTheClassroomRatesThenLogsOut()
    {
        QVERIFY(nvclass::test::LogIn(
            *m_window, QStringLiteral("student1"), QStringLiteral("study123")));
        QVERIFY(nvclass::test::EnterLesson(QStringLiteral("10001")));
        Nexus::GetDataManager()->m_endTm = QDateTime::currentSecsSinceEpoch() - 60;
        QObject steps;
        nvclass::test::SubmitRatingWhenShown(&steps, m_window->RatingDialog(), 4, QString(), false);
        QVERIFY(closeQuits());
        QVERIFY(m_window->isHidden());
        QTRY_COMPARE(nvclass::test::LeavingRequests(*m_service, QStringLiteral("2102")).size(), 2);
        const QList<LoggedRequest> requests
            = nvclass::test::LeavingRequests(*m_service, QStringLiteral("2102"));
        QCOMPARE(requests[0].path, nvclass::test::kCommentsPath);
        QCOMPARE(requests[1].messageType, 130);
    }

    // A close by mistake in a first lesson: the rating comes instead of the
    // guide, and Escape, wherever the keyboard is, goes back to the lesson
    // and its guide, with nothing sent.
    void escapeFromTheRatingGoesBackToTheLesson()
    {
        QVERIFY(nvclass::test::LogIn(
            *m_window, QStringLiteral("student1"), QStringLiteral("study123")));
        QVERIFY(nvclass::test::EnterLesson(QStringLiteral("10001")));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        UserGuideWidget& guide = m_window->Guide();
        QTRY_VERIFY_WITH_TIMEOUT(guide.isVisible(), 20000);
        QTest::mouseClick(guide.NextPageButton(), Qt::LeftButton);
        Nexus::GetDataManager()->m_endTm = QDateTime::currentSecsSinceEpoch() - 60;
        UserFeedBack& rating = m_window->RatingDialog();
        bool guideAside = false;
        QObject steps;
        nvclass::test::WhenReady(
            &steps, [&rating] { return rating.isVisible(); },
            [&] {
                guideAside = guide.isHidden();
                QWidget* keys = QApplication::focusWidget();
                QTest::keyClick(keys ? keys : m_window.get(), Qt::Key_Escape);
            });
        QTimer::singleShot(0, m_window.get(), [this] { m_window->close(); });
        QTRY_VERIFY_WITH_TIMEOUT(rating.isHidden() && guideAside, 20000);
        QVERIFY(m_window->isVisible());
        QCOMPARE(Nexus::GetDataPrepPhase(), int(DataPrepReady));
        QVERIFY(guide.isVisible());
        QCOMPARE(guide.CurrentPage(), 1);
        QCOMPARE(rating.result(), int(ExitFeedbackDialog::BackToLesson));
        QVERIFY(nvclass::test::LeavingRequests(*m_service, QStringLiteral("2102")).isEmpty());

        // The own join that brings the guide may come while the dialog waits
        // (its wait delivers what arrives): the guide waits aside with it.
        QTest::mouseClick(guide.ExitButton(), Qt::LeftButton);
        AppNativeProperty::SetUserGuideCode(Nexus::GetDataManager()->m_dwUserRole, 0);
        guideAside = false;
        nvclass::test::WhenReady(
            &steps, [&rating] { return rating.isVisible(); },
            [&] {
                m_window->OnRenderUserGuide();
                guideAside = guide.isHidden();
                QTest::mouseClick(rating.BackButton(), Qt::LeftButton);
            });
        QTimer::singleShot(0, m_window.get(), [this] { m_window->close(); });
        QTRY_VERIFY_WITH_TIMEOUT(rating.isHidden() && guideAside, 20000);
        QVERIFY(guide.isVisible());
        QCOMPARE(guide.CurrentPage(), 0);
        // The way out is open again: the next close asks again.
        nvclass::test::SubmitRatingWhenShown(&steps, rating, 4, QString(), false);
        QVERIFY(closeQuits());
        QTRY_COMPARE(nvclass::test::LeavingRequests(*m_service, QStringLiteral("2102")).size(), 2);
    }
};

NVCLASS_TEST_MAIN(TestWindowClose)
#include "tst_windowclose.moc"
