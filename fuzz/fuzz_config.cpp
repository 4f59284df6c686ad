#include "FuzzTarget.h"
#include "TestEnv.h"

#include "core/IniFile.h"
#include "core/ProfileSettings.h"
#include "core/ServerConfig.h"
#include "core/VersionCheck.h"

#include <QDir>
#include <QFile>

// Fuzz target: one downloaded configuration file, read both as the server
// configuration ("narvi-servers.properties") and as the update description
// ("narvi-mac.properties"), as the start-up reads them.

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In the run's own home, which goes when the run ends.
    static const QString path
        = QDir(nvclass::test::TestHome()).filePath(QStringLiteral("fuzz-config.properties"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    ProfileSettings settings;
    const auto config = OpenIniFile(path);
    ServerConfig::IsValid(*config);
    ServerConfig::Read(*config, settings);
    VersionCheck::Evaluate(path, settings);
    VersionCheck::Version version;
    VersionCheck::ParseVersion(
        QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)), &version);
    return 0;
}
