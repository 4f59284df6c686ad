/*
 * Small helpers that describe the system, shorten text to a pixel width and make random
 * identifiers.
 */
#include "core/Utilities.h"

#include <QDebug>
#include <QFontMetrics>
#include <QFontMetricsF>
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
    // For example "linux PC x86_64". The architecture is that of the running machine, which can
    // differ from the one the program was built for.
    return QSysInfo::kernelType() + QStringLiteral(" PC ") + QSysInfo::currentCpuArchitecture();
}

QString ElideToWidth(const QFont& font, const QString& text, int width, qreal* shownWidth)
{
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(text);
    // The rounded width must stay below the limit: with `width` 100, an advance of 99.4 returns
    // here, while 99.5 rounds to 100 and goes on to elidedText().
    if (qRound(advance) < width) {
        if (shownWidth)
            *shownWidth = advance;
        return text;
    }
    const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    if (shownWidth)
        *shownWidth = metrics.horizontalAdvance(elided);
    return elided;
}

QString NewUuidString()
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    qDebug() << "uuid: " << uuid;
    return uuid;
}
