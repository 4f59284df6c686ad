#include "FreshWindow.h"
#include "LogCapture.h"
#include "TestEnv.h"
#include "UrlRecorder.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/NoticeCodes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"
#include "lobby/HisSchoolItem.h"
#include "lobby/LessonRow.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/Image.h"
#include "window/MainWindow.h"
#include "window/notices/MsgNotifyWindow.h"
#include "window/notices/TeacherFeedBack.h"
#include "window/notices/UserFeedBack.h"
#include "window/notices/NoticeTable.h"
#include "window/titlebar/TechSupportWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFocusEvent>
#include <QGraphicsScene>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTextEdit>

#include <functional>

using nvclass::test::LogCapture;

// The classroom's dialogs: the advanced settings and the two keys they
// store, the support popup, the two feedback dialogs and the user guide.
class TestClassroomDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    // Made before the window in init() and dropped after it in cleanup(), so it is there for the
    // window's whole life, construction and teardown included.
    std::unique_ptr<LogCapture> m_log;
    // QDesktopServices keeps a pointer to this object for http, https and file addresses, so it
    // has to live as long as it is registered. One object serves all tests; init() empties its
    // list.
    nvclass::test::UrlRecorder m_browser;

    // Does not go through m_window, unlike the next three accessors, which may be used only
    // between init() and cleanup().
    DataManager* data() { return Nexus::GetDataManager(); }
    TitleBar& bar() { return m_window->Top().Bar(); }
    AppSettingManager& settings() { return bar().SettingsDialog(); }
    UserFeedBack& rating() { return m_window->RatingDialog(); }

    // Searches the whole tree below root by object name. The result is null when no descendant has
    // both the name and the type T, and callers mostly use it unchecked, so the names in this file
    // must follow those given to the widgets.
    template <typename T> static T* find(QWidget* root, const char* name)
    {
        return root->findChild<T*>(QString::fromLatin1(name));
    }

    // Delivers a focus event straight to the widget without moving the real keyboard focus, so a
    // handler can be tested whether or not the window is active.
    static void focus(QWidget* widget, QEvent::Type type)
    {
        // The event may live on the stack because sendEvent() returns only after it was handled;
        // postEvent() would need one on the heap.
        QFocusEvent event(type, Qt::TabFocusReason);
        QCoreApplication::sendEvent(widget, &event);
    }

    // Reads the stars as drawn, from the picture named in each style sheet, so it can be compared
    // with Score(). Stars count from 1: a score of 2 gives lit, lit, unlit, unlit, unlit.
    QStringList starImages()
    {
        QStringList images;
        for (int n = 1; n <= 5; ++n)
            images << (rating().Star(n)->styleSheet().contains(QLatin1String("has_feedback"))
                    ? QStringLiteral("lit")
                    : QStringLiteral("unlit"));
        return images;
    }

    // init() leaves the profile logged in, so the login window has to be brought up before its
    // link can be clicked.
    void clickLoginLink(const char* name)
    {
        m_window->LoginWidget().ShowLoginWindow();
        QTest::mouseClick(find<QPushButton>(&m_window->LoginWidget(), name), Qt::LeftButton);
    }

    // The click on the icon shows the popup, which is fetched only afterwards. The icon is a
    // toggle, so this helper expects the popup to be closed.
    void clickSupportLink(const char* name)
    {
        QTest::mouseClick(find<QPushButton>(&bar(), "supportButton"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(bar().SupportPopup(), name), Qt::LeftButton);
    }

    // "查看录制文件" of the note that a recording was made.
    void openRecordings(const QString& folder)
    {
        // The folder goes into the profile first, as neither call on the note takes one.
        Nexus::GetProfile()->SetAudioRecordPath(folder);
        AudioRecordBroswerDialog& note = m_window->Bottom().Bar().RecordNote();
        note.ShowNote();
        note.RecordFileBrowser();
    }

    // Writes a small but valid PNG and returns its path, so that a click on it fails for want of a
    // viewer and not for want of a file. Repeated calls overwrite the same file.
    static QString savedPicture()
    {
        const QString path = nvclass::test::TestHome() + QStringLiteral("/sent.png");
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(path, "PNG");
        return path;
    }

    // An own picture row of the chat, clicked as a user clicks it.
    void clickChatPicture(const QString& path)
    {
        ChatWidget& chat = m_window->Right().Chat();
        chat.ShowImageMessage(path, QString(), QSize(70, 52), false, true);
        ChatLog* log = chat.findChild<ChatLog*>();
        QVERIFY(log);
        // New rows are placed on the log's next turn.
        Image* picture = nullptr;
        // Looks for the first Image in the scene and leaves it in picture, which is captured by
        // reference. The assignment inside the condition is intended: the cast gives null for
        // other kinds of items and the search goes on.
        const auto placed = [log, &picture] {
            for (QGraphicsItem* item : log->scene()->items()) {
                if ((picture = dynamic_cast<Image*>(item)))
                    return true;
            }
            return false;
        };
        // Runs the event loop and asks again until the row is placed or the time is up. On failure
        // the macro returns from this helper alone, so the calling test still goes on to its next
        // line.
        QTRY_VERIFY(placed());
        // Scrolling comes before the mapping below, because it changes where a scene point lies in
        // the view and a click outside the visible part would miss the picture.
        log->ensureVisible(picture);
        const QPoint at = log->mapFromScene(picture->sceneBoundingRect().center());
        // A graphics view takes its mouse events through the viewport, and mapFromScene() gives
        // viewport coordinates.
        QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, at);
    }

    // A new run reads the stored switches afresh.
    void restartSettings()
    {
        // Zero stands for "not read yet", while the stored choices are 1 and 2. Call this after
        // writing the keys and before showing the dialog, or values kept from an earlier test may
        // be shown.
        Nexus::GetProfile()->m_dwCurveOptimizeFlag = 0;
        Nexus::GetProfile()->m_dwLogDebugFlag = 0;
    }

private slots:
    // Runs once before all tests. The settings are redirected to a file in the test home before
    // any window exists, so the tests neither read nor change the user's own. The handler is
    // registered by slot name, so "open" must match an invokable slot of UrlRecorder that takes a
    // QUrl.
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/dialogs.ini"));
        for (const char* scheme : { "http", "https", "file" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_browser, "open");
    }

    // Runs before each test and again before each data row, so rows do not see each other's stored
    // keys or open dialogs.
    void init()
    {
        // With the file gone nothing is stored, which is the starting point the tests of defaults
        // and of the guide rely on.
        QFile::remove(UserDefaultsFile());
        // onlyWebAddressesAreOpened() sets this variable for the whole process; left in place it
        // would redirect the links of later tests.
        qunsetenv("NVCLASS_WEB_URL");
        m_log = std::make_unique<LogCapture>();
        m_window = nvclass::test::FreshMainWindow();
        // The expected positions are worked out from this size. A dialog 524 wide, for example,
        // has its left edge at (1000 - 524) / 2 = 238.
        m_window->resize(1000, 640);
        m_window->show();
        Nexus::GetProfile()->m_dwLoginPhase = LoginPhaseLoggedIn;
        m_window->Top().SetupLayout(m_window.get());
        // Comes last, so that addresses opened during the set-up do not count in a test's
        // comparison of the list size.
        m_browser.opened.clear();
    }

    // Also runs after a failed test, whose macros return early. The window goes first so that the
    // log capture outlasts it.
    void cleanup()
    {
        m_window.reset();
        m_log.reset();
    }

    // ---- Advanced settings -------------------------------------------------

    void theSwitchesShowTheStoredValues_data()
    {
        // The stored text is 1 for on and 2 for off. An empty text means that the key is not
        // written at all.
        QTest::addColumn<QString>("smoothing"); // stored text, empty for none
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("smoothingTicked");
        QTest::addColumn<bool>("logTicked");
        QTest::newRow("nothing stored") << ""
                                        << "" << true << false;
        QTest::newRow("both on") << "1"
                                 << "1" << true << true;
        QTest::newRow("both off") << "2"
                                  << "2" << false << false;
        // Values other than 1 and 2 count as nothing stored: 3 leaves smoothing ticked and 0
        // leaves the log unticked, the same defaults as in the first row.
        QTest::newRow("out of range") << "3"
                                      << "0" << true << false;
    }

    // The order matters: store the keys, forget the values already read, then show the dialog,
    // which sets its switches from what it finds.
    void theSwitchesShowTheStoredValues()
    {
        QFETCH(QString, smoothing);
        QFETCH(QString, log);
        QFETCH(bool, smoothingTicked);
        QFETCH(bool, logTicked);
        if (!smoothing.isEmpty())
            SetUserDefaultsText(QStringLiteral("DIVOZO_OPTIMIZE_FLAG_KEY"), smoothing);
        if (!log.isEmpty())
            SetUserDefaultsText(QStringLiteral("LOG_DEBUG_FLAG_KEY"), log);
        restartSettings();
        settings().ShowDialog();
        QVERIFY(settings().isVisible());
        // The dialog is centred in the window: (1000 - 524) / 2 = 238 from the left and (640 -
        // 374) / 2 = 133 from the top.
        QCOMPARE(settings().geometry(), QRect((1000 - 524) / 2, (640 - 374) / 2, 524, 374));
        QCOMPARE(settings().SmoothingSwitch()->isChecked(), smoothingTicked);
        QCOMPARE(settings().LogSwitch()->isChecked(), logTicked);
    }

    // Goes through the ways to close the dialog in turn: cancel, the icon used as a toggle, and
    // confirm. Only confirm may leave something behind, so after the first two the switches must
    // be back at their defaults, smoothing on and log off.
    void confirmStoresBothKeysAndCancelNothing()
    {
        settings().ShowDialog();
        settings().SmoothingSwitch()->setChecked(false);
        settings().LogSwitch()->setChecked(true);
        QTest::mouseClick(settings().CancelButton(), Qt::LeftButton);
        QVERIFY(settings().isHidden());
        // init() removed the settings file, so an empty text here shows that cancel wrote nothing.
        QVERIFY(UserDefaultsText(QStringLiteral("DIVOZO_OPTIMIZE_FLAG_KEY")).isEmpty());
        // The next showing reads the stored values again.
        settings().ShowDialog();
        QVERIFY(settings().SmoothingSwitch()->isChecked());
        QVERIFY(!settings().LogSwitch()->isChecked());
        settings().LogSwitch()->setChecked(true);
        settings().ShowDialog(); // the settings icon again: a toggle, like cancel
        settings().ShowDialog();
        // The first of the two calls above hides the dialog and discards the tick; the second
        // shows it again from the stored values.
        QVERIFY(!settings().LogSwitch()->isChecked());

        settings().SmoothingSwitch()->setChecked(false);
        QTest::mouseClick(settings().ConfirmButton(), Qt::LeftButton);
        QVERIFY(settings().isHidden());
        // Off is stored as 2, not 0. The log switch was not touched since the last showing, yet
        // its key is written as well, so confirm stores both whatever was changed.
        QCOMPARE(UserDefaultsText(QStringLiteral("DIVOZO_OPTIMIZE_FLAG_KEY")), QStringLiteral("2"));
        QCOMPARE(UserDefaultsText(QStringLiteral("LOG_DEBUG_FLAG_KEY")), QStringLiteral("2"));
        // The running profile gives the new value at once; there is no restartSettings() in
        // between.
        QCOMPARE(Nexus::GetProfile()->GetCurveOptimizeFlag(), 2);
        settings().ShowDialog();
        settings().SmoothingSwitch()->setChecked(true);
        settings().LogSwitch()->setChecked(true);
        QTest::mouseClick(settings().ConfirmButton(), Qt::LeftButton);
        QCOMPARE(UserDefaultsText(QStringLiteral("DIVOZO_OPTIMIZE_FLAG_KEY")), QStringLiteral("1"));
        QCOMPARE(UserDefaultsText(QStringLiteral("LOG_DEBUG_FLAG_KEY")), QStringLiteral("1"));
        QCOMPARE(Nexus::GetProfile()->GetLogDebugFlag(), 1);
    }

    // ---- Support popup ----------------------------------------------------

    void theSupportPopupShowsTheNetworkAndTheVersion()
    {
        // Filled in before the popup opens, because the network line is put together at the moment
        // of showing.
        Profile* profile = Nexus::GetProfile();
        profile->m_strLocation = QStringLiteral("上海");
        profile->m_strNetSupplier = QStringLiteral("电信");
        profile->m_strUserIp = QStringLiteral("10.1.2.3");
        profile->m_strServerIp = QStringLiteral("10.9.9.9");
        auto* icon = find<QPushButton>(&bar(), "supportButton");
        QTest::mouseClick(icon, Qt::LeftButton);
        TechSupportWidget* popup = bar().SupportPopup();
        QVERIFY(popup && popup->isVisible());
        // The popup is a child of the main window and not of the title bar, so its geometry below
        // is in window coordinates.
        QCOMPARE(popup->parentWidget(), m_window.get());
        // Centred across, but 20 pixels above the middle. Integer division rounds down: (1000 -
        // 359) / 2 is 320 and (640 - 451 - 40) / 2 is 74.
        QCOMPARE(popup->geometry(), QRect((1000 - 359) / 2, (640 - 451 - 40) / 2, 359, 451));
        // Places are relative to the popup's own corner.
        const std::pair<const char*, QRect> items[] = { { "supportPicture", { 132, 44, 94, 103 } },
            { "messagingButton", { 66, 224, 227, 40 } }, { "helpButton", { 66, 279, 227, 40 } },
            { "feedbackLink", { 152, 334, 56, 14 } }, { "closeButton", { 325, 17, 20, 20 } },
            { "networkLine", { 0, 4, 332, 23 } }, { "versionLine", { 0, 25, 332, 23 } } };
        for (const auto& [name, place] : items)
            QCOMPARE(find<QWidget>(popup, name)->geometry(), place);
        QCOMPARE(popup->NetworkLine(), QStringLiteral("上海电信10.1.2.3 ,服务器:10.9.9.9"));
        // The close button is its picture alone, on the white of the card.
        QCOMPARE(popup->grab().toImage().pixelColor(326, 18), QColor(Qt::white));
        const QString version = popup->VersionLine();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^v2\\.0\\.3\\.7 \\d{8}$")).match(version).hasMatch(),
            qPrintable(version));
        const QDate built = QDate::fromString(version.mid(9), QStringLiteral("yyyyMMdd"));
        // The pattern accepts any eight digits; fromString() gives an invalid date for an
        // impossible one such as month 13.
        QVERIFY(built.isValid() && built <= QDate::currentDate());

        QTest::mouseClick(icon, Qt::LeftButton);
        QVERIFY(popup->isHidden());
        // The network line is made afresh at every showing.
        profile->m_strServerIp = QStringLiteral("10.8.8.8");
        QTest::mouseClick(icon, Qt::LeftButton);
        QVERIFY(popup->NetworkLine().endsWith(QLatin1String("10.8.8.8")));
        QTest::mouseClick(find<QPushButton>(popup, "closeButton"), Qt::LeftButton);
        QVERIFY(popup->isHidden());
    }

    // The help button is clicked first, so the first recorded address must be the help page. The
    // recorder is registered for file addresses too, hence the check that each one is http.
    void theSupportLinksOpenWebPages()
    {
        QTest::mouseClick(find<QPushButton>(&bar(), "supportButton"), Qt::LeftButton);
        TechSupportWidget* popup = bar().SupportPopup();
        for (const char* name : { "helpButton", "messagingButton", "feedbackLink" })
            QTest::mouseClick(find<QPushButton>(popup, name), Qt::LeftButton);
        QCOMPARE(m_browser.opened.size(), 3);
        QCOMPARE(m_browser.opened.first().path(), QStringLiteral("/help/meeting/help.html"));
        for (const QUrl& url : m_browser.opened)
            QCOMPARE(url.scheme(), QStringLiteral("http"));
    }

    // The site's address comes from outside the client: anything but a web
    // address is refused rather than handed to the desktop.
    void onlyWebAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("site");
        QTest::newRow("a local folder") << "file:///etc";
        QTest::newRow("no scheme") << "www.narviclass.com";
    }

    void onlyWebAddressesAreOpened()
    {
        // The variable is set before the first link is clicked, so both dialogs meet the bad
        // address. init() removes it again for the next row.
        QFETCH(QString, site);
        qputenv("NVCLASS_WEB_URL", site.toUtf8());
        QTest::mouseClick(find<QPushButton>(&bar(), "supportButton"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(bar().SupportPopup(), "helpButton"), Qt::LeftButton);
        m_window->TeacherDialog().OnLinkeJump4Teach();
        // A file address let through would be caught by the recorder and show up here. One without
        // a scheme would not reach the recorder, which is registered for three schemes only, so
        // for that row the log line below is the telling check.
        QVERIFY(m_browser.opened.isEmpty());
        QVERIFY(m_log->contains(QStringLiteral("not a web address, not opened")));
    }

    // With no handler standing in for a browser or a file manager, the
    // offscreen desktop opens nothing, as a desktop without any does: every
    // link, the recording folder and a chat picture then say so where the
    // user is looking.
    void aLinkWithoutABrowserIsTold_data()
    {
        // The link column is an index into the clicks array of the test below, so both lists must
        // keep the same order and length.
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("onLoginWindow");
        QTest::addColumn<int>("notice");
        const char* rows[] = { "注册 (login window)", "帮助 (login window)",
            "在线帮助 (联系技术支持)", "客服 (联系技术支持)", "意见反馈 (联系技术支持)",
            "联系客服 (notice card)", "a teacher's form", "a lobby link", "查看回放",
            "查看录制文件 (no file manager)", "查看录制文件 (the folder is gone)",
            "a chat picture not downloaded yet", "a chat picture without a viewer" };
        const int notices[] = { NoticeFolderNotOpened, NoticeFolderNotOpened,
            NoticePictureNotReady, NoticePictureNotOpened };
        // Links 0 and 1 belong to the login window. Links 0 to 8 expect the notice about a missing
        // browser; later ones take theirs from notices, so link 11, the picture not downloaded
        // yet, gets notices[2].
        for (int link = 0; link < int(std::size(rows)); ++link)
            QTest::newRow(rows[link]) << link << (link < 2)
                                      << (link < 9 ? int(NoticeNoBrowser) : notices[link - 9]);
    }

    void aLinkWithoutABrowserIsTold()
    {
        QFETCH(int, link);
        QFETCH(bool, onLoginWindow);
        QFETCH(int, notice);
        // Without a registered handler QDesktopServices passes the address to the platform, which
        // is the case under test.
        for (const char* scheme : { "http", "https", "file" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        // Stands outside the list because its lambda refers to it by reference. It has no parent
        // in the window, yet its notice is expected in the window's middle pane like the others.
        HisSchoolItem pastLesson;
        // One action per row of the _data slot, in the same order. Only the one picked by link is
        // run.
        const std::function<void()> clicks[] = {
            [this] { clickLoginLink("btnRegister"); },
            [this] { clickLoginLink("btnHelp"); },
            [this] { clickSupportLink("helpButton"); },
            [this] { clickSupportLink("messagingButton"); },
            [this] { clickSupportLink("feedbackLink"); },
            [this] {
                // The notice card has to be up before its button can be looked up and clicked.
                emit m_window->Middle().ShowMsgNotifyWidget(NoticeRemoved);
                QTest::mouseClick(find<QPushButton>(m_window.get(), "leftButton"), Qt::LeftButton);
            },
            [this] {
                m_window->TeacherDialog().OnShowDialog();
                QTest::mouseClick(m_window->TeacherDialog().LinkButton(1), Qt::LeftButton);
            },
            [this] { m_window->Lobby().OnRoomHelpLinkJump(); },
            [&pastLesson] {
                LessonRow row;
                row.recorded = true;
                row.recordUrl = QStringLiteral("http://127.0.0.1:1/replay/7");
                pastLesson.Fill(row);
                pastLesson.OnRoomEntry();
            },
            [this] { openRecordings(nvclass::test::TestHome()); },
            [this] { openRecordings(nvclass::test::TestHome() + QStringLiteral("/gone")); },
            [this] { clickChatPicture(QStringLiteral("/no/such/picture.png")); },
            [this] { clickChatPicture(savedPicture()); },
        };
        clicks[link]();
        // Registered again before any check, since a failing check leaves the function at once and
        // initTestCase(), which registers them, does not run a second time.
        for (const char* scheme : { "http", "https", "file" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_browser, "open");
        // The expected text is looked up by its code, so rewording a notice does not break this
        // test. Each code used in the rows must be in the table, as the result is used unchecked.
        const QString told = QString::fromUtf8(FindNotice(notice)->text);
        // On the login window the message goes into the error label there, not into the notice of
        // the middle pane.
        if (onLoginWindow) {
            QCOMPARE(find<QLabel>(&m_window->LoginWidget(), "labelErrorMsg")->text(), told);
            return;
        }
        const MsgNotifyWindow* shown = m_window->Middle().NoticeWindow();
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->BannerText()->text(), told);
    }

    // ---- Rating dialog ----------------------------------------------------

    void theRatingDialogOpensResetAndCentred()
    {
        rating().OnShowDialog();
        QVERIFY(rating().isVisible());
        QCOMPARE(rating().geometry(), QRect((1000 - 540) / 2, (640 - 520) / 2, 540, 520));
        QCOMPARE(rating().Score(), 0);
        QCOMPARE(starImages(), (QStringList { "unlit", "unlit", "unlit", "unlit", "unlit" }));
        QVERIFY(rating().AnonymousBox()->styleSheet().contains(
            QLatin1String(":resource/login/x1.5/checked.png")));
        rating().AnonymousBox()->setChecked(true);
        QTest::mouseClick(rating().Star(3), Qt::LeftButton);
        rating().OnShowDialog(); // shown: a toggle
        QVERIFY(rating().isHidden());
        rating().OnShowDialog();
        // The three stars chosen before are forgotten, and the comment box is back at its hint.
        QCOMPARE(rating().Score(), 0);
        QCOMPARE(rating().FeedBackInfoInitFlag(), int(UserFeedBack::CommentHint));
        QVERIFY(rating().AnonymousBox()->isChecked());
    }

    // A submit without a star leaves the dialog open. With one it closes, and the next showing
    // starts again from zero.
    void submittingNeedsAStar()
    {
        rating().OnShowDialog();
        QTest::mouseClick(rating().SubmitButton(), Qt::LeftButton);
        QVERIFY(rating().isVisible());
        QTest::mouseClick(rating().Star(3), Qt::LeftButton);
        QTest::mouseClick(rating().Star(5), Qt::LeftButton);
        QTest::mouseClick(rating().Star(2), Qt::LeftButton);
        // The last click counts, even when it is lower than an earlier one: 3, then 5, then 2
        // leaves a score of 2.
        QCOMPARE(rating().Score(), 2);
        QCOMPARE(starImages(), (QStringList { "lit", "lit", "unlit", "unlit", "unlit" }));
        QTest::mouseClick(rating().SubmitButton(), Qt::LeftButton);
        QVERIFY(rating().isHidden());
        // The result codes tell the ways out apart: submitting ends with Rejected, the exit button
        // with Accepted and the × with BackToLesson. Code that reads result() depends on this
        // pairing.
        QCOMPARE(rating().result(), int(QDialog::Rejected));
        // Shown again, the submit button waits for a star once more.
        rating().OnShowDialog();
        QTest::mouseClick(rating().SubmitButton(), Qt::LeftButton);
        QVERIFY(rating().isVisible());
    }

    // Receiving the focus is enough to choose a star, with no click or key on it, and a star
    // chosen this way also lets the submit button close the dialog.
    void tabbingOntoAStarChoosesIt()
    {
        rating().OnShowDialog();
        focus(rating().Star(4), QEvent::FocusIn);
        QCOMPARE(rating().Score(), 4);
        QTest::mouseClick(rating().SubmitButton(), Qt::LeftButton);
        QVERIFY(rating().isHidden());
        QCOMPARE(rating().result(), int(QDialog::Rejected));
        rating().OnShowDialog();
        // The new showing has cleared the score, so this also shows that the exit button needs no
        // star.
        QTest::mouseClick(rating().ExitButton(), Qt::LeftButton);
        QCOMPARE(rating().result(), int(QDialog::Accepted));
    }

    // Either exit dialog, shown on the way out: its × and Escape (which
    // reaches it wherever the keyboard is in the window, the comment box
    // included) end it with the way back to the lesson, a star chosen or
    // not. The × lies in the dialog's top right corner, clear of the rest.
    void bothExitDialogsLeadBackToTheLesson_data()
    {
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<QString>("how");
        for (const bool teacher : { false, true }) {
            const char* side = teacher ? "teacher's dialog" : "rating";
            for (const char* how : { "×", "Escape", "Escape in the comment" }) {
                // The comment box belongs to the rating dialog, so that case is left out for the
                // teacher's. This makes five rows: three for the rating and two for the teacher.
                if (!(teacher && QLatin1String(how) == QLatin1String("Escape in the comment")))
                    QTest::addRow("%s, %s", side, how) << teacher << QString::fromUtf8(how);
            }
        }
    }

    void bothExitDialogsLeadBackToTheLesson()
    {
        QFETCH(bool, teacher);
        QFETCH(QString, how);
        m_window->activateWindow();
        // Qt reports a focus widget only while one of the application's windows is active, and the
        // Escape rows need to know where the keyboard is.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Both dialogs share this base class, so the checks from here on are the same for either
        // one.
        ExitFeedbackDialog* dialog = &rating();
        if (teacher) {
            dialog = &m_window->TeacherDialog();
            m_window->TeacherDialog().OnShowDialog();
        } else {
            rating().OnShowDialog();
            // A star is chosen here so that the way back is seen to win over a rating already
            // begun.
            QTest::mouseClick(rating().Star(3), Qt::LeftButton);
        }
        QVERIFY(dialog->isVisible());
        QPushButton* back = dialog->BackButton();
        QVERIFY(back->isVisible());
        // The gap to the right edge must equal the gap to the top. In the 540 wide rating a button
        // at y 10 would have its last column at 540 - 1 - 10 = 529.
        QCOMPARE(back->geometry().topRight().x(), dialog->width() - 1 - back->y());
        for (const QWidget* other : dialog->findChildren<QWidget*>()) {
            // Only labels, buttons and text boxes count as controls. Plain container widgets may
            // well lie under the button and are passed over.
            const bool control = qobject_cast<const QLabel*>(other)
                || qobject_cast<const QAbstractButton*>(other)
                || qobject_cast<const QTextEdit*>(other);
            if (control && other != back && other->isVisible())
                QVERIFY2(!QRect(other->mapTo(dialog, QPoint()), other->size())
                              .intersects(back->geometry()),
                    qPrintable(other->objectName()));
        }
        if (how == QStringLiteral("×")) {
            QTest::mouseClick(back, Qt::LeftButton);
        } else {
            if (how.contains(QStringLiteral("comment")))
                rating().CommentBox()->setFocus();
            // The key goes to the widget that really has the focus, to show that Escape finds its
            // way to the dialog from there. If nothing has the focus, the window itself gets it.
            QWidget* keys = QApplication::focusWidget();
            QTest::keyClick(keys ? keys : m_window.get(), Qt::Key_Escape);
        }
        QVERIFY(dialog->isHidden());
        QCOMPARE(dialog->result(), int(ExitFeedbackDialog::BackToLesson));
    }

    // The hint is ordinary text in the box, so a flag tells it from a user's comment. Focus in
    // removes the hint, focus out on an empty box brings it back, and text typed in between stays.
    // The colour follows: #aaaaaa for the hint, #333333 for input.
    void theCommentBoxSwapsItsHint()
    {
        rating().OnShowDialog();
        QTextEdit* box = rating().CommentBox();
        QVERIFY(box->toPlainText().startsWith(QStringLiteral("请对老师授课与软件进行评价和建议")));
        focus(box, QEvent::FocusIn);
        QCOMPARE(rating().FeedBackInfoInitFlag(), int(UserFeedBack::CommentInput));
        QVERIFY(box->toPlainText().isEmpty());
        QVERIFY(box->styleSheet().contains(QLatin1String("#333333")));
        focus(box, QEvent::FocusOut);
        QCOMPARE(rating().FeedBackInfoInitFlag(), int(UserFeedBack::CommentHint));
        QVERIFY(box->styleSheet().contains(QLatin1String("#aaaaaa")));
        focus(box, QEvent::FocusIn);
        box->setPlainText(QStringLiteral("很好"));
        focus(box, QEvent::FocusOut);
        QCOMPARE(rating().FeedBackInfoInitFlag(), int(UserFeedBack::CommentInput));
        QCOMPARE(box->toPlainText(), QStringLiteral("很好"));
    }

    void theRatingRequestNeedsAStarAndFillsEveryPlaceholder()
    {
        // These two values fill the placeholders of the address below, where {schoolId} stands
        // twice to show that each occurrence is replaced.
        data()->m_strSchoolId = QStringLiteral("s9");
        data()->m_strLessonId = QStringLiteral("77");
        // Nothing listens on port 1: the request fails at once.
        Nexus::GetProfile()->m_strCommentAddUrl
            = QStringLiteral("http://127.0.0.1:1/{schoolId}/x/{sessionId}/{schoolId}");
        rating().OnShowDialog();
        // With a score of 0 the call logs the score and stops; the check that the address is
        // missing from the log shows that no request was begun.
        rating().OnFeedbackAndDirectExt();
        QVERIFY(m_log->contains(QStringLiteral("into OnFeedbackAndDirectExt score is 0")));
        QVERIFY(!m_log->contains(QStringLiteral("127.0.0.1:1")));
        QTest::mouseClick(rating().Star(1), Qt::LeftButton);
        rating().OnFeedbackAndDirectExt();
        QVERIFY(m_log->contains(QStringLiteral("url: \"http://127.0.0.1:1/s9/x/77/s9\"")));
        // There is no waiting here, so the failure has to be logged by the time the call returns.
        QVERIFY(m_log->contains(QStringLiteral("OnFeedbackAndDirectExt failed! err:")));
    }

    // ---- Teacher's dialog -------------------------------------------------

    void theTeachersDialogOpensFormsAndStays()
    {
        TeacherFeedBack& dialog = m_window->TeacherDialog();
        dialog.OnShowDialog();
        QCOMPARE(dialog.geometry(), QRect((1000 - 693) / 2, (640 - 451) / 2, 693, 451));
        for (int card = 1; card <= 3; ++card)
            QTest::mouseClick(dialog.LinkButton(card), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_browser.opened.size(), 3);
        // A set drops duplicates, so a size of 3 means that the three cards lead to three
        // different addresses.
        QCOMPARE(QSet<QUrl>(m_browser.opened.begin(), m_browser.opened.end()).size(), 3);
        QTest::mouseClick(dialog.ContinueButton(), Qt::LeftButton);
        QVERIFY(dialog.isHidden());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // ---- User guide -------------------------------------------------------

    void theGuideWalksThroughThePagesOfItsSide_data()
    {
        // These are the guide's own numbers for the two sides, not the user roles that
        // theGuideShowsOncePerSide() stores in the data manager.
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("pages");
        QTest::newRow("teacher") << 2 << "teacher" << 8;
        QTest::newRow("student") << 1 << "student" << 7;
        QTest::newRow("any other value") << 3 << "student" << 7;
    }

    // Goes from the first page to the last by the next button and leaves by the exit button,
    // checking the buttons on each page. The role is set before ShowGuide(), as it decides which
    // folder the pages come from.
    void theGuideWalksThroughThePagesOfItsSide()
    {
        QFETCH(int, role);
        QFETCH(QString, folder);
        QFETCH(int, pages);
        UserGuideWidget& guide = m_window->Guide();
        guide.SetCurrentRole(role);
        guide.ShowGuide();
        QCOMPARE(guide.geometry(), QRect(0, 0, 1000, 640));
        QCOMPARE(guide.PagePaths().size(), pages);
        for (int page = 1; page <= pages; ++page) {
            const QString path
                = QStringLiteral(":resource/userGuide/%1/%2.jpg").arg(folder).arg(page);
            // The picture files are numbered from 1, while CurrentPage() counts from 0.
            QCOMPARE(guide.ShownPage(), path);
            QVERIFY2(QImageReader(path).canRead(), qPrintable(path));
            QCOMPARE(guide.LastPageButton()->isVisible(), page > 1);
            QCOMPARE(guide.NextPageButton()->isVisible(), page < pages);
            // The exit button turns red on the last page alone, where it takes over from the next
            // button.
            QCOMPARE(guide.ExitButton()->styleSheet().contains(QLatin1String("background:#ff4845")),
                page == pages);
            QTest::mouseClick(
                page < pages ? guide.NextPageButton() : guide.ExitButton(), Qt::LeftButton);
        }
        QVERIFY(guide.isHidden());
        guide.OnClickedNextPage(); // past the last page: nothing
        // For the teacher's eight pages the index stays at 7.
        QCOMPARE(guide.CurrentPage(), pages - 1);
        // This goes one page back, not to the end: afterwards there is a next page again and the
        // exit button has lost its red.
        guide.OnClickedLastPage();
        // The guide is hidden by now, so isVisible() would be false for any child; isVisibleTo()
        // tells whether the button would show together with the guide.
        QVERIFY(guide.NextPageButton()->isVisibleTo(&guide));
        QVERIFY(!guide.ExitButton()->styleSheet().contains(QLatin1String("background:#ff4845")));
    }

    // The guide lies over the classroom as it is laid out now: a window made
    // larger under it takes the guide along, and the frame moves with the
    // board it points at.
    void theGuideFollowsTheWindowsSize()
    {
        // The classroom is brought up fully before the guide, with role, data phase and login
        // phase set ahead of the layout, so that the board has its real place when the frame is
        // measured.
        data()->m_dwUserRole = RoleStudent;
        Nexus::Instance()->OnDataPrepPhase(DataPrepReady);
        Nexus::GetProfile()->m_dwLoginPhase = LoginPhaseInClassroom;
        m_window->OnLayoutRefresh();
        UserGuideWidget& guide = m_window->Guide();
        guide.SetCurrentRole(UserGuideWidget::RoleStudentSide);
        guide.ShowGuide();
        QCOMPARE(guide.PageArea(), QStringLiteral("board"));
        m_window->resize(1366, 768);
        QCOMPARE(guide.geometry(), QRect(0, 0, 1366, 768));
        const QWidget* board = find<QWidget>(&m_window->Middle(), "COURSE_BG_SHOW_AREA");
        // The board's place is mapped to window coordinates. The guide covers the window from its
        // corner, so the frame can be compared with it directly.
        const QRect shown(board->mapTo(m_window.get(), QPoint()), board->size());
        // The width check keeps the test from passing on a board that was never laid out, since a
        // tiny one would fit into almost any frame.
        QVERIFY2(board->width() > 700 && guide.FrameRect().contains(shown),
            qPrintable(QStringLiteral("frame %1,%2 %3x%4").arg(guide.FrameRect().x())
                           .arg(guide.FrameRect().y()).arg(guide.FrameRect().width())
                           .arg(guide.FrameRect().height())));
        QVERIFY(!guide.Card()->geometry().intersects(guide.FrameRect()));
    }

    void theGuideShowsOncePerSide_data()
    {
        // These are the user roles held by the data manager. Students and auditors share one key,
        // so seeing the guide as one of them also counts for the other.
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("firstPage"); // empty: no guide
        QTest::newRow("student") << 5 << "STU_USER_GUIDE_KEY"
                                 << ":resource/userGuide/student/1.jpg";
        QTest::newRow("auditor") << 6 << "STU_USER_GUIDE_KEY"
                                 << ":resource/userGuide/student/1.jpg";
        QTest::newRow("teacher") << 4 << "TEA_USER_GUIDE_KEY"
                                 << ":resource/userGuide/teacher/1.jpg";
        // Without a known role no guide appears, but the teacher's key is still marked as done.
        QTest::newRow("no known role") << 0 << "TEA_USER_GUIDE_KEY"
                                       << "";
    }

    // Every picture a style sheet of the classroom names is compiled in: a
    // missing one would only be a blank button and a log line.
    void everyPictureTheClassroomNamesIsThere()
    {
        const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
        QSet<QString> pictures;
        // Adds the pictures named in the style sheets as they are now, hidden widgets included.
        // Sheets change with the state of the window, so this runs after each step and not just
        // once at the end.
        const auto collect = [&] {
            for (const QWidget* widget : m_window->findChildren<QWidget*>()) {
                auto matches = url.globalMatch(widget->styleSheet());
                while (matches.hasNext())
                    pictures << matches.next().captured(1).trimmed();
            }
        };
        data()->m_dwUserRole = RoleStudent;
        Nexus::Instance()->OnDataPrepPhase(DataPrepReady);
        Nexus::GetProfile()->m_dwLoginPhase = LoginPhaseInClassroom;
        emit m_window->Middle().UserRoleGet(RoleStudent);
        // Each step brings up a pane, notice or dialog, or a state with pictures of its own. The
        // rating is opened before its five stars are lit, so both kinds of star are collected.
        const std::function<void()> steps[] = { [this] { m_window->OnLayoutRefresh(); },
            [this] { m_window->Left().OnZoomInOutUsrArea(); },
            [this] { m_window->Middle().OnZoomInOutPresentList(); },
            [this] { emit m_window->Middle().ShowMsgNotifyWidget(NoticeMicrophoneGranted); },
            [this] { emit m_window->Middle().ShowMsgNotifyWidget(NoticeMicrophoneRevoked); },
            [this] { bar().ShowTechSupWidget(); }, [this] { settings().ShowDialog(); },
            [this] { rating().OnShowDialog(); }, [this] { rating().OnScoreBtnPressed(5); },
            [this] { m_window->TeacherDialog().OnShowDialog(); },
            [this] {
                m_window->Guide().SetCurrentRole(UserGuideWidget::RoleTeacherSide);
                m_window->Guide().ShowGuide();
            } };
        for (const auto& step : steps) {
            step();
            collect();
        }
        QVERIFY(pictures.size() >= 35); // the walk above reached every pane
        // An empty set would pass this loop without checking a single picture, which is why the
        // count is tested first.
        for (const QString& picture : pictures)
            QVERIFY2(QImageReader(picture).canRead(), qPrintable(picture));
    }

    void theGuideShowsOncePerSide()
    {
        QFETCH(int, role);
        QFETCH(QString, key);
        QFETCH(QString, firstPage);
        data()->m_dwUserRole = role;
        UserGuideWidget& guide = m_window->Guide();
        // Decides by role and stored key whether the guide appears, and marks the key in either
        // case.
        m_window->OnRenderUserGuide();
        QCOMPARE(guide.isVisible(), !firstPage.isEmpty());
        QCOMPARE(UserDefaultsInt(key), 1);
        if (!firstPage.isEmpty())
            QCOMPARE(guide.ShownPage(), firstPage);
        // Hidden by hand, so that the second call would have to show it again to fail the test.
        // The key is now 1, and the guide must stay away.
        guide.hide();
        m_window->OnRenderUserGuide();
        QVERIFY(guide.isHidden());
    }
};

// The class with Q_OBJECT is defined in this source file, so its .moc file has to be included
// here, after the class, for the slots to be found and run.
NVCLASS_TEST_MAIN(TestClassroomDialogs)
#include "tst_classroomdialogs.moc"
