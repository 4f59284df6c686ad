#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

class QPixmap;
template <typename T> class QFutureWatcher;

// Reads pictures off the GUI thread: each read runs on the readers' thread
// pool (a core left to the GUI thread) and its picture comes back on the
// reader's thread to the callback
// given with it. A result is dropped when the reader is gone, when a newer
// read under the same key was asked for, or when the file changed while it
// was read (its next report asks again).
class BackgroundImageReader : public QObject
{
    Q_OBJECT

public:
    // Reads the file at `path` no larger than `bound` pixels; a null image
    // when the file cannot be read.
    using Decode = std::function<QImage(const QString& path, QSize bound)>;
    using Done = std::function<void(const QImage& image)>;

    explicit BackgroundImageReader(QObject* parent = nullptr);
    ~BackgroundImageReader() override;

    // The decoding function run on the pool: PixmapPaint::ReadFitted unless
    // a test gives another.
    void SetDecode(Decode decode);
    void Read(const QString& key, const QString& path, QSize bound, Done done);
    // A widget's own picture: compiled-in pictures (and an empty path) are
    // ours and come at once; any other file may have come from a peer and
    // is read as Read does. The picture goes to `done`, null when the file
    // cannot be read, which is logged naming `owner`.
    using PixmapDone = std::function<void(const QPixmap& pixmap)>;
    void ReadPixmap(
        const QString& key, const QString& path, QSize bound, const char* owner, PixmapDone done);
    // Drops the result of the read under `key`, if one runs.
    void Cancel(const QString& key);

private:
    Decode m_fnDecode;
    QHash<QString, QFutureWatcher<QImage>*> m_hashReads;
};
