// Bad input never takes the service or a room down: every broken message is
// dropped (with a log line) and the room goes on. A message whose fields do
// not fit what the clients read is dropped too, before anyone sees or keeps
// it, with one log line per sender.

#include "ClassroomService.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

using namespace nvclass::service;
using namespace nvclass::test;

// One service, one teacher and one student serve all the cases, so each row also shows that the
// rows before it left the room usable. A typical case sends something bad, passes a barrier so
// that everything due has arrived, and then compares message counts and the kept room state with
// those from before. Test functions run in the order declared here, and some rely on it: the
// oversize case expects that the teacher has not yet received a single chat message, while later
// rows do relay one.
class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void brokenFramesLeaveTheRoomWorking_data();
    void brokenFramesLeaveTheRoomWorking();
    void oversizeMessageClosesOnlyItsConnection();
    void malformedMessagesReachNobody_data();
    void malformedMessagesReachNobody();
    void malformedMessagesAreLoggedOncePerSender();
    void pictureAddressesAreTheServicesOwn_data();
    void pictureAddressesAreTheServicesOwn();
    void unknownWebSocketPathIsRefused();
    void brokenRequestBodiesAreRefused_data();
    void brokenRequestBodiesAreRefused();

private:
    // Declared before the members, so it is destroyed after them: their sockets go while the
    // service still exists.
    std::unique_ptr<ClassroomService> m_service;
    RoomMember m_teacher;
    RoomMember m_student;
};

void TestBadInput::initTestCase()
{
    ServiceSettings settings;
    // 65536 bytes: low enough for the 102400 characters of the oversize case to exceed it, high
    // enough for the 10000 brackets of the deep nesting row to be judged by content.
    settings.maxWebSocketMessageBytes = 64 * 1024;
    m_service = std::make_unique<ClassroomService>(settings);
    QString error;
    // A failure here makes Qt Test skip all the cases, so they can use m_service unchecked, the
    // data functions included.
    QVERIFY2(m_service->start(&error), qPrintable(error));
    // No room is named, so both enter the default r10001.
    m_teacher = enterRoom(*m_service, "2101");
    m_student = enterRoom(*m_service, "2102");
}

void TestBadInput::brokenFramesLeaveTheRoomWorking_data()
{
    QTest::addColumn<QString>("frame");
    // Cut off after a key, so the parser finds no value.
    QTest::newRow("not JSON") << "{\"type\":385,\"data\":";
    QTest::newRow("JSON array") << "[1,2,3,4,5]";
    // The number of a real type, but as text: it must not be converted.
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
    // Valid JSON numbers that a double holds but no integer type does.
    QTest::newRow("huge numbers")
        << "{\"type\":258,\"data\":{\"presentationId\":1e308,\"seek\":-1e308}}";
    QTest::newRow("deep nesting") << QString(5000, '[') + QString(5000, ']');
    // Splits at the line ends into empty parts, an object without a type and a part of blanks.
    QTest::newRow("empty parts") << "\r\n\r\n{}\r\n   \r\n";
}

void TestBadInput::brokenFramesLeaveTheRoomWorking()
{
    QFETCH(QString, frame);
    // Sent as raw text, since send() can only produce well-formed JSON objects.
    m_student.socket->sendText(frame);
    // The student is also a receiver, so the barrier fails if the bad frame cost it its
    // connection.
    QVERIFY(barrier(m_student, { &m_teacher, &m_student }));
    m_teacher.send(161, true);
    // Exactly teacher and student must be listed: neither was thrown out by the frame. Each row
    // takes its own 161, so no answer is left for the next row to pick up.
    QCOMPARE(
        m_teacher.socket->take(161).value("data").toObject().value("userList").toArray().size(), 2);
}

namespace {

QJsonObject object(const char* json)
{
    // Text that does not parse gives an empty object without complaint, so a typing error in a row
    // would quietly test a message without fields.
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Sent by the teacher, who holds every right: only the fields decide. The
// odd forms an honest client sends (an empty moved text, a stroke without
// points, the speaking state as text) still get through.
void TestBadInput::malformedMessagesReachNobody_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<bool>("relayed");
    // A fragment without its outer braces, so that rows can append a size. The addresses are the
    // service's own, which leaves the size as the only thing wrong in those rows.
    const QByteArray picture = QStringLiteral(R"("slideUrl":"%1","normalUrl":"%2",)"
                                              R"("timestamp":1700000000000)")
                                   .arg(m_service->urls().chatImage("i", "slide", "png"),
                                       m_service->urls().chatImage("i", "normal", "png"))
                                   .toUtf8();
    QTest::newRow("chat content a number") << 385 << object(R"({"content":42})") << false;
    QTest::newRow("chat without content") << 385 << object(R"({"type":"public"})") << false;
    QTest::newRow("chat time an object")
        << 385 << object(R"({"content":"x","timestamp":{}})") << false;
    QTest::newRow("picture content a text")
        << 386 << object(R"({"content":"http://h/s.png"})") << false;
    QTest::newRow("picture without addresses")
        << 386 << object(R"({"content":{"imageId":"i","timestamp":1}})") << false;
    // The size is "width x height"; this height is the smallest 32-bit int.
    QTest::newRow("picture of negative height")
        << 386 << object("{\"content\":{" + picture + R"(,"slideSize":"99x-2147483648"}})")
        << false;
    // 2147483648 is one more than the largest 32-bit int.
    QTest::newRow("picture wider than an int")
        << 386 << object("{\"content\":{" + picture + R"(,"slideSize":"2147483648x1"}})")
        << false;
    // This row and the next two move the same bad text one level deeper each time: the list, a
    // point in it, then one coordinate of a point.
    QTest::newRow("stroke points zz")
        << 321 << object(R"({"type":"pencil","whiteboardId":"wb","points":"zz"})") << false;
    QTest::newRow("stroke point zz")
        << 321 << object(R"({"type":"pencil","whiteboardId":"wb","points":["zz"]})") << false;
    QTest::newRow("stroke point x zz")
        << 321 << object(R"({"type":"pencil","whiteboardId":"wb","points":[{"x":"zz","y":1}]})")
        << false;
    // 1e10 is a proper JSON number, so a check for the type alone would let it pass.
    QTest::newRow("rectangle beyond int")
        << 321 << object(R"({"type":"rectangle","whiteboardId":"wb","startX":1e10})") << false;
    // An int field at the edges of an int: one past either end is dropped.
    const QByteArray rectangle = R"({"type":"rectangle","whiteboardId":"wb","startX":%1})";
    const QList<QPair<const char*, bool>> edges { { "2147483647", true },
        { "2147483648", false }, { "-2147483648", true }, { "-2147483649", false } };
    for (const auto& [number, kept] : edges) {
        // The digits are put into the text rather than into a QJsonObject, so the number takes the
        // same way through the parser as in the other rows.
        const QByteArray json = QString::fromLatin1(rectangle).arg(number).toUtf8();
        // addRow() formats the name, giving each edge a row of its own in the test report.
        QTest::addRow("rectangle at %s", number) << 321 << object(json.constData()) << kept;
    }
    QTest::newRow("shape of no kind")
        << 321 << object(R"({"type":"circle","whiteboardId":"wb"})") << false;
    QTest::newRow("shape without board") << 321 << object(R"({"type":"line"})") << false;
    QTest::newRow("eraser of numbers")
        << 326 << object(R"({"whiteboardId":"wb","shapesId":[1]})") << false;
    QTest::newRow("text move of an object") << 327 << object(R"({"shapes":{}})") << false;
    QTest::newRow("laser x as text") << 261 << object(R"({"cursorX":"1","cursorY":2})") << false;
    QTest::newRow("reset of a numbered board") << 325 << object(R"({"whiteboardId":7})") << false;
    // Names an existing user and a right; only the text in place of a boolean is wrong.
    QTest::newRow("right enabled as text")
        << 193 << object(R"({"userId":"2102","privilege":"chat","enabled":"no"})") << false;
    QTest::newRow("page as a number") << 258 << object(R"({"presentationId":3})") << false;
    // The counterpart below sends "true" as text and is relayed, so it is the word that decides
    // here, not the JSON type.
    QTest::newRow("speaking as yes") << 195 << object(R"({"alive":"yes"})") << false;
    QTest::newRow("removal of nobody") << 160 << object(R"({})") << false;
    QTest::newRow("seek as text")
        << 451 << object(R"({"mediaId":"m","seek":"10","state":"play"})") << false;

    // From here on the rows are relayed: unusual or sparse fields that must still get through, so
    // that a stricter check does not go unnoticed.
    QTest::newRow("text move of no text") << 327 << object(R"({"whiteboardId":"wb","shapes":[{}]})")
                                          << true;
    QTest::newRow("stroke without points")
        << 321 << object(R"({"type":"pencil","whiteboardId":"wb","color":"#EC2629"})") << true;
    QTest::newRow("speaking as text") << 195 << object(R"({"alive":"true"})") << true;
    QTest::newRow("page delete without id") << 257 << object(R"({})") << true;
    // Text made of digits passes as a time, whereas the object in the earlier chat time row does
    // not.
    QTest::newRow("chat time as numeric text")
        << 385 << object(R"({"content":"x","timestamp":"1700000000000"})") << true;
    QTest::newRow("picture without sizes") << 386 << object("{\"content\":{" + picture + "}}")
                                           << true;
}

// Every client fetches the addresses of a chat picture, and so does everyone
// who enters later, from the history: only the service's own chat pictures
// pass. The honest form (the addresses of the upload's 421) goes through.
void TestBadInput::pictureAddressesAreTheServicesOwn_data()
{
    QTest::addColumn<QString>("slideUrl");
    QTest::addColumn<QString>("mediumUrl");
    QTest::addColumn<bool>("relayed");
    const ServiceUrls& urls = m_service->urls();
    const QString slide = urls.chatImage("i", "slide", "png");
    QTest::newRow("the upload's own") << slide << urls.chatImage("i", "medium", "png") << true;
    // An empty medium address means that the test leaves the field out, not that it sends an empty
    // one.
    QTest::newRow("without a medium size") << slide << QString() << true;
    QTest::newRow("a local file") << "file:///etc/passwd" << QString() << false;
    QTest::newRow("a bare path") << "/proc/self/environ" << QString() << false;
    QTest::newRow("a device") << "/dev/zero" << QString() << false;
    QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << QString() << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/s.png" << QString() << false;
    QTest::newRow("another host") << "http://h/static/chat/chat-i-slide.png" << QString() << false;
    // Swaps only host and port and keeps the path, so a check of the path alone would accept it.
    QTest::newRow("another port of this host")
        << QString(slide).replace(QUrl(slide).authority(), "127.0.0.1:1") << QString() << false;
    // On the service's own host and port, so comparing those is not enough: the path has to be
    // that of a chat picture.
    QTest::newRow("the test controls' log")
        << urls.http("/_control/log") << QString() << false;
    QTest::newRow("a lesson picture, not a chat one")
        << urls.lessonPicture("s1") << QString() << false;
    // The slide address is good here; the row shows that the medium one is checked as well.
    QTest::newRow("a medium size elsewhere") << slide << "file:///dev/urandom" << false;
    // Begins with a valid address, so a mere comparison of the beginning would accept it.
    QTest::newRow("with a query") << slide + "?x=1" << QString() << false;
}

void TestBadInput::pictureAddressesAreTheServicesOwn()
{
    QFETCH(QString, slideUrl);
    QFETCH(QString, mediumUrl);
    QFETCH(bool, relayed);
    // The remaining fields are valid, which leaves the outcome to the two addresses of the row.
    QJsonObject content { { "imageId", "i" }, { "slideUrl", slideUrl },
        { "normalUrl", m_service->urls().chatImage("i", "normal", "png") },
        { "slideSize", "160x120" }, { "timestamp", 1700000000000.0 } };
    if (!mediumUrl.isEmpty())
        content.insert("mediumUrl", mediumUrl);
    const QJsonObject before = roomState(m_teacher);
    // The probe keeps the pictures relayed in earlier rows, so only the difference counts.
    const int earlier = m_teacher.socket->received(386).size();
    m_student.send(386, false, { { "content", content } });
    // Without the barrier a count of 0 could simply mean that the relay had not arrived yet.
    QVERIFY(barrier(m_student, { &m_teacher }));
    QCOMPARE(m_teacher.socket->received(386).size() - earlier, relayed ? 1 : 0);
    // A dropped picture must not reach the history either, where late joiners would find it. A
    // relayed one does change the room, so nothing is compared then.
    if (!relayed)
        QCOMPARE(roomState(m_teacher), before);
}

void TestBadInput::malformedMessagesReachNobody()
{
    QFETCH(int, type);
    QFETCH(QJsonObject, data);
    QFETCH(bool, relayed);
    const QJsonObject before = roomState(m_student);
    // The sender is among the receivers: a relayed message comes back to the teacher too, and a
    // dropped one must not.
    const QList<const RoomMember*> receivers { &m_teacher, &m_student };
    // Counts by receiver, in the order of `receivers`; the loop after the barrier relies on the
    // same index.
    QList<int> earlier;
    for (const RoomMember* receiver : receivers)
        earlier.append(receiver->socket->received(type).size());
    // The row's fields win over the ones every client message carries.
    QJsonObject message = m_teacher.message(type, false);
    QJsonObject fields = message.value("data").toObject();
    // Merged by hand because clientMessage() sets its own fields last: the row with {} as chat
    // time would otherwise go out with a proper timestamp.
    for (auto it = data.begin(); it != data.end(); ++it)
        fields.insert(it.key(), it.value());
    message.insert("data", fields);
    m_teacher.socket->send(message);
    QVERIFY(barrier(m_teacher, receivers));
    for (int i = 0; i < receivers.size(); ++i)
        QCOMPARE(receivers.at(i)->socket->received(type).size() - earlier.at(i), relayed ? 1 : 0);
    if (!relayed)
        QCOMPARE(roomState(m_student), before);
}

// A script that floods malformed messages would otherwise write a line for
// each of them.
void TestBadInput::malformedMessagesAreLoggedOncePerSender()
{
    // A user whom no other case lets send malformed fields, so this sender's one log line is still
    // to come.
    const RoomMember auditor = enterRoom(*m_service, "2104");
    // Starts counting after the entry, so that only lines written during the flood are seen.
    const ServiceLogLines log;
    for (int i = 0; i < 3; ++i) {
        // Content 0, 1 and 2 are numbers where text is expected. With the 99s this makes six
        // messages of two types, yet one line is expected: the limit is per sender, not per type.
        auditor.send(385, false, { { "content", i } });
        auditor.send(99, true, { { "message", i } });
    }
    QVERIFY(barrier(auditor, { &m_teacher }));
    // Both texts must stand in the same line to count.
    QCOMPARE(log.count({ "user 2104", "malformed" }), 1);
    QVERIFY(m_teacher.socket->received(387).isEmpty());
}

void TestBadInput::oversizeMessageClosesOnlyItsConnection()
{
    const RoomMember auditor = enterRoom(*m_service, "2104");
    // 100 * 1024 characters exceed the limit of 65536 bytes. The content is proper text, so size
    // alone is the reason to refuse it.
    auditor.send(385, false, { { "content", QString(100 * 1024, 'x') }, { "sourceId", "2104" } });
    QVERIFY(auditor.socket->waitForClose());
    QCOMPARE(auditor.socket->socket().closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    // take() returns the oldest 130 not yet taken, so this must be the first departure the teacher
    // sees; a case placed earlier in which somebody leaves would break it.
    QCOMPARE(m_teacher.socket->take(130).value("data").toObject().value("userId").toString(),
        QStringLiteral("2104"));
    // Looks at everything since the teacher entered, so cases that relay a chat message have to
    // run later.
    QVERIFY(m_teacher.socket->received(385).isEmpty());
    // The student's connection and the teacher's still answer, so only the sender was cut off.
    QVERIFY(barrier(m_student, { &m_teacher }));
}

void TestBadInput::unknownWebSocketPathIsRefused()
{
    SocketProbe probe;
    // The handshake succeeds even for an unknown path; the refusal follows as a close code, which
    // a client can read.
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
    // The boundary x matches the body, so the form itself is readable; it just holds neither a
    // user name nor a password.
    QTest::newRow("login without parts")
        << "/api/login" << QByteArray("multipart/form-data; boundary=x")
        << QByteArray("--x\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nv\r\n--x--\r\n")
        << "USER_NOT_FOUND";
    // The JSON ends after the key, so no object can be read from it.
    QTest::newRow("feedback not JSON")
        << "/api/schools/s1/sessions/10003/comments" << QByteArray("application/json")
        << QByteArray("{\"userId\":") << "PARAM_ERROR";
    // The id is that of a seeded user, but as text where a number is wanted.
    QTest::newRow("feedback user id as text")
        << "/api/schools/s1/sessions/10003/comments" << QByteArray("application/json")
        << QByteArray("{\"userId\":\"2102\",\"teacherScore\":5}") << "PARAM_ERROR";
    // Here the id is a number, and what is missing is the room.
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
    // Built by hand because postJson() takes only JSON objects, while these rows need broken
    // bodies and other content types.
    QNetworkRequest request { QUrl(m_service->urls().http(path)) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    const HttpResult result = http.wait(http.manager().post(request, body));
    // An answer that is not JSON gives an empty code and fails the comparison, so the service must
    // refuse in its usual form.
    QCOMPARE(result.object().value("returncode").toString(), returncode);
    // An ordinary request after each broken one shows that the service still answers.
    QCOMPARE(http.get(m_service->urls().http("/narvi-servers.properties")).status, 200);
}

NVCLASS_TEST_MAIN_CORE(TestBadInput)
#include "tst_badinput.moc"
