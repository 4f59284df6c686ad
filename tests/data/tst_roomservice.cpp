#include "TestEnv.h"

#include "data/RoomService.h"

// What the failure page says of a room join the service did not grant: a
// refusal in the service's own words, the network only where no answer
// came at all.
class TestRoomService : public QObject
{
    Q_OBJECT

private slots:
    void aFailedJoinGivesItsOwnReason_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused with a message")
            << true << QByteArray(R"({"returncode":"PASSWORD_ERROR","message":"教室密码错误"})")
            << "教室密码错误";
        QTest::newRow("refused without a message")
            << true << QByteArray(R"({"returncode":"ROOM_CLOSED"})") << QString();
        QTest::newRow("refused with a message that is no text")
            << true << QByteArray(R"({"returncode":"ROOM_CLOSED","message":7})") << QString();
        QTest::newRow("not JSON") << true << QByteArray("<html>") << QString();
        QTest::newRow("no answer") << false << QByteArray() << "网络连接异常,请检查网络后重试";
    }

    void aFailedJoinGivesItsOwnReason()
    {
        QFETCH(bool, answered);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        RoomService::JoinReply reply;
        if (answered)
            reply = RoomService::ParseJoinReply(body);
        QVERIFY(reply.result != RoomService::Success);
        QCOMPARE(RoomService::JoinFailureReason(reply.result, reply.reason), reason);
    }
};

NVCLASS_TEST_MAIN_CORE(TestRoomService)
#include "tst_roomservice.moc"
