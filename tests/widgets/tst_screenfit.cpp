#include "PrivateDisplay.h"
#include "TestEnv.h"

#include "widgets/ScreenFit.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int kWaitMs = 20000;
const QSize kScreen(1000, 640);

QString Describe(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect area = window.windowHandle()->screen()->availableGeometry();
    return QStringLiteral("frame %1,%2 %3x%4 on a free area of %5x%6")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(area.width())
        .arg(area.height());
}

bool OnScreen(const QWidget& window)
{
    return window.windowHandle()->screen()->availableGeometry().contains(window.frameGeometry());
}

} // namespace

// Windows on a screen of 1000 x 640 under a window manager that frames
// them, as a small laptop or projector shows the client.
class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->size(), kScreen); }

    // Made for the screen's whole size, the window keeps its frame on the
    // screen, as normal, maximised and normal again.
    void aWindowAsLargeAsTheScreenKeepsItsFrameOnIt()
    {
        QWidget window;
        window.resize(kScreen);
        window.setMinimumSize(kScreen);
        ScreenFit::Attach(&window, kScreen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY2_WITH_TIMEOUT(OnScreen(window), qPrintable(Describe(window)), kWaitMs);
        // As large as the screen holds.
        QCOMPARE(window.frameGeometry().size(), window.windowHandle()->screen()->availableGeometry().size());

        window.showMaximized();
        QTRY_VERIFY2_WITH_TIMEOUT(window.isMaximized() && OnScreen(window),
            qPrintable(Describe(window)), kWaitMs);
        window.showNormal();
        QTRY_VERIFY2_WITH_TIMEOUT(!window.isMaximized() && OnScreen(window),
            qPrintable(Describe(window)), kWaitMs);
    }

    // A window the screen holds keeps its size and least size.
    void aSmallerWindowIsLeftAsItIs()
    {
        QWidget window;
        window.resize(400, 300);
        window.setMinimumSize(400, 300);
        ScreenFit::Attach(&window, window.minimumSize());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY2_WITH_TIMEOUT(OnScreen(window), qPrintable(Describe(window)), kWaitMs);
        QCOMPARE(window.size(), QSize(400, 300));
        QCOMPARE(window.minimumSize(), QSize(400, 300));
    }
};

int main(int argc, char** argv)
{
    nvclass::test::PrepareEnvironment();
    nvclass::test::PrivateDisplay display;
    if (!display.StartServer(kScreen))
        return 1;
    QApplication app(argc, argv);
    if (!display.StartWindowManager(kWaitMs))
        return 1;
    TestScreenFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenfit.moc"
