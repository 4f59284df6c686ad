/*
 * Paints a value within a range as a row of ticks, one per 6-pixel cell. The setters store their
 * field and ask for a repaint; paintEvent turns the value's share of the range into a number of
 * cells and has DrawTicks draw the covered run first, then the rest.
 */
#include "widgets/QMeter.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int kCell = 6;

} // namespace

QMeter::QMeter(QWidget* parent)
    : QWidget(parent)
{ }

QSize QMeter::minimumSizeHint() const
{
    return QSize(50, 10);
}

void QMeter::setColorBg(QColor color)
{
    m_colorBg = color;
    update();
}

void QMeter::setColorValue(QColor color)
{
    m_colorValue = color;
    update();
}

void QMeter::setColorHigh(QColor color)
{
    m_colorHigh = color;
    update();
}

void QMeter::setColorLow(QColor color)
{
    m_colorLow = color;
    update();
}

void QMeter::setValueDim(int dim)
{
    m_dwDim = dim;
    update();
}

void QMeter::setValue(double value)
{
    m_dValue = value > m_dMax ? m_dMax : value < m_dMin ? m_dMin : value;
    update();
}

void QMeter::setMinValue(double value)
{
    // With a range of 0 to 100, a minimum of 120 gives 100 to 120, so the bounds stay in order.
    if (value > m_dMax) {
        m_dMin = m_dMax;
        m_dMax = value;
    } else {
        m_dMin = value;
    }
    update();
}

void QMeter::setMaxValue(double value)
{
    if (value < m_dMin) {
        m_dMax = m_dMin;
        m_dMin = value;
    } else {
        m_dMax = value;
    }
    update();
}

// Vertical lines at x = 6k + 3 for k = first, first + 1, ... while k < last.
void QMeter::DrawTicks(QPainter& painter, const QColor& color, int first, double last) const
{
    painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (int k = first; k < last; ++k)
        painter.drawLine(kCell * k + 3, 0, kCell * k + 3, height());
}

void QMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor strip(0xf7, 0xf7, 0xf7);
    painter.setPen(strip);
    painter.setBrush(strip);
    painter.drawRect(0, 0, width(), height());
    // Counted in cells: 50 in 0 to 100 on 120 pixels covers 60 pixels, or 10 cells.
    double covered = qAbs(m_dValue - m_dMin) * width() / (m_dMax - m_dMin) / kCell;
    if (!std::isfinite(covered)) // an empty range shows nothing covered
        covered = 0;
    if (covered > 0)
        DrawTicks(painter, QColor(55, 215, 145), 0, covered);
    // At 10.5 cells the green run includes tick 10, and the grey run, starting at 10, paints over
    // it.
    const int full = int(covered);
    const int cells = width() / kCell;
    // The extra tick serves a partial cell at the right edge: a width of 125 has 20 whole cells
    // and still shows tick 20 at x = 123.
    if (cells >= full)
        DrawTicks(painter, QColor(0xdc, 0xdc, 0xdc), full, cells + 1);
}
