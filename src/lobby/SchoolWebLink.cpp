#include "lobby/SchoolWebLink.h"

#include "core/ServiceHosts.h"

#include <QHostAddress>

namespace {

const QString kLabel = QStringLiteral("xx");

// An IP address or a single label has no domain a school label could go in
// front of.
bool TakesSchoolLabel(const QString& host)
{
    return host.contains(QLatin1Char('.')) && QHostAddress(host).isNull();
}

// The web site's host without its first label ("www.narviclass.com" gives
// "narviclass.com"); a host of two labels is the domain itself.
QString Domain(const QString& host)
{
    return host.count(QLatin1Char('.')) >= 2 ? host.section(QLatin1Char('.'), 1) : host;
}

} // namespace

namespace SchoolWebLink {

QString Template(const QString& path)
{
    QUrl site(ServiceHosts::WebSiteUrl());
    if (TakesSchoolLabel(site.host()))
        site.setHost(kLabel + QLatin1Char('.') + Domain(site.host()));
    return site.scheme() + QLatin1String("://") + site.authority() + site.path() + path;
}

QUrl Resolve(const QString& linkTemplate, const QString& schoolProfile, const QString& sessionId)
{
    QString text = linkTemplate;
    text.replace(QStringLiteral("{session_id}"), QString::fromUtf8(QUrl::toPercentEncoding(sessionId)));
    QUrl url(text, QUrl::TolerantMode);
    const QString labelled = kLabel + QLatin1Char('.');
    if (url.host().startsWith(labelled)) {
        url.setHost(schoolProfile.isEmpty()
                ? QUrl(ServiceHosts::WebSiteUrl()).host()
                : schoolProfile + url.host().mid(kLabel.size()),
            QUrl::StrictMode);
    }
    return url;
}

} // namespace SchoolWebLink
