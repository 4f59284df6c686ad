// The students of a lesson at scale, without their clients: the local
// classroom service on a thread of its own and N scripted students in lesson
// 10001 who chat, draw on the page on show, step away and back, and leave and
// come back. The room bench drives it over its standard streams:
//   out "service <http base>"        once the service listens
//   in  "go"                         the teacher is in: the students enter
//   out "sent <chat> <shapes> <status changes> <rejoins>"
//                                    after the given seconds, everybody back
//   in  end of input                 the students leave, the service stops
// With --presence-only the students neither chat nor draw: nothing the
// lesson keeps grows, so the teacher's memory must stay flat.

#include "BenchArguments.h"
#include "ClassroomService.h"
#include "Courseware.h"
#include "ItemTrace.h"
#include "RoomSocket.h"
#include "ServiceThread.h"
#include "data/ClassroomMessage.h"
#include "whiteboard/ShapeRecord.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebSocket>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

using nvclass::service::ServiceSettings;

namespace {

const QString kRoom = QStringLiteral("r10001");
constexpr int kFirstGuestId = 2105; // guest01 of school s1
constexpr int kChatMs = 3000;
constexpr int kShapeMs = 1000;
constexpr int kStatusMs = 20000;
constexpr int kRejoinMs = 60000;
constexpr int kAwayMs = 2000;
constexpr int kLeaveLimitMs = 10000;

struct Totals
{
    int chat = 0;
    int shapes = 0;
    int statusChanges = 0;
    int rejoins = 0;
    ItemTrace trace { ".sent" };
};

struct Room
{
    QString httpBase;
    QString socketUrl;
    QString whiteboardId;
    QNetworkAccessManager* manager = nullptr;
};

// One student: a socket of its own and timers for what it does. Every timer
// starts at a random phase so that the room does not act in lockstep, and
// keeps it: a coarse timer would be moved onto the next whole tenth or half
// second, where every student's timer of that period would meet.
class Student : public QObject
{
public:
    Student(int userId, const Room& room, Totals& totals, bool presenceOnly)
        : m_userId(QString::number(userId))
        , m_room(room)
        , m_totals(totals)
    {
        for (auto [timer, period, action] :
            { std::tuple { &m_chat, kChatMs, &Student::Chat },
                { &m_draw, kShapeMs, &Student::Draw }, { &m_status, kStatusMs, &Student::StepAway },
                { &m_rejoin, kRejoinMs, &Student::Rejoin } }) {
            if (presenceOnly && (timer == &m_chat || timer == &m_draw))
                continue;
            m_periods[timer] = period;
            timer->setTimerType(Qt::PreciseTimer);
            connect(timer, &QTimer::timeout, this, action);
            // The first round is a random part of the period, the rest whole.
            connect(timer, &QTimer::timeout, this, [timer, period] {
                if (timer->interval() != period)
                    timer->setInterval(period);
            });
        }
    }

    bool Enter()
    {
        m_socket = std::make_unique<QWebSocket>();
        const QString token
            = nvclass::bench::JoinToken(*m_room.manager, m_room.httpBase, m_userId, kRoom);
        if (!nvclass::bench::OpenClassroomSocket(
                *m_socket, m_room.socketUrl, m_userId, kRoom, token))
            return false;
        connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &Student::Read);
        Send(ClassroomMessage::ComposeWithoutData(MsgUserLogin, m_userId, kRoom));
        return true;
    }

    void Start()
    {
        for (auto [timer, period] : m_periods)
            timer->start(QRandomGenerator::global()->bounded(period));
    }

    void Stop()
    {
        for (QTimer* timer : { &m_chat, &m_draw, &m_status, &m_rejoin })
            timer->stop();
    }

    // The run is over: nothing more is sent, also by a rejoin under way.
    void End()
    {
        m_bEnded = true;
        Stop();
    }

    // The socket goes only once the room has handled the logout, and so
    // everything this student counted as sent before it. Closed at once, a
    // connection with messages still unread on the student's side is reset,
    // and the service, when it still had some to write to it, drops the
    // connection before it has read the student's last messages.
    void Leave()
    {
        QJsonObject data
            = ClassroomMessage::BaseData(kRoom, m_userId, ClassroomMessage::NowTimestamp());
        data.insert(QStringLiteral("userId"), m_userId);
        QEventLoop leaving;
        if (Send(ClassroomMessage::Compose(MsgUserLogout, m_userId, kRoom, data))) {
            m_pLeaving = &leaving;
            QTimer::singleShot(kLeaveLimitMs, &leaving, &QEventLoop::quit);
            leaving.exec();
            if (m_pLeaving)
                std::fprintf(stderr, "student %s: the room did not confirm its logout\n",
                    qPrintable(m_userId));
            m_pLeaving = nullptr;
        }
        m_socket->close();
    }

private:
    // Only what leaves on an open connection counts as sent, and nothing
    // after the logout: the room no longer takes it from that connection.
    bool Send(const QString& text)
    {
        return !m_pLeaving && m_socket->state() == QAbstractSocket::ConnectedState
            && m_socket->sendTextMessage(text) > 0;
    }

    void Chat()
    {
        QJsonObject data
            = ClassroomMessage::BaseData(kRoom, m_userId, ClassroomMessage::NowTimestamp());
        data.insert(QStringLiteral("content"),
            QStringLiteral("load %1 %2").arg(m_userId).arg(m_totals.chat));
        data.insert(QStringLiteral("destId"), kRoom);
        data.insert(QStringLiteral("operatorUserName"), m_userId);
        data.insert(QStringLiteral("type"), QStringLiteral("public"));
        data.insert(QStringLiteral("sourceId"), m_userId);
        if (Send(ClassroomMessage::Compose(MsgChat, m_userId, kRoom, data))) {
            ++m_totals.chat;
            m_totals.trace.Note(
                QStringLiteral("chat ") + data.value(QStringLiteral("content")).toString());
        }
    }

    void Read(const QString& text)
    {
        if (!m_bMayDraw && text.contains(QLatin1String("\"type\":193")))
            ReadGrant(text);
        if (m_pLeaving && text.contains(QLatin1String("\"type\":130")))
            ReadOwnLogout(text);
    }

    // The room takes shapes only from a holder of the whiteboard right,
    // which the teacher grants after the entry.
    void ReadGrant(const QString& text)
    {
        for (const QString& part : text.split(QStringLiteral("\r\n"))) {
            const QJsonObject data
                = ClassroomMessage::Parse(part).value(QStringLiteral("data")).toObject();
            if (data.value(QStringLiteral("userId")).toString() == m_userId
                && data.value(QStringLiteral("privilege")).toString()
                    == QLatin1String("whiteboard"))
                m_bMayDraw = data.value(QStringLiteral("enabled")).toBool();
        }
    }

    // The room relays a logout to its sender too, once it has handled it.
    void ReadOwnLogout(const QString& text)
    {
        for (const QString& part : text.split(QStringLiteral("\r\n"))) {
            const QJsonObject message = ClassroomMessage::Parse(part);
            if (message.value(QStringLiteral("type")).toInt() == MsgUserLogout
                && message.value(QStringLiteral("source")).toString() == m_userId) {
                m_pLeaving->quit();
                m_pLeaving = nullptr;
                return;
            }
        }
    }

    // A short free-hand stroke or a line, somewhere on the page.
    void Draw()
    {
        if (!m_bMayDraw)
            return;
        auto* random = QRandomGenerator::global();
        ShapeRecord shape;
        shape.whiteboardId = m_room.whiteboardId;
        shape.shapeId = QStringLiteral("load-%1-%2").arg(m_userId).arg(m_shapes++);
        shape.color = QStringLiteral("#EC2629");
        shape.thickness = 2;
        const QPoint origin(random->bounded(900), random->bounded(500));
        if (m_shapes % 2) {
            shape.kind = ShapeRecord::Kind::Line;
            shape.start = origin;
            shape.end = origin + QPoint(random->bounded(100), random->bounded(100));
        } else {
            shape.kind = ShapeRecord::Kind::Pencil;
            for (int i = 0; i < 30; ++i)
                shape.points << origin + QPoint(i * 3, int(20 * std::sin(i / 4.0)));
            shape.hasPoints = true;
        }
        QJsonObject data = shape.ToJson();
        data.insert(QStringLiteral("operatorId"), m_userId);
        data.insert(QStringLiteral("roomId"), kRoom);
        if (Send(ClassroomMessage::Compose(MsgShape, m_userId, kRoom, data))) {
            ++m_totals.shapes;
            m_totals.trace.Note(QStringLiteral("shape ") + shape.shapeId);
        }
    }

    // Steps away and comes back two seconds later.
    void StepAway()
    {
        SendStatus(1);
        QTimer::singleShot(kAwayMs, Qt::PreciseTimer, this, [this] { SendStatus(0); });
    }

    void SendStatus(int status)
    {
        QJsonObject data
            = ClassroomMessage::BaseData(kRoom, m_userId, ClassroomMessage::NowTimestamp());
        data.insert(QStringLiteral("userStatus"), status);
        if (Send(ClassroomMessage::Compose(MsgUserState, m_userId, m_userId, data))) {
            ++m_totals.statusChanges;
            m_totals.trace.Note(QStringLiteral("status %1 %2").arg(m_userId).arg(status));
        }
    }

    // The leave and the join wait in loops of their own, where the student's
    // timers would fire into a connection closing or not yet open: they
    // pause meanwhile, and stay off when the run ended meanwhile.
    void Rejoin()
    {
        Stop();
        Leave();
        m_totals.trace.Note(QStringLiteral("logout ") + m_userId);
        if (Enter()) {
            ++m_totals.rejoins;
            m_totals.trace.Note(QStringLiteral("login ") + m_userId);
        } else {
            std::fprintf(stderr, "student %s could not come back\n", qPrintable(m_userId));
        }
        if (!m_bEnded)
            Start();
    }

    QString m_userId;
    const Room& m_room;
    Totals& m_totals;
    bool m_bEnded = false;
    bool m_bMayDraw = false;
    QEventLoop* m_pLeaving = nullptr; // waits for the room's echo of the logout
    std::unique_ptr<QWebSocket> m_socket;
    QTimer m_chat, m_draw, m_status, m_rejoin;
    std::map<QTimer*, int> m_periods;
    int m_shapes = 0;
};

QString PageOnShow(const nvclass::service::ServiceUrls& urls)
{
    const QJsonObject list = nvclass::service::Courseware(kRoom, urls).pageList();
    const QString shown = list.value(QStringLiteral("presentationShare")).toString();
    for (const QJsonValue& page : list.value(QStringLiteral("presentations")).toArray()) {
        if (page[QStringLiteral("presentationId")].toString() == shown)
            return page[QStringLiteral("whiteboardId")].toString();
    }
    return QString();
}

} // namespace

int main(int argc, char** argv)
{
    BenchArguments arguments(argc, argv,
        "[--students N] [--seconds S] [--presence-only]   (40 students for 300 s by default)");
    const bool presenceOnly = arguments.TakeFlag("--presence-only");
    const QString studentsText = arguments.TakeOption("--students");
    const QString secondsText = arguments.TakeOption("--seconds");
    arguments.Finish();
    const int studentCount = studentsText.isEmpty() ? 40 : arguments.Counts(studentsText).value(0);
    const int runMs
        = (secondsText.isEmpty() ? 300 : arguments.Counts(secondsText).value(0)) * 1000;
    if (studentCount > 90)
        arguments.Refuse(QStringLiteral("1 to 90 students"));
    QCoreApplication app(argc, argv);

    nvclass::bench::ServiceThread service;
    ServiceSettings settings;
    settings.extraStudents = studentCount;
    if (const QString error = service.Start(settings); !error.isEmpty()) {
        std::fprintf(stderr, "service: %s\n", qPrintable(error));
        return 1;
    }

    QNetworkAccessManager manager;
    const Room room { service.Urls().httpBase(), service.Urls().classroomSocket(),
        PageOnShow(service.Urls()), &manager };
    Totals totals;
    std::vector<std::unique_ptr<Student>> everybody;
    for (int i = 0; i < studentCount; ++i)
        everybody.push_back(
            std::make_unique<Student>(kFirstGuestId + i, room, totals, presenceOnly));

    std::printf("service %s\n", qPrintable(room.httpBase));
    std::fflush(stdout);

    int failed = 0;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    bool started = false;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        const ssize_t read = ::read(STDIN_FILENO, line, sizeof line);
        if (read <= 0) {
            input.setEnabled(false);
            for (auto& student : everybody)
                student->Leave();
            QTimer::singleShot(500, &app, &QCoreApplication::quit);
            return;
        }
        if (started)
            return;
        started = true;
        for (auto& student : everybody) {
            if (!student->Enter())
                ++failed;
            student->Start();
        }
        QTimer::singleShot(runMs, [&] {
            for (auto& student : everybody)
                student->End();
            // A status change still under way ends within its two seconds.
            QTimer::singleShot(kAwayMs + 500, [&] {
                std::printf("sent %d %d %d %d\n", totals.chat, totals.shapes, totals.statusChanges,
                    totals.rejoins);
                std::fflush(stdout);
            });
        });
    });
    const int result = app.exec();
    everybody.clear();
    if (failed)
        std::fprintf(stderr, "%d students could not enter\n", failed);
    return failed ? 1 : result;
}
