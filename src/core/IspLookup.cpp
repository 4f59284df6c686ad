#include "core/IspLookup.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace IspLookup {

namespace {

bool takeString(const QJsonObject& data, const char* key, const char* logLabel, QString* value)
{
    const QJsonValue field = data.value(QLatin1String(key));
    if (!field.isString())
        return false;
    *value = field.toString();
    qDebug() << logLabel << *value;
    return true;
}

} // namespace

Result ParseReply(const QByteArray& reply)
{
    Result result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qDebug() << "DataManager::GetUserISPInfo error:" << parseError.errorString();
        return result;
    }
    if (!document.isObject()) {
        qDebug() << "error, shoud json object";
        return result;
    }
    const QJsonObject object = document.object();
    const QJsonValue codeValue = object.value(QStringLiteral("code"));
    const int code = codeValue.isDouble() ? codeValue.toInt() : 8888;
    if (code != 0) {
        qDebug() << "GetUserISPInfo error,code:" << code;
        return result;
    }
    result.ok = true;
    const QJsonValue data = object.value(QStringLiteral("data"));
    if (!data.isObject())
        return result;
    const QJsonObject fields = data.toObject();
    result.hasCity = takeString(fields, "city", "_city : ", &result.city);
    result.hasIsp = takeString(fields, "isp", "_isp : ", &result.isp);
    result.hasIp = takeString(fields, "ip", "_ip : ", &result.ip);
    qDebug() << "GetUserISPInfo:" << result.city + result.isp + QLatin1Char(' ') + result.ip;
    return result;
}

QString LookupUrl(const QString& baseUrl)
{
    return baseUrl + QStringLiteral("/service/getIpInfo.php?ip=myip");
}

} // namespace IspLookup
