// Chat: texts and pictures are relayed and kept; the history goes to the
// requester alone; an uploaded picture comes back to its uploader as 421.

#include "ClassroomService.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <QJsonArray>

using namespace nvclass::service;
using namespace nvclass::test;

// Runs one classroom service for the whole class and talks to it as clients do, over room
// WebSockets and HTTP. Each test enters a room of its own, since the service and what its rooms
// keep outlive a single test. A test sends on one member's socket, waits with take() for the
// message type it expects, and looks at received() after a barrier for what must not have come.
// initTestCase() has to start the service before a test can ask it for an address.
class TestChatHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void historyKeepsTextsPicturesAndLikes();
    void historyGoesToTheRequesterOnly();
    void uploadedPictureIsAnnouncedToTheUploader();

private:
    std::unique_ptr<ClassroomService> m_service;
};

void TestChatHistory::initTestCase()
{
    m_service = std::make_unique<ClassroomService>();
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
}

void TestChatHistory::historyKeepsTextsPicturesAndLikes()
{
    // The address is asked of the running service, and the same lambda gives both the value sent
    // and the value expected in the history, so the comparison does not depend on where the
    // service listens.
    const auto address = [this](const char* size) {
        return m_service->urls().chatImage("i1", size, "png");
    };
    const RoomMember teacher = enterRoom(*m_service, "2101", "r10001");
    const RoomMember student = enterRoom(*m_service, "2102", "r10001");
    teacher.send(385, false,
        { { "content", "上课了" }, { "destId", "r10001" }, { "operatorUserName", "王老师" },
            { "type", "public" }, { "sourceId", "2101" } });
    student.socket->send(QJsonObject { { "type", 386 }, { "source", "2102" }, { "dest", "r10001" },
        { "data",
            QJsonObject { { "roomId", "r10001" }, { "operatorUserName", "小明" },
                { "sourceId", "2102" }, { "type", "public" },
                { "content",
                    QJsonObject { { "imageId", "i1" }, { "slideUrl", address("slide") },
                        { "slideSize", "160x120" }, { "mediumUrl", address("medium") },
                        { "normalUrl", address("normal") }, { "timestamp", 1700000000000.0 },
                        { "roomId", "r10001" } } } } } });
    student.send(99, true, { { "likedUserId", "3101" }, { "message", "老师辛苦了，给个赞" } });
    QVERIFY(!teacher.socket->take(386).isEmpty());
    QVERIFY(!teacher.socket->take(387).isEmpty());

    student.send(417, false, { { "requesterId", "2102" } });
    // Without an answer each step of this chain gives an empty value, so the size check below
    // fails before an entry is read.
    const QJsonArray history
        = student.socket->take(417).value("data").toObject().value("chatHistory").toArray();
    QVERIFY(history.size() >= 5); // two seeded entries first
    QCOMPARE(history.at(0).toObject().value("messageType").toInt(), 385);
    QCOMPARE(history.at(1).toObject().value("messageType").toInt(), 386);
    // Counted from the end, so the number of seeded entries does not matter: with five entries the
    // text is at 2, the picture at 3 and the like at 4.
    const QJsonObject text = history.at(history.size() - 3).toObject();
    QCOMPARE(text.value("content").toString(), QStringLiteral("上课了"));
    QCOMPARE(text.value("operatorUserName").toString(), QStringLiteral("王老师"));
    QVERIFY(text.value("timestamp").isDouble());
    QCOMPARE(text.value("sourceId").toString(), QStringLiteral("2101"));
    const QJsonObject picture = history.at(history.size() - 2).toObject();
    QCOMPARE(picture.value("messageType").toInt(), 386);
    QCOMPARE(picture.value("content").toObject().value("slideUrl").toString(), address("slide"));
    QCOMPARE(picture.value("content").toObject().value("slideSize").toString(),
        QStringLiteral("160x120"));
    // The picture was sent with its time inside content, and the history has to show it on the
    // entry itself. It is compared as a double because 1700000000000 does not fit a 32-bit int.
    QCOMPARE(picture.value("timestamp").toDouble(), 1700000000000.0);
    QCOMPARE(history.last().toObject().value("messageType").toInt(), 387);
}

void TestChatHistory::historyGoesToTheRequesterOnly()
{
    const RoomMember teacher = enterRoom(*m_service, "2101", "r10002");
    const RoomMember student = enterRoom(*m_service, "2102", "r10002");
    student.send(417, false, { { "requesterId", "2102" } });
    QVERIFY(!student.socket->take(417).isEmpty());
    // received() shows what has arrived by now. Without the barrier first, an empty list could
    // mean a message still on its way.
    QVERIFY(barrier(student, { &teacher }));
    QVERIFY(teacher.socket->received(417).isEmpty());
}

void TestChatHistory::uploadedPictureIsAnnouncedToTheUploader()
{
    const RoomMember teacher = enterRoom(*m_service, "2101", "r10003");
    const RoomMember student = enterRoom(*m_service, "2103", "r10003");
    HttpProbe http;
    const HttpResult upload = http.postForm(m_service->urls().http("/api/upload/chat"),
        uploadForm({ { QStringLiteral("shot.JPG"), "image/jpeg", "bytes of a picture" } }, "r10003",
            "2103"));
    // The id from the HTTP answer is the link between the upload and the 421 that arrives on the
    // WebSocket.
    const QString imageId = upload.data().toArray().at(0).toObject().value("imageId").toString();

    const QJsonObject ready = student.socket->take(421).value("data").toObject();
    QCOMPARE(ready.value("imageId").toString(), imageId);
    for (const char* key :
        { "slideUrl", "mediumUrl", "normalUrl", "slideSize", "mediumSize", "normalSize" })
        QVERIFY2(!ready.value(key).toString().isEmpty(), key);
    // A missing timestamp converts to 0 and fails here.
    QVERIFY(ready.value("timestamp").toDouble() > 0);
    QVERIFY(ready.value("slideUrl") != ready.value("normalUrl"));
    // The normal size has to return the uploaded bytes unchanged. They are not a real image, so
    // for the slide just a successful answer is asked.
    QCOMPARE(http.get(ready.value("normalUrl").toString()).body, QByteArray("bytes of a picture"));
    QCOMPARE(http.get(ready.value("slideUrl").toString()).status, 200);
    QVERIFY(barrier(student, { &teacher }));
    QVERIFY(teacher.socket->received(421).isEmpty());
}

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the class.
NVCLASS_TEST_MAIN_CORE(TestChatHistory)
#include "tst_chathistory.moc"
