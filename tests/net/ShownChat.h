#pragma once

#include "data/DataManager.h"
#include "data/chatImageStruct.h"

#include <QObject>
#include <QStringList>

// The chat of one client as its chat pane shows it: texts, like notices and
// pictures in arrival order, without what came before the last clearing.
// Filled on the test's thread, queued like QueuedSpy.
class ShownChat : public QObject, public QStringList
{
public:
    explicit ShownChat(DataManager* data)
    {
        const auto text = [this](const QString& name, const QString& content, int) {
            append(name + QStringLiteral(": ") + content);
        };
        connect(data, &DataManager::ShowChatMsg, this, text, Qt::QueuedConnection);
        connect(data, &DataManager::DirectShowChatMsg, this, text, Qt::QueuedConnection);
        connect(data, &DataManager::ShowChatSystemMsg, this, text, Qt::QueuedConnection);
        connect(
            data, &DataManager::ShowChatImageMsg, this,
            [this](const QVariant& image) {
                append(QStringLiteral("picture ") + image.value<chatImageStruct>().m_strImageId);
            },
            Qt::QueuedConnection);
        connect(
            data, &DataManager::ChatCleared, this, [this] { clear(); }, Qt::QueuedConnection);
    }
};
