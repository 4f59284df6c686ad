#pragma once

#include <QByteArray>
#include <QString>

// The check of a downloaded installer before it is opened. The update
// description file ("narvi-mac.properties") may publish its size and
// SHA-256 ("update.size", "update.sha256"); what is published is checked.
// Without a published SHA-256 only the transfer vouches for the bytes: it
// must have come over https (a verified certificate; the network layer
// refuses any other) with the whole announced length. An installer that
// fails the check is never opened.
namespace InstallerCheck {

struct Published
{
    qint64 size = -1;
    QByteArray sha256; // 32 bytes
    bool hasSize() const { return size >= 0; }
    bool hasHash() const { return sha256.size() == 32; }
    bool valid() const { return hasSize() && hasHash(); }
};

// How the installer arrived.
struct Transfer
{
    bool secure = false; // over https, after every redirect
    qint64 announcedLength = -1; // the final answer's Content-Length; -1: none
};

// Where the version check keeps the description file it downloaded.
QString DescriptionFile();

// The published size and hash; each is missing (with a log line) when it is
// not published or malformed.
Published ReadPublished(const QString& descriptionFile);

// Empty when the file at `path` passes the check; otherwise why not, for
// the log.
QString Mismatch(
    const QString& path, const Published& published, const Transfer& transfer = Transfer());

} // namespace InstallerCheck
