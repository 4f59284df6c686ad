#pragma once

#include <QString>

// The service hosts the client talks to before it has a server
// configuration. Each is fixed by the build and can be overridden at run
// time by an environment variable of the same name, so one binary runs
// against the real service or the local stand-in.
namespace ServiceHosts {

// NVCLASS_CLASSROOM_URL: serves narvi-servers.properties and narvi-mac.properties.
QString ClassroomUrl();
// NVCLASS_IP_LOOKUP_URL: the IP-location service of the network operator look-up.
QString IpLookupUrl();
// NVCLASS_WEB_URL: the service's web site (lesson pages, help, registration).
QString WebSiteUrl();

// NVCLASS_SSO_URL: the single sign-on service of the ticket login.
QString SignOnUrl();

// NVCLASS_SUPPORT_ACCOUNT: the customer-service account the device check's
// support chat opens; empty (the build's default) when none is set up.
QString SupportAccount();

} // namespace ServiceHosts
