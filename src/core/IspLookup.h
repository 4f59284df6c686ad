#pragma once

#include <QByteArray>
#include <QString>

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
};

// Judges a reply: an object whose "code" is the number 0 and whose "data"
// object holds "city", "isp" and "ip" strings; each missing one is left out.
Result ParseReply(const QByteArray& reply);

// The look-up URL under the service's base URL.
QString LookupUrl(const QString& baseUrl);

} // namespace IspLookup
