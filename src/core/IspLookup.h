#pragma once

#include <QByteArray>
#include <QString>

class AppNativeProperty;

// The user's public address, city and network operator as the IP-location
// service reports them.
namespace IspLookup {

struct Result
{
    bool ok = false; // "code" was the number 0
    bool hasCity = false;
    bool hasIsp = false;
    bool hasIp = false;
    QString city;
    QString isp;
    QString ip;
    // City, operator, a blank and address, as logged; empty unless the
    // reply was a success that carried a "data" object.
    QString summary;
};

// Judges a reply: an object whose "code" is the number 0 and whose "data"
// object holds "city", "isp" and "ip" strings; each missing one is left out.
Result ParseReply(const QByteArray& reply);

// The look-up URL under the service's base URL.
QString LookupUrl(const QString& baseUrl);

// Asks the IP-location service (NVCLASS_IP_LOOKUP_URL) and waits for it on
// the caller's thread, stores what it reported into `settings` and returns
// the reply's summary; failures are logged and leave `settings` as it was.
QString LookUp(AppNativeProperty& settings);

} // namespace IspLookup
