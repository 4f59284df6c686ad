#include "SoundServer.h"
#include "TestEnv.h"

#include "platform/AvDeviceList.h"
#include "platform/AvDeviceSource.h"

#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Microphones the test plugs in and pulls out. A listing reads them, then
// waits while the test holds it; the threads it ran on are recorded.
class Devices
{
public:
    void SetMicrophones(QStringList names)
    {
        QMutexLocker lock(&m_mutex);
        m_microphones = std::move(names);
    }

    void Hold() { m_bHold = true; }
    void Release(int listings) { m_gate.release(listings); }
    // Until a listing has read the microphones.
    bool WaitRead() { return m_read.tryAcquire(1, 5000); }

    AvDeviceList::Lister Lister()
    {
        return [this] {
            QStringList microphones;
            {
                QMutexLocker lock(&m_mutex);
                m_nMostInside = std::max(m_nMostInside, ++m_nInside);
                m_threads << QThread::currentThread();
                microphones = m_microphones;
            }
            m_read.release();
            if (m_bHold)
                m_gate.acquire();
            AvDeviceList::Snapshot snapshot;
            for (const QString& name : microphones)
                snapshot.devices[AvDeviceSource::Microphone] << AvDevice { name, name, QVariant() };
            snapshot.defaults[AvDeviceSource::Microphone]
                = snapshot.devices[AvDeviceSource::Microphone].value(0);
            QMutexLocker lock(&m_mutex);
            --m_nInside;
            return snapshot;
        };
    }

    QList<QThread*> Threads()
    {
        QMutexLocker lock(&m_mutex);
        return m_threads;
    }

    // The most listings that ran at once.
    int MostAtOnce()
    {
        QMutexLocker lock(&m_mutex);
        return m_nMostInside;
    }

private:
    QMutex m_mutex;
    QStringList m_microphones;
    QList<QThread*> m_threads;
    std::atomic<bool> m_bHold { false };
    QSemaphore m_gate;
    QSemaphore m_read;
    int m_nInside = 0; // listings running now
    int m_nMostInside = 0;
};

QStringList Names(const QList<AvDevice>& devices)
{
    QStringList names;
    for (const AvDevice& device : devices)
        names << device.id;
    return names;
}

} // namespace

// The device list: made on a worker thread and handed to the GUI thread,
// made again when asked, telling changes, and waited for by who must see a
// device that went away.
class TestAvDeviceList : public QObject
{
    Q_OBJECT

    std::unique_ptr<Devices> m_pDevices;

private slots:
    void init()
    {
        m_pDevices = std::make_unique<Devices>();
        m_pDevices->SetMicrophones({ QStringLiteral("mic-a"), QStringLiteral("mic-b") });
    }

    void theListIsMadeOffTheGuiThreadAndHandedOver()
    {
        AvDeviceList list(m_pDevices->Lister());
        QVERIFY(!list.Current().listed);
        QSignalSpy refreshed(&list, &AvDeviceList::Refreshed);
        QSignalSpy changed(&list, &AvDeviceList::Changed);
        list.Refresh();
        QVERIFY(refreshed.wait());
        QVERIFY(list.Current().listed);
        QCOMPARE(Names(list.Current().devices[AvDeviceSource::Microphone]),
            (QStringList { "mic-a", "mic-b" }));
        QCOMPARE(list.Current().defaults[AvDeviceSource::Microphone].id, QStringLiteral("mic-a"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_pDevices->Threads().size(), 1);
        QVERIFY(m_pDevices->Threads().first() != QThread::currentThread());
        // The same devices again: listed, no change.
        list.Refresh();
        QVERIFY(refreshed.wait());
        QCOMPARE(changed.count(), 1);
    }

    // Requests while a listing runs make one more listing after it, which
    // sees what changed before them.
    void requestsDuringAListingBringOneMore()
    {
        AvDeviceList list(m_pDevices->Lister());
        QSignalSpy refreshed(&list, &AvDeviceList::Refreshed);
        m_pDevices->Hold();
        list.Refresh();
        QVERIFY(m_pDevices->WaitRead());
        m_pDevices->SetMicrophones({ QStringLiteral("mic-c") });
        list.Refresh();
        list.Refresh();
        m_pDevices->Release(2);
        QTRY_COMPARE(refreshed.count(), 2);
        QCOMPARE(
            Names(list.Current().devices[AvDeviceSource::Microphone]), QStringList { "mic-c" });
        QVERIFY(!refreshed.wait(200));
        QCOMPARE(m_pDevices->Threads().size(), 2);
    }

    // A microphone pulled out while a listing was under way: who waits for
    // a fresh list is answered by the listing after it, which sees it gone.
    void aWaiterIsAnsweredByAListMadeAfterItAsked()
    {
        AvDeviceList list(m_pDevices->Lister());
        m_pDevices->Hold();
        list.Refresh();
        QVERIFY(m_pDevices->WaitRead());
        m_pDevices->SetMicrophones({});
        QObject check;
        QStringList seen { QStringLiteral("not yet") };
        list.AfterFreshList(
            &check, [&] { seen = Names(list.Current().devices[AvDeviceSource::Microphone]); });
        QSignalSpy refreshed(&list, &AvDeviceList::Refreshed);
        m_pDevices->Release(1);
        QVERIFY(refreshed.wait());
        QCOMPARE(seen, QStringList { "not yet" });
        m_pDevices->Release(1);
        QTRY_VERIFY(seen.isEmpty());
        QVERIFY(list.Current().defaults[AvDeviceSource::Microphone].id.isEmpty());
        // Answered once only.
        seen = QStringList { QStringLiteral("after") };
        m_pDevices->Release(1);
        list.Refresh();
        QVERIFY(refreshed.wait());
        QCOMPARE(seen, QStringList { "after" });
    }

    // A waiter whose context went away is not answered.
    void aWaiterGoneIsNotAnswered()
    {
        AvDeviceList list(m_pDevices->Lister());
        QSignalSpy refreshed(&list, &AvDeviceList::Refreshed);
        bool answered = false;
        {
            QObject check;
            list.AfterFreshList(&check, [&] { answered = true; });
        }
        QVERIFY(refreshed.wait());
        QVERIFY(!answered);
    }

    // Who can wait for the first list is answered by the worker's listing
    // under way, not by one of its own on the GUI thread; once a list is
    // in, at once; and only once.
    void aWaiterForTheFirstListIsAnsweredByTheWorker()
    {
        AvDeviceList list(m_pDevices->Lister());
        QSignalSpy refreshed(&list, &AvDeviceList::Refreshed);
        m_pDevices->Hold();
        list.Refresh();
        QVERIFY(m_pDevices->WaitRead());
        QObject check;
        int answers = 0;
        bool listedWhenAnswered = false;
        list.AfterFirstList(&check, [&] {
            ++answers;
            listedWhenAnswered = list.Current().listed;
        });
        QCOMPARE(answers, 0);
        m_pDevices->Release(1);
        QTRY_COMPARE(answers, 1);
        QVERIFY(listedWhenAnswered);
        QCOMPARE(m_pDevices->Threads().size(), 1);
        QVERIFY(m_pDevices->Threads().first() != QThread::currentThread());
        list.AfterFirstList(&check, [&] { ++answers; });
        QCOMPARE(answers, 2);
        m_pDevices->Release(1);
        list.Refresh();
        QVERIFY(refreshed.wait());
        QCOMPARE(answers, 2);
    }

    // Nothing had started the list: the waiter starts it.
    void aWaiterForTheFirstListStartsIt()
    {
        AvDeviceList list(m_pDevices->Lister());
        QObject check;
        bool answered = false;
        list.AfterFirstList(&check, [&] { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(m_pDevices->Threads().size(), 1);
        QVERIFY(m_pDevices->Threads().first() != QThread::currentThread());
    }

    // An engine made before anything started the list gets one at once.
    void beforeTheFirstListOneCanBeMadeAtOnce()
    {
        AvDeviceList list(m_pDevices->Lister());
        QSignalSpy changed(&list, &AvDeviceList::Changed);
        QCOMPARE(Names(list.CurrentOrListNow().devices[AvDeviceSource::Microphone]),
            (QStringList { "mic-a", "mic-b" }));
        QVERIFY(list.Current().listed);
        QCOMPARE(changed.count(), 1);
    }

    // The system's listers are not safe to run twice at once (Qt's camera
    // list keeps a cache of its own): a list wanted at once while the worker
    // lists waits for it.
    void aListWantedAtOnceWaitsForTheWorkersListing()
    {
        AvDeviceList list(m_pDevices->Lister());
        m_pDevices->Hold();
        list.Refresh();
        QVERIFY(m_pDevices->WaitRead());
        std::thread releaser([this] {
            QThread::msleep(200);
            m_pDevices->Release(2);
        });
        QCOMPARE(Names(list.CurrentOrListNow().devices[AvDeviceSource::Microphone]),
            (QStringList { "mic-a", "mic-b" }));
        releaser.join();
        QCOMPARE(m_pDevices->MostAtOnce(), 1);
    }

    // The source the device check reads follows the list.
    void aListedSourceReadsTheLastList()
    {
        AvDeviceList list(m_pDevices->Lister());
        const std::unique_ptr<AvDeviceSource> source = AvDeviceSource::Listed(list);
        QCOMPARE(source->Listing(), &list);
        QVERIFY(source->Devices(AvDeviceSource::Microphone).isEmpty());
        QSignalSpy refreshed(&list, &AvDeviceList::Refreshed);
        list.Refresh();
        QVERIFY(refreshed.wait());
        QCOMPARE(
            Names(source->Devices(AvDeviceSource::Microphone)), (QStringList { "mic-a", "mic-b" }));
        QCOMPARE(source->DefaultDevice(AvDeviceSource::Microphone).id, QStringLiteral("mic-a"));
        QVERIFY(source->Devices(AvDeviceSource::Camera).isEmpty());
    }

    // Speakers and microphones are the sound server's own: its sinks, and
    // its sources that are no monitor of a sink; the names Qt gives the
    // sound system's plug-ins are no devices.
    void theSoundServersDevicesAreListed_data()
    {
        QTest::addColumn<bool>("reached");
        QTest::addColumn<QString>("defaultSource");
        QTest::addColumn<QStringList>("speakers");
        QTest::addColumn<QStringList>("microphones");
        QTest::addColumn<QString>("defaultMicrophone");
        const QStringList speakers { "alsa_output.analog" };
        const QStringList microphones { "alsa_input.analog", "usb_mic" };
        QTest::newRow("a server") << true << "usb_mic" << speakers << microphones << "usb_mic";
        QTest::newRow("a monitor as default source: no default microphone")
            << true << "alsa_output.analog.monitor" << speakers << microphones << "";
        QTest::newRow("no server: no devices")
            << false << "usb_mic" << QStringList() << QStringList() << "";
    }

    void theSoundServersDevicesAreListed()
    {
        QFETCH(bool, reached);
        QFETCH(QString, defaultSource);
        QFETCH(QStringList, speakers);
        QFETCH(QStringList, microphones);
        QFETCH(QString, defaultMicrophone);
        PulseDevices server;
        server.reached = reached;
        server.sinks = { { "alsa_output.analog", "Built-in Audio", false } };
        server.sources = { { "alsa_output.analog.monitor", "Monitor of Built-in Audio", true },
            { "alsa_input.analog", "Built-in Microphone", false }, { "usb_mic", "", false } };
        server.defaultSink = QStringLiteral("alsa_output.analog");
        server.defaultSource = defaultSource;
        const QHash<QString, QVariant> qtOutputs { { "alsa_output.analog", 1 }, { "lavrate", 2 },
            { "samplerate", 3 } };
        const QHash<QString, QVariant> qtInputs { { "alsa_output.analog.monitor", 4 },
            { "usb_mic", 5 }, { "speexrate", 6 } };
        const AvDeviceList::Snapshot listed
            = AvDeviceList::FromSoundServer(server, qtOutputs, qtInputs);
        QCOMPARE(Names(listed.devices[AvDeviceSource::Speaker]), speakers);
        QCOMPARE(Names(listed.devices[AvDeviceSource::Microphone]), microphones);
        QCOMPARE(listed.defaults[AvDeviceSource::Microphone].id, defaultMicrophone);
        if (!reached)
            return;
        const AvDevice usb = listed.devices[AvDeviceSource::Microphone].last();
        QCOMPARE(usb.text, QStringLiteral("usb_mic")); // no description: its name
        QCOMPARE(usb.record, QVariant(5));
        QCOMPARE(listed.devices[AvDeviceSource::Speaker].first().text,
            QStringLiteral("Built-in Audio"));
    }

    // A sound server of the test's own: its null sink and source, and no
    // monitor, are what the system lists.
    void theSystemListsWhatTheServerHas()
    {
        nvclass::test::SoundServer server;
        QVERIFY(server.Start());
        const AvDeviceList::Snapshot listed = AvDeviceList::ListSystem();
        QCOMPARE(Names(listed.devices[AvDeviceSource::Speaker]), QStringList { "test_sink" });
        QCOMPARE(Names(listed.devices[AvDeviceSource::Microphone]), QStringList { "test_mic" });
        QCOMPARE(listed.defaults[AvDeviceSource::Microphone].id, QStringLiteral("test_mic"));
        QVERIFY(listed.devices[AvDeviceSource::Microphone].first().record.isValid());
    }
};

NVCLASS_TEST_MAIN_CORE(TestAvDeviceList)
#include "tst_avdevicelist.moc"
