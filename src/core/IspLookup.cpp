/*
 * Asks a web service for the user's public address, city and operator and copies the answer into
 * the settings. LookUp sends the request and hands the body to ParseReply, which works on the
 * bytes alone. It then stores just the fields whose has-flag is set, so a field the reply lacks
 * keeps its earlier value.
 */
#include "core/IspLookup.h"

#include "core/AppNativeProperty.h"
#include "core/HttpClient.h"
#include "core/LogRedaction.h"
#include "core/ServiceHosts.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QThread>

namespace IspLookup {

namespace {

// Leaves `value` untouched when the key is missing or holds something other than a string; an
// empty string counts as present.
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
    // A missing code, or one sent as the string "0", becomes 8888 and so counts as a failure.
    const int code = codeValue.isDouble() ? codeValue.toInt() : 8888;
    if (code != 0) {
        qDebug() << "GetUserISPInfo error,code:" << code;
        return result;
    }
    // From here the reply is a success, even when no data object follows and the has-flags stay
    // false.
    result.ok = true;
    const QJsonValue data = object.value(QStringLiteral("data"));
    if (!data.isObject())
        return result;
    const QJsonObject fields = data.toObject();
    result.hasCity = takeString(fields, "city", "_city : ", &result.city);
    result.hasIsp = takeString(fields, "isp", "_isp : ", &result.isp);
    result.hasIp = takeString(fields, "ip", "_ip : ", &result.ip);
    // A missing field adds nothing, but the blank is written regardless: without an ip the text
    // ends in a blank.
    result.summary = result.city + result.isp + QLatin1Char(' ') + result.ip;
    qDebug() << "GetUserISPInfo:" << result.summary;
    return result;
}

QString LookupUrl(const QString& baseUrl)
{
    return baseUrl + QStringLiteral("/service/getIpInfo.php?ip=myip");
}

QString LookUp(AppNativeProperty& settings)
{
    qDebug() << "into OnGetUserISPInfo, thread:" << QThread::currentThreadId();
    HttpClient client;
    client.m_dwResultMode = HttpClient::ResultInReply;
    client.Request(QUrl(LookupUrl(ServiceHosts::IpLookupUrl())), HttpClient::KindGet, nullptr);
    QNetworkReply* reply = client.Reply();
    if (!reply)
        return QString();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "GetUserISPInfo netrequest error:" << ReplyErrorText(reply);
        return QString();
    }
    const Result result = ParseReply(reply->readAll());
    if (result.hasCity)
        settings.m_strLocation = result.city;
    if (result.hasIsp)
        settings.m_strNetSupplier = result.isp;
    if (result.hasIp)
        settings.m_strUserIp = result.ip;
    return result.summary;
}

} // namespace IspLookup
