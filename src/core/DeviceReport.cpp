/*
 * Builds the JSON describing one lesson entry: ToJson joins the fields its caller filled in with
 * values read from the running system and the build, grouped into four nested objects beside the
 * two ids.
 */
#include "core/DeviceReport.h"

#include "core/ClientVersion.h"
#include "core/Utilities.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSysInfo>

namespace {

// Used for the two addresses only; an empty supplier or location is sent as an empty string.
QString orUnknown(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("unknow") : value;
}

} // namespace

QByteArray DeviceReport::ToJson() const
{
    const QJsonObject device {
        { QStringLiteral("type"), QStringLiteral("pc") },
        { QStringLiteral("system"), QSysInfo::kernelType() },
        { QStringLiteral("version"), MachineTypeName() },
        { QStringLiteral("systemVersion"), OsVersionString() },
    };
    const QJsonObject hardware {
        { QStringLiteral("soundCount"), soundCount },
        { QStringLiteral("micCount"), micCount },
    };
    const QJsonObject network {
        { QStringLiteral("userIp"), orUnknown(userIp) },
        { QStringLiteral("serverIp"), orUnknown(serverIp) },
        { QStringLiteral("supplier"), supplier },
        { QStringLiteral("location"), location },
    };
    const QJsonObject software {
        { QStringLiteral("version"), SoftwareVersion() },
        { QStringLiteral("buildDate"), BuildDate().toString(QStringLiteral("yyyyMMdd")) },
    };
    // QJsonObject keeps its keys sorted, so the output order does not follow the order written
    // here. Both ids go out as strings, the device counts as numbers.
    const QJsonObject report {
        { QStringLiteral("userId"), userId },
        { QStringLiteral("roomId"), roomId },
        { QStringLiteral("device"), device },
        { QStringLiteral("hardware"), hardware },
        { QStringLiteral("network"), network },
        { QStringLiteral("software"), software },
    };
    return QJsonDocument(report).toJson(QJsonDocument::Compact);
}

QString DeviceReport::SoftwareVersion()
{
    return ClientVersionText();
}

// The English locale is needed because __DATE__ has English month names on every machine. "Mar  5"
// becomes "Mar 05", which "MMM dd" can parse. The day is that of this file's last compilation.
QDate DeviceReport::BuildDate()
{
    // __DATE__ is "Mmm dd yyyy" with a blank before a one-digit day.
    static const QDate date = QLocale(QLocale::English)
                                  .toDate(QString::fromLatin1(__DATE__).replace(
                                              QLatin1String("  "), QLatin1String(" 0")),
                                      QStringLiteral("MMM dd yyyy"));
    return date;
}
