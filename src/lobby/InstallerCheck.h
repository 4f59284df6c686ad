#pragma once

#include <QByteArray>
#include <QString>

// The check of a downloaded installer against the size and SHA-256 that the
// update description file ("narvi-mac.properties") publishes beside it
// ("update.size", "update.sha256"). An installer that fails it is never
// opened.
namespace InstallerCheck {

struct Published
{
    qint64 size = -1;
    QByteArray sha256; // 32 bytes
    bool valid() const { return size >= 0 && sha256.size() == 32; }
};

// Where the version check keeps the description file it downloaded.
QString DescriptionFile();

// The published size and hash; invalid (with a log line) when either is
// missing or malformed.
Published ReadPublished(const QString& descriptionFile);

// Empty when the file at `path` has the published size and hash; otherwise
// what differs, for the log.
QString Mismatch(const QString& path, const Published& published);

} // namespace InstallerCheck
