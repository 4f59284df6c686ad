#pragma once

#include "widgets/BackgroundImageReader.h"

#include <QLabel>
#include <QPixmap>
#include <QString>

#include <memory>


// The participant avatar: an image clipped to the ellipse inscribed in the
// widget, with a darkened mode (the avatar blurred under a dark veil) for
// while the participant's camera is in use. Set the path, then call update()
// or show(): setting the path does not repaint.
class DPIWidget4RoundPixmapV2 : public QLabel
{
public:
    explicit DPIWidget4RoundPixmapV2(QWidget* parent = nullptr);
    ~DPIWidget4RoundPixmapV2() override;

    // Drops the darkened image once the new file is read (off the GUI
    // thread, no larger than the widget); while the mode is on, it is then
    // rebuilt from it.
    void setImagePath(const QString& path);
    QString imagePath() const { return m_imagePath; }
    // True once the picture of the path has been read.
    bool hasImage() const { return !m_pixmap->isNull(); }

    // Switching on builds the darkened image (once per path) and repaints.
    // Switching off keeps it for the next switch on and shows the plain
    // image at the next repaint.
    void setPixmapBlur(bool on);
    bool isPixmapBlur() const { return m_isPixmapBlur; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildBlurPixmap();

    bool m_isPixmapBlur = false;
    QString m_imagePath;
    std::unique_ptr<QPixmap> m_blurPixmap;
    std::unique_ptr<QPixmap> m_pixmap;
    BackgroundImageReader m_reader;
};
