/*
 * Checks how a body from the service is turned into a verdict, an outcome, a detail and data. A
 * table pairs an expected form and a raw body with the result, and one test function plays each
 * row through Judge. The tests after it look at what the table leaves out: the data a reply
 * carries, the replies made without any body, and the text meant for the log. The tests share no
 * state, so they can run singly or in any order.
 */
#include "TestEnv.h"

#include "data/ServiceReply.h"

#include <QJsonArray>
#include <QJsonObject>

// QTest keeps table cells by meta type, so both enums must be declared here, at global scope and
// ahead of the first addColumn or QFETCH that names them.
Q_DECLARE_METATYPE(ServiceReply::Form)
Q_DECLARE_METATYPE(ServiceReply::Verdict)

// How an answer of the service's web interface is judged: the order of the
// checks, the exact return code, the kinds of the top level.
class TestServiceReply : public QObject
{
    Q_OBJECT

private slots:
    void judge_data()
    {
        QTest::addColumn<ServiceReply::Form>("form");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ServiceReply::Verdict>("verdict");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("detail");

        const auto envelope = ServiceReply::Envelope;
        const auto list = ServiceReply::BareList;
        const auto plain = ServiceReply::PlainObject;
        // QTest checks each cell's type against its column, and the outcome column is int, so the
        // outcomes are held as int before they are streamed into a row.
        const int ok = ServiceReply::OutcomeSuccess;
        const int bad = ServiceReply::OutcomeUnusable;
        QTest::newRow("success") << envelope << QByteArray(R"({"returncode":"SUCCESS","data":[]})")
                                 << ServiceReply::Usable << ok << QString();
        QTest::newRow("success without data")
            << envelope << QByteArray(R"({"returncode":"SUCCESS"})") << ServiceReply::Usable << ok
            << QString();
        // Only the letter case differs from SUCCESS, and that is enough to be refused; the detail
        // keeps the code as it was sent.
        QTest::newRow("code in other letter case")
            << envelope << QByteArray(R"({"returncode":"success","data":{}})")
            << ServiceReply::Refused << bad << QStringLiteral("success");
        QTest::newRow("code refused")
            << envelope << QByteArray(R"({"returncode":"USER_NOT_FOUND"})") << ServiceReply::Refused
            << bad << QStringLiteral("USER_NOT_FOUND");
        // A code that is not a string counts as refused, 0 included. The empty detail in this row
        // means "not compared", see judge().
        QTest::newRow("code a number") << envelope << QByteArray(R"({"returncode":0,"data":{}})")
                                       << ServiceReply::Refused << bad << QString();
        QTest::newRow("code null") << envelope << QByteArray(R"({"returncode":null})")
                                   << ServiceReply::Refused << bad << QString();
        QTest::newRow("no code") << envelope << QByteArray(R"({"data":{}})")
                                 << ServiceReply::Refused << bad << QString();
        // The array holds an object with a good code, yet the verdict is WrongKind, not Refused:
        // the top level is judged before any code is looked for.
        QTest::newRow("envelope sent as array")
            << envelope << QByteArray(R"([{"returncode":"SUCCESS"}])") << ServiceReply::WrongKind
            << bad << QString();
        QTest::newRow("empty body")
            << envelope << QByteArray() << ServiceReply::NotJson << bad << QString();
        QTest::newRow("plain text")
            << list << QByteArray("Bad Gateway") << ServiceReply::NotJson << bad << QString();
        // The cut comes inside the key "user", after a complete SUCCESS. A body has to parse as a
        // whole before its code counts.
        QTest::newRow("truncated")
            << envelope << QByteArray("{\"returncode\":\"SUCCESS\",\"data\":{\"user")
            << ServiceReply::NotJson << bad << QString();
        QTest::newRow("bare list") << list << QByteArray(R"([{"sessionId":"1"}])")
                                   << ServiceReply::Usable << ok << QString();
        QTest::newRow("lesson list in an envelope")
            << list << QByteArray(R"({"returncode":"SUCCESS","data":[]})")
            << ServiceReply::WrongKind << bad << QString();
        QTest::newRow("count object")
            << plain << QByteArray(R"({"count":3})") << ServiceReply::Usable << ok << QString();
        // Unlike the other two forms, a plain object sent as another kind still passes;
        // dataOfUsableAnswers() pins what its data is then.
        QTest::newRow("count sent as array")
            << plain << QByteArray("[3]") << ServiceReply::Usable << ok << QString();
        QTest::newRow("count not JSON")
            << plain << QByteArray("{count") << ServiceReply::NotJson << bad << QString();
    }

    void judge()
    {
        QFETCH(ServiceReply::Form, form);
        QFETCH(QByteArray, body);
        QFETCH(ServiceReply::Verdict, verdict);
        QFETCH(int, outcome);
        QFETCH(QString, detail);
        const ServiceReply reply = ServiceReply::Judge(form, body);
        QCOMPARE(reply.verdict(), verdict);
        QCOMPARE(reply.outcome(), outcome);
        // An empty expected detail skips the comparison, so such a row does not claim that the
        // detail is empty. For NotJson the wording is left open, but some text must be there.
        if (!detail.isEmpty())
            QCOMPARE(reply.detail(), detail);
        if (verdict == ServiceReply::NotJson)
            QVERIFY(!reply.detail().isEmpty());
    }

    // Only a usable answer carries data, and only of the kind it had.
    void dataOfUsableAnswers()
    {
        const ServiceReply envelope = ServiceReply::Judge(
            ServiceReply::Envelope, R"({"returncode":"SUCCESS","data":{"userId":"7"}})");
        QCOMPARE(envelope.data().toObject().value(QStringLiteral("userId")).toString(),
            QStringLiteral("7"));
        QVERIFY(envelope.hasReturnCode());
        const ServiceReply noData
            = ServiceReply::Judge(ServiceReply::Envelope, R"({"returncode":"SUCCESS"})");
        // Undefined tells a missing "data" from one sent as null or as an empty object.
        QVERIFY(noData.data().isUndefined());
        const ServiceReply list = ServiceReply::Judge(ServiceReply::BareList, "[1,2,3]");
        QCOMPARE(list.data().toArray().size(), 3);
        const ServiceReply countAsArray = ServiceReply::Judge(ServiceReply::PlainObject, "[3]");
        QVERIFY(countAsArray.data().isObject());
        QVERIFY(countAsArray.data().toObject().isEmpty());
        // The body does carry data, but a refused code must keep it from the caller.
        const ServiceReply refused = ServiceReply::Judge(
            ServiceReply::Envelope, R"({"returncode":"NO","data":{"userId":"7"}})");
        QVERIFY(refused.data().isUndefined());
    }

    // A request that got no answer goes on as a success, so that a chain of
    // requests goes on without the service.
    void networkFailures()
    {
        const ServiceReply none = ServiceReply::FromReply(ServiceReply::Envelope, nullptr);
        QCOMPARE(none.verdict(), ServiceReply::NetworkFailure);
        // QCOMPARE wants the same type on both sides, hence the cast of the enumerator.
        QCOMPARE(none.outcome(), int(ServiceReply::OutcomeSuccess));
        QVERIFY(!none.detail().isEmpty());
        const ServiceReply failed
            = ServiceReply::NetworkFailed(QStringLiteral("Connection refused"));
        QCOMPARE(failed.verdict(), ServiceReply::NetworkFailure);
        QCOMPARE(failed.detail(), QStringLiteral("Connection refused"));
        QVERIFY(failed.data().isUndefined());
        QCOMPARE(ServiceReply::DroppedReply().outcome(), int(ServiceReply::OutcomeDropped));
    }

    // The log gets the answer, but never a password or token in it.
    void loggableTextMasksSecrets()
    {
        // The secrets lie at different depths: token directly in data, roomPwd in an object inside
        // a list, channelKey after that list. Masking only the top level would fail here.
        const ServiceReply reply = ServiceReply::Judge(ServiceReply::Envelope,
            R"({"returncode":"NO","data":{"token":"t0k","list":[{"roomPwd":"pw1","name":"a"}],)"
            R"("channelKey":"k","appId":"x"}})");
        const QString text = reply.LoggableText();
        QVERIFY2(!text.contains(QLatin1String("t0k")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("pw1")), qPrintable(text));
        // Searched with its quotes, since a bare k also occurs in the key names token and
        // channelKey.
        QVERIFY2(!text.contains(QLatin1String("\"k\"")), qPrintable(text));
        // What is no secret must survive the masking. The patterns have no space after the colon,
        // so they also hold the text to compact JSON.
        QVERIFY(text.contains(QLatin1String(R"("returncode":"NO")")));
        QVERIFY(text.contains(QLatin1String(R"("name":"a")")));
        QVERIFY(text.contains(QLatin1String(R"("appId":"x")")));
        QVERIFY(!text.contains(QLatin1Char('\n')));
    }
};

NVCLASS_TEST_MAIN_CORE(TestServiceReply)
#include "tst_servicereply.moc"
