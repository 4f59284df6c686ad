#pragma once

#include <QByteArray>

namespace nvclass::service {

class ServiceUrls;
struct ServiceSettings;

// The two INI files the client downloads at start-up. Values are read by
// QSettings, so they carry no "," (read as a list), ";" or leading "@", and
// the paged lesson templates carry no "?" (the client appends its own query).
namespace PropertiesFiles {

// narvi-servers.properties: every address of the client, pointing here.
QByteArray servers(const ServiceUrls& urls);
// narvi-mac.properties: the published version and its installer.
QByteArray update(
    const ServiceUrls& urls, const ServiceSettings& settings, const QByteArray& installer);

} // namespace PropertiesFiles

} // namespace nvclass::service
