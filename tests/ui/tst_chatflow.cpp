/*
 * Runs a whole client window and a second client's data layer against one local service, and
 * checks that what either side sends turns up on the other. The setup starts the service, opens
 * the window on its address, logs the student in and enters the lesson before the teacher joins;
 * the cases rely on that state. Inputs go through real clicks and keys on the student's side and
 * through data layer signals on the teacher's. Results are read as strings, from the student's log
 * rows and from the teacher's list of received messages, and mostly polled, since they cross the
 * service.
 */
#include "../net/ClientHarness.h"
#include "../window/ClientWindow.h"
#include "ChatRows.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/NoticeCodes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatText.h"
#include "ui/chatArea/ChatTextEdit.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/EmojiItem.h"
#include "ui/chatArea/EmojiTable.h"
#include "ui/chatArea/EmojiWidget.h"
#include "ui/chatArea/Image.h"
#include "ui/chatArea/MarkItem.h"
#include "ui/chatArea/MarkList.h"
#include "ui/chatArea/Spinner.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;

namespace {

// The longest a polled check may take, not a delay: the QTRY macros go on as soon as their
// condition holds.
constexpr int kWaitMs = 15000;
constexpr int kChatRight = 16;
constexpr int kGrant = 10002;
constexpr int kRevoke = 10001;
constexpr int kRightsMessage = 193;

} // namespace

// Two participants of lesson 10001 on the local service: the student in a
// whole classroom window, the teacher as a second client's data layer.
// Texts, emoji, pictures (pasted, picked, captured), likes, marks and the
// chat right travel between them. The cases run in order on one lesson.
class TestChatFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ClientHarness> m_teacher;
    std::unique_ptr<nvclass::test::LogCapture> m_log;
    // Registered by address in initTestCase, so it has to outlive whatever asks SecretStore for
    // its instance.
    MemorySecretStore m_secrets;
    QTemporaryDir m_dir;

    ChatWidget& chat() { return m_window->Right().Chat(); }
    DataManager* data() { return Nexus::GetDataManager(); }

    // Reads the log anew at every call, which the polled checks need; a list kept in a variable is
    // only a snapshot.
    QStringList rows() { return chatrows::Shown(*chat().m_chatLog); }

    int timeLines()
    {
        int count = 0;
        // The comparison adds 1 for a matching row and 0 for another.
        for (int i = 0; i < chat().m_chatLog->lineCount(); ++i)
            count += chat().m_chatLog->lineAt(i)->singleCellType() == 1;
        return count;
    }

    // The spinners of the own pictures that still turn.
    int pendingUploads()
    {
        int count = 0;
        for (int i = 0; i < chat().m_chatLog->lineCount(); ++i) {
            const ChatLinePtr line = chat().m_chatLog->lineAt(i);
            // Own picture rows have the spinner in column 0 and the picture in column 1; rows from
            // others have them the other way round and are not counted. A failed upload keeps its
            // spinner turning and its id empty, so it stays counted and a wait for 0 runs out.
            if (line->columnCount() == 2 && qobject_cast<Spinner*>(line->cellAt(0))
                && !line->cellAt(0)->isFinished() && line->cellAt(1)->imageId().isEmpty())
                ++count;
        }
        return count;
    }

    // The file name matters: the log's row for a picked or captured picture reads "image:" and
    // this name.
    QString picture(const QString& name, QSize size, Qt::GlobalColor colour)
    {
        const QString path = m_dir.filePath(name);
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        image.save(path, "PNG");
        return path;
    }

    // Without the environment variable nothing is grabbed. The folder must exist already, as
    // saving does not create it, and a failed save does not fail the case.
    void shoot(QWidget* widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("NVCLASS_SHOTS_DIR");
        if (!folder.isEmpty())
            widget->grab().save(folder + QLatin1Char('/') + name);
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        // The settings file and the secret store are replaced before the window is made, so that
        // the client starts on the test's own.
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/chatflow.ini"));
        SecretStore::SetInstance(&m_secrets);
        // Captures from before the service starts, so that the check in cleanupTestCase covers the
        // whole run.
        m_log = std::make_unique<nvclass::test::LogCapture>();
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
        m_window = nvclass::test::StartClientWindow(m_service->urls().httpBase());
        QVERIFY(m_window);
        m_window->show();
        QVERIFY(nvclass::test::LogIn(
            *m_window, QStringLiteral("student1"), QStringLiteral("study123")));
        QVERIFY(nvclass::test::EnterLesson(QStringLiteral("10001")));
        m_teacher = std::make_unique<ClientHarness>(*m_service, QStringLiteral("teacher"));
        m_teacher->skipNetworkTest();
        m_teacher->enter(QStringLiteral("10001"));
        // Without this wait the first case to send from the teacher could do so before that client
        // is ready.
        QVERIFY(m_teacher->waitUntilReady());
    }

    void cleanupTestCase()
    {
        // Both clients go before the service they talk to. The captured log is searched only after
        // all three are gone, so that faults during the shutdown count too.
        m_teacher.reset();
        m_window.reset();
        m_service.reset();
        QVERIFY(!m_log->contains(QStringLiteral("relay fault")));
        m_log.reset();
    }

    void theHistoryShowsOnEntry()
    {
        QTRY_VERIFY_WITH_TIMEOUT(
            rows().contains(QStringLiteral("同学们好，请提前预习第一章。")), kWaitMs);
        QVERIFY(chat().m_tabWidget);
        // The old picture's thumbnail comes into the cache and replaces the
        // placeholder.
        QTRY_VERIFY_WITH_TIMEOUT(
            rows().contains(QStringLiteral("image:chat-r10001-seed-slide.png")), kWaitMs);
        QVERIFY(timeLines() >= 2);
    }

    void textsTravelBothWays()
    {
        // The tags are part of the text: the row must hold them literally, not as formatting.
        emit m_teacher->data().SendChatMsg(QStringLiteral("上课了 <b>注意</b>"));
        QTRY_VERIFY_WITH_TIMEOUT(rows().contains(QStringLiteral("上课了 <b>注意</b>")), kWaitMs);
        ChatTextEdit* input = chat().m_inputEdit;
        input->setFocus();
        input->insertPlainText(QStringLiteral("老师好"));
        QTest::keyClick(input, Qt::Key_Return);
        // Checked without waiting: the box must be empty by the time the key click returns.
        QVERIFY(input->toPlainText().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_teacher->chat.contains(QStringLiteral("小明: 老师好")), kWaitMs);
        // The own copy shows at once, once.
        QCOMPARE(rows().count(QStringLiteral("老师好")), 1);
    }

    void anEmojiTravels()
    {
        QTest::mouseClick(chat().emoteButton, Qt::LeftButton);
        // Tied to the emoji table's layout: row 1, column 4, counted from 0, has to be the
        // grinning one, which the checks below name.
        auto* grinning = qobject_cast<EmojiItem*>(chat().m_pEmojiWidget->Table()->cellWidget(1, 4));
        QTest::mouseClick(grinning, Qt::LeftButton);
        // The own emoji must be in the log as soon as the click returns; only the teacher's copy
        // is waited for. It travels as the text ":e_grinning" and becomes a picture in the pane.
        QVERIFY(rows().contains(QStringLiteral("image:e_grinning.png")));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_teacher->chat.contains(QStringLiteral("小明: :e_grinning")), kWaitMs);
        emit m_teacher->data().SendChatMsg(QStringLiteral(":e_smirking"));
        QTRY_VERIFY_WITH_TIMEOUT(rows().contains(QStringLiteral("image:e_smirking.png")), kWaitMs);
    }

    void picturesArriveInOrder()
    {
        const int before = m_teacher->chat.filter(QStringLiteral("picture ")).size();
        // The history's thumbnail and the emoji of the earlier case are "image:" rows too, so the
        // case waits for three more than it finds here.
        const int rowsBefore = rows().filter(QStringLiteral("image:")).size();
        // Pasted.
        auto* mime = new QMimeData;
        QImage pasted(300, 150, QImage::Format_RGB32);
        pasted.fill(Qt::darkCyan);
        mime->setImageData(pasted);
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(mime);
        chat().m_inputEdit->setFocus();
        QTest::keyClick(chat().m_inputEdit, Qt::Key_V, Qt::ControlModifier);
        // Picked.
        const QString picked = picture(QStringLiteral("picked.png"), QSize(120, 80), Qt::darkRed);
        // Answers in place of a file dialog. The function stays set after this case returns, hence
        // the path is captured by value.
        chat().m_fnPickImages = [picked] { return QStringList { picked }; };
        QTest::mouseClick(chat().fileButton, Qt::LeftButton);
        // Captured: the screenshot tool hands its file to the main window.
        const QString captured = picture(QStringLiteral("shot.png"), QSize(640, 480), Qt::darkBlue);
        m_window->OnScreenShotSend(captured);
        // The own pictures take their turns in the chat's intake, as peers'
        // messages do.
        QTRY_COMPARE_WITH_TIMEOUT(
            rows().filter(QStringLiteral("image:")).size(), rowsBefore + 3, kWaitMs);
        const QStringList shown = rows().filter(QStringLiteral("image:"));
        // A pasted picture has no file name of its own, so only the start of its name can be
        // checked. With six image rows, index 3 is the pasted one, 4 the picked and 5 the
        // captured.
        QVERIFY(shown.at(shown.size() - 3).startsWith(QStringLiteral("image:Image_")));
        QCOMPARE(
            shown.mid(shown.size() - 2), (QStringList { "image:picked.png", "image:shot.png" }));
        // Every upload is answered: the indicators stop.
        QTRY_COMPARE_WITH_TIMEOUT(pendingUploads(), 0, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_teacher->chat.filter(QStringLiteral("picture ")).size(), before + 3, kWaitMs);
    }

    void aLikeIsAnnouncedToEveryone()
    {
        QTest::mouseClick(chat().likeButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(rows().contains(QStringLiteral("老师辛苦了，给个赞")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_teacher->chat.contains(QStringLiteral("小明: 老师辛苦了，给个赞")), kWaitMs);
        shoot(&chat(), QStringLiteral("student-chat.png"));
    }

    void marksWithTheirLimits()
    {
        // Made before the first mark, so that no notice is missed.
        QSignalSpy notices(&m_window->Middle(), &MiddleArea::ShowMsgNotifyWidget);
        // The clock stands still (set before the data thread reads it): the
        // second mark comes within three seconds however long the service
        // takes to answer the first.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        data()->m_fnSecondsNow = [now] { return now; };
        emit data()->UserMakeMark();
        // Counts on one mark being in the list beforehand: the new one makes 2, the refused one
        // leaves 2, and the deletion at the end brings it back to 1.
        QTRY_COMPARE_WITH_TIMEOUT(chat().m_markList->count(), 2, kWaitMs);
        QCOMPARE(chat().m_tabWidget->currentIndex(), 1);
        // A second mark within three seconds is refused.
        emit data()->UserMakeMark();
        QTRY_VERIFY_WITH_TIMEOUT(notices.contains({ int(NoticeMarksTooOften) }), kWaitMs);
        QCOMPARE(chat().m_markList->count(), 2);
        MarkItem* row = chat().m_markList->Items().first();
        QTest::mouseClick(&row->btnMarkEdit, Qt::LeftButton);
        row->markDesc.setPlainText(QStringLiteral("第一章的重点"));
        QTest::mouseClick(&row->btnMarkDone, Qt::LeftButton);
        // Reads the data layer's item rather than the row's editor, so the check passes only once
        // the text has got beyond the widget.
        QTRY_COMPARE_WITH_TIMEOUT(data()->GetMarkItemById(row->strUuid)->m_strAcceptedText,
            QStringLiteral("第一章的重点"), kWaitMs);
        shoot(chat().m_tabWidget, QStringLiteral("student-marks.png"));
        // The row may be destroyed once its mark is deleted, so it is not touched after this
        // click.
        QTest::mouseClick(&row->btnMarkDel, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(chat().m_markList->count(), 1, kWaitMs);
        // Making the mark switched the pane to tab 1; the next case finds the first tab in front
        // again.
        chat().m_tabWidget->setCurrentIndex(0);
    }

    void theChatRightSwitchesTheInput()
    {
        // The id comes from the student's own data layer, so that the teacher's change is aimed at
        // this very user.
        const int student = data()->m_dwUserId;
        emit m_teacher->data().LocalUsrPermChange(kRightsMessage, kRevoke, kChatRight, student);
        QTRY_VERIFY_WITH_TIMEOUT(!chat().m_inputEdit->isEnabled(), kWaitMs);
        // Compared without waiting, so the notice has to be in place by the time the box is seen
        // disabled. The same goes for its removal below: left behind, it would stand there as if
        // the student had typed it.
        QCOMPARE(chat().m_inputEdit->toPlainText(), QStringLiteral("您没有聊天权限"));
        emit m_teacher->data().LocalUsrPermChange(kRightsMessage, kGrant, kChatRight, student);
        QTRY_VERIFY_WITH_TIMEOUT(chat().m_inputEdit->isEnabled(), kWaitMs);
        QVERIFY(chat().m_inputEdit->toPlainText().isEmpty());
    }
};

NVCLASS_TEST_MAIN(TestChatFlow)
#include "tst_chatflow.moc"
