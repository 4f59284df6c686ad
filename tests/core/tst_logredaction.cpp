#include "TestEnv.h"

#include "core/LogRedaction.h"

#include <QUrlQuery>

namespace {

const char* const kSecretKeys[] = { "password", "pwd", "token", "channelkey", "ticket", "secret" };

// The key in the letter cases a peer or a template may use.
QStringList spellings(const QString& key)
{
    QString alternating = key;
    for (int i = 0; i < alternating.size(); i += 2)
        alternating[i] = alternating[i].toUpper();
    QString capital = key;
    capital[0] = capital[0].toUpper();
    return { key, key.toUpper(), capital, alternating };
}

// Qt's error text of a failed transfer, which quotes the address decoded.
QString transferError(const QUrl& url)
{
    return QStringLiteral("Error transferring %1 - server replied: Not Found").arg(url.toString());
}

} // namespace

// What the log may show of addresses and of texts that quote them: no
// secret query value and no user information, in any letter case, while
// everything else stays readable.
class TestLogRedaction : public QObject
{
    Q_OBJECT

private slots:
    void secretQueryValues_data()
    {
        QTest::addColumn<QString>("key");
        for (const char* secret : kSecretKeys) {
            for (const QString& key : spellings(QLatin1String(secret)))
                QTest::newRow(qPrintable(key)) << key;
        }
    }

    void secretQueryValues()
    {
        QFETCH(QString, key);
        const QUrl url(
            QStringLiteral("http://host.example/api/room/join?userId=7&%1=s3cr3tV&roomId=r1")
                .arg(key));
        const QString expected
            = QStringLiteral("http://host.example/api/room/join?userId=7&%1=***&roomId=r1")
                  .arg(key);
        QCOMPARE(RedactedUrl(url), expected);
        QCOMPARE(Redacted(url.toString()), expected);
        const QString error = transferError(url);
        for (const QString& shown : { Redacted(error), Redacted(error, url) }) {
            QVERIFY2(!shown.contains(QStringLiteral("s3cr3tV")), qPrintable(shown));
            QVERIFY2(shown.contains(key + QStringLiteral("=***")), qPrintable(shown));
            QVERIFY(shown.contains(QStringLiteral("userId=7")));
            QVERIFY(shown.endsWith(QStringLiteral("&roomId=r1 - server replied: Not Found")));
        }
    }

    void userInformation_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name and password") << "http://alice:pw123@host.example/x"
                                           << "http://host.example/x";
        QTest::newRow("password only") << "https://:pw123@host.example:8443/x?a=1"
                                       << "https://host.example:8443/x?a=1";
        QTest::newRow("with a secret query too") << "ws://alice:pw123@host.example/ws?Token=pw123"
                                                 << "ws://host.example/ws?Token=***";
        QTest::newRow("proxy address") << "socks5://PROXYUSER:pw123@10.0.0.1:1080"
                                       << "socks5://10.0.0.1:1080";
    }

    void userInformation()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(RedactedUrl(QUrl(address)), expected);
        QCOMPARE(Redacted(address), expected);
        const QString error
            = QStringLiteral("Error transferring %1 - server replied: x").arg(address);
        QCOMPARE(Redacted(error),
            QStringLiteral("Error transferring %1 - server replied: x").arg(expected));
        QVERIFY(!Redacted(error, QUrl(address)).contains(QStringLiteral("pw123")));
    }

    // A reply's error text shows its address decoded: spaces and "&" in
    // values no longer end at an item's border. The known address is found
    // whole.
    void anErrorTextQuotingItsAddressDecoded()
    {
        QUrl url(QStringLiteral("http://bob:pw1@127.0.0.1:4321/api/room/join"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("fullName"), QStringLiteral("王 老师"));
        query.addQueryItem(QStringLiteral("password"), QStringLiteral("pw 1&2#3%4+5"));
        query.addQueryItem(QStringLiteral("roomId"), QStringLiteral("r10001"));
        url.setQuery(query);
        const QString shown = Redacted(transferError(url), url);
        for (const char* part : { "pw1", "pw 1", "pw%201", "%262", "%254+5", "bob" })
            QVERIFY2(!shown.contains(QLatin1String(part)), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("password=***")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("roomId=r10001 - server replied: Not Found")));
    }

    void otherTextStays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain text") << "Connection refused";
        QTest::newRow("keys that only contain a secret word")
            << "http://h/x?tokens=5&passwordHint=a&mytoken=b";
        QTest::newRow("a secret word as a value") << "http://h/x?kind=password";
        QTest::newRow("an address without secrets") << "ws://127.0.0.1:80/ws?userid=2102&roomid=r1";
        QTest::newRow("a mail address") << "mail teacher@narvi.example";
    }

    void otherTextStays()
    {
        QFETCH(QString, text);
        QCOMPARE(Redacted(text), text);
    }

    void noReplyIsSaid() { QCOMPARE(ReplyErrorText(nullptr), QStringLiteral("no reply")); }
};

NVCLASS_TEST_MAIN_CORE(TestLogRedaction)
#include "tst_logredaction.moc"
