/*
 * Drives an ImageViewer with events sent straight to the widget and reads the result from its
 * scale, position, cursor and drag tracker. Before each test a new Nexus receives a drawing
 * surface and a fake palette as panes; the viewer reads its tool from the palette, and its shifts
 * come out as ShiftPosNotify on the surface. The expected numbers rest on a 400 by 300 view and,
 * for zooming and dragging, a 1600 by 1200 picture. The last test fades a tool box item in a scene
 * of its own.
 */
#include "TestEnv.h"

#include "app/Nexus.h"
#include "core/Resources.h"
#include "platform/UserDefaults.h"
#include "whiteboard/Shape.h"
#include "whiteboard/VelocityTracker.h"
#include "whiteboard/surface/WhiteBoardWidget.h"
#include "whiteboard/tools/ImageViewer.h"
#include "whiteboard/tools/ToolBoxGraphicsItem.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QImageReader>
#include <QMovie>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QWheelEvent>

namespace {

// The palette as the viewer reads it: its tool code.
class FakePalette : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int m_dwShapeType MEMBER tool)
signals:
    void ShowPalette();

public:
    int tool = 0;
};

// Delivery is synchronous, so a check may follow at once. A move names no causing button and shows
// the held ones in buttons alone; a release passes NoButton there because nothing is held any
// more.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The image viewer's zoom limits, wheel zoom and drag scrolling, reported
// to the drawing surface; the drag tracker's threshold; the tool box item's
// fading.
class TestImageViewer : public QObject
{
    Q_OBJECT

    std::unique_ptr<ImageViewer> m_viewer;
    std::unique_ptr<WhiteBoardWidget> m_surface;
    FakePalette m_palette;

    static QImage Picture(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }

private slots:
    void initTestCase()
    {
        // The loading animations are read from :/resource paths, which have to be registered
        // first.
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/viewer.ini"));
    }

    void init()
    {
        Nexus::ReleaseInstance();
        Nexus::Instance()->Starting();
        m_surface = std::make_unique<WhiteBoardWidget>();
        Nexus::SetPane(Nexus::Pane::WhiteBoardWidget, m_surface.get());
        Nexus::SetPane(Nexus::Pane::PaletteWidget, &m_palette);
        // The palette outlives the single test, and the wheel test leaves its zoom tool on.
        m_palette.tool = ToolNone;
        m_viewer = std::make_unique<ImageViewer>();
        m_viewer->resize(400, 300);
        m_viewer->show();
    }

    void cleanup()
    {
        // The viewer goes before the surface it reports to. Left to the destructor the order would
        // be the reverse, as members die last declared first.
        m_viewer.reset();
        m_surface.reset();
        Nexus::ReleaseInstance();
    }

    void theZoomStaysBetweenTheFittedSizeAndTwice()
    {
        m_viewer->changeScaleMode(0); // fit into the view
        m_viewer->loadImage(Picture(1600, 1200), QString());
        // 400 / 1600 and 300 / 1200 both give 0.25, which is also the lower zoom limit.
        QCOMPARE(m_viewer->Scale(), 0.25);
        QCOMPARE(m_viewer->MinimumScale(), 0.25);
        QVERIFY(!m_viewer->isScrollable());
        QCOMPARE(m_viewer->cursor().shape(), Qt::ArrowCursor);
        m_viewer->changeScaleMode(6); // no such mode
        QCOMPARE(m_viewer->Scale(), 0.25);

        QSignalSpy shifts(m_surface.get(), &WhiteBoardWidget::ShiftPosNotify);
        // The argument is the wanted scale, not a factor: 0.25 * 3 would stay at 0.75, whereas 3.0
        // is held at the upper limit of 2.0.
        m_viewer->zoomIn(3.0);
        QCOMPARE(m_viewer->Scale(), 2.0);
        QCOMPARE(shifts.size(), 1);
        QVERIFY(m_viewer->isScrollable());
        QCOMPARE(m_viewer->cursor().shape(), Qt::OpenHandCursor);
        m_viewer->zoomIn(0.01);
        QCOMPARE(m_viewer->Scale(), 0.25);
    }

    // With the palette's zoom tool on, each wheel notch steps the scale by
    // a fifth from where it is.
    void theWheelStepsTheScale()
    {
        m_viewer->changeScaleMode(0);
        m_viewer->loadImage(Picture(1600, 1200), QString());
        m_viewer->installEventFilter(m_viewer.get());
        // A delta of 120 is one notch of an ordinary wheel.
        const auto wheel = [this](int delta) {
            QWheelEvent event(QPointF(200, 150), QPointF(m_viewer->mapToGlobal(QPoint(200, 150))),
                QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_viewer.get(), &event);
        };
        wheel(120);
        QCOMPARE(m_viewer->Scale(), 0.25); // no zoom tool: nothing
        m_palette.tool = ToolZoomIn;
        wheel(120);
        // Steps are added, not multiplied: 0.25 + 0.2 = 0.45, then 0.65, and one notch back
        // returns to 0.45.
        QCOMPARE(m_viewer->Scale(), 0.45);
        wheel(120);
        QCOMPARE(m_viewer->Scale(), 0.65);
        wheel(-120);
        QCOMPARE(m_viewer->Scale(), 0.45);
    }

    // A drag of at most ten pixels scrolls nothing; a longer one scrolls
    // the image by the pointer's way and tells the surface.
    void aDragScrollsBeyondTheThreshold()
    {
        m_viewer->loadImage(Picture(1600, 1200), QString()); // at its own size
        QVERIFY(m_viewer->isScrollable());
        QSignalSpy shifts(m_surface.get(), &WhiteBoardWidget::ShiftPosNotify);
        SendMouse(m_viewer.get(), QEvent::MouseButtonPress, { 200, 150 }, Qt::LeftButton);
        QCOMPARE(m_viewer->cursor().shape(), Qt::ClosedHandCursor);
        // Eight pixels on both axes still count as no drag, so neither their sum of 16 nor the
        // diagonal of about 11.3 is what the limit of ten is held against.
        SendMouse(m_viewer.get(), QEvent::MouseMove, { 192, 142 }, Qt::LeftButton);
        QCOMPARE(m_viewer->Position(), QPointF());
        QCOMPARE(m_viewer->Tracker()->state(), int(VelocityTracker::Pressed));
        SendMouse(m_viewer.get(), QEvent::MouseMove, { 150, 130 }, Qt::LeftButton);
        QCOMPARE(m_viewer->Tracker()->state(), int(VelocityTracker::Dragging));
        // The way is measured from the press at (200, 150), so the pixels spent below the
        // threshold are not lost: 150 - 200 = -50, 130 - 150 = -20.
        QCOMPARE(m_viewer->Position(), QPointF(-50, -20));
        SendMouse(m_viewer.get(), QEvent::MouseMove, { 140, 130 }, Qt::LeftButton);
        QCOMPARE(m_viewer->Position(), QPointF(-60, -20));
        QCOMPARE(shifts.size(), 2);
        QCOMPARE(shifts.last().at(1).toPointF(), QPointF(-60, -20));
        SendMouse(m_viewer.get(), QEvent::MouseButtonRelease, { 140, 130 }, Qt::NoButton);
        QCOMPARE(m_viewer->Tracker()->state(), int(VelocityTracker::Idle));
        QCOMPARE(m_viewer->cursor().shape(), Qt::OpenHandCursor);
        // Never past the image's edge.
        m_viewer->scrollContent(5000, 5000);
        // Zero is the end where the top left corners meet, so positions run from there into the
        // negative.
        QCOMPARE(m_viewer->Position(), QPointF());
    }

    // Without an image the viewer plays the big loading animation, a page
    // row the small one: both are looping GIFs of their own.
    void theLoadingAnimationsPlay()
    {
        // A repaint does nothing on a hidden widget, hence the wait.
        QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
        m_viewer->repaint();
        QVERIFY(m_viewer->movie());
        QVERIFY(m_viewer->movie()->isValid());
        for (const char* name : { "small_loading.gif", "big_loading.gif" }) {
            const QString path = QStringLiteral(":/resource/courselist/") + QLatin1String(name);
            QVERIFY(QMovie(path).isValid());
            QImageReader reader(path);
            QVERIFY(reader.supportsAnimation());
            QList<QImage> frames;
            // The reader gives a null image once the frames run out, which ends the loop.
            for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
                frames << frame;
            QCOMPARE(frames.size(), 12);
            QCOMPARE(frames[3].pixelColor(0, 0), QColor(Qt::white));
            QVERIFY(frames[3] != frames[4]); // it turns
        }
        m_viewer->loadImage(Picture(100, 100), QString());
        QVERIFY(!m_viewer->movie());
    }

    void theToolBoxFadesUnderThePointer()
    {
        QGraphicsScene scene;
        auto* box = new ToolBoxGraphicsItem;
        box->addToGroup(new QGraphicsRectItem(0, 0, 40, 20));
        scene.addItem(box);
        QCOMPARE(box->Opacity(), 1.0);
        QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
        scene.sendEvent(box, &enter);
        QCOMPARE(box->Animation()->direction(), QAbstractAnimation::Backward);
        QCOMPARE(box->Animation()->state(), QAbstractAnimation::Running);
        // One animation serves both ways, backward to fade out and forward to return; QTRY_COMPARE
        // keeps the event loop running so that it can advance.
        QTRY_COMPARE(box->Opacity(), 0.0);
        QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
        scene.sendEvent(box, &leave);
        QCOMPARE(box->Animation()->direction(), QAbstractAnimation::Forward);
        QTRY_COMPARE(box->Opacity(), 1.0);
    }
};

NVCLASS_TEST_MAIN(TestImageViewer)
#include "tst_imageviewer.moc"
