// The controls tests use to make the service misbehave, over the C++ API and
// over HTTP under /_control/.

#include "ClassroomService.h"
#include "Redaction.h"
#include "RequestLog.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QProcess>

using namespace nvclass::service;
using namespace nvclass::test;

// Makes a running service misbehave on purpose and checks what a client then sees. One service and
// one HTTP probe are shared by the tests. A test sets a fault or reply rule, injects a frame or
// closes a connection, either through the C++ objects or by posting through control(), and then
// watches the effect over plain HTTP or on the sockets of the members it put in a room. Faults and
// reply rules are wiped after each test, but the request log is not, so tests that read it clear
// it first. The last test leaves the shared service alone and starts its own.
class TestTestControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void httpFault_data();
    void httpFault();
    void faultCountsDownThenClears();
    void redirectIsRelative();
    void slowTrickleDeliversTheWholeBody();
    void silenceAnswersNothing();
    void requestLogRecordsQueriesAndBodies();
    void secretsAreMaskedInTheLogAndItsLines_data();
    void secretsAreMaskedInTheLogAndItsLines();
    void classroomTokenIsMaskedInTheLog();
    void injectToRoomAndUser_data();
    void injectToRoomAndUser();
    void closeConnection_data();
    void closeConnection();
    void delayedReply();
    void droppedReplyOverTheControlApi();
    void controlsAnswerOnlyWhenAskedFor_data();
    void controlsAnswerOnlyWhenAskedFor();

private:
    // The body defaults to an empty object because commands such as log/clear need no arguments.
    // Callers compare the returned status with 200, so a refused command shows before its missing
    // effect does.
    HttpResult control(const QString& path, const QJsonObject& body = {});

    std::unique_ptr<ClassroomService> m_service;
    HttpProbe m_http;
};

// The control paths answer on this service because of testSettings(); one started with default
// settings gives 404 for them. If the start fails, Qt Test runs none of the test functions, so the
// others may use m_service without checking it.
void TestTestControls::initTestCase()
{
    m_service = std::make_unique<ClassroomService>(testSettings());
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
}

// Qt Test calls this after each test function and each data row, also after a failed one. Without
// it a fault on /api/schools could still hit the later row that requests that path, and the delay
// set for 161 would outlive its test.
void TestTestControls::cleanup()
{
    m_service->httpFaults().clearAll();
    m_service->replyRules().clear();
}

// The path is given without a leading slash: "log/clear" becomes /_control/log/clear.
HttpResult TestTestControls::control(const QString& path, const QJsonObject& body)
{
    return m_http.postJson(m_service->urls().http("/_control/" + path), body);
}

void TestTestControls::httpFault_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("status");
    // Whether the body still parses as a JSON object. The injected status errors carry JSON as
    // well, so of these rows just the malformed one expects false, and it does so with status 200.
    QTest::addColumn<bool>("json");
    // A lower bound only, since a busy machine may take longer. With 0 the time check passes
    // whatever happens.
    QTest::addColumn<int>("minimumMs");
    QTest::newRow("status 500") << QJsonObject { { "kind", "status" }, { "status", 500 } } << 500
                                << true << 0;
    QTest::newRow("status 404") << QJsonObject { { "kind", "status" }, { "status", 404 } } << 404
                                << true << 0;
    QTest::newRow("malformed body") << QJsonObject { { "kind", "malformed" } } << 200 << false << 0;
    QTest::newRow("delay") << QJsonObject { { "kind", "delay" }, { "delayMs", 400 } } << 200 << true
                           << 400;
}

void TestTestControls::httpFault()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, status);
    QFETCH(bool, json);
    QFETCH(int, minimumMs);
    // The rows leave the path out and it is added here, so the fault and the request below cannot
    // drift apart.
    fault.insert("path", "/api/schools");
    QCOMPARE(control("http-fault", fault).status, 200);
    QElapsedTimer timer;
    // Started after the fault is in place, so the time of the control request does not count
    // towards the expected delay.
    timer.start();
    const HttpResult result = m_http.get(m_service->urls().http("/api/schools"));
    QCOMPARE(result.status, status);
    // Text that does not parse gives a null document, for which isObject() is false.
    QCOMPARE(QJsonDocument::fromJson(result.body).isObject(), json);
    QVERIFY(timer.elapsed() >= minimumMs);
    // Other paths are untouched.
    QCOMPARE(m_http.get(m_service->urls().http("/api/users/2101")).status, 200);
}

// A client retries a server error up to three times: the fault can cover the
// first two attempts only.
void TestTestControls::faultCountsDownThenClears()
{
    // The kind is left at its default, which acts as a status fault. With remaining at 2 the three
    // requests below get 503, 503 and then the normal 200. Nothing clears the fault in between, so
    // the count alone must end it.
    HttpFault fault;
    fault.status = 503;
    fault.remaining = 2;
    m_service->httpFaults().set("/api/users/2101/roles", fault);
    const QString url = m_service->urls().http("/api/users/2101/roles");
    QCOMPARE(m_http.get(url).status, 503);
    QCOMPARE(m_http.get(url).status, 503);
    QCOMPARE(m_http.get(url).status, 200);
}

void TestTestControls::redirectIsRelative()
{
    // The address the service itself hands out for this avatar; the redirect has to lead to
    // exactly this one.
    const QString avatar = m_service->urls().userAvatar("2102");
    QCOMPARE(control("http-fault",
                 { { "path", "/static/avatar/moved.png" }, { "kind", "redirect" },
                     { "status", 301 }, { "location", "avatar-2102.png" } })
                 .status,
        200);
    // The probe does not follow the redirect, so the 301 and its location can be looked at
    // directly.
    const HttpResult moved = m_http.get(m_service->urls().http("/static/avatar/moved.png"));
    QCOMPARE(moved.status, 301);
    QCOMPARE(moved.redirect, QUrl("avatar-2102.png"));
    // A relative location replaces the last segment of the requested address:
    // /static/avatar/moved.png with avatar-2102.png gives /static/avatar/avatar-2102.png.
    const QUrl target
        = QUrl(m_service->urls().http("/static/avatar/moved.png")).resolved(moved.redirect);
    QCOMPARE(target.toString(), avatar);
    QCOMPARE(m_http.get(target.toString()).status, 200);
}

void TestTestControls::slowTrickleDeliversTheWholeBody()
{
    const QString path = "/static/lesson/lesson-10001.png";
    // Fetched before the fault is set, as the reference for the slow copy.
    const QByteArray whole = m_http.get(m_service->urls().http(path)).body;
    HttpFault fault;
    fault.kind = HttpFault::Kind::Trickle;
    // Rounded up so that no fifth chunk is left over: for 1002 bytes, a chunk of 250 would leave 2
    // bytes behind, while 251 gives 251, 251, 251 and 249. Four chunks have three pauses of 100 ms
    // between them, hence the 300 ms below.
    fault.chunkBytes = whole.size() / 4 + 1;
    fault.intervalMs = 100;
    m_service->httpFaults().set(path, fault);
    QElapsedTimer timer;
    timer.start();
    const HttpResult slow = m_http.get(m_service->urls().http(path));
    QCOMPARE(slow.body, whole);
    QVERIFY(timer.elapsed() >= 300);
    // Not 4, because the network may join neighbouring chunks into one read. Two reads are enough
    // to show that the body did not come in one piece.
    QVERIFY(slow.readyReads >= 2);
}

void TestTestControls::silenceAnswersNothing()
{
    QCOMPARE(control("http-fault", { { "path", "/narvi-mac.properties" }, { "kind", "silence" } })
                 .status,
        200);
    QNetworkRequest request(QUrl(m_service->urls().http("/narvi-mac.properties")));
    // With no answer to end the request, the client has to give up itself. Qt aborts the transfer
    // after 300 ms and reports it as OperationCanceledError, which tells silence apart from a
    // refused or closed connection.
    request.setTransferTimeout(300);
    const HttpResult result = m_http.wait(m_http.manager().get(request));
    QVERIFY(result.finished);
    QCOMPARE(result.error, QNetworkReply::OperationCanceledError);
    QVERIFY(result.body.isEmpty());
}

void TestTestControls::requestLogRecordsQueriesAndBodies()
{
    // The earlier tests have filled the log; the exact count below needs it empty.
    QCOMPARE(control("log/clear").status, 200);
    m_http.get(m_service->urls().http("/api/schools/s1/teachers/3101/history?offset=40&limits=20"));
    m_http.postJson(m_service->urls().http("/api/schools/s1/sessions/10003/comments"),
        { { "userId", 2101 }, { "teacherScore", 4 } });
    const QJsonArray log = m_http.get(m_service->urls().http("/_control/log")).data().toArray();
    QCOMPARE(log.size(), 2); // control requests are not logged
    QCOMPARE(log.at(0).toObject().value("query").toString(), QStringLiteral("offset=40&limits=20"));
    QCOMPARE(log.at(1).toObject().value("method").toString(), QStringLiteral("POST"));
    // The body is stored in the entry as a string and not as nested JSON, so this searches for the
    // compact form without a space after the colon.
    QVERIFY(log.at(1).toObject().value("body").toString().contains("\"teacherScore\":4"));
}

// The request log is handed to whoever asks the test controls, and the
// service's log lines end up in test reports: neither may carry a password,
// a token, a key or a sign-on ticket, wherever the client put it.
void TestTestControls::secretsAreMaskedInTheLogAndItsLines_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body"); // posted when not empty
    // One or more texts separated by '|'. Each part is searched for on its own, and the first is
    // also the one looked up in the unmasked entries.
    QTest::addColumn<QString>("secret");
    QTest::newRow("room password in the path")
        << "/api/rooms/by-password/pw10001" << QByteArray() << QByteArray() << "pw10001";
    QTest::newRow("room password in the query")
        << "/api/room/join?userId=2102&fullName=x&password=pw10002&roomId=r10002&checksum=c"
        << QByteArray() << QByteArray() << "pw10002";
    QTest::newRow("token and key in the query")
        << "/api/schools?accessToken=t0k3n-one&apiKey=k3y-two" << QByteArray() << QByteArray()
        << "t0k3n-one|k3y-two";
    QTest::newRow("account password in a form")
        << "/api/login" << QByteArray("application/x-www-form-urlencoded")
        << QByteArray("username=teacher&password=teach123") << "teach123";
    // The type's parameters and its case do not change what the body is.
    QTest::newRow("account password in a form with its charset")
        << "/api/login" << QByteArray("application/x-www-form-urlencoded; charset=UTF-8")
        << QByteArray("username=teacher&password=teach123") << "teach123";
    QTest::newRow("account password in a form, type in capitals")
        << "/api/login" << QByteArray("Application/X-WWW-Form-URLEncoded")
        << QByteArray("username=teacher&Password=teach123") << "teach123";
    QTest::newRow("account password in JSON")
        << "/api/login" << QByteArray("application/json")
        << QByteArray(R"({"username":"teacher","Password":"teach123"})") << "teach123";
    // The keys sit in an object inside an array, so masking the top level of the body would not be
    // enough.
    QTest::newRow("secrets deep in JSON")
        << "/api/statistics/login" << QByteArray("application/json")
        << QByteArray(R"({"userId":2102,"devices":[{"mediaKey":"k3y-three","secret":"s3"}]})")
        << "k3y-three|\"s3\"";
    // The body is JSON although its type says text, so masking cannot depend on the declared type.
    QTest::newRow("sign-on ticket labelled as text")
        << "/login/ticket" << QByteArray("text/plain") << QByteArray(R"({"ticket":"t1ck3t"})")
        << "t1ck3t";
}

void TestTestControls::secretsAreMaskedInTheLogAndItsLines()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, secret);
    // The request lines are debug output; they are switched on so that there is something to
    // search for secrets.
    QLoggingCategory::setFilterRules(QStringLiteral("nvclass.service.http.debug=true"));
    const ServiceLogLines lines;
    QCOMPARE(control("log/clear").status, 200);
    QNetworkRequest request { QUrl(m_service->urls().http(target)) };
    if (body.isEmpty()) {
        m_http.get(request.url().toString());
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        m_http.wait(m_http.manager().post(request, body));
    }
    // Read over HTTP, as an outside caller would get it. This request does not enter the log
    // itself, so the count of entries below stays at 1.
    const QByteArray served = m_http.get(m_service->urls().http("/_control/log")).body;
    // Restored before the checks, because a failing one returns from the function at once and
    // would leave debug output on for the tests that follow.
    QLoggingCategory::setFilterRules(QString());
    // The mark has to be there: a log that had lost the whole request would also contain no
    // secret.
    QVERIFY2(served.contains(Redaction::kMark), served.constData());
    for (const QString& part : secret.split('|')) {
        QVERIFY2(!served.contains(part.toUtf8()), served.constData());
        QCOMPARE(lines.count({ part }), 0);
    }
    // Shows that a line was written for this request, without which the zero counts above would
    // prove nothing. For /api/rooms/by-password/pw10001 the text searched for is /api/rooms.
    QVERIFY(lines.count({ QUrl(target).path().section('/', 0, 2) }) >= 1);
    // In the process that owns the service, tests still see what was sent.
    const QList<LoggedRequest> entries = m_service->requestLog().entries();
    QCOMPARE(entries.size(), 1);
    // The entries keep the raw text, so masking belongs to serving the log and not to recording
    // it. Where the secret sits depends on the row.
    QVERIFY(entries.first().path.contains(secret.section('|', 0, 0))
        || entries.first().query.contains(secret.section('|', 0, 0))
        || entries.first().body.contains(secret.section('|', 0, 0).toUtf8()));
}

// Every classroom message carries the session's token; the served log keeps
// the message without it.
void TestTestControls::classroomTokenIsMaskedInTheLog()
{
    const RoomMember student = enterRoom(*m_service, "2102");
    // Cleared after entering the room, so that what was exchanged on entry is not in the log that
    // is searched.
    QCOMPARE(control("log/clear").status, 200);
    const ServiceLogLines lines;
    QJsonObject message = student.message(385, false, { { "content", "hello" } });
    message.insert("authtoken", "s3ss10n-t0k3n");
    student.socket->send(message);
    // A broken frame is logged as it came, as far as it goes.
    student.socket->sendText(R"({"type":385,"authtoken":"s3ss10n-t0k3n","data":{"con)");
    // Waits until the service has handled both frames; otherwise the log could be read before they
    // were in it.
    QVERIFY(barrier(student, {}));
    const QByteArray served = m_http.get(m_service->urls().http("/_control/log")).body;
    QVERIFY2(served.contains("hello"), served.constData());
    // The frame is a string inside the served JSON, so its quotes arrive with a backslash before
    // them. Finding the cut-off tail shows that the broken frame was kept, though its token was
    // taken out without a parsable object.
    QVERIFY2(served.contains("data\\\":{\\\"con"), served.constData());
    QVERIFY2(!served.contains("s3ss10n-t0k3n"), served.constData());
    QCOMPARE(lines.count({ "not a JSON object" }), 1);
    QCOMPARE(lines.count({ "s3ss10n-t0k3n" }), 0);
}

void TestTestControls::injectToRoomAndUser_data()
{
    QTest::addColumn<bool>("overHttp");
    QTest::addColumn<bool>("toUser");
    QTest::newRow("room, C++") << false << false;
    QTest::newRow("user, C++") << false << true;
    QTest::newRow("room, HTTP") << true << false;
    QTest::newRow("user, HTTP") << true << true;
}

void TestTestControls::injectToRoomAndUser()
{
    QFETCH(bool, overHttp);
    QFETCH(bool, toUser);
    const RoomMember teacher = enterRoom(*m_service, "2101", "r10001");
    const RoomMember student = enterRoom(*m_service, "2102", "r10001");
    // A frame the service would never write: two messages, the lesson closing
    // and a media change.
    const QString frame = "{\"type\":131,\"source\":\"0\",\"dest\":\"r10001\",\"data\":{}}\r\n"
                          "{\"type\":449,\"source\":\"0\",\"dest\":\"r10001\",\"data\":{}}";
    if (overHttp) {
        QJsonObject body { { "message", frame } };
        // The same command serves both cases; the key present in the body decides who receives the
        // frame.
        body.insert(toUser ? "userId" : "roomId", toUser ? "2102" : "r10001");
        QCOMPARE(control("inject", body).status, 200);
    } else if (toUser) {
        QVERIFY(m_service->injectToUser("2102", frame));
    } else {
        QVERIFY(m_service->injectToRoom("r10001", frame));
    }
    QVERIFY(!student.socket->take(131).isEmpty());
    QVERIFY(!student.socket->take(449).isEmpty());
    // The teacher is included so that a frame sent to the whole room would have reached that
    // socket by now. Without this wait, the emptiness checked next could just mean too early.
    QVERIFY(barrier(student, { &teacher }));
    // The teacher shares the room but is not the user addressed: a frame for the room arrives
    // there, one for user 2102 does not.
    QCOMPARE(teacher.socket->received(131).isEmpty(), toUser);
}

void TestTestControls::closeConnection_data()
{
    QTest::addColumn<bool>("abrupt");
    QTest::addColumn<bool>("overHttp");
    QTest::newRow("closed") << false << false;
    QTest::newRow("aborted") << true << false;
    QTest::newRow("closed over HTTP") << false << true;
}

void TestTestControls::closeConnection()
{
    QFETCH(bool, abrupt);
    QFETCH(bool, overHttp);
    const RoomMember teacher = enterRoom(*m_service, "2101", "r10002");
    const RoomMember student = enterRoom(*m_service, "2103", "r10002");
    if (overHttp)
        QCOMPARE(control("close", { { "userId", "2103" }, { "abrupt", abrupt } }).status, 200);
    else
        QVERIFY(m_service->closeConnection("2103", abrupt));
    QVERIFY(student.socket->waitForClose());
    // Only an orderly close carries the service's reason.
    QCOMPARE(student.socket->socket().closeReason().isEmpty(), abrupt);
    // The rest of the room is told who left, whether the connection was closed in order or
    // aborted.
    QCOMPARE(teacher.socket->take(130).value("data").toObject().value("userId").toString(),
        QStringLiteral("2103"));
}

void TestTestControls::delayedReply()
{
    const RoomMember student = enterRoom(*m_service, "2102", "r10003");
    // Applies to answers of type 161 alone; 288 is sent after it and answered first.
    m_service->replyRules().setDelay(161, 500);
    QElapsedTimer timer;
    timer.start();
    student.send(161, true);
    student.send(288, true);
    QVERIFY(!student.socket->take(288).isEmpty());
    // received() looks at what has already come, while take() waits for a message, so this line
    // must stand between the two take() calls.
    QVERIFY(student.socket->received(161).isEmpty()); // overtaken by the later answer
    QVERIFY(!student.socket->take(161).isEmpty());
    QVERIFY(timer.elapsed() >= 500);
}

void TestTestControls::droppedReplyOverTheControlApi()
{
    const RoomMember student = enterRoom(*m_service, "2102", "r10004");
    QCOMPARE(control("reply-rule", { { "type", 484 }, { "drop", true } }).status, 200);
    student.send(484, true);
    // Gives a reply that was not dropped the time to arrive before its absence is checked.
    QVERIFY(barrier(student, { &student }));
    QVERIFY(student.socket->received(484).isEmpty());
    QCOMPARE(control("reply-rule/clear").status, 200);
    student.send(484, true);
    QVERIFY(!student.socket->take(484).isEmpty());
}

void TestTestControls::controlsAnswerOnlyWhenAskedFor_data()
{
    QTest::addColumn<bool>("inProcess");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("in process, default settings") << true << QStringList() << 404;
    QTest::newRow("executable, no option") << false << QStringList() << 404;
    QTest::newRow("executable, --test-controls")
        << false << QStringList { "--test-controls" } << 200;
}

// The controls hand out the request log (room passwords in the join
// addresses) and inject messages, so a service started plainly keeps them
// shut: they are unknown paths then.
void TestTestControls::controlsAnswerOnlyWhenAskedFor()
{
    QFETCH(bool, inProcess);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    // Both are constructed for every row, but just one is started.
    ClassroomService plain;
    QProcess executable;
    QString base;
    if (inProcess) {
        QVERIFY(plain.start());
        base = plain.urls().httpBase();
    } else {
        executable.start(QStringLiteral(NVCLASS_SERVICE_BINARY), arguments);
        // The line is printed once the service listens, so waiting for it also makes the requests
        // below safe to send.
        QTRY_VERIFY_WITH_TIMEOUT(executable.canReadLine(), 10000);
        // "nvclass-service listening on <http base> <ws base>"
        base = QString::fromUtf8(executable.readLine()).split(' ').value(3);
        // Split at spaces, the address is the fourth word, index 3. A shorter line gives an empty
        // string there and fails here with a readable message.
        QVERIFY2(base.startsWith("http://"), qPrintable(base));
    }
    HttpProbe http;
    QCOMPARE(http.get(base + "/_control/log").status, status);
    // Nobody has entered a room of this fresh service, yet an open control still answers 200, so
    // the status depends on the controls being open and not on a receiver.
    QCOMPARE(http.postJson(base + "/_control/inject",
                     { { "roomId", "r10001" }, { "message", "{\"type\":131}" } })
                 .status,
        status);
    // Does nothing in the in-process row, where no process was started. If a check above fails,
    // the destructor of QProcess ends the executable instead.
    executable.kill();
    executable.waitForFinished();
}

NVCLASS_TEST_MAIN_CORE(TestTestControls)
#include "tst_testcontrols.moc"
