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
#include "ui/chatArea/ChatText.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/Image.h"
#include "whiteboard/WhiteboardModel.h"
#include "whiteboard/surface/WhiteBoardWidget.h"
#include "window/LeftArea.h"
#include "window/MainWindow.h"
#include "window/MiddleArea.h"
#include "window/RightArea.h"
#include "window/participants/UserItem.h"
#include "window/participants/UserList.h"

#include <QBuffer>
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
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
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
// is measured in the window thread's own CPU time in user mode between two
// turns: on a loaded two-core machine the wall clock also counts the turns
// of every other program (a whole suite beside it has made a bounded case
// stand still for over 5 s of wall time), and the system time what the
// kernel does meanwhile (at load 140, a turn of 100 ms in user mode took
// 560 ms of CPU), the user time only the window's own work.
// Under the sanitizers that work runs several times slower and freed
// memory is held back in a quarantine of 256 MiB, so the bounds here are
// wider; they still catch what these cases did before they were bounded:
// windows busy for seconds to minutes and memory grown by gigabytes.
constexpr double kBusyBoundMs = 1000;
constexpr qint64 kMemoryBoundBytes = 512LL * 1024 * 1024;
// A whole case, on that machine, and a download that ends (either way):
// an upper bound that a passing case does not spend. Twenty strokes of
// 50,000 points took 106 s to be laid on under the sanitizers beside two
// suites.
constexpr int kCaseMs = 240000;

constexpr int kHostile = 2102; // student1, who writes its own messages
constexpr int kNamed = 2190; // a participant that only the hostile peer announces
const QString kRoom = QStringLiteral("r10001");
constexpr qint64 kPictureSide = 30000;
constexpr qint64 kStreamBytes = 1024LL * 1024 * 1024;
// What the client may take of a picture stream before it hangs up.
constexpr qint64 kStreamTakenBound = 64LL * 1024 * 1024;
// The hostile student's line after what it sent in a case: a sender's
// messages reach the teacher in order, so the teacher has every one that
// passed by then. Another sender's line may pass a backlog on its way, so
// an honest line comes last only once this one is in.
const QString kFloodDone = QStringLiteral("flood done");
constexpr int kRightGrant = 10002; // the rights popup's "grant"
// How long the room takes to let one more of the longest strokes through
// once a sender's burst of points is spent: 20,000 points at 1,000 a second.
constexpr qint64 kStrokeRefillMs = 20000;
// ... of a stream without a length: a thumbnail's cap (5 MiB) and the
// buffers on the way (the client's read buffer, both kernels' socket
// buffers, the server's own).
constexpr qint64 kEndlessTakenBound = 20LL * 1024 * 1024;
// Trickling pictures: as many as the download places, each a megabyte at a
// kilobyte every 100 ms, which would hold them for minutes.
constexpr int kTrickles = 4;
const QByteArray kTrickleBody(1024 * 1024, 'x');
// Pictures of 40 megapixels (8000 x 5000, the most the client decodes), as
// many as the service relays at once.
constexpr int kLargePictures = 50;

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
    MarkupName,
    LookAlikeNames,
    NewlineName,
    BidiChat,
    TeacherNamed,
    Endless,
    TrickleBesideHonest,
    LyingLength,
    LargePictures,
};

// Participants that only the hostile peer announces, one a case.
constexpr int kMarkupNamed = 2191;
constexpr int kZeroWidthNamed = 2192;
constexpr int kOverrideNamed = 2193;
constexpr int kNewlineNamed = 2194;
constexpr int kTeacherNamed = 2195;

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

// A small, honest picture.
QByteArray SmallPng()
{
    static const QByteArray png = [] {
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return buffer.data();
    }();
    return png;
}

// A PNG of 8000 x 5000 pixels (40 MP), black: a few kilobytes.
QByteArray LargePng()
{
    static const QByteArray png = [] {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("large.png"));
        if (!nvclass::test::WriteBombPng(path, QSize(8000, 5000)))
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

QString ChatFrom(int source, const QString& name, const QString& text)
{
    QJsonObject data = Stamped(source);
    data.insert(QStringLiteral("operatorUserName"), name);
    data.insert(QStringLiteral("content"), text);
    return Frame(385, source, data);
}

QString ChatTextFrame(const QString& text)
{
    return ChatFrom(kHostile, QStringLiteral("小明"), text);
}

// The full-size address is the thumbnail's unless given.
QString ChatPicture(const QString& id, const QString& address, const QString& normal = QString())
{
    QJsonObject data = Stamped(kHostile);
    data.insert(QStringLiteral("content"),
        QJsonObject { { QStringLiteral("imageId"), id }, { QStringLiteral("slideUrl"), address },
            { QStringLiteral("slideSize"), QStringLiteral("120x90") },
            { QStringLiteral("normalUrl"), normal.isEmpty() ? address : normal },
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
// addresses of other kinds than the web's, an endless download (declared,
// and without a length), a chat flood, a burst of long texts, huge strokes,
// a huge name, trickling pictures before an honest one, a picture cut
// short by its length, and fifty pictures of 40 megapixels. While each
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

    // The participant's row shows `expected` (or as much of it as the row
    // holds) as plain text: drawn as wide as the text, not as markup.
    void nameIsShownAsWritten(int uid, const QString& expected)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_window->Left().Participants().Row(uid), kCaseMs);
        QLabel* label = m_window->Left().Participants().Row(uid)->NameLabel();
        const QString shown = label->text();
        QVERIFY2(shown == expected
                || (shown.endsWith(QChar(0x2026)) && expected.startsWith(shown.chopped(1))),
            qPrintable(shown));
        QImage ink(label->size(), QImage::Format_RGB32);
        ink.fill(Qt::white);
        label->render(&ink, QPoint(), QRegion(), QWidget::DrawChildren);
        int left = ink.width();
        int right = -1;
        for (int y = 0; y < ink.height(); ++y) {
            for (int x = 0; x < ink.width(); ++x) {
                if (qGray(ink.pixel(x, y)) < 160) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        const int width = label->fontMetrics().horizontalAdvance(shown);
        QVERIFY2(right - left + 1 >= width - 4,
            qPrintable(QStringLiteral("%1 drawn %2 wide of %3")
                           .arg(shown)
                           .arg(right - left + 1)
                           .arg(width)));
    }

    // The chat line that reads `text` stands under a sender line of `name`,
    // one line high and on the side of the others' lines.
    void senderLineReads(const QString& text, const QString& name)
    {
        const auto find = [this](const QString& what) {
            const std::vector<ChatLinePtr> lines = chatLog().linesCopy();
            for (int i = int(lines.size()) - 1; i > 0; --i) {
                if (LineReads(lines[std::size_t(i)], what))
                    return std::make_pair(lines[std::size_t(i - 1)], lines[std::size_t(i)]);
            }
            return std::make_pair(ChatLinePtr(), ChatLinePtr());
        };
        // Both laid out: the log lays a line out in a later turn than it takes it in.
        const auto laidOut = [&find](const QString& what) {
            const ChatLinePtr sender = find(what).first;
            return sender && sender->cellAt(0)->boundingRect().height() > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(laidOut(text) && laidOut(QStringLiteral("honest line")), kCaseMs);
        const ChatLinePtr sender = find(text).first;
        const ChatLinePtr honest = find(QStringLiteral("honest line")).first;
        QCOMPARE(sender->cellAt(0)->plainText(), name);
        QCOMPARE(
            sender->cellAt(0)->boundingRect().height(), honest->cellAt(0)->boundingRect().height());
        QCOMPARE(sender->cellAt(0)->pos().x(), honest->cellAt(0)->pos().x());
    }

    // The chat text whose last line is `word` shows that line left to
    // right, whatever the lines before it opened.
    void secondLineReadsLeftToRight(const QString& word)
    {
        QTRY_VERIFY_WITH_TIMEOUT(LineReads(chatLog().lastLine(), word), kCaseMs);
        auto* body = qobject_cast<ChatText*>(chatLog().lastLine()->cellAt(0));
        QVERIFY(body);
        QTRY_VERIFY_WITH_TIMEOUT(body->hasDocument(), kCaseMs);
        const QTextBlock block = body->document()->firstBlock();
        const int at = block.text().indexOf(word);
        QVERIFY(at > 0);
        const QTextLine line = block.layout()->lineForTextPosition(at);
        for (int i = 0; i + 1 < word.size(); ++i)
            QVERIFY2(line.cursorToX(at + i) < line.cursorToX(at + i + 1),
                qPrintable(QStringLiteral("%1 drawn right to left").arg(word)));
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

    // The picture cell of the row of picture `id`, if shown.
    const Image* pictureCell(const QString& id)
    {
        ChatLog& log = chatLog();
        for (int row = 0; row < log.lineCount(); ++row) {
            const ChatLinePtr line = log.lineAt(row);
            for (int column = 0; line && column < line->columnCount(); ++column) {
                const auto* image = dynamic_cast<const Image*>(line->cellAt(column));
                if (image && image->imageId() == id)
                    return image;
            }
        }
        return nullptr;
    }

    // The picture's thumbnail is shown, read no larger than its row.
    static bool thumbnailShown(const Image* image)
    {
        const QSize row = QSize(120, 90) * qApp->devicePixelRatio();
        return image && !image->isBroken() && !image->pictureSize().isEmpty()
            && image->pictureSize().width() <= row.width()
            && image->pictureSize().height() <= row.height()
            && image->slidePath() == image->thumbnailPath();
    }

    bool pictureShown(const QString& id) { return thumbnailShown(pictureCell(id)); }

    // How many of the pictures whose ids start with `prefix` are shown, in
    // one look at the log: the probe counts the test's own looks as the
    // window's work, and a look per picture over a log that a flood has
    // filled would be most of it.
    int picturesShown(const QString& prefix)
    {
        ChatLog& log = chatLog();
        int shown = 0;
        for (int row = 0; row < log.lineCount(); ++row) {
            const ChatLinePtr line = log.lineAt(row);
            for (int column = 0; line && column < line->columnCount(); ++column) {
                const auto* image = dynamic_cast<const Image*>(line->cellAt(column));
                shown += image && image->imageId().startsWith(prefix) && thumbnailShown(image);
            }
        }
        return shown;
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
        m_web.serveEndless(QStringLiteral("/endless.png"));
        for (int i = 0; i < kTrickles; ++i)
            m_web.serveTrickle(QStringLiteral("/trickle%1.png").arg(i), kTrickleBody, 1024, 100);
        m_web.serve(QStringLiteral("/honest.png"), SmallPng());
        m_web.serveCutShort(QStringLiteral("/lying.png"), SmallPng(), SmallPng().size() / 2);
        m_web.serve(QStringLiteral("/lying-normal.png"), SmallPng());
        for (int i = 0; i < kLargePictures; ++i)
            m_web.serve(QStringLiteral("/large%1.png").arg(i), LargePng());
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
        QTest::newRow("10 strokes of 20,000 points through the room") << Case::StrokesAtTheLimit;
        QTest::newRow("a name of 100,000 characters") << Case::HugeName;
        QTest::newRow("a name in markup") << Case::MarkupName;
        QTest::newRow("names made alike with zero-width and direction characters")
            << Case::LookAlikeNames;
        QTest::newRow("a line break in a name") << Case::NewlineName;
        QTest::newRow("a direction override in a chat text") << Case::BidiChat;
        QTest::newRow("a student named like the teacher") << Case::TeacherNamed;
        QTest::newRow("a picture address without a length or an end") << Case::Endless;
        QTest::newRow("four trickling pictures before an honest one") << Case::TrickleBesideHonest;
        QTest::newRow("a picture cut short by its length") << Case::LyingLength;
        QTest::newRow("50 pictures of 40 megapixels at once") << Case::LargePictures;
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
                << probe.longestStallMs() << "ms at the longest; memory rose by"
                << probe.memoryGrowthBytes() / (1024 * 1024) << "MiB at the most";
        QVERIFY2(probe.longestBusyMs() < kBusyBoundMs,
            qPrintable(QStringLiteral("the window worked %1 ms in user mode without turning (it stood still "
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
        frames << ChatTextFrame(kFloodDone);
        break;
    }
    case Case::Stream:
        frames << ChatPicture(QStringLiteral("stream"), m_web.url(QStringLiteral("/stream.png")));
        break;
    case Case::Flood:
        // Two seconds of a flood at 10,000 a second: a window that lays out
        // each row as it comes stands still for seconds already.
        for (int i = 0; i < 20000; ++i)
            frames << ChatTextFrame(QStringLiteral("flood %1").arg(i));
        frames << ChatTextFrame(kFloodDone);
        *perTick = 100;
        break;
    case Case::LongTexts:
        for (int i = 0; i < 2000; ++i)
            frames << ChatTextFrame(QString(10 * 1024, QChar('a' + i % 26)));
        frames << ChatTextFrame(kFloodDone);
        break;
    case Case::Strokes:
        for (int i = 0; i < 20; ++i)
            frames << Stroke(kHostile, QStringLiteral("huge%1").arg(i), board(), 50000);
        break;
    case Case::StrokesAtTheLimit:
        // The longest strokes the room takes, at once: it relays what the
        // sender's budget holds and drops the rest.
        for (int i = 0; i < 10; ++i)
            frames << Stroke(kHostile, QStringLiteral("limit%1").arg(i), board(), 20000);
        frames << ChatTextFrame(kFloodDone);
        break;
    case Case::HugeName:
        frames << Login(kNamed, QString(100000, QChar(0x6B27)));
        break;
    case Case::MarkupName:
        frames << Login(kMarkupNamed, QStringLiteral("<b>粗</b>"))
               << ChatFrom(kMarkupNamed, QStringLiteral("<b>粗</b>"), QStringLiteral("markup"));
        break;
    case Case::LookAlikeNames:
        frames << Login(kZeroWidthNamed, QStringLiteral("王\u200B老\u2060师"))
               << Login(kOverrideNamed, QStringLiteral("\u202E师老王"));
        break;
    case Case::NewlineName:
        frames << Login(kNewlineNamed, QStringLiteral("小\n明"))
               << ChatFrom(kNewlineNamed, QStringLiteral("小\n明"), QStringLiteral("one line"));
        break;
    case Case::BidiChat:
        frames << ChatTextFrame(QStringLiteral("\u202Eturned\nafter"));
        break;
    case Case::TeacherNamed: {
        const QString name = Nexus::GetDataManager()->m_strUserName;
        frames << Login(kTeacherNamed, name)
               << ChatFrom(kTeacherNamed, name, QStringLiteral("from the look-alike"));
        break;
    }
    case Case::Endless:
        frames << ChatPicture(QStringLiteral("endless"), m_web.url(QStringLiteral("/endless.png")));
        break;
    case Case::TrickleBesideHonest:
        for (int i = 0; i < kTrickles; ++i)
            frames << ChatPicture(QStringLiteral("trickle%1").arg(i),
                m_web.url(QStringLiteral("/trickle%1.png").arg(i)));
        frames << ChatPicture(QStringLiteral("honest"), m_web.url(QStringLiteral("/honest.png")));
        break;
    case Case::LyingLength:
        frames << ChatPicture(QStringLiteral("lying"), m_web.url(QStringLiteral("/lying.png")),
            m_web.url(QStringLiteral("/lying-normal.png")));
        break;
    case Case::LargePictures:
        for (int i = 0; i < kLargePictures; ++i)
            frames << ChatPicture(
                QStringLiteral("large%1").arg(i), m_web.url(QStringLiteral("/large%1.png").arg(i)));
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
        QTRY_VERIFY_WITH_TIMEOUT(LineReads(chatLog().lastLine(), kFloodDone), kCaseMs);
        // Two at once, and one more for each 20 s the room has taken over
        // them so far. The board takes a long stroke over several passes,
        // which a starved machine makes late: the chat line after them can
        // be shown before they are.
        QTRY_VERIFY_WITH_TIMEOUT(shapesOnBoard(QStringLiteral("limit")) >= 2, kCaseMs);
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
    case Case::MarkupName:
        nameIsShownAsWritten(kMarkupNamed, QStringLiteral("<b>粗</b>"));
        senderLineReads(QStringLiteral("markup"), QStringLiteral("<b>粗</b>"));
        break;
    case Case::LookAlikeNames:
        nameIsShownAsWritten(kZeroWidthNamed, QStringLiteral("王老师"));
        nameIsShownAsWritten(kOverrideNamed, QStringLiteral("师老王"));
        break;
    case Case::NewlineName:
        nameIsShownAsWritten(kNewlineNamed, QStringLiteral("小 明"));
        senderLineReads(QStringLiteral("one line"), QStringLiteral("小 明"));
        break;
    case Case::BidiChat:
        secondLineReadsLeftToRight(QStringLiteral("after"));
        break;
    case Case::TeacherNamed:
        QTRY_VERIFY_WITH_TIMEOUT(m_window->Left().Participants().Row(kTeacherNamed), kCaseMs);
        // On the others' side, as every line of a student's.
        senderLineReads(
            QStringLiteral("from the look-alike"), Nexus::GetDataManager()->m_strUserName.get());
        break;
    case Case::Endless: {
        const QString path = QStringLiteral("/endless.png");
        waitForPicture(QStringLiteral("endless"), path);
        QVERIFY2(m_web.bytesSent(path) < kEndlessTakenBound,
            qPrintable(QStringLiteral("the client took %1 MiB")
                           .arg(m_web.bytesSent(path) / (1024 * 1024))));
        QTRY_VERIFY_WITH_TIMEOUT(pictureCell(QStringLiteral("endless"))
                && pictureCell(QStringLiteral("endless"))->isBroken(),
            kCaseMs);
        break;
    }
    case Case::TrickleBesideHonest:
        // The honest picture arrives and shows while the trickles still go.
        QTRY_VERIFY_WITH_TIMEOUT(pictureShown(QStringLiteral("honest")), kCaseMs);
        for (int i = 0; i < kTrickles; ++i) {
            const QString path = QStringLiteral("/trickle%1.png").arg(i);
            QCOMPARE(m_web.requests(path), 1);
            QVERIFY(m_web.bytesSent(path) < kTrickleBody.size());
            QVERIFY(!m_transfersEnded.contains(QStringLiteral("trickle%1").arg(i)));
        }
        break;
    case Case::LyingLength: {
        waitForPicture(QStringLiteral("lying"), QStringLiteral("/lying.png"));
        QTRY_VERIFY_WITH_TIMEOUT(pictureCell(QStringLiteral("lying"))
                && pictureCell(QStringLiteral("lying"))->isBroken(),
            kCaseMs);
        // Nothing stays under its name, and the full size, unopened, is
        // never fetched.
        QVERIFY(!QFile::exists(pictureCell(QStringLiteral("lying"))->thumbnailPath()));
        QCOMPARE(m_web.requests(QStringLiteral("/lying-normal.png")), 0);
        break;
    }
    case Case::LargePictures:
        QTRY_COMPARE_WITH_TIMEOUT(picturesShown(QStringLiteral("large")), kLargePictures, kCaseMs);
        break;
    case Case::Schemes:
    case Case::Flood:
    case Case::LongTexts:
        QTRY_VERIFY_WITH_TIMEOUT(LineReads(chatLog().lastLine(), kFloodDone), kCaseMs);
        break;
    }
}

NVCLASS_TEST_MAIN(TestHostileCases)
#include "tst_hostilecases.moc"
