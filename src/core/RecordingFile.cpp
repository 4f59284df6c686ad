/*
 * Builds the path of a new recording from its start time and tries names until one is free in the
 * folder; it only picks the name and creates nothing.
 */
#include "core/RecordingFile.h"

#include <QFileInfo>

namespace {

const QString kExtension = QStringLiteral(".wav");

} // namespace

QString RecordingFile::NameFor(const QDateTime& start)
{
    return start.toString(QStringLiteral("yyyyMMddhhmmss")) + kExtension;
}

QString RecordingFile::PathFor(const QString& folder, const QDateTime& start)
{
    const QString first = folder + QLatin1Char('/') + NameFor(start);
    // Without the extension, so that each try adds its number to the bare name and not to the try
    // before.
    const QString stem = first.chopped(kExtension.size());
    QString path = first;
    for (int suffix = 1; QFileInfo::exists(path); ++suffix)
        path = stem + QLatin1Char('_') + QString::number(suffix) + kExtension;
    return path;
}
