#include "PrivateDisplay.h"
#include "TestEnv.h"

#include "widgets/ScreenFit.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int kWaitMs = 20000;
// The size the client's window is made in, which is also its least size.
const QSize kWindowSize(1000, 640);

// The screen this run names, else the smallest the client is made for.
QSize ScreenSize()
{
    return nvclass::test::PrivateDisplay::NamedScreen(kWindowSize);
}

QRect FreeArea(const QWidget& window)
{
    return window.windowHandle()->screen()->availableGeometry();
}

QString Describe(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    return QStringLiteral("frame %1,%2 %3x%4, window %5x%6, on a free area of %7x%8")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(window.width())
        .arg(window.height())
        .arg(FreeArea(window).width())
        .arg(FreeArea(window).height());
}

bool OnScreen(const QWidget& window)
{
    return FreeArea(window).contains(window.frameGeometry());
}

// Framed, whole on the screen, and in its own size where the screen holds
// it (else as large as the screen holds).
bool Settled(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    if (frame.size() == window.size() || !OnScreen(window))
        return false;
    const QSize room = FreeArea(window).size().shrunkBy(window.windowHandle()->frameMargins());
    return window.size() == kWindowSize.boundedTo(room);
}

} // namespace

// The client's window, framed by a window manager, on a screen of the size
// the run names: shown where the client puts it (in the middle), maximised
// and restored, it lies whole on the screen, in its own size wherever the
// screen holds it.
class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->size(), ScreenSize()); }

    void theWindowLiesWholeOnTheScreen()
    {
        QWidget window;
        window.resize(kWindowSize);
        window.setMinimumSize(kWindowSize);
        ScreenFit::Attach(&window, kWindowSize);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        window.move(area.center().x() - kWindowSize.width() / 2,
            area.center().y() - kWindowSize.height() / 2);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY2_WITH_TIMEOUT(Settled(window), qPrintable(Describe(window)), kWaitMs);
        for (int round = 0; round < 3; ++round) {
            window.showMaximized();
            QTRY_VERIFY2_WITH_TIMEOUT(window.isMaximized() && OnScreen(window),
                qPrintable(Describe(window)), kWaitMs);
            window.showNormal();
            QTRY_VERIFY2_WITH_TIMEOUT(!window.isMaximized() && Settled(window),
                qPrintable(Describe(window)), kWaitMs);
        }
    }
};

int main(int argc, char** argv)
{
    return nvclass::test::ExecOnPrivateDisplay<TestScreenFit>(ScreenSize(), nvclass::test::WindowManager::Openbox, argc, argv);
}

#include "tst_screenfit.moc"
