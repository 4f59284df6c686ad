#pragma once

#include <QColor>
#include <QWidget>

// The small horizontal level meter of the microphone: a light strip with a
// thick tick every 6 pixels, green up to the value and grey beyond. Its
// owners only set the value; the colour properties and the dim value are
// kept for style sheets but the painting uses its own fixed colours.
class QMeter : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor colorBg READ colorBg WRITE setColorBg)
    Q_PROPERTY(QColor colorValue READ colorValue WRITE setColorValue)
    Q_PROPERTY(QColor colorLow READ colorLow WRITE setColorLow)
    Q_PROPERTY(QColor colorHigh READ colorHigh WRITE setColorHigh)
    Q_PROPERTY(double leftValue READ value WRITE setValue)
    Q_PROPERTY(double min READ minValue WRITE setMinValue)
    Q_PROPERTY(double max READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int dimValue READ valueDim WRITE setValueDim)

public:
    explicit QMeter(QWidget* parent = nullptr);

    QColor colorBg() const { return m_colorBg; }
    QColor colorValue() const { return m_colorValue; }
    QColor colorLow() const { return m_colorLow; }
    QColor colorHigh() const { return m_colorHigh; }
    double value() const { return m_dValue; }
    double minValue() const { return m_dMin; }
    double maxValue() const { return m_dMax; }
    int valueDim() const { return m_dwDim; }

    QSize minimumSizeHint() const override;

signals:
    void valueLChanged(double value);
    void valueRChanged(double value);

public slots:
    void setColorBg(QColor color);
    void setColorValue(QColor color);
    void setColorHigh(QColor color);
    void setColorLow(QColor color);
    void setValueDim(int dim);
    // Clamped into [min, max].
    void setValue(double value);
    // A bound past the other one swaps them; the value is not clamped again.
    void setMinValue(double value);
    void setMaxValue(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawTicks(QPainter& painter, const QColor& color, int first, double last) const;

    QColor m_colorBg { 60, 60, 60 };
    QColor m_colorValue { Qt::white };
    QColor m_colorLow { Qt::red };
    QColor m_colorHigh { Qt::green };
    double m_dValue = 0.0;
    double m_dMin = 0.0;
    double m_dMax = 100.0;
    int m_dwDim = 9;
};
