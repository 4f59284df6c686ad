/*
 * Decides from a downloaded description file whether a newer client is published. Evaluate()
 * stores the installer address, message and compulsory flag in the profile, then parses the
 * published version and compares it with OwnVersion(). The profile is filled before the version is
 * judged, so it changes even when the answer is 0.
 */
#include "core/VersionCheck.h"

#include "core/ClientVersion.h"
#include "core/IniFile.h"
#include "core/LogRedaction.h"
#include "core/ProfileSettings.h"

#include <QDebug>
#include <QSettings>

namespace VersionCheck {

bool ParseVersion(const QString& text, Version* version)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return false;
    version->major = parts[0].toInt();
    version->minor = parts[1].toInt();
    version->patch = parts[2].toInt();
    return true;
}

bool IsNewer(const Version& published, const Version& own)
{
    // The first differing component decides: 2.1.0 against 2.0.3 is settled by the minor number, 1
    // > 0, whatever the patches are.
    if (published.major != own.major)
        return published.major > own.major;
    if (published.minor != own.minor)
        return published.minor > own.minor;
    return published.patch > own.patch;
}

Version OwnVersion()
{
    // The log line in Evaluate() spells the same number as text, so the two change together.
    return { 2, 0, 3 };
}

int Evaluate(const QString& descriptionFile, ProfileSettings& profile)
{
    const auto settings = OpenIniFile(descriptionFile);
    const QString available = IniText(*settings, QStringLiteral("update.version"));
    profile.m_strUpdateServerUrl = IniText(*settings, QStringLiteral("update.server.url"));
    profile.m_strUpdateMessage = IniText(*settings, QStringLiteral("update.message"));
    // Letter case is ignored; any value other than "true" leaves the flag as it was.
    if (IniText(*settings, QStringLiteral("update.force"))
            .compare(QLatin1String("true"), Qt::CaseInsensitive)
        == 0)
        profile.m_bForceUpdate = true;
    qDebug() << "_strAvailabelVersion" << available
             << ",_strAvailabelDownURL:" << Redacted(profile.m_strUpdateServerUrl);

    Version published;
    // An empty version splits into a single part, so it ends here as "no update".
    if (!ParseVersion(available, &published))
        return 0;
    const Version own = OwnVersion();
    qDebug() << "VersionCheck, _AvaiVersionNum:" << available << ", _CuurVersionNum:"
             << "2.0.3";
    if (IsNewer(published, own))
        return 1;
    qDebug() << "no need update, current version:" << ClientVersionText()
             << ", availabel version:" << available;
    return 0;
}

} // namespace VersionCheck
