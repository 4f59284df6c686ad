/*
 * Exercises the course error report from parsing its input text, through judging a reply, to
 * posting a multipart form. The table-driven tests take their rows from the matching _data slot,
 * which Qt Test runs first; the test body then runs once per row. Parsing, judging and address
 * building are checked as plain function calls, while the posting tests start a local
 * ClassroomService and read its request log to see what was sent. The only state the tests share
 * is the temporary folder, which holds the saved pictures.
 */
#include "ClassroomService.h"
#include "TestEnv.h"
#include "core/CourseReport.h"

#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using nvclass::service::ClassroomService;
using nvclass::service::LoggedPart;
using nvclass::service::LoggedRequest;
using nvclass::service::ServiceSettings;

// The course error report: what the screenshot tool hands over, how the
// service's answer is judged, and the form that reaches the local service.
class TestCourseReport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void theReportText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("description");
        QTest::newRow("path alone") << "/tmp/a.png"
                                    << "/tmp/a.png" << QString();
        // The marker "|@=" splits path from description: "/tmp/a.png|@=页码错了" gives the path
        // "/tmp/a.png" and the description "页码错了".
        QTest::newRow("with a description") << "/tmp/a.png|@=页码错了"
                                            << "/tmp/a.png"
                                            << "页码错了";
        QTest::newRow("empty description") << "/tmp/a.png|@="
                                           << "/tmp/a.png" << QString();
        // Only the first two pieces count, so "/a|@=b|@=c" yields "/a" and "b", and "c" appears in
        // neither field.
        QTest::newRow("a third piece is dropped") << "/a|@=b|@=c"
                                                  << "/a"
                                                  << "b";
    }

    void theReportText()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QFETCH(QString, description);
        const CourseReport::Report report = CourseReport::Parse(text);
        QCOMPARE(report.imagePath, path);
        QCOMPARE(report.description, description);
    }

    // The outcome travels as an int, so the table needs no metatype for the enum.
    void theAnswer_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome");
        QTest::newRow("an object") << 0 << QByteArray("{}") << int(CourseReport::Outcome::Arrived);
        QTest::newRow("empty") << 0 << QByteArray() << int(CourseReport::Outcome::Failed);
        // A non-zero error outweighs the body: the same "{}" that counts as arrived with error 0
        // is a failure here.
        QTest::newRow("transport error")
            << 1 << QByteArray("{}") << int(CourseReport::Outcome::Failed);
        QTest::newRow("time-out") << 4 << QByteArray() << int(CourseReport::Outcome::Failed);
        // A body that came without a transport error but is not a JSON object is neither success
        // nor failure, unlike an empty one, which fails.
        QTest::newRow("an array") << 0 << QByteArray("[]") << int(CourseReport::Outcome::Unjudged);
        QTest::newRow("no JSON") << 0 << QByteArray("ok") << int(CourseReport::Outcome::Unjudged);
    }

    void theAnswer()
    {
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        QCOMPARE(int(CourseReport::Judge(error, body)), outcome);
    }

    // Scheme and host are kept, while the room's path and query give way to the report path.
    void theDefaultAddress()
    {
        QCOMPARE(CourseReport::DefaultUrl(QStringLiteral("https://api.example.com/room/x?y=1")),
            QStringLiteral("https://api.example.com/courseware/error/report"));
    }

    void theFormReachesTheService_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("png with a description")
            << "shot.png"
            << "翻页错了"
            << "image/png" << QStringList { "file", "roomId", "userId", "description" };
        // The suffix is matched without regard to case, and an empty description leaves its part
        // out of the form altogether.
        QTest::newRow("JPG in capitals, no description")
            << "shot.JPG" << QString() << "image/jpeg"
            << QStringList { "file", "roomId", "userId" };
        QTest::newRow("bmp") << "shot.bmp" << QString() << "application/bmp"
                             << QStringList { "file", "roomId", "userId" };
    }

    void theFormReachesTheService()
    {
        QFETCH(QString, file);
        QFETCH(QString, description);
        QFETCH(QString, contentType);
        QFETCH(QStringList, parts);
        // Each row gets its own service, so the log holds no posts from earlier rows.
        ClassroomService service { ServiceSettings() };
        QVERIFY(service.start());
        const QString path = m_dir.filePath(file);
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::green);
        // The data is PNG whatever the file is called, so the expected content type for "shot.JPG"
        // and "shot.bmp" can only come from the name.
        QVERIFY(image.save(path, "PNG"));
        const QString url = service.urls().http(QStringLiteral("/courseware/error/report"));
        QCOMPARE(
            int(CourseReport::Post(url, { path, description }, QStringLiteral("r10001"), 2102)),
            int(CourseReport::Outcome::Arrived));
        QList<LoggedRequest> posts;
        for (const LoggedRequest& entry : service.requestLog().entries()) {
            if (entry.path == QLatin1String("/courseware/error/report"))
                posts << entry;
        }
        // Exactly one post is expected; this check also guards the call to first() below, which
        // needs a non-empty list.
        QCOMPARE(posts.size(), 1);
        // The service keeps the parts by name.
        QMap<QString, LoggedPart> byName;
        for (const LoggedPart& part : posts.first().parts)
            byName.insert(part.name, part);
        // QMap returns its keys in ascending order, so the expected names must be sorted before
        // the two lists can match.
        parts.sort();
        QCOMPARE(byName.keys(), parts);
        // value() returns a copy; binding it to a const reference keeps that copy alive to the end
        // of the function.
        const LoggedPart& picture = byName.value(QStringLiteral("file"));
        QCOMPARE(picture.fileName, file);
        QCOMPARE(picture.contentType, contentType);
        QCOMPARE(picture.content.size(), QFileInfo(path).size());
        QCOMPARE(byName.value(QStringLiteral("roomId")).content, QByteArray("r10001"));
        QCOMPARE(byName.value(QStringLiteral("userId")).content, QByteArray("2102"));
        // Rows without a description have no such part, which the comparison of names has already
        // established.
        if (!description.isEmpty())
            QCOMPARE(QString::fromUtf8(byName.value(QStringLiteral("description")).content),
                description);
    }

    void aPictureThatCannotBeReadIsNotSent()
    {
        ClassroomService service { ServiceSettings() };
        QVERIFY(service.start());
        const QString url = service.urls().http(QStringLiteral("/courseware/error/report"));
        QCOMPARE(int(CourseReport::Post(url, { m_dir.filePath(QStringLiteral("gone.png")), {} },
                     QStringLiteral("r10001"), 2102)),
            int(CourseReport::Outcome::Failed));
        // Failed alone would not show that nothing was sent, since a transport error gives the
        // same outcome; the log settles it.
        for (const LoggedRequest& entry : service.requestLog().entries())
            QVERIFY(entry.path != QLatin1String("/courseware/error/report"));
    }
};

NVCLASS_TEST_MAIN(TestCourseReport)
#include "tst_coursereport.moc"
