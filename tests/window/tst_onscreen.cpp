#include "ClientHarness.h"
#include "ClientWindow.h"
#include "PrivateDisplay.h"
#include "SoundServer.h"
#include "TestEnv.h"
#include "WidgetChecks.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Startup.h"
#include "core/ClassroomTypes.h"
#include "core/Timings.h"
#include "core/NoticeCodes.h"
#include "core/InterfaceLanguage.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "media/AudioMixPlayer.h"
#include "media/DeviceTest.h"
#include "media/PlayerItem.h"
#include "media/QWidgetFullSrcExt1.h"
#include "media/VideoView.h"
#include "media/ScreenShare.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "ui/chatArea/ChatTextEdit.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/EmojiTable.h"
#include "ui/chatArea/EmojiWidget.h"
#include "whiteboard/courseware/PresentationItem.h"
#include "whiteboard/tools/PickerGrid.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "window/titlebar/AppSettingManager.h"
#include "window/MainWindow.h"
#include "window/toolbar/MenuBar.h"
#include "window/notices/MsgNotifyWindow.h"
#include "window/notices/NotifyUIV2.h"
#include "window/RightArea.h"
#include "window/notices/TeacherFeedBack.h"
#include "window/titlebar/TechSupportWidget.h"
#include "window/notices/UserFeedBack.h"
#include "window/titlebar/UserGuideWidget.h"
#include "window/participants/UserItem.h"
#include "window/participants/UserList.h"
#include "window/participants/UsrPermissionWidget.h"

#include <QCameraInfo>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;
using nvclass::service::ServiceSettings;
using nvclass::test::ChildrenOutside;
using nvclass::test::ClippedTexts;
using nvclass::test::OverlappingChildren;
using nvclass::test::VisibleButton;

namespace {

// The page pictures come this long after the lesson's lists, so the page
// list and the board are laid out before them.
constexpr int kPictureDelayMs = 1500;
const QSize kSizes[] = { { 1366, 768 }, { 1000, 640 } };

QString Lines(const QStringList& findings)
{
    return findings.join(QLatin1Char('\n'));
}

// Everything here comes from the service, or is laid out after something
// that did: one request's time-out bounds each wait.
int WaitMs()
{
    return Timings::Instance().httpTimeoutMs;
}

void Send(QObject* target, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The teacher's and a student's whole windows (one per process: the registry
// allows one) on an X server with a window manager, against the local
// classroom service. The page pictures, a participant and a video tile
// arrive after the first layout. At 1000 x 640 and 1366 x 768: every row
// lies in its row, every popup's cells in the popup, no two controls of the
// tool bar overlap, the board shows the page on show, and every text of
// every pane shows whole. A participant's tile goes full screen and back.
class TestOnScreen : public QObject
{
    Q_OBJECT

    nvclass::test::SoundServer m_sound;
    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ClientHarness> m_other;
    MemorySecretStore m_secrets;

    DataManager& data() { return *Nexus::GetDataManager(); }
    MiddleArea& middle() { return m_window->Middle(); }
    MenuBar& bar() { return m_window->Bottom().Bar(); }
    PresentationList& pages() { return middle().Presentations(); }

    void enter(const QString& login, const QString& password)
    {
        m_window = nvclass::test::StartClientWindow(m_service->urls().httpBase());
        QVERIFY(m_window);
        m_window->show();
        QVERIFY(nvclass::test::LogIn(*m_window, login, password));
        QVERIFY(nvclass::test::EnterLesson(QStringLiteral("10001")));
        QTRY_VERIFY_WITH_TIMEOUT(!pages().Items().isEmpty(), WaitMs());
    }

    // The window at `size`, as the window manager makes it.
    void showAt(QSize size)
    {
        m_window->resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), size, WaitMs());
    }

    // The window manager, the service and the pictures each bring their own
    // layout passes, a loaded machine late: a finding stands only when no
    // pass takes it away.
    void verifyNone(const std::function<QStringList()>& findings, const QString& what)
    {
        QStringList found;
        QTRY_VERIFY2_WITH_TIMEOUT((found = findings()).isEmpty(),
            qPrintable(what + QLatin1String(": ") + Lines(found)), WaitMs());
    }

    // The device check, or its invitation, lies over everything.
    void putAwayTheFirstLessonsWindows()
    {
        if (QPushButton* decline = VisibleButton(*m_window, QStringLiteral("不需要")))
            QTest::mouseClick(decline, Qt::LeftButton);
        if (DeviceTest* check = m_window->Top().Bar().DeviceCheck(); check && check->isVisible())
            check->HideDialog();
    }

    // The device check on show, or for a student the invitation to it;
    // null while neither is.
    QWidget* deviceCheckOffer(bool teaching)
    {
        QWidget* offer = teaching ? static_cast<QWidget*>(m_window->Top().Bar().DeviceCheck())
                                  : m_window->findChild<NotifyUIV2*>();
        return offer && offer->isVisible() ? offer : nullptr;
    }

    // The points of `widget` that something else of the window lies over.
    QStringList coveredPoints(QWidget* widget)
    {
        QStringList found;
        const QRect inside = widget->rect().adjusted(4, 4, -4, -4);
        for (const QPoint point : { inside.center(), inside.topLeft(), inside.topRight(),
                 inside.bottomLeft(), inside.bottomRight() }) {
            QWidget* hit = m_window->childAt(widget->mapTo(m_window.get(), point));
            if (hit != widget && !widget->isAncestorOf(hit))
                found << QStringLiteral("%1 at (%2,%3) under %4")
                             .arg(widget->metaObject()->className())
                             .arg(point.x())
                             .arg(point.y())
                             .arg(hit ? hit->metaObject()->className() : "nothing");
        }
        return found;
    }

    // A first lesson's guide and the device check (a student's invitation
    // to it) come one at a time: the guide alone, and once it is put away
    // the check, on top of everything.
    void verifyGuideBeforeTheDeviceCheck(bool teaching)
    {
        UserGuideWidget& guide = m_window->Guide();
        QTRY_VERIFY_WITH_TIMEOUT(guide.isVisible(), WaitMs());
        QVERIFY2(!deviceCheckOffer(teaching), "the device check is offered with the guide up");
        verifyNone([&] { return coveredPoints(&guide); }, QStringLiteral("guide"));
        QTest::mouseClick(guide.ExitButton(), Qt::LeftButton);
        QVERIFY(guide.isHidden());
        QWidget* offer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((offer = deviceCheckOffer(teaching)), WaitMs());
        verifyNone([&] { return coveredPoints(offer); }, QStringLiteral("device check"));
    }

    void verifyTextsWhole(QWidget& root, const char* what)
    {
        verifyNone([&root] { return ClippedTexts(root); }, QLatin1String(what));
    }

    // Every page row, its thumbnail and its number lie in the list's row.
    void verifyPageRows()
    {
        for (PresentationItem* page : pages().Items())
            QTRY_VERIFY_WITH_TIMEOUT(page->Thumbnail()->hasImage() || page->IsBlankPage(), WaitMs());
        verifyNone([this] { return pageRowsOutOfPlace(); }, QStringLiteral("page list"));
    }

    QStringList pageRowsOutOfPlace()
    {
        QStringList found;
        QWidget* viewport = pages().viewport();
        for (int i = 0; i < pages().count(); ++i) {
            const QRect cell = pages().visualItemRect(pages().item(i));
            PresentationItem* row = pages().Items().at(i);
            for (const QWidget* part : std::initializer_list<const QWidget*> {
                     row, row->Thumbnail(), row->PageNumLabel() }) {
                if (!cell.contains(QRect(part->mapTo(viewport, QPoint()), part->size())))
                    found << QStringLiteral("page row %1: %2 outside").arg(i + 1).arg(
                        QLatin1String(part->metaObject()->className()));
            }
            if (row->PageNumLabel()->text() != QString::number(i + 1))
                found << QStringLiteral("page row %1 numbered %2")
                             .arg(i + 1)
                             .arg(row->PageNumLabel()->text());
        }
        return found;
    }

    // Every participant row and group header lies in the tree's row.
    void verifyParticipantRows()
    {
        verifyNone(
            [this] {
                UserList& list = m_window->Left().Participants();
                QStringList found;
                for (int i = 0; i < list.topLevelItemCount(); ++i) {
                    QTreeWidgetItem* item = list.topLevelItem(i);
                    QWidget* row = list.WidgetOf(item);
                    if (!item->isHidden() && row
                        && !list.visualItemRect(item).contains(
                            QRect(row->mapTo(list.viewport(), QPoint()), row->size())))
                        found << QStringLiteral("participant row %1").arg(i + 1);
                }
                return found;
            },
            QStringLiteral("participant list"));
    }

    // The page on show fills the board's picture, the drawing surface over it.
    void verifyBoardShowsThePage()
    {
        const CourseWareInfoPtr page = data().GetCourseWareById(data().m_strCurPresentationId);
        QVERIFY(page);
        DPIWidget4RectPixmap* picture = middle().PagePicture();
        QTRY_COMPARE_WITH_TIMEOUT(picture->imagePath(), page->m_strHeadPath, WaitMs());
        QVERIFY(picture->isVisible());
        QCOMPARE(Nexus::GetWhiteboardModel()->CurrentWhiteboardId(), page->m_strWhiteboardId);
        QTRY_COMPARE_WITH_TIMEOUT(
            middle().WhiteBoard().geometry(), QRect(QPoint(), picture->size()), WaitMs());
        QWidget* board = picture->parentWidget();
        QTRY_VERIFY_WITH_TIMEOUT(board->rect().contains(picture->geometry()), WaitMs());
    }

    // From the left column to the right one along the bottom, no two of its
    // controls over each other.
    void verifyToolBar()
    {
        const auto span = [this] {
            const int left = m_window->Left().width();
            return QRect(left, m_window->height() - 40, m_window->Right().x() - left, 40);
        };
        QTRY_COMPARE_WITH_TIMEOUT(bar().geometry(), span(), WaitMs());
        verifyNone([this] { return OverlappingChildren(bar()); }, QStringLiteral("tool bar"));
    }

    // The popup is inside the window, its cells inside it across.
    void verifyGrid(QWidget& popup, QTableView& grid, int cells, const char* what)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(popup.isVisible(), what, WaitMs());
        QTRY_VERIFY2_WITH_TIMEOUT(m_window->rect().contains(popup.geometry()), what, WaitMs());
        verifyNone(
            [&popup, &grid, cells] {
                QStringList found;
                const int columns = grid.model()->columnCount();
                for (int i = 0; i < cells; ++i) {
                    const QRect cell
                        = grid.visualRect(grid.model()->index(i / columns, i % columns));
                    const QPoint at = grid.viewport()->mapTo(&popup, cell.topLeft());
                    if (cell.left() < 0 || cell.right() >= grid.viewport()->width() || at.x() < 0
                        || at.x() + cell.width() > popup.width())
                        found << QStringLiteral("cell %1").arg(i);
                }
                return found;
            },
            QLatin1String(what));
    }

    void verifyPickers()
    {
        PaletteWidget& palette = middle().Palette();
        Send(&palette.buttonColorPanel, QEvent::Enter);
        verifyGrid(middle().ColorBox(), *middle().ColorBox().Grid(), 6, "colour picker");
        middle().OnHideColorBox();
        Send(&palette.buttonCharacter, QEvent::Enter);
        verifyGrid(middle().TextSelectBox(), *middle().TextSelectBox().Grid(), 3, "text sizes");
        middle().OnHideTextSelectBox();
    }

    void verifyEmojiPopup()
    {
        ChatWidget& chat = m_window->Right().Chat();
        QTest::mouseClick(chat.emoteButton, Qt::LeftButton);
        verifyGrid(*chat.m_pEmojiWidget, *chat.m_pEmojiWidget->Table(), 29, "emoji");
        QTest::mouseClick(chat.emoteButton, Qt::LeftButton);
        QVERIFY(chat.m_pEmojiWidget->isHidden());
    }

    // A popup of plain children: each inside it, each text whole.
    void verifyPopup(QWidget& popup, const char* what)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(popup.isVisible(), what, WaitMs());
        QTRY_VERIFY2_WITH_TIMEOUT(m_window->rect().contains(popup.geometry()), what, WaitMs());
        verifyNone([&popup] { return ChildrenOutside(popup); }, QLatin1String(what));
        verifyTextsWhole(popup, what);
    }

    // It opens for the microphone's right only.
    void verifyTalkModePanel()
    {
        if (!(data().Permission() & PermissionMicrophone))
            return;
        QTest::mouseClick(bar().TalkModeButton(), Qt::LeftButton);
        verifyPopup(bar().Voice(), "talk mode");
        QTest::mouseClick(bar().TalkModeButton(), Qt::LeftButton);
        QVERIFY(bar().Voice().isHidden());
    }

    // A popup: its button toggles it, Escape or a press elsewhere puts it
    // away, and the settings button opens the settings in its place.
    void verifySupportPopup()
    {
        TitleBar& title = m_window->Top().Bar();
        QPushButton* support = title.findChild<QPushButton*>(QStringLiteral("supportButton"));
        QTest::mouseClick(support, Qt::LeftButton);
        TechSupportWidget* popup = title.SupportPopup();
        verifyPopup(*popup, "support");
        verifyFollowsTheWindow(popup, [this] {
            return QPoint((m_window->width() - TechSupportWidget::kSize.width()) / 2,
                (m_window->height() - TechSupportWidget::kSize.height() - TitleBar::kHeight) / 2);
        });
        QTest::mouseClick(support, Qt::LeftButton);
        QVERIFY(popup->isHidden());
        QTest::mouseClick(support, Qt::LeftButton);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QVERIFY2(popup->isHidden(), "Escape left the support popup up");
        QTest::mouseClick(support, Qt::LeftButton);
        QTest::mouseClick(&m_window->Left(), Qt::LeftButton);
        QVERIFY2(popup->isHidden(), "a press outside left the support popup up");
        QTest::mouseClick(support, Qt::LeftButton);
        QTest::mouseClick(
            title.findChild<QPushButton*>(QStringLiteral("settingsButton")), Qt::LeftButton);
        QVERIFY2(popup->isHidden(), "the settings opened over the support popup");
        AppSettingManager& settings = title.SettingsDialog();
        QVERIFY(settings.isVisible());
        settings.HideDialog();
    }

    // Maximised and back, a popup placed over the window keeps its place
    // in it.
    void verifyFollowsTheWindow(QWidget* popup, const std::function<QPoint()>& place)
    {
        const QSize size = m_window->size();
        QCOMPARE(popup->pos(), place());
        m_window->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->width() > size.width(), WaitMs());
        QTRY_COMPARE_WITH_TIMEOUT(popup->pos(), place(), WaitMs());
        m_window->showNormal();
        showAt(size);
        QTRY_COMPARE_WITH_TIMEOUT(popup->pos(), place(), WaitMs());
    }

    // The devices listed, "暂无可用摄像头" without a camera (as the device
    // check says), and centred as the window changes.
    void verifyDeviceDialog()
    {
        QPushButton* devices = bar().Button(QStringLiteral("buttonDeviceSetting"));
        QTest::mouseClick(devices, Qt::LeftButton);
        DeviceManager& dialog = bar().Devices();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isVisible(), WaitMs());
        verifyTextsWhole(*m_window, "device dialog");
        if (QCameraInfo::availableCameras().isEmpty())
            QCOMPARE(dialog.CameraBox()->currentText(), QStringLiteral("暂无可用摄像头"));
        for (const QComboBox* box :
            { dialog.MicrophoneBox(), dialog.SpeakerBox(), dialog.CameraBox() })
            QVERIFY2(!box->currentText().isEmpty(), qPrintable(box->objectName()));
        verifyFollowsTheWindow(&dialog, [this, &dialog] {
            return QPoint(
                (m_window->width() - dialog.width()) / 2, (m_window->height() - dialog.height()) / 2);
        });
        QTest::mouseClick(devices, Qt::LeftButton);
        QVERIFY(dialog.isHidden());
    }

    // The texts of what `open` opens (a menu or a dialog that holds the
    // call in its own loop), read while it is up; it is then closed.
    QStringList textsOfWhatOpens(const std::function<void()>& open)
    {
        QStringList texts;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, [&texts, &poll] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions())
                    texts << action->text();
                poll.stop();
                menu->close();
                return;
            }
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(top);
                if (!dialog || !dialog->isVisible())
                    continue;
                texts << dialog->windowTitle();
                for (const QLabel* label : dialog->findChildren<QLabel*>())
                    texts << label->text();
                for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                    texts << button->text() << button->toolTip();
                for (const QComboBox* box : dialog->findChildren<QComboBox*>()) {
                    for (int i = 0; i < box->count(); ++i)
                        texts << box->itemText(i);
                }
                poll.stop();
                dialog->reject();
                return;
            }
        });
        poll.start();
        open();
        // A menu pops up without waiting, a dialog only comes back closed.
        // Nothing opened within a generous bound: the caller finds no texts.
        if (!QTest::qWaitFor([&poll] { return !poll.isActive(); }, 60000))
            poll.stop();
        return texts;
    }

    // Qt's own dialogs and menus speak the interface's language: the chat
    // input's menu, the chat picture's dialog, the teacher's accompaniment
    // dialog.
    void verifyQtsOwnTexts(bool teaching)
    {
        const QStringList english = { "Look in", "Open", "Cancel", "All Files", "File name",
            "Files of type", "Back", "Forward", "Parent Directory", "Create New Folder",
            "List View", "Detail View", "Undo", "Redo", "Cut", "Copy", "Paste", "Delete",
            "Select All" };
        const auto findings = [&english](const QStringList& texts, const char* what) {
            QStringList found;
            for (QString text : texts) {
                text.remove(QLatin1Char('&'));
                for (const QString& word : english) {
                    if (text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))))
                        found << QStringLiteral("%1: \"%2\"").arg(QLatin1String(what), text);
                }
            }
            return found;
        };
        ChatWidget& chat = m_window->Right().Chat();
        QStringList found;
        if (data().Permission() & PermissionChat) {
            // The chat's content sits in the right column's tabs, not under the pane.
            ChatTextEdit* edit = m_window->findChild<ChatTextEdit*>();
            QVERIFY(edit);
            QWidget* input = edit->viewport();
            const QStringList menu = textsOfWhatOpens(
                [input] {
                    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                        input->mapToGlobal(QPoint(10, 10)));
                    QCoreApplication::sendEvent(input, &event);
                });
            QVERIFY2(menu.join(QString()).contains(QStringLiteral("粘贴")),
                qPrintable(menu.join('|')));
            found << findings(menu, "chat input's menu");
            const QStringList dialog = textsOfWhatOpens([&chat] { chat.onAttachClicked(); });
            QVERIFY2(dialog.contains(QStringLiteral("取消")), qPrintable(dialog.join('|')));
            found << findings(dialog, "chat picture dialog");
        }
        if (teaching) {
            const QStringList dialog = textsOfWhatOpens([this] { bar().ShowAudioMixDialog(); });
            QVERIFY2(dialog.contains(QStringLiteral("取消")), qPrintable(dialog.join('|')));
            found << findings(dialog, "accompaniment dialog");
        }
        QVERIFY2(found.isEmpty(), qPrintable(Lines(found)));
    }

    void verifyDeviceCheck()
    {
        TitleBar& title = m_window->Top().Bar();
        title.ShowDeviceTestWidget();
        QTRY_VERIFY_WITH_TIMEOUT(title.DeviceCheck() && title.DeviceCheck()->isVisible(), WaitMs());
        verifyTextsWhole(*title.DeviceCheck(), "device check");
        title.ShowDeviceTestWidget();
    }

    // The participant popup of the student's row: its entries inside it.
    void verifyParticipantPopup(int uid)
    {
        UserItem* row = m_window->Left().Participants().Row(uid);
        QVERIFY(row);
        // The popup opens where the pointer is, as over a row a user clicks.
        QCursor::setPos(row->mapToGlobal(row->rect().center()));
        QTest::mouseClick(row, Qt::RightButton);
        UsrPermissionWidget& popup = m_window->Left().PermissionPopup();
        QTRY_VERIFY_WITH_TIMEOUT(popup.isVisible(), WaitMs());
        QTRY_VERIFY_WITH_TIMEOUT(m_window->rect().contains(popup.geometry()), WaitMs());
        verifyTextsWhole(popup, "participant popup");
        QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 300));
        QVERIFY(popup.isHidden());
    }

    // Over the classroom, saying so when there is nothing to share, and
    // gone with Escape.
    void verifySharePicker()
    {
        QTest::mouseClick(bar().Button(QStringLiteral("buttonScreenShare")), Qt::LeftButton);
        ScreenShare* picker = ScreenShare::Current();
        QVERIFY(picker);
        QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible(), WaitMs());
        QTRY_VERIFY_WITH_TIMEOUT(
            m_window->frameGeometry().contains(picker->frameGeometry()), WaitMs());
        QCOMPARE(picker->EmptyNotice()->isVisible(), picker->Table()->Windows().isEmpty());
        verifyTextsWhole(*picker, "share picker");
        QTest::keyClick(picker, Qt::Key_Escape);
        QVERIFY(!picker->isVisible());
    }

    // The accompaniment bar over the page or the board's tools.
    QStringList audioBarOverTools()
    {
        QStringList found;
        AudioMixPlayer* audio = middle().AudioBar();
        const QRect at(audio->mapTo(m_window.get(), QPoint()), audio->size());
        if (!audio->parentWidget()->rect().contains(audio->geometry()))
            found << QStringLiteral("the bar reaches off the board");
        QWidget* page = middle().PagePicture();
        if (at.intersects(QRect(page->mapTo(m_window.get(), QPoint()), page->size())))
            found << QStringLiteral("mode %1 covers the page %2 with %3 tiles")
                         .arg(audio->LayoutMode())
                         .arg(Rect(page->geometry()))
                         .arg(shownTiles());
        for (const QPushButton* tool : middle().Palette().findChildren<QPushButton*>()) {
            if (tool->isVisible()
                && at.intersects(QRect(tool->mapTo(m_window.get(), QPoint()), tool->size())))
                found << QStringLiteral("mode %1 covers \"%2\"")
                             .arg(audio->LayoutMode())
                             .arg(tool->toolTip());
        }
        return found;
    }

    // Expanded and shrunk, the bar leaves the palette free.
    void verifyAccompanimentBar()
    {
        middle().AudioMixPlayerAdapte(QStringLiteral("/no/such/accompaniment.mp3"));
        AudioMixPlayer* audio = middle().AudioBar();
        QVERIFY(audio);
        QTRY_VERIFY_WITH_TIMEOUT(audio->isVisible(), WaitMs());
        verifyNone([this] { return audioBarOverTools(); }, QStringLiteral("accompaniment bar"));
        QTest::mouseClick(audio->ShrinkButton(), Qt::LeftButton);
        QCOMPARE(audio->LayoutMode(), 2);
        verifyNone([this] { return audioBarOverTools(); }, QStringLiteral("accompaniment bar"));
        const QString shots = qEnvironmentVariable("NVCLASS_SHOTS_DIR");
        if (!shots.isEmpty())
            m_window->grab().save(QStringLiteral("%1/accompaniment-%2x%3-%4.png")
                                      .arg(shots)
                                      .arg(m_window->width())
                                      .arg(m_window->height())
                                      .arg(shownTiles()));
        middle().OnDestroyAudioMixPlayer();
        verifyBoardShowsThePage();
    }

    // Every notice, banner or card, with its text whole.
    void verifyNotices()
    {
        const int codes[] = { NoticeMicrophoneGranted, NoticeMicrophoneRevoked, NoticeCameraGranted,
            NoticeCameraRevoked, NoticeChatGranted, NoticeChatRevoked, NoticeWhiteboardGranted,
            NoticeWhiteboardRevoked, NoticeRemoved, NoticeConnectionBroken, NoticeEnteredElsewhere,
            NoticeSendFailed, NoticeReportFailed, NoticeReportSent, NoticeAlreadySharing,
            NoticeMediaKeyRefused, NoticeRecordingFailed, NoticeNoSupportAccount, NoticeNoBrowser,
            NoticePictureNotReady, NoticePictureNotOpened, NoticeFolderNotOpened,
            NoticeDevicesWorking, NoticeDeviceCheckInvitation, NoticeUploadStarted,
            NoticeUploadFailed, NoticeUploadDone,
            NoticeOneLikePerLesson, NoticeOnlyStudentsLike, NoticeMarksFull, NoticeMarksTooOften,
            NoticeMarkSet, NoticeLessonEnding, NoticeLessonClosing, NoticeNoChatRight };
        for (const int code : codes) {
            emit middle().ShowMsgNotifyWidget(code);
            const QString what = QStringLiteral("notice %1").arg(code);
            if (NotifyUIV2* card = m_window->findChild<NotifyUIV2*>()) {
                QVERIFY2(m_window->rect().contains(card->geometry()), qPrintable(what));
                verifyTextsWhole(*card, qPrintable(what));
                delete card;
            } else {
                verifyTextsWhole(*middle().NoticeWindow(), qPrintable(what));
            }
        }
        middle().NoticeWindow()->hide();
    }

    // The settings, and the exit dialog of the own side.
    void verifyDialogs(bool teaching)
    {
        AppSettingManager& settings = m_window->Top().Bar().SettingsDialog();
        settings.ShowDialog();
        verifyPopup(settings, "settings");
        settings.ShowDialog();
        QWidget* exit = teaching ? static_cast<QWidget*>(&m_window->TeacherDialog())
                                 : &m_window->RatingDialog();
        if (teaching)
            m_window->TeacherDialog().OnShowDialog();
        else
            m_window->RatingDialog().OnShowDialog();
        QTRY_VERIFY_WITH_TIMEOUT(exit->isVisible(), WaitMs());
        QTRY_VERIFY_WITH_TIMEOUT(m_window->rect().contains(exit->geometry()), WaitMs());
        verifyTextsWhole(*exit, "exit dialog");
        exit->hide();
    }

    // The widgets each guide page explains, as a user would point at them.
    QList<QWidget*> guideTargets(const QString& area)
    {
        TitleBar& title = m_window->Top().Bar();
        const auto named = [](QWidget& root, const char* name) {
            return root.findChild<QWidget*>(QLatin1String(name));
        };
        const std::pair<const char*, QList<QWidget*>> areas[] = {
            { "board", { named(middle(), "COURSE_BG_SHOW_AREA") } },
            { "list", { named(middle(), "m_vPresentationListArea") } },
            { "left", { &m_window->Left() } },
            { "video", { &m_window->Right().PlayerPane(), &m_window->VideoStrip() } },
            { "chat", { &m_window->Right().Chat() } },
            { "toolbar", { &bar() } },
            { "devices", { named(title, "deviceCheckButton"), named(title, "refreshButton") } },
            { "back", { named(title, "backButton") } },
        };
        for (const auto& [name, widgets] : areas) {
            if (area == QLatin1String(name))
                return widgets;
        }
        return {};
    }

    // Findings on the guide's page shown: its frame holds every visible
    // widget of its part, and the card and the buttons lie in the window,
    // off the frame.
    QStringList guidePageFindings(UserGuideWidget& guide)
    {
        QStringList found;
        const QString page = QStringLiteral("page %1 (%2)").arg(guide.CurrentPage() + 1)
                                 .arg(guide.PageArea());
        const QRect frame = guide.FrameRect();
        if (frame.isEmpty())
            found << page + QLatin1String(": no frame");
        for (QWidget* target : guideTargets(guide.PageArea())) {
            if (!target || !target->isVisibleTo(m_window.get()))
                continue;
            // What of it shows: the video pane may reach past its column.
            QRect shown(target->mapTo(m_window.get(), QPoint()), target->size());
            for (QWidget* parent = target->parentWidget(); parent && parent != m_window.get();
                 parent = parent->parentWidget())
                shown &= QRect(parent->mapTo(m_window.get(), QPoint()), parent->size());
            if (!frame.contains(shown))
                found << QStringLiteral("%1: frame %2 leaves out %3 %4")
                             .arg(page, Rect(frame), target->objectName(), Rect(shown));
            QWidget* top = m_window->childAt(shown.center());
            if (top != &guide && !guide.isAncestorOf(top))
                found << QStringLiteral("%1: %2 over the guide").arg(page, target->objectName());
        }
        for (QWidget* control : { guide.Card(), static_cast<QWidget*>(guide.LastPageButton()),
                 static_cast<QWidget*>(guide.NextPageButton()),
                 static_cast<QWidget*>(guide.ExitButton()) }) {
            if (!control->isVisible())
                continue;
            if (control->geometry().intersects(frame) || !guide.rect().contains(control->geometry()))
                found << QStringLiteral("%1: %2 %3 on the frame %4 or outside")
                             .arg(page, control->objectName(), Rect(control->geometry()),
                                 Rect(frame));
        }
        return found;
    }

    static QString Rect(const QRect& r)
    {
        return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    void verifyGuide(bool teaching)
    {
        UserGuideWidget& guide = m_window->Guide();
        guide.SetCurrentRole(
            teaching ? UserGuideWidget::RoleTeacherSide : UserGuideWidget::RoleStudentSide);
        guide.ShowGuide();
        QCOMPARE(guide.geometry(), m_window->rect());
        for (int page = 0; page < guide.PagePaths().size(); ++page) {
            verifyNone([&] { return guidePageFindings(guide); }, QStringLiteral("guide"));
            const QString shots = qEnvironmentVariable("NVCLASS_SHOTS_DIR");
            if (!shots.isEmpty())
                m_window->grab().save(QStringLiteral("%1/guide-%2-%3x%4-%5.png")
                                          .arg(shots, teaching ? "teacher" : "student")
                                          .arg(m_window->width())
                                          .arg(m_window->height())
                                          .arg(page + 1));
            if (guide.NextPageButton()->isVisible())
                QTest::mouseClick(guide.NextPageButton(), Qt::LeftButton);
        }
        QTest::mouseClick(guide.ExitButton(), Qt::LeftButton);
        QVERIFY(guide.isHidden());
    }

    int shownTiles() { return m_window->Right().PlayerPane().CountShownTiles(); }

    // The teacher lets a participant use the camera.
    void grantCamera(ClientHarness& other)
    {
        emit data().LocalUsrPermChange(193, 10002, PermissionCamera, other.userId());
        QTRY_VERIFY_WITH_TIMEOUT(other.data().Permission() & PermissionCamera, WaitMs());
    }

    // While the guide shows a page, cameras go on and off: the tiles come
    // and go, the areas move (the right column's video pane grows, the
    // strip across the top comes and goes, the board and the tool bar
    // narrow), and the page's frame and card follow.
    void verifyGuideFollowsTheTiles(ClientHarness& first, ClientHarness& second)
    {
        UserGuideWidget& guide = m_window->Guide();
        guide.SetCurrentRole(UserGuideWidget::RoleTeacherSide);
        guide.ShowGuide();
        const int start = shownTiles();
        struct Step
        {
            const char* page;
            ClientHarness* camera; // its camera switched; null: the own one
            int tiles;
        };
        const Step steps[] = { { "chat", &first, start + 1 }, { "board", &second, start + 2 },
            { "video", &second, start + 1 }, { "toolbar", &first, start },
            { "left", nullptr, start - 1 }, { "list", nullptr, start } };
        for (const Step& step : steps) {
            while (guide.PageArea() != QLatin1String(step.page) && guide.NextPageButton()->isVisible())
                QTest::mouseClick(guide.NextPageButton(), Qt::LeftButton);
            while (guide.PageArea() != QLatin1String(step.page) && guide.LastPageButton()->isVisible())
                QTest::mouseClick(guide.LastPageButton(), Qt::LeftButton);
            QCOMPARE(guide.PageArea(), QLatin1String(step.page));
            verifyNone([&] { return guidePageFindings(guide); }, QStringLiteral("guide"));
            if (QTest::currentTestFailed())
                return;
            if (step.camera)
                emit step.camera->data().OpenVideo(true);
            else
                QTest::mouseClick(bar().Button(QStringLiteral("buttonVideo")), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(shownTiles(), step.tiles, WaitMs());
            verifyNone([&] { return guidePageFindings(guide); },
                QStringLiteral("guide with %1 tiles").arg(step.tiles));
            if (QTest::currentTestFailed())
                return;
            const QString shots = qEnvironmentVariable("NVCLASS_SHOTS_DIR");
            if (!shots.isEmpty())
                m_window->grab().save(QStringLiteral("%1/guide-tiles-%2x%3-%4-%5.png")
                                          .arg(shots)
                                          .arg(m_window->width())
                                          .arg(m_window->height())
                                          .arg(QLatin1String(step.page))
                                          .arg(step.tiles));
        }
        QTest::mouseClick(guide.ExitButton(), Qt::LeftButton);
    }

    void verifyRecordingDialog()
    {
        QTest::mouseClick(bar().Button(QStringLiteral("buttonRecord")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(bar().RecordStart().isVisible(), WaitMs());
        verifyTextsWhole(bar().RecordStart(), "recording");
        bar().RecordStart().hide();
    }

    void verifyMarksTab()
    {
        QTabWidget* tabs = m_window->Right().Chat().m_tabWidget;
        QVERIFY(tabs);
        tabs->setCurrentIndex(1);
        verifyTextsWhole(*m_window, "marks");
        tabs->setCurrentIndex(0);
    }

    // A participant's tile in full screen covers the screen, as the window
    // manager gives a full-screen window, and Escape puts it back in place.
    void verifyFullScreenTile(int uid)
    {
        const QRect place(10, 10, 240, 180);
        PlayerItem tile(&m_window->Right().PlayerPane(), uid);
        tile.setGeometry(place);
        tile.SetNativeView(new VideoView(tile.VideoArea()));
        tile.ShowItem();
        tile.playFullScreen();
        QWidgetFullSrcExt1* host = tile.Host();
        QVERIFY(host);
        QTRY_COMPARE_WITH_TIMEOUT(host->geometry(), host->screen()->geometry(), WaitMs());
        QVERIFY(host->windowState() & Qt::WindowFullScreen);
        QTest::keyClick(host, Qt::Key_Escape);
        QVERIFY(!tile.IsFullScreen());
        QTRY_VERIFY_WITH_TIMEOUT(!host->isVisible(), WaitMs());
        QCOMPARE(tile.geometry(), place);
    }

    // What every size of the classroom must show, for either side.
    void verifyClassroom(bool teaching)
    {
        verifyParticipantRows();
        verifyBoardShowsThePage();
        verifyToolBar();
        verifyTextsWhole(*m_window, "classroom");
        verifyEmojiPopup();
        verifyTalkModePanel();
        verifyQtsOwnTexts(teaching);
        verifySupportPopup();
        verifyDeviceDialog();
        verifyDeviceCheck();
        verifyRecordingDialog();
        verifyNotices();
        verifyDialogs(teaching);
        verifyGuide(teaching);
        if (!teaching) {
            verifyMarksTab();
            return;
        }
        verifyPageRows();
        verifyPickers();
        verifyAccompanimentBar();
        verifyParticipantPopup(m_other->userId());
        verifySharePicker();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sound.Start(), "the sound server did not start");
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/onscreen.ini"));
        SecretStore::SetInstance(&m_secrets);
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
        HttpFault late;
        late.kind = HttpFault::Kind::Delay;
        late.delayMs = kPictureDelayMs;
        for (int page = 1; page <= 3; ++page)
            m_service->httpFaults().set(
                QStringLiteral("/static/page/page-r10001-p%1.png").arg(page), late);
    }

    void cleanupTestCase()
    {
        m_other.reset();
        m_window.reset();
        m_service.reset();
    }

    // The teacher's window: a student comes in, the pictures come late, the
    // own camera goes on (a tile changes the columns). A click on the second
    // row turns the class to the second page.
    void theTeachersWindow()
    {
        enter(QStringLiteral("teacher"), QStringLiteral("teach123"));
        showAt(kSizes[0]);
        m_other = ClientHarness::Joined(*m_service, "student1");
        QTRY_VERIFY_WITH_TIMEOUT(m_window->Left().Participants().Row(m_other->userId()), WaitMs());
        verifyGuideBeforeTheDeviceCheck(true);
        putAwayTheFirstLessonsWindows();
        QTest::mouseClick(bar().Button(QStringLiteral("buttonVideo")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_window->Right().PlayerPane().Tile(data().m_dwUserId) != nullptr, WaitMs());
        for (const QSize size : kSizes) {
            showAt(size);
            verifyClassroom(true);
            if (QTest::currentTestFailed())
                return;
        }

        verifyFullScreenTile(m_other->userId());

        auto second = ClientHarness::Joined(*m_service, "student2");
        QVERIFY(second);
        grantCamera(*m_other);
        grantCamera(*second);
        for (const QSize size : kSizes) {
            showAt(size);
            verifyGuideFollowsTheTiles(*m_other, *second);
            if (QTest::currentTestFailed())
                return;
        }
        // With three tiles the strip across the top leaves the board little
        // height.
        for (ClientHarness* other : { m_other.get(), second.get() })
            emit other->data().OpenVideo(true);
        QTRY_COMPARE_WITH_TIMEOUT(shownTiles(), 3, WaitMs());
        for (const QSize size : kSizes) {
            showAt(size);
            verifyAccompanimentBar();
            if (QTest::currentTestFailed())
                return;
        }
        for (ClientHarness* other : { m_other.get(), second.get() })
            emit other->data().OpenVideo(true);
        QTRY_COMPARE_WITH_TIMEOUT(shownTiles(), 1, WaitMs());

        const QList<CourseWareInfoPtr> lessonPages = data().CourseWare();
        const QPoint middleOfSecond = pages().visualItemRect(pages().item(1)).center();
        QWidget* hit = pages().viewport()->childAt(middleOfSecond);
        QVERIFY(hit);
        QTest::mouseClick(
            hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(pages().viewport(), middleOfSecond));
        QCOMPARE(
            Nexus::GetWhiteboardModel()->CurrentWhiteboardId(), lessonPages[1]->m_strWhiteboardId);
        QTRY_COMPARE_WITH_TIMEOUT(m_other->data().m_strCurPresentationId.get(),
            lessonPages[1]->m_strPresentationId, WaitMs());
        QTRY_COMPARE_WITH_TIMEOUT(
            data().m_strCurPresentationId.get(), lessonPages[1]->m_strPresentationId, WaitMs());
        verifyBoardShowsThePage();
    }

    // A student's window: the teacher, a data layer, turns the page; the
    // board keeps it through every size, also with the list shown.
    void aStudentsWindow()
    {
        m_other = ClientHarness::Joined(*m_service, "teacher");
        enter(QStringLiteral("student1"), QStringLiteral("study123"));
        showAt(kSizes[0]);
        verifyGuideBeforeTheDeviceCheck(false);
        putAwayTheFirstLessonsWindows();
        const QList<CourseWareInfoPtr> lessonPages = data().CourseWare();
        emit m_other->data().LocalTrunPage(lessonPages[1]->m_strPresentationId);
        QTRY_COMPARE_WITH_TIMEOUT(
            data().m_strCurPresentationId.get(), lessonPages[1]->m_strPresentationId, WaitMs());
        for (const QSize size : kSizes) {
            showAt(size);
            verifyClassroom(false);
            if (QTest::currentTestFailed())
                return;
        }
        // The list button shows the page rows, each in its row.
        middle().OnZoomInOutPresentList();
        verifyPageRows();
        verifyBoardShowsThePage();
        verifyTextsWhole(*m_window, "student with the page list");
    }
};

int main(int argc, char** argv)
{
    nvclass::test::PrepareEnvironment();
    nvclass::test::PrivateDisplay display;
    if (!display.StartServer(QSize(1920, 1080)))
        return 1;
    QApplication app(argc, argv);
    ApplyClientFont();
    InterfaceLanguage::InstallQtCatalogue();
    if (!display.StartWindowManager())
        return 1;
    TestOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_onscreen.moc"
