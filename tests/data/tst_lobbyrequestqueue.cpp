/*
 * Checks in which order LobbyRequestQueue runs jobs that are submitted while another job runs.
 * Each test submits one outer job whose body submits more, then compares the order of the runs and
 * what Superseded() said inside the outer job. An inner Submit returns at once, while the outer
 * one returns only when the queue has drained, so results can be read straight after it. Every
 * test and every data row starts with a new queue and an empty log.
 */
#include "TestEnv.h"

#include "data/LobbyRequestQueue.h"

#include <QStringList>

// Lobby jobs run one after the other: one submitted while another runs (as
// from inside its wait) waits for it, and newer jobs replace pointless ones.
class TestLobbyRequestQueue : public QObject
{
    Q_OBJECT

    LobbyRequestQueue m_queue;
    QStringList m_log;

    std::function<void()> job(const QString& name, const std::function<void()>& inside = {})
    {
        // name and inside are captured by value, as a waiting job may run after the caller's
        // temporaries are gone.
        return [this, name, inside] {
            m_log << name + QStringLiteral(" begins");
            if (inside)
                inside();
            m_log << name + QStringLiteral(" ends");
        };
    }

private slots:
    void init()
    {
        m_queue = LobbyRequestQueue();
        m_log.clear();
    }

    void jobSubmittedInsideAnotherWaits()
    {
        m_queue.Submit(LobbyRequestQueue::Load, job(QStringLiteral("load"), [this] {
            m_queue.Submit(LobbyRequestQueue::HistoryPage, job(QStringLiteral("page")));
            QVERIFY(!m_queue.Superseded());
        }));
        QCOMPARE(m_log,
            QStringList({ QStringLiteral("load begins"), QStringLiteral("load ends"),
                QStringLiteral("page begins"), QStringLiteral("page ends") }));
        QVERIFY(!m_queue.Running());
    }

    void replacements_data()
    {
        QTest::addColumn<int>("running");
        QTest::addColumn<QList<int>>("submitted"); // while `running` runs
        QTest::addColumn<bool>("superseded");
        QTest::addColumn<QStringList>("ran"); // after the running one
        const int load = LobbyRequestQueue::Load;
        const int page = LobbyRequestQueue::HistoryPage;
        QTest::newRow("loads merge into the last") << load << QList<int> { load, load, load }
                                                   << true << QStringList { QStringLiteral("2") };
        QTest::newRow("a load replaces waiting pages")
            << page << QList<int> { page, load } << true << QStringList { QStringLiteral("1") };
        QTest::newRow("pages merge into the last")
            << page << QList<int> { page, page } << true << QStringList { QStringLiteral("1") };
        QTest::newRow("a page waits for a load")
            << load << QList<int> { page } << false << QStringList { QStringLiteral("0") };
        // The load, job 0, makes the running page pointless, hence true. The page, job 1, does not
        // displace the waiting load, so 0 runs before 1.
        QTest::newRow("a page after a load keeps both")
            << page << QList<int> { load, page } << true
            << QStringList { QStringLiteral("0"), QStringLiteral("1") };
    }

    void replacements()
    {
        QFETCH(int, running);
        QFETCH(QList<int>, submitted);
        QFETCH(bool, superseded);
        QFETCH(QStringList, ran);
        bool seen = false;
        QStringList after;
        m_queue.Submit(LobbyRequestQueue::Kind(running), [&] {
            for (int i = 0; i < submitted.size(); ++i) {
                const QString name = QString::number(i);
                // name is copied because it dies with this loop pass, before the job runs. after
                // can be a reference, as the outer Submit drains the queue while the locals still
                // live.
                m_queue.Submit(
                    LobbyRequestQueue::Kind(submitted[i]), [&after, name] { after << name; });
            }
            // Must be asked inside the running job, after the whole row has been submitted.
            seen = m_queue.Superseded();
        });
        QCOMPARE(seen, superseded);
        QCOMPARE(after, ran);
    }
};

NVCLASS_TEST_MAIN_CORE(TestLobbyRequestQueue)
#include "tst_lobbyrequestqueue.moc"
