/*
 * Feeds SchoolLookupReply::Read one JSON value per table row and compares the flag, the three
 * optional values and the list of mistyped keys it returns. QTest calls read() once for each row
 * of read_data(), and read() fetches the columns by name, so names and types must agree in both.
 * No state passes from row to row.
 */
#include "TestEnv.h"

#include "data/SchoolLookupReply.h"

#include <QJsonArray>
#include <QJsonDocument>

// What the school-role and default-school look-ups take from an answer's
// data: texts only; a key of another type is named, never applied.
class TestSchoolLookupReply : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("data"); // the answer's "data" inside an array
        QTest::addColumn<bool>("isObject");
        QTest::addColumn<QString>("schoolId"); // "-" when not given
        QTest::addColumn<int>("role"); // 0 when not given
        QTest::addColumn<QString>("studentId");
        QTest::addColumn<QStringList>("mistyped");
        // The text under "value" comes back as studentId, and the role text "STUDENT" as 5.
        QTest::newRow("default school")
            << QByteArray(R"([{"schoolId":"s2","role":"STUDENT","value":"4202"}])") << true
            << QString("s2") << 5 << QString("4202") << QStringList();
        QTest::newRow("any other role") << QByteArray(R"([{"role":"TEACHER"}])") << true
                                        << QString("-") << 7 << QString("-") << QStringList();
        QTest::newRow("student in lower case is another role")
            << QByteArray(R"([{"role":"student"}])") << true << QString("-") << 7 << QString("-")
            << QStringList();
        // An empty text still counts as given, so the role is 7 as for other unknown texts, not
        // the 0 of a missing key.
        QTest::newRow("empty role text") << QByteArray(R"([{"role":""}])") << true << QString("-")
                                         << 7 << QString("-") << QStringList();
        QTest::newRow("school only") << QByteArray(R"([{"schoolId":"s9"}])") << true
                                     << QString("s9") << 0 << QString("-") << QStringList();
        // A null is named as mistyped, while a missing key is not. The names are compared as a
        // list, so their order matters too.
        QTest::newRow("wrong types are named")
            << QByteArray(R"([{"schoolId":7,"role":5,"value":null}])") << true << QString("-") << 0
            << QString("-") << QStringList { "schoolId", "role", "value" };
        QTest::newRow("nested object")
            << QByteArray(R"([{"role":{"name":"STUDENT"}}])") << true << QString("-") << 0
            << QString("-") << QStringList { "role" };
        QTest::newRow("empty object")
            << QByteArray(R"([{}])") << true << QString("-") << 0 << QString("-") << QStringList();
        // The outer brackets are only the wrapper: the value read is the inner array, and the role
        // inside it is not picked up.
        QTest::newRow("array") << QByteArray(R"([[{"role":"STUDENT"}]])") << false << QString("-")
                               << 0 << QString("-") << QStringList();
        QTest::newRow("text") << QByteArray(R"(["STUDENT"])") << false << QString("-") << 0
                              << QString("-") << QStringList();
        QTest::newRow("absent") << QByteArray(R"([])") << false << QString("-") << 0 << QString("-")
                                << QStringList();
    }

    void read()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, isObject);
        QFETCH(QString, schoolId);
        QFETCH(int, role);
        QFETCH(QString, studentId);
        QFETCH(QStringList, mistyped);
        // QJsonDocument takes only an array or object at the top, so the wrapper lets a row hold a
        // bare text. For `[]`, at(0) gives an Undefined value, which is the "absent" row;
        // malformed row text would give the same.
        const QJsonValue value = QJsonDocument::fromJson(data).array().at(0);
        const SchoolLookupReply reply = SchoolLookupReply::Read(value);
        QCOMPARE(reply.isObject, isObject);
        QCOMPARE(reply.schoolId.value_or(QStringLiteral("-")), schoolId);
        QCOMPARE(reply.role.value_or(0), role);
        QCOMPARE(reply.studentId.value_or(QStringLiteral("-")), studentId);
        QCOMPARE(reply.mistyped, mistyped);
    }
};

NVCLASS_TEST_MAIN_CORE(TestSchoolLookupReply)
#include "tst_schoollookupreply.moc"
