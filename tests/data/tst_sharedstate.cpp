#include "TestEnv.h"

#include "ClassroomFixture.h"

#include <atomic>
#include <thread>

// The own rights and the action state are written on the data layer's thread
// (the rights messages, the room's echo) while the interface reads them on
// the GUI thread. Run under ThreadSanitizer (scripts/sanitize.sh thread) this
// is where a plain shared int would be reported.
class TestSharedState : public QObject
{
    Q_OBJECT

private slots:
    void rightsAreReadWhileTheDataThreadWritesThem()
    {
        constexpr int kRounds = 20000;
        ClassroomFixture fixture;
        DataManager& data = fixture.data();
        std::atomic<bool> reading { false };
        std::atomic<bool> written { false };
        std::thread dataThread([&] {
            while (!reading)
                std::this_thread::yield();
            for (int round = 1; round <= kRounds; ++round) {
                data.SetPermission(round);
                data.SetActionStatus(-round);
            }
            written = true;
        });
        // Each value read is one the writer set, and none goes back in time.
        bool consistent = true;
        int lastPermission = 0;
        reading = true;
        while (!written) {
            const int permission = data.Permission();
            const int status = data.ActionStatus();
            consistent &= permission >= lastPermission && permission <= kRounds;
            consistent &= status <= 0 && status >= -kRounds;
            lastPermission = permission;
        }
        dataThread.join();
        QVERIFY(consistent);
        QCOMPARE(data.Permission(), kRounds);
        QCOMPARE(data.ActionStatus(), -kRounds);
    }
};

NVCLASS_TEST_MAIN_CORE(TestSharedState)
#include "tst_sharedstate.moc"
