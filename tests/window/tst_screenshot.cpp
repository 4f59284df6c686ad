/*
 * Drags a selection over the screen capture overlay and checks what reaches the two registered
 * callbacks, one for chat pictures and one for course reports. The callbacks append to global
 * lists, which are emptied before each test and read by the tests after a capture. The target
 * passed to OpenScreenShot() decides the path: 0 sends when the mouse is released, 1 first opens a
 * panel for a description. Where the platform cannot grab the screen, the overlay tests are
 * skipped and the choice of a picture file is tested instead.
 */
#include "FileDialogAnswer.h"
#include "TestEnv.h"

#include "platform/ScreenCaptureOverlay.h"
#include "platform/ScreenShot.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>

namespace {

// One call of a callback: the text as it was handed over, which for a report may carry a
// description after the path, and whether the call came on the application's thread.
struct Delivery
{
    QString path;
    bool onGuiThread = false;
};

// Global because the callbacks are plain functions with no context argument to reach the test
// object through.
QVector<Delivery> g_chat;
QVector<Delivery> g_report;

// The text is copied into a QString during the call, so the sender's buffer need not live on.
void onChat(const char* path)
{
    g_chat.append({ QString::fromUtf8(path), QThread::currentThread() == qApp->thread() });
}

void onReport(const char* path)
{
    g_report.append({ QString::fromUtf8(path), QThread::currentThread() == qApp->thread() });
}

// Gives the visible overlay or null. A hidden one counts as closed, so the tests poll this to see
// the tool go away.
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
    // A move names no button as its cause but reports the left one as held; the release is the
    // reverse, naming the left button with none held any more.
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
        // Window id 0 means the whole screen, and a platform that cannot grab it returns a null
        // pixmap.
        return !QGuiApplication::primaryScreen()->grabWindow(0).isNull();
    }

private slots:
    void initTestCase()
    {
        // Registered once for the run; each test afterwards tells the targets apart by the list
        // that was filled.
        SetScreenShotSend(onChat);
        SetCourseReportSend(onReport);
    }

    void init()
    {
        g_chat.clear();
        g_report.clear();
    }

    // Closes what a test that ended early left open. It also runs after tests that closed the
    // overlay themselves, so the call has to accept that nothing is there.
    void cleanup() { DestoryScreenShot(); }

    // Without a screen to grab (the offscreen platform) a picture file is
    // picked instead and delivered as a PNG.
    void headlessFallsBackToAPictureFile()
    {
        if (canGrabScreen())
            QSKIP("this platform can grab the screen");
        const QString picture = nvclass::test::TestHome() + QStringLiteral("/photo.jpg");
        // The pixels are never set, because only the size is compared later.
        QImage(64, 48, QImage::Format_RGB32).save(picture, "JPEG");
        // Queued before the tool opens: OpenScreenShot() returns only after the file dialog is
        // answered, so the answer has to come from the dialog's own event loop.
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
        // A file that could not be read would give a null image of size 0 by 0, so this also
        // proves that the delivery loads.
        QCOMPARE(delivered.size(), QSize(64, 48));
    }

    // A chat capture goes with the release; a course report waits for its
    // description and "上报" (typed, or left empty).
    void dragSelectsTheRegionAndDeliversAPng_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("description");
        QTest::newRow("chat capture") << 0 << "";
        QTest::newRow("course error report") << 1 << "第3页的图片缺了一半";
        QTest::newRow("course error report, no description") << 1 << "";
    }

    void dragSelectsTheRegionAndDeliversAPng()
    {
        QFETCH(int, target);
        QFETCH(QString, description);
        if (!canGrabScreen())
            QSKIP("this platform cannot grab the screen; the X11 run covers it");
        OpenScreenShot(5, target);
        ScreenCaptureOverlay* overlay = openOverlay();
        QVERIFY(overlay);
        const qreal ratio = overlay->devicePixelRatioF();
        // The release is the last event sent, so for the chat target the picture has to be
        // delivered when this returns.
        drag(overlay, QPoint(40, 30), QPoint(140, 90));
        if (target == 1) {
            QVERIFY2(g_report.isEmpty(), "one drag sent the report");
            QTRY_VERIFY(overlay->ReportPanel()->isVisible());
            // The panel has to lie inside the screen and clear of the selection, so that it
            // neither gets cut off nor covers the chosen region.
            QVERIFY(overlay->rect().contains(overlay->ReportPanel()->geometry()));
            QVERIFY(!overlay->ReportPanel()->geometry().intersects(overlay->Selection()));
            QTRY_VERIFY(overlay->DescriptionEdit()->hasFocus());
            overlay->DescriptionEdit()->insert(description); // QTest types ASCII only
            QTest::mouseClick(overlay->SendButton(), Qt::LeftButton);
        }
        // The target picks the list that must hold one delivery; the other has to stay empty, so a
        // picture sent both ways fails.
        const QVector<Delivery>& expected = target == 0 ? g_chat : g_report;
        const QVector<Delivery>& other = target == 0 ? g_report : g_chat;
        QCOMPARE(expected.size(), 1);
        QVERIFY(other.isEmpty());
        QVERIFY(expected[0].onGuiThread);
        // A description follows the path after the separator. Without one the separator is missing
        // as well, so the split gives a single part.
        const QStringList parts = expected[0].path.split(QStringLiteral("|@="));
        QCOMPARE(parts.size(), description.isEmpty() ? 1 : 2);
        if (!description.isEmpty())
            QCOMPARE(parts[1], description);
        const QImage image(parts[0], "PNG");
        QVERIFY2(!image.isNull(), qPrintable(parts[0]));
        // Both corners belong to the region: 140 - 40 + 1 = 101 and 90 - 30 + 1 = 61. The picture
        // is in device pixels, so a ratio of 2 makes it 202 by 122.
        QCOMPARE(image.size(), QSize(101, 61) * ratio);
        QTRY_VERIFY(!openOverlay());
    }

    // The dimmed screen says what it waits for and how to leave it.
    void theOverlaySaysWhatToDo_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("says");
        QTest::newRow("chat capture") << 0 << "框选要发送的区域";
        QTest::newRow("course error report") << 1 << "框选课件出错的区域";
    }

    void theOverlaySaysWhatToDo()
    {
        QFETCH(int, target);
        QFETCH(QString, says);
        if (!canGrabScreen())
            QSKIP("this platform cannot grab the screen; the X11 run covers it");
        OpenScreenShot(5, target);
        ScreenCaptureOverlay* overlay = openOverlay();
        QVERIFY(overlay);
        QLabel* hint = overlay->Hint();
        QTRY_VERIFY(hint->isVisible());
        QVERIFY(hint->text().contains(says));
        QVERIFY(hint->text().contains(QStringLiteral("Esc")));
        QVERIFY(overlay->rect().contains(hint->geometry()));
        // The width of the text is measured against the label's inner width, so a longer hint that
        // would be cut off fails here.
        QVERIFY(hint->fontMetrics().horizontalAdvance(hint->text()) <= hint->contentsRect().width());
    }

    // A report's region can be chosen again, and cancelled at its panel or
    // with Escape: nothing is sent.
    void aReportIsSentOnlyOnItsButton()
    {
        if (!canGrabScreen())
            QSKIP("this platform cannot grab the screen; the X11 run covers it");
        OpenScreenShot(5, 1);
        ScreenCaptureOverlay* overlay = openOverlay();
        QVERIFY(overlay);
        drag(overlay, QPoint(40, 30), QPoint(140, 90));
        QTRY_VERIFY(overlay->ReportPanel()->isVisible());
        drag(overlay, QPoint(300, 200), QPoint(420, 260)); // chosen again
        // A QRect made from two points includes both, so this is 121 by 61; the second drag
        // replaces the first region and does not extend it.
        QCOMPARE(overlay->Selection(), QRect(QPoint(300, 200), QPoint(420, 260)));
        QTRY_VERIFY(overlay->ReportPanel()->isVisible());
        QTest::mouseClick(overlay->CancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!openOverlay());
        OpenScreenShot(5, 1);
        overlay = openOverlay();
        QVERIFY(overlay);
        drag(overlay, QPoint(40, 30), QPoint(140, 90));
        QTRY_VERIFY(overlay->ReportPanel()->isVisible());
        // The key goes to the description field, where the focus is while typing, and still has to
        // close the whole tool.
        QTest::keyClick(overlay->DescriptionEdit(), Qt::Key_Escape);
        QTRY_VERIFY(!openOverlay());
        // The list was last emptied in init(), so this covers the cancelled round and the one
        // ended by Escape.
        QVERIFY(g_report.isEmpty());
    }

    void escapeAndTinyRegionsDeliverNothing()
    {
        if (!canGrabScreen())
            QSKIP("this platform cannot grab the screen; the X11 run covers it");
        OpenScreenShot(5, 0);
        ScreenCaptureOverlay* overlay = openOverlay();
        QVERIFY(overlay);
        // The pointer moves by a single pixel. The overlay has to ignore this and stay open for a
        // proper selection, with nothing sent.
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
        // The second call has to leave the first overlay in place, so the same pointer is found
        // again.
        QCOMPARE(openOverlay(), first);
        // Closing from outside counts as leaving without a choice, so the chat list has to stay
        // empty.
        DestoryScreenShot();
        QTRY_VERIFY(!openOverlay());
        QVERIFY(g_chat.isEmpty());
    }
};

NVCLASS_TEST_MAIN(TestScreenShot)
#include "tst_screenshot.moc"
