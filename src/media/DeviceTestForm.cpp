/*
 * Builds the widgets of the device check in code, at fixed pixel positions and with style sheets,
 * and leaves pointers to those needed later in the form's members. Build makes the top bar, then
 * the tab column, then the right frame with four pages lying over one another. Small helpers
 * create each kind of widget, so a change to one of them shows on each page that uses it. Pointers
 * are set as the widgets are made, so code that reads them, such as the cursor calls, has to run
 * after the builder concerned. No signal is connected here.
 */
#include "media/DeviceTestForm.h"

#include "media/DeviceTestLooks.h"
#include "widgets/FormPlacement.h"
#include "widgets/QMeter.h"

#include <QCameraViewfinder>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// The context is the one DeviceTestDevices.cpp uses for the texts it changes at run time, so a
// text such as that of the play button has a single translation. A text without a translation
// comes back unchanged.
QString TrForm(const char* text)
{
    return QCoreApplication::translate("DeviceTest", text);
}

// Ends in a semicolon so that it can be joined to other declarations: Font(16) gives font:16px
// "Microsoft YaHei"; and nothing else.
QString Font(int px)
{
    return QStringLiteral("font:%1px \"Microsoft YaHei\";").arg(px);
}

// Plain("#888888", 13) gives border:0px;color:#888888;font:13px "Microsoft YaHei"; with no
// selector. Such a sheet also reaches the children of its widget, so it suits labels and buttons
// but not a frame or page.
QString Plain(const char* color, int px = 14)
{
    return QStringLiteral("border:0px;color:%1;").arg(QLatin1String(color)) + Font(px);
}

// Written with selectors, unlike Plain, because a hover state can only be given in a rule of its
// own.
const QString kLink = QStringLiteral("QPushButton{border:0px;color:#4092ff;font:14px \"Microsoft "
                                     "YaHei\";}QPushButton:hover{color:#006eff;}");
// The drop-down area and its arrow are styled apart from the box. While the list is open, the last
// rule moves the arrow by one pixel, like a pressed button.
const QString kList = QStringLiteral(
    "QComboBox{border:1px solid #e5e5e5;border-radius:2px;padding:1px 3px 1px 3px;"
    "min-width:6em;color:#343434;font:16px \"Microsoft YaHei\";background:#ffffff;}"
    "QComboBox:editable{background:red;}"
    "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:36px;"
    "background:#ffffff;}"
    "QComboBox::down-arrow{image:url(:resource/avtest/x1.5/arrow.png);width:11px;height:8px;"
    "border:0px;}"
    "QComboBox::down-arrow:on{top:1px;left:1px;}");
// The groove is 4px high, and the handle's margin of -4px lets it reach 4px beyond the groove
// above and below, 12px in all. Changing the groove's height changes the handle too.
const QString kSlider = QStringLiteral(
    "QSlider::groove:horizontal{height:4px;background:rgb(69,69,71);border-radius:2px;}"
    "QSlider::sub-page:horizontal{background:rgb(250,99,78);border:2px solid rgb(250,99,78);"
    "border-radius:2px;}"
    "QSlider::add-page:horizontal{background:rgb(195,195,195);height:2px;border-radius:1px;}"
    "QSlider::handle:horizontal{background:rgb(250,99,78);width:10px;margin:-4px 0px;"
    "border-radius:6px;}");
const QString kRedControl = QStringLiteral(
    "QLabel{background:#FD2D2D;border-radius:4px;}QLabel:hover{background:#ff8084;}");

// Takes the source text and translates it here, so callers pass the plain literal and never a text
// that has already been through TrForm.
template <typename T>
T* Child(QWidget* parent, const char* name, const QRect& geometry, const char* text = "")
{
    return PlaceFormChild<T>(parent, name, geometry, TrForm(text));
}

// Fixes the smallest and the largest size to that of the geometry, so later resizing has no
// effect. Widgets whose size must stay free, such as the page boxes, are made with Child instead.
template <typename T>
T* Fixed(QWidget* parent, const char* name, const QRect& geometry, const char* text = "")
{
    T* widget = Child<T>(parent, name, geometry, text);
    widget->setFixedSize(geometry.size());
    return widget;
}

// Reads the pointers at the moment of the call and does not test them, so each widget listed must
// have been built before.
void Pointing(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets)
        widget->setCursor(Qt::PointingHandCursor);
}

// The pages share the same origin and width, and their height decides what is seen: a child is
// clipped to its parent, so a page of height 0 shows nothing although it is not hidden. The
// selector with the box's own name keeps the white background and the rounded corner from
// spreading to the widgets inside.
QGroupBox* Page(QWidget* parent, const char* name, int height)
{
    auto* box = Child<QGroupBox>(parent, name, QRect(0, 0, 528, height));
    box->setStyleSheet(QStringLiteral("#%1{background:#ffffff;border:0px;"
                                      "border-bottom-left-radius:4px;}")
                           .arg(QLatin1String(name)));
    return box;
}

QLabel* Caption(QWidget* parent, const char* name, const QRect& geometry, const char* text)
{
    auto* label = Child<QLabel>(parent, name, geometry, text);
    label->setStyleSheet(Plain("#343434"));
    return label;
}

// The width starts at its upper limit of 375 and may shrink to 116; the height is held at 32 by
// equal limits. The rows come later, from the refresh methods.
QComboBox* List(QWidget* page, const char* name)
{
    auto* list = Child<QComboBox>(page, name, QRect(93, 16, 375, 32));
    list->setMinimumSize(116, 32);
    list->setMaximumSize(375, 32);
    list->setStyleSheet(kList);
    return list;
}

// A link is a push button without a border, so it sends clicked() like any other button.
QPushButton* Link(QWidget* parent, const char* name, const QRect& geometry, const char* text)
{
    auto* link = Fixed<QPushButton>(parent, name, geometry, text);
    link->setStyleSheet(kLink);
    return link;
}

QSlider* PageSlider(QWidget* page, const char* name)
{
    auto* slider = Child<QSlider>(page, name, QRect(93, 184, 324, 20));
    // A QSlider is vertical unless told otherwise, and kSlider styles only the horizontal parts.
    slider->setOrientation(Qt::Horizontal);
    slider->setStyleSheet(kSlider);
    return slider;
}

// One line of a tips box; y counts from the top of the box, not of the page.
struct TipLine
{
    const char* name;
    const char* text;
    int y;
};

// The tips box of a device page: its lines, the last one ending in the
// driver tool's link and "诊断吧".
QGroupBox* Tips(QWidget* page, const char* name, int height, std::initializer_list<TipLine> lines,
    const char* link, const char* after, QPushButton** driver)
{
    auto* box = Child<QGroupBox>(page, name, QRect(93, 230, 325, height));
    box->setTitle(TrForm("纳小维提醒您"));
    box->setStyleSheet(QStringLiteral("QGroupBox{border:0px;color:#333333;%1}").arg(Font(16)));
    int lastY = 0;
    for (const TipLine& line : lines) {
        // Found by address, which works only while `line` is a reference into the list; a copy
        // would never match. The last line gets 140 instead of 241 pixels, as the link follows it
        // at x 151.
        const bool last = &line == lines.end() - 1;
        auto* label
            = Child<QLabel>(box, line.name, QRect(13, line.y, last ? 140 : 241, 18), line.text);
        label->setStyleSheet(Plain("#989898"));
        // After the loop this holds the last line's y, so the link and the closing words stand in
        // the same row: 113 for the speaker, 95 for the camera.
        lastY = line.y;
    }
    *driver = Link(box, link, QRect(151, lastY, 60, 18), "驱动精灵");
    Child<QLabel>(box, after, QRect(210, lastY, 45, 18), "诊断吧")->setStyleSheet(Plain("#989898"));
    // Each tips box starts hidden; BuildSpeakerPage shows its own again.
    box->hide();
    return box;
}

// The two answers of a page differ in x: at 90 and 245, with a width of 125, they leave a gap of
// 30 pixels. Their y of 397 lies below the tallest tips box, which ends at 230 + 146 = 376.
QPushButton* Answer(QWidget* page, const char* name, int x, const char* text, const char* look)
{
    auto* button = Fixed<QPushButton>(page, name, QRect(x, 397, 125, 39), text);
    button->setStyleSheet(QString::fromLatin1(look));
    return button;
}

// The picture comes from the x1 set at first. ResetPlayControl, for one, later sets its picture
// again at the scale of the settings.
QPushButton* Icon(QWidget* parent, const char* name, const QRect& geometry, const char* file)
{
    auto* icon = Child<QPushButton>(parent, name, geometry);
    icon->setStyleSheet(DeviceTestLooks::Image(QStringLiteral("x1"), file));
    return icon;
}

QFrame* Tab(QWidget* column, const char* name, int y, const char* look)
{
    auto* tab = Fixed<QFrame>(column, name, QRect(1, y, 158, 44));
    // The look is optional: the result tab passes null and gets no sheet here. Otherwise it is
    // bound to the tab's own name, so that the icon and label inside do not take it over.
    if (look)
        tab->setStyleSheet(QStringLiteral("#%1{%2}").arg(QLatin1String(name), QLatin1String(look)));
    return tab;
}

// A tab's text passes presses on to its tab.
QLabel* TabLabel(QFrame* tab, const char* name, const char* text)
{
    QLabel* label = Caption(tab, name, QRect(45, 15, 70, 15), text);
    label->setFixedSize(70, 15);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

void DeviceTestForm::Build(QFrame* content)
{
    // The selector #DeviceTest in the style sheet below matches this name, so the two have to
    // change together.
    content->setObjectName(QStringLiteral("DeviceTest"));
    content->setWindowTitle(TrForm("Frame"));
    content->setFixedSize(687, 500);
    content->setFrameShape(QFrame::StyledPanel);
    content->setFrameShadow(QFrame::Raised);
    content->setStyleSheet(
        QStringLiteral("#DeviceTest{background:#eaeaea;border-radius:5px;border:0px;}"));
    topFrame = Child<QFrame>(content, "topFrame", QRect(0, 0, 685, 40));
    topFrame->setStyleSheet(QStringLiteral("#topFrame{background:#eaeaea;border:0px;}"));
    Fixed<QPushButton>(topFrame, "tbnDesc", QRect(17, 13, 56, 14), "设备检测")
        ->setStyleSheet(Plain("#333333"));
    btnClose = Fixed<QPushButton>(topFrame, "btnClose", QRect(647, 8, 28, 28));
    btnClose->setStyleSheet(
        QStringLiteral("QPushButton{image: url(:resource/menubar/x1.75/close.png);border:0px;}"));
    BuildLeftColumn(content);
    // The frames meet without overlap: the left one ends at 1 + 157 = 158, where this one starts.
    // It ends at 158 + 528 = 686 and 41 + 458 = 499, one pixel inside the 687 by 500 content.
    rightFrame = Child<QFrame>(content, "rightFrame", QRect(158, 41, 528, 458));
    rightFrame->setStyleSheet(QStringLiteral(
        "#rightFrame{background:#fefefe;border-bottom-left-radius:4px;border:0px;}"));
    BuildPages();
    Pointing({ btnClose, btn4AuioOut, btn4AuioIn, btn4Camera, btn4Result, label4AudioOutDesc,
        label4AudioInDesc, label4CameraDesc, label4Result, btnContactSupp });
}

void DeviceTestForm::BuildLeftColumn(QFrame* content)
{
    leftFrame = Fixed<QFrame>(content, "leftFrame", QRect(1, 41, 157, 458));
    leftFrame->setStyleSheet(QStringLiteral("#leftFrame{background:#f2f2f2;border:0px;}"));
    // The speaker tab starts white because the check begins with the speaker step. Tabs are 44
    // high: the second begins at 45, one pixel below the first, and the next two follow directly
    // at 89 and 133.
    tab4AudioOut = Tab(leftFrame, "tab4AudioOut", 0, "background-color:#ffffff;border:0px;");
    tab4AudioIn = Tab(leftFrame, "tab4AudioIn", 45, "border:0px;");
    tab4Camera = Tab(leftFrame, "tab4Camera", 89, "border:0px;");
    tab4Result = Tab(leftFrame, "tab4Result", 133, nullptr);
    const QRect icon(14, 9, 24, 24);
    btn4AuioOut = Icon(tab4AudioOut, "btn4AuioOut", icon, "speaker.png");
    btn4AuioIn = Icon(tab4AudioIn, "btn4AuioIn", icon, "microphone.png");
    btn4Camera = Icon(tab4Camera, "btn4Camera", icon, "camera.png");
    btn4Result = Icon(tab4Result, "btn4Result", icon, "result.png");
    for (QPushButton* button : { btn4AuioOut, btn4AuioIn, btn4Camera, btn4Result })
        button->setFixedSize(icon.size());
    label4AudioOutDesc = TabLabel(tab4AudioOut, "label4AudioOutDesc", "扬声器检测");
    label4AudioInDesc = TabLabel(tab4AudioIn, "label4AudioInDesc", "麦克风检测");
    label4CameraDesc = TabLabel(tab4Camera, "label4CameraDesc", "摄像头检测");
    label4Result = TabLabel(tab4Result, "label4Result", "检测结果");
    btnContactSupp
        = Child<QPushButton>(leftFrame, "btnContactSupp", QRect(36, 427, 87, 16), "联系技术支持");
    // Works by plain joining because Plain ends in a semicolon.
    btnContactSupp->setStyleSheet(Plain("#666666") + QStringLiteral("text-decoration:underline;"));
}

void DeviceTestForm::BuildPages()
{
    // Only the speaker page starts with a height, so it is the one seen at first, in line with the
    // first step. The other three are complete but have no height yet.
    box4AudioOut = Page(rightFrame, "box4AudioOut", 428);
    box4AudioIn = Page(rightFrame, "box4AudioIn", 0);
    box4Camera = Page(rightFrame, "box4Camera", 0);
    box4Result = Page(rightFrame, "box4Result", 0);
    BuildSpeakerPage();
    BuildMicrophonePage();
    BuildCameraPage();
    BuildResultPage();
    // Comes after the four builders, since the list takes widgets from each page.
    Pointing({ combox4AOut, combox4AIn, combox4Camera, btnRefresh4AOut, btnRefresh4AIn,
        btnRefresh4VOut, btn4Driver1, btn4Driver2, btn4Driver3, btn14AudioOut, btn24AudioOut,
        btn14AudioIn, btn24AudioIn, btn14Camera, btn24Camera, slider4AOut, slider4AIn, btn4AInCheck,
        btn14Result, btn24Result, label4AOutPlay, btnPlay4Aout, labelPlay4Aout });
}

void DeviceTestForm::BuildSpeakerPage()
{
    QGroupBox* page = box4AudioOut;
    Caption(page, "devDesc4AOut", QRect(23, 25, 48, 15), "扬声器:");
    combox4AOut = List(page, "combox4AOut");
    btnRefresh4AOut = Link(page, "btnRefresh4AOut", QRect(483, 25, 29, 15), "刷新");
    Fixed<QLabel>(page, "label", QRect(93, 75, 238, 15), "点击播放测试音，您可以听到一段声音")
        ->setStyleSheet(Plain("#888888"));
    // This red label is the background of the play control. The icon and the text button are made
    // after it, so they lie on top, inside its area from x 93 to 239.
    label4AOutPlay = Fixed<QLabel>(page, "label4AOutPlay", QRect(93, 117, 146, 40));
    label4AOutPlay->setStyleSheet(kRedControl);
    btnPlay4Aout = Icon(page, "btnPlay4Aout", QRect(109, 128, 14, 16), "play.png");
    btnPlay4Aout->setFixedSize(14, 16);
    labelPlay4Aout
        = Fixed<QPushButton>(page, "labelPlay4Aout", QRect(134, 127, 80, 17), "播放测试音");
    labelPlay4Aout->setStyleSheet(Plain("#ffffff", 16));
    Caption(page, "devDesc4AOut_2", QRect(23, 186, 48, 15), "扬声器:");
    slider4AOut = PageSlider(page, "slider4AOut");
    notify4AOut = Tips(page, "notify4AOut", 146,
        { { "label_3", "1.电脑和耳麦音量是否已调大", 33 },
            { "label_4", "2.试着切换上方的扬声器设备试试吧", 52 },
            { "label_5", "3.对杀毒软件弹出的信息选择允许", 72 },
            { "label_6", "4.右上角刷新一下课堂", 92 }, { "label_7", "5.如果还是不行，试试", 113 } },
        "btn4Driver1", "label_9", &btn4Driver1);
    // The form shows the speaker's help state until the first step change.
    notify4AOut->show();
    btn14AudioOut = Answer(page, "btn14AudioOut", 90, "重新检测", DeviceTestLooks::kPrimary);
    btn24AudioOut = Answer(page, "btn24AudioOut", 245, "重新检测", DeviceTestLooks::kSecondary);
}

void DeviceTestForm::BuildMicrophonePage()
{
    QGroupBox* page = box4AudioIn;
    Caption(page, "devDesc4AOut_3", QRect(23, 25, 48, 15), "麦克风:");
    combox4AIn = List(page, "combox4AIn");
    btnRefresh4AIn = Link(page, "btnRefresh4AIn", QRect(483, 25, 29, 15), "刷新");
    Child<QLabel>(page, "label_10", QRect(93, 75, 377, 15),
        "点击检测并讲话,您能看到麦克风强度条波动,并听到自己的声音")
        ->setStyleSheet(Plain("#888888", 13));
    label4AInCheck = Fixed<QLabel>(page, "label4AInCheck", QRect(93, 117, 123, 40));
    label4AInCheck->setStyleSheet(kRedControl);
    // Covers exactly the same rectangle as the red label and lies above it, because it is made
    // later. The two geometries have to stay equal.
    btn4AInCheck = Fixed<QPushButton>(page, "btn4AInCheck", QRect(93, 117, 123, 40), "检测麦克风");
    btn4AInCheck->setStyleSheet(QString::fromLatin1(DeviceTestLooks::kCheck));
    // RefreshDisplay sets this meter to the microphone's level times 300, and PrepareAudioIn puts
    // it back to 0.
    progressBar = Child<QMeter>(page, "progressBar", QRect(246, 127, 200, 20));
    progressBar->setMaximumWidth(239);
    Caption(page, "devDesc4AOut_4", QRect(23, 186, 48, 15), "音量:");
    slider4AIn = PageSlider(page, "slider4AIn");
    notify4AIn = Tips(page, "notify4AIn", 146,
        { { "label_12", "1.是否插入并已调高麦克风音量", 33 },
            { "label_13", "2.部分手机耳机无法在台式机上使用", 52 },
            { "label_14", "3.试着切换麦克风设备试试吧", 72 },
            { "label_15", "4.对杀毒软件弹出的信息选择允许", 92 },
            { "label_16", "5.如果还是不行，试试", 113 } },
        "btn4Driver2", "label_18", &btn4Driver2);
    btn14AudioIn = Answer(page, "btn14AudioIn", 90, "重新检测", DeviceTestLooks::kPrimary);
    btn24AudioIn = Answer(page, "btn24AudioIn", 245, "跳过", DeviceTestLooks::kSecondary);
}

void DeviceTestForm::BuildCameraPage()
{
    QGroupBox* page = box4Camera;
    Caption(page, "devDesc4AOut_5", QRect(23, 25, 48, 15), "摄像头:");
    combox4Camera = List(page, "combox4Camera");
    btnRefresh4VOut = Link(page, "btnRefresh4VOut", QRect(483, 25, 29, 15), "刷新");
    auto* screen = Fixed<QWidget>(page, "widget", QRect(93, 70, 230, 140));
    screen->setStyleSheet(QStringLiteral("#widget{background:#e9e9e9;}"));
    // Makes the plain widget paint the grey background that its style sheet gives.
    screen->setAttribute(Qt::WA_StyledBackground);
    // Fills its grey parent completely. StartCamera hands this widget to each camera it opens, so
    // it outlives the single camera objects.
    viewfinder = Fixed<QCameraViewfinder>(screen, "viewfinder", QRect(0, 0, 230, 140));
    // One line fewer than on the other device pages, hence a height of 125 instead of 146.
    notify4Camera = Tips(page, "notify4Camera", 125,
        { { "label_21", "1.确定摄像头已连接并可用", 33 },
            { "label_22", "2.对杀毒软件弹出的信息选择允许", 52 },
            { "label_23", "3.右上角刷新一下课堂", 73 },
            { "label_25", "4.如果还是不行，试试", 95 } },
        "btn4Driver3", "label_27", &btn4Driver3);
    btn14Camera = Answer(page, "btn14Camera", 90, "重新检测", DeviceTestLooks::kPrimary);
    btn24Camera = Answer(page, "btn24Camera", 245, "跳过", DeviceTestLooks::kSecondary);
}

void DeviceTestForm::BuildResultPage()
{
    QGroupBox* page = box4Result;
    btnAOutResultIcon
        = Icon(page, "btnAOutResultIcon", QRect(81, 50, 80, 80), "result_speaker.png");
    btnAInResultIcon
        = Icon(page, "btnAInResultIcon", QRect(227, 55, 80, 80), "result_microphone.png");
    btnCameraResultIcon
        = Icon(page, "btnCameraResultIcon", QRect(370, 55, 80, 80), "result_camera.png");
    const struct
    {
        const char* name;
        int x;
        const char* text;
    } names[] = { { "pushButton_19", 100, "扬声器" }, { "pushButton_20", 246, "麦克风" },
        { "pushButton_21", 389, "摄像头" } };
    // These captions keep their text, so no member points to them; only their object names lead
    // back to them.
    for (const auto& [name, x, text] : names)
        Child<QPushButton>(page, name, QRect(x, 147, 42, 15), text)
            ->setStyleSheet(Plain("#777777"));
    // Holds the addresses of the form's members, so that the loop can store each new button in its
    // member. The three arrays run in step: index 1 makes btnAInResult, at x 220. Another verdict
    // needs an entry in each array and a higher loop limit.
    QPushButton** verdicts[] = { &btnAOutResult, &btnAInResult, &btnCameraResult };
    const char* verdictNames[] = { "btnAOutResult", "btnAInResult", "btnCameraResult" };
    const int verdictX[] = { 74, 220, 360 };
    for (int i = 0; i < 3; ++i) {
        *verdicts[i] = Child<QPushButton>(page, verdictNames[i], QRect(verdictX[i], 186, 97, 17));
        (*verdicts[i])->setStyleSheet(Plain("#fd2d2d"));
    }
    // Not made by Answer, because this pair stands at y 360 instead of 397; the x positions and
    // the size are the same as on the device pages.
    btn14Result = Fixed<QPushButton>(page, "btn14Result", QRect(90, 360, 125, 39), "重新检测");
    btn14Result->setStyleSheet(QString::fromLatin1(DeviceTestLooks::kPrimary));
    btn24Result = Fixed<QPushButton>(page, "btn24Result", QRect(245, 360, 125, 39), "完成检测");
    btn24Result->setStyleSheet(QString::fromLatin1(DeviceTestLooks::kSecondary));
}
