// The lesson rooms the service makes on the media server: made again when
// the server comes back after going away, soon after its return however
// long it was away, and a server that refuses the service is tried less and
// less often, with one line saying what to fix.

#include "ClassroomService.h"
#include "MediaRooms.h"
#include "SeedData.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

using namespace nvclass::service;

namespace {

constexpr int kWaitMs = 10000;

// The service's lines about the media server, from the moment it is made.
class MediaLines
{
public:
    MediaLines()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        s_previous = qInstallMessageHandler(&Handle);
    }
    ~MediaLines() { qInstallMessageHandler(s_previous); }

    static int Count(const QString& text)
    {
        QMutexLocker lock(&s_mutex);
        int lines = 0;
        for (const QString& line : qAsConst(s_lines))
            lines += line.contains(text);
        return lines;
    }
    static QStringList All()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (QLatin1String(context.category) == QLatin1String("nvclass.service.media")) {
            QMutexLocker lock(&s_mutex);
            s_lines << message;
        }
        s_previous(type, context, message);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// A media server as the service speaks to it: it makes the rooms asked
// for, refuses every request as a server with another secret does, or is
// away (every connection ends at once); it notes when each connection came
// and every room made.
class FakeMediaServer : public QObject
{
public:
    enum class Mode
    {
        Serving,
        Refusing,
        Away,
    };

    explicit FakeMediaServer(Mode mode)
        : m_mode(mode)
    {
        m_clock.start();
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QWebSocketServer::newConnection, this, &FakeMediaServer::Accept);
    }

    QString Url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Ends every connection; new ones are served as `mode` says.
    void SetMode(Mode mode)
    {
        m_mode = mode;
        for (QWebSocket* client : m_server.findChildren<QWebSocket*>())
            client->abort();
    }

    QList<qint64> connections; // ms since the server was made
    QStringList rooms;

private:
    void Accept()
    {
        while (QWebSocket* client = m_server.nextPendingConnection()) {
            client->setParent(&m_server);
            connections.append(m_clock.elapsed());
            if (m_mode == Mode::Away) {
                client->abort();
                continue;
            }
            connect(client, &QWebSocket::textMessageReceived, this,
                [this, client](const QString& text) { Answer(client, text); });
        }
    }

    void Answer(QWebSocket* client, const QString& text)
    {
        const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
        QJsonObject reply { { "transaction", request.value("transaction") } };
        const QString kind = request.value("janus").toString();
        if (m_mode == Mode::Refusing) {
            reply.insert("janus", "error");
            reply.insert("error",
                QJsonObject { { "code", 403 },
                    { "reason", "Unauthorized request (wrong or missing secret/token)" } });
        } else if (kind == QLatin1String("message")) {
            const QString room = request.value("body").toObject().value("room").toString();
            rooms.append(room);
            reply.insert("janus", "success");
            reply.insert("plugindata",
                QJsonObject { { "plugin", "janus.plugin.videoroom" },
                    { "data", QJsonObject { { "videoroom", "created" }, { "room", room } } } });
        } else {
            reply.insert("janus", "success");
            reply.insert("data", QJsonObject { { "id", kind == QLatin1String("create") ? 11 : 22 } });
        }
        client->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson()));
    }

    QWebSocketServer m_server { QStringLiteral("media"), QWebSocketServer::NonSecureMode };
    QElapsedTimer m_clock;
    Mode m_mode;
};

} // namespace

class TestMediaRooms : public QObject
{
    Q_OBJECT

private slots:
    void theRoomsAreMadeAgainWhenTheServerComesBack();
    void aServerAwayLongHasItsRoomsSoonAfterItReturns();
    void aRefusingServerIsToldOnceAndTriedLessOften();

private:
    std::unique_ptr<ClassroomService> Start(const FakeMediaServer& server, int firstRetryMs,
        int maxRetryMs)
    {
        ServiceSettings settings;
        settings.mediaServerUrl = server.Url();
        settings.mediaServerSecret = QStringLiteral("secret");
        settings.mediaServerAdminKey = QStringLiteral("admin");
        settings.mediaRetryMs = firstRetryMs;
        settings.mediaRetryMaxMs = maxRetryMs;
        auto service = std::make_unique<ClassroomService>(settings);
        return service->start() ? std::move(service) : nullptr;
    }
};

// A server that restarts has lost its rooms: the service notices it going,
// tries again while it is away and makes every room again once it is back,
// saying once that it went.
void TestMediaRooms::theRoomsAreMadeAgainWhenTheServerComesBack()
{
    MediaLines lines;
    FakeMediaServer server(FakeMediaServer::Mode::Serving);
    auto service = Start(server, 50, 200);
    QVERIFY(service);
    QSignalSpy made(service->mediaRooms(), &MediaRooms::roomsReady);
    QVERIFY(made.wait(kWaitMs));
    QStringList every;
    for (const Lesson& lesson : service->seed().lessons())
        every.append(lesson.roomNo);
    QCOMPARE(server.rooms, every);

    server.SetMode(FakeMediaServer::Mode::Away);
    QTRY_VERIFY_WITH_TIMEOUT(!service->mediaRooms()->ready(), kWaitMs);
    const int before = server.connections.size();
    QTRY_VERIFY_WITH_TIMEOUT(server.connections.size() >= before + 3, kWaitMs);
    server.SetMode(FakeMediaServer::Mode::Serving);
    QVERIFY(made.wait(kWaitMs));
    QVERIFY(service->mediaRooms()->ready());
    QCOMPARE(server.rooms, every + every);
    QCOMPARE(MediaLines::Count(QStringLiteral("went away")), 1);
    QCOMPARE(MediaLines::All().size(), 3); // made, went away, made again
}

// Clients wait for the rooms to join them, so a long outage must not leave
// the service in a long pause when the server returns: the pause stays the
// first one however often the server could not be reached (a pause doubled
// each time would be 1.6 s after the sixth attempt here).
void TestMediaRooms::aServerAwayLongHasItsRoomsSoonAfterItReturns()
{
    MediaLines lines;
    FakeMediaServer server(FakeMediaServer::Mode::Away);
    auto service = Start(server, 50, 3200);
    QVERIFY(service);
    QTRY_VERIFY_WITH_TIMEOUT(server.connections.size() >= 6, kWaitMs);
    server.SetMode(FakeMediaServer::Mode::Serving);
    const int before = server.connections.size();
    QElapsedTimer back;
    back.start();
    QTRY_VERIFY_WITH_TIMEOUT(server.connections.size() > before, kWaitMs);
    QVERIFY2(back.elapsed() < 800, qPrintable(QString::number(back.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(service->mediaRooms()->ready(), kWaitMs);
    QCOMPARE(MediaLines::Count(QStringLiteral("cannot be reached")), 1);
}

// A server started with another secret refuses the service's token: the
// service says once what to fix, and the pauses between its attempts
// double up to the ceiling.
void TestMediaRooms::aRefusingServerIsToldOnceAndTriedLessOften()
{
    MediaLines lines;
    FakeMediaServer server(FakeMediaServer::Mode::Refusing);
    auto service = Start(server, 50, 800);
    QVERIFY(service);
    // 50, 100, 200, 400, 800 and 800 ms apart.
    QTRY_VERIFY_WITH_TIMEOUT(server.connections.size() >= 7, kWaitMs);
    // (Qt's timers of this length may fire up to 5 % early.)
    const QList<qint64> at = server.connections;
    QString times;
    for (qint64 ms : at)
        times += QString::number(ms) + QLatin1Char(' ');
    QVERIFY2(at.at(1) - at.at(0) < 400, qPrintable(times));
    QVERIFY2(at.at(5) - at.at(4) >= 750, qPrintable(times));
    QVERIFY2(at.at(6) - at.at(5) >= 750, qPrintable(times));
    QCOMPARE(MediaLines::Count(QStringLiteral("NVCLASS_JANUS_SECRET")), 1);
    QCOMPARE(MediaLines::All().size(), 1);
    QVERIFY(!service->mediaRooms()->ready());
}

NVCLASS_TEST_MAIN_CORE(TestMediaRooms)
#include "tst_mediarooms.moc"
