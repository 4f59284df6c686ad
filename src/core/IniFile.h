#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The service's key=value files (server configuration, update description):
// read as INI through QSettings, in UTF-8 (operator names and release notes
// are Chinese).
std::unique_ptr<QSettings> OpenIniFile(const QString& path);

// A value as one text. The INI reader splits a value at commas into a list;
// such a value is joined again.
QString IniText(QSettings& settings, const QString& key);
