/*
 * Checks how request addresses are built: Fill puts percent-encoded values into a URL template,
 * WithPaging turns a page index into offset and limits, and TeacherHistoryCount sets a fixed path
 * on the host of a given address. The first two are driven by tables whose rows hold the input and
 * the exact expected text. The last compares two literal cases.
 */
#include "TestEnv.h"

#include "data/LobbyUrl.h"

#include <QUrlQuery>

// The addresses of the lobby's requests: placeholders filled and encoded,
// pages asked for, the fixed count address on the API host.
class TestLobbyUrl : public QObject
{
    Q_OBJECT

private slots:
    void fill_data()
    {
        QTest::addColumn<QString>("urlTemplate");
        QTest::addColumn<QString>("schoolId");
        QTest::addColumn<QString>("filled");
        QTest::newRow("every occurrence")
            << QStringLiteral("http://h/api/schools/{schoolId}/x/{schoolId}")
            << QStringLiteral("s1") << QStringLiteral("http://h/api/schools/s1/x/s1");
        QTest::newRow("placeholder missing")
            << QStringLiteral("http://h/api/schools") << QStringLiteral("s1")
            << QStringLiteral("http://h/api/schools");
        QTest::newRow("other letter case is no placeholder") << QStringLiteral(
            "http://h/{SchoolId}") << QStringLiteral("s1") << QStringLiteral("http://h/{SchoolId}");
        // An empty value still replaces the placeholder, and the two slashes left behind are not
        // merged.
        QTest::newRow("empty id") << QStringLiteral("http://h/schools/{schoolId}/uid") << QString()
                                  << QStringLiteral("http://h/schools//uid");
        // The id must stay one path segment: a bare / would add a level, ? would start the query
        // and # the fragment.
        QTest::newRow("id with separators")
            << QStringLiteral("http://h/schools/{schoolId}/uid") << QStringLiteral("a/b?c=1#d&e")
            << QStringLiteral("http://h/schools/a%2Fb%3Fc%3D1%23d%26e/uid");
        // Encoding works on UTF-8 bytes: two characters of three bytes each give six %XX groups.
        QTest::newRow("id in Chinese")
            << QStringLiteral("http://h/{schoolId}") << QStringLiteral("一中")
            << QStringLiteral("http://h/%E4%B8%80%E4%B8%AD");
    }

    void fill()
    {
        QFETCH(QString, urlTemplate);
        QFETCH(QString, schoolId);
        QFETCH(QString, filled);
        QCOMPARE(
            LobbyUrl::Fill(urlTemplate, { { QStringLiteral("{schoolId}"), schoolId } }), filled);
    }

    void paging_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("query");
        QTest::newRow("first page")
            << QStringLiteral("http://h/history") << 0 << QStringLiteral("offset=0&limits=20");
        // Pages count from 0, so index 2 with 20 entries per page starts at offset 2 * 20 = 40.
        QTest::newRow("page 3") << QStringLiteral("http://h/history") << 2
                                << QStringLiteral("offset=40&limits=20");
        // A query already in the template is kept in front, and the paging is joined to it with &.
        QTest::newRow("template with a query") << QStringLiteral("http://h/history?type=all") << 1
                                               << QStringLiteral("type=all&offset=20&limits=20");
    }

    void paging()
    {
        QFETCH(QString, url);
        QFETCH(int, page);
        QFETCH(QString, query);
        const QUrl paged = LobbyUrl::WithPaging(url, page, 20);
        QCOMPARE(paged.query(), query);
        QCOMPARE(paged.path(), QStringLiteral("/history"));
    }

    void teacherCountOnTheApiHost()
    {
        // Scheme, host and port are taken over. The old path and the query x=1 are dropped, so the
        // placeholders in them need no filling.
        QCOMPARE(LobbyUrl::TeacherHistoryCount(
                     QStringLiteral("https://api.test:8443/api/schools/{schoolId}/teachers/"
                                    "{teacherId}/history?x=1"),
                     QStringLiteral("s1"), QStringLiteral("3101")),
            QStringLiteral(
                "https://api.test:8443/v1/schools/s1/teachers/3101/all-sessions/history/count"));
        // Ids are encoded here too: the slash in the school id becomes %2F, the blank in the
        // teacher id %20.
        QCOMPARE(LobbyUrl::TeacherHistoryCount(QStringLiteral("http://127.0.0.1:5000/api"),
                     QStringLiteral("s/1"), QStringLiteral("t 1")),
            QStringLiteral("http://127.0.0.1:5000/v1/schools/s%2F1/teachers/t%201/all-sessions/"
                           "history/count"));
    }
};

NVCLASS_TEST_MAIN_CORE(TestLobbyUrl)
#include "tst_lobbyurl.moc"
