/*
 * Passes JSON answers to the free functions of LobbyReplies and compares what they extract. The
 * json() helper turns a literal into the value the functions take. Several results are optional,
 * and the tests keep an absent result apart from one that is present but empty or zero, since the
 * two mean different things to a caller. The functions are called independently, except that the
 * page count is computed from the history count just read.
 */
#include "TestEnv.h"

#include "data/LobbyReplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace LobbyReplies;

namespace {

// Keeps the top-level kind, because several functions answer differently to an array and an
// object. Text that doesn't parse comes out as an empty object, not as null.
QJsonValue json(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

} // namespace

// What the lobby takes from the answers about the user: schools, id, name,
// avatar, role and the past-lesson count; malformed fields read as absent.
class TestLobbyReplies : public QObject
{
    Q_OBJECT

private slots:
    // The results use 4 for a teacher, 5 for a student and 7 for anything else. Teacher outranks
    // student, student outranks user, and the id is taken from the entry that decided the role.
    void roles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("roleId");
        QTest::newRow("user only") << QByteArray(R"([{"role":"USER","userRoleId":1234}])") << true
                                   << 7 << QStringLiteral("1234");
        QTest::newRow("teacher, then user: the teacher's id") << QByteArray(
            R"([{"role":"TEACHER","userRoleId":"t1"},{"role":"USER","userRoleId":"u9"}])")
                                                              << true << 4 << QStringLiteral("t1");
        QTest::newRow("student, then user: the student's id")
            << QByteArray(
                   R"([{"role":"STUDENT","userRoleId":4102},{"role":"USER","userRoleId":2102}])")
            << true << 5 << QStringLiteral("4102");
        QTest::newRow("teacher, then student: the teacher's id")
            << QByteArray(
                   R"([{"role":"TEACHER","userRoleId":3101},{"role":"STUDENT","userRoleId":4101}])")
            << true << 4 << QStringLiteral("3101");
        // An unknown role neither changes the result nor replaces the id already found: 2107
        // stays, not 9.
        QTest::newRow("user, then an unknown role: the user's id")
            << QByteArray(R"([{"role":"USER","userRoleId":2107},{"role":"ADMIN","userRoleId":9}])")
            << true << 7 << QStringLiteral("2107");
        // The student comes first here, so the teacher's role and id must win by rank and not by
        // position.
        QTest::newRow("teacher and student") << QByteArray(
            R"([{"role":"STUDENT","userRoleId":41},{"role":"TEACHER","userRoleId":31}])")
                                             << true << 4 << QStringLiteral("31");
        QTest::newRow("student") << QByteArray(R"([{"role":"STUDENT","userRoleId":4102}])") << true
                                 << 5 << QStringLiteral("4102");
        // Role names match exactly. A non-empty array still resolves without a known role, giving
        // 7 and no id.
        QTest::newRow("other letter case is no role")
            << QByteArray(R"([{"role":"teacher","userRoleId":1}])") << true << 7 << QString();
        QTest::newRow("role not a text")
            << QByteArray(R"([{"role":4,"userRoleId":1},{"userRoleId":2}])") << true << 7
            << QString();
        QTest::newRow("no role id")
            << QByteArray(R"([{"role":"STUDENT"}])") << true << 5 << QString();
        QTest::newRow("elements not objects")
            << QByteArray(R"([1,"TEACHER",null])") << true << 7 << QString();
        QTest::newRow("id beyond any integer reads as none")
            << QByteArray(R"([{"role":"STUDENT","userRoleId":1e300}])") << true << 5 << QString();
        // 9223372036854775808 is 2^63, one above the range of a signed 64-bit integer. The role
        // stands even though its id is refused.
        QTest::newRow("id one past the largest integer reads as none")
            << QByteArray(R"([{"role":"STUDENT","userRoleId":9223372036854775808}])") << true << 5
            << QString();
        QTest::newRow("id with a fraction reads as none")
            << QByteArray(R"([{"role":"STUDENT","userRoleId":41.5}])") << true << 5 << QString();
        // A double would round this number up to 2^63, so the row passes only if the id is carried
        // as an integer all the way to its text.
        QTest::newRow("largest id, exact")
            << QByteArray(R"([{"role":"STUDENT","userRoleId":9223372036854775807}])") << true << 5
            << QStringLiteral("9223372036854775807");
        // An empty array or a non-array gives no result at all, so the role and id in these two
        // rows are fillers that roles() never compares.
        QTest::newRow("empty array") << QByteArray("[]") << false << 0 << QString();
        QTest::newRow("object") << QByteArray(R"({"role":"TEACHER"})") << false << 0 << QString();
    }

    void roles()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, resolved);
        QFETCH(int, role);
        QFETCH(QString, roleId);
        const std::optional<Roles> roles = ResolveRoles(json(data.constData()));
        QCOMPARE(bool(roles), resolved);
        if (!roles)
            return;
        QCOMPARE(roles->role, role);
        QCOMPARE(roles->roleId, roleId);
    }

    // Three outcomes are told apart: an invalid QVariant expects the field to be left alone, a
    // valid one with an empty text expects it to be cleared, and other texts expect that value.
    void userInfo_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QVariant>("nickName"); // invalid: unchanged
        QTest::addColumn<QVariant>("avatarUrl");
        const QVariant unchanged;
        QTest::newRow("name and avatar")
            << QByteArray("{\"nickName\":\"王老师\",\"avatarUrl\":\"http://h/a.png\"}")
            << QVariant(QStringLiteral("王老师")) << QVariant(QStringLiteral("http://h/a.png"));
        // A name that is present with the wrong type clears the nickname; the fallback built from
        // the user id is for a missing name.
        QTest::newRow("name not a text")
            << QByteArray(R"({"nickName":5})") << QVariant(QString()) << unchanged;
        QTest::newRow("no name, user id")
            << QByteArray(R"({"userId":"42"})") << QVariant(QStringLiteral("学员42")) << unchanged;
        // A user id that is present but not a text yields no name: neither the numbered fallback
        // nor the fixed text of the next row.
        QTest::newRow("no name, user id a number")
            << QByteArray(R"({"userId":42})") << unchanged << unchanged;
        // With both name and user id missing, a fixed text is the name. The null avatar is
        // present, so it clears the address instead of leaving it unchanged.
        QTest::newRow("neither") << QByteArray(R"({"avatarUrl":null})")
                                 << QVariant(QStringLiteral("学员异常数据")) << QVariant(QString());
        QTest::newRow("not an object") << QByteArray(R"(["nickName"])") << unchanged << unchanged;
    }

    void userInfo()
    {
        QFETCH(QByteArray, data);
        QFETCH(QVariant, nickName);
        QFETCH(QVariant, avatarUrl);
        const UserProfile profile = ReadUserInfo(json(data.constData()));
        // QVariant(QString()) is valid although its text is null, so this check separates clearing
        // a field from not touching it.
        QCOMPARE(profile.nickName.has_value(), nickName.isValid());
        if (profile.nickName)
            QCOMPARE(*profile.nickName, nickName.toString());
        QCOMPARE(profile.avatarUrl.has_value(), avatarUrl.isValid());
        if (profile.avatarUrl)
            QCOMPARE(*profile.avatarUrl, avatarUrl.toString());
    }

    // An entry needs an id and a name that are both texts, so "11" without a name, the numeric id
    // 12 and the bare "s3" are skipped. A profile of the wrong type doesn't cost the school its
    // place; it reads as empty.
    void schools()
    {
        const SchoolListInfoMap schools
            = ReadSchools(json(R"([{"schoolId":"9","schoolName":"九中","profile":"jz"},)"
                               R"({"schoolId":"10","schoolName":"十中","profile":7},)"
                               R"({"schoolId":"9","schoolName":"新九中"},{"schoolId":"11"},)"
                               R"({"schoolId":12,"schoolName":"数字"},"s3"])"));
        // Keys are ordered as text, which puts "10" before "9".
        QCOMPARE(schools.keys(), QStringList({ QStringLiteral("10"), QStringLiteral("9") }));
        QCOMPARE(schools.value(QStringLiteral("9"))->schoolName, QStringLiteral("新九中"));
        // The second entry for "9" replaces the first as a whole: the profile "jz" isn't carried
        // over to the new name.
        QCOMPARE(schools.value(QStringLiteral("9"))->schoolProfile, QString());
        QCOMPARE(schools.value(QStringLiteral("10"))->schoolProfile, QString());
        QVERIFY(ReadSchools(json(R"({"schoolId":"1","schoolName":"x"})")).isEmpty());
        QCOMPARE(schools.value(QStringLiteral("10"))->property("schoolName").toString(),
            QStringLiteral("十中"));
    }

    // The id is accepted as text inside an object; a number, an array or a null value gives no id,
    // not an empty one.
    void schoolUserId()
    {
        QCOMPARE(ReadSchoolUserId(json(R"({"userId":"2101"})")), std::optional<QString>("2101"));
        QVERIFY(!ReadSchoolUserId(json(R"({"userId":2101})")));
        QVERIFY(!ReadSchoolUserId(json(R"(["2101"])")));
        QVERIFY(!ReadSchoolUserId(QJsonValue()));
    }

    // Pages round up: 21 lines at 20 a page need 2, and 31 at 15 need 3. A page size of 0 gives 0
    // pages instead of a division by zero. A count of the wrong type reads as 0, while a missing
    // one gives no count.
    void pageCount_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("count"); // -1: no count
        QTest::addColumn<int>("pages");
        QTest::newRow("0") << QByteArray(R"({"count":0})") << 20 << 0 << 0;
        QTest::newRow("20") << QByteArray(R"({"count":20})") << 20 << 20 << 1;
        QTest::newRow("21") << QByteArray(R"({"count":21})") << 20 << 21 << 2;
        QTest::newRow("41") << QByteArray(R"({"count":41})") << 20 << 41 << 3;
        QTest::newRow("31 by 15") << QByteArray(R"({"count":31})") << 15 << 31 << 3;
        QTest::newRow("no page size") << QByteArray(R"({"count":31})") << 0 << 31 << 0;
        QTest::newRow("text") << QByteArray(R"({"count":"41"})") << 20 << 0 << 0;
        QTest::newRow("absent") << QByteArray(R"({"total":41})") << 20 << -1 << 0;
    }

    void pageCount()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, pageSize);
        QFETCH(int, count);
        QFETCH(int, pages);
        const std::optional<int> read = ReadHistoryCount(json(answer.constData()).toObject());
        // -1 stands for no count, which keeps a missing key distinct from a real count of 0. The
        // pages of such a row aren't compared.
        QCOMPARE(read.value_or(-1), count);
        if (read)
            QCOMPARE(PageCount(*read, pageSize), pages);
    }
};

NVCLASS_TEST_MAIN_CORE(TestLobbyReplies)
#include "tst_lobbyreplies.moc"
