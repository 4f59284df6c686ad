#include "widgets/BackgroundImageReader.h"

#include "widgets/PixmapPaint.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPixmap>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// What tells a file written again under the same path from the one read.
struct FileStamp
{
    QDateTime modified;
    qint64 size = -1;

    static FileStamp Of(const QString& path)
    {
        const QFileInfo file(path);
        return { file.lastModified(), file.exists() ? file.size() : -1 };
    }
    bool operator==(const FileStamp& other) const
    {
        return modified == other.modified && size == other.size;
    }
};

// The readers' own pool, a thread short of the machine's cores: the pages
// of a lesson arrive together, and decoding them on every core would leave
// the GUI thread, which shows each picture as it comes, waiting for one.
struct ReadPool : QThreadPool
{
    ReadPool() { setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); }
};
Q_GLOBAL_STATIC(ReadPool, g_readPool)

} // namespace

BackgroundImageReader::BackgroundImageReader(QObject* parent)
    : QObject(parent)
    , m_fnDecode(&PixmapPaint::ReadFitted)
{ }

// The watchers go with the reader: the pool finishes their reads, and
// nobody takes the results.
BackgroundImageReader::~BackgroundImageReader() = default;

void BackgroundImageReader::SetDecode(Decode decode)
{
    m_fnDecode = std::move(decode);
}

void BackgroundImageReader::Cancel(const QString& key)
{
    delete m_hashReads.take(key);
}

void BackgroundImageReader::Read(const QString& key, const QString& path, QSize bound, Done done)
{
    Cancel(key);
    auto* watcher = new QFutureWatcher<QImage>(this);
    m_hashReads.insert(key, watcher);
    const FileStamp before = FileStamp::Of(path);
    connect(watcher, &QFutureWatcherBase::finished, this, [=] {
        m_hashReads.remove(key);
        watcher->deleteLater();
        if (!(FileStamp::Of(path) == before)) {
            qDebug() << "BackgroundImageReader: file changed while read, result dropped:" << path;
            return;
        }
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(g_readPool(), m_fnDecode, path, bound));
}

void BackgroundImageReader::ReadPixmap(
    const QString& key, const QString& path, QSize bound, const char* owner, PixmapDone done)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char(':'))) {
        Cancel(key);
        done(*PixmapPaint::Load(path, owner));
        return;
    }
    Read(key, path, bound, [path, owner, done](const QImage& image) {
        if (image.isNull())
            qWarning() << "[ERROR]" << owner << "cannot load the image" << path;
        done(QPixmap::fromImage(image));
    });
}
