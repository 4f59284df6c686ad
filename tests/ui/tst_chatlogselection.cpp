/*
 * Drives a real ChatLog widget through synthetic mouse and key events and checks what ends up
 * selected, on the clipboard, in the selection buffer and in exported files. Qt Test calls init()
 * before and cleanup() after each test function, so m_log is a fresh, exposed log every time and
 * no rows or selection carry over. A typical test fills the log, turns a row number into a
 * viewport point with the geometry helpers, sends events there and reads selectionText(). The
 * export tests compare whole files byte for byte.
 */
#include "ChatRows.h"
#include "FileDialogAnswer.h"
#include "TestEnv.h"

#include "core/Resources.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatShownText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

using namespace chatrows;

namespace {

// Sends a move with the left button held, which QTest::mouseMove has no parameter for. sendEvent
// delivers it directly, so the log has handled the move by the time this returns and the caller
// can check the selection at once.
void Drag(QWidget* viewport, QPoint to)
{
    // In a move event button() is NoButton, as no button changed; the held button belongs in
    // buttons().
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

} // namespace

// Selecting in the chat log with the mouse, selecting every row, copying to
// the clipboard and the selection buffer, and exporting the conversation.
class TestChatLogSelection : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChatLog> m_log;

    // Mouse events have to go to the viewport, and mapFromScene() gives viewport coordinates, so
    // points and target match.
    QWidget* viewport() const { return m_log->viewport(); }
    // The cast is unchecked: `row` must be a row whose first cell is a ChatText. In
    // appendConversation() that rules out row 3, the picture.
    ChatText* textCell(int row) const
    {
        return static_cast<ChatText*>(m_log->lineAt(row)->cellAt(0));
    }
    // A point of row `row`'s text, `fraction` of the way along the cell.
    QPoint pointIn(int row, qreal fraction) const
    {
        // Keeps 4 units clear of both edges: in a cell 108 wide, 0.5 gives left + 4 + 50, the
        // exact middle, and 1.0 gives right - 4.
        const QRectF rect = textCell(row)->sceneBoundingRect();
        return m_log->mapFromScene(
            QPointF(rect.left() + 4 + (rect.width() - 8) * fraction, rect.center().y()));
    }
    // One unit short of the right edge, so the point still lies within the cell, but a drag to
    // here is expected to take in the last character.
    QPoint pastEndOf(int row) const
    {
        const QRectF rect = textCell(row)->sceneBoundingRect();
        return m_log->mapFromScene(QPointF(rect.right() - 1, rect.center().y()));
    }
    QPoint startOf(int row) const
    {
        const QRectF rect = textCell(row)->sceneBoundingRect();
        return m_log->mapFromScene(QPointF(rect.left() + 1, rect.center().y()));
    }

    // Rows count from 0 in this order: time, "teacher", "hello everyone", picture, "student", "a <
    // b & "c"". The tests rely on these numbers: rows 2 and 5 are the two message bodies, so a row
    // added in between would shift them.
    void appendConversation()
    {
        m_log->appendLine(TextRow(QStringLiteral("10:00:00"), ChatLineContent::KindTime));
        m_log->appendLine(TextRow(QStringLiteral("teacher"), ChatLineContent::KindSender));
        m_log->appendLine(TextRow(QStringLiteral("hello everyone")));
        m_log->appendLine(PictureRow(QStringLiteral(":/resource/chat/x1/sending.png"), false));
        m_log->appendLine(TextRow(QStringLiteral("student"), ChatLineContent::KindSender, true));
        m_log->appendLine(
            TextRow(QStringLiteral("a < b & \"c\""), ChatLineContent::KindBody, true));
        m_log->placeNewLines();
    }

private slots:
    // Runs once before the first init(), so that the ":/resource" picture paths can be used by
    // every test.
    void initTestCase() { RegisterResources(); }

    void init()
    {
        m_log = std::make_unique<ChatLog>();
        m_log->resize(300, 400);
        m_log->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_log.get()));
        // The clipboard outlives the log; without this, text copied by an earlier test could
        // satisfy a later check.
        QApplication::clipboard()->clear();
    }

    void cleanup() { m_log.reset(); }

    void aShortDragSelectsNothing()
    {
        appendConversation();
        QSignalSpy changed(m_log.get(), &ChatLog::selectionChanged);
        const QPoint press = startOf(2);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, press);
        // Moves by exactly the drag distance, which pins the boundary: a drag of that length still
        // selects nothing.
        Drag(viewport(), press + QPoint(QApplication::startDragDistance(), 0));
        // The signal is expected even though no text got selected, so a listener can't take it to
        // mean that there is a selection.
        QVERIFY(changed.size() >= 1);
        QVERIFY(m_log->selectionText().isNull());
        QVERIFY(!m_log->copyAction()->isEnabled());
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, press);
    }

    void aDragSelectsInsideItsCell()
    {
        appendConversation();
        QTest::mousePress(viewport(), Qt::LeftButton, {}, startOf(2));
        Drag(viewport(), pointIn(2, 0.5));
        const QString half = m_log->selectionText();
        QVERIFY(!half.isEmpty());
        QVERIFY(QStringLiteral("hello everyone").startsWith(half));
        // "hello everyone" has 14 characters, so the half drag must give a true prefix and not the
        // whole text.
        QVERIFY(half.size() < 14);
        Drag(viewport(), pastEndOf(2));
        QCOMPARE(m_log->selectionText(), QStringLiteral("hello everyone"));
        // Lower rows widen the rows touched; the text stays in the first cell.
        Drag(viewport(), pointIn(5, 0.5));
        QCOMPARE(m_log->selectionText(), QStringLiteral("hello everyone"));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, pointIn(5, 0.5));
        QVERIFY(m_log->copyAction()->isEnabled());
        m_log->copyAction()->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello everyone"));
    }

    void aDragFromTheMarginSelectsNothing()
    {
        appendConversation();
        // The height is level with row 2, so only the x position keeps the press out of the text.
        const QPoint margin = m_log->mapFromScene(QPointF(-5, textCell(2)->scenePos().y() + 5));
        QTest::mousePress(viewport(), Qt::LeftButton, {}, margin);
        Drag(viewport(), pastEndOf(5));
        QVERIFY(m_log->selectionText().isNull());
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, pastEndOf(5));
    }

    // A double-click selects the whole message as written; a third click
    // at once selects its paragraph; a later press drops the selection.
    void clicksSelectWholeMessages()
    {
        appendConversation();
        // As a platform delivers it: press, release, double-click, release.
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, pointIn(5, 0.3));
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, pointIn(5, 0.3));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, pointIn(5, 0.3));
        QCOMPARE(m_log->selectionText(), QStringLiteral("a < b & \"c\""));
        // This third press comes within the click series. The message is a single paragraph, so
        // the expected text is the same as after the double-click.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, pointIn(5, 0.3));
        QCOMPARE(m_log->selectionText(), QStringLiteral("a < b & \"c\""));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, pointIn(5, 0.3));
        QTimer* clickTimer = nullptr;
        // The click timer is private to the log, so it is looked up as its single-shot child
        // timer.
        for (QTimer* timer : m_log->findChildren<QTimer*>()) {
            if (timer->isSingleShot())
                clickTimer = timer;
        }
        QVERIFY(clickTimer);
        // Until this timer runs out, another press could still count towards the click series
        // instead of dropping the selection.
        QTRY_VERIFY(!clickTimer->isActive());
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, pointIn(5, 0.3));
        QVERIFY(m_log->selectionText().isNull());
    }

    void selectingEveryRowCopiesTheirTexts()
    {
        // The spy also covers the call on the empty log, which must emit nothing; the single
        // signal counted later is then for all six rows together.
        QSignalSpy changed(m_log.get(), &ChatLog::selectionChanged);
        m_log->selectAllLines();
        QVERIFY(changed.isEmpty());
        QVERIFY(m_log->selectionText().isNull());

        appendConversation();
        m_log->selectAllLines();
        QCOMPARE(changed.size(), 1);
        // Six rows give five lines: the picture row adds no text and no blank line.
        QCOMPARE(m_log->selectionText(),
            QStringLiteral("10:00:00\nteacher\nhello everyone\nstudent\na < b & \"c\""));
        QVERIFY(m_log->copyAction()->isEnabled());
        QTest::mousePress(viewport(), Qt::LeftButton, {}, pointIn(0, 0.5));
        QVERIFY(m_log->selectionText().isNull());
    }

    void theShortcutsCopy()
    {
        appendConversation();
        // Key shortcuts only fire in the active window, so being exposed is not enough here.
        m_log->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_log.get()));
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, pointIn(2, 0.3));
        QTest::keyClick(m_log.get(), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello everyone"));
        // Cleared in between, so the second check can't pass on what Ctrl+Insert copied.
        QApplication::clipboard()->clear();
        QTest::keyClick(m_log.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello everyone"));
    }

    // Where the platform has a selection buffer (X11), selecting fills it.
    void selectingFillsTheSelectionBuffer()
    {
        if (!QApplication::clipboard()->supportsSelection())
            QSKIP("this platform has no selection buffer");
        appendConversation();
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, pointIn(5, 0.3));
        QTRY_COMPARE(QApplication::clipboard()->text(QClipboard::Selection),
            QStringLiteral("a < b & \"c\""));
        // Selecting alone must leave the ordinary clipboard as init() cleared it.
        QVERIFY(QApplication::clipboard()->text(QClipboard::Clipboard).isEmpty());
    }

    void aDragPastTheTopScrollsUp()
    {
        for (int i = 0; i < 80; ++i)
            m_log->appendLine(TextRow(QStringLiteral("line %1").arg(i)));
        m_log->placeNewLines();
        QScrollBar* bar = m_log->verticalScrollBar();
        const int start = bar->value();
        // The log has to start well below the top, or there would be no room for the 30 units of
        // upward scrolling awaited below.
        QVERIFY(start > 100);
        const QPoint press = pointIn(m_log->visibleLines().at(2)->rowIndex(), 0.2);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, press);
        // The pointer stops 20 pixels above the viewport and no further move is sent, so the log
        // must go on scrolling by itself.
        Drag(viewport(), QPoint(press.x(), -20));
        QTRY_VERIFY(bar->value() <= start - 30);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(press.x(), -20));
        // The timer keeps ticking, with nothing to do.
        const int stopped = bar->value();
        // Calls the slot by name, and directly since both share a thread, so the bar can be
        // compared right away. A renamed slot makes invokeMethod return false and fails the test.
        QVERIFY(QMetaObject::invokeMethod(m_log.get(), "onSelectionTimerTimeout"));
        QCOMPARE(bar->value(), stopped);
    }

    void theExportHoldsOneEntryPerTextMessage()
    {
        m_log->appendLine(TextRow(QStringLiteral("10:00:00"), ChatLineContent::KindTime));
        m_log->appendLine(TextRow(QStringLiteral("S1"), ChatLineContent::KindSender));
        m_log->appendLine(TextRow(QStringLiteral("M1")));
        m_log->appendLine(TextRow(QStringLiteral("S1"), ChatLineContent::KindImageSender));
        m_log->appendLine(PictureRow(QStringLiteral(":/resource/chat/x1/sending.png"), false));
        m_log->appendLine(TextRow(QStringLiteral("学生二"), ChatLineContent::KindSender));
        m_log->appendLine(TextRow(QStringLiteral("你好 <b>")));
        const QString path = nvclass::test::TestHome() + QStringLiteral("/chat.txt");
        QVERIFY(m_log->exportTo(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Seven rows give two entries of sender, six spaces and text. The time, the image sender
        // and the picture leave no trace, and "<b>" stays as typed.
        QCOMPARE(file.readAll(), QStringLiteral("S1      M1\n学生二      你好 <b>\n").toUtf8());
    }

    // A text too long to be shown whole is exported whole.
    void theExportKeepsALongTextWhole()
    {
        // Twice the display limit, so an export taken from the shown text would come out too
        // short.
        const QString text = QString(ChatShownText::kShownLimit * 2, QLatin1Char('a'));
        m_log->appendLine(TextRow(QStringLiteral("S1"), ChatLineContent::KindSender));
        m_log->appendLine(TextRow(text));
        const QString path = nvclass::test::TestHome() + QStringLiteral("/long.txt");
        QVERIFY(m_log->exportTo(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), (QStringLiteral("S1      ") + text + QLatin1Char('\n')).toUtf8());
    }

    // A full disk takes the entries into its buffer and fails them when
    // they are written out: that is a failed export, not a written one.
    void aFullDiskFailsTheExport()
    {
        // Where the device doesn't exist, isWritable() is false as well, so the test is skipped
        // there.
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
            QSKIP("no /dev/full to write to");
        appendConversation();
        QVERIFY(!m_log->exportTo(QStringLiteral("/dev/full")));
    }

    void anUnwritablePlaceGetsNothing()
    {
        appendConversation();
        // Nothing here creates the "missing" folder, and the export must fail without making it.
        const QString path = nvclass::test::TestHome() + QStringLiteral("/missing/chat.txt");
        QVERIFY(!m_log->exportTo(path));
        QVERIFY(!QFile::exists(path));
    }

    void theExportAsksForTheFile_data()
    {
        // The column name must match the one in QFETCH. Each row below is a separate run with its
        // own init() and cleanup().
        QTest::addColumn<bool>("chosen");
        QTest::newRow("file chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    // The export asks for the file on the desktop; cancelling writes nothing.
    void theExportAsksForTheFile()
    {
        QFETCH(bool, chosen);
        appendConversation();
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QVERIFY(QDir().mkpath(desktop));
        const QString path = desktop + QStringLiteral("/lesson.log");
        // The "file chosen" run leaves this file behind, which would make the "cancelled" run fail
        // its check that no file exists.
        QFile::remove(path);
        QString title;
        QStringList filters;
        QTimer poll;
        // The results are read straight after trigger(), so the dialog has to be answered while
        // that call is still running. The poll is therefore started first and ticks inside the
        // dialog's own event loop; a tick that finds no file dialog waits for the next, 20 ms
        // later.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before answering, so a later tick can't answer the same dialog twice.
            poll.stop();
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            if (chosen)
                nvclass::test::AcceptFileDialog(*dialog, path);
            else
                dialog->reject();
        });
        poll.start(20);
        m_log->exportAction()->trigger();
        QCOMPARE(title, QStringLiteral("导出全部消息"));
        QCOMPARE(filters, QStringList { QStringLiteral("Text files(*.log *.txt)") });
        QCOMPARE(QFile::exists(path), chosen);
        if (!chosen)
            return;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
            QStringLiteral("teacher      hello everyone\nstudent      a < b & \"c\"\n").toUtf8());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included at the end, after the
// declaration.
NVCLASS_TEST_MAIN(TestChatLogSelection)
#include "tst_chatlogselection.moc"
