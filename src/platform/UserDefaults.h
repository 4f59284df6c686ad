#pragma once

#include <QByteArray>
#include <QString>

// The per-user settings store. Values live in an INI file under the
// application's config location, under the same key names the client has
// always used, and every setter writes the file at once.

// Where the store lives; tests point it at a file of their own.
QString UserDefaultsFile();
void SetUserDefaultsFile(const QString& path);

// Generic access for the other settings of the client (login, proxy).
QString UserDefaultsText(const QString& key);
void SetUserDefaultsText(const QString& key, const QString& value);
int UserDefaultsInt(const QString& key);
void SetUserDefaultsInt(const QString& key, int value);
void RemoveUserDefaultsKey(const QString& key);

// Texts cross as UTF-8 bytes; an absent or empty value reads as empty.
void MacSetCurveOptimizeFlag(const QByteArray& value);
QByteArray MacGetCurveOptimizeFlag();
void MacSetLogDebugFlag(const QByteArray& value);
QByteArray MacGetLogDebugFlag();
void MacSetAudioRecordPath(const QByteArray& value);
QByteArray MacGetAudioRecordPath();
// Integers read 0 when absent.
void MacSetTeaUserGuideCode(int value);
int MacGetTeaUserGuideCode();
void MacSetStuUserGuideCode(int value);
int MacGetStuUserGuideCode();
