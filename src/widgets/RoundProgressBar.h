#pragma once

#include <QColor>
#include <QPair>
#include <QString>
#include <QVector>
#include <QWidget>

// A circle or ring whose filled part grows clockwise from the start angle
// as the value rises, with a label in the middle. Passive: it keeps the last
// values given and paints them in full at every paint event.
class RoundProgressBar : public QWidget
{
    Q_OBJECT

public:
    enum BarShape
    {
        ShapeRing,
        ShapeSector,
        ShapeArc
    };
    using ColorStops = QVector<QPair<double, QColor>>;

    explicit RoundProgressBar(QWidget* parent = nullptr);

    double minimum() const { return m_dMinimum; }
    double maximum() const { return m_dMaximum; }
    double value() const { return m_dValue; }
    int shape() const { return m_dwShape; }

    void setStartAngle(double angle);
    void setShape(int shape);
    void setOutlineWidth(double width);
    void setProgressWidth(double width);
    void setColorStops(const ColorStops& stops);
    void setLabelFormat(const QString& format);
    void clearLabelFormat();
    void setDecimalPlaces(int count);

    // The clockwise span of the filled part, in degrees, for `value`: the
    // value's share of the range; none when the range is empty.
    double ArcDegrees(double value) const;
    // The label for `value`, the template's placeholders filled in.
    virtual QString labelText(double value) const;

    QSize minimumSizeHint() const override { return QSize(32, 32); }
    int heightForWidth(int width) const override { return width; }
    bool hasHeightForWidth() const override { return true; }

public slots:
    void setRange(double minimum, double maximum);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setValue(double value);
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

    virtual void fillBackground(QPainter& painter, const QRectF& rect);
    virtual void drawTrack(QPainter& painter, const QRectF& base);
    virtual void drawProgress(
        QPainter& painter, const QRectF& base, double value, double arcDegrees);
    virtual void computeInnerRect(
        const QRectF& base, double outerSize, QRectF& inner, double& innerSize);
    virtual void fillInner(QPainter& painter, const QRectF& inner);
    virtual void drawLabel(QPainter& painter, const QRectF& inner, double innerSize, double value);
    virtual void labelFormatChanged();

private:
    void ApplyRange(double minimum, double maximum);
    void RebuildGradient();
    double Share(double value) const;

    double m_dMinimum = 0;
    double m_dMaximum = 100;
    double m_dValue = 0;
    double m_dStartAngle = 90;
    int m_dwShape = ShapeRing;
    double m_dOutlineWidth = 1;
    double m_dProgressWidth = 1;
    ColorStops m_vColorStops;
    bool m_bGradientDirty = false;
    QString m_strFormat = QStringLiteral("%p%");
    int m_dwDecimals = 1;
    int m_dwFormatFlags = 2; // 1 "%v", 2 "%p", 4 "%m"
};
