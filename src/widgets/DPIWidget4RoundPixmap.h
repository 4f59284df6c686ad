#pragma once

#include "widgets/BackgroundImageReader.h"

#include <QLabel>
#include <QPixmap>
#include <QString>

#include <memory>


// A label that paints an image file clipped to the ellipse inscribed in the
// widget, at the full resolution of the screen. Set the path, then call
// update() or show(): setting the path does not repaint.
class DPIWidget4RoundPixmap : public QLabel
{
public:
    explicit DPIWidget4RoundPixmap(QWidget* parent = nullptr);
    ~DPIWidget4RoundPixmap() override;

    // An empty path or an unreadable file paints nothing. A file is read
    // off the GUI thread, no larger than the widget, and shows once read.
    void setImagePath(const QString& path);
    QString imagePath() const { return m_imagePath; }
    // True once the picture of the path has been read.
    bool hasImage() const { return !m_pixmap->isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_imagePath;
    std::unique_ptr<QPixmap> m_pixmap;
    BackgroundImageReader m_reader;
};
