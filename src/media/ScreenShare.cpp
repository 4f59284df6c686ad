/*
 * Lets the user pick a window to share and passes the choice to the Player. RefreshWindowList()
 * must run first: it creates the table, fills it with the shareable windows, places the controls
 * and brings the picker to the front. The share button and the table's own request both end in
 * OnShare(), which either shows a hint and stays open or starts the share and hides the picker.
 * The widget is reused, so whatever one round leaves behind is still there in the next unless
 * RefreshWindowList() resets it.
 */
#include "media/ScreenShare.h"

#include "app/Nexus.h"
#include "media/Player.h"
#include "media/ScreenShareItem.h"
#include "media/ScreenShareTable.h"
#include "platform/WindowList.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QKeyEvent>
#include <QPushButton>

namespace {

constexpr int kColumns = 4;
constexpr QSize kPickerSize(640, 500);
constexpr QSize kTableSize(640, 450);
constexpr int kControlsY = 465;
constexpr QSize kOptionSize(105, 25);

const QString kCheckStyle
    = QStringLiteral("QCheckBox{color:#999999;font:14px \"Microsoft YaHei\";border:0px;}"
                     "QCheckBox::indicator{width:18px;height:18px;}");

const QString kShareHintStyle = QStringLiteral("color:#f74945;font:14px \"Microsoft YaHei\";");

} // namespace

const QString ScreenShare::kNoWindows
    = QStringLiteral("没有可以共享的窗口，请先打开要共享的程序窗口");
const QString ScreenShare::kNothingListed = QStringLiteral("没有可以共享的窗口");
const QString ScreenShare::kPickAWindow = QStringLiteral("请先选择一个要共享的窗口");

ScreenShare::ScreenShare(QWidget* parent)
    : QWidget(parent)
    , m_pSoundCheck(new QCheckBox(QStringLiteral("共享电脑声音"), this))
    , m_pSmoothCheck(new QCheckBox(QStringLiteral("视频流畅度优先"), this))
    , m_pShareButton(new QPushButton(QStringLiteral("共享屏幕"), this))
    , m_pEmptyNotice(new QLabel(kNoWindows, this))
    , m_pShareHint(new QLabel(this))
{
    setObjectName(QStringLiteral("ScreenShare"));
    setStyleSheet(QStringLiteral("#ScreenShare{border:0px;background:#ffffff;}"));
    setWindowTitle(QStringLiteral("选择一个您想共享的窗口或程序"));
    // Set here and not in RefreshWindowList(), so the user's own choice survives hiding the picker
    // and listing the windows again.
    m_pSoundCheck->setChecked(true);
    // As wide as the option's text needs, never narrower than the design's
    // 105: a wider font would cut it off.
    for (QCheckBox* option : { m_pSoundCheck.data(), m_pSmoothCheck.data() }) {
        option->setStyleSheet(kCheckStyle);
        // Polishing applies the style sheet's font, so the width measured next is that of the text
        // as drawn.
        option->ensurePolished();
        option->resize(qMax(kOptionSize.width(), option->sizeHint().width()), kOptionSize.height());
    }
    m_pShareButton->resize(105, 30);
    m_pShareButton->setStyleSheet(
        QStringLiteral("QPushButton{background:red;border:1px solid #ff9999;border-radius:2px;"
                       "color:#ffffff;font:14px \"Microsoft YaHei\";}"));
    connect(m_pShareButton, &QPushButton::clicked, this, &ScreenShare::OnShare);
    m_pEmptyNotice->setStyleSheet(QStringLiteral("color:#999999;font:16px \"Microsoft YaHei\";"));
    m_pEmptyNotice->setAlignment(Qt::AlignCenter);
    m_pEmptyNotice->hide();
    m_pShareHint->setStyleSheet(kShareHintStyle);
    m_pShareHint->hide();
}

// Searches the application's top-level widgets, hidden ones included, so a picker that OnShare()
// has hidden is found too. Null when there is none; callers must check.
ScreenShare* ScreenShare::Current()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* picker = qobject_cast<ScreenShare*>(window))
            return picker;
    }
    return nullptr;
}

void ScreenShare::RefreshWindowList()
{
    // Made once and kept: a second connection would run OnShare() twice for one request. Until the
    // first call the table is null, which OnShare() allows for.
    if (!m_pTable) {
        m_pTable = new ScreenShareTable(this);
        connect(m_pTable, &ScreenShareTable::ShareRequested, m_pShareButton, &QPushButton::click);
    }
    resize(kPickerSize);
    m_pTable->resize(kTableSize);
    m_pTable->move(5, 5);
    WindowList& windows = WindowList::Instance();
    const QList<WindowDescription> shareable
        = WindowList::Shareable(windows.Windows(), QCoreApplication::applicationPid());
    m_pTable->SetWindows(shareable);
    qDebug() << "after EnumWindows" << shareable.size();
    // Rounds up so that a part-filled row counts: 5 windows give (5 + 3) / 4 = 2 rows, 8 give 2,
    // and none gives 0.
    const int rows = (shareable.size() + kColumns - 1) / kColumns;
    m_pTable->SetGrid(rows, kColumns);
    m_pTable->RenderBySpecInfo(windows);
    m_pSoundCheck->move(10, kControlsY);
    // The 30 is the left margin of 10 plus a gap of 20: a first option 105 wide ends at 115 and
    // the second starts at 135.
    m_pSmoothCheck->move(m_pSoundCheck->width() + 30, kControlsY);
    m_pShareButton->move(630 - m_pShareButton->width(), kControlsY);
    // The hint takes the room between the options and the button.
    const int hintX = m_pSmoothCheck->x() + m_pSmoothCheck->width() + 10;
    // With both options 105 wide the hint starts at 250 and is 525 - 10 - 250 = 265 wide; wider
    // options leave it less.
    m_pShareHint->setGeometry(hintX, kControlsY, m_pShareButton->x() - 10 - hintX, 30);
    // Clears the message of an earlier attempt that had nothing selected.
    m_pShareHint->hide();
    // An empty grid is a blank box: the notice takes its place.
    m_pEmptyNotice->setGeometry(m_pTable->geometry());
    m_pEmptyNotice->setVisible(shareable.isEmpty());
    m_pTable->setVisible(!shareable.isEmpty());
    PlaceOverMainWindow();
    show();
    raise();
    // For a picker that is already open show() changes nothing, so it is also raised and given the
    // focus.
    activateWindow();
}

// A window without a parent goes where the window manager puts it: the
// picker belongs over the classroom it shares into.
void ScreenShare::PlaceOverMainWindow()
{
    const QWidget* mainWindow = Nexus::GetMainWindow();
    if (!mainWindow || !mainWindow->isVisible())
        return;
    // A window's position is that of its frame.
    QRect placed(QPoint(), frameGeometry().size());
    placed.moveCenter(mainWindow->frameGeometry().center());
    move(placed.topLeft());
}

void ScreenShare::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget window, unlike a QDialog, does not close on Escape by itself.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ScreenShare::OnShare()
{
    ScreenShareItem* item = m_pTable ? m_pTable->SelectedItem() : nullptr;
    if (!item) {
        // Tells an empty list from a missing selection, since the user has to act differently:
        // open a window first, or click one that is listed.
        const bool none = !m_pTable || m_pTable->Windows().isEmpty();
        m_pShareHint->setText(none ? kNothingListed : kPickAWindow);
        m_pShareHint->show();
        qInfo() << "Share picker: nothing to share," << (none ? "no window listed" : "none picked");
        return;
    }
    qDebug() << "screen share view:" << item->WindowNumber();
    // The computer's sound goes with the share on a stream of its own: the
    // microphone and the talk mode stay as the user set them.
    if (auto* player = qobject_cast<Player*>(Nexus::GetPane(Nexus::Pane::Player))) {
        player->OnScreenShare(
            int(item->WindowNumber()), m_pSoundCheck->isChecked(), m_pSmoothCheck->isChecked());
        m_bSharing = true;
    }
    hide();
}
