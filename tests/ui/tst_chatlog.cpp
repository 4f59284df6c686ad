#include "ChatRows.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "core/Resources.h"
#include "core/Timings.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/TextDocumentPool.h"

#include <QGraphicsScene>
#include <QScrollBar>
#include <QSignalSpy>

using namespace chatrows;

namespace {

constexpr qreal kRowHeight = 20.0;
constexpr qreal kSpacing = 5.0;

// Rows of a fixed height, so that every place in the log is known, placed
// as at the end of the turn they came in.
void AppendBlocks(ChatLog& log, int count, int characters = 0)
{
    for (int i = 0; i < count; ++i)
        log.appendLine(BlockRow(kRowHeight, characters));
    log.placeNewLines();
}

void AppendTexts(ChatLog& log, int count)
{
    for (int i = 0; i < count; ++i)
        log.appendLine(TextRow(QStringLiteral("message %1").arg(i)));
    log.placeNewLines();
}

qreal TopOf(int row)
{
    return row * (kRowHeight + kSpacing);
}

} // namespace

// The chat log view: rows stacked by bisection-friendly order, the view
// following new rows, the rows on screen, the relayout in batches, the wait
// scene, and the marks of picture transfers.
class TestChatLog : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChatLog> m_log;

    qreal usable() const
    {
        return m_log->width() - m_log->verticalScrollBar()->sizeHint().width() - 20;
    }
    bool atBottom() const
    {
        return m_log->verticalScrollBar()->value() == m_log->verticalScrollBar()->maximum();
    }

    // Lets the relayout's batches run only when a test calls them.
    void tick() { QVERIFY(QMetaObject::invokeMethod(m_log.get(), "onWorkerTimeout")); }

private slots:
    void initTestCase() { RegisterResources(); }

    void init()
    {
        Timings::Instance().chatRelayoutMs = 600000;
        m_log = std::make_unique<ChatLog>();
        m_log->resize(300, 400);
        m_log->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_log.get()));
    }

    void cleanup()
    {
        m_log.reset();
        Timings::Instance().Reset();
    }

    void rowsStackTopToBottom_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one row") << 1;
        QTest::newRow("two rows") << 2;
        QTest::newRow("many rows") << 500;
    }

    void rowsStackTopToBottom()
    {
        QFETCH(int, count);
        AppendBlocks(*m_log, count);
        QCOMPARE(m_log->lineCount(), count);
        for (int row = 0; row < count; ++row) {
            QCOMPARE(m_log->lineAt(row)->rowIndex(), row);
            QCOMPARE(m_log->lineAt(row)->bounds(), QRectF(0, TopOf(row), usable(), kRowHeight));
        }
        const qreal content = TopOf(count - 1) + kRowHeight;
        QCOMPARE(m_log->lineScene()->sceneRect(), QRectF(-10, -10, usable(), 20 + content));
    }

    void cellsAreFoundByPosition_data() { rowsStackTopToBottom_data(); }

    void cellsAreFoundByPosition()
    {
        QFETCH(int, count);
        AppendBlocks(*m_log, count);
        for (int row : { 0, count / 2, count - 1 }) {
            ChatLineContent* cell = m_log->lineAt(row)->cellAt(0);
            QCOMPARE(m_log->cellUnder(QPointF(5, TopOf(row))), cell);
            QCOMPARE(m_log->cellUnder(QPointF(5, TopOf(row) + kRowHeight - 1)), cell);
            // The spacing below a row belongs to no row.
            QCOMPARE(m_log->cellUnder(QPointF(5, TopOf(row) + kRowHeight + 2)), nullptr);
        }
        QCOMPARE(m_log->cellUnder(QPointF(5, -3)), nullptr);
        QCOMPARE(m_log->cellUnder(QPointF(-5, 5)), nullptr);
        QCOMPARE(m_log->cellUnder(QPointF(5, TopOf(count) + 50)), nullptr);
        // The same through a point on the screen.
        const QPoint onScreen = m_log->mapToGlobal(m_log->mapFromScene(QPointF(5, 5)));
        QCOMPARE(m_log->cellAtGlobalPos(onScreen), m_log->lineAt(0)->cellAt(0));
    }

    void theViewFollowsNewRowsOnlyFromTheBottom()
    {
        AppendBlocks(*m_log, 1);
        QCOMPARE(m_log->lineAt(0)->bounds().top(), 0.0);
        QVERIFY(atBottom());
        AppendBlocks(*m_log, 60);
        QVERIFY(m_log->verticalScrollBar()->maximum() > 0);
        QVERIFY(atBottom());
        QScrollBar* bar = m_log->verticalScrollBar();
        bar->setValue(bar->maximum() - 1);
        const int value = bar->value();
        AppendBlocks(*m_log, 5);
        QCOMPARE(bar->value(), value);
        QVERIFY(!atBottom());
    }

    void onlyRowsOnScreenAreInTheSceneAndHoldDocuments()
    {
        const int madeBefore = TextDocumentPool::storage().madeCount();
        AppendTexts(*m_log, 200);
        const auto check = [this] {
            const QRectF visible = m_log->mapToScene(m_log->viewport()->rect()).boundingRect();
            int shown = 0;
            for (int row = 0; row < m_log->lineCount(); ++row) {
                const ChatLinePtr line = m_log->lineAt(row);
                const bool meets = line->bounds().bottom() >= visible.top()
                    && line->bounds().top() < visible.bottom();
                const auto* cell = static_cast<ChatText*>(line->cellAt(0));
                QCOMPARE(line->isOnScreen(), meets);
                QCOMPARE(cell->hasDocument(), meets);
                QCOMPARE(cell->scene() == m_log->lineScene(), meets);
                shown += meets ? 1 : 0;
            }
            QVERIFY(shown > 3);
            QCOMPARE(m_log->visibleLines().size(), shown);
            QCOMPARE(m_log->visibleLines().first()->rowIndex() + m_log->visibleLines().size() - 1,
                m_log->visibleLines().last()->rowIndex());
        };
        check();
        QCOMPARE(m_log->visibleLines().last()->rowIndex(), 199);
        m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum() / 2);
        check();
        m_log->verticalScrollBar()->setValue(0);
        check();
        QCOMPARE(m_log->visibleLines().first()->rowIndex(), 0);
        // Documents move between cells as the view scrolls: no more are
        // ever made than two screens need at once (the rows coming on
        // screen take theirs before the rows leaving give theirs back).
        const int made = TextDocumentPool::storage().madeCount() - madeBefore;
        QVERIFY2(made <= 2 * m_log->visibleLines().size() + 1, qPrintable(QString::number(made)));
    }

    void clearingEmptiesTheLog()
    {
        AppendBlocks(*m_log, 30);
        m_log->clear();
        QCOMPARE(m_log->lineCount(), 0);
        QVERIFY(m_log->visibleLines().isEmpty());
        QCOMPARE(m_log->lineScene()->sceneRect(), QRectF(-10, -10, usable(), 20));
        QCOMPARE(m_log->cellUnder(QPointF(5, 5)), nullptr);
        AppendBlocks(*m_log, 1);
        QCOMPARE(m_log->lineAt(0)->bounds().top(), 0.0);
    }

    void aHeightChangeKeepsTheLayout()
    {
        AppendBlocks(*m_log, 60);
        m_log->resize(300, 300);
        QVERIFY(!m_log->isRelayoutRunning());
        QVERIFY(atBottom());
    }

    // 120 rows take three batches: 0-50, 50-100 and 100-119. The batches
    // only estimate; the rows on screen at the end are laid out, once.
    void aWidthChangeReestimatesTheRowsInBatches()
    {
        AppendBlocks(*m_log, 120);
        QSignalSpy finished(m_log.get(), &ChatLog::workerTimeoutFinished);
        m_log->resize(320, 400);
        QVERIFY(m_log->isRelayoutRunning());
        QVERIFY(m_log->verticalScrollBar()->isHidden());
        const auto layouts = [this](int row) { return BlockOf(m_log->lineAt(row))->layouts; };
        std::vector<int> before;
        for (int row = 0; row < 120; ++row)
            before.push_back(layouts(row));
        tick();
        QCOMPARE(m_log->lineAt(50)->layoutWidth(), usable());
        QCOMPARE(m_log->lineAt(51)->layoutWidth(), usable() - 20);
        tick();
        QVERIFY(finished.isEmpty());
        QVERIFY(m_log->verticalScrollBar()->isHidden());
        tick();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!m_log->isRelayoutRunning());
        QVERIFY(!m_log->verticalScrollBar()->isHidden());
        for (int row = 0; row < 120; ++row) {
            const bool shown = m_log->lineAt(row)->isOnScreen();
            QCOMPARE(layouts(row), before[row] + (shown ? 1 : 0));
            QCOMPARE(m_log->lineAt(row)->isLaidOut(), shown);
        }
        QCOMPARE(m_log->lineAt(119)->bounds().width(), usable());
        QVERIFY(atBottom());
    }

    // Rows appended in one turn are placed at its end, together: only the
    // rows on screen then are laid out, each once, and the view follows.
    void rowsOfOneTurnArePlacedTogether()
    {
        AppendTexts(*m_log, 5);
        for (int i = 0; i < 300; ++i)
            m_log->appendLine(TextRow(QStringLiteral("burst %1").arg(i)));
        QVERIFY(m_log->hasNewLines());
        QCOMPARE(m_log->lastLine()->rowIndex(), 304);
        QTRY_VERIFY(!m_log->hasNewLines());
        QVERIFY(atBottom());
        QCOMPARE(m_log->visibleLines().last(), m_log->lastLine());
        int laidOut = 0;
        for (int row = 5; row < m_log->lineCount(); ++row) {
            const auto* cell = static_cast<ChatText*>(m_log->lineAt(row)->cellAt(0));
            QVERIFY(cell->layoutCount() <= 1);
            if (m_log->lineAt(row)->isOnScreen())
                QCOMPARE(cell->layoutCount(), 1);
            laidOut += cell->layoutCount();
        }
        // An estimate a little off may lay out a row or two that the
        // placement then pushes off screen; never the burst.
        QVERIFY2(laidOut <= m_log->visibleLines().size() + 2, qPrintable(QString::number(laidOut)));
    }

    // Rows come and go under a pointer resting over the log: the pointer's
    // shape is set when it changes, not once a row.
    void aRestingPointerIsNotSetAgainForEachRow()
    {
        AppendTexts(*m_log, 30);
        QTest::mouseMove(m_log->viewport(), QPoint(30, m_log->viewport()->height() - 20));
        QTRY_VERIFY(m_log->viewport()->underMouse());
        struct Counter : QObject
        {
            int changes = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                changes += event->type() == QEvent::CursorChange;
                return false;
            }
        } counter;
        m_log->viewport()->installEventFilter(&counter);
        for (int i = 0; i < 50; ++i) {
            m_log->appendLine(TextRow(QStringLiteral("more %1").arg(i)));
            m_log->placeNewLines();
        }
        QVERIFY2(counter.changes <= 1, qPrintable(QString::number(counter.changes)));
        QCOMPARE(m_log->viewport()->cursor().shape(), Qt::IBeamCursor);
    }

    // Away from the bottom, the view comes back to the first row that was on
    // screen when the relayout began.
    void aRelayoutReturnsToTheRowOnScreen()
    {
        AppendBlocks(*m_log, 120);
        m_log->verticalScrollBar()->setValue(int(TopOf(40)) + 3);
        const int anchor = m_log->visibleLines().first()->rowIndex();
        QVERIFY(anchor > 30);
        m_log->resize(280, 400);
        for (int i = 0; i < 3; ++i)
            tick();
        QCOMPARE(m_log->verticalScrollBar()->value(), int(TopOf(anchor)));
    }

    // Restarts keep where the user was when the first one began.
    void restartsKeepTheFirstStart()
    {
        AppendBlocks(*m_log, 120);
        QVERIFY(atBottom());
        m_log->resize(310, 400);
        m_log->verticalScrollBar()->setValue(0);
        m_log->resize(290, 400);
        tick();
        QVERIFY(m_log->isRelayoutRunning());
        m_log->resize(305, 400); // begins again from the first row
        for (int i = 0; i < 3; ++i)
            tick();
        QVERIFY(!m_log->isRelayoutRunning());
        QCOMPARE(m_log->lineAt(0)->layoutWidth(), usable());
        QVERIFY(atBottom());
    }

    // A new font shows once the relayout has gone through the rows.
    void aNewFontShowsAfterTheRelayout()
    {
        AppendTexts(*m_log, 60);
        const qreal height = m_log->lineAt(59)->bounds().height();
        QFont large;
        large.setPixelSize(40);
        m_log->applyFont(large);
        QCOMPARE(m_log->lineAt(0)->cellAt(0)->cellFont().pixelSize(), 40);
        QCOMPARE(m_log->lineAt(59)->bounds().height(), height);
        m_log->forceRelayout();
        tick();
        tick();
        QVERIFY(!m_log->isRelayoutRunning());
        QVERIFY(m_log->lineAt(59)->bounds().height() > 2 * height);
        QVERIFY(atBottom());
    }

    void theBatchesComeOnTheirTimer()
    {
        Timings::Instance().chatRelayoutMs = 20;
        AppendBlocks(*m_log, 120);
        QSignalSpy finished(m_log.get(), &ChatLog::workerTimeoutFinished);
        m_log->resize(320, 400);
        QVERIFY(finished.wait(5000));
        QCOMPARE(BlockOf(m_log->lineAt(119))->layouts, 2);
    }

    void aLongConversationShowsTheWaitScene_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<bool>("waits");
        QTest::newRow("500000 characters") << 500000 << false;
        QTest::newRow("600000 characters") << 600000 << true;
    }

    void aLongConversationShowsTheWaitScene()
    {
        QFETCH(int, characters);
        QFETCH(bool, waits);
        AppendBlocks(*m_log, 50, characters / 50);
        m_log->resize(320, 400);
        QCOMPARE(m_log->scene() != m_log->lineScene(), waits);
        QVERIFY(m_log->scene()->items().isEmpty() || !waits);
        tick();
        QCOMPARE(m_log->scene(), m_log->lineScene());
    }

    // Older rows go above the others; every row is laid out again and the
    // view comes back to the row it showed. Null rows are left out.
    void olderRowsGoAboveAndTheViewKeepsItsRow()
    {
        AppendBlocks(*m_log, 60);
        m_log->verticalScrollBar()->setValue(int(TopOf(20)));
        const ChatLinePtr shown = m_log->visibleLines().first();
        std::vector<ChatLinePtr> older { BlockRow(kRowHeight), nullptr, BlockRow(kRowHeight) };
        m_log->prependLines(older);
        m_log->prependLine(nullptr);
        m_log->prependLines({});
        QCOMPARE(m_log->lineCount(), 62);
        QCOMPARE(m_log->lineAt(0), older[0]);
        QCOMPARE(m_log->lineAt(1), older[2]);
        QCOMPARE(m_log->lastLine(), m_log->linesCopy().back());
        QVERIFY(m_log->isRelayoutRunning());
        tick();
        tick();
        QVERIFY(!m_log->isRelayoutRunning());
        for (int row = 0; row < m_log->lineCount(); ++row) {
            QCOMPARE(m_log->lineAt(row)->rowIndex(), row);
            QCOMPARE(m_log->lineAt(row)->bounds().top(), TopOf(row));
        }
        QCOMPARE(m_log->verticalScrollBar()->value(), int(shown->bounds().top()));
        QCOMPARE(m_log->visibleLines().first(), shown);
    }

    // A selection names its rows: older rows coming above leave it on the
    // rows it was made on.
    void aSelectionKeepsItsRowsWhenOlderRowsCome()
    {
        for (const char* text : { "one", "two", "three" })
            m_log->appendLine(TextRow(QString::fromLatin1(text)));
        m_log->placeNewLines();
        m_log->selectAllLines();
        QVERIFY(m_log->hasSelection());
        const QString selected = m_log->selectionText();
        QVERIFY(selected.contains(QStringLiteral("three")));
        m_log->prependLine(TextRow(QStringLiteral("older")));
        QCOMPARE(m_log->selectionText(), selected);
    }

    // The status row stays below the last row, its cells hidden until shown,
    // and counts in the scene's height.
    void theStatusLineStaysBelowTheLastRow()
    {
        const ChatLinePtr status = BlockRow(kRowHeight);
        m_log->setStatusLine(status);
        QCOMPARE(m_log->statusLine(), status);
        QCOMPARE(status->bounds().top(), 0.0);
        QVERIFY(!status->cellAt(0)->isVisible());
        QCOMPARE(status->cellAt(0)->scene(), m_log->lineScene());
        AppendBlocks(*m_log, 2);
        QCOMPARE(status->bounds().top(), TopOf(2));
        QCOMPARE(m_log->lineScene()->sceneRect().height(), 20 + TopOf(2) + kRowHeight);
        m_log->setStatusLineVisible(true);
        QVERIFY(status->cellAt(0)->isVisible());
        m_log->setStatusLine(nullptr);
        QVERIFY(!status->cellAt(0)->scene());
        QCOMPARE(m_log->lineScene()->sceneRect().height(), 20 + TopOf(1) + kRowHeight);
    }

    // The wait row lies in the blank page's scene, in the middle of the
    // view after a resize.
    void theWaitLineSitsInTheMiddleOfTheView()
    {
        const ChatLinePtr wait = BlockRow(kRowHeight);
        m_log->setWaitLine(nullptr);
        m_log->setWaitLine(wait);
        QVERIFY(wait->cellAt(0)->scene());
        QVERIFY(wait->cellAt(0)->scene() != m_log->lineScene());
        QVERIFY(wait->isOnScreen());
        m_log->resize(300, 300);
        const QRectF view = m_log->mapToScene(m_log->viewport()->rect()).boundingRect();
        QVERIFY(qAbs(wait->bounds().top() - (view.top() + view.height() / 2)) <= 1);
    }

    void rowsAreScrolledToAndMoved()
    {
        QVERIFY(m_log->isEmpty());
        QVERIFY(!m_log->lastLine());
        AppendBlocks(*m_log, 60);
        m_log->scrollToLine(nullptr);
        m_log->scrollToLine(m_log->lineAt(30));
        QCOMPARE(m_log->verticalScrollBar()->value(), int(TopOf(30)));
        m_log->moveRows(5, 7, 12);
        for (int row : { 4, 5, 7, 8 }) {
            const qreal shift = row >= 5 && row <= 7 ? 12 : 0;
            QCOMPARE(m_log->lineAt(row)->bounds(), QRectF(0, TopOf(row) + shift, usable(), kRowHeight));
            QCOMPARE(m_log->lineAt(row)->cellAt(0)->pos().y(), TopOf(row) + shift);
        }
        m_log->moveRows(58, 1000, 3);
        QCOMPARE(m_log->lastLine()->bounds().top(), TopOf(59) + 3);
    }

    // Two pictures of the same file name wait for their uploads: the ids
    // go to the rows top down.
    void uploadsMarkTheirRowsTopDown()
    {
        m_log->appendLine(PictureRow(QStringLiteral("/tmp/a/shot.png"), true));
        m_log->appendLine(TextRow(QStringLiteral("between")));
        m_log->appendLine(PictureRow(QStringLiteral("/tmp/b/shot.png"), true));
        const auto spinner
            = [this](int row) { return static_cast<Spinner*>(m_log->lineAt(row)->cellAt(0)); };
        m_log->OnUploadSuccess(QStringLiteral("shot.png"), QStringLiteral("img-1"));
        QCOMPARE(m_log->lineAt(0)->cellAt(1)->imageId(), QStringLiteral("img-1"));
        QVERIFY(spinner(0)->isFinished());
        QVERIFY(!spinner(2)->isFinished());
        m_log->OnUploadSuccess(QStringLiteral("shot.png"), QStringLiteral("img-2"));
        QCOMPARE(m_log->lineAt(2)->cellAt(1)->imageId(), QStringLiteral("img-2"));
        QVERIFY(spinner(2)->isFinished());
        m_log->OnUploadSuccess(QStringLiteral("other.png"), QStringLiteral("img-3"));
        QCOMPARE(m_log->lineAt(0)->cellAt(1)->imageId(), QStringLiteral("img-1"));
    }

    void aFailedUploadShowsTheRefreshPicture()
    {
        m_log->appendLine(PictureRow(QStringLiteral("/tmp/a/shot.png"), true));
        auto* spinner = static_cast<Spinner*>(m_log->lineAt(0)->cellAt(0));
        m_log->OnUploadFailed(QStringLiteral("shot.png"));
        QVERIFY(!spinner->isFinished());
        QVERIFY(m_log->lineAt(0)->cellAt(1)->imageId().isEmpty());
    }

    void downloadsShowTheirThumbnails_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("own picture, indicator first") << true;
        QTest::newRow("another's picture, indicator last") << false;
    }

    void downloadsShowTheirThumbnails()
    {
        QFETCH(bool, own);
        const QString thumbnail = QStringLiteral(":/resource/chat/x1/refresh.png");
        for (const char* id : { "img-1", "img-2" }) {
            ChatLinePtr line = PictureRow(
                QStringLiteral(":/resource/chat/x1/sending.png"), own, QString::fromLatin1(id));
            static_cast<Image*>(line->cellAt(own ? 1 : 0))->setThumbnailPath(thumbnail);
            m_log->appendLine(line);
        }
        const int imageColumn = own ? 1 : 0;
        const auto image
            = [&](int row) { return static_cast<Image*>(m_log->lineAt(row)->cellAt(imageColumn)); };
        const auto spinner = [&](int row) {
            return static_cast<Spinner*>(m_log->lineAt(row)->cellAt(1 - imageColumn));
        };
        {
            // The full size only fills the cache: not even a log line.
            nvclass::test::LogCapture log;
            m_log->OnDownloadSuccess(64, QStringLiteral("img-2"));
            QVERIFY(!log.contains(QStringLiteral("OnDownloadSuccess")));
        }
        QVERIFY(!spinner(1)->isFinished());
        m_log->OnDownloadSuccess(32, QStringLiteral("img-2"));
        QCOMPARE(image(1)->slidePath(), thumbnail);
        QVERIFY(spinner(1)->isFinished());
        QCOMPARE(image(0)->slidePath(), QStringLiteral(":/resource/chat/x1/sending.png"));
        QVERIFY(!spinner(0)->isFinished());
    }
};

NVCLASS_TEST_MAIN(TestChatLog)
#include "tst_chatlog.moc"
