/*
 * Decides whether a downloaded installer matches what was published about it. ReadPublished turns
 * two text entries into a size and a hash, and Mismatch holds the file against them, with the
 * cheap size test before the hash. The answer is a reason text, and an empty one means a pass.
 */
#include "lobby/InstallerCheck.h"

#include "core/AppNativeProperty.h"
#include "core/IniFile.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace InstallerCheck {

QString DescriptionFile()
{
    return AppNativeProperty::GetDocumentsPath() + QStringLiteral("/NvClass/narvi-mac.properties");
}

Published ReadPublished(const QString& descriptionFile)
{
    const auto settings = OpenIniFile(descriptionFile);
    const QString sizeText = IniText(*settings, QStringLiteral("update.size")).trimmed();
    const QString hashText = IniText(*settings, QStringLiteral("update.sha256")).trimmed();
    Published published;
    bool number = false;
    const qint64 size = sizeText.toLongLong(&number, 10);
    // Empty text or trailing letters clear the flag, and a negative number is refused here, so
    // size stays at -1, which hasSize() takes as missing.
    if (number && size >= 0)
        published.size = size;
    // Converting back to hex exposes skipped characters: 64 characters with a "g" among them
    // cannot come back the same. Lowering the case lets an upper-case hash match.
    const QByteArray hash = QByteArray::fromHex(hashText.toLatin1());
    // fromHex skips what is not a hex digit: a valid hash is exactly 64 of them.
    if (hashText.size() == 64 && hash.toHex() == hashText.toLower().toLatin1())
        published.sha256 = hash;
    if (!published.valid())
        qDebug() << "InstallerCheck, update.size or update.sha256 not published in"
                 << descriptionFile << ", size:" << sizeText << ", sha256:" << hashText;
    return published;
}

namespace {

// Feeds the file through the hash from the open device, so it is not loaded whole. A file that
// cannot be read counts as a mismatch.
QString HashMismatch(const QString& path, const QByteArray& sha256)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read: ") + file.errorString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QStringLiteral("cannot read: ") + file.errorString();
    if (hash.result() != sha256)
        return QStringLiteral("sha256 %1, published %2")
            .arg(QString::fromLatin1(hash.result().toHex()), QString::fromLatin1(sha256.toHex()));
    return QString();
}

} // namespace

QString Mismatch(const QString& path, const Published& published, const Transfer& transfer)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("cannot read: no file");
    const qint64 size = info.size();
    if (published.hasSize() && size != published.size)
        return QStringLiteral("size %1, published %2").arg(size).arg(published.size);
    // With a hash the transfer is not looked at, so the default Transfer is enough.
    if (published.hasHash())
        return HashMismatch(path, published.sha256);
    // Nothing published proves the bytes: only a whole https transfer does.
    if (!transfer.secure)
        return QStringLiteral("no sha256 published, and not fetched over https");
    // The size was compared above, so over https it takes the place of the announced length.
    if (published.hasSize())
        return QString();
    if (transfer.announcedLength < 0)
        return QStringLiteral("no sha256 or size published, and no length announced");
    if (size != transfer.announcedLength)
        return QStringLiteral("size %1, announced %2").arg(size).arg(transfer.announcedLength);
    return QString();
}

} // namespace InstallerCheck
