/*
 * Masks secrets in request text before it is logged or handed out. Query and form items, JSON
 * members and multipart parts are judged by their name through isSecretName(), while path() judges
 * a segment by the one before it. body() picks the reader: a form by its media type, then anything
 * that parses as JSON, then a search for single members in what is left. Each function returns a
 * new value, so the caller's original keeps its secrets.
 */
#include "Redaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace nvclass::service {

namespace {

// Declared ahead because it and redactedObject() call each other, which is how members at any
// depth are reached.
QJsonValue redactedJson(const QJsonValue& value);

QJsonObject redactedObject(const QJsonObject& object)
{
    QJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The name decides before the value is looked at, so a secret that is an object or array
        // is replaced whole: {"token":{"a":1}} becomes {"token":"***"}.
        result.insert(it.key(),
            Redaction::isSecretName(it.key()) ? QJsonValue(QLatin1String(Redaction::kMark))
                                              : redactedJson(it.value()));
    }
    return result;
}

QJsonValue redactedJson(const QJsonValue& value)
{
    if (value.isObject())
        return redactedObject(value.toObject());
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue& element : value.toArray())
            result.append(redactedJson(element));
        return result;
    }
    // A plain value carries no name of its own; the member that holds it has already been judged
    // by redactedObject().
    return value;
}

// Text that parses as a JSON object or array; anything else is left alone.
std::optional<QByteArray> redactedJsonText(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    const QJsonValue redacted
        = redactedJson(document.isObject() ? QJsonValue(document.object()) : document.array());
    const QJsonDocument out = redacted.isObject() ? QJsonDocument(redacted.toObject())
                                                  : QJsonDocument(redacted.toArray());
    return out.toJson(QJsonDocument::Compact);
}

// Text that looks like JSON but does not parse (a broken frame, a cut-off
// part): its members are found one by one.
QByteArray redactedMembers(const QByteArray& text)
{
    // The match stops before the closing quote and does not ask for one, so a value that was cut
    // off is found too: {"password":"ab gives the name password and is masked up to the end of the
    // text.
    static const QRegularExpression member(
        QStringLiteral(R"re("([^"\\]{1,64})"\s*:\s*"(?:[^"\\]|\\.)*)re"));
    QString result = QString::fromUtf8(text);
    QRegularExpressionMatchIterator it = member.globalMatch(result);
    QList<QRegularExpressionMatch> secrets;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (Redaction::isSecretName(match.captured(1)))
            secrets.prepend(match);
    }
    // From the end, so that the earlier offsets still hold.
    for (const QRegularExpressionMatch& match : secrets) {
        // The closing quote, if there is one, lies beyond the match and stays in place, so the
        // replacement must not add its own.
        result.replace(match.capturedStart(), match.capturedLength(),
            QStringLiteral("\"%1\":\"%2").arg(match.captured(1), QLatin1String(Redaction::kMark)));
    }
    return result.toUtf8();
}

} // namespace

// The name is percent-decoded and lower-cased first, so "pass%77ord" and "PassWord" both count.
// "key" counts only at the end, which takes in "apiKey" but not "keyboard"; the other parts count
// anywhere, as in "tokenId".
bool Redaction::isSecretName(const QString& name)
{
    static const QStringList secretParts { QStringLiteral("password"), QStringLiteral("passwd"),
        QStringLiteral("pwd"), QStringLiteral("token"), QStringLiteral("secret"),
        QStringLiteral("ticket") };
    const QString lower = QUrl::fromPercentEncoding(name.toUtf8()).toLower();
    if (lower.endsWith(QLatin1String("key")))
        return true;
    return std::any_of(secretParts.begin(), secretParts.end(),
        [&lower](const QString& part) { return lower.contains(part); });
}

QString Redaction::query(const QString& query)
{
    QStringList items = query.split(QLatin1Char('&'));
    for (QString& item : items) {
        const int equals = item.indexOf(QLatin1Char('='));
        // Items without "=" or with an empty name stay as they are. The cut is at the first "=",
        // so "password=x=y" becomes "password=***".
        if (equals > 0 && isSecretName(item.left(equals)))
            item = item.left(equals + 1) + QLatin1String(kMark);
    }
    return items.join(QLatin1Char('&'));
}

QString Redaction::path(const QString& path)
{
    QStringList segments = path.split(QLatin1Char('/'));
    // Starts at 1 because each segment is judged by its predecessor. An empty segment, as after a
    // trailing slash, stays empty.
    for (int i = 1; i < segments.size(); ++i) {
        const QString named = segments.at(i - 1).toLower();
        if (named.contains(QLatin1String("password")) && !segments.at(i).isEmpty())
            segments[i] = QLatin1String(kMark);
    }
    return segments.join(QLatin1Char('/'));
}

QString Redaction::target(const QString& target)
{
    // Only the first "?" divides path from query; later ones belong to the query.
    const int queryStart = target.indexOf(QLatin1Char('?'));
    if (queryStart < 0)
        return path(target);
    return path(target.left(queryStart)) + QLatin1Char('?') + query(target.mid(queryStart + 1));
}

QString Redaction::url(const QUrl& url)
{
    return target(url.toString(QUrl::FullyEncoded));
}

QByteArray Redaction::body(const QByteArray& body, const QString& contentType)
{
    if (body.isEmpty())
        return body;
    // A media type is read without its parameters ("; charset=UTF-8") and
    // without regard to case.
    const QString mediaType = contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    // This must come before the JSON attempt, because a form is known by its header alone.
    if (mediaType.compare(QLatin1String("application/x-www-form-urlencoded"), Qt::CaseInsensitive) == 0)
        return query(QString::fromUtf8(body)).toUtf8();
    // WebSocket messages come without a type, and some clients label JSON
    // as text: whatever parses as JSON is read as JSON.
    if (const auto json = redactedJsonText(body))
        return *json;
    return redactedMembers(body);
}

QByteArray Redaction::part(const QString& name, const QByteArray& content)
{
    return isSecretName(name) ? QByteArray(kMark) : content;
}

} // namespace nvclass::service
