/*
 * Draws an arc whose span in degrees is animated. The animation writes the delegate's progress,
 * whose setter asks for a repaint, and paintEvent reads the span back from there. Each time a run
 * finishes, nextStep() finds the angle reached in kCycle, retargets the same animation and starts
 * the group again.
 */
#include "widgets/QtMaterialCircularProgress.h"

#include "widgets/QtMaterialCircularProgressDelegate.h"

#include <QConicalGradient>
#include <QDebug>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace {

// The run that follows once reachedAngle is reached. Every nextEndAngle needs a row of its own:
// nextStep() changes nothing when it finds no match, and the last run would repeat.
struct CycleStep
{
    int reachedAngle;
    int nextEndAngle;
    int nextDurationMs;
};

// After the first sweep (1 to 180 degrees) the span keeps moving
// 180 -> 90 -> 270 -> 120 -> 180.
const CycleStep kCycle[] = {
    { 90, 270, 500 },
    { 180, 90, 250 },
    { 120, 180, 200 },
    { 270, 120, 480 },
};

} // namespace

QtMaterialCircularProgress::QtMaterialCircularProgress(QWidget* parent)
    : QWidget(parent)
    , m_group(new QParallelAnimationGroup(this))
    , m_delegate(new QtMaterialCircularProgressDelegate(this))
    , m_animation(new QPropertyAnimation(m_delegate, "progress", this))
{
    m_group->setLoopCount(-1);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animation->setStartValue(1);
    m_animation->setEndValue(180);
    m_animation->setDuration(500);
    connect(
        m_animation, &QPropertyAnimation::finished, this, &QtMaterialCircularProgress::nextStep);
    m_group->addAnimation(m_animation);
}

void QtMaterialCircularProgress::startAnimation()
{
    m_group->start();
}

void QtMaterialCircularProgress::stopAnimation()
{
    m_delegate->setProgress(0);
    m_group->stop();
}

void QtMaterialCircularProgress::setLineWidth(int width)
{
    if (width < 0) {
        qWarning() << "[ERROR]QtMaterialCircularProgress refused a negative line width" << width;
        width = 0;
    }
    m_lineWidth = width;
}

// The next step starts where the finished one ended, so the arc never
// jumps, whether or not the widget was painted meanwhile.
void QtMaterialCircularProgress::nextStep()
{
    // start() does nothing on a running animation, so the group has to be stopped before it can
    // begin the new run.
    m_group->stop();
    const int reached = m_animation->endValue().toInt();
    for (const CycleStep& step : kCycle) {
        // After the first sweep reached is 180, so the next run goes from 180 to 90 in 250 ms.
        if (step.reachedAngle == reached) {
            m_animation->setStartValue(reached);
            m_animation->setEndValue(step.nextEndAngle);
            m_animation->setDuration(step.nextDurationMs);
            break;
        }
    }
    m_group->start();
}

void QtMaterialCircularProgress::paintEvent(QPaintEvent*)
{
    m_loadingAngle = m_delegate->progress();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Pen width, inset and start offset in one: at 3 the arc starts at 1440 - 3 - 1 = 1436
    // sixteenths, or 89.75 degrees.
    const int lw = m_lineWidth;
    const QRect r(lw, lw, width() - 2 * lw, height() - 2 * lw);
    QConicalGradient gradient(QPointF(r.center()), 90);
    // The gradient starts at 12 o'clock, and equal colours at both ends leave no seam there.
    gradient.setColorAt(0.0, QColor(QStringLiteral("#ace4d2")));
    gradient.setColorAt(0.7, QColor(QStringLiteral("#4fc8a0")));
    gradient.setColorAt(1.0, QColor(QStringLiteral("#ace4d2")));

    // A line width of 0, the initial value, makes a cosmetic pen, which Qt draws one pixel wide.
    painter.setPen(QPen(QBrush(gradient), lw, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    // Angles in sixteenths of a degree: start just clockwise of 12 o'clock
    // and run clockwise.
    painter.drawArc(QRectF(r), 90 * 16 - lw - lw / 3, -16 * m_loadingAngle);
}
