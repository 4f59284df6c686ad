/*
 * Lets the user pick a folder, agree to the reminder and start a recording. The constructor wires
 * the buttons and fills the form from a table, and ShowDialog refreshes the folder from the
 * settings at each opening. BeginRecord checks consent and state, asks the engine to start and
 * only then writes the shared recording state. RecordingChanged goes out after a refused start as
 * well as after a successful one.
 */
#include "window/toolbar/AudioRecordSetDialog.h"

#include "app/Nexus.h"
#include "core/NoticeCodes.h"
#include "core/ProfileSettings.h"
#include "core/RecordingFile.h"
#include "data/DataManager.h"
#include "platform/EngineBridge.h"
#include "widgets/FormPlacement.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr QSize kDialog(500, 323);
constexpr int kQualityHigh = 2;

// One row of the form table; a null style means the widget's style sheet is set elsewhere.
struct FormChild
{
    QWidget* widget;
    const char* style;
    QRect geometry;
};

} // namespace

// The children are created without a parent and get one in BuildForm, so a new child also needs a
// row in the table there; otherwise it neither appears in the form nor is deleted with it.
AudioRecordSetDialog::AudioRecordSetDialog(QWidget* parent)
    : QFrame(parent)
    , m_pPrompt(new QLabel)
    , m_pFolder(new QLabel)
    , m_pReminderTitle(new QLabel)
    , m_pReminder(new QLabel)
    , m_pConsent(new QCheckBox)
    , m_pChange(new QPushButton)
    , m_pStart(new QPushButton)
    , m_pCancel(new QPushButton)
{
    connect(m_pChange, &QPushButton::clicked, this, &AudioRecordSetDialog::RecordDirBroswer);
    connect(m_pStart, &QPushButton::clicked, this, &AudioRecordSetDialog::BeginRecord);
    connect(m_pCancel, &QPushButton::clicked, this, &AudioRecordSetDialog::HideDialog);
    connect(m_pConsent, &QCheckBox::stateChanged, this, &AudioRecordSetDialog::UpdateCheckedStyle);
    BuildForm();
    hide();
}

void AudioRecordSetDialog::BuildForm()
{
    setObjectName(QStringLiteral("AudioRecordSetDialog"));
    setStyleSheet(QStringLiteral("#AudioRecordSetDialog{border: 1px solid  rgba(0,0,0, 17);"
                                 "background-color: rgb(255, 255, 255);}"));
    resize(kDialog);
    m_pPrompt->setText(QStringLiteral("请选择录音文件存储位置:"));
    m_pChange->setText(QStringLiteral("更改"));
    m_pReminderTitle->setText(QStringLiteral("纳小维提醒您:"));
    m_pReminder->setText(QStringLiteral("即使是按键说话状态,课堂外的声音也会被录制哦!"));
    m_pConsent->setText(QStringLiteral("我已知晓并同意"));
    m_pStart->setText(QStringLiteral("开始录音"));
    m_pCancel->setText(QStringLiteral("取消"));
    // Positions are fixed pixels within the 500x323 form: the folder box ends at 23 + 375 = 398,
    // and the button beside it starts 12 pixels further on, at 410.
    const FormChild children[] = {
        { m_pPrompt, "color:#333333;font: 16px Microsoft YaHei;border:0px;",
            QRect(23, 30, kDialog.width() / 2, 17) },
        { m_pFolder, "border:1px solid #afafaf; color:#333333;font: 14px Microsoft YaHei;",
            QRect(23, 62, 375, 40) },
        { m_pChange,
            "QPushButton{background-color: #f7f7f7;border: 1px solid #c5c5c5;border-radius: 2px;"
            "color: #222222;font:18px Microsoft YaHei;}QPushButton::hover{background-color: "
            "#ff554d;border: 1px solid #ff554d;border-radius: 2px;color: rgb(255,255,255);"
            "font:18px Microsoft YaHei;}",
            QRect(410, 62, 65, 40) },
        { m_pReminderTitle, "color:#666666;font: 16px Microsoft YaHei;border:0px;",
            QRect(23, 118, 115, 17) },
        { m_pReminder, "color:#ff1515;font: 18px Microsoft YaHei;border:0px;",
            QRect(23, 148, 410, 19) },
        { m_pConsent, "color:#333333;font: 16px Microsoft YaHei;", QRect(23, 190, 180, 20) },
        { m_pStart, nullptr, QRect(101, 243, 125, 45) },
        { m_pCancel,
            "QPushButton{background-color: #f7f7f7;border: 1px solid #c5c5c5;border-radius: 5px;"
            "color: #333333;font:18px Microsoft YaHei;}QPushButton::hover{background-color: "
            "#ff4848;border: 1px solid #ff554d;border-radius: 5px;color: #ffffff;"
            "font:18px Microsoft YaHei;}",
            QRect(273, 243, 125, 45) },
    };
    for (const FormChild& child : children) {
        // Must come before setGeometry(), because setParent() moves the widget to the new parent's
        // corner.
        child.widget->setParent(this);
        if (child.style)
            child.widget->setStyleSheet(QString::fromUtf8(child.style));
        child.widget->setGeometry(child.geometry);
    }
    for (QPushButton* button : { m_pChange, m_pStart, m_pCancel })
        button->setCursor(Qt::PointingHandCursor);
    // stateChanged fires only on a change, so the start button's first look has to be set by hand.
    UpdateCheckedStyle(m_pConsent->checkState());
}

void AudioRecordSetDialog::ShowDialog()
{
    // A second call while the form is open closes it, so one tool bar control can serve both ways.
    if (isVisible()) {
        HideDialog();
        return;
    }
    m_pMainWindow = Nexus::GetMainWindow();
    if (!m_pMainWindow)
        return;
    AdoptChild(this, m_pMainWindow);
    // Read at each opening, since the stored path can change while the form is closed. Without
    // settings the earlier text stays.
    if (ProfileSettings* settings = Nexus::GetSettings())
        m_pFolder->setText(settings->GetAudioRecordPath());
    // The consent box is not reset between openings, so a tick given once still holds the next
    // time the form is shown.
    UpdateCheckedStyle(m_pConsent->checkState());
    CentreOver(this, m_pMainWindow);
    raise();
    show();
}

void AudioRecordSetDialog::HideDialog()
{
    lower();
    hide();
}

void AudioRecordSetDialog::UpdateCheckedStyle(int state)
{
    // Only the look changes here. The button stays clickable when pale, and it is BeginRecord that
    // turns the click down. A partly checked state counts as not agreed.
    m_pStart->setStyleSheet(state == Qt::Checked
            ? QStringLiteral(
                "QPushButton{background-color: #f74945;border: 1px solid #ff554d;"
                "border-radius: 5px;color: #ffffff;font:18px Microsoft YaHei;}"
                "QPushButton::hover{background-color: #ff5459;border: 1px solid "
                "#c5c5c5;border-radius: 5px;color: #ffffff;font:18px Microsoft YaHei;}")
            : QStringLiteral("QPushButton{background-color: #ff9999;border-radius: 5px;"
                             "color: #ffffff;font:18px Microsoft YaHei;}"));
}

void AudioRecordSetDialog::RecordDirBroswer()
{
    ProfileSettings* settings = Nexus::GetSettings();
    if (!settings)
        return;
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("录音存储目录"),
        settings->GetAudioRecordPath(), QFileDialog::ShowDirsOnly);
    // An empty result means the user cancelled the picker; the folder chosen earlier stays in both
    // the label and the settings.
    if (folder.isEmpty())
        return;
    qDebug() << "into AudioRecordSetDialog::RecordDirBroswer, and directory:" << folder;
    m_pFolder->setText(folder);
    settings->SetAudioRecordPath(folder);
}

void AudioRecordSetDialog::BeginRecord()
{
    ProfileSettings* settings = Nexus::GetSettings();
    const DataManager* dataManager = Nexus::GetDataManager();
    // This is where the consent is enforced.
    if (!m_pConsent->isChecked() || !settings || !dataManager)
        return;
    qDebug() << "into AudioRecordSetDialog::BeginRecord, and record status:"
             << (settings->m_bRecording ? "true" : "false");
    // A second start would replace the file name and channel of the recording in progress.
    if (settings->m_bRecording)
        return;
    const QString path
        = RecordingFile::PathFor(settings->GetAudioRecordPath(), QDateTime::currentDateTime());
    // After a refusal the form stays open for another try and nothing has been written to the
    // settings. The signal still goes out, so receivers can bring their display back in line with
    // the idle state.
    if (!StartEngine(path)) {
        emit RecordingChanged();
        return;
    }
    // Only the name is kept here, without its folder.
    settings->m_strRecordFile = QFileInfo(path).fileName();
    settings->m_bRecording = true;
    // Remembers the room the recording belongs to; AudioRecordCloseDialog::StopRecord empties it
    // again.
    settings->m_strLastRecordChannel = dataManager->m_strRoomId.get();
    HideDialog();
    // Comes last, so receivers see the complete new state and a closed form.
    emit RecordingChanged();
}

// A start the engine refuses leaves the state idle, and the user is told.
bool AudioRecordSetDialog::StartEngine(const QString& path)
{
    // The path is passed as UTF-8, so folders with Chinese names keep their characters. Zero is
    // the only result taken as a successful start.
    const int result = MacStartAudioRecording(path.toUtf8().toStdString(), kQualityHigh);
    if (result == 0)
        return true;
    qWarning() << "AudioRecordSetDialog::BeginRecord, the recording did not start, code:" << result
               << "path:" << path;
    // The slot is called by name, which the compiler does not check: a renamed ShowMsgNotifyWidget
    // or a changed parameter type would fail only at run time. Without a middle pane the log entry
    // is the only trace.
    if (QObject* middle = Nexus::GetPane(Nexus::Pane::MiddleArea))
        QMetaObject::invokeMethod(middle, "ShowMsgNotifyWidget", Q_ARG(int, NoticeRecordingFailed));
    return false;
}
