#include "lobby/SchoolWebLink.h"

#include "core/ServiceHosts.h"

namespace {

const QString kLabel = QStringLiteral("xx");

// The web site's host without its first label ("www.narviclass.com" gives
// "narviclass.com"); a host of two labels or fewer is the domain itself.
QString Domain()
{
    const QString host = QUrl(ServiceHosts::WebSiteUrl()).host();
    return host.count(QLatin1Char('.')) >= 2 ? host.section(QLatin1Char('.'), 1) : host;
}

} // namespace

namespace SchoolWebLink {

QString Template(const QString& path)
{
    return QStringLiteral("http://%1.%2%3").arg(kLabel, Domain(), path);
}

QUrl Resolve(const QString& linkTemplate, const QString& schoolProfile, const QString& sessionId)
{
    QString text = linkTemplate;
    if (schoolProfile.isEmpty())
        text.replace(QStringLiteral("http://%1.%2").arg(kLabel, Domain()),
            QStringLiteral("http://%1").arg(QUrl(ServiceHosts::WebSiteUrl()).host()));
    else
        text.replace(kLabel, schoolProfile);
    text.replace(QStringLiteral("{session_id}"), sessionId);
    return QUrl(text, QUrl::TolerantMode);
}

} // namespace SchoolWebLink
