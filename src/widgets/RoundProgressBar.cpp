/*
 * Keeps a range, a value and a look, and paints them through a chain of virtual steps that a
 * subclass can replace one by one. Setters only store state and request a repaint. paintEvent()
 * then draws background, track, progress, inner disc and label in that order, each over the one
 * before, on a square image that it copies to the widget. The conical gradient is rebuilt lazily,
 * at the first paint after something marked it dirty, and reaches the drawing through the
 * Highlight brush of the widget's palette.
 */
#include "widgets/RoundProgressBar.h"

#include <QConicalGradient>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

enum FormatFlag
{
    FormatValue = 1,
    FormatPercent = 2,
    FormatMaximum = 4
};

QPen SolidPen(const QColor& color, double width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

RoundProgressBar::RoundProgressBar(QWidget* parent)
    : QWidget(parent)
{ }

// Common end of the three range setters. It orders the bounds and pulls the value inside them, so
// minimum <= value <= maximum holds afterwards. A new minimum of 150 on a range of 0 to 100
// therefore gives 100 to 150, and a value of 40 becomes 100.
void RoundProgressBar::ApplyRange(double minimum, double maximum)
{
    m_dMinimum = std::min(minimum, maximum);
    m_dMaximum = std::max(minimum, maximum);
    m_dValue = std::clamp(m_dValue, m_dMinimum, m_dMaximum);
    if (!m_vColorStops.isEmpty())
        m_bGradientDirty = true;
    update();
}

void RoundProgressBar::setRange(double minimum, double maximum)
{
    ApplyRange(minimum, maximum);
}

void RoundProgressBar::setMinimum(double minimum)
{
    ApplyRange(minimum, m_dMaximum);
}

void RoundProgressBar::setMaximum(double maximum)
{
    ApplyRange(m_dMinimum, maximum);
}

void RoundProgressBar::setValue(double value)
{
    if (value == m_dValue)
        return;
    // Values outside the range stop at its nearer end: with 0 to 100, 130 is kept as 100.
    m_dValue = value < m_dMinimum ? m_dMinimum : std::min(value, m_dMaximum);
    update();
}

void RoundProgressBar::setValue(int value)
{
    setValue(double(value));
}

void RoundProgressBar::setStartAngle(double angle)
{
    if (angle == m_dStartAngle)
        return;
    m_dStartAngle = angle;
    if (!m_vColorStops.isEmpty())
        m_bGradientDirty = true;
    update();
}

void RoundProgressBar::setShape(int shape)
{
    if (shape == m_dwShape)
        return;
    m_dwShape = shape;
    update();
}

void RoundProgressBar::setOutlineWidth(double width)
{
    if (width == m_dOutlineWidth)
        return;
    m_dOutlineWidth = width;
    update();
}

void RoundProgressBar::setProgressWidth(double width)
{
    if (width == m_dProgressWidth)
        return;
    m_dProgressWidth = width;
    update();
}

void RoundProgressBar::setColorStops(const ColorStops& stops)
{
    if (stops == m_vColorStops)
        return;
    m_vColorStops = stops;
    m_bGradientDirty = true;
    update();
}

void RoundProgressBar::setLabelFormat(const QString& format)
{
    if (format == m_strFormat)
        return;
    m_strFormat = format;
    labelFormatChanged();
}

void RoundProgressBar::clearLabelFormat()
{
    m_strFormat.clear();
    labelFormatChanged();
}

void RoundProgressBar::setDecimalPlaces(int count)
{
    // A negative count is ignored and the former precision stays.
    if (count < 0 || count == m_dwDecimals)
        return;
    m_dwDecimals = count;
    labelFormatChanged();
}

// Notes which placeholders the template holds, so that labelText() replaces only those. It has to
// run after every change of m_strFormat, or a new placeholder would be shown unreplaced.
void RoundProgressBar::labelFormatChanged()
{
    m_dwFormatFlags = 0;
    if (m_strFormat.contains(QLatin1String("%v")))
        m_dwFormatFlags |= FormatValue;
    if (m_strFormat.contains(QLatin1String("%p")))
        m_dwFormatFlags |= FormatPercent;
    if (m_strFormat.contains(QLatin1String("%m")))
        m_dwFormatFlags |= FormatMaximum;
    update();
}

// An empty range has no share to show: it reads as nothing done rather
// than as a division by zero.
double RoundProgressBar::Share(double value) const
{
    const double range = m_dMaximum - m_dMinimum;
    return range > 0 ? (value - m_dMinimum) / range : 0.0;
}

double RoundProgressBar::ArcDegrees(double value) const
{
    // With a range of 0 to 200, the value 50 has a share of 0.25 and spans 90 degrees.
    return 360.0 * Share(value);
}

QString RoundProgressBar::labelText(double value) const
{
    QString text = m_strFormat;
    const auto number = [this](double n) { return QString::number(n, 'f', m_dwDecimals); };
    if (m_dwFormatFlags & FormatValue)
        text.replace(QLatin1String("%v"), number(value));
    // The number carries no percent sign of its own; the default template "%p%" supplies it, so a
    // quarter reads "25.0%" with one decimal place.
    if (m_dwFormatFlags & FormatPercent)
        text.replace(QLatin1String("%p"), number(Share(value) * 100.0));
    if (m_dwFormatFlags & FormatMaximum)
        text.replace(QLatin1String("%m"), number(m_dMaximum - m_dMinimum + 1));
    return text;
}

void RoundProgressBar::paintEvent(QPaintEvent*)
{
    // The drawing is a square on the shorter side, set at the widget's top left. A widget of 120 x
    // 80 gives an 80 x 80 image and a base from 1 to 79, the free pixel leaving room for a thin
    // outline.
    const int pixels = std::min(width(), height());
    const double side = pixels;
    const QRectF base(1, 1, side - 2, side - 2);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Must come before drawProgress(), which takes the Highlight brush from the palette that
        // this call changes.
        if (m_bGradientDirty)
            RebuildGradient();
        fillBackground(painter, image.rect());
        drawTrack(painter, base);
        drawProgress(painter, base, m_dValue, ArcDegrees(m_dValue));
        QRectF inner;
        double innerSize = 0;
        computeInnerRect(base, side, inner, innerSize);
        fillInner(painter, inner);
        drawLabel(painter, inner, innerSize, m_dValue);
    }
    // The image's painter has ended with the block above, so the image is complete before it is
    // drawn on the widget.
    QPainter painter(this);
    painter.fillRect(base, palette().window());
    painter.drawImage(0, 0, image);
}

void RoundProgressBar::fillBackground(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, palette().window());
}

void RoundProgressBar::drawTrack(QPainter& painter, const QRectF& base)
{
    switch (m_dwShape) {
    case ShapeRing:
    case ShapeSector:
        painter.setPen(
            SolidPen(palette().color(m_dwShape == ShapeRing ? QPalette::Shadow : QPalette::Base),
                m_dOutlineWidth));
        painter.setBrush(palette().base());
        painter.drawEllipse(base);
        break;
    case ShapeArc: {
        // A pen is centred on its path. Moving the path in by half the width keeps the stroke
        // inside the base: a width of 10 needs an inset of 5.
        const double inset = m_dOutlineWidth / 2;
        painter.setPen(SolidPen(QColor(QStringLiteral("#ffd0d1")), m_dOutlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(base.adjusted(inset, inset, -inset, -inset));
        break;
    }
    default:
        break;
    }
}

void RoundProgressBar::drawProgress(
    QPainter& painter, const QRectF& base, double value, double arcDegrees)
{
    // At the minimum nothing may be drawn: a sector of no span would still be stroked as a line
    // from the centre to the rim.
    if (value == m_dMinimum)
        return;
    if (m_dwShape == ShapeArc) {
        // The inset follows the outline width, not the progress width, so that the arc runs along
        // the middle of the track even when the two widths differ.
        const double inset = m_dOutlineWidth / 2;
        painter.setPen(SolidPen(QColor(QStringLiteral("#ff6267")), m_dProgressWidth));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. The start
        // angle of 90 is twelve o'clock, and a quarter done gives 1440 and -1440, an arc that ends
        // at three o'clock.
        painter.drawArc(base.adjusted(inset, inset, -inset, -inset), int(m_dStartAngle * 16),
            int(-arcDegrees * 16));
        return;
    }
    // The other shapes get a pie slice: centre, arc along the rim, and back to the centre. For a
    // ring, fillInner() then covers its middle.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(base.center());
    path.arcTo(base, m_dStartAngle, -arcDegrees);
    path.lineTo(base.center());
    painter.setBrush(palette().highlight());
    painter.setPen(SolidPen(palette().color(QPalette::Shadow), m_dProgressWidth));
    painter.drawPath(path);
}

void RoundProgressBar::computeInnerRect(
    const QRectF&, double outerSize, QRectF& inner, double& innerSize)
{
    // The arc leaves the whole square to the label; the others use three quarters of it. A side of
    // 80 gives an inner size of 60 at an offset of 10.
    innerSize = m_dwShape == ShapeArc ? outerSize : 0.75 * outerSize;
    const double offset = (outerSize - innerSize) / 2;
    inner = QRectF(offset, offset, innerSize, innerSize);
}

void RoundProgressBar::fillInner(QPainter& painter, const QRectF& inner)
{
    if (m_dwShape != ShapeRing)
        return;
    // No pen is set here, so the disc is outlined with the one left by the step before.
    painter.setBrush(palette().alternateBase());
    painter.drawEllipse(inner);
}

void RoundProgressBar::drawLabel(QPainter& painter, const QRectF& inner, double, double value)
{
    if (m_strFormat.isEmpty())
        return;
    // A painter on an image does not take over the widget's font, so it is set by hand.
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(inner, Qt::AlignCenter, labelText(value));
}

void RoundProgressBar::RebuildGradient()
{
    // Cleared first, so that a repaint caused by the palette change below does not build the
    // gradient again.
    m_bGradientDirty = false;
    QConicalGradient gradient(0.5, 0.5, m_dStartAngle);
    // In this mode the coordinates run from 0 to 1 across the paint device, so 0.5, 0.5 is its
    // centre at any size.
    gradient.setCoordinateMode(QGradient::StretchToDeviceMode);
    // Conical gradients run counterclockwise while the bar fills clockwise, so the stops are
    // mirrored: a stop at 0.25 goes to 0.75, which lies 90 degrees clockwise from the start.
    for (const auto& stop : m_vColorStops)
        gradient.setColorAt(1.0 - stop.first, stop.second);
    QPalette colours = palette();
    colours.setBrush(QPalette::Highlight, QBrush(gradient));
    setPalette(colours);
}
