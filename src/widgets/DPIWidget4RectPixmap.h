#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

#include <memory>

class QImage;
class QPainter;
class QPixmap;

// A label that paints an image file stretched over the whole widget with
// smooth scaling, at the full resolution of the screen. Set the path, then
// call update() or show(): setting the path does not repaint.
class DPIWidget4RectPixmap : public QLabel
{
    Q_OBJECT

    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)

public:
    explicit DPIWidget4RectPixmap(QWidget* parent = nullptr);
    ~DPIWidget4RectPixmap() override;

    // Loads the file at once. An empty path paints nothing at all; a file
    // that cannot be read yet is tried again at every paint, and meanwhile
    // the widget paints as a plain label (so a movie set on it shows).
    void setImagePath(const QString& path);
    QString imagePath() const { return m_imagePath; }
    // Shows a picture already read from `path` (no larger than
    // decodeBound()), so the file is not read here again.
    void setImage(const QString& path, const QImage& image);

    // True once the image has been read.
    bool hasImage() const;
    // The size of the copy read, in pixels; empty before.
    QSize imageSize() const;

    // Pictures are read no larger than this many logical pixels (keeping
    // their shape), at the screen's density: a small view of a big picture
    // keeps a small copy. Empty (the default) reads them at their own size.
    // Takes effect at the next setImagePath.
    void setDecodeSize(QSize size) { m_decodeSize = size; }
    // The decode size in this screen's pixels: what a reader elsewhere
    // should read the picture at.
    QSize decodeBound() const;

    // When set, the style (and so a style sheet's background and border)
    // is drawn over the image.
    bool m_drawStylePrimitive = false;
    // When set, the image keeps its shape: it is fitted into the widget and
    // centred, instead of stretched over it.
    bool m_keepAspect = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class LoadFailure
    {
        Logged,
        Quiet,
    };
    void Load(LoadFailure failure);
    void DrawFitted(QPainter& painter) const;

    std::unique_ptr<QPixmap> m_pixmap;
    QString m_imagePath;
    QSize m_decodeSize;
};
