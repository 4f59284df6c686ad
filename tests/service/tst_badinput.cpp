// Bad input never takes the service or a room down: every broken message is
// dropped (with a log line) and the room goes on.

#include "ClassroomService.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <QJsonArray>

using namespace nvclass::service;
using namespace nvclass::test;

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void brokenFramesLeaveTheRoomWorking_data();
    void brokenFramesLeaveTheRoomWorking();
    void oversizeMessageClosesOnlyItsConnection();
    void unknownWebSocketPathIsRefused();
    void brokenRequestBodiesAreRefused_data();
    void brokenRequestBodiesAreRefused();

private:
    std::unique_ptr<ClassroomService> m_service;
    RoomMember m_teacher;
    RoomMember m_student;
};

void TestBadInput::initTestCase()
{
    ServiceSettings settings;
    settings.maxWebSocketMessageBytes = 64 * 1024;
    m_service = std::make_unique<ClassroomService>(settings);
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
    m_teacher = enterRoom(*m_service, "2101");
    m_student = enterRoom(*m_service, "2102");
}

void TestBadInput::brokenFramesLeaveTheRoomWorking_data()
{
    QTest::addColumn<QString>("frame");
    QTest::newRow("not JSON") << "{\"type\":385,\"data\":";
    QTest::newRow("JSON array") << "[1,2,3,4,5]";
    QTest::newRow("type as a string") << "{\"type\":\"385\",\"data\":{}}";
    QTest::newRow("no type") << "{\"source\":\"2102\",\"data\":{}}";
    QTest::newRow("unknown type") << "{\"type\":999,\"data\":{}}";
    QTest::newRow("type 0 without data") << "{\"type\":0,\"source\":\"2102\",\"dest\":\"r10001\"}";
    QTest::newRow("data as a string") << "{\"type\":321,\"data\":\"shape\"}";
    QTest::newRow("shape of wrong types")
        << "{\"type\":321,\"data\":{\"type\":7,\"whiteboardId\":[],\"points\":\"x\"}}";
    QTest::newRow("eraser without list")
        << "{\"type\":326,\"data\":{\"whiteboardId\":\"wb\",\"shapesId\":\"a\"}}";
    QTest::newRow("text move without shapes")
        << "{\"type\":327,\"data\":{\"whiteboardId\":\"wb\",\"shapes\":[]}}";
    QTest::newRow("undo of an unknown board") << "{\"type\":323,\"data\":{\"whiteboardId\":{}}}";
    QTest::newRow("right of nobody")
        << "{\"type\":193,\"data\":{\"privilege\":5,\"enabled\":\"yes\"}}";
    QTest::newRow("mark with number id")
        << "{\"type\":168,\"data\":{\"uuid\":12,\"markTimestamp\":\"x\"}}";
    QTest::newRow("huge numbers")
        << "{\"type\":258,\"data\":{\"presentationId\":1e308,\"seek\":-1e308}}";
    QTest::newRow("deep nesting") << QString(5000, '[') + QString(5000, ']');
    QTest::newRow("empty parts") << "\r\n\r\n{}\r\n   \r\n";
}

void TestBadInput::brokenFramesLeaveTheRoomWorking()
{
    QFETCH(QString, frame);
    m_student.socket->sendText(frame);
    QVERIFY(barrier(m_student, { &m_teacher, &m_student }));
    m_teacher.send(161, true);
    QCOMPARE(
        m_teacher.socket->take(161).value("data").toObject().value("userList").toArray().size(), 2);
}

void TestBadInput::oversizeMessageClosesOnlyItsConnection()
{
    const RoomMember auditor = enterRoom(*m_service, "2104");
    auditor.send(385, false, { { "content", QString(100 * 1024, 'x') }, { "sourceId", "2104" } });
    QVERIFY(auditor.socket->waitForClose());
    QCOMPARE(auditor.socket->socket().closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    QCOMPARE(m_teacher.socket->take(130).value("data").toObject().value("userId").toString(),
        QStringLiteral("2104"));
    QVERIFY(m_teacher.socket->received(385).isEmpty());
    QVERIFY(barrier(m_student, { &m_teacher }));
}

void TestBadInput::unknownWebSocketPathIsRefused()
{
    SocketProbe probe;
    QVERIFY(probe.open(QUrl(m_service->urls().wsBase() + "/nothing")));
    QVERIFY(probe.waitForClose());
    QCOMPARE(probe.socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
}

void TestBadInput::brokenRequestBodiesAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("returncode");
    QTest::newRow("login without parts")
        << "/api/login" << QByteArray("multipart/form-data; boundary=x")
        << QByteArray("--x\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nv\r\n--x--\r\n")
        << "USER_NOT_FOUND";
    QTest::newRow("feedback not JSON")
        << "/api/schools/s1/sessions/10003/comments" << QByteArray("application/json")
        << QByteArray("{\"userId\":") << "PARAM_ERROR";
    QTest::newRow("feedback user id as text")
        << "/api/schools/s1/sessions/10003/comments" << QByteArray("application/json")
        << QByteArray("{\"userId\":\"2102\",\"teacherScore\":5}") << "PARAM_ERROR";
    QTest::newRow("device report without room")
        << "/api/statistics/login" << QByteArray("application/json")
        << QByteArray("{\"userId\":2102}") << "PARAM_ERROR";
    QTest::newRow("upload without file") << "/api/upload/chat" << QByteArray("application/json")
                                         << QByteArray("{}") << "PARAM_ERROR";
    QTest::newRow("unknown path") << "/api/nothing" << QByteArray("application/json")
                                  << QByteArray("{}") << "NOT_FOUND";
}

void TestBadInput::brokenRequestBodiesAreRefused()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, returncode);
    HttpProbe http;
    QNetworkRequest request { QUrl(m_service->urls().http(path)) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    const HttpResult result = http.wait(http.manager().post(request, body));
    QCOMPARE(result.object().value("returncode").toString(), returncode);
    QCOMPARE(http.get(m_service->urls().http("/narvi-servers.properties")).status, 200);
}

NVCLASS_TEST_MAIN_CORE(TestBadInput)
#include "tst_badinput.moc"
