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
// Opens `url` in the system browser when it is an http or https address;
// anything else (a local file, a program's own scheme) is refused with a
// log line, because the site's address can be changed from outside.
bool Open(const QUrl& url);

} // namespace WebLink
