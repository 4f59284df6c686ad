#include "core/Utilities.h"

#include <QDebug>
#include <QFontMetrics>
#include <QSysInfo>
#include <QUuid>

QString OsVersionString()
{
    const QString version = QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion();
    qDebug() << "os version:" << version;
    return version;
}

QString MachineTypeName()
{
    return QSysInfo::kernelType() + QStringLiteral(" PC ") + QSysInfo::currentCpuArchitecture();
}

QString ElideToWidth(const QFont& font, const QString& text, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) >= width)
        return metrics.elidedText(text, Qt::ElideRight, width);
    return text;
}

QString NewUuidString()
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    qDebug() << "uuid: " << uuid;
    return uuid;
}
