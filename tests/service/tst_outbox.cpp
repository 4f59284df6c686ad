// What the service has to send one client goes out one message of each
// sender in turn: a sender's backlog keeps another's message behind at most
// one of its own, and each sender's messages keep their order.

#include "Outbox.h"
#include "TestEnv.h"

using namespace nvclass::service;

namespace {

QStringList takeAll(Outbox& outbox)
{
    QStringList taken;
    while (!outbox.isEmpty())
        taken << outbox.take();
    return taken;
}

} // namespace

class TestOutbox : public QObject
{
    Q_OBJECT

private slots:
    void sendersTakeTurns()
    {
        Outbox outbox;
        for (const char* text : { "a1", "a2", "a3" })
            outbox.push(QStringLiteral("2102"), QString::fromLatin1(text));
        outbox.push(QStringLiteral("2103"), QStringLiteral("b1"));
        outbox.push(QStringLiteral("0"), QStringLiteral("s1"));
        outbox.push(QStringLiteral("2103"), QStringLiteral("b2"));
        QCOMPARE(takeAll(outbox), QStringList({ "a1", "b1", "s1", "a2", "b2", "a3" }));
    }

    // The honest line comes right after the flood's next message, however
    // long the flood's backlog, and the flood loses nothing.
    void honestMessageGoesAheadOfAFloodersBacklog()
    {
        Outbox outbox;
        for (int i = 0; i < 1000; ++i)
            outbox.push(QStringLiteral("2102"), QStringLiteral("flood %1").arg(i));
        QCOMPARE(outbox.take(), QStringLiteral("flood 0"));
        outbox.push(QStringLiteral("2103"), QStringLiteral("honest"));
        const QStringList rest = takeAll(outbox);
        QCOMPARE(rest.indexOf(QStringLiteral("honest")), 1);
        QStringList flood = rest;
        flood.removeOne(QStringLiteral("honest"));
        for (int i = 0; i < flood.size(); ++i)
            QCOMPARE(flood.at(i), QStringLiteral("flood %1").arg(i + 1));
    }

    // Counted as the socket sends them, in UTF-8.
    void bytesAreCountedPerSender_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("ASCII") << QStringLiteral("{\"type\":385}") << qint64(12);
        QTest::newRow("Latin and Greek") << QStringLiteral("éλ") << qint64(4);
        QTest::newRow("Chinese") << QStringLiteral("老师好") << qint64(9);
        QTest::newRow("an emoji (a surrogate pair)") << QStringLiteral("\U0001F600") << qint64(4);
    }

    void bytesAreCountedPerSender()
    {
        QFETCH(QString, text);
        QFETCH(qint64, bytes);
        QCOMPARE(text.toUtf8().size(), bytes);
        Outbox outbox;
        outbox.push(QStringLiteral("2102"), text);
        outbox.push(QStringLiteral("2102"), text);
        outbox.push(QStringLiteral("0"), text);
        QCOMPARE(outbox.bytes(), 3 * bytes);
        QCOMPARE(outbox.bytesFrom(QStringLiteral("2102")), 2 * bytes);
        QCOMPARE(outbox.bytesFrom(QStringLiteral("2103")), qint64(0));
        outbox.take();
        QCOMPARE(outbox.bytesFrom(QStringLiteral("2102")), bytes);
        takeAll(outbox);
        QCOMPARE(outbox.bytes(), qint64(0));
        QCOMPARE(outbox.bytesFrom(QStringLiteral("2102")), qint64(0));
    }
};

NVCLASS_TEST_MAIN_CORE(TestOutbox)
#include "tst_outbox.moc"
