#pragma once

#include <QDateTime>
#include <QString>

// Where a lesson recording goes: the folder, "/", the start time as
// "yyyyMMddhhmmss" and ".wav", the suffix of what the file holds. A name
// already taken in the folder gets "_1", "_2", ... before the extension, so
// a second recording started in the same second never overwrites the
// first.
struct RecordingFile
{
    static QString NameFor(const QDateTime& start);
    static QString PathFor(const QString& folder, const QDateTime& start);
};
