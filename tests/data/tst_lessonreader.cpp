/*
 * Feeds small JSON lessons to a LessonReader and compares the records it returns. Texts go through
 * element() and read(), which give the reader one JSON value at a time, while the test of
 * non-object elements passes a whole array to ReadAll. The kind of list, upcoming or past, decides
 * which keys count, so the two kinds are tested apart. The data tables pair with the test of the
 * same name, and HeadPath is also called directly with hostile ids and addresses.
 */
#include "TestEnv.h"

#include "data/LessonReader.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Ends in a slash because the expected paths are appended to it directly, as in kFolder +
// "avatar/77/abc.png".
const QString kFolder = QStringLiteral("/home/u/Documents/NvClass/courlist/");
const QString kDefaultPicture = QStringLiteral("http://pictures.test/default/lesson.jpg");

// The text is wrapped in brackets because a document's top level has to be an array or object,
// while a lesson under test may be any JSON value. Text that doesn't parse gives an empty array,
// whose first() is an undefined value, so a typo in a row shows up as a record of defaults and not
// as a parse error.
QJsonValue element(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]");
    return document.array().first();
}

} // namespace

// A lesson of the service's lists as a record: each key only with its own
// JSON type, anything else leaves the field as it was made.
class TestLessonReader : public QObject
{
    Q_OBJECT

    LessonReader m_reader = LessonReader(kFolder, kDefaultPicture);

    SchoolInfoPtr read(const QByteArray& text, LessonReader::Kind kind = LessonReader::Upcoming)
    {
        return m_reader.Read(element(text), kind);
    }

private slots:
    // Fills the keys of an upcoming lesson together, so a key that lands in a neighbouring field
    // is noticed. Times come in milliseconds and are kept in seconds: 1583406000000 becomes
    // 1583406000. The room type comes as text and is kept as a number.
    void wellFormedLesson()
    {
        const SchoolInfoPtr lesson
            = read(R"({"courseName":"数学","sessionId":"77",)"
                   R"("sessionName":"第3课","teacherName":"王老师",)"
                   "\"snapshotUrl\":\"http://p.test/x/abc.png\","
                   R"("teacherId":"3101","startTime":1583406000000,)"
                   R"("endTime":1583408700000,"roomNo":"r77",)"
                   R"("roomType":"128","roomPwd":"pw77",)"
                   R"("roomName":"一号教室","sessionGroup":{"name":"小班课"},)"
                   R"("isLeave":{"value":1}})");
        QCOMPARE(lesson->courseName, QStringLiteral("数学"));
        QCOMPARE(lesson->sessionId, QStringLiteral("77"));
        QCOMPARE(lesson->sessionName, QStringLiteral("第3课"));
        QCOMPARE(lesson->teacherName, QStringLiteral("王老师"));
        QCOMPARE(lesson->teacherId, QStringLiteral("3101"));
        QCOMPARE(lesson->startTm, 1583406000);
        QCOMPARE(lesson->endTm, 1583408700);
        QCOMPARE(lesson->roomNo, QStringLiteral("r77"));
        QCOMPARE(lesson->roomType, 128);
        QCOMPARE(lesson->roomPwd, QStringLiteral("pw77"));
        QCOMPARE(lesson->roomName, QStringLiteral("一号教室"));
        QCOMPARE(lesson->courseTypeDesc, QStringLiteral("小班课"));
        QVERIFY(lesson->leaveStatus);
        QCOMPARE(lesson->snapShotUrl, QStringLiteral("http://p.test/x/abc.png"));
        // The local path joins the folder, the session id and the last part of the picture's
        // address.
        QCOMPARE(lesson->headPath, kFolder + QStringLiteral("avatar/77/abc.png"));
        // The field must also be readable by name through the meta-object, which fields() relies
        // on for its rows.
        QCOMPARE(lesson->property("startTm").toInt(), 1583406000);
    }

    // Each row gives a lesson with few keys, the property to look at and the value expected there.
    // Where a key is refused, the expected value is the one a fresh record holds, such as 0, false
    // or an empty text.
    void fields_data()
    {
        QTest::addColumn<QByteArray>("lesson");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("milliseconds")
            << QByteArray(R"({"startTime":2000})") << QStringLiteral("startTm") << QVariant(2);
        QTest::newRow("fraction dropped")
            << QByteArray(R"({"startTime":2999})") << QStringLiteral("startTm") << QVariant(2);
        QTest::newRow("time as text")
            << QByteArray(R"({"startTime":"2000"})") << QStringLiteral("startTm") << QVariant(0);
        // 4102444800 seconds is above 2147483647, the limit of a signed 32-bit integer, so the
        // time must stay 64 bits wide from the reader to the property.
        QTest::newRow("after January 2038")
            << QByteArray(R"({"startTime":4102444800000})") << QStringLiteral("startTm")
            << QVariant(qint64(4102444800));
        QTest::newRow("before 1902") << QByteArray(R"({"endTime":-2208988800000})")
                                     << QStringLiteral("endTm") << QVariant(qint64(-2208988800));
        // 1e300 has no 64-bit integer equal to it even after the division by 1000, so the time
        // stays 0.
        QTest::newRow("time beyond the record")
            << QByteArray(R"({"endTime":1e300})") << QStringLiteral("endTm") << QVariant(0);
        QTest::newRow("room type text")
            << QByteArray(R"({"roomType":"2"})") << QStringLiteral("roomType") << QVariant(2);
        // The room type is taken from text alone: "2" gives 2, but the bare number 2 leaves 0.
        QTest::newRow("room type number")
            << QByteArray(R"({"roomType":2})") << QStringLiteral("roomType") << QVariant(0);
        QTest::newRow("room type not a number")
            << QByteArray(R"({"roomType":"big"})") << QStringLiteral("roomType") << QVariant(0);
        QTest::newRow("name a number") << QByteArray(R"({"sessionName":5})")
                                       << QStringLiteral("sessionName") << QVariant(QString());
        QTest::newRow("group without name")
            << QByteArray(R"({"sessionGroup":{"title":"x"}})") << QStringLiteral("courseTypeDesc")
            << QVariant(QString());
        QTest::newRow("group a text") << QByteArray(R"({"sessionGroup":"x"})")
                                      << QStringLiteral("courseTypeDesc") << QVariant(QString());
        // Leave counts when isLeave is an object whose value is the number 1; a bare 1 or a true
        // inside the object doesn't count.
        QTest::newRow("leave a number")
            << QByteArray(R"({"isLeave":1})") << QStringLiteral("leaveStatus") << QVariant(false);
        QTest::newRow("leave a boolean") << QByteArray(R"({"isLeave":{"value":true}})")
                                         << QStringLiteral("leaveStatus") << QVariant(false);
        QTest::newRow("leave 0") << QByteArray(R"({"isLeave":{"value":0}})")
                                 << QStringLiteral("leaveStatus") << QVariant(false);
        // A missing key keeps the default picture, while a key that is present but null, as in the
        // next row, clears the address to an empty text.
        QTest::newRow("no picture")
            << QByteArray("{}") << QStringLiteral("snapShotUrl") << QVariant(kDefaultPicture);
        QTest::newRow("picture null") << QByteArray(R"({"snapshotUrl":null})")
                                      << QStringLiteral("snapShotUrl") << QVariant(QString());
        // The default kind in read() is Upcoming, and for that kind the recording's address is
        // ignored; pastLessons() shows the same key being taken.
        QTest::newRow("recording not read") << QByteArray("{\"recordingUrl\":\"http://r/1.mp4\"}")
                                            << QStringLiteral("recordUrl") << QVariant(QString());
        QTest::newRow("never filled") << QByteArray(R"({"className":"x","courseType":3})")
                                      << QStringLiteral("className") << QVariant(QString());
    }

    void fields()
    {
        QFETCH(QByteArray, lesson);
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        const SchoolInfoPtr record = read(lesson);
        // The expected times are partly int and partly qint64; QVariant compares numbers by value,
        // so the rows needn't match the property's exact type.
        QCOMPARE(record->property(property.toLatin1().constData()), value);
    }

    // The kinds swap keys: a past lesson takes the recording's address and status but ignores
    // isLeave, even with value 1. The status needs the number 1, so the text "1" leaves it false.
    void pastLessons()
    {
        const SchoolInfoPtr past = read("{\"recordingUrl\":\"http://r/1.mp4\","
                                        R"("recordingStatus":{"value":1},"isLeave":{"value":1}})",
            LessonReader::Past);
        QCOMPARE(past->recordUrl, QStringLiteral("http://r/1.mp4"));
        QVERIFY(past->recordStatus);
        QVERIFY(!past->leaveStatus);
        QVERIFY(!read(R"({"recordingStatus":{"value":"1"}})", LessonReader::Past)->recordStatus);
    }

    // An element that isn't an object still yields a record with defaults, so five elements give
    // five records and an index in the result matches the index in the array.
    void elementsThatAreNotObjects()
    {
        const QList<SchoolInfoPtr> lessons = m_reader.ReadAll(
            QJsonDocument::fromJson(R"([7,null,"x",[],{"sessionId":"1"}])").array(),
            LessonReader::Upcoming);
        QCOMPARE(lessons.size(), 5);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(lessons[i]->sessionId, QString());
            QCOMPARE(lessons[i]->snapShotUrl, kDefaultPicture);
            QCOMPARE(lessons[i]->startTm, 0);
            QVERIFY(!lessons[i]->leaveStatus);
        }
        QCOMPARE(lessons[4]->sessionId, QStringLiteral("1"));
    }

    // The picture's path is made of the service's texts: it must stay in
    // the lesson's own folder inside the picture folder.
    void headPath_data()
    {
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << QStringLiteral("77") << QStringLiteral("http://p/x/abc.png")
                               << QStringLiteral("avatar/77/abc.png");
        QTest::newRow("no url") << QStringLiteral("77") << QString()
                                << QStringLiteral("avatar/77/");
        QTest::newRow("url ends in a slash")
            << QStringLiteral("77") << QStringLiteral("http://p/x/")
            << QStringLiteral("avatar/77/");
        // An id of ".." is dropped whole, which leaves an empty part and the double slash in the
        // path.
        QTest::newRow("id climbing out") << QStringLiteral("..") << QStringLiteral("http://p/a.png")
                                         << QStringLiteral("avatar//a.png");
        // Separators become underscores while the dots stay: "../../x" turns into ".._.._x", a
        // single folder name that can't climb.
        QTest::newRow("id with separators")
            << QStringLiteral("../../x") << QStringLiteral("http://p/a.png")
            << QStringLiteral("avatar/.._.._x/a.png");
        // An encoded slash counts as a separator too, so "..%2F..%2Fevil.png" ends as the one file
        // name ".._.._evil.png".
        QTest::newRow("encoded separator in the name")
            << QStringLiteral("7") << QStringLiteral("http://p/x/..%2F..%2Fevil.png")
            << QStringLiteral("avatar/7/.._.._evil.png");
    }

    void headPath()
    {
        QFETCH(QString, sessionId);
        QFETCH(QString, url);
        QFETCH(QString, path);
        QCOMPARE(m_reader.HeadPath(sessionId, url), kFolder + path);
    }
};

NVCLASS_TEST_MAIN_CORE(TestLessonReader)
#include "tst_lessonreader.moc"
