#include "core/RecordingFile.h"

#include <QFileInfo>

namespace {

const QString kExtension = QStringLiteral(".aac");

} // namespace

QString RecordingFile::NameFor(const QDateTime& start)
{
    return start.toString(QStringLiteral("yyyyMMddhhmmss")) + kExtension;
}

QString RecordingFile::PathFor(const QString& folder, const QDateTime& start)
{
    const QString stem
        = folder + QLatin1Char('/') + start.toString(QStringLiteral("yyyyMMddhhmmss"));
    QString path = stem + kExtension;
    for (int suffix = 1; QFileInfo::exists(path); ++suffix)
        path = stem + QLatin1Char('_') + QString::number(suffix) + kExtension;
    return path;
}
