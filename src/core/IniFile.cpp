/*
 * Opens INI files as UTF-8 and reads values as plain text.
 */
#include "core/IniFile.h"

std::unique_ptr<QSettings> OpenIniFile(const QString& path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}

QString IniText(QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    // QSettings parses an unquoted a,b as a list; joining restores the comma.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}
