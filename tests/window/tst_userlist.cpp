#include "FreshWindow.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"
#include "widgets/DPIWidget4RoundPixmapV2.h"
#include "widgets/QtMaterialBadge.h"
#include "window/ClassroomGeometry.h"
#include "window/MainWindow.h"
#include "window/participants/UserItem.h"
#include "window/participants/UserList.h"
#include "window/participants/UserNavigation.h"
#include "window/participants/UsrPermissionItem.h"
#include "window/participants/UsrPermissionTable.h"
#include "window/participants/UsrPermissionWidget.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>

#include <functional>

namespace {

constexpr int kAllRights
    = PermissionMicrophone | PermissionCamera | PermissionChat | PermissionWhiteboard;
constexpr int kAllChanges = 2 | 8 | 32 | 256;

struct Person
{
    int uid;
    int role;
};

} // namespace
Q_DECLARE_METATYPE(Person)
Q_DECLARE_METATYPE(QList<Person>)

// The participant list, its rows and the teaching side's rights popup, fed
// as the registry and the data layer feed them: rows in role groups, in
// entry order with the own row first; what a row shows of rights, camera,
// speech, presence and devices; which entries the popup offers and what a
// click on one sends.
class TestUserList : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<nvclass::test::LogCapture> m_log;

    DataManager* data() { return Nexus::GetDataManager(); }
    UserList& list() { return m_window->Left().Participants(); }
    UsrPermissionWidget& popup() { return m_window->Left().PermissionPopup(); }

    UserInfoPtr put(int uid, int role, int permission = 0, int alterable = 0, int action = 0,
        const QString& name = QString())
    {
        auto user = UserInfoPtr::create();
        user->m_dwUid = uid;
        user->m_dwRole = role;
        user->m_dwPermission = permission;
        user->m_dwPermissionAlterable = alterable;
        user->m_dwActionStatus = action;
        user->m_dwUserStatus = 1;
        user->m_strUserName = name.isEmpty() ? QStringLiteral("user%1").arg(uid) : name;
        data()->PutUser(user);
        return user;
    }

    void beOwn(int uid, int role, int privilege = 0)
    {
        data()->m_dwUserId = uid;
        data()->m_dwUserRole = role;
        data()->SetPermission(privilege);
        m_window->Left().UpdateUIByRole();
        m_window->Bottom().Bar().InitUI();
    }

    // The tree from the top: "H:<caption>" for a header, the user id for a
    // row; hidden rows in brackets.
    QStringList describe()
    {
        QStringList lines;
        for (int i = 0; i < list().topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list().topLevelItem(i);
            QWidget* widget = list().WidgetOf(item);
            QString line;
            if (auto* header = qobject_cast<UserNavigation*>(widget))
                line = QStringLiteral("H:") + header->Caption();
            else if (auto* row = qobject_cast<UserItem*>(widget))
                line = QString::number(row->Uid());
            lines << (item->isHidden() ? '[' + line + ']' : line);
        }
        return lines;
    }

    UserItem* row(int uid) { return list().Row(uid); }

    // The list as the window shows it, and a row's cell in it: drawn with
    // the whole window, as on screen, where the viewport lies away from
    // the window's corner.
    QImage drawn()
    {
        const QRect viewport(list().viewport()->mapTo(m_window.get(), QPoint()),
            list().viewport()->size());
        return m_window->grab().toImage().copy(viewport);
    }
    QRect cell(int uid) { return list().visualItemRect(row(uid)->TreeItem()); }

    // The row alone, laid on the list's background, the size of its cell.
    QImage alone(int uid)
    {
        QImage own(cell(uid).size(), QImage::Format_ARGB32_Premultiplied);
        own.fill(Qt::transparent);
        row(uid)->render(&own, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage picture(cell(uid).size(), QImage::Format_RGB32);
        picture.fill(QColor(0xFA, 0xFB, 0xFC));
        QPainter(&picture).drawImage(0, 0, own);
        return picture;
    }

    static int countPixels(const QImage& image, const QRect& area,
        const std::function<bool(const QColor&)>& match)
    {
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += match(image.pixelColor(x, y)) ? 1 : 0;
        return found;
    }

    // A press or a click of the window's own, at a point of the list.
    QPoint inWindow(const QPoint& inList) { return list().viewport()->mapTo(m_window.get(), inList); }

    void showWindow()
    {
        QCursor::setPos(m_window->mapToGlobal(QPoint(900, 600)));
        m_window->show();
        m_window->OnLayoutRefresh();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Teacher 3 and students 10 and 11 in the window on show, seen by `own`.
    void showTeacherAndTwoStudents(int own)
    {
        beOwn(own, own == 3 ? 4 : 5);
        m_window->Left().SetupLayout(m_window.get());
        for (const Person& person : { Person { 3, 4 }, Person { 10, 5 }, Person { 11, 5 } })
            emit list().UserLogin(put(person.uid, person.role));
        m_window->show();
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/userlist.ini"));
    }

    void init()
    {
        m_log = std::make_unique<nvclass::test::LogCapture>();
        m_window = nvclass::test::FreshMainWindow();
        m_window->resize(1366, 768);
    }

    void cleanup()
    {
        m_window.reset();
        QVERIFY(!m_log->contains(QStringLiteral("relay fault")));
        m_log.reset();
    }

    void rowsStandInRoleGroupsInEntryOrder_data()
    {
        QTest::addColumn<QList<Person>>("present"); // in ascending id, as the list arrives
        QTest::addColumn<Person>("own");
        QTest::addColumn<QList<Person>>("later");
        QTest::addColumn<QStringList>("tree");
        QTest::newRow("own student first, the others by id, later ones last")
            << QList<Person> { { 12, 5 }, { 25, 5 }, { 30, 5 }, { 40, 5 } } << Person { 40, 5 }
            << QList<Person> { { 5, 5 } }
            << QStringList { "H:学员(5)", "40", "12", "25", "30", "5" };
        QTest::newRow("groups by role code")
            << QList<Person> { { 2, 7 }, { 3, 6 }, { 7, 4 }, { 9, 5 } } << Person { 7, 4 }
            << QList<Person> { { 1, 4 } }
            << QStringList { "H:教学(2)", "7", "1", "H:学员(1)", "9", "H:旁听(1)", "3",
                   "H:体验者(1)", "2" };
        QTest::newRow("a group made later goes between the others")
            << QList<Person> { { 3, 4 }, { 4, 7 } } << Person { 3, 4 }
            << QList<Person> { { 8, 5 }, { 6, 6 } }
            << QStringList { "H:教学(1)", "3", "H:学员(1)", "8", "H:旁听(1)", "6", "H:体验者(1)",
                   "4" };
        QTest::newRow("no group for an unknown role")
            << QList<Person> { { 3, 4 }, { 4, 0 }, { 5, 9 } } << Person { 3, 4 } << QList<Person> {}
            << QStringList { "H:教学(1)", "3" };
    }

    void rowsStandInRoleGroupsInEntryOrder()
    {
        QFETCH(QList<Person>, present);
        QFETCH(Person, own);
        QFETCH(QList<Person>, later);
        QFETCH(QStringList, tree);
        for (const Person& person : present)
            put(person.uid, person.role);
        beOwn(own.uid, own.role);
        m_window->Left().SetupLayout(m_window.get());
        for (const UserInfoPtr& user : data()->Users())
            list().OnUserLogin(user);
        for (const Person& person : later)
            emit list().UserLogin(put(person.uid, person.role));
        QCOMPARE(describe(), tree);
        // A second entry of a listed participant changes nothing.
        emit list().UserLogin(data()->GetUserInfo(own.uid));
        QCOMPARE(describe(), tree);
    }

    void leavingAndFoldingKeepTheCount()
    {
        beOwn(3, 4);
        m_window->Left().SetupLayout(m_window.get());
        for (const Person& person : { Person { 3, 4 }, Person { 10, 5 }, Person { 11, 5 } })
            emit list().UserLogin(put(person.uid, person.role));
        emit list().UserLogout(data()->TakeUser(10));
        QCOMPARE(describe(), (QStringList { "H:教学(1)", "3", "H:学员(1)", "11" }));
        emit list().UserLogout(data()->TakeUser(11));
        QCOMPARE(describe(), (QStringList { "H:教学(1)", "3" }));
        // A group made again starts unfolded.
        emit list().UserLogin(put(12, 5));
        UserNavigation* students = list().GetNavigationByRole(5);
        QVERIFY(!students->IsCollapsed());
        QTest::mouseClick(students, Qt::LeftButton);
        QVERIFY(students->IsCollapsed());
        emit list().UserLogin(put(13, 5));
        QCOMPARE(describe(), (QStringList { "H:教学(1)", "3", "H:学员(2)", "[12]", "[13]" }));
        QTest::mouseClick(students, Qt::LeftButton);
        QCOMPARE(describe(), (QStringList { "H:教学(1)", "3", "H:学员(2)", "12", "13" }));
        QCOMPARE(row(13)->Mode(), 2); // rendered once unfolded
        // A logout of someone never listed, and a null record, change nothing.
        emit list().UserLogout(put(99, 5));
        emit list().UserLogout(UserInfoPtr());
        QCOMPARE(list().topLevelItemCount(), 5);
        list().OnCleanUp();
        QCOMPARE(list().topLevelItemCount(), 0);
        QVERIFY(list().GetUserListByRole(5).isEmpty());
    }

    // A press of any button on a group's header folds or unfolds the group,
    // as does a click on its arrow.
    void anyPressOnAHeaderFoldsItsGroup_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }

    void anyPressOnAHeaderFoldsItsGroup()
    {
        QFETCH(int, button);
        beOwn(3, 4);
        m_window->Left().SetupLayout(m_window.get());
        for (const Person& person : { Person { 3, 4 }, Person { 10, 5 } })
            emit list().UserLogin(put(person.uid, person.role));
        UserNavigation* students = list().GetNavigationByRole(5);
        QTest::mouseClick(students, Qt::MouseButton(button), {}, QPoint(60, 15));
        QVERIFY(students->IsCollapsed());
        QCOMPARE(describe(), (QStringList { "H:教学(1)", "3", "H:学员(1)", "[10]" }));
        QTest::mouseClick(students->findChild<QPushButton*>(), Qt::LeftButton);
        QVERIFY(!students->IsCollapsed());
        QCOMPARE(describe(), (QStringList { "H:教学(1)", "3", "H:学员(1)", "10" }));
    }

    // The list draws its own look: its background, a line along its right
    // edge, the row under the pointer in grey unless it is selected. Read
    // left of the avatars, where a row shows what lies under it.
    void theListShowsItsEdgeAndTheRowUnderThePointer()
    {
        showTeacherAndTwoStudents(3);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const auto colourAt = [this](int uid) {
            const QRect cell = list().visualItemRect(row(uid)->TreeItem());
            const QPoint at = list().viewport()->mapTo(&list(), QPoint(4, cell.center().y()));
            return list().grab().toImage().pixelColor(at);
        };
        const QColor background(0xFA, 0xFB, 0xFC);
        const QColor hover(0xEE, 0xEE, 0xEE);
        QCOMPARE(colourAt(10), background);
        const QImage whole = list().grab().toImage();
        QCOMPARE(whole.pixelColor(whole.width() - 1, whole.height() / 2), QColor(0xDA, 0xDB, 0xDC));
        QCOMPARE(whole.pixelColor(whole.width() - 2, whole.height() / 2), background);
        QCOMPARE(list().viewport()->geometry(), QRect(0, 0, list().width() - 1, list().height()));

        QTest::mouseMove(row(10), QPoint(4, row(10)->height() / 2));
        QTRY_COMPARE(colourAt(10), hover);
        QCOMPARE(colourAt(11), background);
        QTest::mouseMove(row(11), QPoint(4, row(11)->height() / 2));
        QTRY_COMPARE(colourAt(11), hover);
        QCOMPARE(colourAt(10), background);
        row(11)->TreeItem()->setSelected(true);
        QTRY_COMPARE(colourAt(11), background);
    }

    void aRowShowsRightsCameraAndSpeech_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("permission");
        QTest::addColumn<int>("action");
        QTest::addColumn<QList<int>>("iconsFromRight"); // camera, mic, brush: x or -1
        QTest::addColumn<bool>("darkened");
        QTest::addColumn<bool>("speaking");
        const int camera = PermissionCamera;
        const int mic = PermissionMicrophone;
        const int board = PermissionWhiteboard;
        QTest::newRow("wide, no camera or microphone right")
            << 2 << 5 << 0 << 0 << QList<int> { -32, -55, -1 } << false << false;
        QTest::newRow("wide, only the whiteboard right")
            << 2 << 5 << board << 0 << QList<int> { -32, -55, -78 } << false << false;
        QTest::newRow("wide, every right: only the brush")
            << 2 << 5 << kAllRights << 0 << QList<int> { -1, -1, -32 } << false << false;
        QTest::newRow("wide, a teaching participant shows no brush")
            << 2 << 4 << kAllRights << 0 << QList<int> { -1, -1, -1 } << false << false;
        QTest::newRow("camera open darkens the avatar")
            << 2 << 5 << (camera | mic) << int(ActionCameraOn) << QList<int> { -1, -1, -1 } << true
            << false;
        QTest::newRow("speaking turns the ring")
            << 2 << 5 << mic << int(ActionMicOn) << QList<int> { -32, -1, -1 } << false << true;
        QTest::newRow("speaking without the right does not")
            << 2 << 5 << 0 << int(ActionMicOn) << QList<int> { -32, -55, -1 } << false << false;
        QTest::newRow("narrow: no icons, camera and speech still show")
            << 1 << 5 << 0 << (ActionCameraOn | ActionMicOn) << QList<int> { -1, -1, -1 } << true
            << true;
    }

    void aRowShowsRightsCameraAndSpeech()
    {
        QFETCH(int, mode);
        QFETCH(int, role);
        QFETCH(int, permission);
        QFETCH(int, action);
        QFETCH(QList<int>, iconsFromRight);
        QFETCH(bool, darkened);
        QFETCH(bool, speaking);
        beOwn(1, mode == 2 ? 4 : 5);
        m_window->Left().SetupLayout(m_window.get());
        emit list().UserLogin(put(1, mode == 2 ? 4 : 5));
        emit list().UserLogin(put(20, role));
        // The change arrives as a new record.
        emit list().AuthStateChanged(put(20, role, permission, 0, action));
        UserItem* item = row(20);
        QCOMPARE(item->Mode(), mode);
        QPushButton* icons[] = { item->CameraIcon(), item->MicIcon(), item->WhiteboardIcon() };
        for (int i = 0; i < 3; ++i) {
            const int expected = iconsFromRight[i];
            QCOMPARE(icons[i]->isVisibleTo(item), expected != -1);
            if (expected != -1) {
                QCOMPARE(icons[i]->x(), item->width() + expected);
                QCOMPARE(icons[i]->size(), QSize(18, 18));
            }
        }
        for (QPushButton* icon : icons)
            QVERIFY(!icon->isVisibleTo(item) || !icon->icon().pixmap(18, 18).isNull());
        QCOMPARE(item->Avatar()->isPixmapBlur(), darkened);
        QCOMPARE(item->CameraBadge()->isVisibleTo(item), darkened);
        QCOMPARE(item->IsSpeakingShown(), speaking);
        // And back: the camera closed, speech ended.
        emit list().AuthStateChanged(put(20, role, kAllRights, 0, ActionCameraOff | ActionMicOff));
        QVERIFY(!item->Avatar()->isPixmapBlur());
        QVERIFY(!item->IsSpeakingShown());
    }

    // A right taken closes the camera: the row's avatar follows the camera,
    // not the right, in either mode.
    void aCameraClosedWithItsRightTakenLeavesTheAvatarClear_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("wide") << 2;
        QTest::newRow("narrow") << 1;
    }

    void aCameraClosedWithItsRightTakenLeavesTheAvatarClear()
    {
        QFETCH(int, mode);
        beOwn(1, mode == 2 ? 4 : 5);
        m_window->Left().SetupLayout(m_window.get());
        emit list().UserLogin(put(1, mode == 2 ? 4 : 5));
        emit list().UserLogin(put(20, 5));
        emit list().AuthStateChanged(put(20, 5, kAllRights, 0, ActionCameraOn));
        UserItem* item = row(20);
        QVERIFY(item->CameraBadge()->isVisibleTo(item));
        // Centred on the avatar, though made after the row was laid out.
        QCOMPARE(item->CameraBadge()->geometry(), item->Avatar()->rect());
        emit list().AuthStateChanged(put(20, 5, 0, 0, ActionCameraOff));
        QVERIFY(!item->CameraBadge()->isVisibleTo(item));
        QVERIFY(!item->Avatar()->isPixmapBlur());
        QCOMPARE(item->CameraIcon()->isVisibleTo(item), mode == 2);
    }

    void aNameEndsBeforeTheIconsWithAnEllipsis_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("permission");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("elided");
        const QString latin = QStringLiteral("Alexandria Konstantinopoulou");
        const QString chinese = QStringLiteral("欧阳诸葛司马上官慕容皇甫");
        const QString huge(100000, QChar(0x6B27));
        const int board = PermissionWhiteboard;
        const int wide = 2;
        const int narrow = 1;
        QTest::newRow("three icons, Latin") << wide << board << latin << true;
        QTest::newRow("three icons, Chinese") << wide << board << chinese << true;
        QTest::newRow("three icons, 100,000 characters") << wide << board << huge << true;
        QTest::newRow("two icons, short") << wide << 0 << QStringLiteral("Li") << false;
        QTest::newRow("two icons, Latin") << wide << 0 << latin << true;
        QTest::newRow("one icon, Chinese") << wide << kAllRights << chinese << true;
        QTest::newRow("narrow, short") << narrow << 0 << QStringLiteral("Li") << false;
        QTest::newRow("narrow, Latin") << narrow << 0 << latin << true;
        QTest::newRow("narrow, 100,000 characters") << narrow << 0 << huge << true;
    }

    // What the name draws, found in its pixels, stays left of every icon
    // the row shows and inside the row's column; a name cut short ends
    // with "…".
    void aNameEndsBeforeTheIconsWithAnEllipsis()
    {
        QFETCH(int, mode);
        QFETCH(int, permission);
        QFETCH(QString, name);
        QFETCH(bool, elided);
        beOwn(1, mode == 2 ? 4 : 5);
        m_window->Left().SetupLayout(m_window.get());
        emit list().UserLogin(put(1, mode == 2 ? 4 : 5));
        emit list().UserLogin(put(20, 5, permission, 0, 0, name));
        UserItem* item = row(20);
        QCOMPARE(item->Mode(), mode);
        QLabel* label = item->NameLabel();
        const QString shown = label->text();
        QVERIFY2(elided ? shown.endsWith(QChar(0x2026)) : shown == name, qPrintable(shown.left(40)));
        QVERIFY(name.startsWith(elided ? shown.chopped(1) : shown));
        // Three icons leave room for the "…" alone.
        QVERIFY(!shown.isEmpty());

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
        QVERIFY2(right >= 0, "the name draws nothing");
        // Nothing of the text is cut off at the label's own edge either.
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->width() + 1);
        const int inkLeft = label->x() + left;
        const int inkRight = label->x() + right;
        QVERIFY2(inkLeft >= 0 && inkRight < item->width(),
            qPrintable(QStringLiteral("%1..%2 in %3").arg(inkLeft).arg(inkRight).arg(item->width())));
        if (mode == 1)
            QVERIFY(inkRight < 79);
        int icons = 0;
        for (QPushButton* icon : { item->CameraIcon(), item->MicIcon(), item->WhiteboardIcon() }) {
            if (!icon->isVisibleTo(item))
                continue;
            ++icons;
            QVERIFY2(inkRight < icon->x() && label->geometry().right() < icon->x(),
                qPrintable(QStringLiteral("name to %1, icon at %2").arg(inkRight).arg(icon->x())));
        }
        QCOMPARE(icons, mode == 1 ? 0 : permission == PermissionWhiteboard ? 3 : permission ? 1 : 2);
    }

    // A name the room can hold is drawn whole: beside the three icons of a
    // student who holds the whiteboard right alone in the teacher's column
    // on a window of 1366 pixels, and at twice the pixels as on a
    // high-density screen. Read from the row as the list draws it: the
    // name's ink is as wide as the whole name's, and left of every icon.
    void aShortNameIsDrawnWhole_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("permission");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        for (const qreal ratio : { 1.0, 2.0 }) {
            const QString at = QStringLiteral(" at %1x").arg(ratio);
            QTest::newRow(qPrintable("two characters beside three icons" + at))
                << ratio << int(PermissionWhiteboard) << QStringLiteral("小明") << true;
            QTest::newRow(qPrintable("four characters beside two icons" + at))
                << ratio << 0 << QStringLiteral("欧阳诸葛") << true;
            QTest::newRow(qPrintable("Latin beside three icons" + at))
                << ratio << int(PermissionWhiteboard) << QStringLiteral("Lily") << true;
            QTest::newRow(qPrintable("too long beside three icons" + at))
                << ratio << int(PermissionWhiteboard) << QStringLiteral("欧阳诸葛司马") << false;
        }
    }

    void aShortNameIsDrawnWhole()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, permission);
        QFETCH(QString, name);
        QFETCH(bool, whole);
        beOwn(1, 4);
        m_window->Left().SetupLayout(m_window.get());
        emit list().UserLogin(put(1, 4));
        emit list().UserLogin(put(20, 5, permission, 0, 0, name));
        showWindow();
        UserItem* item = row(20);
        QCOMPARE(item->Mode(), 2);
        QLabel* label = item->NameLabel();
        QCOMPARE(label->text() == name, whole);
        if (!whole)
            QVERIFY2(label->text().size() > 1 && label->text().endsWith(QChar(0x2026)),
                qPrintable(label->text())); // more than the "…" alone

        const QRect cellRect = cell(20);
        QImage drawn(cellRect.size() * ratio, QImage::Format_RGB32);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            QStyleOptionViewItem option;
            option.rect = QRect(QPoint(), cellRect.size());
            const QModelIndex index
                = list().model()->index(list().indexOfTopLevelItem(item->TreeItem()), 0);
            list().itemDelegate()->paint(&painter, option, index);
        }
        // The name's ink in the row, in device pixels, up to the first icon.
        int iconsFrom = item->width();
        for (QPushButton* icon : { item->CameraIcon(), item->MicIcon(), item->WhiteboardIcon() }) {
            if (icon->isVisibleTo(item))
                iconsFrom = qMin(iconsFrom, icon->x());
        }
        QVERIFY(label->geometry().right() < iconsFrom);
        const QRect area(label->x() * ratio, label->y() * ratio, (iconsFrom - label->x()) * ratio,
            label->height() * ratio);
        int left = drawn.width();
        int right = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (qGray(drawn.pixel(x, y)) < 160) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        QVERIFY2(right >= 0, "the name draws nothing");
        // Drawn at the screen's density, not drawn coarse and scaled up: the
        // name's pixels are those of the row rendered straight at that density.
        QImage sharp(item->size() * ratio, QImage::Format_RGB32);
        sharp.setDevicePixelRatio(ratio);
        sharp.fill(Qt::white);
        item->render(&sharp, QPoint(), QRegion(), QWidget::DrawChildren);
        int unlike = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                unlike += qAbs(qGray(drawn.pixel(x, y)) - qGray(sharp.pixel(x, y))) > 48;
        }
        QVERIFY2(unlike * 50 < area.width() * area.height(),
            qPrintable(QStringLiteral("%1 of %2 pixels unlike the row drawn at %3x")
                           .arg(unlike)
                           .arg(area.width() * area.height())
                           .arg(ratio)));
        // The same text alone, in the label's font, at the same density.
        QImage alone(QSize(400, 40) * ratio, QImage::Format_RGB32);
        alone.setDevicePixelRatio(ratio);
        alone.fill(Qt::white);
        {
            QPainter painter(&alone);
            painter.setFont(label->font());
            painter.setPen(QColor(0x33, 0x33, 0x33));
            painter.drawText(QPointF(10, 25), label->text());
        }
        int aloneLeft = alone.width();
        int aloneRight = -1;
        for (int y = 0; y < alone.height(); ++y) {
            for (int x = 0; x < alone.width(); ++x) {
                if (qGray(alone.pixel(x, y)) < 160) {
                    aloneLeft = qMin(aloneLeft, x);
                    aloneRight = qMax(aloneRight, x);
                }
            }
        }
        QVERIFY2(right - left >= aloneRight - aloneLeft - int(ratio) && right < area.right(),
            qPrintable(QStringLiteral("%1 drawn %2 wide to %3 before %4, %5 alone")
                           .arg(label->text())
                           .arg(right - left + 1)
                           .arg(right)
                           .arg(area.right())
                           .arg(aloneRight - aloneLeft + 1)));
    }

    // The list draws each row in its cell: what the row's widgets show,
    // the own name in red and every other one in dark grey; a row that
    // leaves takes its picture with it and the rows below move up.
    void eachRowIsDrawnInItsCell()
    {
        beOwn(1, 4);
        for (const int uid : { 1, 20, 21, 22 })
            emit list().UserLogin(put(uid, uid == 1 ? 4 : 5));
        showWindow();
        const auto isRed = [](const QColor& c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
        const auto isGrey = [](const QColor& c) {
            return c.red() < 120 && qAbs(c.red() - c.green()) < 12 && qAbs(c.red() - c.blue()) < 12;
        };
        const auto name = [this](int uid) {
            return QRect(row(uid)->NameLabel()->geometry().translated(cell(uid).topLeft()));
        };
        QTRY_VERIFY(countPixels(drawn(), name(1), isRed) > 10);
        QImage picture = drawn();
        QCOMPARE(countPixels(picture, name(1), isGrey), 0);
        for (const int uid : { 20, 21, 22 }) {
            QCOMPARE(countPixels(picture, name(uid), isRed), 0);
            QVERIFY(countPixels(picture, name(uid), isGrey) > 10);
            QCOMPARE(picture.copy(cell(uid)), alone(uid));
        }
        const QRect last = cell(22);
        emit list().UserLogout(data()->TakeUser(21));
        QTRY_COMPARE(drawn().copy(cell(22)), alone(22));
        picture = drawn();
        QCOMPARE(cell(22).top(), last.top() - last.height());
        QCOMPARE(picture.copy(cell(20)), alone(20));
        const QColor background(0xFA, 0xFB, 0xFC);
        QCOMPARE(countPixels(picture, last, [&](const QColor& c) { return c != background; }), 0);
    }

    // A right click on a drawn row asks the popup for the participant drawn
    // there, however the rows moved since they came.
    void aClickActsOnTheRowDrawnUnderIt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("target");
        QTest::newRow("as they came") << "" << 23;
        QTest::newRow("a row above left") << "leave" << 23;
        QTest::newRow("the own row came above") << "own" << 22;
        QTest::newRow("a group came above") << "group" << 21;
        QTest::newRow("scrolled to the end") << "scroll" << 59;
    }

    void aClickActsOnTheRowDrawnUnderIt()
    {
        QFETCH(QString, change);
        QFETCH(int, target);
        beOwn(1, 5, kAllChanges);
        data()->m_dwUserRole = 4; // the teaching side's popup, in the narrow column
        for (int uid = 20; uid < 60; ++uid)
            emit list().UserLogin(put(uid, 5, 0, kAllRights));
        showWindow();
        if (change == "leave")
            emit list().UserLogout(data()->TakeUser(21));
        else if (change == "own")
            emit list().UserLogin(put(1, 5));
        else if (change == "group")
            emit list().UserLogin(put(2, 4));
        else if (change == "scroll")
            list().scrollToBottom();
        QSignalSpy asked(&list(), &UserList::ShowUsrPermWidget);
        const QPoint at = inWindow(cell(target).center());
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(asked.count(), 0);
        QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, at);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(0).value<UserInfoPtr>()->m_dwUid, target);
        QVERIFY(popup().isVisible());
    }

    // The own avatar, drawn under the students' header below the teaching
    // group, opens the presence menu beside it, not where the row's widget
    // would stand by itself.
    void theOwnDrawnAvatarOpensThePresenceMenuBesideIt()
    {
        beOwn(20, 5);
        emit list().UserLogin(put(2, 4));
        emit list().UserLogin(put(20, 5));
        showWindow();
        QTRY_VERIFY(row(20)->PresenceMenu());
        const QRect avatar = row(20)->Avatar()->geometry().translated(cell(20).topLeft());
        const QPoint avatarOnScreen = list().viewport()->mapToGlobal(avatar.topLeft());
        QRect menuAt;
        QTimer::singleShot(0, this, [&] {
            menuAt = row(20)->PresenceMenu()->geometry();
            row(20)->PresenceMenu()->close();
        });
        QTest::mousePress(m_window->windowHandle(), Qt::LeftButton, {}, inWindow(avatar.center()));
        QTRY_VERIFY(menuAt.isValid());
        QVERIFY2(menuAt.top() > avatarOnScreen.y() && menuAt.top() <= avatarOnScreen.y() + avatar.height() + 20,
            qPrintable(QStringLiteral("menu at %1, avatar at %2").arg(menuAt.top()).arg(avatarOnScreen.y())));
        QVERIFY(menuAt.left() > avatarOnScreen.x());
        QTest::mouseRelease(m_window->windowHandle(), Qt::LeftButton, {}, inWindow(avatar.center()));
    }

    // Speech turns the ring around the drawn avatar, frame after frame,
    // and its end takes the ring away.
    void theDrawnRingTurnsWhileTheParticipantSpeaks()
    {
        beOwn(1, 4);
        emit list().UserLogin(put(1, 4));
        emit list().UserLogin(put(20, 5, kAllRights));
        showWindow();
        QTRY_COMPARE(drawn().copy(cell(20)), alone(20));
        const QImage silent = drawn().copy(cell(20));
        emit list().AuthStateChanged(put(20, 5, kAllRights, 0, ActionMicOn));
        QTRY_VERIFY(drawn().copy(cell(20)) != silent);
        const QImage frame = drawn().copy(cell(20));
        QTRY_VERIFY(drawn().copy(cell(20)) != frame);
        emit list().AuthStateChanged(put(20, 5, kAllRights, 0, ActionMicOff));
        QTRY_COMPARE(drawn().copy(cell(20)), silent);
    }

    // The pointer over a drawn row reaches its widgets: a teacher's hover
    // asks for the device reports, and the report shows as the tooltip.
    void aHoverOverADrawnRowReachesItsWidgets()
    {
        beOwn(1, 4);
        emit list().UserLogin(put(1, 4));
        emit list().UserLogin(put(20, 5));
        showWindow();
        QSignalSpy requests(data(), &DataManager::DeviceInfoRequestByRoomId);
        // Into the row left of the avatar, then onto the avatar: each is
        // entered, as on screen.
        QTest::mouseMove(m_window->windowHandle(), inWindow(QPoint(4, cell(20).center().y())));
        QTRY_COMPARE(requests.count(), 1);
        const QRect avatar = row(20)->Avatar()->geometry().translated(cell(20).topLeft());
        QTest::mouseMove(m_window->windowHandle(), inWindow(avatar.center()));
        QTRY_COMPARE(requests.count(), 2);
        auto report = UserInfo::Copy(*data()->GetUserInfo(20));
        report->m_strDeviceSystem = QStringLiteral("Linux");
        emit list().DeviceInfoUpdate(report);
        QHelpEvent help(QEvent::ToolTip, avatar.center(), list().viewport()->mapToGlobal(avatar.center()));
        QApplication::sendEvent(list().viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), row(20)->Avatar()->toolTip());
        QToolTip::hideText();
    }

    void presenceIsSeenByTheTeachingSide_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("shown");
        QTest::newRow("away") << 2 << 2;
        QTest::newRow("busy") << 3 << 3;
        QTest::newRow("online") << 1 << 1;
        QTest::newRow("0 reads as online") << 0 << 1;
        QTest::newRow("7 reads as online") << 7 << 1;
    }

    void presenceIsSeenByTheTeachingSide()
    {
        QFETCH(int, state);
        QFETCH(int, shown);
        beOwn(1, 4);
        m_window->Left().SetupLayout(m_window.get());
        emit list().UserLogin(put(20, 5));
        emit list().UserStateChanged(20, state);
        QCOMPARE(row(20)->PresenceState(), shown);
        QVERIFY(!row(20)->PresenceBadge()->icon().pixmap(14, 14).isNull());
        QVERIFY(row(20)->PresenceBadge()->isVisibleTo(row(20)->Avatar()));
    }

    // Peers write their device reports: the tooltip shows them as text.
    void theDeviceTooltipIsEscapedText()
    {
        beOwn(1, 4);
        data()->m_strRoomId = QStringLiteral("r<1>");
        m_window->Left().SetupLayout(m_window.get());
        emit list().UserLogin(put(20, 5));
        auto report = UserInfo::Copy(*data()->GetUserInfo(20));
        report->m_strSoftwareVersion = QStringLiteral("2.0");
        report->m_strSoftwareBuild = QStringLiteral("7");
        report->m_strDeviceVersion = QStringLiteral("<img src=':resource/x.png'>");
        report->m_strDeviceSystem = QStringLiteral("Linux");
        report->m_strDeviceSystemVersion = QStringLiteral("6.1");
        report->m_strNetworkServerIp = QStringLiteral("10.0.0.1");
        report->m_strNetworkLocation = QStringLiteral("Hangzhou");
        report->m_strNetworkSupplier = QStringLiteral("<b>ISP</b>");
        report->m_strNetworkUserIp = QStringLiteral("127.0.0.2");
        report->m_dwHardwareMicCount = 2;
        report->m_dwHardwareSoundCount = 1;
        report->m_strAgoraTxQos = QStringLiteral("优");
        report->m_strAgoraRxQos = QStringLiteral("差");
        emit list().DeviceInfoUpdate(report);
        const QString sep = QStringLiteral("      ");
        QCOMPARE(row(20)->Avatar()->toolTip(),
            QStringLiteral("2.0(7)") + sep + "&lt;img src=':resource/x.png'&gt;" + sep
                + "Linux 6.1<br>服务器 10.0.0.1" + sep
                + "Hangzhou&lt;b&gt;ISP&lt;/b&gt; 127.0.0.2<br>麦克风 2个  听筒 1个<br>userId:20"
                + sep + "roomId:r&lt;1&gt;<br>声网:上行 优 下行 差");
        // Hovering the name then shows the avatar's tooltip.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(row(20)->NameLabel(), &enter);
        QCOMPARE(row(20)->NameLabel()->toolTip(), row(20)->Avatar()->toolTip());
    }

    // Each text of a device report is the peer's own: every one of them,
    // not just some, is shown as text.
    void everyReportedFieldIsEscaped_data()
    {
        QTest::addColumn<QString>("field");
        for (const char* field : { "softwareVersion", "softwareBuild", "deviceVersion",
                 "deviceSystem", "deviceSystemVersion", "networkServerIp", "networkLocation",
                 "networkSupplier", "networkUserIp" })
            QTest::newRow(field) << QString::fromLatin1(field);
    }

    void everyReportedFieldIsEscaped()
    {
        QFETCH(QString, field);
        const QHash<QString, QString UserInfo::*> fields {
            { "softwareVersion", &UserInfo::m_strSoftwareVersion },
            { "softwareBuild", &UserInfo::m_strSoftwareBuild },
            { "deviceVersion", &UserInfo::m_strDeviceVersion },
            { "deviceSystem", &UserInfo::m_strDeviceSystem },
            { "deviceSystemVersion", &UserInfo::m_strDeviceSystemVersion },
            { "networkServerIp", &UserInfo::m_strNetworkServerIp },
            { "networkLocation", &UserInfo::m_strNetworkLocation },
            { "networkSupplier", &UserInfo::m_strNetworkSupplier },
            { "networkUserIp", &UserInfo::m_strNetworkUserIp },
        };
        beOwn(1, 4);
        m_window->Left().SetupLayout(m_window.get());
        emit list().UserLogin(put(20, 5));
        auto report = UserInfo::Copy(*data()->GetUserInfo(20));
        (*report).*fields.value(field) = QStringLiteral("<b>x</b>");
        emit list().DeviceInfoUpdate(report);
        const QString tip = row(20)->Avatar()->toolTip();
        QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")), qPrintable(tip));
        QVERIFY2(!tip.contains(QStringLiteral("<b>")), qPrintable(tip));
    }

    void aTeacherHoverAsksForTheReports()
    {
        beOwn(1, 4);
        m_window->Left().SetupLayout(m_window.get());
        emit list().UserLogin(put(20, 5));
        QSignalSpy requests(data(), &DataManager::DeviceInfoRequestByRoomId);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(row(20)->Avatar(), &enter);
        QCOMPARE(requests.count(), 1);
        // A student's hover asks nothing.
        data()->m_dwUserRole = 5;
        QApplication::sendEvent(row(20)->Avatar(), &enter);
        QCOMPARE(requests.count(), 1);
    }

    void thePopupOffersWhatBothRightsAllow_data()
    {
        QTest::addColumn<int>("privilege");
        QTest::addColumn<int>("permission");
        QTest::addColumn<int>("alterable");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("every change on a student holding the microphone")
            << kAllChanges << int(PermissionMicrophone) << kAllRights
            << QStringList { "禁用开麦", "允许视频", "允许聊天", "允许画板", "设为按键说话",
                   "踢出教室" };
        QTest::newRow("every right held") << kAllChanges << kAllRights << kAllRights
                                          << QStringList { "禁用开麦", "禁用视频", "禁用聊天",
                                                 "禁用画板", "设为按键说话", "踢出教室" };
        QTest::newRow("microphone changes only, nothing alterable")
            << 2 << 0 << 0 << QStringList { "设为按键说话", "踢出教室" };
        QTest::newRow("chat changes on a student whose chat is alterable")
            << 32 << 0 << int(PermissionChat) << QStringList { "允许聊天" };
        QTest::newRow("no privilege") << 0 << kAllRights << kAllRights << QStringList {};
    }

    void thePopupOffersWhatBothRightsAllow()
    {
        QFETCH(int, privilege);
        QFETCH(int, permission);
        QFETCH(int, alterable);
        QFETCH(QStringList, entries);
        const UserInfoPtr target = put(20, 5, permission, alterable);
        const QList<UsrPermissionTable::Entry> built
            = UsrPermissionTable::EntriesFor(privilege, *target);
        QStringList texts;
        for (const UsrPermissionTable::Entry& entry : built)
            texts << entry.text;
        QCOMPARE(texts, entries);
    }

    // The popup opens downwards unless its bottom would pass into the tool
    // bar's strip along the window's bottom edge: exactly on the strip's
    // line it still opens downwards, one pixel further it opens upwards.
    void thePopupOpensUpwardsPastTheToolBarStrip_data()
    {
        QTest::addColumn<int>("past");
        QTest::addColumn<bool>("upwards");
        QTest::newRow("a pixel short of the strip") << -1 << false;
        QTest::newRow("on the strip's line") << 0 << false;
        QTest::newRow("a pixel into the strip") << 1 << true;
        QTest::newRow("past the window's edge") << 60 << true;
    }

    void thePopupOpensUpwardsPastTheToolBarStrip()
    {
        QFETCH(int, past);
        QFETCH(bool, upwards);
        beOwn(1, 4, kAllChanges | kAllRights);
        m_window->show();
        m_window->OnLayoutRefresh();
        emit list().UserLogin(put(1, 4));
        emit list().UserLogin(put(20, 5, PermissionMicrophone, kAllRights));
        const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
        QCursor::setPos(origin + QPoint(60, 100));
        QTest::mouseClick(row(20), Qt::RightButton);
        QVERIFY(popup().isVisible());
        const int height = popup().height();
        m_window->Left().OnHideUsrPermWidget();
        const int y = m_window->height() - ClassroomGeometry::kStrip - height + past;
        QCursor::setPos(origin + QPoint(60, y));
        QTest::mouseClick(row(20), Qt::RightButton);
        QVERIFY(popup().isVisible());
        QCOMPARE(popup().pos(), QPoint(60, upwards ? y - height : y));
    }

    // A right click opens the popup at the pointer (upwards near the bottom);
    // a left click on an entry closes it and asks for what the target's
    // rights call for now; the right button does nothing.
    void aClickSendsWhatTheRightsAreNow()
    {
        beOwn(1, 4, kAllChanges | kAllRights);
        m_window->show();
        m_window->OnLayoutRefresh();
        emit list().UserLogin(put(1, 4));
        emit list().UserLogin(put(20, 5, PermissionMicrophone, kAllRights));
        QSignalSpy sent(data(), &DataManager::LocalUsrPermChange);
        const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
        QCursor::setPos(origin + QPoint(60, 700));
        QTest::mouseClick(row(20), Qt::RightButton);
        QVERIFY(popup().isVisible());
        QCOMPARE(popup().size(), QSize(row(20)->width() - 2 + 2 + 12, 6 * 40 + 2 + 12));
        QCOMPARE(popup().pos(), QPoint(60, 700 - popup().height()));
        QCOMPARE(popup().Table()->Texts().first(), QStringLiteral("禁用开麦"));
        // Another teacher revoked the microphone meanwhile.
        put(20, 5, 0, kAllRights);
        QTest::mouseClick(popup().Table()->EntryAt(0), Qt::RightButton);
        QVERIFY(popup().isVisible());
        QCOMPARE(sent.count(), 0);
        QTest::mouseClick(popup().Table()->EntryAt(0), Qt::LeftButton);
        QVERIFY(!popup().isVisible());
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.takeFirst(), (QVariantList { 193, 10002, 1, 20 }));
        QCursor::setPos(origin + QPoint(60, 200));
        QTest::mouseClick(row(20), Qt::RightButton);
        QCOMPARE(popup().pos(), QPoint(60, 200));
        QTest::mouseClick(popup().Table()->EntryAt(4), Qt::LeftButton);
        QTest::mouseClick(row(20), Qt::RightButton);
        QTest::mouseClick(popup().Table()->EntryAt(5), Qt::LeftButton);
        QCOMPARE(sent.takeFirst(), (QVariantList { 224, 10001, 2048, 20 }));
        QCOMPARE(sent.takeFirst(), (QVariantList { 160, 10001, 512, 20 }));
        // The own row opens nothing; a press elsewhere closes the popup.
        QTest::mouseClick(row(1), Qt::RightButton);
        QVERIFY(!popup().isVisible());
        QTest::mouseClick(row(20), Qt::RightButton);
        QVERIFY(popup().isVisible());
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, QPoint(600, 300));
        QVERIFY(!popup().isVisible());
    }

    // Without an entry for the clicked participant the popup stays closed:
    // it must never act on the participant it was built for before.
    void noEntryShowsNoPopup()
    {
        beOwn(1, 4, kAllChanges);
        m_window->show();
        m_window->OnLayoutRefresh();
        emit list().UserLogin(put(20, 5, 0, kAllRights));
        emit list().UserLogin(put(21, 5, 0, kAllRights));
        QTest::mouseClick(row(20), Qt::RightButton);
        QVERIFY(popup().isVisible());
        popup().hide();
        data()->SetPermission(0);
        QTest::mouseClick(row(21), Qt::RightButton);
        QVERIFY(!popup().isVisible());
        QVERIFY(!popup().Table());
        // A student opens nothing at all.
        data()->SetPermission(kAllChanges);
        data()->m_dwUserRole = 5;
        QTest::mouseClick(row(21), Qt::RightButton);
        QVERIFY(!popup().isVisible());
    }

    void anUnreadableAvatarIsFetchedAgain()
    {
        beOwn(1, 4);
        m_window->Left().SetupLayout(m_window.get());
        const QString broken = nvclass::test::TestHome() + QStringLiteral("/broken.png");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        auto user = put(20, 5);
        user->m_strHeadPath = broken;
        emit list().UserLogin(user);
        QSignalSpy retries(Nexus::GetDownldManager(), &DownldManager::retryDownload);
        list().OnDownloadFinished(QStringLiteral("20"));
        QCOMPARE(retries.count(), 1);
        QCOMPARE(retries.first(), (QVariantList { 1, QStringLiteral("20") }));
        QCOMPARE(row(20)->Avatar()->imagePath(),
            QStringLiteral(":resource/userlist/default_avatar.png"));
        // A good file replaces the default picture.
        QVERIFY(
            QImage(QStringLiteral(":resource/userlist/default_avatar.png")).save(broken, "PNG"));
        QPixmapCache::clear();
        list().OnDownloadFinished(QStringLiteral("20"));
        QCOMPARE(retries.count(), 1);
        QCOMPARE(row(20)->Avatar()->imagePath(), broken);
        // Someone who left changes nothing.
        list().OnDownloadFinished(QStringLiteral("77"));
    }

    // An avatar whose download ended before its row was made (after a
    // refresh the file is there at once, before the list is filled) shows
    // when the row comes, and again in the new row of a participant who
    // comes back (no new download is made for it).
    void anAvatarReadyBeforeItsRowShowsInIt()
    {
        beOwn(20, 5);
        m_window->Left().SetupLayout(m_window.get());
        const QString picture = nvclass::test::TestHome() + QStringLiteral("/avatar20.png");
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture, "PNG"));
        auto user = put(20, 5);
        user->m_strHeadPath = picture;
        list().OnDownloadFinished(QStringLiteral("20"));
        QVERIFY(!row(20));
        emit list().UserLogin(user);
        QVERIFY(row(20));
        QCOMPARE(row(20)->Avatar()->imagePath(), picture);
        emit list().UserLogout(user);
        QVERIFY(!row(20));
        emit list().UserLogin(user);
        QCOMPARE(row(20)->Avatar()->imagePath(), picture);
        // The next lesson's rows wait for their own downloads.
        list().OnCleanUp();
        emit list().UserLogin(user);
        QCOMPARE(row(20)->Avatar()->imagePath(),
            QStringLiteral(":resource/userlist/default_avatar.png"));
    }
};

NVCLASS_TEST_MAIN(TestUserList)
#include "tst_userlist.moc"
