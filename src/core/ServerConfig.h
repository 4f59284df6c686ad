#pragma once

#include <QString>

class ProfileSettings;
class QSettings;

// The server configuration file "narvi-servers.properties": INI-style
// key=value lines without sections. It names every address of the service.
namespace ServerConfig {

QString FileName(); // "narvi-servers.properties"
QString BackupFileName(); // "narvi-servers.properties.backup"

// A file counts as valid exactly when it names the room-join URL.
bool IsValid(QSettings& settings);

// Reads every key into the Profile, replacing what was there. The server
// lists hold one entry per operator, so an operator without a server keeps
// its place as an empty entry.
void Read(QSettings& settings, ProfileSettings& profile);

} // namespace ServerConfig
