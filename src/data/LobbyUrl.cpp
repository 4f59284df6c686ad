/*
 * Builds request URLs as text and QUrl values, without any state. Fill does the placeholder work
 * for the others' templates, and TeacherHistoryCount passes its own fixed path through it.
 */
#include "data/LobbyUrl.h"

#include <QUrlQuery>

namespace LobbyUrl {

QString Fill(QString urlTemplate, const Placeholders& values)
{
    // Pairs are applied in turn to the text filled so far. Encoding turns "{" into "%7B", so an
    // inserted value cannot be taken for a later placeholder.
    for (const auto& [placeholder, value] : values)
        urlTemplate.replace(placeholder, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return urlTemplate;
}

QUrl WithPaging(const QString& url, int page, int pageSize)
{
    QUrl paged(url, QUrl::TolerantMode);
    QUrlQuery query(paged);
    // Pages count from 0: page 2 with 20 per page gives offset 40 and limits 20.
    query.addQueryItem(QStringLiteral("offset"), QString::number(page * pageSize));
    query.addQueryItem(QStringLiteral("limits"), QString::number(pageSize));
    paged.setQuery(query);
    return paged;
}

QString TeacherHistoryCount(
    const QString& apiTemplate, const QString& schoolId, const QString& teacherId)
{
    const QUrl api(apiTemplate, QUrl::TolerantMode);
    // Keeps the scheme, host and port, so the fixed path, which starts with a slash, can follow
    // directly.
    const QString origin = api.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                               .toString(QUrl::FullyEncoded);
    return Fill(origin
            + QStringLiteral(
                "/v1/schools/{schoolId}/teachers/{teacherId}/all-sessions/history/count"),
        { { QStringLiteral("{schoolId}"), schoolId },
            { QStringLiteral("{teacherId}"), teacherId } });
}

} // namespace LobbyUrl
