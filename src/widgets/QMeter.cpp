#include "widgets/QMeter.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kSegments = 10;
constexpr int kGap = 2;
const QColor kLit(0x52, 0xc0, 0x50);
const QColor kUnlit(0xdd, 0xdf, 0xe2);

} // namespace

QMeter::QMeter(QWidget* parent)
    : QWidget(parent)
{ }

void QMeter::setRange(double minValue, double maxValue)
{
    m_minValue = minValue;
    m_maxValue = std::max(minValue, maxValue);
    setValue(m_value);
}

void QMeter::setValue(double value)
{
    m_value = std::clamp(value, m_minValue, m_maxValue);
    update();
}

void QMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double span = m_maxValue - m_minValue;
    const int lit = span > 0 ? int((m_value - m_minValue) / span * kSegments + 0.5) : 0;
    const int segment = std::max(1, (width() - (kSegments - 1) * kGap) / kSegments);
    for (int i = 0; i < kSegments; ++i)
        painter.fillRect(i * (segment + kGap), 0, segment, height(), i < lit ? kLit : kUnlit);
}
