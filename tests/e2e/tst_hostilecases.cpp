#include "ClientHarness.h"
#include "ClientWindow.h"
#include "HostilePictures.h"
#include "HostileWebServer.h"
#include "ResponsivenessProbe.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/Resources.h"
#include "data/ClassroomMessage.h"
#include "data/DataManager.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "ui/chatArea/ChatLine.h"
#include "ui/chatArea/ChatLineContent.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatWidget.h"
#include "whiteboard/surface/WhiteBoardWidget.h"
#include "whiteboard/WhiteboardModel.h"
#include "window/LeftArea.h"
#include "window/MainWindow.h"
#include "window/MiddleArea.h"
#include "window/RightArea.h"
#include "window/participants/UserItem.h"
#include "window/participants/UserList.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>


using nvclass::service::ClassroomService;
using nvclass::test::HostileWebServer;
using nvclass::test::ResponsivenessProbe;

namespace {

// Whatever one peer sends, the teacher's window keeps turning its event loop
// within 100 ms and its memory within 100 MiB of where it stood. The first
// is measured in the window thread's own CPU time between two turns: on a
// loaded two-core machine the wall clock also counts the turns of every
// other program (a whole suite beside it has made a bounded case stand
// still for over 5 s of wall time), the CPU time only the window's own
// work. Under the sanitizers that work runs several times slower and freed
// memory is held back in a quarantine of 256 MiB, so the bounds here are
// wider; they still catch what these cases did before they were bounded:
// windows busy for seconds to minutes and memory grown by gigabytes.
constexpr double kBusyBoundMs = 1000;
constexpr qint64 kMemoryBoundBytes = 512LL * 1024 * 1024;
// A whole case, on that machine, and a download that ends (either way).
constexpr int kCaseMs = 60000;

constexpr int kHostile = 2102; // student1, who writes its own messages
constexpr int kNamed = 2190; // a participant that only the hostile peer announces
const QString kRoom = QStringLiteral("r10001");
constexpr qint64 kPictureSide = 30000;
constexpr qint64 kStreamBytes = 1024LL * 1024 * 1024;
// What the client may take of a picture stream before it hangs up.
constexpr qint64 kStreamTakenBound = 64LL * 1024 * 1024;
// The hostile student's line after its strokes: the room relays a sender's
// messages in order, so the teacher has every stroke that passed by then.
const QString kStrokesDone = QStringLiteral("strokes done");
constexpr int kRightGrant = 10002; // the rights popup's "grant"
// How long the room takes to let one more of the longest strokes through
// once a sender's burst of points is spent: 20,000 points at 1,000 a second.
constexpr qint64 kStrokeRefillMs = 20000;

enum class Case
{
    BombPng,
    BombGif,
    Schemes,
    Stream,
    Flood,
    LongTexts,
    Strokes,
    StrokesAtTheLimit,
    HugeName,
};

// A black-and-white PNG of 30000 x 30000 pixels in about 110 KB: read
// whole, it is 3.6 GB of colour.
QByteArray BombPng()
{
    static const QByteArray png = [] {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("bomb.png"));
        if (!nvclass::test::WriteBombPng(path, QSize(kPictureSide, kPictureSide)))
            return QByteArray();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return png;
}

// A GIF whose screen is 30000 x 30000 pixels: one pixel drawn.
QByteArray BombGif()
{
    return nvclass::test::GifOnScreen(QSize(kPictureSide, kPictureSide));
}

QString Frame(int type, int source, const QJsonObject& data)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject { { QStringLiteral("type"), type },
                                               { QStringLiteral("source"), QString::number(source) },
                                               { QStringLiteral("dest"), kRoom },
                                               { QStringLiteral("data"), data } })
                                 .toJson(QJsonDocument::Compact));
}

QJsonObject Stamped(int source)
{
    return { { QStringLiteral("roomId"), kRoom }, { QStringLiteral("operatorId"), QString::number(source) },
        { QStringLiteral("sourceId"), QString::number(source) },
        { QStringLiteral("operatorUserName"), QStringLiteral("小明") },
        { QStringLiteral("timestamp"), QDateTime::currentMSecsSinceEpoch() } };
}

QString ChatText(const QString& text)
{
    QJsonObject data = Stamped(kHostile);
    data.insert(QStringLiteral("content"), text);
    return Frame(385, kHostile, data);
}

QString ChatPicture(const QString& id, const QString& address)
{
    QJsonObject data = Stamped(kHostile);
    data.insert(QStringLiteral("content"),
        QJsonObject { { QStringLiteral("imageId"), id }, { QStringLiteral("slideUrl"), address },
            { QStringLiteral("slideSize"), QStringLiteral("120x90") },
            { QStringLiteral("normalUrl"), address },
            { QStringLiteral("timestamp"), QDateTime::currentMSecsSinceEpoch() } });
    return Frame(386, kHostile, data);
}

QString Stroke(int source, const QString& shapeId, const QString& whiteboardId, int points)
{
    QJsonArray line;
    for (int i = 0; i < points; ++i)
        line.append(QJsonObject { { QStringLiteral("x"), 100 + i % 600 }, { QStringLiteral("y"), 100 + (i / 600) % 400 } });
    return Frame(321, source,
        { { QStringLiteral("color"), QStringLiteral("#EC2629") },
            { QStringLiteral("operatorId"), QString::number(source) },
            { QStringLiteral("points"), line }, { QStringLiteral("roomId"), kRoom },
            { QStringLiteral("shapeId"), shapeId }, { QStringLiteral("thickness"), 3 },
            { QStringLiteral("type"), QStringLiteral("pencil") },
            { QStringLiteral("whiteboardId"), whiteboardId } });
}

QString Login(int uid, const QString& name)
{
    return Frame(129, uid,
        { { QStringLiteral("userId"), QString::number(uid) }, { QStringLiteral("userName"), name },
            { QStringLiteral("role"), QStringLiteral("STUDENT") } });
}

// The local service on a thread of its own: what it does to relay a flood
// is no work of the window's thread, whose stalls are measured.
class ServiceThread
{
public:
    ~ServiceThread()
    {
        if (m_thread.isRunning()) {
            run([this] { m_service.reset(); });
            m_thread.quit();
            m_thread.wait();
        }
    }

    bool start()
    {
        m_thread.setObjectName(QStringLiteral("classroom service"));
        m_thread.start();
        m_context.moveToThread(&m_thread);
        bool started = false;
        run([this, &started] {
            m_service = std::make_unique<ClassroomService>();
            started = m_service->start();
        });
        return started;
    }

    ClassroomService& service() { return *m_service; }

    // Runs `work` on the service's thread and waits for it.
    void run(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    // Sends `frames` to `uid` from the service's thread, `perTick` of them
    // every 10 ms (all at once when 0); the counter counts them out.
    std::shared_ptr<std::atomic<int>> inject(int uid, const QStringList& frames, int perTick = 0)
    {
        const QString user = QString::number(uid);
        auto sent = std::make_shared<std::atomic<int>>(0);
        if (perTick == 0) {
            run([this, user, frames, sent] {
                for (const QString& frame : frames) {
                    m_service->injectToUser(user, frame);
                    ++*sent;
                }
            });
            return sent;
        }
        run([this, user, frames, perTick, sent] {
            auto* ticks = new QTimer(&m_context);
            ticks->setTimerType(Qt::PreciseTimer);
            QObject::connect(ticks, &QTimer::timeout, ticks, [this, ticks, user, frames, perTick, sent] {
                for (int i = 0; i < perTick && *sent < frames.size(); ++i)
                    m_service->injectToUser(user, frames.at((*sent)++));
                if (*sent == frames.size())
                    ticks->deleteLater();
            });
            ticks->start(10);
        });
        return sent;
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<ClassroomService> m_service; // lives on m_thread
};

} // namespace
Q_DECLARE_METATYPE(Case)

// One hostile student against a real teacher's window in a lesson on the
// local service, one case a row: pictures that decode to gigabytes,
// addresses of other kinds than the web's, an endless download, a chat
// flood, a burst of long texts, huge strokes and a huge name. While each
// plays, the window's thread keeps turning and its memory stays bounded,
// and what an honest student sends afterwards reaches the teacher and is
// shown. The cases run one after another in one lesson.
class TestHostileCases : public QObject
{
    Q_OBJECT

    ServiceThread m_service;
    HostileWebServer m_web;
    MemorySecretStore m_secrets;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ClientHarness> m_hostile;
    QElapsedTimer m_sending; // since the case's first message went out
    std::unique_ptr<ClientHarness> m_honest;
    QTemporaryDir m_private;
    QString m_secretPath;
    const QString m_secret = QStringLiteral("secret-%1").arg(QDateTime::currentMSecsSinceEpoch());
    int m_honestLines = 0;
    // The keys of the window's transfers that ended, as the window learnt it.
    QStringList m_transfersEnded;

    ChatLog& chatLog() { return *m_window->Right().Chat().m_chatLog; }
    int teacher() { return Nexus::GetDataManager()->m_dwUserId; }

    static bool LineReads(const ChatLinePtr& line, const QString& text)
    {
        for (int column = 0; line && column < line->columnCount(); ++column) {
            if (line->cellAt(column)->plainText().contains(text))
                return true;
        }
        return false;
    }

    // The honest student's chat line reached the teacher and is on screen.
    void honestLineIsShown()
    {
        const QString text = QStringLiteral("honest line %1").arg(++m_honestLines);
        emit m_honest->data().SendChatMsg(text);
        QTRY_VERIFY_WITH_TIMEOUT(LineReads(chatLog().lastLine(), text)
                && chatLog().visibleLines().contains(chatLog().lastLine()),
            kCaseMs);
        // What the log shows is painted while the probe watches.
        QVERIFY(!chatLog().viewport()->grab().isNull());
    }

    // The honest stroke is on the teacher's board and painted.
    void honestStrokeIsShown(const QString& whiteboardId)
    {
        m_service.inject(
            teacher(), { Stroke(m_honest->userId(), QStringLiteral("honest"), whiteboardId, 20) });
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const ShapeStack* stack = Nexus::GetWhiteboardModel()->GetUndoStack(whiteboardId, false);
                return stack && !stack->empty()
                    && stack->back()->GetShapeId() == QLatin1String("honest");
            }(),
            kCaseMs);
        QVERIFY(!m_window->Middle().WhiteBoard().grab().isNull());
    }

    // The client fetched the picture `key` and its transfer ended, either
    // way; the window has had the result handed to it.
    void waitForPicture(const QString& key, const QString& path)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_web.requests(path) > 0, kCaseMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_transfersEnded.contains(key), kCaseMs);
    }

    // Whether any file under the client's home, the secret itself aside
    // (the test's temporary folders lie in that home too), holds the secret.
    bool secretCopied() const
    {
        QDirIterator files(nvclass::test::TestHome(), QDir::Files | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.fileName() != m_secretPath && file.size() < 1024 * 1024
                && file.open(QIODevice::ReadOnly)
                && file.readAll().contains(m_secret.toUtf8()))
                return true;
        }
        return false;
    }

    QString board() { return Nexus::GetWhiteboardModel()->CurrentWhiteboardId(); }

    // Distinct shapes on the teacher's board whose ids begin with `prefix`.
    int shapesOnBoard(const QString& prefix)
    {
        const ShapeStack* stack = Nexus::GetWhiteboardModel()->GetUndoStack(board(), false);
        QSet<QString> ids;
        for (size_t i = 0; stack && i < stack->size(); ++i) {
            if ((*stack)[i]->GetShapeId().startsWith(prefix))
                ids.insert((*stack)[i]->GetShapeId());
        }
        return ids.size();
    }

    // The teacher grants the hostile student the board, as from the rights
    // popup.
    void grantHostileTheBoard()
    {
        emit Nexus::GetDataManager()->LocalUsrPermChange(
            MsgRightChange, kRightGrant, PermissionWhiteboard, kHostile);
        QTRY_VERIFY_WITH_TIMEOUT(m_hostile->data().Permission() & PermissionWhiteboard, kCaseMs);
    }

    // The hostile student sends `frames` itself, through the room and so
    // within what the room lets one participant send.
    std::shared_ptr<std::atomic<int>> sendThroughTheRoom(const QStringList& frames)
    {
        auto sent = std::make_shared<std::atomic<int>>(0);
        m_hostile->onDataThread([this, frames, sent] {
            for (const QString& frame : frames) {
                m_hostile->data().Channel()->onTextMessageSend(frame);
                ++*sent;
            }
        });
        return sent;
    }

    QStringList framesOf(Case which, int* perTick);
    void settle(Case which);

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/hostilecases.ini"));
        SecretStore::SetInstance(&m_secrets);
        m_web.serve(QStringLiteral("/bomb.png"), BombPng());
        m_web.serve(QStringLiteral("/bomb.gif"), BombGif(), "image/gif");
        m_web.serveZeros(QStringLiteral("/stream.png"), kStreamBytes);
        QVERIFY(m_web.start());
        m_secretPath = m_private.filePath(QStringLiteral("secret.png"));
        QFile secret(m_secretPath);
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write(m_secret.toUtf8());
        secret.close();
        QVERIFY(m_service.start());
        m_window = nvclass::test::TeachersLesson(m_service.service().urls().httpBase());
        QVERIFY(m_window);
        // Queued after the window's own handling of the same results.
        const auto ended = [this](int, const QString& key) { m_transfersEnded << key; };
        connect(Nexus::GetDownldManager(), &DownldManager::FileReady, this, ended,
            Qt::QueuedConnection);
        connect(Nexus::GetDownldManager(), &DownldManager::FileFailed, this, ended,
            Qt::QueuedConnection);
        m_hostile = ClientHarness::Joined(m_service.service(), "student1");
        m_honest = ClientHarness::Joined(m_service.service(), "student2");
        QTRY_VERIFY_WITH_TIMEOUT(m_window->Left().Participants().Row(m_honest->userId()), kCaseMs);
        honestLineIsShown();
    }

    void cleanupTestCase()
    {
        m_hostile.reset();
        m_honest.reset();
        m_window.reset();
    }

    void oneHostilePeer_data()
    {
        QTest::addColumn<Case>("which");
        QTest::newRow("a PNG of 30000 x 30000 pixels in 110 KB") << Case::BombPng;
        QTest::newRow("a GIF with a 30000 x 30000 screen") << Case::BombGif;
        QTest::newRow("file, data, ftp and bare-path addresses") << Case::Schemes;
        QTest::newRow("a picture address that streams 1 GiB") << Case::Stream;
        QTest::newRow("a chat flood at 10,000 a second") << Case::Flood;
        QTest::newRow("2,000 texts of 10 KiB without spaces") << Case::LongTexts;
        QTest::newRow("20 strokes of 50,000 points") << Case::Strokes;
        QTest::newRow("100 strokes of 20,000 points through the room") << Case::StrokesAtTheLimit;
        QTest::newRow("a name of 100,000 characters") << Case::HugeName;
    }

    void oneHostilePeer()
    {
        QFETCH(Case, which);
        int perTick = 0;
        const QStringList frames = framesOf(which, &perTick);
        ResponsivenessProbe probe;
        probe.start();
        if (which == Case::StrokesAtTheLimit)
            grantHostileTheBoard();
        if (QTest::currentTestFailed())
            return;
        m_sending.start();
        const auto sent = which == Case::StrokesAtTheLimit
            ? sendThroughTheRoom(frames)
            : m_service.inject(teacher(), frames, perTick);
        QTRY_COMPARE_WITH_TIMEOUT(sent->load(), frames.size(), kCaseMs);
        settle(which);
        if (!QTest::currentTestFailed())
            honestLineIsShown();
        probe.stop();
        if (QTest::currentTestFailed())
            return;
        if (which == Case::Schemes)
            QVERIFY2(!secretCopied(), "a file named by a peer was copied into the client's folders");
        qInfo() << "the window worked" << probe.longestBusyMs() << "ms and stood still"
                << probe.longestStallMs() << "ms at the longest";
        QVERIFY2(probe.longestBusyMs() < kBusyBoundMs,
            qPrintable(QStringLiteral("the window worked %1 ms without turning (it stood still "
                                      "for %2 ms)")
                           .arg(probe.longestBusyMs())
                           .arg(probe.longestStallMs())));
        QVERIFY2(probe.memoryGrowthBytes() < kMemoryBoundBytes,
            qPrintable(QStringLiteral("memory grew by %1 MiB")
                           .arg(probe.memoryGrowthBytes() / (1024 * 1024))));
    }
};

// The case's messages from the hostile student, made before the case
// plays: `perTick` of them go out every 10 ms, or all at once when 0.
QStringList TestHostileCases::framesOf(Case which, int* perTick)
{
    QStringList frames;
    *perTick = 0;
    switch (which) {
    case Case::BombPng:
        frames << ChatPicture(QStringLiteral("bombpng"), m_web.url(QStringLiteral("/bomb.png")));
        break;
    case Case::BombGif:
        frames << ChatPicture(QStringLiteral("bombgif"), m_web.url(QStringLiteral("/bomb.gif")));
        break;
    case Case::Schemes: {
        const QStringList addresses { QUrl::fromLocalFile(m_secretPath).toString(), m_secretPath,
            QStringLiteral("data:image/png;base64,") + QString::fromLatin1(BombPng().toBase64()),
            QStringLiteral("ftp://127.0.0.1:1/secret.png"), QStringLiteral("/proc/self/environ") };
        for (int i = 0; i < addresses.size(); ++i)
            frames << ChatPicture(QStringLiteral("scheme%1").arg(i), addresses.at(i));
        break;
    }
    case Case::Stream:
        frames << ChatPicture(QStringLiteral("stream"), m_web.url(QStringLiteral("/stream.png")));
        break;
    case Case::Flood:
        // Two seconds of a flood at 10,000 a second: a window that lays out
        // each row as it comes stands still for seconds already.
        for (int i = 0; i < 20000; ++i)
            frames << ChatText(QStringLiteral("flood %1").arg(i));
        *perTick = 100;
        break;
    case Case::LongTexts:
        for (int i = 0; i < 2000; ++i)
            frames << ChatText(QString(10 * 1024, QChar('a' + i % 26)));
        break;
    case Case::Strokes:
        for (int i = 0; i < 20; ++i)
            frames << Stroke(kHostile, QStringLiteral("huge%1").arg(i), board(), 50000);
        break;
    case Case::StrokesAtTheLimit:
        // The longest strokes the room takes, at once: it relays what the
        // sender's budget holds and drops the rest.
        for (int i = 0; i < 100; ++i)
            frames << Stroke(kHostile, QStringLiteral("limit%1").arg(i), board(), 20000);
        frames << ChatText(kStrokesDone);
        break;
    case Case::HugeName:
        frames << Login(kNamed, QString(100000, QChar(0x6B27)));
        break;
    }
    return frames;
}

// Waits until the client is done with what the case named (a download
// ended, a stroke painted, a row made), checking what it did with it.
void TestHostileCases::settle(Case which)
{
    switch (which) {
    case Case::BombPng:
        waitForPicture(QStringLiteral("bombpng"), QStringLiteral("/bomb.png"));
        break;
    case Case::BombGif:
        waitForPicture(QStringLiteral("bombgif"), QStringLiteral("/bomb.gif"));
        break;
    case Case::Stream: {
        const QString path = QStringLiteral("/stream.png");
        waitForPicture(QStringLiteral("stream"), path);
        QVERIFY2(m_web.bytesSent(path) < kStreamTakenBound,
            qPrintable(QStringLiteral("the client took %1 MiB")
                           .arg(m_web.bytesSent(path) / (1024 * 1024))));
        break;
    }
    case Case::Strokes:
        honestStrokeIsShown(board());
        break;
    case Case::StrokesAtTheLimit: {
        QTRY_VERIFY_WITH_TIMEOUT(LineReads(chatLog().lastLine(), kStrokesDone), kCaseMs);
        // Two at once, and one more for each 20 s the room has taken over
        // them so far.
        const int held = shapesOnBoard(QStringLiteral("limit"));
        const qint64 refilled = m_sending.elapsed() / kStrokeRefillMs;
        QVERIFY2(held >= 2 && held <= 2 + refilled,
            qPrintable(QStringLiteral("%1 strokes in %2 ms").arg(held).arg(m_sending.elapsed())));
        honestStrokeIsShown(board());
        break;
    }
    case Case::HugeName: {
        QTRY_VERIFY_WITH_TIMEOUT(m_window->Left().Participants().Row(kNamed), kCaseMs);
        UserItem* row = m_window->Left().Participants().Row(kNamed);
        QTRY_VERIFY_WITH_TIMEOUT(row->NameLabel()->text().endsWith(QChar(0x2026)), kCaseMs);
        QVERIFY(row->NameLabel()->geometry().right() < row->width());
        break;
    }
    case Case::Schemes:
    case Case::Flood:
    case Case::LongTexts:
        break;
    }
}

NVCLASS_TEST_MAIN(TestHostileCases)
#include "tst_hostilecases.moc"
