/*
 * Turns a network reply or a raw body into one verdict with its data, and renders the answer for
 * the log with secrets masked. FromReply settles the network part and passes the body to Judge,
 * which stops at the first test that fails. The parsed document is kept apart from the data, so
 * LoggableText can show a refused answer too.
 */
#include "data/ServiceReply.h"

#include "core/LogRedaction.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>

namespace {

const QString kReturnCode = QStringLiteral("returncode");

// Letter case is ignored. The listed words match anywhere in the key, "key" only at its end:
// "accessToken" and "channelKey" are secret, "keyboard" is not.
bool isSecretKey(const QString& key)
{
    static const char* const kSecrets[] = { "password", "pwd", "token", "ticket", "secret" };
    const QString lower = key.toLower();
    for (const char* secret : kSecrets) {
        if (lower.contains(QLatin1String(secret)))
            return true;
    }
    return lower.endsWith(QLatin1String("key"));
}

QJsonValue masked(const QJsonValue& value)
{
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray())
            array.append(masked(element));
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    // A secret key's value is replaced whole, even an object or array; other values are searched
    // further down.
    for (auto it = object.begin(); it != object.end(); ++it)
        it.value() = isSecretKey(it.key()) ? QJsonValue(QStringLiteral("***")) : masked(it.value());
    return object;
}

} // namespace

ServiceReply::ServiceReply(Verdict verdict, const QString& detail)
    : m_verdict(verdict)
    , m_detail(detail)
{ }

ServiceReply ServiceReply::NetworkFailed(const QString& error)
{
    return ServiceReply(NetworkFailure, error);
}

ServiceReply ServiceReply::DroppedReply()
{
    return ServiceReply(Dropped, QString());
}

ServiceReply ServiceReply::FromReply(Form form, QNetworkReply* reply)
{
    if (!reply)
        return NetworkFailed(QStringLiteral("no reply"));
    if (reply->error() != QNetworkReply::NoError)
        return NetworkFailed(ReplyErrorText(reply));
    // readAll drains the reply, so a second call on the same one would judge an empty body as
    // NotJson.
    return Judge(form, reply->readAll());
}

ServiceReply ServiceReply::Judge(Form form, const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return ServiceReply(NotJson, error.errorString());
    // PlainObject is exempt: an array passes and is read as an empty object.
    if ((form == Envelope && !document.isObject()) || (form == BareList && !document.isArray())) {
        ServiceReply reply(WrongKind, QString());
        reply.m_document = document;
        return reply;
    }
    ServiceReply reply(Usable, QString());
    reply.m_document = document;
    if (form == BareList) {
        reply.m_data = document.array();
        return reply;
    }
    const QJsonObject object = document.object();
    if (form == PlainObject) {
        reply.m_data = object;
        return reply;
    }
    // Only a JSON string counts as a code; a number or null reads as none.
    reply.m_bHasReturnCode = object.contains(kReturnCode);
    const QString code = object.value(kReturnCode).toString();
    if (code != QLatin1String("SUCCESS")) {
        reply.m_verdict = Refused;
        reply.m_detail = code;
        return reply;
    }
    // The verdict stays Usable even when "data" is absent.
    reply.m_data = object.value(QStringLiteral("data"));
    return reply;
}

int ServiceReply::outcome() const
{
    // OutcomeSuccess does not promise data: after a network failure data() is undefined, so test
    // usable() before reading it.
    switch (m_verdict) {
    case Usable:
    case NetworkFailure:
        return OutcomeSuccess;
    case Dropped:
        return OutcomeDropped;
    default:
        return OutcomeUnusable;
    }
}

QString ServiceReply::LoggableText() const
{
    // With no parsed document, as after a network failure, this is an empty object and the text is
    // "{}".
    const QJsonValue whole
        = m_document.isArray() ? QJsonValue(m_document.array()) : QJsonValue(m_document.object());
    const QJsonValue shown = masked(whole);
    const QJsonDocument document
        = shown.isArray() ? QJsonDocument(shown.toArray()) : QJsonDocument(shown.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}
