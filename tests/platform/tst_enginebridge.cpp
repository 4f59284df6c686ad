/*
 * Puts the free Mac... wrapper functions to the test against a recording engine: rows hold a
 * wrapper call as a std::function, and the tests compare what the engine recorded or what came
 * back. init installs a fresh engine as the shared instance for each row, and cleanup destroys it.
 * Wrapper texts are UTF-8 std::string while the engine's are QString, so many rows carry Chinese
 * text to show the conversion both ways. The last test drops the recording engine and runs the
 * wrappers on the local one.
 */
#include "SoundServer.h"
#include "TestEnv.h"

#include "platform/EngineBridge.h"
#include "platform/RecordingRtcEngine.h"

#include <functional>
#include <memory>

using WrapperCall = std::function<void()>;
using WrapperResult = std::function<int()>;
using DeviceRecords = std::vector<DeviceRecord>;

// QtTest keeps column values in QVariant, so each of these types must be a declared metatype.
// QList<RtcEngineDevice>, used as a column further down, then needs no declaration of its own.
Q_DECLARE_METATYPE(WrapperCall)
Q_DECLARE_METATYPE(WrapperResult)
Q_DECLARE_METATYPE(RtcEngineDevice)
Q_DECLARE_METATYPE(DeviceRecords)

namespace {

// UTF-8 bytes as the widget code holds them.
const std::string kLessonPath = u8"/Users/王老师/Documents/NvClass/录音/第一课.wav";
// The same path as text, which is what the engine must receive. Reading the bytes as Latin-1 would
// not give it.
const QString kLessonPathText = QStringLiteral("/Users/王老师/Documents/NvClass/录音/第一课.wav");

// QVariant's own equality converts between types, so false would pass for 0.
void compareArguments(const QVariantList& actual, const QVariantList& expected)
{
    // A failed QCOMPARE leaves only this function: the size check guards the indexing below, while
    // the calling test runs on, already marked as failed.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        // The type is compared first, so a call recorded with qint64 2 fails against an expected
        // int 2 although the values are equal.
        QCOMPARE(actual[i].userType(), expected[i].userType());
        QCOMPARE(actual[i], expected[i]);
    }
}

void compareRecords(const DeviceRecords& actual, const DeviceRecords& expected)
{
    // Records are compared place by place, so their order counts, and field by field, so a failure
    // shows which field differs.
    QCOMPARE(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual[i].index, expected[i].index);
        QCOMPARE(actual[i].type, expected[i].type);
        QCOMPARE(actual[i].deviceId, expected[i].deviceId);
        QCOMPARE(actual[i].deviceName, expected[i].deviceName);
    }
}

} // namespace

class TestEngineBridge : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingRtcEngine> m_pEngine;

private slots:
    void init()
    {
        m_pEngine = std::make_unique<RecordingRtcEngine>();
        // The instance is set as a bare pointer; m_pEngine stays the owner and must outlive the
        // calls a test makes.
        RtcEngine::SetInstance(m_pEngine.get());
    }

    // No SetInstance(nullptr) here: the engine's destruction alone must end its use as the
    // instance, which wrappersFallBackToTheLocalEngine checks.
    void cleanup() { m_pEngine.reset(); }

    // Each wrapper makes its one engine call; mixing first has the engine
    // follow device changes.
    void wrapperReachesOneEngineCall_data()
    {
        // The rows only store the calls. They run in the test itself, after init, and so reach the
        // engine made for that row.
        QTest::addColumn<WrapperCall>("call");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QVariantList>("arguments");

        QTest::newRow("start recording, Chinese path")
            << WrapperCall([] { MacStartAudioRecording(kLessonPath, 2); }) << "StartAudioRecording"
            << QVariantList { kLessonPathText, 2 };
        QTest::newRow("stop recording") << WrapperCall([] { MacStopAudioRecording(); })
                                        << "StopAudioRecording" << QVariantList {};
        QTest::newRow("start mixing as the media bar does")
            << WrapperCall([] { MacStartAudioMixing(kLessonPath, false, false, 1); })
            << "StartAudioMixing" << QVariantList { kLessonPathText, false, false, 1 };
        // The row above passes two equal flags, which would hide a swap; true next to false shows
        // one.
        QTest::newRow("start mixing, flags kept apart")
            << WrapperCall([] { MacStartAudioMixing("/tmp/a.mp3", true, false, -1); })
            << "StartAudioMixing" << QVariantList { QStringLiteral("/tmp/a.mp3"), true, false, -1 };
        // The bytes ff and fe occur nowhere in UTF-8, so each turns into one U+FFFD and the rest
        // of the path is kept. The hex escape ends at the dot, which is no hex digit.
        QTest::newRow("malformed UTF-8 path still arrives")
            << WrapperCall([] { MacStartAudioRecording("/tmp/\xff\xfe.wav", 2); })
            << "StartAudioRecording" << QVariantList { QStringLiteral("/tmp/\uFFFD\uFFFD.wav"), 2 };
        QTest::newRow("stop mixing")
            << WrapperCall([] { MacStopAudioMixing(); }) << "StopAudioMixing" << QVariantList {};
        QTest::newRow("pause mixing")
            << WrapperCall([] { MacPauseAudioMixing(); }) << "PauseAudioMixing" << QVariantList {};
        QTest::newRow("resume mixing") << WrapperCall([] { MacResumeAudioMixing(); })
                                       << "ResumeAudioMixing" << QVariantList {};
        QTest::newRow("volume") << WrapperCall([] { MacAdjustAudioMixingVolume(37); })
                                << "AdjustAudioMixingVolume" << QVariantList { 37 };
        QTest::newRow("seek") << WrapperCall([] { MacSetAudioMixingPosition(61000); })
                              << "SetAudioMixingPosition" << QVariantList { 61000 };
        QTest::newRow("duration") << WrapperCall([] { MacGetAudioMixingDuration(); })
                                  << "AudioMixingDuration" << QVariantList {};
        QTest::newRow("position") << WrapperCall([] { MacGetAudioMixingCurrentPosition(); })
                                  << "AudioMixingPosition" << QVariantList {};
        QTest::newRow("device in use")
            << WrapperCall([] { MacGetDeviceId(1); }) << "DeviceInUse" << QVariantList { 1 };
        QTest::newRow("select device, Chinese id")
            << WrapperCall([] { MacSetDevice(0, u8"内置麦克风-0"); }) << "SelectDevice"
            << QVariantList { 0, QStringLiteral("内置麦克风-0") };
        // The list filled here is thrown away; enumerationAppends looks at what such a list
        // receives.
        QTest::newRow("enumerate cameras") << WrapperCall([] {
            DeviceRecords devices;
            MacEnumerateDevices(devices, 3);
        }) << "Devices" << QVariantList { 3 };
    }

    void wrapperReachesOneEngineCall()
    {
        QFETCH(WrapperCall, call);
        QFETCH(QString, operation);
        QFETCH(QVariantList, arguments);

        call();
        QList<RecordingRtcEngine::Call> calls = m_pEngine->Calls();
        // takeFirst shortens only the local list, so that the checks below serve all rows:
        // MonitorDeviceChange, StartAudioMixing becomes StartAudioMixing alone.
        if (operation == QLatin1String("StartAudioMixing")) {
            QCOMPARE(calls.size(), 2);
            const RecordingRtcEngine::Call monitor = calls.takeFirst();
            QCOMPARE(monitor.operation, QStringLiteral("MonitorDeviceChange"));
            compareArguments(monitor.arguments, { true });
        }
        // Exactly one call: a wrapper that asked the engine twice fails here, and on an empty list
        // the test stops before first().
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().operation, operation);
        compareArguments(calls.first().arguments, arguments);
    }

    void engineAnswersComeBack_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("answer");
        QTest::addColumn<WrapperResult>("wrapper");
        QTest::addColumn<int>("expected");

        // The cast turns the wrapper's bool into the column's int, true to 1 and false to 0. The
        // type is spelled out because a bare lambda would not match the WrapperResult column.
        const WrapperResult mixing
            = [] { return int(MacStartAudioMixing("/tmp/a.mp3", false, false, 1)); };
        QTest::newRow("mixing started gives true") << "StartAudioMixing" << 0 << mixing << 1;
        QTest::newRow("mixing refused gives false") << "StartAudioMixing" << -1 << mixing << 0;
        // Only 0 counts as success. A wrapper that tested for negative codes would take 7 for a
        // start and give 1.
        QTest::newRow("any non-zero code gives false") << "StartAudioMixing" << 7 << mixing << 0;

        // Unlike mixing, recording hands the engine's code through: -3 comes back as -3, not as a
        // bool.
        const WrapperResult recording = [] { return MacStartAudioRecording("/tmp/l.wav", 2); };
        QTest::newRow("recording started") << "StartAudioRecording" << 0 << recording << 0;
        QTest::newRow("recording refused, code kept")
            << "StartAudioRecording" << -3 << recording << -3;

        const WrapperResult select = [] { return MacSetDevice(1, "spk"); };
        QTest::newRow("device selected") << "SelectDevice" << 0 << select << 0;
        QTest::newRow("device refused, code kept") << "SelectDevice" << -2 << select << -2;

        QTest::newRow("duration") << "AudioMixingDuration" << 183000
                                  << WrapperResult(MacGetAudioMixingDuration) << 183000;
        QTest::newRow("position") << "AudioMixingPosition" << 42500
                                  << WrapperResult(MacGetAudioMixingCurrentPosition) << 42500;
    }

    void engineAnswersComeBack()
    {
        QFETCH(QString, operation);
        QFETCH(int, answer);
        QFETCH(WrapperResult, wrapper);
        QFETCH(int, expected);

        // The answer is set on this row's own engine, so it cannot leak into the next row.
        m_pEngine->SetAnswer(operation, answer);
        QCOMPARE(wrapper(), expected);
    }

    void deviceIdComesBackAsUtf8()
    {
        // Only the microphone gets an id, so kind 1 must come back empty rather than with the
        // microphone's.
        m_pEngine->SetDeviceInUse(RtcEngineDevice::Microphone, QStringLiteral("外接麦克风 (USB)"));
        QCOMPARE(MacGetDeviceId(0), std::string(u8"外接麦克风 (USB)"));
        QCOMPARE(MacGetDeviceId(1), std::string()); // the engine names none
    }

    void enumerationAppends_data()
    {
        QTest::addColumn<QList<RtcEngineDevice>>("engineDevices");
        QTest::addColumn<DeviceRecords>("appended");

        // Already in the caller's list before the enumeration. It leads each expected list, so a
        // wrapper that cleared the list first would fail even with no devices.
        const DeviceRecord kept { 9, 1, "old", u8"前一个" };
        QTest::newRow("no devices") << QList<RtcEngineDevice> {} << DeviceRecords { kept };

        // Index 4 stands before 2, so sorting by index would show as a wrong order.
        const QList<RtcEngineDevice> speakers {
            { 4, 1, QStringLiteral("spk-4"), QStringLiteral("内置扬声器") },
            { 2, 1, QStringLiteral("spk-2"), QStringLiteral("耳机 (蓝牙)") },
        };
        const DeviceRecords speakerRecords {
            kept,
            { 4, 1, "spk-4", u8"内置扬声器" },
            { 2, 1, "spk-2", u8"耳机 (蓝牙)" },
        };
        QTest::newRow("in engine order, converted") << speakers << speakerRecords;

        // The id decides, not the name: the second entry has a name but no id and is dropped, the
        // third has an id but no name and stays with an empty one.
        const QList<RtcEngineDevice> withoutIds {
            { 0, 1, QString(), QString() },
            { 1, 1, QString(), QStringLiteral("幽灵设备") },
            { 2, 1, QStringLiteral("spk-2"), QString() },
        };
        QTest::newRow("entries without an id skipped")
            << withoutIds << DeviceRecords { kept, { 2, 1, "spk-2", "" } };
    }

    void enumerationAppends()
    {
        QFETCH(QList<RtcEngineDevice>, engineDevices);
        QFETCH(DeviceRecords, appended);

        m_pEngine->SetDevices(RtcEngineDevice::Speaker, engineDevices);
        // A device of the other kind is on offer too, so a wrapper that ignored or mixed up the
        // kind would append it.
        m_pEngine->SetDevices(RtcEngineDevice::Microphone,
            { { 0, 0, QStringLiteral("mic"), QStringLiteral("麦克风") } });
        // The list starts with the kept record alone, the first of the expected ones.
        DeviceRecords devices { appended.front() };
        MacEnumerateDevices(devices, 1);
        compareRecords(devices, appended);
    }

    void wrappersFallBackToTheLocalEngine()
    {
        const RtcEngine* destroyed = m_pEngine.get();
        // QtTest calls cleanup again after the test; resetting the empty pointer a second time
        // does nothing.
        cleanup(); // the destroyed engine must not stay in use
        QVERIFY(&RtcEngine::Instance() != destroyed);
        // The local engine: the sound server's microphone, which it
        // selects; an unknown id or a missing file it refuses.
        nvclass::test::SoundServer sound;
        QVERIFY(sound.Start());
        DeviceRecords devices;
        MacEnumerateDevices(devices, 0);
        // Stops the test on an empty list, on which front() below must not be called.
        QVERIFY(!devices.empty());
        QCOMPARE(MacSetDevice(0, devices.front().deviceId), 0);
        QCOMPARE(MacGetDeviceId(0), devices.front().deviceId);
        QVERIFY(MacSetDevice(0, "no such microphone") != 0);
        QVERIFY(!MacStartAudioMixing("/nonexistent/a.mp3", false, false, 1));

        RecordingRtcEngine other;
        RtcEngine::SetInstance(&other);
        MacStopAudioRecording();
        QCOMPARE(other.Calls().size(), 1);
        // Taken out of use before the local engine object goes out of scope. The count staying at
        // 1 shows that the second stop went elsewhere.
        RtcEngine::SetInstance(nullptr);
        MacStopAudioRecording();
        QCOMPARE(other.Calls().size(), 1);
    }
};

NVCLASS_TEST_MAIN_CORE(TestEngineBridge)
#include "tst_enginebridge.moc"
