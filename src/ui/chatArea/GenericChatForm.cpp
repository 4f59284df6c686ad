/*
 * Assembles the chat panel and connects its controls. The constructor creates the log, the input
 * and the buttons first, then arranges them inside contentWidget and builds the context menu from
 * the log's actions. Button clicks go to slots, four of which a derived pane must implement.
 * Because the whole chat sits in contentWidget, createTabWidget can later move it into a tab as
 * one piece. The like button's look is read from the DataManager, while clicking it only emits
 * that object's signal.
 */
#include "ui/chatArea/GenericChatForm.h"

#include "app/Nexus.h"
#include "data/DataManager.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatMessage.h"
#include "ui/chatArea/ChatText.h"
#include "ui/chatArea/ChatTextEdit.h"
#include "ui/chatArea/MarkList.h"
#include "widgets/ThinScrollBar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

namespace {

const char kFormBackground[] = "#FAFBFC";
const char kScale[] = "x1.5"; // the chat's pictures come from this folder only

// Returns two rules for the button with this object name, one normal and one for hover, which
// differ only in the picture. The name must equal the button's objectName or neither rule applies.
QString iconStyle(const QString& name, const QString& image, const QString& hoverImage)
{
    const QString look = QStringLiteral("{width: 24px;height:24px;image: url(:resource/chat/%1/%2);"
                                        "background:rgba(212,212,212,0%);border:0px;}");
    return QLatin1Char('#') + name + look.arg(QLatin1String(kScale), image) + QLatin1Char('#')
        + name + QStringLiteral("::hover") + look.arg(QLatin1String(kScale), hoverImage);
}

} // namespace

GenericChatForm::GenericChatForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    const QString background = QString::fromLatin1(kFormBackground);
    setObjectName(QStringLiteral("GenericChatForm"));
    setStyleSheet(
        QStringLiteral("#GenericChatForm{border:0px solid red;background:%1;}").arg(background));
    contentWidget = new QWidget(this);
    contentWidget->setObjectName(QStringLiteral("contentWidget"));
    m_chatLog = new ChatLog(this);
    m_chatLog->setObjectName(QStringLiteral("chatWidget"));
    m_chatLog->setStyleSheet(
        QStringLiteral("#chatWidget{border:0px;background-color:%1;border-bottom-width: 1px;"
                       "border-bottom-color: rgb(236,236,236);border-bottom-style: solid;}")
            .arg(background));
    m_chatLog->verticalScrollBar()->setStyleSheet(ThinScrollBarStyle(true));
    m_inputEdit = new ChatTextEdit;
    m_inputEdit->setStyleSheet(
        QStringLiteral("background-color:%1;color:#aaaaaa;").arg(background));
    m_inputEdit->setPlaceholderText(QStringLiteral("说点什么吧~"));
    // The buttons must exist before BuildLayout places them, and BuildMenu needs the chat log. The
    // input and the buttons have no parent until BuildLayout puts them into contentWidget's
    // layout.
    BuildButtons();
    m_inputEdit->setFixedHeight(50);
    m_inputEdit->setFrameStyle(0);
    BuildLayout();
    BuildMenu();
}

// The menu is a member; the tab widget, when there is one, holds the
// content widget and goes with the pane.
GenericChatForm::~GenericChatForm() = default;

// The slot pointer is called virtually, so a click reaches the derived pane's override even though
// the connection is made while the base is being constructed.
QPushButton* GenericChatForm::MakeButton(const QString& name, void (GenericChatForm::*slot)())
{
    auto* button = new QPushButton;
    button->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, slot);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void GenericChatForm::BuildButtons()
{
    sendButton = MakeButton(QStringLiteral("sendButton"), &GenericChatForm::onSendTriggered);
    emoteButton = MakeButton(QStringLiteral("emoteButton"), &GenericChatForm::onEmoteButtonClicked);
    fileButton = MakeButton(QStringLiteral("fileButton"), &GenericChatForm::onAttachClicked);
    screenshotButton
        = MakeButton(QStringLiteral("screenshotButton"), &GenericChatForm::onScreenshotClicked);
    likeButton = MakeButton(QStringLiteral("likeButton"), &GenericChatForm::OnLikeClicked);
    sendButton->setText(QStringLiteral("发送"));
    sendButton->setFixedSize(40, 24);
    const QString sendLook = QStringLiteral(
        "{background-color: #f74945;border: 1px solid #f74945;color: rgb(255,255,255);"
        "font:13px Microsoft YaHei;width: 40px;height:24px;}");
    // Hover repeats the normal look, so the send button does not change under the mouse.
    sendButton->setStyleSheet(
        QStringLiteral("#sendButton") + sendLook + QStringLiteral("#sendButton::hover") + sendLook);
    const struct
    {
        QPushButton* button;
        const char* tip;
    } icons[] = { { emoteButton, "表情" }, { fileButton, "发送图片" }, { screenshotButton, "截图" },
        { likeButton, "点赞" } };
    for (const auto& icon : icons) {
        icon.button->resize(24, 24);
        icon.button->setToolTip(QString::fromUtf8(icon.tip));
    }
    fileButton->setStyleSheet(iconStyle(QStringLiteral("fileButton"),
        QStringLiteral("send_image.png"), QStringLiteral("send_image_hover.png")));
    screenshotButton->setStyleSheet(iconStyle(QStringLiteral("screenshotButton"),
        QStringLiteral("screen_shot.png"), QStringLiteral("screen_shot_hover.png")));
    emoteButton->setStyleSheet(iconStyle(QStringLiteral("emoteButton"),
        QStringLiteral("expression_normal.png"), QStringLiteral("expression_hover.png")));
    // This button's picture depends on the liked state, so its style is set by the method that is
    // also used to refresh it.
    UpdateCSS4BtnLike();
}

void GenericChatForm::BuildLayout()
{
    auto* own = new QVBoxLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->setSpacing(0);
    own->addWidget(contentWidget);
    contentWidget->setStyleSheet(
        QStringLiteral("#contentWidget{border:0px solid green;background-color:%1;}")
            .arg(QLatin1String(kFormBackground)));
    auto* buttons = new QHBoxLayout;
    // Each button has 6 pixels before it. The stretch after the row takes up the spare width and
    // keeps the send button 12 pixels from the right edge.
    for (QPushButton* button : { emoteButton, fileButton, screenshotButton, likeButton }) {
        buttons->addSpacing(6);
        buttons->addWidget(button);
    }
    buttons->addSpacing(6);
    buttons->addStretch(5);
    buttons->addWidget(sendButton);
    buttons->addSpacing(12);
    auto* input = new QVBoxLayout;
    input->addLayout(buttons);
    input->addWidget(m_inputEdit);
    input->addSpacing(8);
    auto* content = new QVBoxLayout(contentWidget);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(m_chatLog);
    content->addSpacing(8);
    content->addLayout(input);
}

void GenericChatForm::BuildMenu()
{
    // Takes the log's actions as they are now; actions added to the log later do not appear in
    // this menu.
    m_menu.addActions(m_chatLog->actions());
    m_copyLinkAction = m_menu.addAction(tr("Copy link address"), this, &GenericChatForm::copyLink);
    m_menu.addSeparator();
    connect(m_chatLog, &QWidget::customContextMenuRequested, this,
        &GenericChatForm::onChatContextMenuRequested);
}

void GenericChatForm::clearChatArea(bool)
{
    m_chatLog->clear();
    emit chatAreaCleared();
}

void GenericChatForm::insertChatMessage(const ChatMessagePtr& message)
{
    // Appended before the signal, so that receivers find the message already in the log.
    m_chatLog->appendLine(message);
    emit messageInserted();
}

// Leaves the button's look alone; UpdateCSS4BtnLike has to run once m_bLiked has changed. Without
// a DataManager the click does nothing.
void GenericChatForm::OnLikeClicked()
{
    if (DataManager* dataManager = Nexus::GetDataManager())
        emit dataManager->UserMakeLike();
}

// A liked button shows the hover picture all the time. Without a DataManager it counts as not
// liked.
void GenericChatForm::UpdateCSS4BtnLike()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    const bool liked = dataManager && dataManager->m_bLiked;
    likeButton->setStyleSheet(iconStyle(QStringLiteral("likeButton"),
        liked ? QStringLiteral("make_like_hover.png") : QStringLiteral("make_like.png"),
        QStringLiteral("make_like_hover.png")));
}

void GenericChatForm::onChatContextMenuRequested(const QPoint& pos)
{
    const auto* source = qobject_cast<QWidget*>(sender());
    // The position is relative to the widget that sent the signal; on a direct call with no sender
    // it is taken as relative to the chat log.
    const QPoint global = source ? source->mapToGlobal(pos) : m_chatLog->mapToGlobal(pos);
    QString link;
    // The cell is looked up by global position, but linkAt is given a scene position, hence the
    // way back through the viewport. No cell, or one that is not text, leaves the link empty.
    if (auto* text = qobject_cast<ChatText*>(m_chatLog->cellAtGlobalPos(global)))
        link = text->linkAt(m_chatLog->mapToScene(m_chatLog->viewport()->mapFromGlobal(global)));
    if (!link.isEmpty())
        m_copyLinkAction->setData(link);
    // Hidden when there is no link, so the address left from an earlier request cannot be copied
    // from the menu.
    m_copyLinkAction->setVisible(!link.isEmpty());
    m_menu.exec(global);
}

void GenericChatForm::copyLink()
{
    // Relies on onChatContextMenuRequested having stored the link in the action before the menu
    // opened.
    QApplication::clipboard()->setText(m_copyLinkAction->data().toString(), QClipboard::Clipboard);
}

// Moves contentWidget out of the form's own layout into the first tab. Call it once, since each
// call makes a new tab widget and mark list.
void GenericChatForm::createTabWidget()
{
    // The form is the chat pane itself: the tabs lie over its whole area.
    m_tabWidget = new QTabWidget(this);
    updateCSS4TabWidget();
    m_markList = new MarkList;
    m_tabWidget->addTab(contentWidget, QStringLiteral("聊天"));
    m_tabWidget->addTab(m_markList, QStringLiteral("标记"));
    m_tabWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The tab widget is in no layout, so it follows the form's size only when this runs. Before
// createTabWidget it does nothing.
void GenericChatForm::updateCSS4TabWidget()
{
    if (!m_tabWidget)
        return;
    m_tabWidget->resize(width() - 1, height());
    // Each of the two tabs gets half the bar: a form 401 pixels wide gives a tab widget of 400 and
    // tabs of 200.
    const int half = m_tabWidget->width() / 2;
    m_tabWidget->setStyleSheet(
        QStringLiteral("QTabWidget {  border:0px;}QTabWidget::pane {  border:0px;}"
                       "QTabWidget::tab-bar {left: 0px; }QTabBar::tab {width:%1px;height: 30px; "
                       "background:%2;border-bottom:1px solid #ECECEC;min-width: 8ex;padding: "
                       "0px;}QTabBar::tab:selected, QTabBar::tab:hover {background: %2}"
                       "QTabBar::tab:selected {background: %2;border-bottom:1px solid #f74945;}")
            .arg(half)
            .arg(QLatin1String(kFormBackground)));
    // A child created after its parent is already visible stays hidden until it is shown
    // explicitly.
    m_tabWidget->show();
}
