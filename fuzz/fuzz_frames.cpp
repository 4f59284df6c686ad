#include "FuzzTarget.h"

#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/Timings.h"
#include "core/WebSockClient.h"
#include "data/DataManager.h"
#include "whiteboard/WhiteboardModel.h"

#include <QCoreApplication>
#include <QThread>

// Fuzz target: one text frame of the classroom channel, as the WebSocket
// hands it in, through the channel's frame entry into a student's data
// layer whose whiteboards are connected. A frame may hold several messages,
// so an input can first build the state (participants, pages, boards) that
// later messages act on.

namespace {

// What the inputs share: the settings and the worker threads, never started,
// so that what the handlers queue for the download manager is only dropped.
struct Client
{
    QThread unstarted;
    Profile profile { QString(), true };
};

Client& client()
{
    // Kept until the process ends: libFuzzer leaves through exit().
    static Client* shared = [] {
        Timings::Instance().lessonClosingSecondNoticeMs = 0;
        return new Client;
    }();
    return *shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Client& shared = client();
    {
        WhiteboardModel boards;
        DataManager manager(&shared.unstarted, &shared.profile, shared.profile.GetDownldManager());
        manager.m_dwUserId = 2102;
        manager.m_dwUserRole = RoleStudent;
        manager.m_strRoomId = QStringLiteral("r10001");
        manager.m_strTeacherId = QStringLiteral("3101");
        manager.ConnectWhiteboard(&boards);
        // No address: the socket never connects, frames come only from here.
        manager.OnCreateWebSocket(QString());
        manager.Channel()->ProcessFrame(
            QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    }
    QCoreApplication::removePostedEvents(shared.profile.GetDownldManager());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
