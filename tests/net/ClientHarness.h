#pragma once

#include "ClassroomService.h"
#include "QueuedSpy.h"
#include "ShownChat.h"
#include "app/Profile.h"
#include "data/DataManager.h"
#include "whiteboard/WhiteboardModel.h"

#include <QTemporaryDir>

#include <memory>

// One client's data layer (its Profile with the three worker threads)
// configured against the local classroom service, as the lobby would leave
// it: the server configuration read, the user's identity and the school's
// lessons known. Several can run side by side, one per participant.
class ClientHarness
{
    // First: the spies below watch its DataManager.
    std::unique_ptr<Profile> m_profile;

public:
    // `login` is a seeded account ("teacher", "student1", ...); it joins in
    // `schoolId`.
    ClientHarness(nvclass::service::ClassroomService& service, const QString& login,
        const QString& schoolId = QStringLiteral("s1"));
    ~ClientHarness();

    // A client of `login` that has entered lesson 10001 and holds both of
    // its lists (a warning names the login when it did not get in).
    static std::unique_ptr<ClientHarness> Joined(
        nvclass::service::ClassroomService& service, const char* login);

    Profile& profile() { return *m_profile; }
    DataManager& data() { return *m_profile->GetDataManager(); }
    int userId() const { return m_userId; }

    // The network test counts as done, so entry goes straight to the join.
    void skipNetworkTest();
    // Picks the lesson (as the lobby row does) and starts the entry.
    void enter(const QString& sessionId);
    // Waits until both lists of the lesson have arrived.
    bool waitUntilReady(int timeoutMs = 15000);
    // Runs `work` on the client's "Profile Manager" thread and waits for it.
    void onDataThread(const std::function<void()>& work);

    QueuedSpy loadingValues;
    QueuedSpy loadingFailures;
    QueuedSpy listsReceived;
    QueuedSpy logins;
    QueuedSpy selfLogins;
    QueuedSpy logouts;
    QueuedSpy notices;
    ShownChat chat;
    // The client's whiteboards, on the test's thread as on the GUI thread.
    WhiteboardModel board;

private:
    void ReadConfiguration(nvclass::service::ClassroomService& service);

    QTemporaryDir m_home;
    int m_userId = 0;
    QList<SchoolInfoPtr> m_lessons;
};
