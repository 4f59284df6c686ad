/*
 * Drives the lobby page, the lesson rows and the loading pages by looking up child widgets by
 * object name, sending them clicks, signals or slot calls, and comparing geometry, texts, recorded
 * signals and opened addresses. The tests share one Nexus, with its profile and data manager, that
 * is started before the first test and released after the last, and one recorder that receives the
 * http addresses the pages open. Because of that shared state, a test empties the recorder before
 * it counts, and clears the refresh flag or the school id it has set. A slot ending in _data
 * supplies the rows for the test of the same name.
 */
#include "TestEnv.h"
#include "UrlRecorder.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "lobby/HisSchoolItem.h"
#include "lobby/LoadingFailUI.h"
#include "lobby/LoadingUI.h"
#include "lobby/SchoolEntryWidget.h"
#include "lobby/SchoolItem.h"
#include "lobby/SchoolWebLink.h"
#include "platform/UserDefaults.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>

#include <memory>
#include <tuple>

// The lobby page, its lesson rows and the loading pages, on their own.
class TestLobbyPages : public QObject
{
    Q_OBJECT

    nvclass::test::UrlRecorder m_browser;

    // Searches the whole tree below root by object name and type, and gives null when nothing
    // matches. The names are those set in the pages, so renaming a child there means changing the
    // string here too.
    template <typename T> static T* find(QWidget& root, const char* name)
    {
        return root.findChild<T*>(QString::fromLatin1(name));
    }

    // Builds the row of a lesson that begins startFromNow seconds from now, negative for one
    // already begun, and lasts 2700 seconds. With -600 the lesson began ten minutes ago and has
    // 2100 seconds left, whatever the time of the run. Tests that look at opened addresses rely on
    // the session id 10001.
    static LessonRow upcoming(qint64 startFromNow, int roomType, bool onLeave)
    {
        SchoolInfo lesson;
        lesson.sessionId = QStringLiteral("10001");
        lesson.sessionName = QStringLiteral("第1课");
        lesson.startTm = int(QDateTime::currentSecsSinceEpoch() + startFromNow);
        lesson.endTm = lesson.startTm + 2700;
        lesson.roomType = roomType;
        lesson.leaveStatus = onLeave;
        return LessonRow::Upcoming(lesson, 5, true, false, QDateTime::currentDateTime());
    }

    // What a label shows: its text, read as markup where the label reads
    // it so.
    static QString shownText(const QLabel& label)
    {
        // Follows QLabel's own rule: AutoText, its default format, counts as markup only when the
        // text looks like it. Without the second half, a label left at the default would be read
        // as plain although it is drawn in colour.
        const bool rich = label.textFormat() == Qt::RichText
            || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
        if (!rich)
            return label.text();
        QTextDocument document;
        document.setHtml(label.text());
        return document.toPlainText();
    }

    // Tells the enter button from the row's other buttons by its width of 120 pixels, so a new
    // width in the row needs the same change here. Both callers ask after SchoolList::OnUpdateUI
    // and check for null, which means no button has that width.
    static QPushButton* enterButton(SchoolItem& row)
    {
        for (QPushButton* button : row.findChildren<QPushButton*>()) {
            if (button->width() == 120)
                return button;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/lobbypages.ini"));
        // Sends every http address given to QDesktopServices::openUrl to the recorder instead of a
        // browser. The handler is tied to this one scheme, so tests that open pages have to end up
        // with http addresses.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        Nexus::Instance()->Starting(); // threads not started: requests stay queued here
        // Has to agree with theWayBackIsReadable, which loads its picture from the x1.5 folder and
        // gives it a pixel ratio of 1.5.
        Nexus::GetProfile()->m_strScaleLabel = QStringLiteral("x1.5");
    }

    void cleanupTestCase()
    {
        // QDesktopServices keeps a bare pointer to the recorder, so the handler is removed while
        // m_browser still exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        Nexus::ReleaseInstance();
    }

    void loadingPageShowsStepsOfTheEntry()
    {
        QWidget window; // first: the page is laid into it and must go before it
        window.resize(1000, 640);
        LoadingUI page;
        auto* bar = find<QProgressBar>(page, "progressBar");
        auto* percent = find<QLabel>(page, "progressValue");
        auto* step = find<QLabel>(page, "label4Notify");
        // A new page stands at 1, not at 0, and the percent label already agrees with the bar
        // before any value arrives.
        QCOMPARE(bar->value(), 1);
        QCOMPARE(percent->text(), QStringLiteral("1%"));
        page.OnValueChanged(10);
        QCOMPARE(step->text(), QStringLiteral("提示:用户加入成功"));
        // A value without a text moves the bar and the percentage but leaves the last step
        // standing: after 10 and then 80, the label still shows the text of 10.
        page.OnValueChanged(80); // no step of its own
        QCOMPARE(bar->value(), 80);
        QCOMPARE(percent->text(), QStringLiteral("80%"));
        QCOMPARE(step->text(), QStringLiteral("提示:用户加入成功"));
        // A null window is refused with -1; 0 means the page was laid out.
        QCOMPARE(page.SetupLayout(nullptr, 40), -1);
        QCOMPARE(page.SetupLayout(&window, 40), 0);
        // The second argument is the strip left free at the top: a window 640 high with 40 kept
        // leaves a page at y 40 that is 600 high and as wide as the window.
        QCOMPARE(page.geometry(), QRect(0, 40, 1000, 600));
        auto* picture = find<QWidget>(page, "label4Image");
        QCOMPARE(picture->x(), (1000 - picture->width()) / 2);
        QCOMPARE(bar->y(), picture->y() + picture->height() + 40);
    }

    void failurePageSaysWhyAndGoesBack()
    {
        // Locals are destroyed in reverse order, so the page leaves the window before the window
        // deletes the children it still has.
        QWidget window;
        window.resize(1200, 700);
        LoadingFailUI page;
        page.OnValueChanged(QStringLiteral("教室密码错误"));
        QCOMPARE(
            find<QLabel>(page, "label4Error")->text(), QStringLiteral("错误原因:教室密码错误"));
        QCOMPARE(page.SetupLayout(&window, 40), 0);
        // The window is never shown, so isVisible would be false for every child; isHidden is true
        // here because the button itself is hidden.
        QVERIFY(find<QPushButton>(page, "btnRefresh")->isHidden()); // no reload offered
        auto* reason = find<QLabel>(page, "label4Error");
        // Checked after the text is set, since the label is centred by its width: the space left
        // in the 1200 pixels is halved in whole pixels.
        QCOMPARE(reason->x(), (1200 - reason->width()) / 2);
    }

    // Where the red text of a picture is.
    static QRect redText(const QImage& picture)
    {
        // Starts as a null rectangle, which a union ignores, so the first red pixel becomes the
        // whole result and later ones widen it. A picture without red gives 0 by 0.
        QRect drawn;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                // White and grey have equal red and green and drop out. The red #f74945 differs by
                // 247 - 73 = 174; blended half with white it still differs by about 87, so the
                // faint outer edge of a letter is cut off below roughly half strength.
                if (pixel.red() - pixel.green() > 80)
                    drawn |= QRect(x, y, 1, 1);
            }
        }
        return drawn;
    }

    // The page's only way back must read like the page's other texts (15
    // pixels), drawn from the picture of the page's scale at the button's
    // size, not shrunk to a blur.
    void theWayBackIsReadable()
    {
        QWidget window;
        window.resize(1000, 640);
        LoadingFailUI page;
        page.SetupLayout(&window, 40);
        window.show();
        auto* back = find<QPushButton>(page, "btnReturn");
        QCOMPARE(back->geometry(), QRect(20, 33, 80, 30));
        // The grab is measured in device pixels and the expected image has one pixel per unit of
        // the button's size, so the two rectangles compare on a screen with pixel ratio 1.
        const QRect drawn = redText(back->grab().toImage());
        // A floor on the size of the drawn text, checked apart from the comparison below: if the
        // picture itself held tiny text, both rectangles would agree and only this check would
        // fail.
        QVERIFY2(drawn.height() >= 12 && drawn.width() >= 36,
            qPrintable(QStringLiteral("%1 x %2").arg(drawn.width()).arg(drawn.height())));
        QPixmap scaled(QStringLiteral(":/resource/schoollist/x1.5/return.png"));
        scaled.setDevicePixelRatio(1.5);
        QImage expected(back->size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the transparent parts of the picture let them
        // through; on white they do not count as red.
        expected.fill(Qt::white);
        QPainter painter(&expected);
        // Smoothing changes the edge pixels and with them the bounds found by redText, so the
        // expected image has to be scaled smoothly to match.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(QPoint(0, 0), back->size()), scaled);
        // Drawing is ended before the image is read.
        painter.end();
        QCOMPARE(drawn, redText(expected));
    }

    void lobbyLayoutFollowsTheWindow_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QRect>("banner");
        QTest::addColumn<QRect>("lessons");
        QTest::addColumn<QList<int>>("buttonXs"); // upcoming tab, past tab, refresh
        // At 1000 wide, the 173 of the left column leaves 827, and margins of 10 on both sides
        // leave 807. The banner ends at 10 + 108 = 118, where the lessons begin, and these end at
        // 590, ten above the bottom of the 600 high page. The past tab begins at half the width,
        // 807 / 2 = 403, the upcoming tab 121 before it, and refresh 108 before the right edge, at
        // 699.
        QTest::newRow("1000 by 640") << 1000 << QRect(10, 10, 807, 108) << QRect(10, 118, 807, 472)
                                     << QList<int> { 282, 403, 699 };
        // Here 1327 would be free beside the left column, but the width stops at 1160 and the rest
        // is split: (1327 - 1160) / 2 = 83 in whole pixels. The buttons follow the same rule as
        // above, from 1160 / 2 = 580.
        QTest::newRow("1500 wide") << 1500 << QRect(83, 10, 1160, 145) << QRect(83, 155, 1160, 435)
                                   << QList<int> { 459, 580, 1052 };
    }

    void lobbyLayoutFollowsTheWindow()
    {
        QFETCH(int, windowWidth);
        QFETCH(QRect, banner);
        QFETCH(QRect, lessons);
        QFETCH(QList<int>, buttonXs);
        QWidget window;
        window.resize(windowWidth, 640);
        SchoolEntryWidget lobby;
        QCOMPARE(lobby.SetupLayout(&window, 40), 0);
        QCOMPARE(lobby.geometry(), QRect(0, 40, windowWidth, 600));
        QCOMPARE(find<QWidget>(lobby, "leftFrame")->width(), 173);
        QCOMPARE(find<QWidget>(lobby, "backgroundLabel")->geometry(), banner);
        QCOMPARE(find<QWidget>(lobby, "groupBox4School")->geometry(), lessons);
        QList<int> xs;
        // The names stand in the order of the buttonXs column. Each x is relative to the button's
        // own parent, not to the window.
        for (const char* name : { "btn4GoingClass", "btn4HistoryClass", "btn4Refresh" })
            xs << find<QWidget>(lobby, name)->x();
        QCOMPARE(xs, buttonXs);

        // The app-download box stays chosen across layouts.
        lobby.SetLayout4GroupBoxAppDownload();
        // A second layout at another size must keep the chosen box and not bring the lesson list
        // back.
        window.resize(windowWidth + 100, 700);
        lobby.SetupLayout(&window, 40);
        QVERIFY(!find<QWidget>(lobby, "groupBox4AppDown")->isHidden());
        QVERIFY(find<QWidget>(lobby, "groupBox4School")->isHidden());
    }

    // Each school page link opens its path on the school's web site, also
    // those no button leads to.
    void schoolLinksOpenTheirPages_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QString>("path");
        const std::pair<const char*, const char*> links[] = {
            { "OnMyCourseLinkJump", "/home" },
            { "OnExerciseLinkJump", "/student/exercises" },
            { "OnStudyCardLinkJump", "/studycards" },
            { "OnQuestionsLinkJump", "/questions" },
            { "OnPrice1LinkJump", "/price/1" },
            { "OnOrdersLinkJump", "/orders" },
            { "OnCouponLinkJump", "/coupons" },
            { "OnGiftCodeLinkJump", "/gift/code" },
            { "OnRoomHelpLinkJump", "/help/meeting/help.html" },
            { "OnPersonalLinkJump", "/home" },
        };
        // The slot's name also serves as the row's name, so a failure names the link directly.
        for (const auto& link : links)
            QTest::newRow(link.first) << QByteArray(link.first) << QString::fromLatin1(link.second);
    }

    void schoolLinksOpenTheirPages()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QString, path);
        SchoolEntryWidget lobby;
        m_browser.opened.clear();
        // The slot is found by its name at run time; a renamed or removed one makes invokeMethod
        // return false. The widget lives in this thread, so the call has finished, and the address
        // is recorded, when this line is done.
        QVERIFY(QMetaObject::invokeMethod(&lobby, slot.constData()));
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(m_browser.opened.first().scheme(), QStringLiteral("http"));
        // Only scheme and path are compared; the host is left to schoolPagesKeepTheSitesAddress.
        QCOMPARE(m_browser.opened.first().path(), path);
    }

    void theRoomPasswordIsAskedForAsAPhase()
    {
        SchoolEntryWidget lobby;
        QSignalSpy phases(Nexus::Instance(), &Nexus::UpdateLoginProgress);
        // The request for the password leaves the widget as the login progress signal of Nexus,
        // with 4 as its first argument.
        lobby.OnRoomPwdEnter();
        QCOMPARE(phases.size(), 1);
        QCOMPARE(phases.first().first().toInt(), 4);
    }

    void refreshIsRefusedWhileOneRuns()
    {
        SchoolEntryWidget lobby;
        QSignalSpy loads(Nexus::GetDataManager(), &DataManager::ParallelShoolInfoRequest);
        // The flag lives in the shared profile, so it is cleared first; left set, it would refuse
        // even the first click.
        Nexus::GetProfile()->m_bRefreshStatus = false;
        QTest::mouseClick(find<QPushButton>(lobby, "btn4Refresh"), Qt::LeftButton);
        // The first click sets the flag and asks for a load. With no worker thread running to
        // finish that load, the flag is still set at the second click, which therefore asks for
        // nothing.
        QTest::mouseClick(find<QPushButton>(lobby, "btn4Refresh"), Qt::LeftButton);
        QCOMPARE(loads.size(), 1);
        QVERIFY(Nexus::GetProfile()->m_bRefreshStatus);
        Nexus::GetProfile()->m_bRefreshStatus = false;
    }

    void busyAndNoBookingBoxes()
    {
        QWidget window;
        window.resize(1000, 640);
        SchoolEntryWidget lobby;
        lobby.SetupLayout(&window, 40);
        // isVisible is true only when all parents are shown too, so the window has to be on screen
        // for the checks below.
        window.show();
        emit lobby.RequestBegin();
        QVERIFY(find<QWidget>(lobby, "groupBox4Loading")->isVisible());
        emit lobby.RequestFinished(); // nothing booked
        QVERIFY(find<QWidget>(lobby, "groupBox4Loading")->isHidden());
        QWidget* noBooking = find<QWidget>(lobby, "groupBox4NoBook");
        QVERIFY(noBooking->isVisible());
        // 807 is the width of the lesson area in a 1000 pixel window, as in
        // lobbyLayoutFollowsTheWindow; the box is centred in it.
        QCOMPARE(noBooking->pos(), QPoint((807 - noBooking->width()) / 2, 70));

        emit lobby.RequestBegin();
        // The failure comes before the end of the same request, so the widget has to remember it:
        // RequestFinished alone would show the box for nothing booked, as it did above.
        emit lobby.RequestFailed(true);
        emit lobby.RequestFinished();
        QVERIFY(noBooking->isHidden()); // an unreachable service is not "nothing booked"
        QVERIFY(find<QLabel>(lobby, "label4Failure")
                    ->text()
                    .startsWith(QStringLiteral("网络连接异常")));
    }

    // The selector shows the school the lessons are of, or none at all.
    void theSchoolChoiceShowsTheCurrentSchool_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("index");
        QTest::newRow("first school") << "s1" << 0;
        QTest::newRow("second school") << "s2" << 1;
        // -1 is the combo box's index for no selection. Falling back to 0 would show the name of a
        // school whose lessons are not the ones listed.
        QTest::newRow("a school the list does not name") << "s9" << -1;
    }

    void theSchoolChoiceShowsTheCurrentSchool()
    {
        QFETCH(QString, current);
        QFETCH(int, index);
        DataManager* data = Nexus::GetDataManager();
        // Holds s1 and s2, and the expected indexes 0 and 1 count on the selector listing them in
        // that order.
        SchoolListInfoMap schools;
        for (const char* id : { "s1", "s2" }) {
            auto school = SchoolListInfoPtr::create();
            school->schoolId = QLatin1String(id);
            school->schoolName = QStringLiteral("学校") + QLatin1String(id);
            schools.insert(school->schoolId, school);
        }
        data->PutSchools(schools);
        data->m_strSchoolId = current;
        SchoolEntryWidget lobby;
        // Attached before the selector is filled, so a load started by the box's own change of
        // index during filling would be counted.
        QSignalSpy loads(data, &DataManager::ParallelShoolInfoRequest);
        lobby.OnUpdateSchoolItems();
        auto* choice = find<QComboBox>(lobby, "schoolChoose");
        QCOMPARE(choice->count(), 2);
        QCOMPARE(choice->currentIndex(), index);
        QVERIFY(loads.isEmpty()); // filling is not a choice
        // The data manager outlives this test, so the school id is emptied again for those that
        // follow.
        data->m_strSchoolId = QString();
    }

    void tabsSwitchTheLook()
    {
        SchoolEntryWidget lobby;
        QSignalSpy types(&lobby, &SchoolEntryWidget::SchoolListTypeChanged);
        QTest::mouseClick(find<QPushButton>(lobby, "btn4HistoryClass"), Qt::LeftButton);
        QCOMPARE(lobby.SchoolListType(), int(SchoolEntryWidget::ListPast));
        // The chosen tab is recognised by its red in the style sheet. The text that follows the
        // colour is part of the match, so reordering the style's properties breaks this check.
        QVERIFY(find<QPushButton>(lobby, "btn4HistoryClass")
                    ->styleSheet()
                    .contains(QStringLiteral("#f74945;border")));
        QTest::mouseClick(
            find<QPushButton>(lobby, "btn4HistoryClass"), Qt::LeftButton); // already chosen
        QCOMPARE(lobby.SchoolListType(), int(SchoolEntryWidget::ListPast));
    }

    void rowEntryWindowAndLeave_data()
    {
        // Each row's values are streamed in the order of these columns. An empty enterText stands
        // for a hidden button.
        QTest::addColumn<qint64>("startFromNow");
        QTest::addColumn<int>("roomType");
        QTest::addColumn<bool>("onLeave");
        QTest::addColumn<QString>("enterText");
        QTest::addColumn<bool>("entered");
        QTest::newRow("lesson under way") << qint64(-600) << 128 << false << "进入教室" << true;
        QTest::newRow("on leave") << qint64(3600 * 24) << 128 << true << "已请假" << false;
        QTest::newRow("not a classroom") << qint64(-600) << 64 << false << "" << false;
    }

    void rowEntryWindowAndLeave()
    {
        QFETCH(qint64, startFromNow);
        QFETCH(int, roomType);
        QFETCH(bool, onLeave);
        QFETCH(QString, enterText);
        QFETCH(bool, entered);
        QWidget area;
        area.resize(805, 398);
        SchoolList list;
        list.resize(800, 400);
        auto* row = new SchoolItem;
        row->Fill(upcoming(startFromNow, roomType, onLeave));
        list.AddItem(row);
        // Lays the rows out in the area, so it comes after AddItem and before the button is looked
        // up by its width.
        list.OnUpdateUI(&area);
        QPushButton* enter = enterButton(*row);
        QVERIFY(enter);
        QCOMPARE(enter->text(), enterText);
        QCOMPARE(enter->isHidden(), enterText.isEmpty());
        // Listens before the click, because a signal sent earlier would be missed.
        QSignalSpy entries(Nexus::GetDataManager(), &DataManager::RoomEntry);
        area.show();
        // A hidden button gets no click at all, so for that row the count of 0 shows only that
        // laying out and showing the row enters nothing.
        if (!enter->isHidden())
            QTest::mouseClick(enter, Qt::LeftButton); // a lesson on leave ignores it
        QCOMPARE(entries.size(), entered ? 1 : 0);
    }

    // "已请假" is a state: it must not look or feel like a button to press.
    void aLeaveIsShownAsAState_data()
    {
        QTest::addColumn<bool>("onLeave");
        QTest::newRow("on leave") << true;
        QTest::newRow("to be entered") << false;
    }

    void aLeaveIsShownAsAState()
    {
        QFETCH(bool, onLeave);
        QWidget area;
        area.resize(805, 398);
        SchoolList list;
        list.resize(800, 400);
        auto* row = new SchoolItem;
        // Both cases use a lesson that began ten minutes ago and a room type that can be entered,
        // so the leave alone decides the look.
        row->Fill(upcoming(-600, 128, onLeave));
        list.AddItem(row);
        list.OnUpdateUI(&area);
        area.show();
        QPushButton* enter = enterButton(*row);
        QVERIFY(enter);
        QEvent hover(QEvent::Enter); // the hover that restores the red look
        // Delivered at once and before the checks, so a hover handler that put the red style back
        // on a leave would be caught by them.
        QApplication::sendEvent(enter, &hover);
        // All four checks turn on the same flag: a leave has the plain arrow, no hover rule, no
        // red and a disabled button, while an open lesson has the opposite of each.
        QCOMPARE(enter->cursor().shape(), onLeave ? Qt::ArrowCursor : Qt::PointingHandCursor);
        QCOMPARE(enter->styleSheet().contains(QStringLiteral("hover")), !onLeave);
        QCOMPARE(enter->styleSheet().contains(QStringLiteral("#f74945")), !onLeave);
        QCOMPARE(enter->isEnabled(), !onLeave);
    }

    // A lesson of today has its time marked up by the row, which shows in
    // colour; the service's texts show as they are, tags and all.
    void rowsShowTheirOwnMarkupAndTheServicesTextsAsText_data()
    {
        QTest::addColumn<bool>("past");
        QTest::newRow("upcoming") << false;
        QTest::newRow("past") << true;
    }

    void rowsShowTheirOwnMarkupAndTheServicesTextsAsText()
    {
        QFETCH(bool, past);
        SchoolInfo lesson;
        lesson.sessionId = QStringLiteral("10001");
        lesson.sessionName = QStringLiteral("<b>第1课</b>");
        // Read once and used for both the start and the row's idea of today, so a run across
        // midnight cannot put them on different days.
        const QDateTime now = QDateTime::currentDateTime();
        lesson.startTm = int(now.toSecsSinceEpoch());
        lesson.endTm = lesson.startTm + 2700;
        lesson.roomType = 128;
        // Either kind of row is filled through its own type and then held as a plain QWidget,
        // whose virtual destructor deletes it properly.
        std::unique_ptr<QWidget> row;
        if (past) {
            auto* item = new HisSchoolItem;
            item->Fill(LessonRow::Past(lesson, now));
            row.reset(item);
        } else {
            auto* item = new SchoolItem;
            item->Fill(LessonRow::Upcoming(lesson, 5, true, false, now));
            row.reset(item);
        }
        QStringList shown;
        for (const QLabel* label : row->findChildren<QLabel*>())
            shown.append(shownText(*label));
        // Joins the texts of all labels, so the checks do not depend on which label shows the time
        // or the name.
        const QString all = shown.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("(今天上课)")), qPrintable(all));
        // A visible tag here would mean that the row's own markup was shown as text. The next
        // check is the reverse: the tags in the lesson's name have to survive, which they would
        // not if that label read them as markup.
        QVERIFY2(!all.contains(QStringLiteral("<font")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("<b>第1课</b>")), qPrintable(all));
    }

    void detailsOpenTheSchoolsPage()
    {
        SchoolItem row;
        row.Fill(upcoming(-600, 128, false));
        m_browser.opened.clear();
        row.OnRoomDetails();
        QCOMPARE(m_browser.opened.size(), 1);
        QVERIFY(m_browser.opened.first().path().endsWith(
            QStringLiteral("/student/session/10001/help")));
        // The session id has to replace the placeholder throughout the address, not only be added
        // to it.
        QVERIFY(!m_browser.opened.first().toString().contains(QStringLiteral("{session_id}")));
    }

    // A school's page is on the web site with the school's label in front
    // of the site's domain; a site named by an IP address or by one label
    // has no domain, and its pages are its own. Scheme, port and path stay.
    void schoolPagesKeepTheSitesAddress_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("page"); // empty: no address to open
        const QString help = QStringLiteral("/student/session/20001/help");
        // A host of three or more labels has its first one replaced by the profile, so the
        // four-label host keeps the other three; a host of two labels gets the profile put in
        // front. An empty profile leaves the host as it is, with its port. Slashes at the end of
        // the site's path are dropped before the page's path is added, so /site// still gives a
        // single slash between them.
        const std::tuple<const char*, const char*, const char*, QString> rows[] = {
            { "www host", "http://www.narviclass.com", "ez", "http://ez.narviclass.com" + help },
            { "domain only", "http://narviclass.com", "ez", "http://ez.narviclass.com" + help },
            { "deeper host", "http://web.cn.narviclass.com", "ez",
                "http://ez.cn.narviclass.com" + help },
            { "host and port", "http://www.narviclass.com:8080", "ez",
                "http://ez.narviclass.com:8080" + help },
            { "https", "https://www.narviclass.com", "ez", "https://ez.narviclass.com" + help },
            { "IPv4 and port", "http://127.0.0.1:41234", "ez", "http://127.0.0.1:41234" + help },
            { "IPv4", "http://10.1.2.3", "ez", "http://10.1.2.3" + help },
            { "IPv6 and port", "http://[::1]:8080", "ez", "http://[::1]:8080" + help },
            { "IPv6", "http://[2001:db8::7]", "ez", "http://[2001:db8::7]" + help },
            { "one label", "http://localhost:8080", "ez", "http://localhost:8080" + help },
            { "trailing slash", "http://www.narviclass.com/", "ez",
                "http://ez.narviclass.com" + help },
            { "path", "http://www.narviclass.com/site", "ez",
                "http://ez.narviclass.com/site" + help },
            { "path, slashes", "http://127.0.0.1:41234/site//", "ez",
                "http://127.0.0.1:41234/site" + help },
            { "no profile", "http://www.narviclass.com:8080", "",
                "http://www.narviclass.com:8080" + help },
            { "a profile that is no label", "http://www.narviclass.com", "evil.com/x?", "" },
        };
        for (const auto& [name, site, profile, page] : rows)
            QTest::newRow(name) << QString::fromLatin1(site) << QString::fromLatin1(profile)
                                << page;
    }

    void schoolPagesKeepTheSitesAddress()
    {
        QFETCH(QString, site);
        QFETCH(QString, profile);
        QFETCH(QString, page);
        // The site is taken from the environment, so the variable has to be set before the address
        // is built.
        qputenv("NVCLASS_WEB_URL", site.toUtf8());
        const QUrl url = SchoolWebLink::Resolve(
            SchoolWebLink::Template(QStringLiteral("/student/session/{session_id}/help")), profile,
            QStringLiteral("20001"));
        // Removed before the first check, because a failing check returns from the function at
        // once and would leave the variable set for later tests.
        qunsetenv("NVCLASS_WEB_URL");
        if (page.isEmpty()) {
            // A profile that cannot be a host label gives an invalid QUrl, not the site's address
            // without it.
            QVERIFY2(!url.isValid(), qPrintable(url.toString()));
            return;
        }
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        QCOMPARE(url.toString(), page);
    }

    // The row's "更多课程操作" against the local service, as run.sh starts it.
    void detailsOfALocalServiceKeepItsAddress()
    {
        qputenv("NVCLASS_WEB_URL", "http://127.0.0.1:41234");
        SchoolItem row;
        row.Fill(upcoming(-600, 128, false));
        // The variable is gone before the details are opened, yet the local address is still
        // expected: the row takes its address when it is filled, not when it is clicked.
        qunsetenv("NVCLASS_WEB_URL");
        m_browser.opened.clear();
        row.OnRoomDetails();
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(m_browser.opened.first(),
            QUrl(QStringLiteral("http://127.0.0.1:41234/student/session/10001/help")));
    }
};

// The class is declared in this source file and uses Q_OBJECT, so the code moc generates for it is
// included below, after the full declaration.
NVCLASS_TEST_MAIN(TestLobbyPages)
#include "tst_lobbypages.moc"
