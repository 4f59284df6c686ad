#include "core/BlockingWaits.h"

#include <QDebug>
#include <QList>
#include <QObject>
#include <QPointer>

#include <utility>

namespace {

struct ThreadWaits
{
    QList<BlockingWaits::Scope*> waits; // innermost last
    QList<QPointer<QObject>> doomed; // to be deleted once no wait is left
    bool closing = false;
};

ThreadWaits& threadWaits()
{
    thread_local ThreadWaits waits;
    return waits;
}

} // namespace

BlockingWaits::Scope::Scope(std::function<void()> cutOff)
    : m_cutOff(std::move(cutOff))
    , m_bRefused(threadWaits().closing)
{
    if (!m_bRefused)
        threadWaits().waits.append(this);
}

BlockingWaits::Scope::~Scope()
{
    ThreadWaits& state = threadWaits();
    if (!state.waits.removeOne(this) || !state.waits.isEmpty())
        return;
    // Posted from here, the deletion runs once control is back in the event
    // loop below the code that waited, never inside a later wait.
    for (const QPointer<QObject>& object : std::exchange(state.doomed, {})) {
        if (object)
            object->deleteLater();
    }
}

void BlockingWaits::DeleteLater(QObject* object)
{
    ThreadWaits& state = threadWaits();
    if (state.waits.isEmpty())
        object->deleteLater();
    else
        state.doomed.append(object);
}

void BlockingWaits::CloseDown(QObject* worker)
{
    ThreadWaits& state = threadWaits();
    state.closing = true;
    qDebug() << "BlockingWaits, closing down" << worker->metaObject()->className()
             << "with waits cut off:" << state.waits.size();
    const QList<Scope*> waits = state.waits;
    for (Scope* wait : waits)
        wait->m_cutOff();
    DeleteLater(worker);
}
