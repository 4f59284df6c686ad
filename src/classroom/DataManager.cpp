/*
 * Fetches the server configuration, the version description and the own avatar, and decides
 * whether to offer lesson feedback. The configuration and the avatar are queued by emitting the
 * download manager's signal and arrive later, while the version and feedback checks use an
 * HttpClient and read its outcome in the same call. A configuration must pass
 * ServerConfig::IsValid before it reaches the profile, whether it comes from the download or the
 * backup. The role, lesson times and ids are inherited state and must be filled in before the
 * feedback check.
 */
#include "classroom/DataManager.h"

#include "core/AppNativeProperty.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/HttpClient.h"
#include "core/IniFile.h"
#include "core/Profile.h"
#include "core/ServerConfig.h"
#include "core/Timings.h"
#include "core/VersionCheck.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QThread>

DataManager::DataManager(QThread* thread, Profile* profile)
    : m_pThread(thread)
    , m_pProfile(profile)
{ }

DataManager::~DataManager()
{
    // Deleted as its own thread's deferred deletion: ending the event loop
    // here is what lets the Profile's wait for this thread finish.
    m_pThread->quit();
}

QString DataManager::DataFolder() const
{
    // The trailing slash is needed, because callers append file names directly.
    return AppNativeProperty::GetDocumentsPath() + QStringLiteral("/NvClass/");
}

void DataManager::DownloadServConfig()
{
    DownloadElem elem;
    elem.url = m_pProfile->m_strServConfigUrl;
    elem.relatePath = DataFolder();
    elem.key = QStringLiteral("1");
    elem.type = DownloadTypeServerConfig;
    emit m_pProfile->GetDownldManager()->download(elem);
}

void DataManager::OnDownloadServConfigSuccess()
{
    // The path is rebuilt from the fixed file name, so the download must have been stored under
    // that name.
    const QString file = DataFolder() + ServerConfig::FileName();
    const auto settings = OpenIniFile(file);
    // The check comes before the copy, so a bad download cannot replace a good backup. It also
    // ends without ServConfigAccepted; the backup is not read here but by a separate call to
    // ReadServConfigBackup.
    if (!ServerConfig::IsValid(*settings)) {
        qDebug() << "OnDownloadServConfigSuccess file is empty ?, and strRegUrl:"
                 << IniText(*settings, QStringLiteral("reg.server.join.url"));
        return;
    }
    copyFileToPath(file, DataFolder() + ServerConfig::BackupFileName(), true);
    ServConfigRead(settings.get());
    // Emitted after the read, so that receivers find the new values in the profile.
    emit ServConfigAccepted();
}

void DataManager::ServConfigRead(QSettings* settings)
{
    // Without settings the profile keeps the values it has.
    if (settings)
        ServerConfig::Read(*settings, *m_pProfile);
}

void DataManager::ReadServConfigBackup()
{
    const auto settings = OpenIniFile(DataFolder() + ServerConfig::BackupFileName());
    // A backup that fails the check changes nothing in the profile.
    if (ServerConfig::IsValid(*settings))
        ServConfigRead(settings.get());
    else
        qDebug() << "read service config backup file, still is empty?";
}

bool DataManager::copyFileToPath(const QString& source, const QString& target, bool overwrite)
{
    if (QFile::exists(target)) {
        if (!overwrite)
            return false;
        // QFile::copy refuses to write over an existing file, so the old target has to go first.
        QFile::remove(target);
    }
    return QFile::copy(source, target);
}

int DataManager::VersionCheck()
{
    HttpClient client;
    const QUrl url(m_pProfile->m_strVersionConfigUrl.get());
    client.downloadFile(url.toString(), DataFolder(), false);
    // The path reported by the client wins; the fixed name in the data folder serves when it
    // reports none.
    const QString description = client.TargetPath().isEmpty()
        ? DataFolder() + QStringLiteral("narvi-mac.properties")
        : client.TargetPath();
    return VersionCheck::Evaluate(description, *m_pProfile);
}

int DataManager::DownloadOwnAvatar()
{
    const QString url = m_strAvatarUrl;
    const QString folder = m_pProfile->m_strCachePath.get() + QStringLiteral("avatar/");
    // The last part of the URL names the file: a/b/face.png becomes face.png in the avatar folder.
    const QString path = folder + url.section(QLatin1Char('/'), -1);
    // A file already in the cache is announced at once and nothing is downloaded.
    if (QFileInfo::exists(path)) {
        emit FileReady(DownloadTypeOwnAvatar, path);
        return 0;
    }
    DownloadElem elem;
    elem.url = url;
    elem.relatePath = folder;
    // The key is the full path, the same string FileReady carries for a cached file.
    elem.key = path;
    elem.type = DownloadTypeOwnAvatar;
    emit m_pProfile->GetDownldManager()->download(elem);
    return 0;
}

bool DataManager::CheckIfNeedUserFeedback()
{
    const int role = m_dwUserRole;
    // Roles outside RoleTeacher to 8 are not asked for feedback.
    if (role < RoleTeacher || role > 8)
        return false;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 start = m_startTm;
    const qint64 end = m_endTm;
    // A teacher's answer rests on the end time alone, without asking the server.
    if (role == RoleTeacher)
        return end < now;
    bool timeMatches = false;
    // These two roles are asked during the lesson, once more than 1200 seconds have passed since
    // its start. With start 1000 and end 5000, a time of 2200 is still too early and 2201 matches.
    // Roles in range without a branch here keep false.
    if (role == RoleAuditor || role == RoleListener)
        timeMatches = start < now && now < end && now - start > 1200;
    else if (role == RoleStudent)
        timeMatches = end < now;
    qDebug() << "into CheckIfNeedUserFeedback,secondsLocal:" << now << ",startTime:" << start
             << ",endTime:" << end << "isTimeConditionMatch:" << timeMatches;
    // The server is asked only if the time matches, which spares the wait for the request
    // otherwise.
    return timeMatches && CheckCourseCommentExitOrNotByUid();
}

// Asks the server about feedback for this user, school and lesson. Each failure on the way returns
// false, so a broken connection or an unreadable answer means no feedback dialog.
bool DataManager::CheckCourseCommentExitOrNotByUid()
{
    QString url = m_pProfile->m_strCommentCheckUrl;
    url.replace(QLatin1String("{userId}"), QString::number(m_dwUserId))
        .replace(QLatin1String("{schoolId}"), m_strSchoolId.get())
        .replace(QLatin1String("{sessionId}"), m_strLessonId.get());
    qDebug() << "into CheckCourseCommentExitOrNotByUid, and url:" << url;
    HttpClient client(1, Timings::Instance().feedbackCheckTimeoutMs);
    client.m_dwResultMode = HttpClient::ResultInReply;
    client.Request(QUrl(url), HttpClient::KindGet, nullptr);
    QNetworkReply* reply = client.Reply();
    if (!reply)
        return false;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "[DataManager]CheckCourseCommentExitOrNotByUid error:" << reply->errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qDebug() << "CheckCourseCommentExitOrNotByUid error:" << parseError.errorString();
        return false;
    }
    const QJsonValue message = document.object().value(QStringLiteral("message"));
    if (!message.isObject())
        return false;
    // A missing or non-numeric key becomes 0, which counts as no request for feedback; only -1
    // gives true.
    const int key = message.toObject().value(QStringLiteral("key")).toInt(0);
    qDebug() << "into CheckCourseCommentExitOrNotByUid,key :" << key
             << ",value:" << message.toObject().value(QStringLiteral("value")).toString();
    const bool noFeedbackYet = key == -1;
    qDebug() << "exit DataManager::CheckCourseCommentExitOrNotByUid _ret:" << noFeedbackYet;
    return noFeedbackYet;
}

void DataManager::OnEnterRoom()
{
    qDebug() << "into DataManager::OnEnterRoom";
}
