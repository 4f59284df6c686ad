#include "FreshWindow.h"
#include "LogCapture.h"
#include "TestEnv.h"
#include "UrlRecorder.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/NoticeCodes.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"
#include "window/MainWindow.h"
#include "window/notices/MsgNotifyWindow.h"
#include "window/notices/NotifyUIV2.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

namespace {

enum class Shown
{
    Blue,
    Yellow,
    Card,
    Nothing
};

const QString kBlueFrame = QStringLiteral("background-color:#ECF4FF;border: solid 1px #ecf4ff;");
const QString kYellowFrame = QStringLiteral("background-color:#FFF0D0;border: solid 1px #fff0d0;");

} // namespace
Q_DECLARE_METATYPE(Shown)

// Every notice code as the classroom shows it: a blue or yellow banner below
// the title bar that hides itself, a dialog card the user closes, or nothing.
class TestNotices : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<nvclass::test::LogCapture> m_log;
    nvclass::test::UrlRecorder m_browser;

    MiddleArea& middle() { return m_window->Middle(); }
    MsgNotifyWindow* notice() { return middle().NoticeWindow(); }
    QList<NotifyUIV2*> cards()
    {
        return m_window->findChildren<NotifyUIV2*>(QString(), Qt::FindDirectChildrenOnly);
    }
    QPushButton* cardButton(NotifyUIV2* card, const char* name)
    {
        return card->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    void show(int code) { emit middle().ShowMsgNotifyWidget(code); }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/notices.ini"));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }

    void init()
    {
        m_log = std::make_unique<nvclass::test::LogCapture>();
        m_window = nvclass::test::FreshMainWindow();
        m_window->resize(1000, 640);
        m_window->show();
        m_browser.opened.clear();
    }

    void cleanup()
    {
        m_window.reset();
        Timings::Instance().Reset();
        m_log.reset();
    }

    void everyCodeHasItsLookAndText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QString>("text");
        const struct
        {
            int code;
            Shown shown;
            const char* text;
        } rows[] = {
            { 0x1, Shown::Blue, "老师打开了您的麦克风权限,您可以按键说话" },
            { 0x2, Shown::Yellow, "老师关闭了您的麦克风权限" },
            { 0x4, Shown::Blue, "老师打开了您的摄像头权限,您可以开启视频" },
            { 0x8, Shown::Yellow, "老师关闭了您的视频权限" },
            { 0x10, Shown::Blue, "老师打开了您的文字聊天权限" },
            { 0x20, Shown::Yellow, "老师关闭了您的说话权限" },
            { 0x40, Shown::Blue, "老师打开了您的白板权限,您可以写写画画" },
            { 0x80, Shown::Yellow, "老师收回了您的白板权限" },
            { 0x100, Shown::Card, "您已被请出教室,请保持课堂秩序哦~" },
            { 0x200, Shown::Yellow, "网络连接断了,请刷新或者退出重进" },
            { 0x400, Shown::Card, "您已重复进入,自动退出当前教室~" },
            { 0x401, Shown::Yellow, "网络异常,自动刷新中,多次出现可退出重进" },
            { 0x1000, Shown::Nothing, "" },
            { 0x2000, Shown::Nothing, "" },
            { 0x4000, Shown::Nothing, "" },
            { 0x4001, Shown::Yellow, "课件报错上传失败" },
            { 0x4002, Shown::Blue, "课件报错上传成功" },
            { 0x4003, Shown::Yellow, "已进行屏幕分享，无法再次分享" },
            { 0x8000, Shown::Blue, "恭喜您设备恢复正常" },
            { 0x10000, Shown::Card, "终于等到您,为了保证上课正常<br>咱们一起做个设备检测呗~" },
            { 0x100000, Shown::Blue, "课件上传中,请稍侯..." },
            { 0x200000, Shown::Yellow, "您有课件上传失败,请检查重传..." },
            { 0x400000, Shown::Blue, "课件上传成功" },
            { 0x800000, Shown::Yellow, "目前每个学生每节课只能送一个赞哦~" },
            { 0x1000000, Shown::Yellow, "目前只有学生才可以点赞哦~" },
            { 0x2000000, Shown::Yellow, "您的本节课标记已达上限50个哦~" },
            { 0x4000000, Shown::Yellow, "不要过度频繁地标记哦~" },
            { 0x8000000, Shown::Blue, "标记成功,可在右侧标记栏查看" },
            { 0x10000000, Shown::Yellow, "已达下课时间，课堂将于1小时后关闭~" },
            { 0x20000000, Shown::Yellow, "警报警报，课堂将于半小时后销毁~" },
            { 0x40000000, Shown::Yellow, "当前角色没有该权限" },
            { 0x3, Shown::Nothing, "" },
        };
        for (const auto& row : rows)
            QTest::addRow("%d", row.code) << row.code << row.shown << QString::fromUtf8(row.text);
    }

    void everyCodeHasItsLookAndText()
    {
        QFETCH(int, code);
        QFETCH(Shown, shown);
        QFETCH(QString, text);
        show(code);
        QVERIFY(notice());
        switch (shown) {
        case Shown::Blue:
        case Shown::Yellow: {
            QVERIFY(notice()->isVisible());
            QCOMPARE(notice()->geometry(), QRect(0, 40, 1000, 40));
            QCOMPARE(notice()->BannerText()->text(), text);
            const bool blue = shown == Shown::Blue;
            QCOMPARE(notice()->BannerFrame()->styleSheet(), blue ? kBlueFrame : kYellowFrame);
            QVERIFY(notice()->BannerIcon()->styleSheet().contains(blue
                    ? QStringLiteral(":resource/msgNotify/x1.5/notify_icon_blue.png")
                    : QStringLiteral(":resource/msgNotify/x1.5/notify_icon_yellow.png")));
            QVERIFY(notice()->BannerClose()->styleSheet().contains(blue
                    ? QStringLiteral("close_2_normal.png")
                    : QStringLiteral("close_1_normal.png")));
            QVERIFY(cards().isEmpty());
            break;
        }
        case Shown::Card:
            QCOMPARE(cards().size(), 1);
            QCOMPARE(
                cards().first()->findChild<QLabel*>(QStringLiteral("noticeText"))->text(), text);
            QVERIFY(notice()->isHidden());
            break;
        case Shown::Nothing:
            QVERIFY(notice()->isHidden());
            QVERIFY(cards().isEmpty());
            break;
        }
        if (code == 0x3)
            QVERIFY(m_log->contains(QStringLiteral("no notice has the code 3")));
    }

    void aBannerIsCentredOnItsText()
    {
        show(NoticeLessonEnding);
        QLabel* text = notice()->BannerText();
        const int textWidth = text->fontMetrics().horizontalAdvance(text->text());
        QCOMPARE(text->size(), QSize(textWidth + 60, 18));
        QCOMPARE(text->pos(), QPoint((1000 - textWidth - 60) / 2, 11));
        QCOMPARE(notice()->BannerIcon()->geometry(), QRect(text->x() - 20, 10, 20, 20));
        QCOMPARE(notice()->BannerClose()->geometry(), QRect(960, 10, 20, 20));
        QTest::mouseClick(notice()->BannerClose(), Qt::LeftButton);
        QVERIFY(notice()->isHidden());
    }

    // A banner hides itself; the one it replaced takes its timer along, so
    // the newer banner stays its full time.
    void aBannerHidesAfterItsTimeAndANewOneReplacesIt()
    {
        Timings::Instance().noticeBannerMs = 300;
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        show(NoticeMicrophoneGranted);
        QPointer<MsgNotifyWindow> first = notice();
        // Half the first banner's time goes by: its timer, were it left
        // running, would hide the second one halfway through.
        QTRY_VERIFY(sinceFirst.elapsed() >= 150);
        QElapsedTimer shown;
        shown.start();
        show(NoticeCameraGranted);
        QVERIFY(!first);
        QPointer<MsgNotifyWindow> second = notice();
        QTRY_VERIFY(second->isHidden());
        QVERIFY(shown.elapsed() >= 250);
        // A code that shows nothing takes the banner away all the same.
        show(NoticeMarkSet);
        QVERIFY(notice()->isVisible());
        show(NoticeQuiet8192);
        QVERIFY(notice()->isHidden());
    }

    // Leaving the lesson tells the notice on screen, which lets a banner
    // finish its time; a device check asked for again hides it.
    void theNoticeOnScreenOutlivesTheCleanUp()
    {
        show(NoticeMicrophoneGranted);
        QSignalSpy cleaned(notice(), &MsgNotifyWindow::CleanUp);
        middle().OnCleanUp();
        QCOMPARE(cleaned.size(), 1);
        QVERIFY(notice()->isVisible());
        notice()->OnDeviceReTest();
        QVERIFY(notice()->isHidden());
    }

    void aCardStaysOverLaterBannersUntilClosed_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QRect>("text");
        QTest::newRow("removed") << int(NoticeRemoved) << "联系客服"
                                 << "确定" << QRect(45, 40, 300, 44);
        QTest::newRow("entered elsewhere") << int(NoticeEnteredElsewhere) << "联系客服"
                                           << "确定" << QRect(45, 40, 300, 44);
        QTest::newRow("device check") << int(NoticeDeviceCheckInvitation) << "不需要"
                                      << "开始" << QRect(60, 40, 269, 50);
    }

    void aCardStaysOverLaterBannersUntilClosed()
    {
        QFETCH(int, code);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QRect, text);
        show(NoticeUploadStarted);
        show(code);
        QCOMPARE(cards().size(), 1);
        QPointer<NotifyUIV2> card = cards().first();
        QCOMPARE(card->geometry(), QRect((1000 - 360) / 2, (640 - 197) / 2, 360, 197));
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("noticeText"))->geometry(), text);
        QCOMPARE(cardButton(card, "leftButton")->text(), left);
        QCOMPARE(cardButton(card, "leftButton")->geometry(), QRect(60, 123, 106, 40));
        QCOMPARE(cardButton(card, "rightButton")->text(), right);
        QCOMPARE(cardButton(card, "rightButton")->geometry(), QRect(194, 123, 106, 40));
        // The banner it replaced is gone; later notices leave the card.
        QVERIFY(notice()->isHidden());
        show(NoticeMarkSet);
        show(code);
        QCOMPARE(cards().size(), 2);
        QVERIFY(card->isVisible());
        // Closing a card ends it: no hidden cards pile up in the window.
        QTest::mouseClick(cardButton(card, "rightButton"), Qt::LeftButton);
        QTRY_VERIFY(!card);
        QCOMPARE(cards().size(), 1);
    }

    void theCustomerServiceLinkOpensAWebPage()
    {
        show(NoticeRemoved);
        QTest::mouseClick(cardButton(cards().first(), "leftButton"), Qt::LeftButton);
        QCOMPARE(m_browser.opened.size(), 1);
        QVERIFY(m_browser.opened.first().scheme().startsWith(QLatin1String("http")));
        QVERIFY(cards().first()->isVisible());
    }

    void startingTheDeviceCheckAsksTheTitleBarFirst()
    {
        show(NoticeDeviceCheckInvitation);
        QPointer<NotifyUIV2> card = cards().first();
        QSignalSpy asked(&m_window->Top().Bar(), &TitleBar::ShowAVTestDialog);
        connect(&m_window->Top().Bar(), &TitleBar::ShowAVTestDialog, this,
            [card] { QVERIFY(card && card->isVisible()); });
        QTest::mouseClick(cardButton(card, "rightButton"), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QTRY_VERIFY(!card);
        show(NoticeDeviceCheckInvitation);
        QTest::mouseClick(cardButton(cards().first(), "leftButton"), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QTRY_VERIFY(cards().isEmpty());
    }

    // With a card up, the notice window stays hidden: shown empty, it would
    // take the clicks meant for the classroom strip below the title bar.
    void aCardLeavesTheStripBelowTheTitleBarFree()
    {
        show(NoticeRemoved);
        QVERIFY(notice()->isHidden());
        QVERIFY(m_window->childAt(500, 60) != notice());
    }

    void aNoticeFromTheDataThreadIsShownOnTheGuiThread()
    {
        Nexus::StartThreads();
        DataManager* dataManager = Nexus::GetDataManager();
        QMetaObject::invokeMethod(
            dataManager, [dataManager] { emit dataManager->ShowNotice(NoticeMarksFull); });
        QTRY_VERIFY(notice());
        QCOMPARE(notice()->BannerText()->text(), QStringLiteral("您的本节课标记已达上限50个哦~"));
        QCOMPARE(notice()->thread(), QThread::currentThread());
    }
};

NVCLASS_TEST_MAIN(TestNotices)
#include "tst_notices.moc"
