#pragma once

#include <QLabel>
#include <QString>

#include <memory>

class QPixmap;

// A label that paints an image file clipped to the ellipse inscribed in the
// widget, at the full resolution of the screen. Set the path, then call
// update() or show(): setting the path does not repaint.
class DPIWidget4RoundPixmap : public QLabel
{
public:
    explicit DPIWidget4RoundPixmap(QWidget* parent = nullptr);
    ~DPIWidget4RoundPixmap() override;

    // An empty path or an unreadable file paints nothing.
    void setImagePath(const QString& path);
    QString imagePath() const { return m_imagePath; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_imagePath;
    std::unique_ptr<QPixmap> m_pixmap;
};
