/*
 * Builds the addresses of the service's web pages and hands web addresses to the system browser.
 * SitePage() joins the configured site with a fixed path from PathOf(); Open() checks any address
 * with IsWebAddress() before the desktop sees it.
 */
#include "core/WebLink.h"

#include "core/DesktopOpen.h"
#include "core/ServiceHosts.h"

#include <QDebug>
#include <QDesktopServices>

namespace WebLink {

namespace {

const char* PathOf(Page page)
{
    // Without a default label, compilers can warn when a new Page has no path here.
    switch (page) {
    case Page::Help:
        return "/help/meeting/help.html";
    case Page::CustomerService:
        return "/help/customer-service.html";
    case Page::Feedback:
        return "/help/feedback.html";
    case Page::StudentForm:
        return "/forms/student-feedback.html";
    case Page::SoftwareForm:
        return "/forms/software-feedback.html";
    case Page::TeachingForm:
        return "/forms/teaching-feedback.html";
    }
    return "/";
}

} // namespace

QUrl SitePage(Page page)
{
    return QUrl(ServiceHosts::WebSiteUrl() + QLatin1String(PathOf(page)), QUrl::TolerantMode);
}

bool IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // The host check also refuses addresses such as "http:page.html", which have the right scheme
    // but name no server.
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool Open(const QUrl& url)
{
    // A refusal is only logged; the user is told solely when the desktop fails to open an accepted
    // address.
    if (!IsWebAddress(url)) {
        qWarning() << "WebLink::Open, not a web address, not opened:" << url.toDisplayString();
        return false;
    }
    // True means the desktop took the request, not that the page loaded.
    if (QDesktopServices::openUrl(url))
        return true;
    qWarning() << "WebLink::Open, the desktop did not open:" << url.toDisplayString();
    DesktopOpen::Tell(DesktopOpen::Failure::PageNotOpened);
    return false;
}

} // namespace WebLink
