/*
 * Sets up one client of the classroom service without a user interface. The constructor fetches
 * the server configuration over HTTP, looks the login up in the seeded data, fills the DataManager
 * with the user and lessons, and starts the worker threads. A test then calls enter() and
 * waitUntilReady(), or has Joined() do both. What the data layer emits reaches the spies only
 * while the test's thread runs its event loop.
 */
#include "ClientHarness.h"

#include "core/IniFile.h"
#include "core/ServerConfig.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using nvclass::service::ClassroomService;

ClientHarness::ClientHarness(
    ClassroomService& service, const QString& login, const QString& schoolId)
    : m_profile(std::make_unique<Profile>(QString(), true))
    , loadingValues(m_profile->GetDataManager(), &DataManager::LoadingValue)
    , loadingFailures(m_profile->GetDataManager(), &DataManager::LoadingFailed)
    , listsReceived(m_profile->GetDataManager(), &DataManager::DataPrepPhaseChanged)
    , logins(m_profile->GetDataManager(), &DataManager::NewUserLogin)
    , selfLogins(m_profile->GetDataManager(), &DataManager::SelfLogin)
    , logouts(m_profile->GetDataManager(), &DataManager::UserLogout)
    , notices(m_profile->GetDataManager(), &DataManager::ShowNotice)
    , chat(m_profile->GetDataManager())
{
    data().ConnectWhiteboard(&board);
    ReadConfiguration(service);
    const auto* account = service.seed().accountByLogin(login);
    const auto* member = account ? service.seed().member(account->accountId, schoolId) : nullptr;
    // A login that is unknown or not a member of the school leaves the client unfinished: userId()
    // stays 0 and the threads do not start.
    if (!member) {
        qWarning() << "ClientHarness: no seeded member" << login << schoolId;
        return;
    }
    m_userId = member->userId.toInt();
    DataManager& manager = data();
    manager.m_dwUserId = m_userId;
    manager.m_strUsrNickName = member->nickName;
    manager.m_strAvatarUrl = service.urls().userAvatar(member->userId);
    manager.m_strSchoolId = schoolId;
    for (const auto* lesson :
        service.seed().lessonsOf(schoolId, false) + service.seed().lessonsOf(schoolId, true)) {
        auto info = SchoolInfoPtr::create();
        info->sessionId = lesson->sessionId;
        info->sessionName = lesson->sessionName;
        info->roomNo = lesson->roomNo;
        info->roomPwd = lesson->roomPassword;
        info->teacherId = lesson->teacherId;
        info->teacherName = lesson->teacherName;
        // Milliseconds become whole seconds, so 1999 gives 1. Dividing before the cast matters, as
        // a large millisecond count may not fit an int.
        info->startTm = int(lesson->startMs / 1000);
        info->endTm = int(lesson->endMs / 1000);
        m_lessons << info;
    }
    manager.SetSchoolInfoList(m_lessons);
    // Last, so that the user and the lessons are in place before the threads can read them.
    m_profile->StartThreads();
}

ClientHarness::~ClientHarness()
{
    // Members are destroyed in reverse order, which would leave m_profile, declared first, for
    // last. Resetting it here ends it while the spies and the board connected to it still exist.
    m_profile.reset();
}

void ClientHarness::ReadConfiguration(ClassroomService& service)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(
        QNetworkRequest(QUrl(service.urls().http(QStringLiteral("/narvi-servers.properties")))));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(10000);
    const QString path = m_home.filePath(QStringLiteral("narvi-servers.properties"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(reply->readAll());
    // Closing writes out what is still buffered, before the file is read back by its path.
    file.close();
    reply->deleteLater();
    ServerConfig::Read(*OpenIniFile(path), *m_profile);
}

void ClientHarness::skipNetworkTest()
{
    data().m_dwNetworkTested = 1;
}

void ClientHarness::enter(const QString& sessionId)
{
    data().OnRoomEntry(sessionId);
    emit data().EnterRoom();
}

bool ClientHarness::waitUntilReady(int timeoutMs)
{
    return QTest::qWaitFor(
        [this] {
            // Gathered afresh from all recorded emissions: 1 and 2 make 3 in either order, and
            // repeats change nothing. Those of an earlier entry count too, unless listsReceived is
            // cleared.
            int bits = 0;
            for (const QList<QVariant>& call : listsReceived)
                bits |= call.first().toInt();
            return bits == 3;
        },
        timeoutMs);
}

void ClientHarness::onDataThread(const std::function<void()>& work)
{
    // The caller sleeps until the work is done, so it may capture locals by reference. Calling
    // this from the data thread itself would deadlock.
    QMetaObject::invokeMethod(&data(), work, Qt::BlockingQueuedConnection);
}

std::unique_ptr<ClientHarness> ClientHarness::Joined(
    nvclass::service::ClassroomService& service, const char* login)
{
    auto client = std::make_unique<ClientHarness>(service, QLatin1String(login));
    client->skipNetworkTest();
    client->enter(QStringLiteral("10001"));
    // A failed entry only warns; the caller gets the client either way.
    if (!client->waitUntilReady())
        qWarning() << login << "did not get into the lesson";
    return client;
}
