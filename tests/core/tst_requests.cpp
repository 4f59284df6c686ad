/*
 * Runs DataManager without a server: the identity, room and current page are written straight into
 * its fields, and BuildRequest turns a type, a text and a number into the JSON that would be sent.
 * The table covers requests that depend on those arguments and fields alone; marks have their own
 * tests, since building one also records it. All tests share one DataManager, and Qt Test runs
 * them in the order declared, which matters for marks: the page added in newMarkNeedsACurrentPage
 * is still there for the test after it.
 */
#include "TestEnv.h"

#include "app/Profile.h"
#include "data/ClassroomMessage.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

// The exact messages the client writes for every request type. The service
// and the other clients read these fields by name and JSON type.
class TestRequests : public QObject
{
    Q_OBJECT

    QThread m_unstarted;
    Profile* m_profile = nullptr;
    DataManager* m_data = nullptr;

    // Parses what BuildRequest returns. Text that is not JSON, including the empty text of a
    // refused request, gives a warning and an empty object, so the caller's comparisons fail with
    // the text in the log.
    QJsonObject build(int type, bool toSelf, const QString& arg = QString(), int value = 0)
    {
        const QString text = m_data->BuildRequest(type, toSelf, arg, value);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            qWarning() << "not JSON:" << text;
        return document.object();
    }

private slots:
    void initTestCase()
    {
        // Set before the Profile is made, so that settings read or stored from then on use the
        // test's own file.
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/requests.ini"));
        m_profile = new Profile(QString(), true);
        m_data = new DataManager(&m_unstarted, m_profile, m_profile->GetDownldManager());
        // Held as a number here, but written as the text "2102" wherever a message names the user.
        m_data->m_dwUserId = 2102;
        m_data->m_strRoomId = QStringLiteral("r10001");
        m_data->m_strTeacherId = QStringLiteral("3101");
        m_data->m_strUserName = QStringLiteral("学生一");
        m_data->m_strCurPresentationId = QStringLiteral("p1");
        m_data->m_strCurWhiteboardId = QStringLiteral("w1");
    }

    void cleanupTestCase()
    {
        // Deleted first, as it was given pointers to the profile and to the profile's download
        // manager.
        delete m_data;
        delete m_profile;
    }

    void requestFields_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("toSelf");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("value");
        QTest::addColumn<QVariantMap>("fields"); // beyond roomId, operatorId, timestamp
        const QVariantMap none;
        // The liked user is not an argument: 3101 is m_strTeacherId.
        QTest::newRow("98 like count")
            << 98 << true << "" << 0 << QVariantMap { { "likedUserId", "3101" } };
        QTest::newRow("99 like") << 99 << true << "" << 0
                                 << QVariantMap { { "likedUserId", "3101" },
                                        { "message", "老师辛苦了，给个赞" } };
        QTest::newRow("129 login") << 129 << false << "" << 0 << none;
        QTest::newRow("132 presence")
            << 132 << true << "" << 2 << QVariantMap { { "userStatus", 2 } };
        QTest::newRow("161 user list") << 161 << true << "" << 0 << none;
        QTest::newRow("164 one device")
            << 164 << true << "2103" << 0 << QVariantMap { { "targetUserId", "2103" } };
        QTest::newRow("165 all devices") << 165 << true << "" << 0 << none;
        // Both values are numbers in the JSON, although the first arrives as the text "3".
        QTest::newRow("166 quality")
            << 166 << true << "3" << 4 << QVariantMap { { "agoraRx", 3 }, { "agoraTx", 4 } };
        QTest::newRow("167 marks")
            << 167 << true << "" << 0 << QVariantMap { { "userId", "2102" } };
        QTest::newRow("169 mark delete")
            << 169 << true << "m1" << 0 << QVariantMap { { "uuid", "m1" }, { "userId", "2102" } };
        QTest::newRow("258 page turn")
            << 258 << false << "p2" << 0 << QVariantMap { { "presentationId", "p2" } };
        // The position comes from the two arguments, x as text and y as a number; the page is the
        // current one, and the diameter is the same 5 in both laser rows.
        QTest::newRow("261 laser") << 261 << false << "120" << 80
                                   << QVariantMap { { "cursorX", 120 }, { "cursorY", 80 },
                                          { "diameter", 5 }, { "presentationId", "p1" } };
        // An x that cannot be read as a number becomes 0, and the message is still built.
        QTest::newRow("261 laser, x not a number")
            << 261 << false << "abc" << 80
            << QVariantMap { { "cursorX", 0 }, { "cursorY", 80 }, { "diameter", 5 },
                   { "presentationId", "p1" } };
        QTest::newRow("288 courseware") << 288 << true << "" << 0 << none;
        // shapesId is a list even for a single shape.
        QTest::newRow("326 eraser")
            << 326 << false << "s9" << 0
            << QVariantMap { { "whiteboardId", "w1" }, { "shapesId", QVariantList { "s9" } } };
        QTest::newRow("352 board history")
            << 352 << true << "" << 0 << QVariantMap { { "whiteboardId", "" } };
        // The chat text goes out unchanged, markup and all. This "type" lies inside data and is
        // separate from the message's own numeric type.
        QTest::newRow("385 chat") << 385 << false << "你好 <b>" << 0
                                  << QVariantMap { { "content", "你好 <b>" },
                                         { "destId", "r10001" }, { "operatorUserName", "学生一" },
                                         { "type", "public" }, { "sourceId", "2102" } };
        QTest::newRow("417 chat history")
            << 417 << false << "" << 0 << QVariantMap { { "requesterId", "2102" } };
        QTest::newRow("455 media switch")
            << 455 << false << "m7" << 0 << QVariantMap { { "mediaId", "m7" } };
        // The number chooses the word: 2 gives "video" and, in the next row, 1 gives "audio".
        QTest::newRow("456 close video")
            << 456 << false << "m7" << 2
            << QVariantMap { { "mediaId", "m7" }, { "mediaType", "video" } };
        QTest::newRow("456 close audio")
            << 456 << false << "m8" << 1
            << QVariantMap { { "mediaId", "m8" }, { "mediaType", "audio" } };
        QTest::newRow("484 media list") << 484 << true << "" << 0 << none;
    }

    void requestFields()
    {
        QFETCH(int, type);
        QFETCH(bool, toSelf);
        QFETCH(QString, arg);
        QFETCH(int, value);
        QFETCH(QVariantMap, fields);
        const QJsonObject message = build(type, toSelf, arg, value);
        QCOMPARE(message.value("type").toInt(), type);
        QVERIFY(message.value("type").isDouble());
        QCOMPARE(message.value("source").toString(), QStringLiteral("2102"));
        // toSelf addresses the message to the user's own id, otherwise to the room.
        QCOMPARE(message.value("dest").toString(),
            toSelf ? QStringLiteral("2102") : QStringLiteral("r10001"));
        // The common fields are taken out of the map one by one, so the last comparison is exact:
        // an extra field fails as surely as a missing one.
        QVariantMap data = message.value("data").toObject().toVariantMap();
        QCOMPARE(data.take("roomId").toString(), QStringLiteral("r10001"));
        QCOMPARE(data.take("operatorId").toString(), QStringLiteral("2102"));
        const QJsonValue timestamp = message.value("data").toObject().value("timestamp");
        data.remove("timestamp");
        QVERIFY(timestamp.isDouble());
        // In milliseconds, but cut to the second, so it can lie up to 999 ms behind the clock; the
        // 5000 below leaves room for that and for a slow run.
        QCOMPARE(qint64(timestamp.toDouble()) % 1000, 0); // whole seconds
        QVERIFY(qAbs(qint64(timestamp.toDouble()) - QDateTime::currentMSecsSinceEpoch()) < 5000);
        QCOMPARE(data, fields);
    }

    void newMarkNeedsACurrentPage()
    {
        // A lesson that began 65 seconds ago makes the mark's text read 01:05.
        m_data->m_startTm = QDateTime::currentSecsSinceEpoch() - 65;
        // No page is known: nothing is sent and nothing recorded, but the
        // time of the attempt counts.
        QVERIFY(m_data->BuildRequest(168, true).isEmpty());
        QVERIFY(m_data->Marks().isEmpty());
        QVERIFY(m_data->m_dwLastMarkTime > 0);

        // Has the id p1 that m_strCurPresentationId was given at the start; with the page known,
        // the same request now succeeds and takes the picture's address from it.
        auto page = CourseWareInfoPtr::create();
        page->m_strPresentationId = QStringLiteral("p1");
        page->m_strUrlPath = QStringLiteral("http://x/p1.png");
        m_data->InsertCourseWare(0, page);
        const QJsonObject data = build(168, true).value("data").toObject();
        QCOMPARE(data.value("markMessage").toString(), QStringLiteral("标记 01:05"));
        QCOMPARE(data.value("presentationUrl").toString(), QStringLiteral("http://x/p1.png"));
        // 32 hexadecimal digits and 4 hyphens: a UUID without braces.
        QCOMPARE(data.value("uuid").toString().size(), 36);
        // Building the request is what records the mark, which the edit below relies on to find
        // it.
        QCOMPARE(m_data->Marks().size(), 1);

        // An edit names the mark and carries its original time.
        const QString id = data.value("uuid").toString();
        // With an id as argument, type 168 changes an existing mark instead of making one; an id
        // that is not recorded gives an empty text.
        const QJsonObject edit = build(168, true, id).value("data").toObject();
        QCOMPARE(edit.value("uuid").toString(), id);
        // The start plus 65 seconds, in milliseconds: the time of the first request, not of the
        // edit.
        QCOMPARE(qint64(edit.value("markTimestamp").toDouble()), (m_data->m_startTm + 65) * 1000);
        QVERIFY(m_data->BuildRequest(168, true, QStringLiteral("unknown")).isEmpty());
    }

    void markBeforeTheLessonStartsAtZero()
    {
        // The lesson starts in ten minutes, so the elapsed time would be -600 seconds; it is shown
        // as zero. This needs the page that the previous test inserted, as without one no mark is
        // built.
        m_data->m_startTm = QDateTime::currentSecsSinceEpoch() + 600;
        const QJsonObject data = build(168, true).value("data").toObject();
        QCOMPARE(data.value("markMessage").toString(), QStringLiteral("标记 00:00"));
    }
};

NVCLASS_TEST_MAIN(TestRequests)
#include "tst_requests.moc"
