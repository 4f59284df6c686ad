/*
 * Drives PlayerItem tiles, parented to one shown home widget, through their buttons, keys and
 * window events, and checks the resulting geometry, parent, text and pixels. initTestCase sets up
 * what the tests share: a DataManager that knows the own id and three users, which decides what a
 * tile's row shows. Most tests then build a tile with the tile() helper and own it until they end.
 * The picture test paints a bare VideoView instead, and the last test builds its tile by hand.
 */
#include "TestEnv.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "media/PlayerItem.h"
#include "media/QWidgetFullSrcExt1.h"
#include "media/VideoView.h"
#include "platform/UserDefaults.h"

#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// initTestCase registers all three ids as users and makes this one m_dwUserId, so a tile with it
// is the user's own.
constexpr int kOwn = 2102;
constexpr int kTeacher = 2101;
constexpr int kOther = 2103;

// The name must be the objectName of a QPushButton inside the tile: findChild gives null
// otherwise, and the callers use the result directly.
QPushButton* button(PlayerItem& tile, const char* name)
{
    return tile.findChild<QPushButton*>(QString::fromLatin1(name));
}

// A picture of `size` in grey, its four corners marked, each in a colour
// of its own.
QImage markedCorners(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QPainter painter(&picture);
    // A tenth of each side: a 640 x 160 picture gets marks of 64 x 16. Scaled to 300 x 75 they are
    // still about 30 x 7, enough for a sample two pixels in from the corner.
    const QSize mark(size.width() / 10, size.height() / 10);
    painter.fillRect(QRect(QPoint(0, 0), mark), Qt::red);
    painter.fillRect(QRect(QPoint(size.width() - mark.width(), 0), mark), Qt::green);
    painter.fillRect(QRect(QPoint(0, size.height() - mark.height()), mark), Qt::blue);
    painter.fillRect(
        QRect(QPoint(size.width() - mark.width(), size.height() - mark.height()), mark),
        Qt::yellow);
    return picture;
}

} // namespace

// One video tile: its row by whose tile it is, the name cut to fit, and its
// own window for full screen, entered and left by the button, Escape and
// closing, one window for the tile's whole life.
class TestVideoTile : public QObject
{
    Q_OBJECT

    QWidget m_home;

    DataManager* data() { return Nexus::GetDataManager(); }

    std::unique_ptr<PlayerItem> tile(int uid, const QString& name, const QSize& size)
    {
        // The tile has two owners, its parent widget and this pointer. The pointer deletes it
        // first, and a deleted QObject takes itself off its parent's list, so it is not deleted
        // twice.
        auto item = std::make_unique<PlayerItem>(&m_home, uid);
        item->SetName(name);
        // Leaving full screen has to bring back exactly this position and size.
        item->setGeometry(QRect(QPoint(10, 20), size));
        item->SetNativeView(new VideoView(item->VideoArea()));
        item->ShowItem();
        return item;
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/tile.ini"));
        Timings::Instance().fullScreenDelayMs = 10;
        Nexus::Instance()->Starting();
        data()->m_dwUserId = kOwn;
        // The braced list needs one element type, so each entry must come out as a pair of two
        // ints.
        for (const auto& [uid, role] : { std::pair { kTeacher, int(RoleTeacher) },
                 std::pair { kOwn, int(RoleStudent) }, std::pair { kOther, int(RoleStudent) } }) {
            auto user = UserInfoPtr::create();
            user->m_dwUid = uid;
            user->m_dwRole = role;
            data()->PutUser(user);
        }
        m_home.resize(600, 500);
        // isVisible() is true for a child only while its ancestors are shown too, so the
        // visibility checks need this window on screen.
        m_home.show();
    }

    void cleanupTestCase() { Nexus::ReleaseInstance(); }

    void theRowShowsWhatTheTileIsFor_data()
    {
        QTest::addColumn<int>("uid");
        QTest::addColumn<bool>("buttons");
        QTest::addColumn<bool>("likes");
        QTest::newRow("the teacher's tile") << kTeacher << true << true;
        QTest::newRow("another student's tile") << kOther << true << false;
        QTest::newRow("the own tile") << kOwn << false << false;
    }

    void theRowShowsWhatTheTileIsFor()
    {
        QFETCH(int, uid);
        QFETCH(bool, buttons);
        QFETCH(bool, likes);
        // Set before the tile is built, and unlike the name given to it, so that a label reading
        // "12" can be told to be the like count.
        data()->m_dwLikeCount = 12;
        auto item = tile(uid, QStringLiteral("李"), QSize(300, 225));
        QCOMPARE(button(*item, "VIDEO_BUTTON")->isVisible(), buttons);
        QCOMPARE(button(*item, "FULL_SCREEN_BUTTON")->isVisible(), buttons);
        // Looks for the count by its text among the visible labels; a hidden label holding "12"
        // does not count as shown.
        const auto labels = item->findChildren<QLabel*>();
        const bool counted = std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
            return label->isVisible() && label->text() == QLatin1String("12");
        });
        QCOMPARE(counted, likes);
        // The rest of the tile takes 8 pixels of the width and 33 of the height, so 300 x 225
        // leaves 292 x 192 for the video.
        QCOMPARE(item->VideoArea()->size(), QSize(300 - 8, 225 - 33));
        QCOMPARE(item->NativeView()->geometry(), item->VideoArea()->rect());
    }

    void aLongNameIsCutToFit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << QStringLiteral("李") << false;
        QTest::newRow("longer than 50/175 of the tile")
            << QStringLiteral("一个非常非常非常非常长的名字") << true;
    }

    void aLongNameIsCutToFit()
    {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        auto item = tile(kOther, name, QSize(350, 262));
        auto* field = item->findChild<QLineEdit*>(QStringLiteral("NAME_FIELD"));
        // Both checks work both ways: a short name must stay exactly as given, and a long one must
        // differ and end in the one-character ellipsis, U+2026.
        QCOMPARE(field->text() != name, cut);
        QCOMPARE(field->text().endsWith(QChar(0x2026)), cut);
        QCOMPARE(field->alignment(), Qt::AlignCenter);
        // 50/175 of the 350 pixel tile is 100 pixels, the most a cut name may take. The short name
        // is not held to that limit.
        QVERIFY(QFontMetrics(field->font()).horizontalAdvance(field->text()) <= (cut ? 100 : 1000));
    }

    void fullScreenAndBackInOneWindow()
    {
        auto item = tile(kOther, QStringLiteral("张"), QSize(300, 225));
        button(*item, "FULL_SCREEN_BUTTON")->click();
        QVERIFY(item->IsFullScreen());
        // A QPointer turns null when its object is deleted, which lets the checks below tell a
        // hidden window from a destroyed one.
        QPointer<QWidgetFullSrcExt1> host = item->Host();
        QVERIFY(host && host->isVisible());
        QCOMPARE(item->parentWidget(), host.data());
        // The window's final size comes with later events, so this waits; the video size is
        // compared only once the tile has caught up.
        QTRY_COMPARE(item->size(), host->size());
        QCOMPARE(item->VideoArea()->size(), QSize(item->width(), item->height() - 29));
        QCOMPARE(button(*item, "FULL_SCREEN_BUTTON")->toolTip(), QStringLiteral("还原该视频"));

        button(*item, "FULL_SCREEN_BUTTON")->click();
        QVERIFY(!item->IsFullScreen());
        QCOMPARE(item->parentWidget(), &m_home);
        // Geometry is relative to the parent, so this shows the tile back at its old place in
        // m_home, with nothing left of the full-screen size.
        QCOMPARE(item->geometry(), QRect(10, 20, 300, 225));
        QCOMPARE(item->VideoArea()->size(), QSize(292, 192));
        QCOMPARE(item->NativeView()->size(), QSize(292, 192));
        QVERIFY(host && !host->isVisible()); // hidden, not left on screen
        QCOMPARE(button(*item, "FULL_SCREEN_BUTTON")->toolTip(), QStringLiteral("放大该视频"));

        button(*item, "FULL_SCREEN_BUTTON")->click();
        QCOMPARE(item->Host(), host.data()); // the same window again
        // No event loop runs before the next check, so the window has to be deleted within reset()
        // itself, not by a deferred delete.
        item.reset(); // closed while in full screen (its participant left)
        QVERIFY(!host); // the window goes with the tile
    }

    // The window opens in the full-screen state, which Escape leaves; a window
    // the user maximised instead ignores Escape; closing the window always
    // leaves.
    void escapeAndCloseLeaveFullScreen()
    {
        auto item = tile(kOther, QStringLiteral("张"), QSize(300, 225));
        item->playFullScreen();
        // This plain pointer is used across leaving and entering again, which works because the
        // tile keeps one window for its whole life.
        QWidgetFullSrcExt1* host = item->Host();
        QVERIFY(host->windowState() & Qt::WindowFullScreen);
        QTest::keyClick(host, Qt::Key_Escape);
        QVERIFY(!item->IsFullScreen());
        item->playFullScreen();
        QVERIFY(host->windowState() & Qt::WindowFullScreen);
        // setWindowState() replaces the whole state, so the full-screen flag goes as the maximised
        // one comes, while the tile still counts as in full screen.
        host->setWindowState(Qt::WindowMaximized);
        QTest::keyClick(host, Qt::Key_Escape);
        QVERIFY(item->IsFullScreen());
        host->close();
        QVERIFY(!item->IsFullScreen());
        QCOMPARE(item->parentWidget(), &m_home);
    }

    void theOwnTileNeverGoesFullScreen()
    {
        auto item = tile(kOwn, QStringLiteral("我"), QSize(300, 225));
        // The button is hidden on the own tile, but click() works on a hidden button that is
        // enabled. The check is therefore that the action itself does nothing and that no window
        // is even made.
        button(*item, "FULL_SCREEN_BUTTON")->click();
        QVERIFY(!item->IsFullScreen());
        QVERIFY(!item->Host());
    }

    // A window manager that maximizes after showing resizes the window
    // later, in one direction or both: the tile follows.
    void theTileFollowsItsWindowsSize_data()
    {
        QTest::addColumn<QSize>("first");
        QTest::addColumn<QSize>("then");
        // The rows share their final size. The other two change one dimension only, which would
        // catch a tile that follows only its width or only its height.
        QTest::newRow("both ways") << QSize(640, 480) << QSize(1000, 640);
        QTest::newRow("only higher") << QSize(1000, 480) << QSize(1000, 640);
        QTest::newRow("only wider") << QSize(640, 640) << QSize(1000, 640);
    }

    void theTileFollowsItsWindowsSize()
    {
        QFETCH(QSize, first);
        QFETCH(QSize, then);
        auto item = tile(kOther, QStringLiteral("张"), QSize(300, 225));
        item->playFullScreen();
        QWidgetFullSrcExt1* host = item->Host();
        // In the full-screen state the window system sets the size and may not honour resize(), so
        // the window becomes a normal one first.
        host->showNormal();
        for (const QSize& size : { first, then }) {
            host->resize(size);
            QTRY_COMPARE(item->size(), size);
            QCOMPARE(item->VideoArea()->size(), QSize(size.width(), size.height() - 29));
        }
    }

    // Every corner of a shared picture is painted inside the view, with
    // black bars beside it; a camera of another shape loses its sides.
    void aSharedPictureIsPaintedWhole_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("whole");
        QTest::newRow("a wide window") << QSize(640, 160) << true;
        QTest::newRow("a tall window") << QSize(160, 640) << true;
        QTest::newRow("a wide camera") << QSize(640, 160) << false;
    }

    void aSharedPictureIsPaintedWhole()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, whole);
        VideoView view;
        view.resize(300, 200);
        view.SetShowWhole(whole);
        view.Sink()->Present(markedCorners(picture));
        // grab() renders the widget into a pixmap, so the view need not be shown.
        const QImage painted = view.grab().toImage();
        // Where the picture should lie. Shown whole, 640 x 160 becomes 300 x 75 with 62 pixels
        // above it, and 160 x 640 becomes 50 x 200 with 125 pixels to its left. Otherwise it
        // covers the view.
        const QRect shown = whole
            ? QRect(QPoint(), picture.scaled(view.size(), Qt::KeepAspectRatio))
            : view.rect();
        const QRect placed = shown.translated(
            (view.width() - shown.width()) / 2, (view.height() - shown.height()) / 2);
        // Two pixels in from the corner, away from edges where scaling may blend colours.
        const int in = 2;
        const QList<QPair<QPoint, QColor>> corners {
            { placed.topLeft() + QPoint(in, in), Qt::red },
            { placed.topRight() + QPoint(-in, in), Qt::green },
            { placed.bottomLeft() + QPoint(in, -in), Qt::blue },
            { placed.bottomRight() + QPoint(-in, -in), Qt::yellow },
        };
        for (const auto& [point, colour] : corners) {
            const QColor seen = painted.pixelColor(point);
            // To cover 300 x 200, the 640 x 160 camera grows to 800 x 200. The view then shows its
            // columns 200 to 440, and the marks, in columns 0 to 64 and 576 to 640, fall outside:
            // grey in every corner.
            if (whole)
                QCOMPARE(seen, colour);
            else
                QCOMPARE(seen, QColor(Qt::gray)); // the camera's middle
        }
        // Bars lie at the sides if the picture starts right of the view's left edge, else above
        // and below. The sample is the middle of the left or the top edge.
        if (whole && placed != view.rect()) {
            const QPoint bar = placed.left() > 0 ? QPoint(0, view.height() / 2)
                                                 : QPoint(view.width() / 2, 0);
            QCOMPARE(painted.pixelColor(bar), QColor(Qt::black));
        }
    }

    void aSharedScreenOpensInFullScreen()
    {
        // tile() already calls ShowItem(), and the request for full screen has to be set before
        // that.
        auto item = std::make_unique<PlayerItem>(&m_home, kOther);
        item->resize(300, 225);
        item->SetPendingFullScreen(true);
        item->ShowItem();
        // Showing the tile must not open full screen at once; that follows when QTRY_VERIFY lets
        // the event loop run.
        QVERIFY(!item->IsFullScreen());
        QTRY_VERIFY(item->IsFullScreen());
    }
};

NVCLASS_TEST_MAIN(TestVideoTile)
#include "tst_videotile.moc"
