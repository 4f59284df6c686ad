/*
 * Shows how far the entry into a lesson has come, as a bar, a percentage and a line of text.
 * SetupLayout must be called with a container to place and show the page; after that each
 * ValueChanged signal, connected to the page's own slot, moves the bar and the percentage
 * together. The bottom line has two sources, the step text that belongs to certain percentages and
 * free text from OnRendLoadingMsg, and the later one wins.
 */
#include "lobby/LoadingUI.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "widgets/FormPlacement.h"

#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

struct LoadingUI::Form
{
    QPushButton* label4Image;
    QProgressBar* progressBar;
    QLabel* progressValue;
    QLabel* label4Desc;
    QLabel* label4Notify;

    void setupUi(QFrame* root)
    {
        if (root->objectName().isEmpty())
            root->setObjectName(QStringLiteral("LoadingUI"));
        root->resize(662, 434);
        root->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);border:0px;\n"));
        root->setFrameShape(QFrame::StyledPanel);
        root->setFrameShadow(QFrame::Raised);
        root->setWindowTitle(QStringLiteral("Frame"));
        label4Image = PlaceFormChild<QPushButton>(root, "label4Image", { 230, 50, 264, 190 });
        label4Image->setFixedSize(264, 190);
        label4Image->setStyleSheet(
            QStringLiteral("image: url(:/resource/loadingui/loadingUi.png);"));
        progressBar = PlaceFormChild<QProgressBar>(root, "progressBar", { 170, 190, 350, 10 });
        progressBar->setMinimumSize(350, 10);
        progressBar->setMaximumSize(350, 15);
        progressBar->setStyleSheet(QStringLiteral(
            "QProgressBar{border:1px solid rgb(255,85,77);border-radius:5px;font:18px;"
            "text-align:center;background:rgba(255,111,105,22);}"
            "QProgressBar::chunk{background-color:#ff554d;border-radius:5px;}"));
        progressBar->setTextVisible(false);
        // The constructor widens the range to 0 to 100 afterwards; the value of 1 lies inside it
        // and stays, matching the "1%" of the label.
        progressBar->setMinimum(1);
        progressBar->setValue(1);
        const QString textStyle = QStringLiteral("color:#333333;\nfont:%1px Microsoft YaHei;");
        progressValue = PlaceFormChild<QLabel>(
            root, "progressValue", { 260, 220, 51, 20 }, QStringLiteral("1%"));
        progressValue->setStyleSheet(textStyle.arg(14));
        label4Desc = PlaceFormChild<QLabel>(
            root, "label4Desc", { 250, 270, 141, 16 }, QStringLiteral("小维正在努力加载中..."));
        label4Desc->setMinimumSize(141, 16);
        label4Desc->setStyleSheet(textStyle.arg(14));
        label4Notify = PlaceFormChild<QLabel>(root, "label4Notify", { 230, 300, 141, 16 });
        label4Notify->setMinimumSize(141, 16);
        label4Notify->setStyleSheet(textStyle.arg(12));
    }
};

namespace {

// The steps of entering a lesson that a progress value stands for.
QString StepText(int percent)
{
    // Only these values have a text. 40, for one, gives an empty string, and OnValueChanged then
    // leaves the text of 30 on the screen.
    switch (percent) {
    case 10:
        return QStringLiteral("提示:用户加入成功");
    case 20:
        return QStringLiteral("提示:获取token成功");
    case 30:
        return QStringLiteral("提示:websocket创建成功");
    case 50:
        return QStringLiteral("提示:获取老师信息成功");
    default:
        return QString();
    }
}

} // namespace

LoadingUI::LoadingUI(QWidget* parent)
    : QFrame(parent)
    , ui(new Form)
{
    ui->setupUi(this);
    ui->progressBar->setRange(0, 100);
    connect(this, &LoadingUI::ValueChanged, this, &LoadingUI::OnValueChanged);
}

LoadingUI::~LoadingUI()
{
    delete ui;
}

// The bar paints itself at once, the labels at the next turn of the event
// loop; the lesson's layout may hold the GUI thread long before that turn
// comes. The page is painted whole at once, so that it reads as one step.
void LoadingUI::OnValueChanged(int percent)
{
    qDebug() << "into LoadingUI::OnValueChanged, and value:" << percent;
    // QProgressBar ignores a value outside its range, so `percent` has to lie in 0 to 100 for the
    // bar and the label to agree.
    ui->progressBar->setValue(percent);
    // The last % has no digit after it and is no placeholder: 30 gives "30%".
    ui->progressValue->setText(QStringLiteral("%1%").arg(percent));
    const QString step = StepText(percent);
    if (!step.isEmpty())
        ui->label4Notify->setText(step);
    if (isVisible())
        repaint();
}

void LoadingUI::OnRendLoadingMsg(const QString& text)
{
    // Stays until a progress value with a step text of its own replaces it. No repaint is forced
    // here, so the text appears when the event loop next paints.
    ui->label4Notify->setText(text);
}

int LoadingUI::SetupLayout(QWidget* container, int top)
{
    if (!container)
        return -1;
    m_pContainer = container;
    setParent(container);
    setGeometry(0, top, container->width(), container->height() - top);
    ProfileSettings* settings = Nexus::GetSettings();
    ui->label4Image->setStyleSheet(
        QStringLiteral("QPushButton{image: url(:resource/loadingui/%1/loading.png);border:0px;}")
            .arg(settings ? settings->m_strScaleLabel.get() : QStringLiteral("x1.5")));
    // Each row is placed from the one before, so the order matters. On a page 600 high the tops
    // are: picture 300 - 190 = 110, bar 110 + 190 + 40 = 340, percentage 340 + 10 + 15 = 365,
    // description 365 + 20 + 35 = 420, step text 420 + 16 + 10 = 446.
    PlaceCentred(ui->label4Image, height() / 2 - ui->label4Image->height());
    PlaceCentred(ui->progressBar, ui->label4Image->y() + ui->label4Image->height() + 40);
    PlaceCentred(ui->progressValue, ui->progressBar->y() + ui->progressBar->height() + 15);
    PlaceCentred(ui->label4Desc, ui->progressValue->y() + ui->progressValue->height() + 35);
    PlaceCentred(ui->label4Notify, ui->label4Desc->y() + ui->label4Desc->height() + 10);
    // The list needs a single element type, while the children are a button, labels and a bar,
    // hence the casts.
    for (QWidget* child : { static_cast<QWidget*>(ui->label4Image),
             static_cast<QWidget*>(ui->progressValue), static_cast<QWidget*>(ui->label4Desc),
             static_cast<QWidget*>(ui->label4Notify), static_cast<QWidget*>(ui->progressBar) })
        child->show();
    show();
    return 0;
}
