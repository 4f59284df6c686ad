#pragma once

#include "platform/AvDevice.h"
#include "platform/PulseDevices.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <functional>

// The speakers, microphones and cameras as last listed. Listing them asks
// the sound system (ALSA takes a tenth of a second and more a list), so a
// worker thread lists and the GUI thread reads the last list it handed
// over. A list is made when asked for; who must see a device that went away
// waits for a list made after it asked. Lives on the GUI thread.
class AvDeviceList : public QObject
{
    Q_OBJECT

public:
    // What one listing found, by AvDeviceSource::Kind.
    struct Snapshot
    {
        static constexpr int kKinds = 3;
        QList<AvDevice> devices[kKinds]; // in the system's order
        AvDevice defaults[kKinds]; // empty id when the system names none
        bool listed = false; // false until the first listing is in

        bool SameAs(const Snapshot& other) const;
    };
    // Runs on the worker thread, or on the GUI thread for a list wanted at
    // once; never twice at the same time.
    using Lister = std::function<Snapshot()>;

    explicit AvDeviceList(Lister lister, QObject* parent = nullptr);
    ~AvDeviceList() override;

    const Snapshot& Current() const { return m_snapshot; }
    // The same; before the first list is in, one is made here and now. For
    // callers that cannot do without (an engine made before any window
    // started the list): the client starts it at start-up.
    const Snapshot& CurrentOrListNow();
    // Lists again; a request while a listing runs gets one more after it,
    // so what changed before the request is in the list after it.
    void Refresh();
    // Lists again and runs `then` once the list made after this call is in
    // (never once `context` is gone).
    void AfterFreshList(QObject* context, std::function<void()> then);
    // Runs `then` now when a list is in, else once the first one is (never
    // once `context` is gone): for who can wait rather than list on the GUI
    // thread.
    void AfterFirstList(QObject* context, std::function<void()> then);

    // The devices as they are now: the sound server's speakers and
    // microphones and Qt Multimedia's cameras. Slow, never on the GUI
    // thread.
    static Snapshot ListSystem();
    // The sound server's sinks as speakers and its sources that are no
    // monitor of a sink as microphones, with Qt Multimedia's record of each
    // (by name) where it has one; nothing without a server.
    static Snapshot FromSoundServer(const PulseDevices& server,
        const QHash<QString, QVariant>& outputs, const QHash<QString, QVariant>& inputs);
    // The system's list, made on the GUI thread at the first call.
    static AvDeviceList& System();

signals:
    // A listing is in.
    void Refreshed();
    // ... and it differs from the one before.
    void Changed();

private:
    void StartListing();
    void WhenRefreshed(QObject* context, std::function<bool()> ready, std::function<void()> then);
    void Listed(const Snapshot& snapshot, quint64 answers);
    void Publish(const Snapshot& snapshot, quint64 answers);
    Snapshot ListOnce();

    Lister m_lister;
    // Qt's device lists keep caches of their own without a lock.
    QMutex m_listing;
    QThread m_thread;
    QObject* m_pWorker; // on m_thread
    Snapshot m_snapshot;
    quint64 m_dwAsked = 0; // requests so far
    quint64 m_dwAnswered = 0; // requests made before the list on hand began
    bool m_bListing = false;
};
