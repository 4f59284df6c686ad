/*
 * Checks what the Nexus registry answers through its life: before Starting(), after it, once the
 * profile or the main window is destroyed, and after a release. The registry is reached through
 * static calls, so its state would carry over from one test to the next; init and cleanup
 * therefore both release it. Tests that need a profile call Starting() first.
 */
#include "TestEnv.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "platform/UserDefaults.h"
#include "window/MainWindow.h"

// Qt Test runs the private slots as tests, calls init and cleanup around each one and around each
// data row, and feeds lobbyPhase from lobbyPhase_data.
class TestNexus : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/nexus.ini"));
        Nexus::ReleaseInstance();
    }

    void cleanup() { Nexus::ReleaseInstance(); }

    void gettersAreNullBeforeRegistration()
    {
        QVERIFY(!Nexus::GetProfile());
        QVERIFY(!Nexus::GetMainWindow());
        QVERIFY(!Nexus::GetDataManager());
        QVERIFY(!Nexus::GetDownldManager());
        QVERIFY(!Nexus::GetDeamonThreadMgr());
        QCOMPARE(Nexus::GetDataPrepPhase(), 0);
        QVERIFY(!Nexus::IsLobbyPhase());
        // The running flag is set from the outset, without Starting().
        QVERIFY(Nexus::Instance()->IsRunning());
    }

    void startingMakesTheProfileAndItsWorkers()
    {
        Nexus::Instance()->Starting();
        Profile* profile = Nexus::GetProfile();
        QVERIFY(profile);
        QCOMPARE(profile->GetName(), QString());
        QVERIFY(profile->GetCreateFlag());
        // Pointers are compared, so the registry must hand out the profile's own workers and not
        // others of the same type.
        QCOMPARE(Nexus::GetDataManager(), profile->GetDataManager());
        QCOMPARE(Nexus::GetDownldManager(), profile->GetDownldManager());
        QCOMPARE(Nexus::GetDeamonThreadMgr(), profile->GetDeamonThreadMgr());
    }

    void gettersReadNullOnceTheProfileIsGone()
    {
        Nexus::Instance()->Starting();
        // The profile is deleted directly, without a release, so the getters have to notice by
        // themselves that it is gone, and IsLobbyPhase must cope without one.
        delete Nexus::GetProfile();
        QVERIFY(!Nexus::GetProfile());
        QVERIFY(!Nexus::GetDataManager());
        QVERIFY(!Nexus::GetDownldManager());
        QVERIFY(!Nexus::GetDeamonThreadMgr());
        QVERIFY(!Nexus::IsLobbyPhase());
    }

    void mainWindowIsKeptUntilRelease()
    {
        {
            // The inner scope ends the window's life before the last two checks.
            MainWindow window;
            window.RegisterNexusObjects();
            QCOMPARE(Nexus::GetMainWindow(), &window);
            window.RegisterNexusObjects(); // a clean-up registers the same objects again
            QCOMPARE(Nexus::GetMainWindow(), &window);
        }
        // Its destructor released the registry: a fresh, empty one answers.
        QVERIFY(!Nexus::GetMainWindow());
        QVERIFY(!Nexus::GetProfile());
    }

    void releaseTwiceAndFreshInstance()
    {
        Nexus::Instance()->Starting();
        // Total and current page differ, so a mix-up between the two would show.
        Nexus::SetHistoryTotalPage(3);
        Nexus::SetHistoryCurPage(2);
        QCOMPARE(Nexus::GetHistoryTotalPage(), 3);
        QCOMPARE(Nexus::GetHistoryCurPage(), 2);
        Nexus::ReleaseInstance();
        // The second release finds the registry already released and must do no harm; afterwards
        // the current page reads 0 again, not 2.
        Nexus::ReleaseInstance();
        QVERIFY(!Nexus::GetProfile());
        QCOMPARE(Nexus::GetDataPrepPhase(), 0);
        QCOMPARE(Nexus::GetHistoryCurPage(), 0);
    }

    void lobbyPhase_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("lobby");
        // Of the eight phases three count as the lobby: logged in, back to the lobby, and back
        // after a failure. A failed entry by itself does not. The casts match the int column,
        // since Qt Test checks the type of each value.
        QTest::newRow("logged in") << int(LoginPhaseLoggedIn) << true;
        QTest::newRow("room password") << int(LoginPhaseRoomPassword) << false;
        QTest::newRow("entering from the lobby") << int(LoginPhaseEnterFromLobby) << false;
        QTest::newRow("entering by room password") << int(LoginPhaseEnterByRoomPassword) << false;
        QTest::newRow("in the classroom") << int(LoginPhaseInClassroom) << false;
        QTest::newRow("entry failed") << int(LoginPhaseEnterFailed) << false;
        QTest::newRow("back to the lobby") << int(LoginPhaseBackToLobby) << true;
        QTest::newRow("back after a failure") << int(LoginPhaseBackAfterFailure) << true;
    }

    void lobbyPhase()
    {
        QFETCH(int, phase);
        QFETCH(bool, lobby);
        // Starting() creates the profile that the next line writes to.
        Nexus::Instance()->Starting();
        Nexus::GetProfile()->m_dwLoginPhase = phase;
        QCOMPARE(Nexus::IsLobbyPhase(), lobby);
    }

    void quitClearsTheRunningFlag()
    {
        // The cleared flag does not leak into other tests, because a release is followed by a
        // fresh instance that is running again.
        Nexus::Instance()->quit();
        QVERIFY(!Nexus::Instance()->IsRunning());
    }
};

NVCLASS_TEST_MAIN(TestNexus)
#include "tst_nexus.moc"
