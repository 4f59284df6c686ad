#pragma once

#include <QWidget>

// A horizontal level meter: a row of segments lit from the left in
// proportion to the value between the minimum (0) and the maximum (100).
class QMeter : public QWidget
{
    Q_OBJECT

public:
    explicit QMeter(QWidget* parent = nullptr);

    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }
    double value() const { return m_value; }
    void setRange(double minValue, double maxValue);

public slots:
    // Clamped to the range; repaints.
    void setValue(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_minValue = 0.0;
    double m_maxValue = 100.0;
    double m_value = 0.0;
};
