/*
 * Leads the user through checking the speaker, the microphone and the camera, then shows a page of
 * verdicts. ChangeStep() is the one way between pages: it shows the page, sets up its answers,
 * opens the new step's device and releases the old one's. The two answer buttons of a step write
 * its result into the bits of m_dwResultFlags, from which the verdicts and the tab icons are
 * drawn. What differs between the three device steps is gathered in Parts(), so the answer logic
 * is written once. Answers and device openings depend on the current device list, which can change
 * while the check is open.
 */
#include "media/DeviceTest.h"

#include "app/Nexus.h"
#include "core/NoticeCodes.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "core/ServiceHosts.h"
#include "core/WebLink.h"
#include "media/DeviceTestLooks.h"
#include "media/NoDeviceTexts.h"
#include "platform/AvDeviceList.h"
#include "platform/AvDeviceSource.h"
#include "platform/MICVolumeAnalyse.h"
#include "platform/MicrophoneReader.h"
#include "platform/WavSource.h"
#include "widgets/FormPlacement.h"
#include "widgets/PaintedCard.h"
#include "widgets/QMeter.h"

#include <QAudioOutput>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QUrlQuery>

namespace {

const QString kTestSound = QStringLiteral(":/resource/avtest/test.wav");
// The answer buttons sit at one of two heights: 230 under the question, or 167 pixels lower at 397
// when the help tips are shown.
constexpr int kQuestionY = 230;
constexpr int kHelpY = 397;
constexpr int kPageWidth = 528;
constexpr int kPageHeight = 458;
const char kDriverTool[] = "https://www.drivergenius.com/";

// Mono 16-bit samples at 16000 a second, so one second of sound is 32000 bytes.
QAudioFormat CheckFormat()
{
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    return format;
}

// The test sound plays at the rate it was made at; the check's own format
// only when it cannot be read.
QAudioFormat SoundFormatOf(WavSource& sound, const QAudioFormat& fallback)
{
    // The file is opened only to learn its format and closed again, so that it is not left open by
    // this probe.
    if (!sound.open(QIODevice::ReadOnly)) {
        qWarning() << "DeviceTest: the test sound is no PCM WAVE file";
        return fallback;
    }
    const QAudioFormat format = sound.Format();
    sound.close();
    return format;
}

// The images exist per display scale; the label of the current scale names the folder they are
// taken from.
QString Folder()
{
    return ScaleLabelOf(Nexus::GetSettings());
}

QString TrCheck(const char* text)
{
    return QCoreApplication::translate("DeviceTest", text);
}

// Only the height changes; the column the form gave the button is kept.
void PlaceAnswer(QPushButton* button, const char* text, int y)
{
    button->setText(TrCheck(text));
    button->move(button->x(), y);
    button->show();
}

} // namespace

// A caller may supply its own source of devices; without one the system's is used. The form is
// built before Connect() and WatchPresses(), which use its widgets.
DeviceTest::DeviceTest(QWidget* parent, const AvDeviceSource* devices)
    : QFrame(parent)
    , m_devices(devices ? *devices : AvDeviceSource::System())
    , m_pContent(new QFrame(this))
    , m_pSound(std::make_unique<WavSource>(kTestSound))
    , m_format(CheckFormat())
{
    m_form.Build(m_pContent);
    resize(m_pContent->width() + 2 * kCardShadow, m_pContent->height() + 2 * kCardShadow);
    m_pContent->move(kCardShadow, kCardShadow);
    Connect();
    WatchPresses();
    // The check's own format is the fallback, so m_format has to be set by now, as the initialiser
    // list does.
    m_soundFormat = SoundFormatOf(*m_pSound, m_format);
    m_form.slider4AOut->setRange(0, 255);
    m_form.slider4AIn->setRange(0, 255);
    // A source may have no list to watch, and then no change of devices is reported to the check.
    if (AvDeviceList* list = m_devices.Listing())
        connect(list, &AvDeviceList::Changed, this, &DeviceTest::OnDevicesChanged);
}

DeviceTest::~DeviceTest()
{
    // The camera has no parent and would stay on.
    ReleaseCamera();
    // Deleting an audio output may run queued events (the ALSA backend
    // does), which must not reach the windows torn down around the check:
    // stopped, it goes once the event loop runs again. It stops pulling
    // from the sound file, a member that goes first. The microphone closes
    // on its reader's thread.
    if (m_pAudioOutput) {
        m_pAudioOutput->stop();
        DisposeLater(m_pAudioOutput);
    }
    CloseMicrophone();
}

// Gets rid of an object without deleting it on the spot. Its signals no longer reach the check,
// and without a parent it is not deleted along with the check; the event loop deletes it later.
void DeviceTest::DisposeLater(QObject* object)
{
    object->disconnect(this);
    object->setParent(nullptr);
    object->deleteLater();
}

void DeviceTest::Connect()
{
    const DeviceTestForm& f = m_form;
    connect(f.btnClose, &QPushButton::clicked, this, &DeviceTest::HideDialog);
    for (QPushButton* link : { f.btn4Driver1, f.btn4Driver2, f.btn4Driver3 })
        connect(link, &QPushButton::clicked, this, &DeviceTest::OnDriverLinkJump);
    connect(f.btnContactSupp, &QPushButton::clicked, this, &DeviceTest::OnContactSupportLinkJump);
    connect(f.btn14AudioOut, &QPushButton::clicked, this, &DeviceTest::OnBtn14AudioOutClicked);
    connect(f.btn24AudioOut, &QPushButton::clicked, this, &DeviceTest::OnBtn24AudioOutClicked);
    connect(f.slider4AOut, &QSlider::valueChanged, this, &DeviceTest::SetAudioOutputVolume);
    connect(f.btnRefresh4AOut, &QPushButton::clicked, this, &DeviceTest::OnRefreshAOutDevice);
    // The boxes are connected by activated, which only a user's choice emits, so filling a box or
    // setting its row from code does not switch devices.
    connect(f.combox4AOut, qOverload<int>(&QComboBox::activated), this,
        &DeviceTest::AudioOutputDeviceChanged);
    connect(f.slider4AIn, &QSlider::valueChanged, this, &DeviceTest::SetAudioInputVolume);
    connect(f.btn4AInCheck, &QPushButton::clicked, this, &DeviceTest::AudioInCheck);
    connect(f.btn14AudioIn, &QPushButton::clicked, this, &DeviceTest::OnBtn14AudioInClicked);
    connect(f.btn24AudioIn, &QPushButton::clicked, this, &DeviceTest::OnBtn24AudioInClicked);
    connect(f.btnRefresh4AIn, &QPushButton::clicked, this, &DeviceTest::OnRefreshAInDevice);
    connect(f.combox4AIn, qOverload<int>(&QComboBox::activated), this,
        &DeviceTest::AudioInputDeviceChanged);
    connect(f.btn14Camera, &QPushButton::clicked, this, &DeviceTest::OnBtn14CameraClicked);
    connect(f.btn24Camera, &QPushButton::clicked, this, &DeviceTest::OnBtn24CameraClicked);
    connect(f.btnRefresh4VOut, &QPushButton::clicked, this, &DeviceTest::OnRefreshVOutDevice);
    connect(f.combox4Camera, qOverload<int>(&QComboBox::activated), this,
        &DeviceTest::VideoOutDeviceChanged);
    connect(f.btn14Result, &QPushButton::clicked, this, &DeviceTest::OnReTest);
    // Plain hide is enough on the result page: ChangeStep() released the device of the step before
    // when it came here.
    connect(f.btn24Result, &QPushButton::clicked, this, &QWidget::hide);
}

// Tabs, their icons and the play controls are watched for presses through eventFilter(), since the
// tabs are frames and have no click signal.
void DeviceTest::WatchPresses()
{
    const DeviceTestForm& f = m_form;
    for (QWidget* watched : std::initializer_list<QWidget*> { f.tab4AudioOut, f.tab4AudioIn,
             f.tab4Camera, f.tab4Result, f.btn4AuioOut, f.btn4AuioIn, f.btn4Camera, f.btn4Result,
             f.label4AOutPlay, f.btnPlay4Aout, f.labelPlay4Aout })
        watched->installEventFilter(this);
}

// Old verdicts are dropped before the three lists are refreshed, as they belong to devices that
// may no longer be there.
void DeviceTest::RefreshAllDevices()
{
    m_dwResultFlags = 0;
    OnRefreshAOutDevice();
    OnRefreshAInDevice();
    OnRefreshVOutDevice();
}

void DeviceTest::paintEvent(QPaintEvent*)
{
    PaintCard(this);
}

void DeviceTest::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    ListAgain();
}

void DeviceTest::ShowDialog()
{
    // A second request while the check is open does nothing, so a running step is not disturbed.
    if (!isHidden())
        return;
    QWidget* mainWindow = Nexus::GetMainWindow();
    // The check is made a child of the main window before it is centred, because the follower
    // below centres it over its parent.
    if (mainWindow)
        AdoptChild(this, mainWindow);
    const QString folder = Folder();
    const struct
    {
        QPushButton* button;
        const char* file;
    } icons[] = { { m_form.btn4AuioOut, "speaker.png" }, { m_form.btn4AuioIn, "microphone.png" },
        { m_form.btn4Camera, "camera.png" }, { m_form.btn4Result, "result.png" },
        { m_form.btnPlay4Aout, "play.png" }, { m_form.btnAOutResultIcon, "result_speaker.png" },
        { m_form.btnAInResultIcon, "result_microphone.png" },
        { m_form.btnCameraResultIcon, "result_camera.png" } };
    // The icons are set on each opening and not in the constructor, so they come from the folder
    // of the scale in use at that time.
    for (const auto& [button, file] : icons)
        button->setStyleSheet(DeviceTestLooks::Image(folder, file));
    if (mainWindow) {
        CentreOver(this, mainWindow);
        // Keeps the check centred when the window it lies over is resized. The parent is asked for
        // at that moment and may be null.
        ResizeFollower::Attach(this, [this] {
            if (QWidget* parent = parentWidget())
                CentreOver(this, parent);
        });
    }
    show();
    raise();
}

// Stops all three kinds of device without asking which step is on show, so nothing keeps
// recording, playing or filming behind a closed check.
void DeviceTest::HideDialog()
{
    hide();
    ReleaseAudioIn();
    StopAudioOut();
    ReleaseCamera();
}

bool DeviceTest::eventFilter(QObject* watched, QEvent* event)
{
    // Other events of the watched widgets pass straight on to the base class.
    if (event->type() != QEvent::MouseButtonPress)
        return QFrame::eventFilter(watched, event);
    const DeviceTestForm& f = m_form;
    const struct
    {
        QObject* tab;
        QObject* icon;
        int step;
        const char* log;
    } tabs[] = { { f.tab4AudioOut, f.btn4AuioOut, StepAudioOut, "press lab1" },
        { f.tab4AudioIn, f.btn4AuioIn, StepAudioIn, "press  lab2" },
        { f.tab4Camera, f.btn4Camera, StepCamera, "press  lab3" },
        { f.tab4Result, f.btn4Result, StepResult, "press  lab4" } };
    for (const auto& [tab, icon, step, log] : tabs) {
        if (watched != tab && watched != icon)
            continue;
        qDebug() << log;
        // Pressing the tab already on show is ignored; ChangeStep() would otherwise open its
        // device anew.
        if (m_dwStep != step)
            ChangeStep(step);
    }
    if (watched == f.label4AOutPlay || watched == f.btnPlay4Aout || watched == f.labelPlay4Aout) {
        qDebug() << "press lab1 audio out play";
        AudioOutPlay();
    }
    // The press is not swallowed here, so a watched button still gets it and reacts as usual.
    return QFrame::eventFilter(watched, event);
}

// Collects the widgets, texts, device kind and "working" bit of one device step. The values are in
// the order of the fields of StepParts. The result step has no parts of its own and would get the
// camera's, so callers pass device steps only.
DeviceTest::StepParts DeviceTest::Parts(int step) const
{
    const DeviceTestForm& f = m_form;
    switch (step) {
    case StepAudioOut:
        return { f.combox4AOut, f.notify4AOut, f.btn14AudioOut, f.btn24AudioOut, f.btnAOutResult,
            "听得到", "听不到", NoDeviceTexts::kSpeaker, "speaker.png", AvDeviceSource::Speaker,
            AudioOutWorking };
    case StepAudioIn:
        return { f.combox4AIn, f.notify4AIn, f.btn14AudioIn, f.btn24AudioIn, f.btnAInResult,
            "听得到", "听不到", NoDeviceTexts::kMicrophone, "microphone.png", AvDeviceSource::Microphone,
            AudioInWorking };
    default:
        return { f.combox4Camera, f.notify4Camera, f.btn14Camera, f.btn24Camera, f.btnCameraResult,
            "看得到", "看不到", NoDeviceTexts::kCamera, "camera.png", AvDeviceSource::Camera,
            CameraWorking };
    }
}

void DeviceTest::OnBtnAudioOutClicked()
{
    ChangeStep(StepAudioOut);
}

void DeviceTest::OnBtnAudioInClicked()
{
    ChangeStep(StepAudioIn);
}

void DeviceTest::OnBtnCameraClicked()
{
    ChangeStep(StepCamera);
}

void DeviceTest::OnBtnResultClicked()
{
    ChangeStep(StepResult);
}

// With the flags cleared first, the change of step also gives the tabs back their plain icons.
void DeviceTest::OnReTest()
{
    m_dwResultFlags = 0;
    ChangeStep(StepAudioOut);
}

// The order matters. HandOverDevices() needs the old step, so m_dwStep is replaced only after it,
// and the icons come last because entering a step can change the flags they show.
void DeviceTest::ChangeStep(int step)
{
    ListAgain();
    ShowPage(step);
    if (step == StepResult)
        ShowVerdicts();
    else
        EnterDeviceStep(step);
    HandOverDevices(m_dwStep, step);
    m_dwStep = step;
    StyleTabIcons();
}

void DeviceTest::ShowPage(int step)
{
    QGroupBox* pages[]
        = { m_form.box4AudioOut, m_form.box4AudioIn, m_form.box4Camera, m_form.box4Result };
    QFrame* tabs[]
        = { m_form.tab4AudioOut, m_form.tab4AudioIn, m_form.tab4Camera, m_form.tab4Result };
    // Steps count from 1 and the arrays from 0: for step 2 the page at i = 1 gets 528 by 458 and
    // the other three a height of 0.
    for (int i = 0; i < 4; ++i) {
        const bool current = i + 1 == step;
        pages[i]->setGeometry(0, 0, kPageWidth, current ? kPageHeight : 0);
        // The style names the tab by its object name, so the grey or white background does not
        // spread to the widgets inside it.
        tabs[i]->setStyleSheet(
            QStringLiteral("#%1{background-color:%2;border:0px;}")
                .arg(tabs[i]->objectName(), QLatin1String(current ? "#ffffff" : "#f2f2f2")));
    }
    for (int i = 0; i < 4; ++i)
        pages[i]->setVisible(i + 1 == step);
}

void DeviceTest::EnterDeviceStep(int step)
{
    const StepParts parts = Parts(step);
    if (step == StepAudioIn) {
        m_form.btn4AInCheck->setText(TrCheck("检测麦克风"));
        m_form.btn4AInCheck->setStyleSheet(QString::fromLatin1(DeviceTestLooks::kCheck));
    }
    // A verdict other than "working" is forgotten on coming back.
    if (!(m_dwResultFlags & parts.working))
        m_dwResultFlags &= ~(Broken(parts) | None(parts));
    // Without a device the step is marked as having none, the box shows the placeholder, and the
    // only answer left is to skip.
    if (Devices(parts.kind).isEmpty()) {
        m_dwResultFlags |= None(parts);
        // The placeholder is added only to an empty box, so coming back to the step does not add
        // it twice.
        if (parts.list->count() == 0)
            parts.list->addItem(TrCheck(parts.placeholder));
        parts.list->setCurrentIndex(0);
        SetAnswers(step, Answers::NoDevice);
        return;
    }
    // The camera step asks its question at once. The sound steps start with the answers hidden,
    // until AskQuestion() puts them up.
    if (step == StepCamera) {
        SetAnswers(step, Answers::Question);
        return;
    }
    parts.left->hide();
    parts.right->hide();
    parts.tips->hide();
}

// Writes one verdict per device step. "Working" wins over "broken", which wins over "none"; with
// no bit set the step counts as not checked. Only "working" is green.
void DeviceTest::ShowVerdicts()
{
    const QString green = QStringLiteral("border:0px;font:14px Microsoft YaHei;color:#5fc622;");
    const QString red = QStringLiteral("border:0px;font:14px Microsoft YaHei;color:#fd2d2d;");
    for (int step = StepAudioOut; step <= StepCamera; ++step) {
        const StepParts parts = Parts(step);
        const char* text = "未检测";
        if (m_dwResultFlags & parts.working)
            text = "正常";
        else if (m_dwResultFlags & Broken(parts))
            text = "异常";
        else if (m_dwResultFlags & None(parts))
            text = "暂无可用设备";
        parts.verdict->setText(TrCheck(text));
        parts.verdict->setStyleSheet((m_dwResultFlags & parts.working) ? green : red);
    }
    // Needs every bit of the mask, not just some. The main style then goes to the button that
    // closes the check; otherwise it goes to the one that starts over.
    const bool allWorking = (m_dwResultFlags & AllWorking) == AllWorking;
    const QString primary = QString::fromLatin1(DeviceTestLooks::kPrimary);
    const QString secondary = QString::fromLatin1(DeviceTestLooks::kSecondary);
    m_form.btn14Result->setStyleSheet(allWorking ? secondary : primary);
    m_form.btn24Result->setStyleSheet(allWorking ? primary : secondary);
}

// The new step's device opens before the old one is released. Coming back
// to the step on show opens its device anew in place of the running one,
// which is not released after that.
void DeviceTest::HandOverDevices(int from, int to)
{
    // A device is opened only if the list has one. The speaker step opens nothing here.
    if (to == StepAudioIn && !Devices(AvDeviceSource::Microphone).isEmpty())
        PrepareAudioIn();
    if (to == StepCamera && !Devices(AvDeviceSource::Camera).isEmpty())
        StartCamera();
    if (from == to)
        return;
    if (from == StepCamera)
        ReleaseCamera();
    else if (from == StepAudioIn)
        ReleaseAudioIn();
    else if (from == StepAudioOut)
        StopAudioOut();
}

// Only the three device steps carry a result on their tab; step 1 is icons[0]. A missing device
// shows the same failed icon as a broken one.
void DeviceTest::StyleTabIcons()
{
    const QString folder = Folder();
    QPushButton* icons[] = { m_form.btn4AuioOut, m_form.btn4AuioIn, m_form.btn4Camera };
    for (int step = StepAudioOut; step <= StepCamera; ++step) {
        const StepParts parts = Parts(step);
        const char* file = parts.icon;
        if (m_dwResultFlags & parts.working)
            file = "successed.png";
        else if (m_dwResultFlags & (Broken(parts) | None(parts)))
            file = "failed.png";
        icons[step - 1]->setStyleSheet(DeviceTestLooks::Image(folder, file));
    }
}

void DeviceTest::AskQuestion(int step)
{
    const StepParts parts = Parts(step);
    PlaceAnswer(parts.left, parts.positive, kQuestionY);
    PlaceAnswer(parts.right, parts.negative, kQuestionY);
}

// Sets the two buttons to one of three states. Their meaning changes with it: after the question
// they mean yes and no, with the help shown they mean check again and skip, and without a device
// the left one alone means skip.
void DeviceTest::SetAnswers(int step, Answers answers)
{
    const StepParts parts = Parts(step);
    switch (answers) {
    case Answers::Question:
        AskQuestion(step);
        parts.tips->hide();
        break;
    case Answers::Help:
        PlaceAnswer(parts.left, "重新检测", kHelpY);
        PlaceAnswer(parts.right, "跳过", kHelpY);
        parts.tips->show();
        break;
    case Answers::NoDevice:
        PlaceAnswer(parts.left, "跳过", kQuestionY);
        parts.right->hide();
        parts.tips->hide();
        break;
    }
}

void DeviceTest::LeftAnswer(int step)
{
    const StepParts parts = Parts(step);
    // With the "broken" bit set the left button reads "check again": the question returns, the
    // mark is taken back and the step stays.
    if (m_dwResultFlags & Broken(parts)) {
        SetAnswers(step, Answers::Question);
        m_dwResultFlags &= ~Broken(parts);
        return;
    }
    // A device that went away since the question counts as none: the
    // answer counts on a list made after it.
    AfterFreshList([this, step] { TakeWorking(step); });
}

// Takes the "yes" once the list is fresh. The same path serves the skip button of a step without a
// device, which is recorded as none, not as working.
void DeviceTest::TakeWorking(int step)
{
    if (step != m_dwStep)
        return; // the user went to another step meanwhile
    const StepParts parts = Parts(step);
    // If the device went away after the question was answered, the step ends as "none" in spite of
    // the yes.
    if (Devices(parts.kind).isEmpty()) {
        m_dwResultFlags &= ~Broken(parts);
        m_dwResultFlags |= None(parts);
    } else {
        m_dwResultFlags &= ~(parts.working | Broken(parts));
        m_dwResultFlags |= parts.working;
    }
    // The steps are numbered in a row, so the camera, step 3, leads to the results, step 4.
    ChangeStep(step + 1);
}

// The first press means "no": the step is marked broken and the help appears. With that mark set
// the same button reads "skip", so a second press moves on and leaves the mark for the verdict
// page.
void DeviceTest::RightAnswer(int step)
{
    const StepParts parts = Parts(step);
    if (m_dwResultFlags & Broken(parts)) {
        ChangeStep(step + 1);
        return;
    }
    SetAnswers(step, Answers::Help);
    m_dwResultFlags &= ~parts.working;
    m_dwResultFlags |= Broken(parts);
}

void DeviceTest::OnBtn14AudioOutClicked()
{
    LeftAnswer(StepAudioOut);
}

void DeviceTest::OnBtn24AudioOutClicked()
{
    RightAnswer(StepAudioOut);
}

void DeviceTest::OnBtn14AudioInClicked()
{
    LeftAnswer(StepAudioIn);
}

void DeviceTest::OnBtn24AudioInClicked()
{
    RightAnswer(StepAudioIn);
}

void DeviceTest::OnBtn14CameraClicked()
{
    LeftAnswer(StepCamera);
}

void DeviceTest::OnBtn24CameraClicked()
{
    RightAnswer(StepCamera);
}

void DeviceTest::OnDriverLinkJump()
{
    WebLink::Open(QUrl(QString::fromLatin1(kDriverTool)));
}

void DeviceTest::OnContactSupportLinkJump()
{
    const QString account = ServiceHosts::SupportAccount();
    // Without an account there is nobody to open a chat with, so the user gets a notice and no
    // page is opened.
    if (account.isEmpty()) {
        qWarning() << "DeviceTest: no customer-service account is set up (NVCLASS_SUPPORT_ACCOUNT)";
        Nexus::Instance()->OnShowNotice(NoticeNoSupportAccount);
        return;
    }
    QUrl chat = WebLink::SitePage(WebLink::Page::CustomerService);
    // The path and the query of the service page are replaced, and the rest of its address is
    // kept. The query comes out as v=3, uin with the account, site=qq and menu=yes.
    chat.setPath(QStringLiteral("/msgrd"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), QStringLiteral("3"));
    query.addQueryItem(QStringLiteral("uin"), account);
    query.addQueryItem(QStringLiteral("site"), QStringLiteral("qq"));
    query.addQueryItem(QStringLiteral("menu"), QStringLiteral("yes"));
    chat.setQuery(query);
    WebLink::Open(chat);
}
