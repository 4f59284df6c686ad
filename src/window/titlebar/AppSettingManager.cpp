/*
 * Builds and runs a small settings dialog with two switches backed by ProfileSettings. The
 * constructor lays out an inner frame inside a shadow margin and wires the buttons; ShowDialog
 * opens or closes the dialog and loads the switches when m_dwLoaded is 0. Confirming writes both
 * switches back, while cancelling or closing resets m_dwLoaded, so that unsaved edits are replaced
 * by the stored values at the next opening.
 */
#include "window/titlebar/AppSettingManager.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "widgets/FormPlacement.h"
#include "widgets/PaintedCard.h"
#include "widgets/PopupShadow.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace {

constexpr QSize kFrame(500, 350);
// Off is stored as 2, not 0, so a flag has to be compared with kOn; tested as a boolean, 2 would
// count as on.
constexpr int kOn = 1;
constexpr int kOff = 2;

const char kButtonStyle[]
    = "QPushButton{\nbackground-color: #ffffff;\nborder: 1px solid #ff554d;\nborder-radius: 5px;\n"
      "color: #ff554d;\nfont:16px Microsoft YaHei;\n}\nQPushButton::hover\n{\n"
      "background-color: #ff554d;\nborder: 1px solid #ff554d;\nborder-radius: 5px;\n"
      "color: rgb(255,255,255);\nfont:16px Microsoft YaHei;\n}";

QPushButton* RowButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(104, 36);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString::fromLatin1(kButtonStyle));
    return button;
}

} // namespace

AppSettingManager::AppSettingManager(QWidget* parent)
    : QFrame(parent)
    , m_pInnerFrame(new QFrame(this))
{
    setWindowFlags(Qt::FramelessWindowHint);
    // Creates the buttons that the connects below refer to, so it has to run before them.
    BuildForm();
    // The outer frame is larger than the form by the shadow's width on every side, and the inner
    // frame starts one shadow width in, which leaves the margin free for paintEvent.
    resize(kFrame.width() + 2 * kCardShadow, kFrame.height() + 2 * kCardShadow);
    m_pInnerFrame->move(kCardShadow, kCardShadow);
    connect(m_pConfirmButton, &QPushButton::clicked, this, &AppSettingManager::ChanngeOption);
    // Cancel and close share one slot, so both throw away what was switched but not confirmed.
    connect(m_pCancelButton, &QPushButton::clicked, this, &AppSettingManager::HideDialog);
    connect(m_pCloseButton, &QPushButton::clicked, this, &AppSettingManager::HideDialog);
    AddPopupShadowIfUnscaled(this, Nexus::GetSettings());
}

void AppSettingManager::BuildForm()
{
    m_pInnerFrame->setObjectName(QStringLiteral("AppSettingManager"));
    m_pInnerFrame->setWindowTitle(QStringLiteral("Frame"));
    m_pInnerFrame->setMinimumSize(kFrame);
    m_pInnerFrame->setMaximumSize(500, 300);
    m_pInnerFrame->resize(kFrame);
    m_pInnerFrame->setFrameShape(QFrame::StyledPanel);
    m_pInnerFrame->setFrameShadow(QFrame::Raised);
    // A type selector, so it also reaches the QLabels inside, which are QFrames themselves; they
    // turn white and borderless too unless their own style sheet says otherwise.
    m_pInnerFrame->setStyleSheet(QStringLiteral("QFrame{\nborder: 0px solid  rgb(220,220,220);\n"
                                                "background-color: rgb(255, 255, 255);\n}\n "));
    auto* header = PlaceFormChild<QLabel>(m_pInnerFrame, "label", QRect(0, 0, 500, 48));
    header->setMinimumSize(500, 48);
    auto* title = PlaceFormChild<QPushButton>(
        m_pInnerFrame, "pushButtonDesc", QRect(228, 14, 81, 21), QStringLiteral("高级设置"));
    title->setStyleSheet(
        QStringLiteral("border:0px;\ncolor:#343434;\nfont:18px Microsoft YaHei\n"));
    m_pCloseButton
        = PlaceFormChild<QPushButton>(m_pInnerFrame, "pushButtonClose", QRect(467, 9, 28, 28));
    m_pCloseButton->setFixedSize(28, 28);
    m_pCloseButton->setCursor(Qt::PointingHandCursor);
    m_pCloseButton->setStyleSheet(
        QStringLiteral("QPushButton{image: url(:resource/menubar/x1.75/close.png);border:0px;}"));

    auto* options = PlaceFormChild<QWidget>(m_pInnerFrame, "layoutWidget", QRect(70, 50, 406, 199));
    auto* grid = new QGridLayout(options);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setVerticalSpacing(10);
    grid->setContentsMargins(0, 4, 0, 4);
    const QString switchStyle = QStringLiteral("QCheckBox {\n    color:#333333;\n}");
    m_pSmoothingSwitch = new QCheckBox(QStringLiteral("板书曲线优化(刷新后生效)"), options);
    m_pSmoothingSwitch->setObjectName(QStringLiteral("bezesCheckbox"));
    m_pLogSwitch = new QCheckBox(QStringLiteral("开启日志(重新开启软件生效)"), options);
    m_pLogSwitch->setObjectName(QStringLiteral("logCheckBox"));
    for (QCheckBox* box : { m_pSmoothingSwitch, m_pLogSwitch })
        box->setStyleSheet(switchStyle);
    auto* spare = new QLabel(options);
    spare->setObjectName(QStringLiteral("label_2"));
    spare->setStyleSheet(
        QStringLiteral("border:0px;\ncolor:#343434;\nfont:16px Microsoft YaHei;\n"));
    grid->addWidget(m_pSmoothingSwitch, 0, 0);
    grid->addWidget(m_pLogSwitch, 1, 0);
    grid->addWidget(spare, 2, 0);
    // The expanding spacer takes the spare width in the second column, which keeps the switches to
    // the left.
    grid->addItem(new QSpacerItem(30, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 1);
    BuildButtonRow();
}

void AppSettingManager::BuildButtonRow()
{
    // The row is cut to its contents: two buttons of 104 and a gap of 20 need 228 of the 230
    // width, and 36 plus margins of 2 and 2 fill the height of 40.
    auto* row = PlaceFormChild<QWidget>(m_pInnerFrame, "layoutWidget1", QRect(140, 270, 230, 40));
    auto* layout = new QHBoxLayout(row);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(20);
    layout->setContentsMargins(0, 2, 0, 2);
    m_pCancelButton = RowButton(row, "pushButtonCancel", QStringLiteral("取消"));
    m_pConfirmButton = RowButton(row, "pushButtonOk", QStringLiteral("确定"));
    layout->addWidget(m_pCancelButton);
    layout->addWidget(m_pConfirmButton);
}

void AppSettingManager::ShowDialog()
{
    if (!PrepareToggledPopup(this, Nexus::GetMainWindow())) {
        // Not to be shown this time, so the next opening has to read the stored values again.
        m_dwLoaded = 0;
        return;
    }
    show();
    raise();
    if (m_dwLoaded == 0)
        LoadSwitches();
}

void AppSettingManager::LoadSwitches()
{
    ProfileSettings* settings = Nexus::GetSettings();
    if (!settings)
        return;
    // Set after the null check: without settings the flag stays 0 and the next showing tries
    // again.
    m_dwLoaded = 1;
    // A stored value other than 1 shows as off.
    m_pSmoothingSwitch->setChecked(settings->GetCurveOptimizeFlag() == kOn);
    m_pLogSwitch->setChecked(settings->GetLogDebugFlag() == kOn);
}

void AppSettingManager::HideDialog()
{
    qDebug() << "into DeviceAppSettingManagerManager::HideDialog";
    m_dwLoaded = 0;
    hide();
}

// Leaves m_dwLoaded alone, unlike HideDialog: after a store the switches already show the stored
// values, so the next opening can keep them.
void AppSettingManager::ChanngeOption()
{
    if (ProfileSettings* settings = Nexus::GetSettings()) {
        settings->SetCurveOptimizeFlag(m_pSmoothingSwitch->isChecked() ? kOn : kOff);
        settings->SetLogDebugFlag(m_pLogSwitch->isChecked() ? kOn : kOff);
    }
    hide();
}

void AppSettingManager::paintEvent(QPaintEvent*)
{
    // Replaces QFrame's own painting; the form's widgets draw themselves on top as children.
    PaintCard(this);
}
