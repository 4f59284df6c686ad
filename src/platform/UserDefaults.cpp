/*
 * Reads and writes single settings in an INI file whose path is looked up afresh for each call.
 * The named getters and setters go through the Text and Int functions, which open a store of their
 * own, use it once and drop it. A write first makes the folder and file private, then sets the
 * value and syncs before it returns. The mutex guards only the override path, not the store.
 */
#include "platform/UserDefaults.h"

#include "core/IniFile.h"
#include "core/PrivateFiles.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

namespace {

const char kCurveOptimizeKey[] = "DIVOZO_OPTIMIZE_FLAG_KEY";
const char kLogDebugKey[] = "LOG_DEBUG_FLAG_KEY";
const char kAudioRecordPathKey[] = "AUDIO_RECORD_PATH_KEY";
const char kTeaUserGuideKey[] = "TEA_USER_GUIDE_KEY";
const char kStuUserGuideKey[] = "STU_USER_GUIDE_KEY";

QMutex& fileMutex()
{
    static QMutex mutex;
    return mutex;
}

// Read and changed only under fileMutex(); empty means the default path.
QString& overridePath()
{
    static QString path;
    return path;
}

QString defaultPath()
{
    // Qt derives this folder from the application's names, so they must be set before the store is
    // first used.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/NvClass.ini");
}

// QSettings objects are cheap and each thread gets its own; QSettings keeps
// one shared, locked cache per file behind them.
std::unique_ptr<QSettings> openStore()
{
    return OpenIniFile(UserDefaultsFile());
}

// The store is only its owner's to read. QSettings writes a new file on each
// sync and gives it the old file's rights, so the file is made private before
// the first write.
std::unique_ptr<QSettings> openStoreForWriting()
{
    // Taken once, so that folder, file and store stay on the same path when another thread changes
    // the override in between.
    const QString path = UserDefaultsFile();
    PrivateFiles::MakeFolder(QFileInfo(path).path());
    PrivateFiles::MakeFile(path);
    return OpenIniFile(path);
}

} // namespace

QString UserDefaultsFile()
{
    QMutexLocker lock(&fileMutex());
    // The string is copied out while the lock is held, so the caller gets no reference to the
    // shared one.
    return overridePath().isEmpty() ? defaultPath() : overridePath();
}

void SetUserDefaultsFile(const QString& path)
{
    QMutexLocker lock(&fileMutex());
    overridePath() = path;
}

QString UserDefaultsText(const QString& key)
{
    return openStore()->value(key).toString();
}

void SetUserDefaultsText(const QString& key, const QString& value)
{
    const auto store = openStoreForWriting();
    store->setValue(key, value);
    store->sync();
}

int UserDefaultsInt(const QString& key)
{
    // A stored text that is no number also reads as 0.
    return openStore()->value(key, 0).toInt();
}

void SetUserDefaultsInt(const QString& key, int value)
{
    const auto store = openStoreForWriting();
    store->setValue(key, value);
    store->sync();
}

void RemoveUserDefaultsKey(const QString& key)
{
    const auto store = openStoreForWriting();
    // QSettings also drops the keys below this one: removing "a" takes "a/b" with it.
    store->remove(key);
    store->sync();
}

void MacSetCurveOptimizeFlag(const QByteArray& value)
{
    SetUserDefaultsText(kCurveOptimizeKey, QString::fromUtf8(value));
}

QByteArray MacGetCurveOptimizeFlag()
{
    return UserDefaultsText(kCurveOptimizeKey).toUtf8();
}

void MacSetLogDebugFlag(const QByteArray& value)
{
    SetUserDefaultsText(kLogDebugKey, QString::fromUtf8(value));
}

QByteArray MacGetLogDebugFlag()
{
    return UserDefaultsText(kLogDebugKey).toUtf8();
}

void MacSetAudioRecordPath(const QByteArray& value)
{
    SetUserDefaultsText(kAudioRecordPathKey, QString::fromUtf8(value));
}

QByteArray MacGetAudioRecordPath()
{
    return UserDefaultsText(kAudioRecordPathKey).toUtf8();
}

void MacSetTeaUserGuideCode(int value)
{
    SetUserDefaultsInt(kTeaUserGuideKey, value);
}

int MacGetTeaUserGuideCode()
{
    return UserDefaultsInt(kTeaUserGuideKey);
}

void MacSetStuUserGuideCode(int value)
{
    SetUserDefaultsInt(kStuUserGuideKey, value);
}

int MacGetStuUserGuideCode()
{
    return UserDefaultsInt(kStuUserGuideKey);
}
