/*
 * Paints a thin rounded progress bar in place of the platform's. An endless animation takes the
 * delegate's offset from 0 to 1; paintEvent draws the track and then progressRect(), which follows
 * that offset in the running mode and the bar's value in any other. Colours come from the theme
 * until own ones are set.
 */
#include "widgets/QtMaterialProgress.h"

#include "widgets/QtMaterialProgressDelegate.h"
#include "widgets/QtMaterialStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {

constexpr int kTrackHeight = 6;
constexpr int kSweepMs = 1000;

} // namespace

QtMaterialProgress::QtMaterialProgress(QWidget* parent)
    : QProgressBar(parent)
    , m_delegate(new QtMaterialProgressDelegate(this))
{
    // Runs for the bar's whole life; in the value mode it only repaints.
    auto* animation = new QPropertyAnimation(m_delegate, "offset", this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kSweepMs);
    animation->setLoopCount(-1);
    animation->start();
}

void QtMaterialProgress::setMode(int mode)
{
    m_mode = mode;
    update();
}

void QtMaterialProgress::setProgressColor(const QColor& color)
{
    m_progressColor = color;
    m_themeColorsUsed = false;
    update();
}

QColor QtMaterialProgress::progressColor() const
{
    return resolved(m_progressColor, "primary1");
}

void QtMaterialProgress::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    m_themeColorsUsed = false;
    update();
}

QColor QtMaterialProgress::backgroundColor() const
{
    return resolved(m_backgroundColor, "border");
}

void QtMaterialProgress::setThemeColorsUsed(bool value)
{
    if (m_themeColorsUsed == value)
        return;
    m_themeColorsUsed = value;
    update();
}

QColor QtMaterialProgress::resolved(const QColor& own, const char* themeKey) const
{
    // A colour that was never set is invalid and still comes from the theme, so after
    // setProgressColor() alone the track keeps the theme's "border".
    if (m_themeColorsUsed || !own.isValid())
        return QtMaterialStyle::instance().themeColor(QLatin1String(themeKey));
    return own;
}

QColor QtMaterialProgress::trackColor() const
{
    // A disabled bar takes the theme's colour even when it has a background colour of its own.
    if (isEnabled())
        return backgroundColor();
    return QtMaterialStyle::instance().themeColor(QStringLiteral("disabled"));
}

// The part of the widget that the segment or the fill covers; the track's
// clip cuts it to the track.
QRect QtMaterialProgress::progressRect() const
{
    const int w = width();
    // The segment is as wide as the bar: at width 200 its left edge goes from -200 through 0 at
    // half time to 200. It is out of sight at both ends, so the restart shows no jump.
    if (m_mode == RunningMode)
        return QRect(int(m_delegate->offset() * w * 2 - w), 0, w, height());
    // An empty range has no proportion to show.
    const double span = double(maximum()) - minimum();
    // A value of 30 in 0 to 120 fills 50 of 200 pixels. QProgressBar's value can lie below its
    // minimum, as after reset(), and the clamp below turns the negative fill into 0.
    const double fill = span > 0 ? (double(value()) - minimum()) * w / span : 0.0;
    return QRect(0, 0, int(qBound(0.0, fill, double(w))), height());
}

void QtMaterialProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QPainterPath track;
    track.addRoundedRect(QRectF(0, height() / 2 - kTrackHeight / 2, width(), kTrackHeight),
        kTrackHeight / 2, kTrackHeight / 2);
    // Set before any drawing, so the plain rectangles below get the track's rounded ends and its
    // height of 6.
    painter.setClipPath(track);

    painter.setBrush(trackColor());
    painter.drawRect(rect());
    if (!isEnabled())
        return;
    painter.setBrush(progressColor());
    painter.drawRect(progressRect());
}
