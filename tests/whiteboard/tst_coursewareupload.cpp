/*
 * Checks the courseware upload without a network: how a path selects the upload kind, address and
 * id key, what the multipart form contains, and how a reply body is turned into an outcome and a
 * list of ids. Three of the tests are table-driven, with a _data slot supplying the rows that the
 * slot of the same name fetches by column name. The form and readability tests work on real files
 * in a temporary directory that is removed when the test ends.
 */
#include "TestEnv.h"

#include "core/ClassServerProperty.h"
#include "core/MultipartBody.h"
#include "whiteboard/CoursewareUpload.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using CoursewareUpload::Reply;

// Lets the enum be stored in a QVariant, which QTest needs for the outcome column and its QFETCH.
// The macro has to stand outside any class or function.
Q_DECLARE_METATYPE(Reply::Outcome)

// What the courseware upload sends and how it reads the service's answer.
class TestCoursewareUpload : public QObject
{
    Q_OBJECT

private slots:
    // Kind 1 pairs with the pages address and presentationId, while kinds 2 and 4 use the audio
    // and video addresses with mediaId. Suffixes match in any letter case, as a.PNG and song.MP3
    // show.
    void theFirstFileChoosesKindAndAddress_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("idKey");
        QTest::newRow("png") << "/x/a.PNG" << 1 << "pages"
                             << "presentationId";
        QTest::newRow("jpeg") << "b.jpeg" << 1 << "pages"
                              << "presentationId";
        QTest::newRow("film") << "lesson.WMV" << 4 << "video"
                              << "mediaId";
        QTest::newRow("rm") << "clip.rm" << 4 << "video"
                            << "mediaId";
        QTest::newRow("sound") << "song.m4a" << 2 << "audio"
                               << "mediaId";
        QTest::newRow("mp3") << "song.MP3" << 2 << "audio"
                             << "mediaId";
        QTest::newRow("a wav goes with the pages") << "sound.wav" << 1 << "pages"
                                                   << "presentationId";
        // Kind 1 is also the fallback when a path has no suffix to judge by.
        QTest::newRow("no suffix") << "notes" << 1 << "pages"
                                   << "presentationId";
    }

    void theFirstFileChoosesKindAndAddress()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(QString, address);
        QFETCH(QString, idKey);
        ClassServerProperty server;
        // Short distinct words stand in for the addresses, so a wrong choice of property shows up
        // directly in the comparison.
        server.m_strPresentationMultiURL = QStringLiteral("pages");
        server.m_strAudioMultiURL = QStringLiteral("audio");
        server.m_strVideoMultiURL = QStringLiteral("video");
        const CoursewareUpload::Kind found = CoursewareUpload::KindOf(path);
        QCOMPARE(int(found), kind);
        QCOMPARE(CoursewareUpload::Address(found, server), address);
        QCOMPARE(CoursewareUpload::IdKey(found), idKey);
    }

    // Several suffixes share one type: aac, M4A and mp3 all give audio/m4a, and the upper-case row
    // shows that letter case is ignored.
    void eachFileHasTheTypeOfItsSuffix_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("type");
        QTest::newRow("aac") << "aac"
                             << "audio/m4a";
        QTest::newRow("M4A") << "M4A"
                             << "audio/m4a";
        QTest::newRow("mp3") << "mp3"
                             << "audio/m4a";
        QTest::newRow("mp4") << "mp4"
                             << "video/mp4";
        QTest::newRow("avi") << "avi"
                             << "video/mp4";
        QTest::newRow("wav") << "wav"
                             << "video/mp4";
        QTest::newRow("rm") << "rm"
                            << "video/mp4";
        QTest::newRow("wmv") << "wmv"
                             << "application/wmv";
        QTest::newRow("png") << "png"
                             << "image/png";
    }

    void eachFileHasTheTypeOfItsSuffix()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, type);
        QCOMPARE(MultipartBody::FileContentType(suffix), type);
    }

    // The files in order, then the room and the user.
    void theFormListsTheFilesThenTheRoomAndTheUser()
    {
        QTemporaryDir dir;
        QStringList paths;
        for (const char* name : { "a.PNG", "b.jpg" }) {
            // The file object ends with each pass of the loop, which closes it and flushes its
            // bytes to disk before the form is filled.
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name);
            paths << file.fileName();
        }
        MultipartBody body;
        // The room id holds non-ASCII characters, so the search below proves that it is written as
        // UTF-8.
        CoursewareUpload::FillBody(body, paths, QStringLiteral("房间-1"), 42);
        const QByteArray bytes = body.Bytes();
        // The search strings include the exact spacing of the form: a space before the line break
        // after the file names and roomId, but none after userId. Only the bare file name appears,
        // although full paths were passed in.
        const int a = bytes.indexOf("filename=\"a.PNG\" \r\n");
        const int b = bytes.indexOf("filename=\"b.jpg\" \r\n");
        const int room
            = bytes.indexOf("name=\"roomId\" \r\n\r\n" + QStringLiteral("房间-1").toUtf8());
        const int user = bytes.indexOf("name=\"userId\"\r\n\r\n42\r\n");
        // indexOf gives -1 for a missing part, so this chain checks presence as well as order. A
        // missing room, for example, would fail as -1 > b.
        QVERIFY(a > 0);
        QVERIFY(b > a);
        QVERIFY(room > b);
        QVERIFY(user > room);
        QVERIFY(bytes.contains("Content-Type: image/png\r\n"));
        QVERIFY(bytes.contains("Content-Type: image/jpeg\r\n"));
    }

    // A file that cannot be opened is found before anything is sent.
    void anUnreadableFileIsFound()
    {
        QTemporaryDir dir;
        QFile good(dir.filePath(QStringLiteral("good.png")));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.close();
        const QString dangling = dir.filePath(QStringLiteral("gone.png"));
        // A link to a target that does not exist has a directory entry but cannot be opened, and
        // this does not depend on file permissions or on the user running the test.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere.png")), dangling));
        // An empty result means that no unreadable file was found; otherwise the offending path
        // comes back as it was given.
        QCOMPARE(CoursewareUpload::FirstUnreadable({ good.fileName() }), QString());
        QCOMPARE(CoursewareUpload::FirstUnreadable({ good.fileName(), dangling }), dangling);
    }

    // A body that is not a JSON object is Unreadable, an object without the exact string SUCCESS
    // is Refused, and the rest are Accepted. The kind decides which key the ids are read from.
    void theReplyIsJudged_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<Reply::Outcome>("outcome");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("two pages") << QByteArray(
            R"({"returncode":"SUCCESS","data":[{"presentationId":"p1"},{"presentationId":"p2"}]})")
                                   << 1 << Reply::Accepted << QStringList { "p1", "p2" };
        QTest::newRow("a medium") << QByteArray(
            R"({"returncode":"SUCCESS","data":[{"mediaId":"m1"}]})")
                                  << 4 << Reply::Accepted << QStringList { "m1" };
        QTest::newRow("empty data") << QByteArray(R"({"returncode":"SUCCESS","data":[]})") << 1
                                    << Reply::Accepted << QStringList();
        // Accepted does not promise any ids: missing data and an empty array both give an empty
        // list.
        QTest::newRow("no data") << QByteArray(R"({"returncode":"SUCCESS"})") << 1
                                 << Reply::Accepted << QStringList();
        // Skipped entries leave no gap, so positions in ids need not match those in data. Here "p"
        // is the second entry but becomes ids[0].
        QTest::newRow("numeric ids are skipped") << QByteArray(
            R"({"returncode":"SUCCESS","data":[{"presentationId":7},{"presentationId":"p"}]})")
                                                 << 1 << Reply::Accepted << QStringList { "p" };
        QTest::newRow("lower-case success")
            << QByteArray(R"({"returncode":"success"})") << 1 << Reply::Refused << QStringList();
        QTest::newRow("code not a string")
            << QByteArray(R"({"returncode":1})") << 1 << Reply::Refused << QStringList();
        QTest::newRow("no code") << QByteArray(R"({"data":[]})") << 1 << Reply::Refused
                                 << QStringList();
        QTest::newRow("not JSON") << QByteArray("<html>") << 1 << Reply::Unreadable
                                  << QStringList();
        // This is valid JSON, but its top level is an array rather than an object, so it counts as
        // Unreadable and not as Refused.
        QTest::newRow("an array") << QByteArray("[1]") << 1 << Reply::Unreadable << QStringList();
    }

    void theReplyIsJudged()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(Reply::Outcome, outcome);
        QFETCH(QStringList, ids);
        // The kind travels through the table as a plain int and is cast back here, so only the
        // outcome enum needs a metatype declaration.
        const Reply reply = CoursewareUpload::ParseReply(body, CoursewareUpload::Kind(kind));
        QCOMPARE(reply.outcome, outcome);
        QCOMPARE(reply.ids, ids);
    }
};

NVCLASS_TEST_MAIN(TestCoursewareUpload)
#include "tst_coursewareupload.moc"
