/*
 * Hooks one slot to a run of signals by meta-method index, then tallies deliveries in total and by
 * signal name.
 */
#include "ReportReceivers.h"

#include "data/DataManager.h"

#include <QMetaMethod>

int ReportReceivers::ConnectReports(DataManager* data)
{
    const QMetaObject* meta = data->metaObject();
    const int first = meta->indexOfSignal("FileReady(int,QString)");
    const int last = meta->indexOfSignal("WhiteboardHistoryReplaced(QVector<BoardHistory>)");
    const int slot = metaObject()->indexOfSlot("Received()");
    int connected = 0;
    // A signature that isn't found gives index -1, so nothing is connected and 0 is returned.
    for (int index = first; first >= 0 && index <= last; ++index) {
        if (meta->method(index).methodType() == QMetaMethod::Signal
            && QMetaObject::connect(data, index, this, slot))
            ++connected;
    }
    return connected;
}

void ReportReceivers::Received()
{
    ++received;
    // sender() is null unless a signal invoked this slot, so never call it directly.
    ++bySignal[sender()->metaObject()->method(senderSignalIndex()).name()];
}
