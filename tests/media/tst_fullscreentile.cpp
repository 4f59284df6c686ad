#include "PrivateDisplay.h"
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
#include <QResizeEvent>
#include <QScreen>

#include <memory>

namespace {

constexpr int kOwn = 2102;
constexpr int kSharer = 2101;

// The screen this run names, else the smallest the client is made for.
QSize ScreenSize()
{
    return nvclass::test::PrivateDisplay::NamedScreen(QSize(1000, 640));
}

int WaitMs()
{
    return Timings::Instance().httpTimeoutMs;
}

} // namespace

// A shared screen's tile on a real X server with a window manager, on a
// screen of the size the run names: the tile opens full screen by itself,
// as a share does, and its picture fills the screen, however the window
// manager gets the window there; back from full screen the tile is where
// it was.
class TestFullScreenTile : public QObject
{
    Q_OBJECT

    QWidget m_home;

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/fullscreen.ini"));
        Timings::Instance().fullScreenDelayMs = 10;
        Nexus::Instance()->Starting();
        Nexus::GetDataManager()->m_dwUserId = kOwn;
        m_home.resize(400, 300);
        m_home.show();
    }

    void aShareFillsTheScreen()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->size(), ScreenSize());
        const QRect place(10, 20, 300, 225);
        PlayerItem tile(&m_home, kSharer);
        tile.SetName(QStringLiteral("老师"));
        tile.setGeometry(place);
        tile.SetNativeView(new VideoView(tile.VideoArea()));
        tile.SetPendingFullScreen(true);
        tile.ShowItem();
        QTRY_VERIFY_WITH_TIMEOUT(tile.IsFullScreen(), WaitMs());
        QWidgetFullSrcExt1* host = tile.Host();
        QVERIFY(host);
        const QRect screen = host->screen()->geometry();
        QTRY_COMPARE_WITH_TIMEOUT(host->geometry(), screen, WaitMs());
        QTRY_COMPARE_WITH_TIMEOUT(tile.geometry(), QRect(QPoint(), screen.size()), WaitMs());
        QCOMPARE(tile.VideoArea()->size(), QSize(screen.width(), screen.height() - 29));
        QCOMPARE(tile.NativeView()->geometry(), tile.VideoArea()->rect());

        // The window reached the screen's size while the tile still had the
        // window's first one, and the one event that arrives names that
        // first size: the tile still takes the window's real size.
        const QSize first(640, 480);
        host->SetToldSize(first);
        tile.resize(first);
        QResizeEvent stale(first, first);
        QCoreApplication::sendEvent(host, &stale);
        QCOMPARE(tile.size(), screen.size());

        tile.playFullScreen();
        QCOMPARE(tile.geometry(), place);
        QCOMPARE(tile.NativeView()->size(), QSize(292, 192));
    }
};

int main(int argc, char** argv)
{
    return nvclass::test::ExecOnPrivateDisplay<TestFullScreenTile>(ScreenSize(), nvclass::test::WindowManager::Openbox, argc, argv);
}

#include "tst_fullscreentile.moc"
