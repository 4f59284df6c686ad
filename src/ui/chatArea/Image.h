#pragma once

#include "ui/chatArea/ChatLineContent.h"
#include "widgets/BackgroundImageReader.h"

#include <QPixmap>
#include <QSize>

#include <functional>

// A chat picture at a fixed size: one being sent (its own file), or a
// received one (a placeholder until its thumbnail is downloaded). Pressing
// it opens the picture file with the desktop's viewer. A picture file is
// read off the GUI thread, no larger than the cell shows it; one that
// cannot be fetched or read, or declares more pixels than the picture
// budget allows, shows the failure picture.
class Image : public ChatLineContent
{
public:
    Image(const QSize& size, const QString& path);

    void applyWidth(qreal) override { }
    int type() const override { return KindImage; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QString slidePath() const { return m_strSlidePath; }
    // Where a received picture's thumbnail and full-size file are cached.
    void setThumbnailPath(const QString& path) { m_strThumbnailPath = path; }
    QString thumbnailPath() const { return m_strThumbnailPath; }
    void setNormalSizePath(const QString& path) { m_strNormalSizePath = path; }
    // A received picture's full-size file is fetched when it is first
    // opened: `fetch` asks for it, and it is opened once it has landed.
    void setNormalSizeFetch(std::function<void()> fetch) { m_fnFetchNormalSize = std::move(fetch); }
    // Its full-size file has landed, or cannot be fetched: opened, or not,
    // if the user asked for it.
    void normalSizeArrived();
    void normalSizeFailed();
    // A received picture opens its full-size file, an own one its own file.
    void setSelfSend(bool self) { m_bSelfSend = self; }
    // The thumbnail has arrived: shown in place of the placeholder once read.
    void showDownloadedPicture();
    // The thumbnail cannot be fetched.
    void showBrokenPicture();
    // The pixel size of the copy the cell holds (for checks).
    QSize pictureSize() const { return m_pixmap.size(); }
    // Whether the cell shows the failure picture.
    bool isBroken() const { return m_bBroken; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void ShowPicture(const QString& path);
    void Open(const QString& path) const;

    QString m_strSlidePath;
    QString m_strThumbnailPath;
    QString m_strNormalSizePath;
    QSize m_size;
    bool m_bSelfSend = true;
    bool m_bBroken = false;
    std::function<void()> m_fnFetchNormalSize;
    bool m_bOpenWhenFetched = false;
    QPixmap m_pixmap;
    // Its pending read goes with the cell.
    BackgroundImageReader m_reader;
};
