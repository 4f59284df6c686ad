/*
 * Keeps a snapshot of the devices up to date by running the lister on a worker thread, one listing
 * at a time. Refresh numbers each request, StartListing notes the highest number its listing will
 * answer, and Listed brings the result back to the list's own thread, where Publish stores it and
 * emits the signals. Callers waiting for a list hang on Refreshed and compare those numbers. The
 * snapshot, the counters and the listing flag are touched only on that thread and so need no lock;
 * the lister itself has one.
 */
#include "platform/AvDeviceList.h"

#include "platform/AvDeviceSource.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace {

AvDevice FromCamera(const QCameraInfo& info)
{
    return AvDevice { info.deviceName(), info.description(), QVariant::fromValue(info) };
}

// Qt's records of the devices of `mode`, by name. Qt also lists the sound
// system's plug-ins as devices: only the server's own names are looked up.
QHash<QString, QVariant> Records(QAudio::Mode mode)
{
    QHash<QString, QVariant> records;
    for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(mode))
        records.insert(info.deviceName(), QVariant::fromValue(info));
    return records;
}

void ListServerDevices(AvDeviceList::Snapshot& snapshot, int kind,
    const QList<PulseDevices::Device>& devices, const QString& preferred,
    const QHash<QString, QVariant>& records)
{
    for (const PulseDevices::Device& device : devices) {
        // Skipped before the default is looked at: when the server's preferred source is a
        // monitor, the default keeps its empty id.
        if (device.monitor)
            continue;
        const AvDevice listed { device.name,
            device.description.isEmpty() ? device.name : device.description,
            records.value(device.name) };
        snapshot.devices[kind] << listed;
        if (device.name == preferred)
            snapshot.defaults[kind] = listed;
    }
}

bool SameDevices(const QList<AvDevice>& one, const QList<AvDevice>& other)
{
    // Order counts, so the same devices in another order are a change. Records are not compared: a
    // device whose record alone differs counts as the same.
    return std::equal(one.begin(), one.end(), other.begin(), other.end(),
        [](const AvDevice& a, const AvDevice& b) { return a.id == b.id && a.text == b.text; });
}

} // namespace

bool AvDeviceList::Snapshot::SameAs(const Snapshot& other) const
{
    if (listed != other.listed)
        return false;
    for (int kind = 0; kind < kKinds; ++kind) {
        if (!SameDevices(devices[kind], other.devices[kind])
            || !SameDevices({ defaults[kind] }, { other.defaults[kind] }))
            return false;
    }
    return true;
}

AvDeviceList::AvDeviceList(Lister lister, QObject* parent)
    : QObject(parent)
    , m_lister(std::move(lister))
    , m_pWorker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("Device list"));
    // The worker has no parent because Qt refuses to move an object that has one to another
    // thread.
    m_pWorker->moveToThread(&m_thread);
    m_thread.start(QThread::LowPriority);
}

AvDeviceList::~AvDeviceList()
{
    // A listing under way is not broken off: quit takes effect once it returns, and wait blocks
    // until then, so the lister and the mutex outlive their last use.
    m_thread.quit();
    m_thread.wait();
    delete m_pWorker; // its thread has ended
}

const AvDeviceList::Snapshot& AvDeviceList::CurrentOrListNow()
{
    // Passes the old answer count on, since this list answers no numbered request: callers of
    // AfterFreshList go on waiting for the worker's. If the worker is listing at this moment,
    // ListOnce first waits for it to finish.
    if (!m_snapshot.listed)
        Publish(ListOnce(), m_dwAnswered);
    return m_snapshot;
}

void AvDeviceList::Refresh()
{
    // Requests made during a listing share one more. With listing 1 running, two further calls
    // raise the count to 3, and the next listing answers both.
    ++m_dwAsked;
    if (!m_bListing)
        StartListing();
}

void AvDeviceList::AfterFreshList(QObject* context, std::function<void()> then)
{
    Refresh();
    // A listing already running carries a lower number, so its result does not satisfy this
    // request.
    const quint64 request = m_dwAsked;
    WhenRefreshed(
        context, [this, request] { return m_dwAnswered >= request; }, std::move(then));
}

void AvDeviceList::AfterFirstList(QObject* context, std::function<void()> then)
{
    if (m_snapshot.listed) {
        then();
        return;
    }
    if (!m_bListing)
        Refresh();
    WhenRefreshed(
        context, [] { return true; }, std::move(then));
}

void AvDeviceList::WhenRefreshed(
    QObject* context, std::function<bool()> ready, std::function<void()> then)
{
    // Owned by the context, so that deleting the context also cuts the connection and drops the
    // callback.
    auto* waiter = new QObject(context);
    connect(this, &AvDeviceList::Refreshed, waiter, [this, waiter, ready, then] {
        if (!ready())
            return;
        // Disconnected before the callback runs, as the callback may itself cause another
        // Refreshed and would then be run again.
        disconnect(this, nullptr, waiter, nullptr);
        waiter->deleteLater();
        then();
    });
}

void AvDeviceList::StartListing()
{
    m_bListing = true;
    // The request count is captured before the listing begins: a request that comes later may
    // concern a change this listing missed, and must not count as answered.
    QMetaObject::invokeMethod(
        m_pWorker,
        [this, answers = m_dwAsked] {
            const Snapshot snapshot = ListOnce();
            QMetaObject::invokeMethod(
                this, [this, snapshot, answers] { Listed(snapshot, answers); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void AvDeviceList::Listed(const Snapshot& snapshot, quint64 answers)
{
    m_bListing = false;
    // The next listing starts before this one is published. A slot on Refreshed that calls Refresh
    // then finds the flag set and only raises the count, instead of starting a second listing
    // alongside.
    if (m_dwAsked > answers)
        StartListing();
    Publish(snapshot, answers);
}

void AvDeviceList::Publish(const Snapshot& snapshot, quint64 answers)
{
    Snapshot listed = snapshot;
    listed.listed = true;
    // Compared before the old snapshot is replaced. The first list always differs, even with no
    // devices in it, because the initial snapshot is not marked as listed.
    const bool changed = !listed.SameAs(m_snapshot);
    m_snapshot = listed;
    m_dwAnswered = std::max(m_dwAnswered, answers);
    emit Refreshed();
    if (changed)
        emit Changed();
}

AvDeviceList::Snapshot AvDeviceList::ListOnce()
{
    QMutexLocker lock(&m_listing);
    return m_lister();
}

AvDeviceList::Snapshot AvDeviceList::FromSoundServer(const PulseDevices& server,
    const QHash<QString, QVariant>& outputs, const QHash<QString, QVariant>& inputs)
{
    Snapshot snapshot;
    if (!server.reached)
        return snapshot;
    ListServerDevices(
        snapshot, AvDeviceSource::Speaker, server.sinks, server.defaultSink, outputs);
    ListServerDevices(
        snapshot, AvDeviceSource::Microphone, server.sources, server.defaultSource, inputs);
    return snapshot;
}

AvDeviceList::Snapshot AvDeviceList::ListSystem()
{
    Snapshot snapshot = FromSoundServer(
        PulseDevices::List(), Records(QAudio::AudioOutput), Records(QAudio::AudioInput));
    for (const QCameraInfo& info : QCameraInfo::availableCameras())
        snapshot.devices[AvDeviceSource::Camera] << FromCamera(info);
    snapshot.defaults[AvDeviceSource::Camera] = FromCamera(QCameraInfo::defaultCamera());
    // Set even when the sound server was not reached: a list with cameras alone is still an
    // answer.
    snapshot.listed = true;
    return snapshot;
}

AvDeviceList& AvDeviceList::System()
{
    // The application owns the list and deletes it; the guarded pointer then turns null, and a
    // later call makes a new list instead of returning a dangling one.
    static QPointer<AvDeviceList> list;
    if (!list) {
        list = new AvDeviceList(&AvDeviceList::ListSystem, QCoreApplication::instance());
        list->Refresh();
    }
    return *list;
}
