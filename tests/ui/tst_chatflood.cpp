#include "ChatRows.h"
#include "ResponsivenessProbe.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatText.h"
#include "ui/chatArea/ChatWidget.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// Milliseconds without sanitizers.
constexpr double kBusyBoundMs = 1000;

// A peer's messages as the data layer hands them to the pane: from another
// thread, at a steady rate, through the pane's signal (queued, as the
// registry's relay is). Paced by a timer of its own thread.
class Feeder : public QObject
{
public:
    Feeder(ChatWidget* pane, QStringList texts, int durationMs)
        : m_pane(pane)
        , m_texts(std::move(texts))
        , m_dwDurationMs(std::max(durationMs, 1))
    { }

    void start()
    {
        m_clock.start();
        auto* timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            const qint64 due = std::min<qint64>(
                m_texts.size(), m_texts.size() * m_clock.elapsed() / m_dwDurationMs + 1);
            for (; m_dwSent < due; ++m_dwSent)
                emit m_pane->DirectShowChatMsg(
                    QStringLiteral("flooder"), m_texts.at(int(m_dwSent)), 0);
            if (m_dwSent == m_texts.size())
                timer->stop();
        });
        timer->start(1);
    }

private:
    ChatWidget* m_pane;
    QStringList m_texts;
    int m_dwDurationMs;
    qint64 m_dwSent = 0;
    QElapsedTimer m_clock;
};

QStringList Texts(int count, int length)
{
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text = QStringLiteral("m%1-").arg(i);
        if (length > text.size())
            text += QString(length - text.size(), QLatin1Char('x'));
        texts << text;
    }
    return texts;
}

// The message bodies the log holds, in row order.
QStringList Bodies(ChatLog& log)
{
    QStringList bodies;
    for (int row = 0; row < log.lineCount(); ++row) {
        if (log.lineAt(row)->singleCellType() == ChatLineContent::KindBody)
            bodies << log.lineAt(row)->firstCellText();
    }
    return bodies;
}

} // namespace

// What one participant flooding the chat does to everyone else's pane: the
// GUI thread stays free, rows are laid out once, only for what is on
// screen, and nobody loses or reorders a message.
class TestChatFlood : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChatWidget> m_pane;

    ChatLog& log() { return *m_pane->m_chatLog; }

private slots:
    void initTestCase()
    {
        RegisterResources();
        Nexus::Instance()->Starting();
        Nexus::GetDataManager()->m_strUserName = QStringLiteral("teacher");
    }

    void init()
    {
        m_pane = std::make_unique<ChatWidget>();
        m_pane->resize(300, 500);
        m_pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    }

    void cleanup() { m_pane.reset(); }

    void cleanupTestCase() { Nexus::ReleaseInstance(); }

    void aFloodLeavesTheWindowFree_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<int>("length");
        QTest::newRow("short texts at 10,000 a second") << 20000 << 2000 << 12;
        QTest::newRow("2,000 texts of 10 KiB without spaces in 0.23 s") << 2000 << 230 << 10240;
    }

    // The bound on the GUI thread's work between two turns is in its own
    // CPU time in user mode, which other programs on a loaded machine do not
    // stretch as they do its wall and system time (see the probe), and
    // generous for sanitizers; what keeps the thread free is checked by the
    // mechanism too: rows are shown a few milliseconds a turn, and each
    // turn lays out only the rows on screen.
    void aFloodLeavesTheWindowFree()
    {
        QFETCH(int, count);
        QFETCH(int, durationMs);
        QFETCH(int, length);
        const QStringList texts = Texts(count, length);
        QThread thread;
        Feeder feeder(m_pane.get(), texts, durationMs);
        feeder.moveToThread(&thread);
        thread.start();
        nvclass::test::ResponsivenessProbe probe;
        probe.start();
        QMetaObject::invokeMethod(&feeder, [&feeder] { feeder.start(); });
        const auto lastShown = [this, &texts] {
            const ChatLinePtr last = log().lastLine();
            return last && last->firstCellText() == texts.last() && !log().hasNewLines();
        };
        QTRY_VERIFY_WITH_TIMEOUT(lastShown(), 60000);
        probe.stop();
        thread.quit();
        thread.wait();

        // Before the intake and the batched placement, these loads held
        // the thread for tens of seconds.
        QVERIFY2(probe.longestBusyMs() < kBusyBoundMs,
            qPrintable(QStringLiteral("the GUI thread worked %1 ms without turning (it stood "
                                      "still for %2 ms)")
                           .arg(probe.longestBusyMs())
                           .arg(probe.longestStallMs())));
        QCOMPARE(Bodies(log()), texts);
        int laidOut = 0;
        for (int row = 0; row < log().lineCount(); ++row) {
            const ChatLinePtr line = log().lineAt(row);
            const auto* cell = qobject_cast<ChatText*>(line->cellAt(0));
            QVERIFY(cell);
            QVERIFY2(cell->layoutCount() <= 1, qPrintable(QString::number(row)));
            QCOMPARE(cell->hasDocument(), line->isOnScreen());
            laidOut += cell->layoutCount();
        }
        // Rows that only passed by off screen were never laid out.
        QVERIFY2(laidOut < log().lineCount() / 2, qPrintable(QString::number(laidOut)));
        QCOMPARE(log().visibleLines().last(), log().lastLine());
        QVERIFY(log().isAtBottom());
    }

    // A user reading older rows is not pulled down by the flood, and finds
    // every row laid out where it is shown when scrolling back.
    void aReaderAboveKeepsItsPlace()
    {
        const QStringList texts = Texts(400, 30);
        for (const QString& text : texts.mid(0, 200))
            m_pane->OnDirectShowChatMsg(QStringLiteral("flooder"), text, 0);
        log().placeNewLines();
        QScrollBar* bar = log().verticalScrollBar();
        bar->setValue(bar->maximum() / 3);
        const ChatLinePtr first = log().visibleLines().first();
        const int top = bar->value() - int(first->bounds().top());
        for (const QString& text : texts.mid(200))
            m_pane->ShowTextMessage(text, QStringLiteral("flooder"), 0);
        log().placeNewLines();
        QCOMPARE(log().visibleLines().first(), first);
        QCOMPARE(bar->value() - int(first->bounds().top()), top);
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QCOMPARE(log().visibleLines().last(), log().lastLine());
        for (const ChatLinePtr& line : log().visibleLines()) {
            QVERIFY(line->isLaidOut());
            const QRectF cell = line->cellAt(0)->sceneBoundingRect();
            QVERIFY(cell.top() >= line->bounds().top() - 0.5);
            QVERIFY(cell.bottom() <= line->bounds().bottom() + 0.5);
        }
    }
};

QTEST_MAIN(TestChatFlood)
#include "tst_chatflood.moc"
