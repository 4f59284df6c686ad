#include "FileDialogAnswer.h"
#include "TestEnv.h"

#include "platform/ScreenCaptureOverlay.h"
#include "platform/ScreenShot.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>

namespace {

struct Delivery
{
    QString path;
    bool onGuiThread = false;
};

QVector<Delivery> g_chat;
QVector<Delivery> g_report;

void onChat(const char* path)
{
    g_chat.append({ QString::fromUtf8(path), QThread::currentThread() == qApp->thread() });
}

void onReport(const char* path)
{
    g_report.append({ QString::fromUtf8(path), QThread::currentThread() == qApp->thread() });
}

ScreenCaptureOverlay* openOverlay()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* overlay = qobject_cast<ScreenCaptureOverlay*>(widget);
            overlay && overlay->isVisible())
            return overlay;
    }
    return nullptr;
}

// Qt 5's QTest::mouseMove carries no buttons, so a drag is sent as events.
void drag(QWidget* widget, QPoint from, QPoint to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

class TestScreenShot : public QObject
{
    Q_OBJECT

    static bool canGrabScreen()
    {
        return !QGuiApplication::primaryScreen()->grabWindow(0).isNull();
    }

private slots:
    void initTestCase()
    {
        SetScreenShotSend(onChat);
        SetCourseReportSend(onReport);
    }

    void init()
    {
        g_chat.clear();
        g_report.clear();
    }

    void cleanup() { DestoryScreenShot(); }

    // Without a screen to grab (the offscreen platform) a picture file is
    // picked instead and delivered as a PNG.
    void headlessFallsBackToAPictureFile()
    {
        if (canGrabScreen())
            QSKIP("this platform can grab the screen");
        const QString picture = nvclass::test::TestHome() + QStringLiteral("/photo.jpg");
        QImage(64, 48, QImage::Format_RGB32).save(picture, "JPEG");
        QTimer::singleShot(0, [picture] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QFileDialog*>(widget))
                    nvclass::test::AcceptFileDialog(*dialog, picture);
            }
        });
        OpenScreenShot(5, 1);
        QCOMPARE(g_report.size(), 1);
        QVERIFY(g_report[0].onGuiThread);
        const QImage delivered(g_report[0].path, "PNG");
        QCOMPARE(delivered.size(), QSize(64, 48));
    }

    void dragSelectsTheRegionAndDeliversAPng_data()
    {
        QTest::addColumn<int>("target");
        QTest::newRow("chat capture") << 0;
        QTest::newRow("course error report") << 1;
    }

    void dragSelectsTheRegionAndDeliversAPng()
    {
        QFETCH(int, target);
        if (!canGrabScreen())
            QSKIP("this platform cannot grab the screen; the X11 run covers it");
        OpenScreenShot(5, target);
        ScreenCaptureOverlay* overlay = openOverlay();
        QVERIFY(overlay);
        drag(overlay, QPoint(40, 30), QPoint(140, 90));
        const QVector<Delivery>& expected = target == 0 ? g_chat : g_report;
        const QVector<Delivery>& other = target == 0 ? g_report : g_chat;
        QCOMPARE(expected.size(), 1);
        QVERIFY(other.isEmpty());
        QVERIFY(expected[0].onGuiThread);
        const QImage image(expected[0].path, "PNG");
        QVERIFY2(!image.isNull(), qPrintable(expected[0].path));
        QCOMPARE(image.size(), QSize(101, 61) * overlay->devicePixelRatioF());
        QTRY_VERIFY(!openOverlay());
    }

    void escapeAndTinyRegionsDeliverNothing()
    {
        if (!canGrabScreen())
            QSKIP("this platform cannot grab the screen; the X11 run covers it");
        OpenScreenShot(5, 0);
        ScreenCaptureOverlay* overlay = openOverlay();
        QVERIFY(overlay);
        drag(overlay, QPoint(10, 10), QPoint(10, 11)); // a click, not a region
        QVERIFY(openOverlay());
        QTest::keyClick(overlay, Qt::Key_Escape);
        QTRY_VERIFY(!openOverlay());
        QVERIFY(g_chat.isEmpty());
    }

    void openingTwiceKeepsOneTool()
    {
        if (!canGrabScreen())
            QSKIP("this platform cannot grab the screen; the X11 run covers it");
        OpenScreenShot(5, 0);
        ScreenCaptureOverlay* first = openOverlay();
        OpenScreenShot(5, 0);
        QCOMPARE(openOverlay(), first);
        DestoryScreenShot();
        QTRY_VERIFY(!openOverlay());
        QVERIFY(g_chat.isEmpty());
    }
};

NVCLASS_TEST_MAIN(TestScreenShot)
#include "tst_screenshot.moc"
