/*
 * Fills a container with the page for a failed lesson entry and reports the user's wish to go
 * back. The constructor builds the form and wires it; SetupLayout then adopts the container,
 * stacks picture, description and reason in one column and shows the page. A reason arrives as the
 * ValueChanged signal, which the page connects to its own slot. The return button's click leaves
 * through Nexus as a login phase; the page does not hide itself.
 */
#include "lobby/LoadingFailUI.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/ProfileSettings.h"
#include "widgets/FormPlacement.h"

#include <QDebug>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

// The pointers are unset until setupUi has run, so nothing may read them earlier.
struct LoadingFailUI::Form
{
    QLabel* label4Image;
    QLabel* label4Desc;
    QLabel* label4Error;
    QPushButton* btnRefresh;
    QPushButton* btnReturn;

    void setupUi(QFrame* root)
    {
        if (root->objectName().isEmpty())
            root->setObjectName(QStringLiteral("LoadingFailUI"));
        // Only a starting size: SetupLayout takes the page's geometry from the container and moves
        // the three labels. Of the widgets it leaves visible, btnReturn alone keeps its place from
        // here, at 20, 33.
        root->resize(662, 434);
        root->setStyleSheet(QStringLiteral("\nbackground-color: rgb(255, 255, 255);border:0px;\n"));
        root->setFrameShape(QFrame::StyledPanel);
        root->setFrameShadow(QFrame::Raised);
        root->setWindowTitle(QStringLiteral("Frame"));
        label4Image = PlaceFormChild<QLabel>(root, "label4Image", { 230, 50, 285, 194 });
        label4Image->setFixedSize(285, 194);
        label4Image->setStyleSheet(
            QStringLiteral("image: url(:/resource/loadingui/loadingErr.png);"));
        label4Desc = PlaceFormChild<QLabel>(
            root, "label4Desc", { 260, 220, 300, 30 }, QStringLiteral("咦，小维好像迷路了"));
        label4Desc->setMinimumSize(300, 30);
        label4Desc->setStyleSheet(QStringLiteral("color:#333333;\nfont:14px Microsoft YaHei;"));
        label4Error = PlaceFormChild<QLabel>(
            root, "label4Error", { 270, 270, 400, 30 }, QStringLiteral("错误代码:"));
        label4Error->setMinimumSize(400, 30);
        label4Error->setTextFormat(Qt::PlainText); // the service's reason
        label4Error->setStyleSheet(QStringLiteral("color:#898989;\nfont:13px Microsoft YaHei;"));
        btnRefresh = PlaceFormChild<QPushButton>(
            root, "btnRefresh", { 280, 250, 80, 15 }, QStringLiteral("重新加载"));
        btnRefresh->setStyleSheet(QStringLiteral("border:0px;\ncolor: rgb(255, 0, 0);"));
        btnReturn = PlaceFormChild<QPushButton>(root, "btnReturn", { 20, 33, 80, 30 });
        btnReturn->setFixedSize(80, 30);
        btnReturn->setCursor(Qt::PointingHandCursor);
        btnReturn->setStyleSheet(QStringLiteral("border:0px;"));
    }
};

LoadingFailUI::LoadingFailUI(QWidget* parent)
    : QFrame(parent)
    , ui(new Form)
{
    ui->setupUi(this);
    connect(this, &LoadingFailUI::ValueChanged, this, &LoadingFailUI::OnValueChanged);
    connect(ui->btnReturn, &QPushButton::clicked, this, &LoadingFailUI::OnUserReturn);
}

LoadingFailUI::~LoadingFailUI()
{
    // Frees only the struct of pointers; the widgets are children of the page and go with it.
    delete ui;
}

void LoadingFailUI::OnValueChanged(const QString& reason)
{
    qDebug() << "into LoadingFailUI::OnValueChanged, and value:" << reason;
    ui->label4Error->setText(QStringLiteral("错误原因:") + reason);
}

void LoadingFailUI::OnUserReturn()
{
    emit Nexus::Instance()->UpdateLoginProgress(LoginPhaseBackAfterFailure);
}

int LoadingFailUI::SetupLayout(QWidget* container, int top)
{
    if (!container)
        return -1;
    m_pContainer = container;
    setParent(container);
    // The page gets what is left below `top`: a container 640 high with a top of 40 gives a page
    // 600 high.
    setGeometry(0, top, container->width(), container->height() - top);
    // Each row is placed from the one before, so the order matters. On a page 600 high the picture
    // starts at 300 - 194 = 106, the description at 106 + 194 + 40 = 340 and the reason at 340 +
    // 30 + 15 = 385.
    PlaceCentred(ui->label4Image, height() / 2 - ui->label4Image->height());
    PlaceCentred(ui->label4Desc, ui->label4Image->y() + ui->label4Image->height() + 40);
    PlaceCentred(ui->label4Error, ui->label4Desc->y() + ui->label4Desc->height() + 15);
    ui->label4Desc->setAlignment(Qt::AlignCenter);
    ui->label4Error->setAlignment(Qt::AlignCenter);
    ui->label4Desc->show();
    ui->label4Error->show();
    ui->btnRefresh->hide();
    ShowReturnPicture();
    ui->label4Image->show();
    show();
    return 0;
}

// The only way back is drawn at the button's own size from the picture of
// the page's scale: fitted into the button by the style sheet, the larger
// picture came out a third as high and blurred.
void LoadingFailUI::ShowReturnPicture()
{
    ProfileSettings* settings = Nexus::GetSettings();
    const QString scale = settings ? settings->m_strScaleLabel.get() : QString();
    QPixmap picture(QStringLiteral(":/resource/schoollist/%1/return.png")
                        .arg(scale.isEmpty() ? QStringLiteral("x1.5") : scale));
    QPushButton* button = ui->btnReturn;
    // The ratio makes the picture exactly as wide as the button in logical pixels: one 120 pixels
    // wide on the 80 wide button gets a ratio of 1.5.
    picture.setDevicePixelRatio(qreal(picture.width()) / button->width());
    button->setIcon(QIcon(picture));
    button->setIconSize(button->size());
}
