#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPointF>

class QMovie;
class VelocityTracker;

// The courseware page under the whiteboard. Zoom is bounded so a page is
// never blown up past its own pixels by more than double, nor shrunk below
// the fit. Strokes are drawn on a separate surface, so every move or zoom
// is announced (ShiftPosNotify) for the strokes to stay on the page.
class ImageViewer : public QLabel
{
    Q_OBJECT

public:
    explicit ImageViewer(QWidget* parent = nullptr);

    void loadImage(const QImage& image, const QString& text);
    void setTransformedImage(const QImage& image);
    void refit();
    bool isScrollable() const;

    double Scale() const { return m_dScale; }
    double MinimumScale() const { return m_dMinScale; }
    QPointF Position() const { return m_ptPosition; }
    VelocityTracker* Tracker() const { return m_pTracker; }

    // Used by setTransformedImage.
    int m_dwRotation = 0;
    bool m_bMirrorHorizontal = false;
    bool m_bMirrorVertical = false;

public slots:
    void changeScaleMode(int mode);
    void changeAlignMode(int mode);
    void changeAntialiasMode(int mode);
    void changeBgColor(const QColor& color);
    void scrollContent(int dx, int dy);
    void scrollContent(const QPoint& delta);
    // `scale` is the new scale, kept between the minimum scale and 2.
    void zoomIn(double scale);
    // The same, keeping the image point under `point` in place.
    void zoomIn(double scale, const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double FittingScale() const;
    void KeepInView();
    void UpdateCursor();
    void NotifyShift() const;
    QSize PageViewSize() const;
    void DrawScrollIndicators(QPainter& painter) const;

    QImage m_image;
    QMovie* m_pLoadingMovie = nullptr;
    QString m_strText;
    int m_dwScaleMode = 1;
    int m_dwAlignMode = 4;
    int m_dwAntialiasMode = 0;
    // No background is filled until a colour is given.
    QColor m_bgColor;
    QPointF m_ptOrigin;
    double m_dScale = 1.0;
    double m_dMinScale = 1.0;
    QPointF m_ptPosition;
    bool m_bZoomed = false;
    bool m_bDragging = false;
    VelocityTracker* m_pTracker;
};
