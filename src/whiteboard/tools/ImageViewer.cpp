/*
 * Paints a picture at a scale and an offset, or a loading movie while there is no picture.
 * loadImage stores the picture and refit chooses the scale; wheel zooms and the tracker's
 * scrolling then change scale and position. KeepInView bounds the position after such a change,
 * and NotifyShift passes the offsets to the drawing surface. The picture's top left corner lies at
 * m_ptOrigin plus m_ptPosition, in view pixels.
 */
#include "whiteboard/tools/ImageViewer.h"

#include "app/Nexus.h"
#include "whiteboard/Shape.h"
#include "whiteboard/VelocityTracker.h"

#include <QDebug>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr double kMaxScale = 2.0;
// Added to the scale, not multiplied: from 1.0 one step gives 1.2 and the next 1.4.
constexpr double kWheelStep = 0.2;

} // namespace

ImageViewer::ImageViewer(QWidget* parent)
    : QLabel(parent)
    , m_pTracker(new VelocityTracker(this))
{
    setMinimumSize(280, 200);
    m_pTracker->setInterval(20);
    // scrollContent has two overloads, so the one taking a point must be named.
    connect(m_pTracker, &VelocityTracker::changedDelta, this,
        qOverload<const QPoint&>(&ImageViewer::scrollContent));
}

// Divides by the picture's sides, so the picture must not be empty. For a view of 800x600 and a
// picture of 1600x900, modes 2 and 4 give 0.5, while modes 3 and 5 give about 0.67. Mode 1 keeps
// the picture's own size, and the default only shrinks pictures larger than the view.
double ImageViewer::FittingScale() const
{
    const double w = width();
    const double h = height();
    const double iw = m_image.width();
    const double ih = m_image.height();
    switch (m_dwScaleMode) {
    case 1:
        return 1.0;
    case 2:
        return w / iw;
    case 3:
        return h / ih;
    case 4:
        return std::min(w / iw, h / ih);
    case 5:
        return std::max(w / iw, h / ih);
    default:
        // The height may exceed the view by one pixel, which isScrollable allows too: a 1000x1000
        // picture in an 800x600 view becomes 601 high and still counts as fitting.
        if (w < iw || h < ih)
            return m_image.size().scaled(width(), height() + 1, Qt::KeepAspectRatio).width() / iw;
        return 1.0;
    }
}

void ImageViewer::refit()
{
    if (!m_image.isNull()) {
        // A side of zero would make FittingScale divide by zero.
        const bool empty = m_image.width() == 0 || m_image.height() == 0;
        m_dScale = empty ? 1.0 : FittingScale();
        // The fit is the lower bound for zooming only when it shrinks the picture: a fit of 0.5
        // allows 0.5, a fit of 1.5 still allows going down to 1.0.
        m_dMinScale = empty ? 1.0 : std::min(m_dScale, 1.0);
        m_ptOrigin = QPointF();
        m_ptPosition = QPointF();
    }
    UpdateCursor();
}

bool ImageViewer::isScrollable() const
{
    return m_image.width() * m_dScale > width() || m_image.height() * m_dScale > height() + 1;
}

// Works on each axis alone. A picture no larger than the view goes to position 0; a larger one may
// leave no gap at either edge. With a view of 800 and a picture of 1000, position 50 becomes 0 and
// position -300 becomes -200.
void ImageViewer::KeepInView()
{
    const QSize image(qRound(m_image.width() * m_dScale), qRound(m_image.height() * m_dScale));
    const auto axis = [](double view, double size, double origin, double& position) {
        if (view >= size) {
            position = 0;
            return;
        }
        const double edge = origin + position;
        if (edge > 0 && view < size + edge)
            position -= edge;
        else if (edge < 0 && view > size + edge)
            position += view - (size + edge);
    };
    double x = m_ptPosition.x();
    double y = m_ptPosition.y();
    axis(width(), image.width(), m_ptOrigin.x(), x);
    axis(height(), image.height(), m_ptOrigin.y(), y);
    m_ptPosition = QPointF(x, y);
    update();
}

void ImageViewer::UpdateCursor()
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (!m_image.isNull() && isScrollable())
        shape = m_bDragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

// The surface's method is called by its name, so renaming it there still compiles and fails only
// at run time. The surface is repainted after the call, to draw with the new offsets.
void ImageViewer::NotifyShift() const
{
    QObject* surface = Nexus::GetPane(Nexus::Pane::WhiteBoardWidget);
    if (!surface) {
        qDebug() << "ImageViewer: no drawing surface to follow the view";
        return;
    }
    QMetaObject::invokeMethod(
        surface, "ShiftPosNotify", Q_ARG(QPointF, m_ptOrigin), Q_ARG(QPointF, m_ptPosition));
    if (auto* widget = qobject_cast<QWidget*>(surface))
        widget->update();
}

// Modes above 5 and the current mode are ignored; a change drops the present scale and position in
// favour of the new fit.
void ImageViewer::changeScaleMode(int mode)
{
    if (mode > 5 || mode == m_dwScaleMode)
        return;
    m_dwScaleMode = mode;
    refit();
    update();
}

void ImageViewer::changeAlignMode(int mode)
{
    if (mode > 8 || mode == m_dwAlignMode)
        return;
    m_dwAlignMode = mode;
    refit();
    update();
}

void ImageViewer::changeAntialiasMode(int mode)
{
    if (mode > 2 || mode == m_dwAntialiasMode)
        return;
    m_dwAntialiasMode = mode;
    update();
}

void ImageViewer::changeBgColor(const QColor& color)
{
    if (color == m_bgColor)
        return;
    m_bgColor = color;
    update();
}

void ImageViewer::loadImage(const QImage& image, const QString& text)
{
    // A null image leaves the picture on show as it is.
    if (image.isNull()) {
        qDebug() << "into ImageViewer::loadImage, and image is null";
        return;
    }
    // Scrolling begun on the old picture must not carry on into the new one.
    if (m_pTracker->isScrolling())
        m_pTracker->stop();
    m_image = image;
    m_strText = text;
    // Rotation, mirroring and zoom belong to the picture before and start afresh.
    m_dwRotation = 0;
    m_bMirrorHorizontal = m_bMirrorVertical = false;
    m_bZoomed = false;
    refit();
    repaint();
}

// Starts from the given image, so turns do not add up from call to call. Rotation comes before
// mirroring, which therefore acts on the sides of the turned picture. Scale and offsets stay as
// they are.
void ImageViewer::setTransformedImage(const QImage& image)
{
    m_image = image;
    if (m_dwRotation != 0)
        m_image = m_image.transformed(QTransform().rotate(m_dwRotation), Qt::SmoothTransformation);
    if (m_bMirrorHorizontal || m_bMirrorVertical)
        m_image = m_image.mirrored(m_bMirrorHorizontal, m_bMirrorVertical);
    update();
}

void ImageViewer::zoomIn(double scale)
{
    if (m_image.isNull())
        return;
    // With a minimum of 0.5, a wish for 2.3 gives 2.0 and one for 0.1 gives 0.5.
    const double next = std::max(std::min(kMaxScale, scale), m_dMinScale);
    if (next == m_dScale)
        return;
    m_ptOrigin = QPointF();
    // The position grows with the scale, so the same picture point stays at the view's top left
    // corner: -100 at 1.0 becomes -200 at 2.0, both showing picture pixel 100 there. KeepInView
    // may still correct it.
    m_ptPosition = m_ptPosition * next / m_dScale;
    m_dScale = next;
    KeepInView();
    UpdateCursor();
    NotifyShift();
    // From now on resizeEvent keeps this scale instead of fitting the picture again.
    m_bZoomed = true;
}

void ImageViewer::zoomIn(double scale, const QPoint& point)
{
    if (m_image.isNull() || !rect().contains(point))
        return;
    // Kept because zoomIn replaces m_dScale and the shift below needs the ratio of the two. If the
    // scale did not change, the shift comes to nothing.
    const double old = m_dScale;
    zoomIn(scale);
    const int kx = (width() - 1) / 2 - point.x();
    const int ky = (height() - 1) / 2 - point.y();
    m_ptPosition += QPointF(kx / old * m_dScale - kx, ky / old * m_dScale - ky);
    KeepInView();
}

// The wheel steps the scale by a fifth, in or out, while the palette's
// zoom tool is on.
bool ImageViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QLabel::eventFilter(watched, event);
    const QObject* palette = Nexus::GetPane(Nexus::Pane::PaletteWidget);
    // The tool is read from the palette's property by name; without a palette no zoom tool is on.
    const int tool = palette ? palette->property("m_dwShapeType").toInt() : ToolNone;
    if (tool != ToolZoomIn && tool != ToolZoomOut)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const Qt::KeyboardModifiers modifiers = wheel->modifiers();
    const double divisor = modifiers == Qt::ShiftModifier ? 2400.0
        : modifiers == Qt::ControlModifier                ? 600.0
                                                          : 1200.0;
    const double step = wheel->angleDelta().y() / divisor > 0 ? kWheelStep : -kWheelStep;
    QPoint at = wheel->position().toPoint();
    // The position is in the watched widget's coordinates and is brought into the viewer's through
    // the window. mapFrom needs that window to be an ancestor of the viewer.
    if (auto* source = qobject_cast<QWidget*>(watched); source && source != this)
        at = mapFrom(source->window(), source->mapTo(source->window(), at));
    zoomIn(m_dScale + step, at);
    // The wheel event still goes on to the watched widget.
    return false;
}

void ImageViewer::scrollContent(int dx, int dy)
{
    if (m_image.isNull() || !isScrollable())
        return;
    m_ptPosition += QPointF(dx, dy);
    KeepInView();
    // Sent after KeepInView, so the surface gets the bounded position.
    NotifyShift();
}

void ImageViewer::scrollContent(const QPoint& delta)
{
    scrollContent(delta.x(), delta.y());
}

// The page area is found by its object name; without one the viewer's own size serves.
QSize ImageViewer::PageViewSize() const
{
    const QObject* middle = Nexus::GetPane(Nexus::Pane::MiddleArea);
    const QWidget* page
        = middle ? middle->findChild<QWidget*>(QStringLiteral("COURSE_SHOW_AREA")) : nullptr;
    return page ? page->size() : size();
}

void ImageViewer::paintEvent(QPaintEvent* event)
{
    if (m_image.isNull()) {
        if (!m_pLoadingMovie) {
            // A viewer closed while its picture still loads takes the movie
            // with it: the label only shows it, it does not own it.
            m_pLoadingMovie = new QMovie(
                QStringLiteral(":/resource/courselist/big_loading.gif"), QByteArray(), this);
            setMovie(m_pLoadingMovie);
            m_pLoadingMovie->setScaledSize(size());
            m_pLoadingMovie->start();
        }
        QLabel::paintEvent(event);
        return;
    }
    if (m_pLoadingMovie) {
        // The label lets go of the movie before it is deleted.
        setMovie(nullptr);
        delete m_pLoadingMovie;
        m_pLoadingMovie = nullptr;
    }
    QPainter painter(this);
    if (m_bgColor.isValid())
        painter.fillRect(event->rect(), m_bgColor);
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Moved before scaling, so the offset counts in view pixels and is not itself scaled.
    painter.translate(m_ptOrigin + m_ptPosition);
    painter.scale(m_dScale, m_dScale);
    if (m_dScale > 1.0)
        painter.drawImage(0, 0, m_image);
    else
        painter.drawImage(
            0, 0, m_image.scaled(PageViewSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Back to view coordinates, in which the scroll indicators are laid out.
    painter.restore();
    if (m_pTracker->isScrolling())
        DrawScrollIndicators(painter);
}

// Each bar shows which part of the picture is in view, and only on an axis where the picture is
// larger. With a view 800 wide, a picture 1600 wide and an offset of -400, the lower bar starts at
// 200 and is 400 long.
void ImageViewer::DrawScrollIndicators(QPainter& painter) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 80));
    const double w = width();
    const double h = height();
    const double iw = m_image.width() * m_dScale;
    const double ih = m_image.height() * m_dScale;
    const QPointF offset = m_ptOrigin + m_ptPosition;
    if (iw > w)
        painter.drawRoundedRect(QRectF(-offset.x() / iw * w, h - 13, w / iw * w, 10), 6, 6);
    if (ih > h)
        painter.drawRoundedRect(QRectF(w - 13, -offset.y() / ih * h, 10, h / ih * h), 6, 6);
}

void ImageViewer::resizeEvent(QResizeEvent* event)
{
    if (m_image.isNull())
        return;
    // A scale chosen by zooming survives a resize and only the position is bounded again;
    // otherwise the picture is fitted to the new size.
    if (m_bZoomed) {
        m_ptOrigin = QPointF();
        KeepInView();
    } else {
        m_dScale = FittingScale();
        m_dMinScale = std::min(m_dScale, 1.0);
        m_ptOrigin = m_ptPosition = QPointF();
    }
    UpdateCursor();
    QLabel::resizeEvent(event);
}

// The tracker gets the press, move and release of every button and moves the picture through
// changedDelta, connected in the constructor. m_bDragging only chooses between the open and the
// closed hand.
void ImageViewer::mousePressEvent(QMouseEvent* event)
{
    m_pTracker->mousePress(event);
    if (event->button() == Qt::LeftButton) {
        m_bDragging = true;
        UpdateCursor();
    }
}

void ImageViewer::mouseMoveEvent(QMouseEvent* event)
{
    m_pTracker->mouseMove(event);
}

void ImageViewer::mouseReleaseEvent(QMouseEvent* event)
{
    m_pTracker->mouseRelease(event);
    if (event->button() == Qt::LeftButton) {
        m_bDragging = false;
        UpdateCursor();
    }
}
