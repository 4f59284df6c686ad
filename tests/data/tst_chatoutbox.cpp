// The own chat lines waiting for the service: which one a relayed or
// stored line confirms, and what a change of lesson drops.

#include "TestEnv.h"
#include "data/ChatOutbox.h"

class TestChatOutbox : public QObject
{
    Q_OBJECT

    static QStringList waiting(const ChatOutbox& outbox)
    {
        QStringList lines;
        for (const ChatOutbox::Line& line : outbox.Lines())
            lines << QStringLiteral("%1@%2").arg(line.content).arg(line.timestamp);
        return lines;
    }

private slots:
    // The same words typed twice are two lines: only the one with the
    // confirmed time stamp leaves.
    void aConfirmationTakesTheLineOfItsTimeStamp_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<qint64>("timestamp");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("the later of two alike")
            << "ok" << qint64(2000) << true << QStringList { "ok@1000", "hi@1500" };
        QTest::newRow("the earlier of two alike")
            << "ok" << qint64(1000) << true << QStringList { "hi@1500", "ok@2000" };
        QTest::newRow("the words at another time")
            << "ok" << qint64(1500) << false << QStringList { "ok@1000", "hi@1500", "ok@2000" };
        QTest::newRow("other words at a waiting time")
            << "no" << qint64(1000) << false << QStringList { "ok@1000", "hi@1500", "ok@2000" };
    }

    void aConfirmationTakesTheLineOfItsTimeStamp()
    {
        QFETCH(QString, content);
        QFETCH(qint64, timestamp);
        QFETCH(bool, confirmed);
        QFETCH(QStringList, left);
        ChatOutbox outbox;
        outbox.Add(QStringLiteral("r1"), { QStringLiteral("ok"), 1000, QString() });
        outbox.Add(QStringLiteral("r1"), { QStringLiteral("hi"), 1500, QString() });
        outbox.Add(QStringLiteral("r1"), { QStringLiteral("ok"), 2000, QString() });
        QCOMPARE(outbox.Confirm(content, timestamp), confirmed);
        QCOMPARE(waiting(outbox), left);
    }

    // Lines of the same lesson wait together; entering another drops them.
    void anotherLessonDropsTheWaitingLines()
    {
        ChatOutbox outbox;
        outbox.Add(QStringLiteral("r1"), { QStringLiteral("a"), 1, QString() });
        outbox.Add(QStringLiteral("r1"), { QStringLiteral("b"), 2, QString() });
        QCOMPARE(outbox.KeepOnlyRoom(QStringLiteral("r1")), 0);
        QCOMPARE(waiting(outbox), QStringList({ "a@1", "b@2" }));
        outbox.Add(QStringLiteral("r2"), { QStringLiteral("c"), 3, QString() });
        QCOMPARE(waiting(outbox), QStringList { "c@3" });
        QCOMPARE(outbox.KeepOnlyRoom(QStringLiteral("r3")), 1);
        QVERIFY(outbox.IsEmpty());
    }
};

NVCLASS_TEST_MAIN_CORE(TestChatOutbox)
#include "tst_chatoutbox.moc"
