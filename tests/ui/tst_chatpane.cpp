#include "FreshWindow.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/NoticeCodes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "data/chatImageStruct.h"
#include "platform/UserDefaults.h"
#include "ui/chatArea/ChatIntake.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatText.h"
#include "ui/chatArea/ChatTextEdit.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/EmojiCatalog.h"
#include "ui/chatArea/EmojiItem.h"
#include "ui/chatArea/EmojiTable.h"
#include "ui/chatArea/EmojiWidget.h"
#include "ui/chatArea/Image.h"
#include "ui/chatArea/MarkItem.h"
#include "ui/chatArea/MarkList.h"
#include "ui/chatArea/Spinner.h"
#include "window/ClassroomGeometry.h"
#include "window/LeftArea.h"
#include "window/MainWindow.h"

#include <QFocusEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

qint64 at(int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 12, 13), QTime(hour, minute, second)).toSecsSinceEpoch();
}

} // namespace

// The chat pane inside a classroom window whose data layer is not connected:
// the tabs by role, the chat right, sending, time lines, emoji, like
// notices and the marks tab, driven through the pane's own entries.
class TestChatPane : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<nvclass::test::LogCapture> m_log;

    DataManager* data() { return Nexus::GetDataManager(); }
    ChatWidget& chat() { return m_window->Right().Chat(); }

    void enterAs(int role, int permission)
    {
        data()->m_dwUserRole = role;
        data()->m_dwUserId = 2102;
        data()->m_strUserName = QStringLiteral("小明");
        data()->SetPermission(permission);
        Nexus::Instance()->OnDataPrepPhase(DataPrepReady);
        Nexus::GetProfile()->m_dwLoginPhase = LoginPhaseInClassroom;
        m_window->resize(1000, 640);
        m_window->show();
        m_window->OnLayoutRefresh();
        chat().UpdateUIByPermission(permission);
    }

    // Lets the pane show what was handed to it and the log place its rows,
    // as the event loop does between two turns.
    bool settled()
    {
        return QTest::qWaitFor(
            [this] {
                const auto* intake = chat().findChild<ChatIntake*>();
                return (!intake || intake->isEmpty()) && !chat().m_chatLog->hasNewLines();
            },
            10000);
    }

    QStringList timeLines()
    {
        const QRegularExpression timeLine(QStringLiteral("^1:"));
        return rows().filter(timeLine).replaceInStrings(timeLine, QString());
    }

    static chatImageStruct Picture(const QString& sender, qint64 time, int senderId = 0)
    {
        chatImageStruct picture;
        picture.m_dwTimestamp = int(time);
        picture.m_dwUid = senderId;
        picture.m_strOperatorUserName = sender;
        picture.m_strImageId = QStringLiteral("picture-1");
        picture.m_strSlideSize = QStringLiteral("120x90");
        return picture;
    }

    // The x of the cell of each row of one text cell of the kind.
    QList<qreal> xsOfKind(int kind)
    {
        settled();
        QList<qreal> xs;
        ChatLog* log = chat().m_chatLog;
        for (int i = 0; i < log->lineCount(); ++i) {
            if (log->lineAt(i)->singleCellType() == kind)
                xs << log->lineAt(i)->cellAt(0)->x();
        }
        return xs;
    }

    // The rows of the log as "kind:text" ("image:<path>" for pictures).
    QStringList rows()
    {
        settled();
        QStringList shown;
        ChatLog* log = chat().m_chatLog;
        for (int i = 0; i < log->lineCount(); ++i) {
            const ChatLinePtr line = log->lineAt(i);
            for (int column = 0; column < line->columnCount(); ++column) {
                ChatLineContent* cell = line->cellAt(column);
                if (auto* image = dynamic_cast<Image*>(cell))
                    shown << QStringLiteral("image:") + image->slidePath();
                else if (qobject_cast<ChatText*>(cell))
                    shown << QString::number(cell->type()) + QLatin1Char(':') + cell->plainText();
            }
        }
        return shown;
    }

    // A small picture to send, as a file the user picked.
    static bool SaveWhitePicture(const QString& path)
    {
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(Qt::white);
        return picture.save(path, "PNG");
    }

    // Whether the log shows the red of the refresh picture anywhere.
    bool Reddish()
    {
        const QImage shown = chat().m_chatLog->viewport()->grab().toImage();
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor colour = shown.pixelColor(x, y);
                if (colour.red() > 200 && colour.green() < 120 && colour.blue() < 120)
                    return true;
            }
        }
        return false;
    }

    MarkInfoPtr addMark(const QString& uuid, const QString& text, int offset)
    {
        auto mark = MarkInfoPtr::create();
        mark->m_strUuid = uuid;
        mark->m_strText = text;
        mark->m_dwTimeOffset = offset;
        data()->AppendMark(mark);
        return mark;
    }

    QStringList markRows()
    {
        QStringList shown;
        for (const MarkItem* item : chat().m_markList->Items())
            shown << item->lblMarkTime.text() + QLatin1Char(' ') + item->strMarkDesc;
        return shown;
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/chatpane.ini"));
    }

    void init()
    {
        m_log = std::make_unique<nvclass::test::LogCapture>();
        m_window = nvclass::test::FreshMainWindow();
    }

    void cleanup()
    {
        m_window.reset();
        QVERIFY(!m_log->contains(QStringLiteral("relay fault")));
        m_log.reset();
    }

    void theTabsFollowTheRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("tabs");
        QTest::newRow("student") << int(RoleStudent) << true;
        QTest::newRow("teacher") << int(RoleTeacher) << false;
    }

    void theTabsFollowTheRole()
    {
        QFETCH(int, role);
        QFETCH(bool, tabs);
        enterAs(role, 16);
        QCOMPARE(chat().m_tabWidget != nullptr, tabs);
        QCOMPARE(chat().m_markList != nullptr, tabs);
        QVERIFY(chat().isVisible());
        QCOMPARE(chat().width(), m_window->Right().width());
        if (tabs) {
            QCOMPARE(chat().m_tabWidget->count(), 2);
            QCOMPARE(chat().m_tabWidget->tabText(0), QStringLiteral("聊天"));
            QCOMPARE(chat().m_tabWidget->tabText(1), QStringLiteral("标记"));
            QCOMPARE(chat().m_tabWidget->width(), chat().width() - 1);
            // The hint row is there from the start.
            QCOMPARE(chat().m_markList->count(), 1);
        } else {
            QCOMPARE(chat().contentWidget->parentWidget(), &m_window->Right());
            QCOMPARE(chat().contentWidget->pos(), chat().pos());
        }
    }

    void theChatRightSwitchesTheInput()
    {
        enterAs(RoleStudent, 0);
        ChatTextEdit* input = chat().m_inputEdit;
        QCOMPARE(input->toPlainText(), QStringLiteral("您没有聊天权限"));
        QVERIFY(!input->isEnabled());
        QCOMPARE(input->cursor().shape(), Qt::ForbiddenCursor);
        chat().UpdateUIByPermission(16);
        QVERIFY(input->isEnabled());
        QVERIFY(input->toPlainText().isEmpty());
        QCOMPARE(input->placeholderText(), QStringLiteral("说点什么吧~"));
    }

    // The hint shows, grey, only while the empty input is not being typed
    // into: with the focus the input is white and empty.
    void theHintGoesWhileTheInputHasTheFocus()
    {
        enterAs(RoleStudent, 16);
        ChatTextEdit* input = chat().m_inputEdit;
        QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(input, &focusIn);
        QVERIFY(input->placeholderText().isEmpty());
        QVERIFY(input->toPlainText().isEmpty());
        QVERIFY(input->styleSheet().contains(QStringLiteral("color:#333333")));
        QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(input, &focusOut);
        QCOMPARE(input->placeholderText(), QStringLiteral("说点什么吧~"));
        QVERIFY(input->styleSheet().contains(QStringLiteral("color:#aaaaaa")));
    }

    void returnSendsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("left");
        QTest::newRow("return sends")
            << "hello" << int(Qt::NoModifier) << QStringList { "hello" } << QString();
        QTest::newRow("shift+return breaks the line, sends nothing")
            << "hello" << int(Qt::ShiftModifier) << QStringList() << "hello\n";
        QTest::newRow("nothing typed sends nothing")
            << QString() << int(Qt::NoModifier) << QStringList() << QString();
        QTest::newRow("blanks only send nothing")
            << "   " << int(Qt::NoModifier) << QStringList() << "   ";
        QTest::newRow("markup goes as typed")
            << "<b>x</b> & y" << int(Qt::NoModifier) << QStringList { "<b>x</b> & y" } << QString();
    }

    void returnSendsWhatWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(int, modifiers);
        QFETCH(QStringList, sent);
        QFETCH(QString, left);
        enterAs(RoleStudent, 16);
        QSignalSpy sends(data(), &DataManager::SendChatMsg);
        ChatTextEdit* input = chat().m_inputEdit;
        input->setFocus();
        input->setPlainText(typed);
        input->moveCursor(QTextCursor::End);
        QTest::keyClick(input, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QStringList texts;
        for (const QList<QVariant>& send : sends)
            texts << send.at(0).toString();
        QCOMPARE(texts, sent);
        QCOMPARE(input->toPlainText(), left);
        if (!sent.isEmpty())
            QCOMPARE(rows().mid(1), (QStringList { "2:小明", "8:" + sent.first() }));
    }

    void withoutTheRightNothingIsSent()
    {
        enterAs(RoleStudent, 0);
        QSignalSpy sends(data(), &DataManager::SendChatMsg);
        chat().onSendTriggered();
        QCOMPARE(sends.count(), 0);
        QCOMPARE(chat().m_chatLog->lineCount(), 0);
    }

    // A new time line takes a gap of more than a minute: one second more
    // than a minute, not a minute exactly.
    void timeLinesMarkGapsOfAMinute_data()
    {
        QTest::addColumn<QList<qint64>>("stamps");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QStringList>("lines");
        const qint64 later = at(11, 0, 0);
        QTest::newRow("within a minute: one line")
            << QList<qint64> { at(10, 0, 0), at(10, 0, 59) } << later << QStringList { "10:00:00" };
        QTest::newRow("a minute exactly: one line")
            << QList<qint64> { at(10, 0, 0), at(10, 1, 0) } << later << QStringList { "10:00:00" };
        QTest::newRow("a second more: a second line") << QList<qint64> { at(10, 0, 0),
            at(10, 1, 1) } << later << QStringList { "10:00:00", "10:01:01" };
        QTest::newRow("two minutes later: a second line") << QList<qint64> { at(10, 0, 0),
            at(10, 0, 59), at(10, 2, 0) } << later << QStringList { "10:00:00", "10:02:00" };
        QTest::newRow("an older message gets its own line") << QList<qint64> { at(10, 2, 0),
            at(10, 1, 30) } << later << QStringList { "10:02:00", "10:01:30" };
        QTest::newRow("no stamp: the clock's time")
            << QList<qint64> { at(10, 0, 0), 0 } << later << QStringList { "10:00:00", "11:00:00" };
        QTest::newRow("no stamp, 59 s on the clock: one line")
            << QList<qint64> { at(10, 0, 0), 0 } << at(10, 0, 59) << QStringList { "10:00:00" };
        QTest::newRow("no stamp, a minute exactly on the clock: one line")
            << QList<qint64> { at(10, 0, 0), 0 } << at(10, 1, 0) << QStringList { "10:00:00" };
        QTest::newRow("no stamp, a second more on the clock: a second line")
            << QList<qint64> { at(10, 0, 0), 0 } << at(10, 1, 1)
            << QStringList { "10:00:00", "10:01:01" };
        QTest::newRow("no stamp, a minute and a second before: a second line")
            << QList<qint64> { at(10, 0, 0), 0 } << at(9, 58, 59)
            << QStringList { "10:00:00", "09:58:59" };
    }

    void timeLinesMarkGapsOfAMinute()
    {
        QFETCH(QList<qint64>, stamps);
        QFETCH(qint64, now);
        QFETCH(QStringList, lines);
        enterAs(RoleStudent, 16);
        chat().m_fnNow = [now] { return QDateTime::fromSecsSinceEpoch(now); };
        for (qint64 stamp : stamps)
            emit chat().DirectShowChatMsg(
                QStringLiteral("王老师"), QStringLiteral("hi"), int(stamp));
        QCOMPARE(timeLines(), lines);
    }

    // After re-entering, the history's texts, pictures and emoji keep their
    // times in order: each takes its own time, and one without a time stays
    // under the line before it (the clock would say when the lesson was
    // entered again, above older messages).
    void theHistoryKeepsItsTimesInOrder()
    {
        enterAs(RoleStudent, 16);
        chat().m_fnNow = [] { return QDateTime::fromSecsSinceEpoch(at(8, 2, 16)); };
        emit chat().ShowChatMsg(QStringLiteral("王老师"), QStringLiteral("早"), int(at(7, 50, 0)));
        emit chat().ShowChatImageMsg(
            QVariant::fromValue(Picture(QStringLiteral("王老师"), at(7, 51, 30))));
        emit chat().ShowChatMsg(QStringLiteral("王老师"), QStringLiteral("没有时间"), 0);
        emit chat().ShowChatMsg(
            QStringLiteral("王老师"), QStringLiteral(":e_grinning"), int(at(7, 53, 0)));
        emit chat().ShowChatMsg(QStringLiteral("王老师"), QStringLiteral("好"), int(at(7, 53, 50)));
        QCOMPARE(timeLines(), (QStringList { "07:50:00", "07:51:30", "07:53:00" }));
    }
    // A history that spans a night: yesterday noon's text, tonight's picture
    // and this noon's like keep the order they were given in, each on the
    // 24-hour clock (neither "0:11" nor "12:11 AM" for a quarter past
    // midnight), whatever the clock says now.
    void theHistoryShowsNoonAndMidnightAsTheClockDoes()
    {
        enterAs(RoleTeacher, 16);
        const qint64 yesterdayNoon
            = QDateTime(QDate(2026, 12, 12), QTime(12, 11)).toSecsSinceEpoch();
        chat().m_fnNow = [] { return QDateTime::fromSecsSinceEpoch(at(12, 16, 0)); };
        emit chat().ShowChatMsg(
            QStringLiteral("王老师"), QStringLiteral("预习"), int(yesterdayNoon));
        emit chat().ShowChatImageMsg(
            QVariant::fromValue(Picture(QStringLiteral("小明"), at(0, 11, 0))));
        emit chat().ShowChatSystemMsg(
            QStringLiteral("小红"), QStringLiteral("老师辛苦了，给个赞"), int(at(12, 12, 30)));
        emit chat().ShowChatMsg(
            QStringLiteral("王老师"), QStringLiteral("晚安"), int(at(23, 59, 59)));
        QCOMPARE(timeLines(), (QStringList { "12:11:00", "00:11:00", "12:12:30", "23:59:59" }));
    }

    // When the log is emptied and filled again, its first message has a time
    // line even when it lies within a minute of the last line shown before.
    void anEmptiedLogStartsItsTimeLinesAfresh_data()
    {
        QTest::addColumn<bool>("leaving");
        QTest::newRow("the history again after a renewed connection") << false;
        QTest::newRow("leaving and entering again") << true;
    }

    void anEmptiedLogStartsItsTimeLinesAfresh()
    {
        QFETCH(bool, leaving);
        enterAs(RoleStudent, 16);
        emit chat().DirectShowChatMsg(
            QStringLiteral("王老师"), QStringLiteral("hi"), int(at(10, 0, 0)));
        if (leaving) {
            m_window->Right().OnCleanUp();
            enterAs(RoleStudent, 16);
        } else {
            emit data()->ChatCleared();
            QTRY_COMPARE(chat().m_chatLog->lineCount(), 0);
        }
        emit chat().ShowChatMsg(QStringLiteral("王老师"), QStringLiteral("hi"), int(at(10, 0, 0)));
        emit chat().ShowChatMsg(QStringLiteral("王老师"), QStringLiteral("好"), int(at(10, 0, 30)));
        QCOMPARE(timeLines(), QStringList { "10:00:00" });
    }

    // The like notice in the narrowest right column of each window size: the
    // service's own words show whole (what a copy of the notice takes is
    // what it shows) and the bubble with its like picture lies inside the
    // log; only a notice longer than that room is cut.
    void aLikeNoticeShowsWholeInTheRightColumn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("whole");
        const QString words = QStringLiteral("老师辛苦了，给个赞");
        const QString longer = QStringLiteral("老师辛苦了，今天的课讲得太清楚了，给个赞");
        for (const QSize& size : { QSize(1000, 640), QSize(1366, 768) }) {
            const QByteArray tag
                = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
            QTest::newRow("teacher, " + tag) << size << int(RoleTeacher) << words << true;
            QTest::newRow("student, " + tag) << size << int(RoleStudent) << words << true;
            QTest::newRow("long, " + tag) << size << int(RoleTeacher) << longer << false;
        }
    }

    void aLikeNoticeShowsWholeInTheRightColumn()
    {
        QFETCH(QSize, size);
        QFETCH(int, role);
        QFETCH(QString, notice);
        QFETCH(bool, whole);
        enterAs(role, 16);
        // The wide participant column leaves the right column its least room.
        if (m_window->Left().DisplayMode() != ClassroomGeometry::DisplayWide)
            m_window->Left().OnZoomInOutUsrArea();
        m_window->resize(size);
        m_window->OnLayoutRefresh();
        emit chat().ShowChatSystemMsg(QStringLiteral("小红"), notice, int(at(12, 12, 0)));
        QVERIFY(settled());
        ChatLog* log = chat().m_chatLog;
        auto* cell = qobject_cast<ChatText*>(log->lineAt(log->lineCount() - 1)->cellAt(0));
        QVERIFY(cell && cell->hasDocument());
        cell->selectBlockAt(cell->sceneBoundingRect().center());
        QCOMPARE(cell->selectedText() == notice, whole);
        const QRect shown = log->mapFromScene(cell->sceneBoundingRect()).boundingRect();
        QVERIFY2(log->viewport()->rect().contains(shown),
            qPrintable(QStringLiteral("bubble at %1..%2 in a log %3 wide")
                           .arg(shown.left())
                           .arg(shown.right())
                           .arg(log->viewport()->width())));
    }

    void aWholeEmojiCodeShowsItsPicture_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("a code alone")
            << ":e_grinning"
            << QStringList { "4:王老师", "image::/resource/emoji/x1.5/e_grinning.png" };
        QTest::newRow("a code inside a text")
            << "hi :e_grinning" << QStringList { "2:王老师", "8:hi :e_grinning" };
        QTest::newRow("an unknown code") << ":e_nothing"
                                         << QStringList { "2:王老师",
                                                "8:"
                                                ":e_nothing" };
    }

    void aWholeEmojiCodeShowsItsPicture()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, shown);
        enterAs(RoleStudent, 16);
        emit chat().DirectShowChatMsg(QStringLiteral("王老师"), content, int(at(10, 0, 0)));
        QCOMPARE(rows().mid(1), shown);
        if (content == QLatin1String(":e_grinning"))
            QCOMPARE(chat().m_chatLog->lineAt(2)->cellAt(0)->boundingRect().size(), QSizeF(36, 36));
    }

    void aLikeNoticeShowsItsTextAsWritten()
    {
        enterAs(RoleTeacher, 16);
        const QString text = QStringLiteral("<b>赞</b> & 谢谢");
        emit chat().ShowChatSystemMsg(QStringLiteral("小红"), text, int(at(10, 0, 0)));
        QCOMPARE(rows().mid(1), (QStringList { "2:小红", "8:" + text }));
        // What the notice shows is that text too, not its markup's escapes.
        QVERIFY(settled());
        auto* notice = qobject_cast<ChatText*>(chat().m_chatLog->lineAt(2)->cellAt(0));
        QVERIFY(notice && notice->hasDocument());
        notice->selectBlockAt(notice->sceneBoundingRect().center());
        QCOMPARE(notice->selectedText(), text);
    }

    // Texts, emoji and pictures are the user's own by one rule, the
    // writer's id: another student of the same name stands on the others'
    // side; a message that names no writer is nobody's own.
    void ownTextsAndPicturesAreKnownAlike()
    {
        enterAs(RoleStudent, 16);
        emit chat().ShowChatMsg(
            QStringLiteral("小明"), QStringLiteral("同名的"), int(at(10, 0, 0)), 2103);
        emit chat().ShowChatImageMsg(
            QVariant::fromValue(Picture(QStringLiteral("小明"), at(10, 0, 5), 2103)));
        emit chat().ShowChatMsg(
            QStringLiteral("小明"), QStringLiteral("无名的"), int(at(10, 0, 5)));
        emit chat().ShowChatMsg(
            QStringLiteral("小明"), QStringLiteral("我的"), int(at(10, 0, 9)), 2102);
        emit chat().ShowChatImageMsg(
            QVariant::fromValue(Picture(QStringLiteral("小明"), at(10, 0, 9), 2102)));
        const QList<qreal> textSenders = xsOfKind(ChatLineContent::KindSender);
        const QList<qreal> pictureSenders = xsOfKind(ChatLineContent::KindImageSender);
        QCOMPARE(textSenders.size(), 3);
        QCOMPARE(pictureSenders.size(), 2);
        QCOMPARE(textSenders.mid(0, 2), (QList<qreal> { 0.0, 0.0 }));
        QCOMPARE(pictureSenders[0], 0.0);
        QVERIFY(textSenders[2] > 100 && pictureSenders[1] > 100); // own side
        // The own picture's indicator stands before it, another's after it.
        ChatLog* log = chat().m_chatLog;
        QList<int> firstCells;
        for (int i = 0; i < log->lineCount(); ++i) {
            if (log->lineAt(i)->columnCount() == 2)
                firstCells << log->lineAt(i)->cellAt(0)->type();
        }
        QCOMPARE(
            firstCells, (QList<int> { ChatLineContent::KindImage, ChatLineContent::KindSpinner }));
    }

    // A received picture whose thumbnail cannot be fetched shows the
    // refresh picture instead of turning for ever.
    void aPictureThatCannotBeFetchedSaysSo()
    {
        enterAs(RoleStudent, 16);
        emit chat().ShowChatImageMsg(
            QVariant::fromValue(Picture(QStringLiteral("王老师"), at(10, 0, 0))));
        QVERIFY(!Reddish());
        emit Nexus::Instance()->DownloadFailed(DownloadTypeChatImage, QStringLiteral("picture-1"));
        QCoreApplication::processEvents();
        QVERIFY(!Reddish()); // the full size only fills the cache
        emit Nexus::Instance()->DownloadFailed(
            DownloadTypeChatThumbnail, QStringLiteral("picture-1"));
        QTRY_VERIFY(Reddish());
    }

    // A picture's addresses come from its sender: only web addresses are
    // handed to the download manager; any other is not fetched at all and
    // the row shows the failure picture at once.
    void onlyWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("http") << "http://127.0.0.1:9/static/chat/chat-1-slide.png" << true;
        QTest::newRow("https") << "https://127.0.0.1:9/chat-1-slide.png" << true;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("a bare path") << "/proc/self/environ" << false;
        QTest::newRow("a device") << "/dev/urandom" << false;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/chat-1-slide.png" << false;
    }

    void onlyWebAddressesAreFetched()
    {
        QFETCH(QString, address);
        QFETCH(bool, fetched);
        enterAs(RoleTeacher, 16);
        QSignalSpy requests(Nexus::GetDownldManager(), &DownldManager::download);
        chatImageStruct picture = Picture(QStringLiteral("小红"), at(10, 0, 0), 2103);
        picture.m_strSlideUrl = address;
        picture.m_strNormalUrl = QString(address).replace(QLatin1String("slide"), QLatin1String("normal"));
        emit chat().ShowChatImageMsg(QVariant::fromValue(picture));
        QCoreApplication::processEvents();
        // The thumbnail only: the full size waits until the picture is opened.
        QCOMPARE(requests.size(), fetched ? 1 : 0);
        if (fetched)
            QCOMPARE(requests.first().first().value<DownloadElem>().type, int(DownloadTypeChatThumbnail));
        const Image* image = nullptr;
        ChatLog* log = chat().m_chatLog;
        for (int i = 0; i < log->lineCount(); ++i) {
            for (int column = 0; column < log->lineAt(i)->columnCount(); ++column) {
                if (auto* cell = dynamic_cast<Image*>(log->lineAt(i)->cellAt(column)))
                    image = cell;
            }
        }
        QVERIFY(image);
        // A fetched one shows once its download ends, which is not awaited.
        if (!fetched)
            QVERIFY(image->isBroken());
    }

    void theEmojiButtonTogglesThePopupAboveIt()
    {
        enterAs(RoleStudent, 16);
        EmojiWidget* popup = chat().m_pEmojiWidget;
        // Before its button is pressed the popup stays hidden, also when a
        // new layout shows the pane again (it lay over the "聊天" tab).
        chat().hide();
        chat().show();
        QVERIFY(popup && popup->isHidden());
        QTest::mouseClick(chat().emoteButton, Qt::LeftButton);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->parentWidget(), m_window.get());
        QCOMPARE(popup->size(), QSize(180, 210));
        const QPoint button = chat().emoteButton->mapTo(m_window.get(), QPoint(0, 0));
        QCOMPARE(popup->pos(), button - QPoint(90, 210));
        QCOMPARE(popup->Table()->size(), QSize(162, 194));
        QCOMPARE(popup->Table()->Paths().size(), 29);
        // Every emoji's 32 x 32 cell shows whole inside the grid.
        EmojiTable* table = popup->Table();
        for (int i = 0; i < 29; ++i) {
            const QRect cell = table->visualRect(table->model()->index(i / 5, i % 5));
            QCOMPARE(table->columnWidth(i % 5), 32);
            QCOMPARE(table->rowHeight(i / 5), 32);
            QVERIFY2(table->viewport()->rect().contains(cell),
                qPrintable(EmojiCatalog::Codes().value(i)));
        }
        QVERIFY(!popup->Table()->cellWidget(5, 4));
        QTest::mouseClick(chat().emoteButton, Qt::LeftButton);
        QVERIFY(popup->isHidden());
        QTest::mouseClick(chat().emoteButton, Qt::LeftButton);
        QVERIFY(popup->isVisible());
    }

    void anEmojiIsShownAndSentOnlyWithTheRight_data()
    {
        QTest::addColumn<int>("permission");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("with the chat right") << 16 << QStringList { ":e_smirking" };
        QTest::newRow("right revoked while the popup is open") << 0 << QStringList();
    }

    void anEmojiIsShownAndSentOnlyWithTheRight()
    {
        QFETCH(int, permission);
        QFETCH(QStringList, sent);
        enterAs(RoleStudent, 16);
        QTest::mouseClick(chat().emoteButton, Qt::LeftButton);
        data()->SetPermission(permission);
        QSignalSpy sends(data(), &DataManager::SendChatMsg);
        QSignalSpy notices(&m_window->Middle(), &MiddleArea::ShowMsgNotifyWidget);
        auto* smirking = qobject_cast<EmojiItem*>(chat().m_pEmojiWidget->Table()->cellWidget(4, 3));
        QVERIFY(smirking);
        QTest::mouseClick(smirking, Qt::LeftButton);
        QCOMPARE(sends.count(), sent.size());
        if (sent.isEmpty()) {
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.first().at(0).toInt(), int(NoticeNoChatRight));
            QVERIFY(chat().m_pEmojiWidget->isVisible());
            QCOMPARE(chat().m_chatLog->lineCount(), 0);
            return;
        }
        QCOMPARE(sends.first().at(0).toString(), sent.first());
        QVERIFY(chat().m_pEmojiWidget->isHidden());
        QCOMPARE(rows().mid(1),
            (QStringList { "4:小明", "image::/resource/emoji/x1.5/e_smirking.png" }));
    }

    void theMarksTabListsTheOwnMarks()
    {
        enterAs(RoleStudent, 16);
        addMark(QStringLiteral("m1"), QStringLiteral("first"), 125);
        addMark(QStringLiteral("m2"), QStringLiteral("second"), 3725);
        chat().OnAddNewMarkItem(QStringLiteral("m1"));
        QCOMPARE(chat().m_tabWidget->currentIndex(), 1);
        chat().OnRenderMarkList();
        // A list that comes again (after a reconnection) shows each mark once.
        chat().OnRenderMarkList();
        const QString hint = QString::fromUtf8(MarkList::kHintText);
        QCOMPARE(markRows(), (QStringList { "02:05 first", "62:05 second", " " + hint }));
        chat().OnDelMarkItem(QStringLiteral("unknown"));
        QCOMPARE(chat().m_markList->count(), 3);
        chat().OnDelMarkItem(QStringLiteral("m1"));
        QCOMPARE(markRows(), (QStringList { "62:05 second", " " + hint }));
        QCOMPARE(chat().m_markList->Items().first()->width(), chat().width() - 18);
    }

    void editingAMarkSendsItsTextOnce()
    {
        enterAs(RoleStudent, 16);
        addMark(QStringLiteral("m1"), QStringLiteral("first"), 10);
        chat().OnAddNewMarkItem(QStringLiteral("m1"));
        MarkItem* row = chat().m_markList->ItemOf(QStringLiteral("m1"));
        QSignalSpy edits(data(), &DataManager::UserEditMark);
        QTest::mouseClick(&row->btnMarkEdit, Qt::LeftButton);
        QCOMPARE(row->height(), 120);
        QVERIFY(row->btnMarkDone.isVisible());
        QCOMPARE(row->btnMarkDone.text(), QStringLiteral("完成"));
        QVERIFY(row->markDesc.isEnabled());
        QTest::mouseClick(&row->btnMarkDone, Qt::LeftButton);
        QCOMPARE(row->height(), 80);
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.first(), (QList<QVariant> { "m1", "first" }));
        // The service refuses a new text: the row shows the kept one again.
        row->markDesc.setPlainText(QStringLiteral("refused"));
        QTest::mouseClick(&row->btnMarkDone, Qt::LeftButton);
        QCOMPARE(edits.last(), (QList<QVariant> { "m1", "refused" }));
        chat().OnMarkEditRefused(QStringLiteral("m1"));
        QCOMPARE(row->markDesc.toPlainText(), QStringLiteral("first"));
        QCOMPARE(row->strMarkDesc, QStringLiteral("first"));
    }

    void deletingWaitsForTheService()
    {
        enterAs(RoleStudent, 16);
        addMark(QStringLiteral("m1"), QStringLiteral("first"), 10);
        chat().OnAddNewMarkItem(QStringLiteral("m1"));
        QSignalSpy deletes(data(), &DataManager::UserDelMark);
        MarkItem* row = chat().m_markList->ItemOf(QStringLiteral("m1"));
        row->RefreshUI(chat().m_markList);
        QTest::mouseClick(&row->btnMarkDel, Qt::LeftButton);
        QCOMPARE(deletes.count(), 1);
        QCOMPARE(deletes.first().at(0).toString(), QStringLiteral("m1"));
        QCOMPARE(chat().m_markList->count(), 2);
    }

    void aLongMarkTextIsCutFromTheCursorInOneGo()
    {
        enterAs(RoleStudent, 16);
        addMark(QStringLiteral("m1"), QString(), 10);
        chat().OnAddNewMarkItem(QStringLiteral("m1"));
        MarkItem* row = chat().m_markList->ItemOf(QStringLiteral("m1"));
        QTest::mouseClick(&row->btnMarkEdit, Qt::LeftButton);
        QSignalSpy changes(&row->markDesc, &QTextEdit::textChanged);
        row->markDesc.insertPlainText(QString(3000, QLatin1Char('w')));
        const QFontMetrics metrics(row->font());
        QVERIFY(row->markDesc.document()->size().height()
            < row->markDesc.height() + metrics.ascent() + metrics.descent());
        QVERIFY(!row->markDesc.toPlainText().isEmpty());
        QCOMPARE(changes.count(), 1);
    }

    // The teaching side sees a student's text, emoji, picture and like in
    // one column, the own messages on the right.
    void aTeachersPaneShowsEveryKindOfMessage()
    {
        enterAs(RoleTeacher, 16);
        data()->m_strUserName = QStringLiteral("王老师");
        const qint64 start = QDateTime::currentSecsSinceEpoch() - 600;
        emit chat().ShowChatMsg(QStringLiteral("小明"), QStringLiteral("老师好！"), int(start));
        emit chat().ShowChatMsg(QStringLiteral("小明"), QStringLiteral(":e_beaming"), int(start));
        // The picture takes the own side's path, which shows it at once: the
        // messages handed over before it get their turn first, as the event
        // loop gives it them between a peer's message and a click.
        QVERIFY(settled());
        chat().ShowImageMessage(QStringLiteral(":/resource/userGuide/student/4.jpg"),
            QStringLiteral("小明"), QSize(100, 64), false, false);
        emit chat().ShowChatSystemMsg(
            QStringLiteral("小明"), QStringLiteral("老师辛苦了，给个赞"), int(start + 120));
        chat().m_inputEdit->setPlainText(QStringLiteral("大家好"));
        chat().onSendTriggered();
        QCOMPARE(rows().filter(QRegularExpression(QStringLiteral("^(image|8):"))),
            (QStringList { "8:老师好！", "image::/resource/emoji/x1.5/e_beaming.png",
                "image::/resource/userGuide/student/4.jpg", "8:老师辛苦了，给个赞", "8:大家好" }));
        QVERIFY(!chat().m_tabWidget);
        const QString shots = qEnvironmentVariable("NVCLASS_SHOTS_DIR");
        if (!shots.isEmpty())
            m_window->Right().grab().save(shots + QStringLiteral("/teacher-chat.png"));
    }

    // Peers' messages still waiting in the intake when the user sends an
    // emoji and a picture stand above them, as the own texts do; the
    // upload's answer, come before the picture's row, still reaches it.
    void ownPicturesKeepTheirPlaceAmongWaitingMessages_data()
    {
        QTest::addColumn<bool>("uploaded");
        QTest::newRow("the upload succeeds") << true;
        QTest::newRow("the upload fails") << false;
    }

    void ownPicturesKeepTheirPlaceAmongWaitingMessages()
    {
        QFETCH(bool, uploaded);
        enterAs(RoleStudent, 16);
        chat().m_fnNow = [] { return QDateTime::fromSecsSinceEpoch(at(10, 0, 30)); };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sent.png"));
        QVERIFY(SaveWhitePicture(path));
        QTest::mouseClick(chat().emoteButton, Qt::LeftButton);
        auto* smirking = qobject_cast<EmojiItem*>(chat().m_pEmojiWidget->Table()->cellWidget(4, 3));
        QVERIFY(smirking);

        // Enough of a flood that the rest waits for the next turn.
        const auto* intake = chat().findChild<ChatIntake*>();
        QVERIFY(intake);
        int sent = 0;
        while (intake->isEmpty() && sent < 100000)
            emit chat().ShowChatMsg(QStringLiteral("王老师"),
                QStringLiteral("peer %1").arg(sent++), int(at(10, 0, 0)));
        const QString last = QStringLiteral("peer %1").arg(sent);
        emit chat().ShowChatMsg(QStringLiteral("王老师"), last, int(at(10, 0, 0)));
        QVERIFY(!intake->isEmpty());
        QTest::mouseClick(smirking, Qt::LeftButton);
        chat().OnUploadChatImage(path);
        if (uploaded)
            emit Nexus::GetDownldManager()->UploadImageSuccess(QStringLiteral("sent.png"),
                QStringLiteral("uploaded-1"));
        else
            emit Nexus::GetDownldManager()->UploadImageFailed(path);
        QVERIFY(!intake->isEmpty());

        const QStringList shown = rows();
        QCOMPARE(shown.mid(shown.size() - 5),
            (QStringList { "8:" + last, "4:小明", "image::/resource/emoji/x1.5/e_smirking.png",
                "4:小明", "image:" + path }));
        const ChatLinePtr row = chat().m_chatLog->lastLine();
        auto* spinner = qobject_cast<Spinner*>(row->cellAt(0));
        QVERIFY(spinner);
        QCOMPARE(row->cellAt(1)->imageId(), uploaded ? QStringLiteral("uploaded-1") : QString());
        QCOMPARE(spinner->isFinished(), uploaded);
        if (!uploaded)
            QTRY_VERIFY(Reddish());
    }

    // The failed indicator is drawn in the red of the refresh picture.
    void aFailedUploadDoesNotLookAsIfItWereGoing()
    {
        enterAs(RoleStudent, 16);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sent.png"));
        QVERIFY(SaveWhitePicture(path));
        chat().OnUploadChatImage(path);
        QCOMPARE(rows().mid(1), (QStringList { "4:小明", "image:" + path }));
        QVERIFY(!Reddish());
        emit Nexus::GetDownldManager()->UploadImageFailed(path);
        QTRY_VERIFY(Reddish());
    }

    void leavingEmptiesThePane()
    {
        enterAs(RoleStudent, 16);
        emit chat().ShowChatMsg(QStringLiteral("王老师"), QStringLiteral("hi"), int(at(10, 0, 0)));
        m_window->Right().OnCleanUp();
        QVERIFY(chat().isHidden());
        QCOMPARE(chat().m_chatLog->lineCount(), 0);
        QVERIFY(!chat().m_tabWidget);
        QVERIFY(!chat().m_markList);
    }
};

NVCLASS_TEST_MAIN(TestChatPane)
#include "tst_chatpane.moc"
