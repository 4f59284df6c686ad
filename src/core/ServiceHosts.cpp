/*
 * Reads each host from the environment, falls back to the value compiled in, and strips trailing
 * slashes, so that a path starting with "/" can be appended without doubling it.
 */
#include "core/ServiceHosts.h"

namespace {

QString fromEnvironment(const char* name, const char* builtIn)
{
    QString value = qEnvironmentVariable(name);
    // A variable that is set but empty counts as unset.
    if (value.isEmpty())
        value = QString::fromUtf8(builtIn);
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

} // namespace

namespace ServiceHosts {

QString ClassroomUrl()
{
    return fromEnvironment("NVCLASS_CLASSROOM_URL", NVCLASS_CLASSROOM_URL);
}

QString IpLookupUrl()
{
    return fromEnvironment("NVCLASS_IP_LOOKUP_URL", NVCLASS_IP_LOOKUP_URL);
}

QString WebSiteUrl()
{
    return fromEnvironment("NVCLASS_WEB_URL", NVCLASS_WEB_URL);
}

QString SignOnUrl()
{
    return fromEnvironment("NVCLASS_SSO_URL", NVCLASS_SSO_URL);
}

QString SupportAccount()
{
    // A value of spaces alone becomes empty here and so means no account.
    return fromEnvironment("NVCLASS_SUPPORT_ACCOUNT", NVCLASS_SUPPORT_ACCOUNT).trimmed();
}

} // namespace ServiceHosts
