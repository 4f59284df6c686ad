#include "FuzzTarget.h"

#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "core/WebSockClient.h"
#include "data/DataManager.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatWidget.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QThread>

// Fuzz target: one text frame of the classroom channel into a student's
// data layer whose chat reaches a chat pane, as the registry relays it:
// texts, emoji, pictures with the sizes their senders name, like notices
// and the history, laid out and painted in the pane's log.

namespace {

struct Client
{
    QThread unstarted;
    Profile profile { QString(), true };
    ChatWidget pane;

    Client()
    {
        pane.resize(300, 500);
        pane.show();
    }
};

Client& client()
{
    // Kept until the process ends: libFuzzer leaves through exit().
    static Client* shared = [] {
        RegisterResources();
        Timings::Instance().lessonClosingSecondNoticeMs = 0;
        return new Client;
    }();
    return *shared;
}

void ConnectChat(DataManager* manager, ChatWidget* pane)
{
    QObject::connect(manager, &DataManager::DirectShowChatMsg, pane,
        &ChatWidget::OnDirectShowChatMsg, Qt::DirectConnection);
    QObject::connect(
        manager, &DataManager::ShowChatMsg, pane, &ChatWidget::OnShowChatMsg, Qt::DirectConnection);
    QObject::connect(manager, &DataManager::ShowChatImageMsg, pane, &ChatWidget::OnShowChatImageMsg,
        Qt::DirectConnection);
    QObject::connect(manager, &DataManager::ShowChatSystemMsg, pane,
        &ChatWidget::OnShowChatSystemMsg, Qt::DirectConnection);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Client& shared = client();
    {
        DataManager manager(&shared.unstarted, &shared.profile, shared.profile.GetDownldManager());
        manager.m_dwUserId = 2102;
        manager.m_dwUserRole = RoleStudent;
        manager.m_strRoomId = QStringLiteral("r10001");
        ConnectChat(&manager, &shared.pane);
        // No address: the socket never connects, frames come only from here.
        manager.OnCreateWebSocket(QString());
        manager.Channel()->ProcessFrame(
            QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    }
    // Every row the frame made is laid out; the log paints what is on
    // screen, from the top and from the bottom.
    ChatLog* log = shared.pane.m_chatLog;
    log->grab();
    log->verticalScrollBar()->setValue(0);
    log->grab();
    log->clear();
    QCoreApplication::removePostedEvents(shared.profile.GetDownldManager());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
