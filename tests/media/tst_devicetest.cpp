/*
 * Drives the device check dialog with simulated presses and compares its step, result flags,
 * texts, styles and open devices with what is expected. A new main window and FakeDevices are
 * built before each test; Open puts a wizard over them, Run presses through its steps, and the
 * test then reads the wizard and the fakes. FakeDevices logs the inputs and cameras asked for and
 * counts the silent microphones open. Microphones open on a reader's thread, so tests wait for an
 * opening but check a release at once. The wizard in m_wizard must go before the window and the
 * devices it points to, which cleanup sees to.
 */
#include "FakeMainWindow.h"
#include "StuckMicrophone.h"
#include "TestEnv.h"
#include "UrlRecorder.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/NoticeCodes.h"
#include "core/Resources.h"
#include "media/DeviceTest.h"
#include "media/DeviceTestWidget.h"
#include "platform/AvDeviceList.h"
#include "platform/AvDeviceSource.h"
#include "platform/MICVolumeAnalyse.h"
#include "widgets/QMeter.h"
#include "window/titlebar/TitleBar.h"

#include <QCamera>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QMutex>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QtEndian>

#include <atomic>
#include <memory>

namespace {

// A microphone that gives nothing, counted in `reading` while it is open.
class SilentMicrophone : public QIODevice
{
public:
    // The opener runs on the reader's thread, so this constructor does too, which is why the
    // counter is atomic. The counter belongs to FakeDevices, so the devices must outlive the
    // microphones they hand out.
    SilentMicrophone(std::atomic<int>* reading, QObject* owner)
        : QIODevice(owner)
        , m_pReading(reading)
    {
        // QIODevice passes reads on to readData only once it is open. Counting comes after, so a
        // test that sees 1 knows the device is already open.
        open(QIODevice::ReadOnly);
        ++*m_pReading;
    }
    ~SilentMicrophone() override { --*m_pReading; }

protected:
    // Zero means no data for now, where -1 would be a read error. The reader therefore stays alive
    // without moving the meter.
    qint64 readData(char*, qint64) override { return 0; }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::atomic<int>* m_pReading;
};

// Devices of the test's own: `count` of each kind, named "<kind> 1", ...,
// the default one of them first or later in the system's order.
class FakeDevices : public AvDeviceSource
{
public:
    // Replaces the list and the default of one kind and leaves the others alone. Set(Speaker, 3,
    // 2) lists "speaker 1" to "speaker 3" with "speaker 3" as the default, because defaultIndex
    // counts from 0 while the names count from 1.
    void Set(Kind kind, int count, int defaultIndex = 0)
    {
        // Indexed by Kind, as m_lists and m_defaults are, so Speaker, Microphone and Camera must
        // keep the values 0, 1 and 2.
        static const char* names[] = { "speaker", "microphone", "camera" };
        m_lists[kind].clear();
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("%1 %2").arg(QLatin1String(names[kind])).arg(i);
            m_lists[kind] << AvDevice { name, name, QVariant() };
        }
        // With no devices the default is an empty AvDevice. QList::value gives the same for an
        // index outside the list instead of failing.
        m_defaults[kind] = count ? m_lists[kind].value(defaultIndex) : AvDevice();
    }

    QList<AvDevice> Devices(Kind kind) const override { return m_lists[kind]; }
    AvDevice DefaultDevice(Kind kind) const override { return m_defaults[kind]; }
    // Logs when the opener is asked for, not when the microphone opens. `opened` therefore tells
    // which device was picked, and `reading` whether one is open now.
    MicrophoneReader::Opener MicrophoneOpener(
        const AvDevice& device, const QAudioFormat&) const override
    {
        opened << QStringLiteral("input ") + device.id;
        if (microphone)
            return microphone;
        // Captures this and is called later on another thread; it touches only the atomic counter
        // there, never the lists or the log.
        return [this](QObject* owner) { return new SilentMicrophone(&reading, owner); };
    }
    // Logs the choice and leaves building the camera to the base class, so the wizard holds a real
    // QCamera object whose lifetime a test can follow with a QPointer.
    QCamera* CreateCamera(const AvDevice& device) const override
    {
        opened << QStringLiteral("camera ") + device.id;
        return AvDeviceSource::CreateCamera(device);
    }

    mutable QStringList opened;
    // The microphones open now, each on its reader's thread.
    mutable std::atomic<int> reading { 0 };
    // Opens the microphones in the silent one's place when set.
    MicrophoneReader::Opener microphone;

private:
    QList<AvDevice> m_lists[3];
    AvDevice m_defaults[3];
};

// The tool bar as far as the device check reaches it: its device dialog
// learns the speaker and microphone chosen.
class FakeMenuBar : public QWidget
{
    Q_OBJECT
signals:
    void UpdateUIByPermission(int permission);
    void UpdateVolumInfo();
    void HidePopUpWidget();
    void ButtonWithCmdPress();
    void ShowAVTestDialog();
public slots:
    void UpdateUIByStates(int) { }
    void SetupLayout(QWidget*) { }
    void SetTalkMode(int) { }
    void InitUI() { }
    void OnDeviceManagerEnum() { }
    void BeginRecord() { }
    void ApplyMicrophone() { }
    void SetMediaConnected(bool) { }
    // Keeps the type number next to the name, as in "2 speaker 2". These numbers are not Kind
    // values: the tests expect 1 for the microphone, 2 for the speaker and 3 for the camera.
    void OnDefaultDeviceChanged(int type, const QString& name)
    {
        chosen << QStringLiteral("%1 %2").arg(type).arg(name);
    }

public:
    QStringList chosen;
};

// The board area as far as the device check reaches it: its notices.
class FakeMiddleArea : public QObject
{
    Q_OBJECT
signals:
    void ShowMsgNotifyWidget(int code);
    void UserRoleGet(int role);
    void DestroyAvPlayer();

public:
    FakeMiddleArea()
    {
        // The class listens to its own signal, so a notice raised by emitting ShowMsgNotifyWidget
        // on the pane ends up in `shown`, in order.
        connect(
            this, &FakeMiddleArea::ShowMsgNotifyWidget, this, [this](int code) { shown << code; });
    }
    QList<int> shown;
};

// Builds the whole style sheet a form icon is expected to have. The comparison is exact, so a
// change of spacing or order in the form's style sheet has to be made here too.
QString Icon(const QString& folder, const char* file)
{
    return QStringLiteral("QPushButton{image: url(:resource/avtest/%1/%2);border:0px;}")
        .arg(folder, QLatin1String(file));
}

// One speaker and one microphone, no camera, listed as the system's are:
// on the list's own thread, which it records; the microphone can be pulled.
class ListedDevices
{
public:
    // The returned function holds a pointer to this object and runs on the list's thread, so the
    // object must be declared before the AvDeviceList that uses it and thus be destroyed after it.
    AvDeviceList::Lister Lister()
    {
        return [this] {
            // Held for the whole listing, so a snapshot is made either wholly before or wholly
            // after PullMicrophone, and the thread log is not written while Threads copies it.
            QMutexLocker lock(&m_mutex);
            m_threads << QThread::currentThread();
            AvDeviceList::Snapshot snapshot;
            const AvDevice speaker { QStringLiteral("speaker 1"), QStringLiteral("speaker 1"), {} };
            const AvDevice microphone { QStringLiteral("microphone 1"),
                QStringLiteral("microphone 1"), {} };
            snapshot.devices[AvDeviceSource::Speaker] << speaker;
            snapshot.defaults[AvDeviceSource::Speaker] = speaker;
            // Without the microphone both its list and its default stay empty, the same state that
            // FakeDevices::Set gives for a count of 0.
            if (m_bMicrophone) {
                snapshot.devices[AvDeviceSource::Microphone] << microphone;
                snapshot.defaults[AvDeviceSource::Microphone] = microphone;
            }
            return snapshot;
        };
    }
    // Called from the test's thread. It changes only listings made from now on; a snapshot already
    // handed out still names the microphone.
    void PullMicrophone()
    {
        QMutexLocker lock(&m_mutex);
        m_bMicrophone = false;
    }
    // Returns a copy taken under the lock, so the caller can go through it while the list's thread
    // goes on adding.
    QList<QThread*> Threads()
    {
        QMutexLocker lock(&m_mutex);
        return m_threads;
    }

private:
    QMutex m_mutex;
    bool m_bMicrophone = true;
    QList<QThread*> m_threads;
};

// Makes 32 little-endian 16-bit samples, all zero but the one at byte 10, which is the sixth. The
// loudest sample of the block is therefore exactly `peak`.
QByteArray Pcm(qint16 peak)
{
    QByteArray block(64, '\0');
    qToLittleEndian(peak, block.data() + 10);
    return block;
}

} // namespace

// The device check over devices of the test's own: its form and place, the
// step machine with 0, 1 and 2 devices of each kind, the answers, the
// verdicts, and which device is open at which step.
class TestDeviceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<nvclass::test::FakeMainWindow> m_host;
    // The wizard gets a plain pointer to this object. It stays in place through cleanup and is
    // replaced only in the next init, when the old wizard is gone.
    std::unique_ptr<FakeDevices> m_devices;
    // The wizard is also a child of m_host, so it has two possible owners. It must be reset here
    // before the host goes, or the host would delete it first and this pointer would delete it
    // again.
    std::unique_ptr<DeviceTest> m_wizard;
    FakeMenuBar m_menu;

    DeviceTestForm& Form() { return m_wizard->Form(); }

    // A wizard over `speakers`, `microphones` and `cameras` devices, opened
    // as the title bar opens it.
    void Open(int speakers, int microphones, int cameras)
    {
        // The lists have to be set before the wizard is built and refreshed, since
        // RefreshAllDevices fills the combo boxes from them. The default is the first device of
        // each kind.
        m_devices->Set(AvDeviceSource::Speaker, speakers);
        m_devices->Set(AvDeviceSource::Microphone, microphones);
        m_devices->Set(AvDeviceSource::Camera, cameras);
        m_wizard = std::make_unique<DeviceTest>(m_host.get(), m_devices.get());
        m_wizard->hide();
        m_wizard->RefreshAllDevices();
        // Entering the speaker step replaces the help state the form is built in with that of the
        // devices found, before the window comes up.
        m_wizard->OnBtnAudioOutClicked();
        m_wizard->ShowDialog();
    }

    // The answer buttons of the step on show.
    QPushButton* Left()
    {
        // Steps run from 1 to 4 but only the first three have answers. Left and Right must not be
        // called on the result step, where the index would be 3 in a table of three.
        QPushButton* buttons[] = { Form().btn14AudioOut, Form().btn14AudioIn, Form().btn14Camera };
        return buttons[m_wizard->Step() - 1];
    }
    QPushButton* Right()
    {
        QPushButton* buttons[] = { Form().btn24AudioOut, Form().btn24AudioIn, Form().btn24Camera };
        return buttons[m_wizard->Step() - 1];
    }

    void Press(QWidget* widget)
    {
        // A widget counts as visible only if its parents are too, so this also fails for an answer
        // belonging to a step not on show. The failure leaves Press alone; the script goes on with
        // its next word, the test already marked as failed.
        QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // Runs a script of presses: play, check, yes, no (the left and right
    // answer of the step on show), tab1 ... tab4.
    void Run(const QString& script)
    {
        // In tab order, so that "tab3" gives 3 and picks index 2, the camera.
        QWidget* tabs[]
            = { Form().tab4AudioOut, Form().tab4AudioIn, Form().tab4Camera, Form().tab4Result };
        // Left and Right look up the step anew for each word, so the same "yes" presses different
        // buttons. In "play yes check yes yes" the first is the speaker's, the second the
        // microphone's and the third the camera's, which needs no word before it because that step
        // asks at once.
        for (const QString& action : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (action == QLatin1String("play"))
                Press(Form().label4AOutPlay);
            else if (action == QLatin1String("check"))
                Press(Form().btn4AInCheck);
            else if (action == QLatin1String("yes"))
                Press(Left());
            else if (action == QLatin1String("no"))
                Press(Right());
            else if (action.startsWith(QLatin1String("tab")))
                Press(tabs[action.mid(3).toInt() - 1]);
            else
                QFAIL(qPrintable(action));
        }
    }

    QStringList Verdicts()
    {
        return { Form().btnAOutResult->text(), Form().btnAInResult->text(),
            Form().btnCameraResult->text() };
    }

    // A tab icon shows the verdict as well: the kind's own picture while undecided, then
    // successed.png or failed.png.
    QStringList TabIcons()
    {
        return { Form().btn4AuioOut->styleSheet(), Form().btn4AuioIn->styleSheet(),
            Form().btn4Camera->styleSheet() };
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        // One menu bar serves the whole run and stays registered, which is why init empties its
        // record before each test.
        Nexus::SetPane(Nexus::Pane::MenuBar, &m_menu);
    }

    void init()
    {
        // The size matters: the positions expected below are worked out from 1000 by 640.
        m_host = std::make_unique<nvclass::test::FakeMainWindow>();
        m_host->resize(1000, 640);
        m_host->show();
        Nexus::SetMainWindow(m_host.get());
        m_devices = std::make_unique<FakeDevices>();
        m_menu.chosen.clear();
    }

    void cleanup()
    {
        // Goes first, while the window, the devices and the profile setting it may use are still
        // there. The window is taken out of Nexus before it is deleted, so Nexus is not left
        // pointing to it.
        m_wizard.reset();
        Nexus::SetMainWindow(nullptr);
        Nexus::SetProfile(nullptr);
        m_host.reset();
    }

    // Uses a wizard of its own without a parent and without Open, because Open's change to the
    // speaker step would already have altered the form.
    void theFormAsBuiltShowsTheSpeakersHelpState()
    {
        m_devices->Set(AvDeviceSource::Speaker, 1);
        DeviceTest wizard(nullptr, m_devices.get());
        QCOMPARE(wizard.size(), QSize(711, 524));
        QFrame* content = wizard.findChild<QFrame*>(QStringLiteral("DeviceTest"));
        QVERIFY(content);
        // A margin of 12 on each side: 12 + 687 + 12 is the width 711, and 12 + 500 + 12 the
        // height 524.
        QCOMPARE(content->geometry(), QRect(12, 12, 687, 500));
        DeviceTestForm& form = wizard.Form();
        QCOMPARE(wizard.Step(), 1);
        QCOMPARE(wizard.ResultFlags(), 0u);
        QVERIFY(!form.notify4AOut->isHidden());
        QCOMPARE(form.btn14AudioOut->text(), QStringLiteral("重新检测"));
        // Both buttons carry the same text here. In the help state reached by a negative answer
        // the right one reads "跳过" instead.
        QCOMPARE(form.btn24AudioOut->text(), QStringLiteral("重新检测"));
        QCOMPARE(form.btn14AudioOut->y(), 397);
        QCOMPARE(form.box4AudioOut->size(), QSize(528, 428));
        // A step not on show has its box folded to height 0; the result step is checked for the
        // same further down.
        QCOMPARE(form.box4AudioIn->height(), 0);
        // The x1 folder holds only until the dialog is shown; from then on the icons are expected
        // from x1.5.
        QCOMPARE(form.btn4AuioOut->styleSheet(), Icon(QStringLiteral("x1"), "speaker.png"));
        QCOMPARE(form.slider4AOut->maximum(), 255);
        QCOMPARE(form.slider4AIn->maximum(), 255);
        QCOMPARE(form.progressBar->geometry(), QRect(246, 127, 200, 20));
        // Until the first step change nothing is open.
        QVERIFY(m_devices->opened.isEmpty());
        QVERIFY(!wizard.Camera());
    }

    void itShowsCentredInTheMainWindowOnlyWhileHidden()
    {
        Open(1, 1, 1);
        QCOMPARE(m_wizard->parentWidget(), m_host.get());
        // Centred: (1000 - 711) / 2 is 144 after rounding down, and (640 - 524) / 2 is 58.
        QCOMPARE(m_wizard->pos(), QPoint(144, 58));
        QVERIFY(m_wizard->isVisible());
        // The build's scale folder while none is chosen.
        QCOMPARE(Form().btnAOutResultIcon->styleSheet(),
            Icon(QStringLiteral("x1.5"), "result_speaker.png"));
        // The position and one icon are spoiled on purpose. If ShowDialog did its layout again on
        // a visible window, both would be put right and the comparisons below would fail.
        m_wizard->move(5, 5);
        Form().btnAOutResultIcon->setStyleSheet(QString());
        m_wizard->ShowDialog();
        QCOMPARE(m_wizard->pos(), QPoint(5, 5));
        QCOMPARE(Form().btnAOutResultIcon->styleSheet(), QString());
    }

    // The flags hold one hex digit per kind, speaker lowest, then microphone, then camera. In a
    // digit 1 means working, 4 a negative answer, 8 no device and 0 undecided. So 0x118 reads as
    // camera working, microphone working and no speaker.
    void theStepsTurnAnswersIntoVerdicts_data()
    {
        QTest::addColumn<int>("speakers");
        QTest::addColumn<int>("microphones");
        QTest::addColumn<int>("cameras");
        QTest::addColumn<QString>("script");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QStringList>("verdicts");
        QTest::addColumn<QStringList>("icons");
        const QString ok = QStringLiteral("正常");
        const QString broken = QStringLiteral("异常");
        const QString none = QStringLiteral("暂无可用设备");
        const QString unknown = QStringLiteral("未检测");
        const QString good = QStringLiteral("successed.png");
        const QString bad = QStringLiteral("failed.png");
        const QString allYes = QStringLiteral("play yes check yes yes");
        QTest::newRow("one of each, all work")
            << 1 << 1 << 1 << allYes << 0x111u << QStringList { ok, ok, ok }
            << QStringList { good, good, good };
        QTest::newRow("two of each, all work")
            << 2 << 2 << 2 << allYes << 0x111u << QStringList { ok, ok, ok }
            << QStringList { good, good, good };
        // With no device the left button is the skip, so "yes" moves on without any "play" or
        // "check" before it.
        QTest::newRow("nothing present: three skips")
            << 0 << 0 << 0 << QStringLiteral("yes yes yes") << 0x888u
            << QStringList { none, none, none } << QStringList { bad, bad, bad };
        QTest::newRow("no speaker")
            << 0 << 1 << 2 << QStringLiteral("yes check yes yes") << 0x118u
            << QStringList { none, ok, ok } << QStringList { bad, good, good };
        QTest::newRow("no microphone, the speaker still works")
            << 1 << 0 << 1 << QStringLiteral("play yes yes yes") << 0x181u
            << QStringList { ok, none, ok } << QStringList { good, bad, good };
        QTest::newRow("no camera")
            << 2 << 1 << 0 << QStringLiteral("play yes check yes yes") << 0x811u
            << QStringList { ok, ok, none } << QStringList { good, good, bad };
        // The first "no" answers the question and brings the help, the second presses "跳过" there.
        // The speaker digit stays 4, which gives 0x114.
        QTest::newRow("speaker not heard, skipped")
            << 1 << 1 << 1 << QStringLiteral("play no no check yes yes") << 0x114u
            << QStringList { broken, ok, ok } << QStringList { bad, good, good };
        // After "no" the left button reads "重新检测", so the "yes" that follows clears the 4 and
        // stays on the speaker step. The next "play yes" then sets it to 1.
        QTest::newRow("speaker not heard, tried again, heard")
            << 1 << 1 << 1 << QStringLiteral("play no yes play yes check yes yes") << 0x111u
            << QStringList { ok, ok, ok } << QStringList { good, good, good };
        QTest::newRow("microphone not heard, skipped")
            << 1 << 2 << 1 << QStringLiteral("play yes check no no yes") << 0x141u
            << QStringList { ok, broken, ok } << QStringList { good, bad, good };
        QTest::newRow("camera not seen, skipped")
            << 1 << 2 << 2 << QStringLiteral("play yes check yes no no") << 0x411u
            << QStringList { ok, ok, broken } << QStringList { good, good, bad };
        QTest::newRow("straight to the result")
            << 1 << 1 << 1 << QStringLiteral("tab4") << 0u
            << QStringList { unknown, unknown, unknown }
            << QStringList { "speaker.png", "microphone.png", "camera.png" };
        // Before tab1 the flags are 0x14. Entering the speaker step drops its 4 but leaves the
        // microphone's 1, so 0x10 remains. The camera step was on show in between, but without an
        // answer it stays undecided.
        QTest::newRow("back to a broken speaker forgets it, a working microphone stays")
            << 1 << 1 << 1 << QStringLiteral("play no no check yes tab1 tab4") << 0x10u
            << QStringList { unknown, ok, unknown }
            << QStringList { "speaker.png", good, "camera.png" };
    }

    // Every script has to end on the result step, because the checks after Run read the verdicts,
    // the button colours and the released devices there.
    void theStepsTurnAnswersIntoVerdicts()
    {
        QFETCH(int, speakers);
        QFETCH(int, microphones);
        QFETCH(int, cameras);
        QFETCH(QString, script);
        QFETCH(uint, flags);
        QFETCH(QStringList, verdicts);
        QFETCH(QStringList, icons);
        Open(speakers, microphones, cameras);
        Run(script);
        QCOMPARE(m_wizard->Step(), 4);
        QCOMPARE(m_wizard->ResultFlags(), flags);
        QCOMPARE(Verdicts(), verdicts);
        QStringList expectedIcons;
        for (const QString& file : icons)
            expectedIcons << Icon(QStringLiteral("x1.5"), qPrintable(file));
        QCOMPARE(TabIcons(), expectedIcons);
        // The result page stresses one of its two buttons in red: finishing when all three kinds
        // work, testing again in all other cases, an undecided kind included.
        const bool allWorking = flags == 0x111u;
        QCOMPARE(Form().btn24Result->styleSheet().contains(QLatin1String("#FD2D2D")), allWorking);
        QCOMPARE(Form().btn14Result->styleSheet().contains(QLatin1String("#FD2D2D")), !allWorking);
        // Only bit 0x1, a working speaker, turns the text green. Broken, absent and undecided must
        // all leave it without that colour.
        QCOMPARE(Form().btnAOutResult->styleSheet().contains(QLatin1String("#5fc622")),
            bool(flags & 0x1));
        QVERIFY(!Form().box4Result->isHidden());
        QCOMPARE(Form().box4Result->geometry(), QRect(0, 0, 528, 458));
        QVERIFY(Form().box4AudioOut->isHidden());
        QCOMPARE(Form().box4AudioOut->height(), 0);
        // The result step holds no device open.
        QVERIFY(!m_wizard->Camera());
        QVERIFY(!m_wizard->Analyser());
        // Read without waiting: by the time the result step is on show the microphone must already
        // be closed, not just asked to close.
        QCOMPARE(m_devices->reading.load(), 0);
    }

    void aNegativeAnswerBringsHelpAndTryingAgainTheQuestion()
    {
        Open(1, 1, 1);
        // With a speaker present the question stays hidden until something has been played.
        QVERIFY(Form().btn14AudioOut->isHidden());
        QVERIFY(Form().notify4AOut->isHidden());
        Run(QStringLiteral("play"));
        QCOMPARE(Form().btn14AudioOut->text(), QStringLiteral("听得到"));
        QCOMPARE(Form().btn24AudioOut->text(), QStringLiteral("听不到"));
        // The two layouts differ in height: the question's buttons sit at y 230, while those of
        // the help state move down to 397 to leave room for the notice.
        QCOMPARE(Form().btn14AudioOut->pos(), QPoint(90, 230));
        QCOMPARE(Form().btn24AudioOut->pos(), QPoint(245, 230));
        Run(QStringLiteral("no"));
        QVERIFY(Form().notify4AOut->isVisible());
        QCOMPARE(Form().btn14AudioOut->text(), QStringLiteral("重新检测"));
        QCOMPARE(Form().btn24AudioOut->text(), QStringLiteral("跳过"));
        QCOMPARE(Form().btn14AudioOut->y(), 397);
        QCOMPARE(Form().btn24AudioOut->y(), 397);
        // The 4 is set by the answer itself, before the user decides between trying again and
        // skipping.
        QCOMPARE(m_wizard->ResultFlags(), 0x4u);
        Run(QStringLiteral("yes"));
        QCOMPARE(m_wizard->Step(), 1);
        QVERIFY(Form().notify4AOut->isHidden());
        QCOMPARE(Form().btn14AudioOut->text(), QStringLiteral("听得到"));
        QCOMPARE(Form().btn24AudioOut->y(), 230);
        QCOMPARE(m_wizard->ResultFlags(), 0u);
        // The tab icon waits for the next step change.
        QCOMPARE(Form().btn4AuioOut->styleSheet(), Icon(QStringLiteral("x1.5"), "speaker.png"));
    }

    void aStepWithoutDeviceOffersOnlyASkip_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("speaker") << 1 << QStringLiteral("暂无可用扬声器");
        QTest::newRow("microphone") << 2 << QStringLiteral("暂无可用麦克风");
        QTest::newRow("camera") << 3 << QStringLiteral("暂无可用摄像头");
    }

    void aStepWithoutDeviceOffersOnlyASkip()
    {
        QFETCH(int, step);
        QFETCH(QString, placeholder);
        Open(0, 0, 0);
        QWidget* tabs[] = { Form().tab4AudioOut, Form().tab4AudioIn, Form().tab4Camera };
        QComboBox* lists[] = { Form().combox4AOut, Form().combox4AIn, Form().combox4Camera };
        // Open already stands on the speaker step, so only the other two rows need to press a tab.
        if (step != 1)
            Press(tabs[step - 1]);
        QCOMPARE(m_wizard->Step(), step);
        // The placeholder is a real entry of the combo box, so an empty kind counts 1 here and not
        // 0.
        QCOMPARE(lists[step - 1]->count(), 1);
        QCOMPARE(lists[step - 1]->currentText(), placeholder);
        // The skip takes the left button at the question's height, and the right one is hidden.
        // That is why the scripts skip an absent device with "yes" but a broken one with "no".
        QVERIFY(Left()->isVisible());
        QCOMPARE(Left()->text(), QStringLiteral("跳过"));
        QCOMPARE(Left()->y(), 230);
        QVERIFY(Right()->isHidden());
        QVERIFY(!m_wizard->Camera());
        // The play control and the check button only log.
        m_wizard->AudioOutPlay();
        QVERIFY(!m_wizard->AudioOutput());
        m_wizard->AudioInCheck();
        QVERIFY(!m_wizard->Analyser());
        QVERIFY(m_devices->opened.isEmpty());
    }

    void retestingClearsTheVerdictsAndStartsOver()
    {
        Open(1, 1, 1);
        Run(QStringLiteral("play yes check yes yes"));
        // The left button of the result page. It returns to the speaker step and clears all three
        // digits, whereas going back by a tab forgets only what was not working.
        Press(Form().btn14Result);
        QCOMPARE(m_wizard->Step(), 1);
        QCOMPARE(m_wizard->ResultFlags(), 0u);
        QVERIFY(!Form().box4AudioOut->isHidden());
        QCOMPARE(TabIcons(),
            (QStringList { Icon(QStringLiteral("x1.5"), "speaker.png"),
                Icon(QStringLiteral("x1.5"), "microphone.png"),
                Icon(QStringLiteral("x1.5"), "camera.png") }));
        // The tab of the step on show is white and the others grey, so the highlight must have
        // moved from the result tab back to the first.
        QCOMPARE(Form().tab4AudioOut->styleSheet(),
            QStringLiteral("#tab4AudioOut{background-color:#ffffff;border:0px;}"));
        QCOMPARE(Form().tab4Result->styleSheet(),
            QStringLiteral("#tab4Result{background-color:#f2f2f2;border:0px;}"));
    }

    void theCameraOpensBeforeTheMicrophoneIsReleased()
    {
        Open(1, 1, 1);
        Run(QStringLiteral("tab2 check"));
        // The silent microphone is created on the reader's thread some time after the press, so
        // the count has to be waited for.
        QTRY_COMPARE(m_devices->reading.load(), 1);
        QVERIFY(m_wizard->Analyser());
        bool cameraOnWhenReleased = false;
        // The signal comes while the analyser is being destroyed, inside the tab press below, so
        // the lambda sees which devices are held at that very moment. It writes to a local
        // variable, which is fine because the analyser is gone before the test returns.
        connect(m_wizard->Analyser(), &QObject::destroyed, this,
            [&] { cameraOnWhenReleased = m_wizard->Camera() != nullptr; });
        Run(QStringLiteral("tab3"));
        QVERIFY(cameraOnWhenReleased);
        QCOMPARE(m_devices->reading.load(), 0);
        QVERIFY(!m_wizard->Analyser());
        QCOMPARE(m_devices->opened.filter(QStringLiteral("camera")),
            QStringList { QStringLiteral("camera camera 1") });
        // The camera step asks at once.
        QVERIFY(Left()->isVisible());
        QCOMPARE(Left()->text(), QStringLiteral("看得到"));
        Run(QStringLiteral("tab4"));
        QVERIFY(!m_wizard->Camera());
    }

    void askingForTheStepOnShowKeepsOneDeviceOpen()
    {
        Open(1, 1, 1);
        Run(QStringLiteral("tab3"));
        // A QPointer turns null when its object is deleted. Comparing addresses would not do,
        // since a new camera may get the memory of the old one.
        QPointer<QCamera> first = m_wizard->Camera();
        m_wizard->OnBtnCameraClicked();
        QVERIFY(m_wizard->Camera());
        QVERIFY(first.isNull());
        m_wizard->OnBtnAudioInClicked();
        m_wizard->AudioInCheck();
        QTRY_COMPARE(m_devices->reading.load(), 1);
        // Checking again reads the microphone anew, in the old reader's place.
        m_wizard->AudioInCheck();
        // The count may be 0 for a moment, between the old reader's end and the new opening. What
        // must not occur is 2, the same microphone held by two readers.
        QVERIFY(m_devices->reading <= 1);
        QTRY_COMPARE(m_devices->reading.load(), 1);
        QPointer<MICVolumeAnalyse> analyser = m_wizard->Analyser();
        // Entering the microphone step again closes the microphone and puts a new analyser in
        // place, but the device opens only at the next check.
        m_wizard->OnBtnAudioInClicked();
        QCOMPARE(m_devices->reading.load(), 0);
        QVERIFY(m_wizard->Analyser());
        QVERIFY(analyser.isNull());
    }

    void theCameraGoesOffWithTheCheck()
    {
        Open(1, 1, 1);
        Run(QStringLiteral("tab3"));
        QPointer<QCamera> camera = m_wizard->Camera();
        QVERIFY(camera);
        m_wizard.reset();
        QVERIFY(camera.isNull());
    }

    void aTabTakesPressesOnItsIconAndItsText_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("step");
        QTest::newRow("microphone tab") << QStringLiteral("tab4AudioIn") << 2;
        QTest::newRow("microphone icon") << QStringLiteral("btn4AuioIn") << 2;
        QTest::newRow("microphone text") << QStringLiteral("label4AudioInDesc") << 2;
        QTest::newRow("camera text") << QStringLiteral("label4CameraDesc") << 3;
        QTest::newRow("result icon") << QStringLiteral("btn4Result") << 4;
        QTest::newRow("result text") << QStringLiteral("label4Result") << 4;
    }

    void aTabTakesPressesOnItsIconAndItsText()
    {
        QFETCH(QString, part);
        QFETCH(int, step);
        Open(1, 1, 1);
        // Looks the part up by object name, so the names in the table must match the form letter
        // for letter, "btn4AuioIn" included.
        auto* widget = m_wizard->findChild<QWidget*>(part);
        QVERIFY(widget);
        // The click goes through the window system's window, so that window has to be exposed
        // before its coordinates can be used.
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        // Through the window, as a real press finds its widget.
        const QPoint at = widget->mapTo(m_host.get(), widget->rect().center());
        QTest::mouseClick(m_host->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(m_wizard->Step(), step);
    }

    void thePlayControlReactsAnywhereOnIt_data()
    {
        QTest::addColumn<QString>("part");
        QTest::newRow("background") << QStringLiteral("label4AOutPlay");
        QTest::newRow("icon") << QStringLiteral("btnPlay4Aout");
        QTest::newRow("text") << QStringLiteral("labelPlay4Aout");
    }

    void thePlayControlReactsAnywhereOnIt()
    {
        QFETCH(QString, part);
        Open(1, 1, 1);
        QVERIFY(m_wizard->AudioOutput());
        // The press is sent straight to the named part, so each of the three has to start the
        // playing by itself or pass the press on.
        Press(m_wizard->findChild<QWidget*>(part));
        QVERIFY(Form().btn14AudioOut->isVisible());
        QCOMPARE(Form().btn14AudioOut->text(), QStringLiteral("听得到"));
        QCOMPARE(Form().btn14AudioOut->y(), 230);
    }

    void closingReleasesEveryDeviceFinishingOnlyHides()
    {
        Open(1, 1, 1);
        Run(QStringLiteral("tab2 check"));
        // The analyser is open as soon as the check is pressed, while the microphone behind it may
        // still be opening on its thread. Only the count below tells that it is really running.
        QVERIFY(m_wizard->Analyser()->isOpen());
        QTRY_COMPARE(m_devices->reading.load(), 1);
        QCOMPARE(Form().btn4AInCheck->text(), QStringLiteral("请讲话测试"));
        Form().btnClose->click();
        QVERIFY(m_wizard->isHidden());
        // Closing has to wait for the reader to let go of the device, so the count is 0 as soon as
        // the click returns.
        QCOMPARE(m_devices->reading.load(), 0);
        QVERIFY(!m_wizard->Analyser());
        // Showing again does not reopen what closing released; a device comes back only when its
        // step is entered or checked.
        m_wizard->ShowDialog();
        Run(QStringLiteral("tab3"));
        QVERIFY(m_wizard->Camera());
        Form().btnClose->click();
        QVERIFY(!m_wizard->Camera());
        m_wizard->ShowDialog();
        Run(QStringLiteral("tab4"));
        // Finishing needs to release nothing, as the result step holds no device. It leaves the
        // step at 4, so the verdicts are still there afterwards.
        Form().btn24Result->click();
        QVERIFY(m_wizard->isHidden());
        QCOMPARE(m_wizard->Step(), 4);
    }

    // A sound server that never tells the microphone's stream is ready
    // keeps the check's microphone opening for good: the window goes on all
    // the same, the check closes, and the reader goes once the opening ends.
    void aMicrophoneThatNeverOpensLeavesTheWindowFree()
    {
        nvclass::test::StuckMicrophone microphone;
        // Set before the check asks for an opener. It is not undone, because init gives the next
        // test new devices.
        m_devices->microphone = microphone.Opener();
        Open(1, 1, 1);
        Run(QStringLiteral("tab2 check"));
        QVERIFY(microphone.OpensApart());
        // An expected message has to be announced before the action that logs it. The test fails
        // if it does not come, so this also proves that closing met an opening still under way.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("device is still opening"));
        Form().btnClose->click();
        QVERIFY(m_wizard->isHidden());
        QVERIFY(!m_wizard->Analyser());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device cannot be read"));
        // Ends the opening only after the check has closed. The wait that follows matters because
        // `microphone` is a local variable and must not be destroyed while the reader still uses
        // it.
        microphone.Answer();
        QTRY_VERIFY(microphone.Gone());
    }

    void theSpeakerListPutsTheDefaultFirstOnce()
    {
        // Makes the third speaker the default, index 2. Open is not used because it would set the
        // default back to the first.
        m_devices->Set(AvDeviceSource::Speaker, 3, 2);
        m_devices->Set(AvDeviceSource::Microphone, 1);
        m_wizard = std::make_unique<DeviceTest>(m_host.get(), m_devices.get());
        m_wizard->RefreshAllDevices();
        QComboBox* list = Form().combox4AOut;
        // Still three entries: the default moves to the front and does not appear a second time in
        // its old place.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(0), QStringLiteral("speaker 3"));
        QCOMPARE(list->itemText(1), QStringLiteral("speaker 1"));
        QCOMPARE(list->itemText(2), QStringLiteral("speaker 2"));
    }

    // A device chosen is the one the check uses from then on, and the one
    // the lesson's engine is told to use.
    void aChosenDeviceIsUsedAndToldToTheDeviceDialog()
    {
        Open(2, 2, 2);
        Form().combox4AOut->setCurrentIndex(1);
        // Setting the index in code does not emit activated, which Qt sends only for a choice by
        // the user, so the test emits it itself.
        emit Form().combox4AOut->activated(1);
        Run(QStringLiteral("tab2"));
        Form().combox4AIn->setCurrentIndex(1);
        emit Form().combox4AIn->activated(1);
        // The capture runs at once, before "检测麦克风".
        QVERIFY(m_wizard->Analyser());
        QVERIFY(m_wizard->Analyser()->isOpen());
        QTRY_COMPARE(m_devices->reading.load(), 1);
        QCOMPARE(Form().btn4AInCheck->text(), QStringLiteral("检测麦克风"));
        Run(QStringLiteral("tab3"));
        // Entering the step has already opened camera 1. Clearing the log leaves only what the
        // choice itself opens.
        m_devices->opened.clear();
        Form().combox4Camera->setCurrentIndex(1);
        emit Form().combox4Camera->activated(1);
        QCOMPARE(m_devices->opened, QStringList { QStringLiteral("camera camera 2") });
        QCOMPARE(m_menu.chosen,
            (QStringList { QStringLiteral("2 speaker 2"), QStringLiteral("1 microphone 2"),
                QStringLiteral("3 camera 2") }));
        // Coming back, each step opens the device chosen.
        m_devices->opened.clear();
        // Exactly one input is expected: entering the microphone step asks for no opener, the
        // check does. The speaker step adds nothing, because FakeDevices logs only inputs and
        // cameras.
        Run(QStringLiteral("tab1 tab2 check tab3"));
        QCOMPARE(m_devices->opened,
            (QStringList {
                QStringLiteral("input microphone 2"), QStringLiteral("camera camera 2") }));
    }

    void theMeterShowsThreeTimesTheLevel_data()
    {
        QTest::addColumn<int>("peak");
        QTest::addColumn<double>("shown");
        QTest::newRow("silence") << 0 << 0.0;
        // The level is the peak over 32767, and the bar runs to 100. A peak of 8192 gives about
        // 0.25, shown as about 75; 16384 would give just over 150 and is held at 100.
        QTest::newRow("a quarter") << 8192 << 8192.0 / 32767 * 300;
        QTest::newRow("a half fills it") << 16384 << 100.0;
    }

    void theMeterShowsThreeTimesTheLevel()
    {
        QFETCH(int, peak);
        QFETCH(double, shown);
        Open(1, 1, 1);
        Run(QStringLiteral("tab2"));
        MICVolumeAnalyse* analyser = m_wizard->Analyser();
        QCOMPARE(Form().progressBar->value(), 0.0);
        // The block is written straight to the analyser. No microphone has been opened on this
        // step yet, so nothing else can move the bar.
        analyser->Start();
        analyser->write(Pcm(qint16(peak)));
        // Compared with a small tolerance, since the expected value is worked out in floating
        // point and need not match to the last bit.
        QVERIFY(qAbs(Form().progressBar->value() - shown) < 1e-9);
    }

    void theCheckGoesWithItsWindow()
    {
        QPointer<DeviceTest> check;
        {
            TitleBar bar;
            bar.SetupLayout(m_host.get());
            emit bar.ShowAVTestDialog();
            check = bar.DeviceCheck();
            // Put away as the finish button does, its devices kept.
            check->hide();
        }
        // The title bar has already gone with its scope, and the check is a child of the main
        // window. Nothing may keep the check, or the devices it holds, once the window is deleted.
        m_host.reset();
        QVERIFY(check.isNull());
    }

    // Over a list made on another thread, as the system's is: the lists
    // fill when the first listing comes in after the check opened, an
    // answer waits for a list made after it, and a microphone pulled out
    // before its answer counts as none.
    void overAListMadeApartAMicrophoneThatWentAwayCountsAsNone()
    {
        // The declaration order is needed: the list calls into `devices` and the source is made
        // over the list, so they have to be destroyed in the reverse order.
        ListedDevices devices;
        AvDeviceList list(devices.Lister());
        const std::unique_ptr<AvDeviceSource> source = AvDeviceSource::Listed(list);
        m_wizard = std::make_unique<DeviceTest>(m_host.get(), source.get());
        m_wizard->hide();
        m_wizard->RefreshAllDevices();
        m_wizard->OnBtnAudioOutClicked();
        m_wizard->ShowDialog();
        // No events have been handled since the wizard was built, so the first listing cannot have
        // come in and the placeholder is certain to be there. QTRY_COMPARE then runs the event
        // loop until it arrives.
        QCOMPARE(Form().combox4AOut->itemText(0), QStringLiteral("暂无可用扬声器"));
        QTRY_COMPARE(Form().combox4AOut->itemText(0), QStringLiteral("speaker 1"));
        // Needs no wait of its own, because one snapshot brings the devices of all kinds together.
        QCOMPARE(Form().combox4AIn->itemText(0), QStringLiteral("microphone 1"));
        Run("play yes");
        // Unlike over FakeDevices, the step does not change within the press: the answer is held
        // until a newer listing has come in.
        QTRY_COMPARE(m_wizard->Step(), 2);
        Run("check");
        // Pulled after the check has started but before the answer. The listing the "yes" waits
        // for then has no microphone, so the verdict is 0x80, no device, and not 0x10.
        devices.PullMicrophone();
        Run("yes");
        QTRY_COMPARE(m_wizard->Step(), 3);
        Run("yes");
        QTRY_COMPARE(m_wizard->Step(), 4);
        // Together 0x881: the speaker works, and microphone and camera are both absent. The last
        // "yes" was the camera's skip.
        QCOMPARE(m_wizard->ResultFlags(), 0x1u | 0x80u | 0x800u);
        QVERIFY(!devices.Threads().isEmpty());
        QVERIFY(!devices.Threads().contains(QThread::currentThread()));
        // The wizard is a member but its source is local to this test, so it has to go here,
        // before the source and the list are destroyed.
        m_wizard.reset();
    }

    void theTitleBarOpensAndClosesTheCheck()
    {
        TitleBar bar;
        bar.SetupLayout(m_host.get());
        // The signal acts as a switch: the first shows the check, the second hides it and releases
        // its devices, the third shows the same object again.
        emit bar.ShowAVTestDialog();
        DeviceTest* check = bar.DeviceCheck();
        QVERIFY(check);
        QVERIFY(check->isVisible());
        QCOMPARE(check->parentWidget(), m_host.get());
        QCOMPARE(check->pos(), QPoint(144, 58));
        QCOMPARE(check->Step(), 1);
        emit bar.ShowAVTestDialog();
        QVERIFY(check->isHidden());
        QVERIFY(!check->Camera());
        QVERIFY(!check->Analyser());
        emit bar.ShowAVTestDialog();
        QCOMPARE(bar.DeviceCheck(), check);
        QVERIFY(check->isVisible());
    }

    // The support chat opens only for an account the build or the run names;
    // without one the user is told, and nothing opens.
    void theSupportLinkOpensOnlyANamedAccount_data()
    {
        QTest::addColumn<QByteArray>("account");
        QTest::newRow("none set up") << QByteArray();
        QTest::newRow("named at run time") << QByteArray("20261215");
    }

    void theSupportLinkOpensOnlyANamedAccount()
    {
        QFETCH(QByteArray, account);
        nvclass::test::UrlRecorder browser;
        // Both schemes are caught, so the link is recorded whichever of them it uses and no real
        // browser starts. Qt finds the handler's slot by the name "open".
        for (const QString& scheme : { QStringLiteral("http"), QStringLiteral("https") })
            QDesktopServices::setUrlHandler(scheme, &browser, "open");
        FakeMiddleArea middle;
        Nexus::SetPane(Nexus::Pane::MiddleArea, &middle);
        // The variable is there from the start (see CMakeLists.txt) and only
        // its value changes: adding or removing one would move the
        // environment while the device list's thread reads it.
        qputenv("NVCLASS_SUPPORT_ACCOUNT", account);
        DeviceTest wizard(nullptr, m_devices.get());
        QTest::mouseClick(wizard.Form().btnContactSupp, Qt::LeftButton);
        // Everything global is put back before the first comparison. A failing one returns from
        // the test at once and would leave Qt and Nexus pointing to local objects that no longer
        // exist.
        qputenv("NVCLASS_SUPPORT_ACCOUNT", QByteArray());
        for (const QString& scheme : { QStringLiteral("http"), QStringLiteral("https") })
            QDesktopServices::unsetUrlHandler(scheme);
        Nexus::SetPane(Nexus::Pane::MiddleArea, nullptr);
        if (account.isEmpty()) {
            QVERIFY(browser.opened.isEmpty());
            QCOMPARE(middle.shown, QList<int>({ NoticeNoSupportAccount }));
            return;
        }
        // The two outcomes exclude each other: a chat that opens must not raise a notice as well.
        QVERIFY(middle.shown.isEmpty());
        QCOMPARE(browser.opened.size(), 1);
        const QUrl chat = browser.opened.first();
        QCOMPARE(chat.path(), QStringLiteral("/msgrd"));
        QCOMPARE(
            QUrlQuery(chat).queryItemValue(QStringLiteral("uin")), QString::fromLatin1(account));
    }

    // The self-test popup lays a check of its own over its host, below the
    // title bar, at the step it was left on; the devices are listed only on
    // the first showing in a run. The next request puts the check away with
    // its devices released; a host that goes first takes the check along.
    void theSelfTestPopupTogglesACheckOfItsOwn()
    {
        // The flag for the first listing of a run is kept in the profile, so two popups sharing
        // this profile count as one run.
        Profile profile(QStringLiteral("devicetest"), true);
        Nexus::SetProfile(&profile);
        m_devices->Set(AvDeviceSource::Speaker, 1);
        m_devices->Set(AvDeviceSource::Microphone, 1);
        auto popup = std::make_unique<DeviceTestWidget>(m_host.get(), nullptr, m_devices.get());
        // The popup is shown first so that the check further down, that the request hides it,
        // means something.
        popup->show();
        QPointer<DeviceTest> check = popup->Check();
        // The check exists from the start but has no parent and is hidden; the first request
        // places it in the host.
        QVERIFY(check->isHidden());
        QVERIFY(!check->parentWidget());
        popup->OnShowAVTestDialog();
        QCOMPARE(check->parentWidget(), m_host.get());
        QVERIFY(check->isVisible());
        QVERIFY(popup->isHidden());
        // Centred in width as the title bar's check is, but 20 pixels higher than its 58.
        QCOMPARE(check->pos(), QPoint(144, 38));
        QCOMPARE(check->Form().combox4AOut->itemText(0), QStringLiteral("speaker 1"));
        QVERIFY(!profile.m_bDeviceTestFresh);
        check->OnBtnAudioInClicked();
        QTRY_VERIFY(check->Analyser());
        check->AudioInCheck();
        QTRY_COMPARE(m_devices->reading.load(), 1);
        // The same request that showed the check now puts it away, and the microphone has to be
        // closed by the time the call returns.
        popup->OnShowAVTestDialog();
        QVERIFY(check->isHidden());
        QCOMPARE(m_devices->reading.load(), 0);
        // Shown again: no new listing, no step change.
        check->Form().combox4AOut->setItemText(0, QStringLiteral("as left"));
        // The altered entry would be overwritten by a new listing, and the step would be back at 1
        // if the speaker step were entered again.
        popup->OnShowAVTestDialog();
        QVERIFY(check->isVisible());
        QCOMPARE(check->Step(), 2);
        QCOMPARE(check->Form().combox4AOut->itemText(0), QStringLiteral("as left"));
        // A second popup in the same run lists nothing on its first showing.
        DeviceTestWidget second(m_host.get(), nullptr, m_devices.get());
        second.OnShowAVTestDialog();
        QVERIFY(second.Check()->isVisible());
        // The first popup has already used up the run's one listing, so this check's box was not
        // filled even though a speaker is present.
        QVERIFY(second.Check()->Form().combox4AOut->itemText(0) != QStringLiteral("speaker 1"));
        second.OnShowAVTestDialog();
        m_host.reset();
        QVERIFY(check.isNull());
    }
};

// The moc output is included right after this line because the Q_OBJECT classes are defined in
// this source file and not in a header.
NVCLASS_TEST_MAIN(TestDeviceTest)
#include "tst_devicetest.moc"
