#pragma once

#include <QUrl>

// Web pages the classroom opens in the system browser: the service's help
// page, its customer service and its feedback forms, all on the service's
// web site (NVCLASS_WEB_URL).
namespace WebLink {

enum class Page
{
    Help, // the classroom's online help
    CustomerService, // the instant-messaging customer service
    Feedback, // the support popup's feedback form
    StudentForm, // the teacher's forms: questions about students,
    SoftwareForm, // software faults and wishes,
    TeachingForm, // teaching and courseware
};

QUrl SitePage(Page page);
// An http or https address with a host: the only kind the client fetches
// or hands to the browser. Addresses come from peers and the service, and
// any other scheme (file:, data:, ftp:, a program's own) or a bare path
// would read local files or start programs instead.
bool IsWebAddress(const QUrl& url);
// Opens `url` in the system browser when it is a web address (above);
// anything else is refused with a log line. Every place that opens an
// address from the service, a peer or the settings goes through here.
// When the desktop cannot open it (no browser), the user is told
// (DesktopOpen::Failure::PageNotOpened).
bool Open(const QUrl& url);

} // namespace WebLink
