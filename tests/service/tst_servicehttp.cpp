// The web interface of the classroom service as the client's lobby, login
// window, version check and uploads use it.

#include "ClassroomService.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>

using namespace nvclass::service;
using namespace nvclass::test;

// Checks a ClassroomService over real HTTP requests: the JSON answers, the INI files and the
// pictures it serves. One service is started before the first test and shared by the tests, while
// updateFile starts a further one per row because its settings differ. Most tests feed values from
// one answer into the next request, as the lobby does with ids and role numbers. State carries
// over between tests, so the chat upload clears the request log before reading its last entry, and
// the feedback test needs a lesson nobody has commented on yet.
class TestServiceHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void configurationFileHasEveryKey();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // for each row, so a pair has to be renamed together.
    void updateFile_data();
    void updateFile();
    void login_data();
    void login();
    void lobbyOfEachRole_data();
    void lobbyOfEachRole();
    void pastLessonPages_data();
    void pastLessonPages();
    void roomByPassword_data();
    void roomByPassword();
    void lessonRequests_data();
    void lessonRequests();
    void pictures_data();
    void pictures();
    void chatUploadIsParsedAndAnswered();
    void coursewareUploadAnswersPageIds();
    void feedbackIsRemembered();

private:
    // The result belongs to the test object, so callers do not delete it. It is meant for reading
    // only.
    QSettings* download(const QString& url);

    // Declared before m_http, so that it is destroyed after it and the probe never outlives the
    // service it talks to.
    ClassroomService m_service;
    HttpProbe m_http;
    QTemporaryDir m_dir;
};

// Qt Test calls this by its name before the first test; when it fails, none of the tests run.
void TestServiceHttp::initTestCase()
{
    QString error;
    QVERIFY2(m_service.start(&error), qPrintable(error));
}

// Saves the answer under the last part of the URL's path, so a second download of the same name
// overwrites the first, as happens with the two rows of updateFile.
QSettings* TestServiceHttp::download(const QString& url)
{
    const HttpResult result = m_http.get(url);
    const QString path = m_dir.filePath(QUrl(url).fileName());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(result.body);
    // QSettings opens the file by its path, so the buffered bytes have to be on disk before it is
    // constructed.
    file.close();
    return new QSettings(path, QSettings::IniFormat, this);
}

// Read as the client reads it: QSettings over the downloaded INI file.
void TestServiceHttp::configurationFileHasEveryKey()
{
    QSettings* ini = download(m_service.urls().http(QStringLiteral("/narvi-servers.properties")));
    // Addresses that must point at this very service, whose port is part of httpBase(). A key
    // added to the published file is checked only once it is listed here.
    const QStringList urlKeys { "reg.server.join.url", "reg.login.statistics",
        "presentation.upload.url", "presentation.multi.upload.url", "audio.multi.upload.url",
        "video.multi.upload.url", "chat.multi.upload.url", "agora.dynamic.key.url", "user.login",
        "user.info", "session.teacher.info", "user.room.info", "schools", "user.default.school",
        "school.user.id", "course.stu.history", "course.stu.history.count", "course.user.history",
        "course.teacher.history", "student.sessions", "course.stu.current", "users.sessions",
        "course.user.current", "user.roles", "teacher.sessions", "course.teacher.current",
        "file.classroom.host", "course.comment.check.existed", "course.comment.add",
        "courseware.error.report.url" };
    for (const QString& key : urlKeys) {
        // A missing key gives an invalid QVariant, and a value with an unquoted comma gives a
        // string list. Both fail the type check, whereas toString() alone would only yield an
        // empty string.
        const QVariant value = ini->value(key);
        QVERIFY2(value.type() == QVariant::String, qPrintable(key)); // not read as a list
        QVERIFY2(value.toString().startsWith(m_service.urls().httpBase()), qPrintable(key));
    }
    QCOMPARE(ini->value("app.user.server.host").toString(), m_service.urls().classroomSocket());
    QCOMPARE(ini->value("echo.server.host").toString(), m_service.urls().echoSocket());
    // The page is asked for with a query of its own, such as ?offset=0&limits=20, so the published
    // address must not already carry one.
    QVERIFY(!ini->value("course.stu.history").toString().contains('?'));

    const QUrl ws(m_service.urls().wsBase());
    // The list holds names separated by bars, and each name completes a key: a name x is looked up
    // as classroom.servers.x.
    const QStringList operators = ini->value("node.ispList").toString().split('|');
    // Splitting an empty string still yields one empty name, so asking for two also catches a
    // missing list.
    QVERIFY(operators.size() >= 2);
    for (const QString& name : operators) {
        QCOMPARE(ini->value("classroom.servers." + name).toString(),
            QStringLiteral("127.0.0.1:%1").arg(ws.port()));
    }
    // The second list follows the same pattern under reg.servers, but here a server only has to be
    // present; its address is not compared.
    const QStringList joinOperators = ini->value("reg.servers.ispList").toString().split('|');
    QVERIFY(joinOperators.size() >= 2);
    for (const QString& name : joinOperators)
        QVERIFY(!ini->value("reg.servers." + name).toString().isEmpty());
}

void TestServiceHttp::updateFile_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("forced");
    // An empty version means that updateVersion keeps its default, which updateFile expects to be
    // published as 2.0.3.
    QTest::newRow("default: not newer") << QString() << false;
    QTest::newRow("published 2.0.4, compulsory") << QStringLiteral("2.0.4") << true;
}

// The installer downloads with the published size and hash.
void TestServiceHttp::updateFile()
{
    QFETCH(QString, version);
    QFETCH(bool, forced);
    ServiceSettings settings;
    if (!version.isEmpty())
        settings.updateVersion = version;
    settings.updateForced = forced;
    // The settings are handed over on construction, so each row needs a service of its own,
    // running beside m_service.
    ClassroomService service(settings);
    QVERIFY(service.start());

    QSettings* ini = download(service.urls().http(QStringLiteral("/narvi-mac.properties")));
    QCOMPARE(ini->value("update.version").toString(),
        version.isEmpty() ? QStringLiteral("2.0.3") : version);
    QCOMPARE(ini->value("update.force").toString(),
        forced ? QStringLiteral("true") : QStringLiteral("false"));
    QVERIFY(!ini->value("update.message").toString().isEmpty());
    // The address comes from the file just read, so address, size and hash are all checked against
    // one and the same download.
    const HttpResult installer = m_http.get(ini->value("update.server.url").toString());
    QCOMPARE(installer.status, 200);
    QCOMPARE(installer.body.size(), ini->value("update.size").toInt());
    // toHex() writes lower-case digits and the comparison is exact, so the published hash has to
    // be lower-case too.
    QCOMPARE(QCryptographicHash::hash(installer.body, QCryptographicHash::Sha256).toHex(),
        ini->value("update.sha256").toByteArray());
}

void TestServiceHttp::login_data()
{
    // An empty userId marks a login that must be refused; login() then looks for a message instead
    // of the account's data.
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("returncode");
    QTest::addColumn<QString>("userId");
    QTest::newRow("teacher") << QByteArray("teacher") << QByteArray("teach123") << "SUCCESS"
                             << "1001";
    QTest::newRow("auditor") << QByteArray("auditor") << QByteArray("audit123") << "SUCCESS"
                             << "1004";
    // The password is the teacher's, valid for another account, so this row fails if passwords are
    // not matched to their user.
    QTest::newRow("wrong password")
        << QByteArray("student1") << QByteArray("teach123") << "PASSWORD_ERROR" << QString();
    QTest::newRow("unknown user") << QByteArray("nobody") << QByteArray("x") << "USER_NOT_FOUND"
                                  << QString();
}

void TestServiceHttp::login()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QString, returncode);
    QFETCH(QString, userId);
    const HttpResult result = m_http.postForm(
        m_service.urls().http(QStringLiteral("/api/login")), loginForm(user, password));
    QCOMPARE(result.object().value("returncode").toString(), returncode);
    if (userId.isEmpty()) {
        QVERIFY(!result.object().value("message").toString().isEmpty());
        return;
    }
    // Comparing QJsonValues compares their types as well: a number 1001 would not equal the string
    // "1001".
    QCOMPARE(result.data().toObject().value("userId"), QJsonValue(userId)); // a string
    QCOMPARE(result.data().toObject().value("schoolId"), QJsonValue("s1"));
}

void TestServiceHttp::lobbyOfEachRole_data()
{
    QTest::addColumn<QString>("accountId");
    QTest::addColumn<QString>("lobbyRole");
    // listKind is the path segment of the lesson list. It also decides the id used for joining at
    // the end: the role id for "users", the user id for the other two.
    QTest::addColumn<QString>("listKind");
    QTest::newRow("teacher") << "1001"
                             << "TEACHER"
                             << "teachers";
    QTest::newRow("student") << "1002"
                             << "STUDENT"
                             << "students";
    QTest::newRow("auditor") << "1004"
                             << "USER"
                             << "users";
}

// The lobby's chain: id in the school, user information, roles, lessons.
void TestServiceHttp::lobbyOfEachRole()
{
    QFETCH(QString, accountId);
    QFETCH(QString, lobbyRole);
    QFETCH(QString, listKind);
    const QString api = m_service.urls().http(QStringLiteral("/api"));

    // The account id is turned into the id the person has in school s2, and the requests for user
    // information and roles below use that id, not the account's.
    const QJsonObject ids = m_http.get(api + "/schools/s2/uid/" + accountId).data().toObject();
    const QString userId = ids.value("userId").toString();
    QVERIFY(!userId.isEmpty());
    // Another school's id of the same account names the same person.
    QCOMPARE(
        m_http.get(api + "/schools/s1/uid/" + userId).data().toObject().value("userId").toString(),
        m_http.get(api + "/schools/s1/uid/" + accountId)
            .data()
            .toObject()
            .value("userId")
            .toString());

    const QJsonObject info = m_http.get(api + "/users/" + userId).data().toObject();
    QVERIFY(!info.value("nickName").toString().isEmpty());
    QVERIFY(m_http.get(info.value("avatarUrl").toString()).status == 200);

    const QJsonArray roles = m_http.get(api + "/users/" + userId + "/roles").data().toArray();
    QCOMPARE(roles.size(), 1);
    QCOMPARE(roles.at(0).toObject().value("role").toString(), lobbyRole);
    // Checked before the conversion below, because toInt() turns a string into 0 without complaint
    // and the next path would then ask for role 0.
    QVERIFY(roles.at(0).toObject().value("userRoleId").isDouble());
    const QString roleId = QString::number(roles.at(0).toObject().value("userRoleId").toInt());

    const HttpResult current
        = m_http.get(api + "/schools/s2/" + listKind + "/" + roleId + "/current");
    // The list is a bare JSON array without the data envelope of the other answers, so the body is
    // parsed directly.
    const QJsonArray lessons = QJsonDocument::fromJson(current.body).array();
    QCOMPARE(lessons.size(), 2);
    const QJsonObject lesson = lessons.at(0).toObject();
    QVERIFY(lesson.value("startTime").isDouble());
    QVERIFY(lesson.value("endTime").toDouble() > lesson.value("startTime").toDouble());
    QCOMPARE(lesson.value("roomType"), QJsonValue("128"));
    QVERIFY(lesson.value("isLeave").toObject().value("value").isDouble());
    // Only past lessons carry a recording; pastLessonPages() requires the same field to be there.
    QVERIFY(!lesson.contains("recordingUrl"));
    // The lesson can be joined with what the list says.
    QVERIFY(!joinToken(m_service, listKind == "users" ? roleId : userId,
        lesson.value("roomNo").toString(), lesson.value("roomPwd").toString())
                 .isEmpty());
}

void TestServiceHttp::pastLessonPages_data()
{
    // The history holds 41 lessons. With pages of 20, offset 0 gives 20, offset 40 leaves 1 and
    // offset 60 gives 0; without a query all 41 come at once.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expected");
    QTest::newRow("teacher page 1") << "/schools/s1/teachers/3101/history?offset=0&limits=20" << 20;
    QTest::newRow("student page 3") << "/schools/s1/students/4102/history?offset=40&limits=20" << 1;
    QTest::newRow("student past the end")
        << "/schools/s1/students/4102/history?offset=60&limits=20" << 0;
    QTest::newRow("other user: whole list") << "/schools/s1/users/2104/history" << 41;
    QTest::newRow("unknown student") << "/schools/s1/students/9999/history?offset=0&limits=20" << 0;
}

void TestServiceHttp::pastLessonPages()
{
    QFETCH(QString, path);
    QFETCH(int, expected);
    const HttpResult result = m_http.get(m_service.urls().http("/api" + path));
    const QJsonArray lessons = QJsonDocument::fromJson(result.body).array();
    QCOMPARE(lessons.size(), expected);
    for (const QJsonValue& lesson : lessons) {
        // The status is a number wrapped in an object under "value", the same shape as isLeave in
        // the current lessons. Rows that expect no lessons skip these checks.
        QVERIFY(lesson.toObject().value("recordingStatus").toObject().value("value").isDouble());
        QVERIFY(lesson.toObject().value("recordingUrl").isString());
    }
}

void TestServiceHttp::roomByPassword_data()
{
    // An empty roomNo marks a password that no room has.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("roomNo");
    QTest::newRow("known") << "pw20002"
                           << "r20002";
    QTest::newRow("unknown") << "nosuchroom" << QString();
}

void TestServiceHttp::roomByPassword()
{
    QFETCH(QString, password);
    QFETCH(QString, roomNo);
    // The password is all the request carries, so the answer has to name the school as well as the
    // room.
    const HttpResult result
        = m_http.get(m_service.urls().http("/api/rooms/by-password/" + password));
    const QJsonObject data = result.data().toObject();
    if (roomNo.isEmpty()) {
        QCOMPARE(result.object().value("returncode").toString(), QStringLiteral("ROOM_NOT_FOUND"));
        QVERIFY(!result.object().value("message").toString().isEmpty());
        return;
    }
    QCOMPARE(data.value("schoolId").toString(), QStringLiteral("s2"));
    QCOMPARE(data.value("room").toObject().value("roomNo").toString(), roomNo);
    QCOMPARE(data.value("room").toObject().value("password").toString(), password);
    QVERIFY(data.value("startTime").isDouble());
}

// Requests whose answers are read field by field: the path in the answer
// (slash-separated) and the expected value.
void TestServiceHttp::lessonRequests_data()
{
    // A field of "data/userId" means the member userId of the object data; a name without a slash
    // is read at the top of the answer.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("expected");
    QTest::newRow("student count") << "/api/schools/s1/students/4102/history/count"
                                   << "count" << QJsonValue(41);
    QTest::newRow("teacher count, API host")
        << "/v1/schools/s1/teachers/3101/all-sessions/history/count"
        << "count" << QJsonValue(41);
    QTest::newRow("default school") << "/api/users/2102/default-school"
                                    << "data/value" << QJsonValue("4102");
    QTest::newRow("teacher info") << "/api/teachers/3101/info"
                                  << "data/likeCount" << QJsonValue(7);
    QTest::newRow("media key, no envelope") << "/api/media/key/room/r10001/2102/token"
                                            << "appId" << QJsonValue("nvclass-local");
    QTest::newRow("network operator") << "/service/getIpInfo.php?ip=myip"
                                      << "code" << QJsonValue(0);
    // The three refusals each spoil one thing: here a wrong password for an existing room, next a
    // user of another school with the right password, then a room that does not exist.
    QTest::newRow("join refused: password")
        << "/api/room/"
           "join?userId=2102&fullName=x&password=bad&roomId=r10001&avatarURL=&checksum=checksum"
        << "returncode" << QJsonValue("PASSWORD_ERROR");
    QTest::newRow("join refused: other school")
        << "/api/room/"
           "join?userId=2202&fullName=x&password=pw10001&roomId=r10001&avatarURL=&checksum=checksum"
        << "returncode" << QJsonValue("USER_NOT_FOUND");
    QTest::newRow("join refused: room")
        << "/api/room/"
           "join?userId=2102&fullName=x&password=pw1&roomId=r1&avatarURL=&checksum=checksum"
        << "returncode" << QJsonValue("ROOM_NOT_FOUND");
    QTest::newRow("join: string user id") << "/api/room/"
                                             "join?userId=2102&fullName=小明&password=pw10001&"
                                             "roomId=r10001&avatarURL=&checksum=checksum"
                                          << "data/userId" << QJsonValue("2102");
}

void TestServiceHttp::lessonRequests()
{
    QFETCH(QString, path);
    QFETCH(QString, field);
    QFETCH(QJsonValue, expected);
    // Each key goes one level deeper. A missing key gives an undefined value, whose toObject() is
    // empty, so a wrong path ends as undefined and fails the comparison instead of crashing.
    QJsonValue value = m_http.get(m_service.urls().http(path)).object();
    for (const QString& key : field.split('/'))
        value = value.toObject().value(key);
    // Types count here too: the default school must be the string "4102", and the counts must be
    // numbers.
    QCOMPARE(value, expected);
}

void TestServiceHttp::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("avatar") << "/static/avatar/avatar-2101.png" << QSize(120, 120);
    QTest::newRow("teacher avatar") << "/static/avatar/teacher-3101.png" << QSize(120, 120);
    QTest::newRow("lesson picture") << "/static/lesson/lesson-10003.png" << QSize(320, 180);
    QTest::newRow("courseware page") << "/static/page/page-r10001-p2.png" << QSize(800, 600);
    QTest::newRow("chat thumbnail") << "/static/chat/chat-r10001-seed-slide.png" << QSize(160, 120);
}

void TestServiceHttp::pictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const HttpResult result = m_http.get(m_service.urls().http(path));
    QCOMPARE(result.status, 200);
    // Data that does not decode as PNG gives a null image of size 0 by 0, so this also checks the
    // format.
    QCOMPARE(QImage::fromData(result.body, "PNG").size(), size);
}

// Parts written exactly as the client writes them, blanks included.
void TestServiceHttp::chatUploadIsParsedAndAnswered()
{
    // A real PNG is encoded in memory, so that the bytes the service logged can be compared with
    // those sent.
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    QHttpMultiPart* form
        = uploadForm({ { QStringLiteral("截图 1.png"), "image/png", png } }, "r10001", "2102");
    // Drops what earlier tests requested, so that the last entry read below is this upload.
    m_service.requestLog().clear();
    const HttpResult result = m_http.postForm(m_service.urls().http("/api/upload/chat"), form);
    QCOMPARE(result.object().value("returncode").toString(), QStringLiteral("SUCCESS"));
    const QJsonObject first = result.data().toArray().at(0).toObject();
    QCOMPARE(first.value("fileName").toString(), QStringLiteral("截图 1.png"));
    QVERIFY(!first.value("imageId").toString().isEmpty());

    const LoggedRequest logged = m_service.requestLog().entries().constLast();
    // The file is one of three parts and is found by its part name, so the order of the parts does
    // not matter.
    QCOMPARE(logged.parts.size(), 3);
    const auto file = std::find_if(logged.parts.begin(), logged.parts.end(),
        [](const LoggedPart& p) { return p.name == "file"; });
    QCOMPARE(file->contentType, QStringLiteral("image/png"));
    QCOMPARE(file->content, png);
}

void TestServiceHttp::coursewareUploadAnswersPageIds()
{
    // Neither content is a picture, so the upload must be accepted and stored without being
    // decoded.
    QHttpMultiPart* form
        = uploadForm({ { QStringLiteral("a.PNG"), "image/png", "not really a picture" },
                         { QStringLiteral("b.jpg"), "image/jpeg", "neither" } },
            "r10001", "2101");
    const HttpResult result
        = m_http.postForm(m_service.urls().http("/api/upload/presentation"), form);
    const QJsonArray pages = result.data().toArray();
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages.at(0).toObject().value("presentationId").isString());
    QVERIFY(pages.at(0) != pages.at(1));
    // The upload is served again under the page's address.
    const QString id = pages.at(1).toObject().value("presentationId").toString();
    // Asking for the second id and getting the second file's bytes shows that the ids come in the
    // order of the files.
    QCOMPARE(m_http.get(m_service.urls().page(id)).body, QByteArray("neither"));
}

void TestServiceHttp::feedbackIsRemembered()
{
    const QString lesson = m_service.urls().http("/api/schools/s1/sessions/10003/comments");
    // A key of -1 means no comment from this user yet, 0 that there is one. The first check holds
    // only while no earlier test has commented on lesson 10003 as 2102.
    QCOMPARE(
        m_http.get(lesson + "/2102").object().value("message").toObject().value("key").toInt(), -1);
    // userId is posted as a number but asked for as text in the path, and both have to reach the
    // same entry.
    const HttpResult added = m_http.postJson(lesson,
        { { "schoolId", "s1" }, { "sessionId", "10003" }, { "userId", 2102 }, { "teacherScore", 5 },
            { "anonymous", 0 }, { "description", "很好" } });
    QCOMPARE(added.status, 200);
    QCOMPARE(
        m_http.get(lesson + "/2102").object().value("message").toObject().value("key").toInt(), 0);
    // Another participant of the same lesson still gets -1: feedback is kept per user, not per
    // lesson.
    QCOMPARE(
        m_http.get(lesson + "/2103").object().value("message").toObject().value("key").toInt(), -1);
}

// The class with Q_OBJECT is declared in this source file, so moc's output has to be included
// here, after the class; without it the meta-object would be undefined at link time.
NVCLASS_TEST_MAIN_CORE(TestServiceHttp)
#include "tst_servicehttp.moc"
