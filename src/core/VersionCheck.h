#pragma once

#include <QString>

class ProfileSettings;

// The start-up question whether the service publishes a newer client, from
// the update description file "narvi-mac.properties".
namespace VersionCheck {

struct Version
{
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// The first three "."-separated numbers; a part that is no decimal number
// counts as 0. False when there are fewer than three parts.
bool ParseVersion(const QString& text, Version* version);

// Component by component, so 2.0.13 is older than 2.1.2.
bool IsNewer(const Version& published, const Version& own);

// The client's own version: v2.0.3.7, of which 2.0.3 counts.
Version OwnVersion();

// Reads the downloaded description file into the Profile (installer URL,
// release notes, compulsory flag) and answers 1 when a newer version is
// published, else 0.
int Evaluate(const QString& descriptionFile, ProfileSettings& profile);

} // namespace VersionCheck
