// The service's memory stays bounded whatever clients send: every store keeps
// its newest entries up to a cap, pictures are measured before they are
// decoded, and a client that does not read what it is sent is dropped. What
// one participant sends is bounded too, in messages, bytes and stroke
// points, and relayed so that its backlog holds up no one else's message.

#include "ClassroomService.h"
#include "HostilePictures.h"
#include "ImageRenderer.h"
#include "MessageSchema.h"
#include "PngWriter.h"
#include "RequestLog.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"
#include "WhiteboardHistory.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <functional>

using namespace nvclass::service;
using namespace nvclass::test;

namespace {

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray pngOfSize(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return pngOf(image);
}

// A tiny PNG whose header declares `size`: what a picture bomb looks like to
// anything that reads the header first.
QByteArray pngDeclaring(const QSize& size)
{
    QByteArray png = pngOfSize(QSize(1, 1));
    // Signature (8), chunk length (4), "IHDR" at 12, width at 16, height at
    // 20, the chunk's CRC over type and data at 29.
    qToBigEndian(quint32(size.width()), png.data() + 16);
    qToBigEndian(quint32(size.height()), png.data() + 20);
    qToBigEndian(PngCrc(png.mid(12, 17)), png.data() + 29);
    return png;
}

qint64 compactSize(const QJsonValue& value)
{
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).size();
}

// Points of a stroke across the whole page, three digits each.
QJsonArray zigzag(int points)
{
    QJsonArray line;
    for (int i = 0; i < points; ++i)
        line.append(QJsonObject { { "x", 100 + i % 700 }, { "y", 100 + (i % 2) * 499 } });
    return line;
}

// `count` bytes from a raw connection, the service's event loop turning
// meanwhile; fewer when they did not come in time.
QByteArray readExactly(QTcpSocket& socket, qint64 count)
{
    QSignalSpy arrived(&socket, &QTcpSocket::readyRead);
    QByteArray bytes;
    while (bytes.size() < count) {
        if (!socket.bytesAvailable() && !arrived.wait(10000))
            break;
        bytes += socket.read(count - bytes.size());
    }
    return bytes;
}

// The next text message the service sent on a raw connection (its frames
// are not masked); empty when none came in time.
QString readMessage(QTcpSocket& socket)
{
    QByteArray message;
    for (;;) {
        const QByteArray header = readExactly(socket, 2);
        if (header.size() < 2)
            return QString();
        qint64 length = header.at(1) & 0x7f;
        if (length == 126)
            length = qFromBigEndian<quint16>(readExactly(socket, 2).constData());
        else if (length == 127)
            length = qint64(qFromBigEndian<quint64>(readExactly(socket, 8).constData()));
        const QByteArray payload = readExactly(socket, length);
        if (payload.size() < length)
            return QString();
        message += payload;
        if (header.at(0) & 0x80)
            return QString::fromUtf8(message);
    }
}

} // namespace

class TestServiceLimits : public QObject
{
    Q_OBJECT

private slots:
    void uploadsAreKeptUpToTheirBudget();
    void chatPictureDeclaringTooManyPixelsIsRefused_data();
    void chatPictureDeclaringTooManyPixelsIsRefused();
    void tooLargePictureIsNotScaled();
    void pictureCacheStaysWithinItsBudget();
    void requestLogStaysWithinItsBudget();
    void chatHistoryKeepsItsNewestEntries();
    void whiteboardHistoryKeepsTheRoomsNewestShapes();
    void floodOfOneSenderLeavesTheHonestIntact();
    void sendsBeyondTheBudgetsAreDropped_data();
    void sendsBeyondTheBudgetsAreDropped();
    void honestLineOvertakesAFloodersBacklog();
    void burstReachesEveryReaderWhole();
    void strokesBeyondThePointCapAreRefused_data();
    void strokesBeyondThePointCapAreRefused();
    void droppedShapesLeaveTheBoardsConsistent();
    void clientThatDoesNotReadIsDropped();

private:
    static QString uploadChatPicture(
        ClassroomService& service, const QByteArray& content, QString* returncode = nullptr);
};

QString TestServiceLimits::uploadChatPicture(
    ClassroomService& service, const QByteArray& content, QString* returncode)
{
    HttpProbe http;
    const HttpResult result = http.postForm(service.urls().http("/api/upload/chat"),
        uploadForm({ { QStringLiteral("picture.png"), "image/png", content } }, "r10001", "2102"));
    if (returncode)
        *returncode = result.object().value("returncode").toString();
    return result.data().toArray().at(0).toObject().value("imageId").toString();
}

// The oldest uploads go once the budget is spent; the newest are served.
void TestServiceLimits::uploadsAreKeptUpToTheirBudget()
{
    ServiceSettings settings;
    settings.maxUploadBytes = 100 * 1024;
    ClassroomService service(settings);
    QVERIFY(service.start());
    QList<QByteArray> contents;
    QStringList imageIds;
    for (int i = 0; i < 3; ++i) {
        contents.append(QByteArray(40 * 1024, char('a' + i)));
        imageIds.append(uploadChatPicture(service, contents.last()));
        QVERIFY(!imageIds.last().isEmpty());
    }
    HttpProbe http;
    const auto served = [&](int i) {
        return http.get(service.urls().chatImage(imageIds.at(i), "normal", "png")).body;
    };
    QVERIFY(served(0) != contents.at(0)); // dropped: drawn instead
    QCOMPARE(served(1), contents.at(1));
    QCOMPARE(served(2), contents.at(2));
}

void TestServiceLimits::chatPictureDeclaringTooManyPixelsIsRefused_data()
{
    QTest::addColumn<qint64>("maxPixels"); // 0: the default
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("20000 x 20000 in 1.5 MB, default cap")
        << qint64(0) << pngDeclaring(QSize(20000, 20000)) << false;
    QTest::newRow("4000 x 3000 photo, default cap")
        << qint64(0) << pngDeclaring(QSize(4000, 3000)) << true;
    // Counted in 32 bits, these products wrap to 0 and to a negative number.
    QTest::newRow("65536 x 65536, default cap")
        << qint64(0) << pngDeclaring(QSize(65536, 65536)) << false;
    QTest::newRow("46341 x 46341, default cap")
        << qint64(0) << pngDeclaring(QSize(46341, 46341)) << false;
    QTest::newRow("over a cap of 100 x 100")
        << qint64(100 * 100) << pngOfSize(QSize(101, 100)) << false;
    QTest::newRow("at a cap of 100 x 100")
        << qint64(100 * 100) << pngOfSize(QSize(100, 100)) << true;
    QTest::newRow("no picture at all") << qint64(100 * 100) << QByteArray(5000, 'x') << true;
    QTest::newRow("GIF of a 30000 x 30000 screen, default cap")
        << qint64(0) << GifOnScreen(QSize(30000, 30000)) << false;
    QTest::newRow("GIF of a 200 x 100 screen, default cap")
        << qint64(0) << GifOnScreen(QSize(200, 100)) << true;
}

void TestServiceLimits::chatPictureDeclaringTooManyPixelsIsRefused()
{
    QFETCH(qint64, maxPixels);
    QFETCH(QByteArray, picture);
    QFETCH(bool, accepted);
    ServiceSettings settings;
    if (maxPixels > 0)
        settings.maxPicturePixels = maxPixels;
    ClassroomService service(settings);
    QVERIFY(service.start());
    const RoomMember uploader = enterRoom(service, "2102");
    QString returncode;
    const QString imageId = uploadChatPicture(service, picture, &returncode);
    QCOMPARE(returncode == QLatin1String("SUCCESS"), accepted);
    QCOMPARE(!imageId.isEmpty(), accepted);
    // Only an accepted picture is announced to its uploader.
    QVERIFY(barrier(uploader, { &uploader }));
    QCOMPARE(uploader.socket->received(421).size(), accepted ? 1 : 0);
}

// Served thumbnails of an upload are scaled from it; one too large to
// decode gets the drawn picture instead.
void TestServiceLimits::tooLargePictureIsNotScaled()
{
    ImageRenderer renderer(1024 * 1024, 100 * 100);
    const auto slide = ImageRenderer::Kind::ChatSlide;
    QCOMPARE(
        renderer.scaledPng(pngOfSize(QSize(200, 200)), slide, "big"), renderer.png(slide, "big"));
    QVERIFY(renderer.scaledPng(pngOfSize(QSize(100, 100)), slide, "small")
        != renderer.png(slide, "small"));
}

void TestServiceLimits::pictureCacheStaysWithinItsBudget()
{
    const qint64 budget = 64 * 1024;
    ImageRenderer renderer(budget, 5000 * 5000);
    qint64 drawn = 0;
    for (int i = 0; i < 100; ++i)
        drawn += renderer.png(ImageRenderer::Kind::Avatar, QString::number(i)).size();
    QVERIFY2(drawn > 2 * budget, "the pictures must not all fit");
    QVERIFY(renderer.cachedBytes() > 0);
    QVERIFY2(renderer.cachedBytes() <= budget, qPrintable(QString::number(renderer.cachedBytes())));
    // A picture that left the cache is the same when drawn again.
    QCOMPARE(renderer.png(ImageRenderer::Kind::Avatar, "0"),
        ImageRenderer(budget, 1).png(ImageRenderer::Kind::Avatar, "0"));
}

void TestServiceLimits::requestLogStaysWithinItsBudget()
{
    RequestLog log(1000);
    for (int i = 0; i < 10; ++i) {
        LoggedRequest entry;
        entry.path = QString::number(i);
        entry.body = QByteArray(300, 'x');
        log.append(entry);
    }
    QList<LoggedRequest> entries = log.entries();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.last().path, QStringLiteral("9"));

    LoggedRequest upload;
    upload.path = QStringLiteral("upload");
    upload.parts.append({ "file", "big.bin", "application/octet-stream", QByteArray(5000, 'u') });
    log.append(upload);
    entries = log.entries();
    QCOMPARE(entries.size(), 1); // the newest stays, however large
    QCOMPARE(entries.first().path, QStringLiteral("upload"));
}

void TestServiceLimits::chatHistoryKeepsItsNewestEntries()
{
    ServiceSettings settings;
    settings.maxChatHistoryBytes = 2000;
    ClassroomService service(settings);
    QVERIFY(service.start());
    const RoomMember teacher = enterRoom(service, "2101");
    for (int i = 0; i < 20; ++i) {
        teacher.send(385, false,
            { { "content", QStringLiteral("第%1条 ").arg(i) + QString(100, 'x') },
                { "operatorUserName", "王老师" }, { "type", "public" }, { "sourceId", "2101" } });
    }
    teacher.send(417, false, { { "requesterId", "2101" } });
    const QJsonArray history
        = teacher.socket->take(417).value("data").toObject().value("chatHistory").toArray();
    QVERIFY(history.size() > 1);
    QVERIFY(history.size() < 20);
    qint64 bytes = 0;
    for (const QJsonValue& entry : history)
        bytes += compactSize(entry);
    QVERIFY2(bytes <= settings.maxChatHistoryBytes, qPrintable(QString::number(bytes)));
    QVERIFY(history.last().toObject().value("content").toString().startsWith("第19条"));
    // The oldest went: no seeded entry is left.
    QCOMPARE(history.first().toObject().value("sourceId").toString(), QStringLiteral("2101"));
}

// A student's script floods the room with chat while the teacher types fast
// and draws fast: the flood loses its excess, with one line in the log; the
// teacher loses nothing, and everyone keeps each sender's order.
void TestServiceLimits::floodOfOneSenderLeavesTheHonestIntact()
{
    const ServiceSettings settings = testSettings();
    ClassroomService service(settings);
    QVERIFY(service.start());
    const RoomMember teacher = enterRoom(service, "2101");
    const RoomMember flooder = enterRoom(service, "2102");
    const RoomMember watcher = enterRoom(service, "2103");
    const ServiceLogLines log;
    QElapsedTimer elapsed;
    elapsed.start();
    constexpr int kFlood = 1500;
    for (int i = 0; i < kFlood; ++i) {
        flooder.send(385, false, { { "content", QStringLiteral("f%1").arg(i) } });
        if (i % 100 == 0) {
            // A burst of typing and strokes, each up to what a person sends at once.
            const int round = i / 100;
            if (round < settings.chatBurst)
                teacher.send(385, false, { { "content", QStringLiteral("t%1").arg(round) } });
            for (int s = 0; s < settings.boardEditsBurst / 15; ++s) {
                teacher.send(321, false,
                    { { "type", "line" }, { "whiteboardId", "wb" },
                        { "shapeId", QStringLiteral("s%1-%2").arg(round).arg(s) }, { "startX", 1 },
                        { "startY", 2 }, { "endX", 3 }, { "endY", 4 } });
            }
        }
    }
    QVERIFY(barrier(flooder, { &teacher, &watcher }));
    QVERIFY(barrier(teacher, { &watcher }));
    const qint64 seconds = elapsed.elapsed() / 1000 + 1;

    QStringList fromTeacher;
    QList<int> fromFlooder;
    for (const QJsonObject& message : watcher.socket->received(385)) {
        const QString content = message.value("data").toObject().value("content").toString();
        if (content.startsWith('t'))
            fromTeacher << content;
        else
            fromFlooder << content.mid(1).toInt();
    }
    QStringList typed;
    for (int round = 0; round < kFlood / 100; ++round)
        typed << QStringLiteral("t%1").arg(round);
    QCOMPARE(fromTeacher, typed);
    QCOMPARE(watcher.socket->received(321).size(), kFlood / 100 * (settings.boardEditsBurst / 15));
    QVERIFY(fromFlooder.size() >= settings.chatBurst);
    QVERIFY2(fromFlooder.size() <= settings.chatBurst + settings.chatPerSecond * seconds,
        qPrintable(QStringLiteral("%1 in %2 s").arg(fromFlooder.size()).arg(seconds)));
    QVERIFY(std::is_sorted(fromFlooder.begin(), fromFlooder.end()));
    QCOMPARE(log.count({ "user 2102", "sends more chat messages" }), 1);
    QCOMPARE(log.count({ "user 2101", "sends more" }), 0);
}

void TestServiceLimits::sendsBeyondTheBudgetsAreDropped_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size"); // points of a stroke, characters of a text
    QTest::addColumn<int>("relayed");
    QTest::addColumn<QString>("told"); // the budget the log names, if any
    QTest::addColumn<int>("unparsed"); // dropped before they were parsed
    // A stroke of 18,000 points is about 324 KB: three fit the bytes of a
    // burst, not its points. The longest strokes come two at once.
    QTest::newRow("three strokes of 18,000 points")
        << 321 << 3 << 18000 << 2 << "stroke points" << 0;
    QTest::newRow("two strokes of 20,000 points") << 321 << 2 << 20000 << 2 << "" << 0;
    QTest::newRow("four texts of 500,000 characters") << 385 << 4 << 500000 << 2 << "bytes" << 2;
    QTest::newRow("texts of 1,000 characters") << 385 << 50 << 1000 << 50 << "" << 0;
}

// With the service's own bursts, sent at once: the excess is dropped with
// one log line naming the budget (unparsed when the bytes run out), and the
// others' messages still pass.
void TestServiceLimits::sendsBeyondTheBudgetsAreDropped()
{
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(int, size);
    QFETCH(int, relayed);
    QFETCH(QString, told);
    QFETCH(int, unparsed);
    // The budgets' bursts, as the service has them; what they earn back
    // meanwhile is left out: under the sanitizers on a busy machine the
    // service takes seconds over each large message, and earns a stroke
    // back before the last arrives.
    ServiceSettings settings = testSettings();
    settings.strokePointsPerSecond = 1;
    settings.bytesPerSecond = 1;
    ClassroomService service(settings);
    QVERIFY(service.start());
    const RoomMember teacher = enterRoom(service, "2101");
    const RoomMember student = enterRoom(service, "2102");
    const ServiceLogLines log;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        if (type == 321) {
            teacher.send(321, false,
                { { "type", "pencil" }, { "whiteboardId", "wb" }, { "shapeId", id },
                    { "color", "#EC2629" }, { "thickness", 3 }, { "points", zigzag(size) } });
        } else {
            teacher.send(385, false, { { "content", id + QString(size, QLatin1Char('x')) } });
        }
    }
    // Large messages, checked and relayed, take seconds under the
    // sanitizers on a busy machine.
    QVERIFY(barrier(teacher, { &student }, 60000));
    QCOMPARE(student.socket->received(type).size(), relayed);
    QCOMPARE(log.count({ "user 2101", "sends more" }), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty())
        QCOMPARE(log.count({ "user 2101", "sends more", told }), 1);
    const QList<LoggedRequest> received = service.requestLog().entries();
    QCOMPARE(int(std::count_if(received.begin(), received.end(),
                 [&](const LoggedRequest& entry) {
                     return entry.userId == QLatin1String("2101") && entry.body.size() > size
                         && entry.messageType == 0;
                 })),
        unparsed);
    student.send(385, false, { { "content", "still heard" } });
    QVERIFY(barrier(student, { &teacher }, 60000));
    QCOMPARE(teacher.socket->received(385).last().value("data").toObject().value("content"),
        QJsonValue("still heard"));
}

// A member whose client reads slowly gets the honest student's line ahead
// of the flood that came before it: the flood waits in a queue of its own,
// and the room takes one message of each sender in turn. Only what the
// socket already holds (a window, and the system's buffers) goes first.
void TestServiceLimits::honestLineOvertakesAFloodersBacklog()
{
    ServiceSettings settings = testSettings();
    // The flood keeps within its sender's budget: this is about the order.
    settings.chatBurst = 1000;
    settings.bytesBurst = 1LL << 30;
    settings.maxQueuedBytesPerClient = 1LL << 30;
    settings.maxQueuedBytesPerSender = 1LL << 30;
    ClassroomService service(settings);
    QVERIFY(service.start());
    const RoomMember flooder = enterRoom(service, "2102");
    const RoomMember honest = enterRoom(service, "2103");
    const QString token = joinToken(service, "2101", "r10001", "pw10001");
    QTcpSocket slow;
    QVERIFY(openRaw(slow, QUrl(service.urls().classroomSocket())));
    // The system's buffer on the reader's side, fixed (not grown as it
    // reads); on the service's side it grows to at most 4 MB.
    slow.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 256 * 1024);
    QVERIFY(upgradeRaw(slow, classroomUrl(service, "2101", "r10001", token)));
    slow.setReadBufferSize(1024);

    // 25 MB, several times what the system's buffers hold.
    constexpr int kFlood = 400;
    const QString padding(64 * 1024, QLatin1Char('f'));
    for (int i = 0; i < kFlood; ++i)
        flooder.send(385, false, { { "content", QStringLiteral("flood %1 ").arg(i) + padding } });
    // An upper bound, not a measure: the sanitized service took past three
    // minutes to relay the flood on a machine at load 90.
    QVERIFY(barrier(flooder, { &honest }, 600000));
    honest.send(385, false, { { "content", "honest" } });
    QVERIFY(barrier(honest, {}));

    slow.setReadBufferSize(0);
    int floodBefore = -1;
    QList<int> flood;
    while (flood.size() < kFlood) {
        const QString text = readMessage(slow);
        QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("after %1 lines").arg(flood.size())));
        const QString content = QJsonDocument::fromJson(text.toUtf8())
                                    .object()
                                    .value("data")
                                    .toObject()
                                    .value("content")
                                    .toString();
        if (content == QLatin1String("honest"))
            floodBefore = flood.size();
        else if (content.startsWith(QLatin1String("flood ")))
            flood << content.section(QLatin1Char(' '), 1, 1).toInt();
    }
    QVERIFY2(floodBefore >= 0, "the honest line came after the whole flood");
    qInfo() << floodBefore << "lines of the flood came before the honest line";
    QVERIFY2(floodBefore < kFlood / 2,
        qPrintable(QStringLiteral("%1 lines of the flood came first").arg(floodBefore)));
    // The flood loses nothing and keeps its order.
    for (int i = 0; i < kFlood; ++i)
        QCOMPARE(flood.at(i), i);
}

// What is queued for a client goes out as the client reads, with nothing
// said after it: the queue does not wait for a next message (or the next
// keep-alive, put off here past the test) to move on.
void TestServiceLimits::burstReachesEveryReaderWhole()
{
    ServiceSettings settings = testSettings();
    settings.chatBurst = 1000;
    settings.bytesBurst = 1LL << 30;
    settings.keepAliveIntervalMs = 24 * 3600 * 1000;
    // On a thread of its own, as the service runs beside its clients, so
    // that its sockets write out while the readers read.
    QThread thread;
    QObject home;
    home.moveToThread(&thread);
    thread.start();
    std::unique_ptr<ClassroomService> service;
    const auto onServiceThread = [&home](const std::function<void()>& work) {
        QMetaObject::invokeMethod(&home, work, Qt::BlockingQueuedConnection);
    };
    onServiceThread([&] {
        service = std::make_unique<ClassroomService>(settings);
        service->start();
    });
    const auto stop = qScopeGuard([&] {
        onServiceThread([&] { service.reset(); });
        thread.quit();
        thread.wait();
    });
    const RoomMember sender = enterRoom(*service, "2102");
    const RoomMember reader = enterRoom(*service, "2103");
    QCOMPARE(sender.socket->socket().state(), QAbstractSocket::ConnectedState);
    QCOMPARE(reader.socket->socket().state(), QAbstractSocket::ConnectedState);
    // Within what the service queues for one reader of one sender, and each
    // message a frame that a starved machine still brings whole within the
    // five seconds Qt's socket waits for a frame's rest.
    constexpr int kBurst = 100;
    const QString padding(16 * 1024, QLatin1Char('b'));
    // The reader reads on this thread too: a frame it has begun must not
    // wait the five seconds after which Qt's socket gives it up, while a
    // starved machine takes that long over the whole burst.
    for (int i = 0; i < kBurst; ++i) {
        sender.send(385, false, { { "content", QStringLiteral("burst %1 ").arg(i) + padding } });
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(reader.socket->received(385).size(), kBurst, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(sender.socket->received(385).size(), kBurst, 60000);
}

void TestServiceLimits::strokesBeyondThePointCapAreRefused_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("relayed");
    QTest::newRow("a long stroke of a hand") << MessageSchema::kMaxStrokePoints << true;
    QTest::newRow("one point too many") << MessageSchema::kMaxStrokePoints + 1 << false;
}

// A stroke of more points than a hand draws is refused like any malformed
// message: nobody gets it, the board's history does not keep it.
void TestServiceLimits::strokesBeyondThePointCapAreRefused()
{
    QFETCH(int, points);
    QFETCH(bool, relayed);
    ClassroomService service(testSettings());
    QVERIFY(service.start());
    const RoomMember teacher = enterRoom(service, "2101");
    const RoomMember student = enterRoom(service, "2102");
    const ServiceLogLines log;
    teacher.send(321, false,
        { { "type", "pencil" }, { "whiteboardId", "wb" }, { "shapeId", "s" },
            { "color", "#EC2629" }, { "thickness", 3 }, { "points", zigzag(points) } });
    // The longest stroke, sent, checked, kept and relayed, takes about a
    // second under the sanitizers, and many times that on a machine busy
    // with other tests.
    QVERIFY(barrier(teacher, { &student }, 60000));
    QCOMPARE(student.socket->received(321).size(), relayed ? 1 : 0);
    const QJsonObject state = roomState(student);
    QCOMPARE(QJsonDocument(state).toJson().contains("\"pencil\""), relayed);
    QCOMPARE(log.count({ "user 2101", "\"points\"", "more than" }), relayed ? 0 : 1);
}

void TestServiceLimits::whiteboardHistoryKeepsTheRoomsNewestShapes()
{
    ServiceSettings settings;
    settings.maxWhiteboardBytes = 1500;
    ClassroomService service(settings);
    QVERIFY(service.start());
    const RoomMember teacher = enterRoom(service, "2101");
    for (int i = 0; i < 20; ++i) {
        teacher.send(321, false,
            { { "type", "line" }, { "whiteboardId", i % 2 ? "wb-b" : "wb-a" },
                { "shapeId", QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')) },
                { "startX", 1 }, { "startY", 2 }, { "endX", 3 }, { "endY", 4 } });
    }
    teacher.send(352, true, { { "whiteboardId", "" } });
    const QJsonArray boards
        = teacher.socket->take(352).value("data").toObject().value("whiteboards").toArray();
    QStringList kept;
    qint64 bytes = 0;
    for (const QJsonValue& board : boards) {
        for (const QJsonValue& shape : board.toObject().value("shapeList").toArray()) {
            kept.append(shape.toObject().value("shapeId").toString());
            bytes += compactSize(shape);
        }
    }
    kept.sort();
    QVERIFY2(bytes <= settings.maxWhiteboardBytes, qPrintable(QString::number(bytes)));
    QVERIFY(kept.size() > 2);
    QVERIFY(kept.size() < 20);
    // Whatever board they were on, the newest shapes are the ones kept.
    QStringList newest;
    for (int i = 20 - kept.size(); i < 20; ++i)
        newest.append(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')));
    QCOMPARE(kept, newest);
}

// Dropping a board's oldest shapes keeps what a joiner rewinds to right:
// the shapes still drawn stay drawn, the undone ones stay undone.
void TestServiceLimits::droppedShapesLeaveTheBoardsConsistent()
{
    const auto shape = [](const char* board, const char* id) {
        return QJsonObject { { "type", "line" }, { "whiteboardId", board }, { "shapeId", id } };
    };
    const qint64 oneShape = compactSize(shape("a", "a0"));
    WhiteboardHistory history(5 * oneShape);
    for (const char* id : { "a0", "a1", "a2", "a3", "a4" })
        QVERIFY(history.addShape(shape("a", id)));
    QCOMPARE(history.undo("a"), QStringLiteral("a4"));
    QCOMPARE(history.undo("a"), QStringLiteral("a3"));

    const auto boardA = [&history] {
        const QJsonObject board = history.toJson().at(0).toObject();
        QStringList ids;
        for (const QJsonValue& kept : board.value("shapeList").toArray())
            ids.append(kept.toObject().value("shapeId").toString());
        return qMakePair(ids, board.value("currentShapeId").toString());
    };
    history.addShape(shape("b", "b0"));
    QCOMPARE(boardA(), qMakePair(QStringList { "a1", "a2", "a3", "a4" }, QStringLiteral("a2")));
    history.addShape(shape("b", "b1"));
    QCOMPARE(boardA(), qMakePair(QStringList { "a2", "a3", "a4" }, QStringLiteral("a2")));
    history.addShape(shape("b", "b2"));
    QCOMPARE(boardA(), qMakePair(QStringList { "a3", "a4" }, WhiteboardHistory::kNothingDrawn));
    QCOMPARE(history.redo("a"), QStringLiteral("a3"));
}

// One member that never reads would otherwise make the service keep
// everything the room says for it.
void TestServiceLimits::clientThatDoesNotReadIsDropped()
{
    ServiceSettings settings;
    settings.maxQueuedBytesPerClient = 256 * 1024;
    // The teacher's padded messages are within its budget.
    settings.bytesBurst = 1LL << 30;
    ClassroomService service(settings);
    QVERIFY(service.start());
    const RoomMember teacher = enterRoom(service, "2101");
    const QString token = joinToken(service, "2102", "r10001", "pw10001");
    QTcpSocket silent;
    QVERIFY(openRaw(silent, QUrl(service.urls().classroomSocket())));
    // Small buffers on the reader's side, so that the service's queue grows
    // soon after the reader stops.
    silent.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    QVERIFY(upgradeRaw(silent, classroomUrl(service, "2102", "r10001", token)));
    silent.setReadBufferSize(1024);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("user 2102 .* unread.*dropping it"));
    // The teacher reads everything; only the silent member falls behind.
    const QString padding(200 * 1024, QLatin1Char('p'));
    for (int i = 0; i < 100 && teacher.socket->received(130).isEmpty(); ++i) {
        teacher.send(261, false, { { "cursorX", i }, { "cursorY", 0 }, { "padding", padding } });
        QVERIFY(!teacher.socket->take(261).isEmpty());
    }
    const QJsonObject logout = teacher.socket->take(130);
    QCOMPARE(logout.value("data").toObject().value("userId").toString(), QStringLiteral("2102"));
    QCOMPARE(
        logout.value("data").toObject().value("type").toString(), QStringLiteral("abnormalLogout"));
    // The room goes on for the others.
    QVERIFY(barrier(teacher, { &teacher }));
}

NVCLASS_TEST_MAIN_CORE(TestServiceLimits)
#include "tst_servicelimits.moc"
