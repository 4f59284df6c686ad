/*
 * Runs the device dialog against an engine that records its calls, and judges the dialog mostly by
 * two of them: "Devices" for an enumeration and "SelectDevice" for a choice applied. init() builds
 * a fresh engine, main window and dialog for each test, with two microphones, three speakers and
 * one camera. The lists are made on first need, by opening the dialog or by a lookup by name. They
 * survive OK and are dropped on cancel, so tests clear the record at the point from which calls
 * count.
 */
#include "LogCapture.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "core/Resources.h"
#include "media/DeviceManager.h"
#include "platform/RecordingRtcEngine.h"
#include "platform/UserDefaults.h"
#include "window/TopArea.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

namespace {

// The first value is the device's place in the list, taken from the size before it is appended: 0,
// 1, 2. The id is built from the name, so a recorded selection shows which device was meant.
QList<RtcEngineDevice> Devices(int type, const QStringList& names)
{
    QList<RtcEngineDevice> devices;
    for (const QString& name : names)
        devices.append({ devices.size(), type, QStringLiteral("id:") + name, name });
    return devices;
}

// The texts as shown, which includes the notice a box displays when there are no devices of its
// kind.
QStringList Rows(const QComboBox* box)
{
    QStringList rows;
    for (int i = 0; i < box->count(); ++i)
        rows << box->itemText(i);
    return rows;
}

} // namespace

// The device dialog over a recording engine: it lists the engine's devices,
// applies the choices, forgets them when cancelled, and finds a device by
// the name the device check knows it by.
class TestDeviceManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingRtcEngine> m_engine;
    std::unique_ptr<DeviceManager> m_dialog;
    std::unique_ptr<QWidget> m_window;

    QPushButton* button(const char* name)
    {
        return m_dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // The selections in the order they were made, each as a list of engine type and device id. The
    // QVariant wrapper keeps a call together as one element; appending the argument list directly
    // would flatten two calls into four loose values.
    QVariantList selections()
    {
        QVariantList made;
        for (const RecordingRtcEngine::Call& call : m_engine->Calls()) {
            if (call.operation == QLatin1String("SelectDevice"))
                made << QVariant(call.arguments);
        }
        return made;
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/devices.ini"));
        // Started once for all the tests and released after the last, while engine, window and
        // dialog are made anew by init().
        Nexus::Instance()->Starting();
    }

    void cleanupTestCase() { Nexus::ReleaseInstance(); }

    void init()
    {
        m_engine = std::make_unique<RecordingRtcEngine>();
        RtcEngine::SetInstance(m_engine.get());
        m_engine->SetDevices(RtcEngineDevice::Microphone,
            Devices(0, { QStringLiteral("内置麦克风"), QStringLiteral("USB 麦克风") }));
        // The order matters to aDeviceIsFoundByItsName(): the second name contains the third, so a
        // search that took the first match would pick the wrong speaker.
        m_engine->SetDevices(RtcEngineDevice::Speaker,
            Devices(1,
                { QStringLiteral("耳机 (蓝牙)"), QStringLiteral("内置扬声器"),
                    QStringLiteral("扬声器") }));
        m_engine->SetDevices(RtcEngineDevice::Camera, Devices(3, { QStringLiteral("模拟摄像头") }));
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 640);
        Nexus::SetMainWindow(m_window.get());
        m_dialog = std::make_unique<DeviceManager>();
    }

    void cleanup()
    {
        // Before the window: a QWidget deletes its children, so a dialog parented to the window
        // would already be gone when m_dialog came to delete it. The engine goes last, after those
        // that may still call it.
        m_dialog.reset();
        Nexus::SetMainWindow(nullptr);
        m_window.reset();
        m_engine.reset();
    }

    void theDialogIsCentredAndListsTheEnginesDevices()
    {
        QCOMPARE(m_dialog->size(), QSize(524, 374));
        m_dialog->ShowDialog();
        QVERIFY(m_dialog->isVisibleTo(m_window.get()));
        // With these sizes the corner is at (238, 133), in the main window's coordinates.
        QCOMPARE(m_dialog->pos(), QPoint((1000 - 524) / 2, (640 - 374) / 2));
        QCOMPARE(Rows(m_dialog->MicrophoneBox()), QStringList({ "内置麦克风", "USB 麦克风" }));
        QCOMPARE(Rows(m_dialog->SpeakerBox()).size(), 3);
        QCOMPARE(Rows(m_dialog->CameraBox()), QStringList { "模拟摄像头" });
        // The device report counts microphones and speakers.
        QCOMPARE(Nexus::GetSettings()->m_dwMicDeviceCount.load(), 2);
        QCOMPARE(Nexus::GetSettings()->m_dwSoundDeviceCount.load(), 3);
    }

    void okAppliesTheChoicesAndKeepsThem()
    {
        m_dialog->ShowDialog();
        m_dialog->MicrophoneBox()->setCurrentIndex(1);
        m_dialog->SpeakerBox()->setCurrentIndex(2);
        // From here just the calls made by OK are counted, not those of opening the dialog.
        m_engine->ClearCalls();
        button("pushButtonOk")->click();
        QVERIFY(m_dialog->isHidden());
        // The camera is applied as well, though its box was not touched: OK sends the current row
        // of the three kinds, in the order microphone, speaker, camera.
        QCOMPARE(selections(),
            (QVariantList { QVariantList { 0, "id:USB 麦克风" }, QVariantList { 1, "id:扬声器" },
                QVariantList { 3, "id:模拟摄像头" } }));
        // Opened again: the same rows and choices, no new enumeration.
        m_engine->ClearCalls();
        m_dialog->ShowDialog();
        QVERIFY(!m_engine->Operations().contains(QStringLiteral("Devices")));
        QCOMPARE(m_dialog->MicrophoneBox()->currentIndex(), 1);
        QCOMPARE(m_dialog->SpeakerBox()->currentIndex(), 2);
    }

    void cancelCloseAndTheButtonAgainStartOver_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("cancel") << "pushButtonCancel";
        QTest::newRow("close") << "pushButtonClose";
        // No button name stands for a second ShowDialog() while the dialog is open, which closes
        // it like a cancel.
        QTest::newRow("the tool bar's button again") << "";
    }

    void cancelCloseAndTheButtonAgainStartOver()
    {
        QFETCH(QString, way);
        m_dialog->ShowDialog();
        m_dialog->MicrophoneBox()->setCurrentIndex(1);
        if (way.isEmpty())
            m_dialog->ShowDialog();
        else
            button(way.toLatin1().constData())->click();
        QVERIFY(m_dialog->isHidden());
        QCOMPARE(m_dialog->MicrophoneBox()->count(), 0);
        QVERIFY(!m_dialog->IsFilled());
        // The record has not been cleared since init(), so this covers the opening, the changed
        // row and the closing.
        QVERIFY(selections().isEmpty());
        m_engine->ClearCalls();
        m_dialog->ShowDialog();
        QVERIFY(m_engine->Operations().contains(QStringLiteral("Devices")));
        // Row 1 was chosen before the cancel; the new enumeration starts at the first row again.
        QCOMPARE(m_dialog->MicrophoneBox()->currentIndex(), 0);
    }

    // A kind the system has none of says so, as the device check does, and
    // OK applies the other two kinds only.
    void aKindWithoutDevicesSaysSo_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no camera") << int(RtcEngineDevice::Camera) << "暂无可用摄像头";
        QTest::newRow("no microphone") << int(RtcEngineDevice::Microphone) << "暂无可用麦克风";
        QTest::newRow("no speaker") << int(RtcEngineDevice::Speaker) << "暂无可用扬声器";
    }

    void aKindWithoutDevicesSaysSo()
    {
        QFETCH(int, type);
        QFETCH(QString, shown);
        m_engine->SetDevices(type, {});
        m_dialog->ShowDialog();
        // Indexed by the engine's type numbers: 0 microphone, 1 speaker, 3 camera. No row of the
        // data uses 2, so its place is null.
        const QComboBox* boxes[] = { m_dialog->MicrophoneBox(), m_dialog->SpeakerBox(), nullptr,
            m_dialog->CameraBox() };
        QCOMPARE(Rows(boxes[type]), QStringList { shown });
        m_engine->ClearCalls();
        button("pushButtonOk")->click();
        // The notice fills a row of its box but is no device, so OK must not send it to the
        // engine.
        QCOMPARE(selections().size(), 2);
        for (const QVariant& made : selections())
            QVERIFY(made.toList().first().toInt() != type);
    }

    // The device check knows devices by their system names: the exact name
    // wins, else the first that contains it; an empty name selects nothing.
    void aDeviceIsFoundByItsName_data()
    {
        // These are the device check's numbers, not the engine's: 1 microphone, 2 speaker, 3
        // camera. They turn into 0, 1 and 3 in the recorded selection, so a speaker asked for as 2
        // is selected as 1.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantList>("selected");
        QTest::newRow("speaker, exact name before an earlier containing one")
            << 2 << "扬声器" << QVariantList { QVariantList { 1, "id:扬声器" } };
        QTest::newRow("speaker, part of a name")
            << 2 << "蓝牙" << QVariantList { QVariantList { 1, "id:耳机 (蓝牙)" } };
        QTest::newRow("microphone, part of a name")
            << 1 << "USB" << QVariantList { QVariantList { 0, "id:USB 麦克风" } };
        QTest::newRow("no such device") << 1 << "HDMI" << QVariantList {};
        QTest::newRow("an empty name") << 2 << "" << QVariantList {};
        QTest::newRow("camera") << 3 << "模拟摄像头" << QVariantList { QVariantList { 3, "id:模拟摄像头" } };
        // The name does exist, as a camera, so it is the unknown type alone that prevents a
        // selection.
        QTest::newRow("no other kind") << 4 << "模拟摄像头" << QVariantList {};
    }

    void aDeviceIsFoundByItsName()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QVariantList, selected);
        nvclass::test::LogCapture log;
        // Emitted on the dialog itself, in place of the device check. The dialog has not been
        // shown, so the lookup has to work without it ever having been opened.
        emit m_dialog->DefaultDeviceChanged(type, name);
        // Not filled before: the lists are made first, for every type.
        QVERIFY(m_engine->Operations().contains(QStringLiteral("Devices")));
        QCOMPARE(selections(), selected);
        // A failed lookup is logged for the three known types, an empty name included. For type 4
        // nothing is required of the log.
        if (selected.isEmpty() && type >= 1 && type <= 3)
            QVERIFY(log.contains(QStringLiteral("cannot find device id from devicename")));
    }

    void theDeviceCheckOpensThroughTheTitleBar()
    {
        TopArea top;
        Nexus::SetPane(Nexus::Pane::TopArea, &top);
        // Listens before the click, since a spy records just what is emitted after it was made.
        QSignalSpy opened(&top.Bar(), &TitleBar::ShowAVTestDialog);
        m_dialog->ShowDialog();
        button("btnAvTest")->click();
        QVERIFY(m_dialog->isHidden());
        QCOMPARE(opened.size(), 1);
        // The pane is a local object, so it is taken out of Nexus before it goes out of scope.
        Nexus::SetPane(Nexus::Pane::TopArea, nullptr);
    }
};

NVCLASS_TEST_MAIN(TestDeviceManager)
#include "tst_devicemanager.moc"
