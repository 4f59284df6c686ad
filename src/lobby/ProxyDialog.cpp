/*
 * Builds the proxy form, fills it from the stored settings and, on OK, checks, stores and applies
 * what it holds. The constructor lays out the widgets first, since loading writes into them, and
 * connects the signals after that. From then on the widgets hold the state: FormSettings() copies
 * them into a ProxySettings whenever a check, a store or an apply needs one, and that class does
 * the actual work. The password takes a path of its own, arriving from SecretStore through a
 * callback. An event filter on the four text fields keeps their hints grey.
 */
#include "lobby/ProxyDialog.h"

#include "lobby/ProxySettings.h"
#include "platform/SecretStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Transparent: the password group's style sheet would otherwise paint each
// label white on the group's grey panel.
const char kLabelStyle[]
    = "border:0px;\ncolor:#999999;\nfont:16px Microsoft YaHei;\nbackground:transparent;";
// A disabled field must not look like one waiting for input.
const char kEditStyle[]
    = "QLineEdit{border:1px solid #dddddd;border-radius:2px;color:#000000;"
      "font:16px Microsoft YaHei;background-color:#ffffff;}"
      "QLineEdit:disabled{border-color:#e8e8e8;color:#aaaaaa;background-color:#f5f5f5;}";
const char kHintColour[] = "#aaaaaa";

// Made without a parent; the layout it is added to passes it to the dialog. The buddy may be null,
// as for the mode label.
QLabel* label(const char* name, const QString& text, QWidget* buddy)
{
    auto* widget = new QLabel(text);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setStyleSheet(QString::fromLatin1(kLabelStyle));
    widget->setBuddy(buddy);
    return widget;
}

QLineEdit* edit(const char* name, const QString& placeholder)
{
    auto* widget = new QLineEdit;
    widget->setObjectName(QString::fromLatin1(name));
    widget->setPlaceholderText(placeholder);
    widget->setStyleSheet(QString::fromLatin1(kEditStyle));
    return widget;
}

// The style sheet gives the hint the text's colour; a grey hint is not
// taken for a typed value.
void GreyHint(QLineEdit* edit)
{
    const QColor grey(QString::fromLatin1(kHintColour));
    QPalette palette = edit->palette();
    // setPalette() below raises PaletteChange, which eventFilter() answers by calling this again;
    // leaving when the grey is already there ends that loop.
    if (palette.color(QPalette::Active, QPalette::PlaceholderText) == grey)
        return;
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        palette.setColor(group, QPalette::PlaceholderText, grey);
    edit->setPalette(palette);
}

} // namespace

// The dialog's widgets, unset until setupUi() has run. Qt's parent chain owns the widgets, so
// deleting the Form frees just these pointers.
struct ProxyDialog::Form
{
    QCheckBox* checkProxyStatus;
    QComboBox* comboBox;
    QLineEdit* editAddress;
    QLineEdit* editPort;
    QLineEdit* editUserName;
    QLineEdit* editPassword;
    QLabel* labelPortError;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog);
    void setupProxyGrid(QVBoxLayout* layout);
    void setupPasswordGroup(QVBoxLayout* layout);
};

void ProxyDialog::Form::setupUi(QDialog* dialog)
{
    // The style sheet below selects by this name, so the two must change together; the selector
    // keeps the white, borderless look from spreading to the child widgets.
    dialog->setObjectName(QStringLiteral("DovProxyDialog"));
    dialog->resize(350, 299);
    dialog->setStyleSheet(
        QStringLiteral("#DovProxyDialog\n{\nbackground-color:#ffffff;\nborder:0px;\n}"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    checkProxyStatus = new QCheckBox(QStringLiteral("启用代理(注意修改相应的代理模式)"));
    checkProxyStatus->setObjectName(QStringLiteral("checkProxyStatus"));
    checkProxyStatus->setStyleSheet(QStringLiteral(
        "QCheckBox{border:0px;color:#999999;font:16px Microsoft YaHei;}"
        "QCheckBox::indicator{width:16px;height:16px;}"
        "QCheckBox::indicator:unchecked{image:url(:resource/login/x1.5/uncheck.png);}"
        "QCheckBox::indicator:unchecked:hover{image:url(:resource/login/x1.5/uncheck-hover.png);}"
        "QCheckBox::indicator:unchecked:disabled{image:url(:resource/login/x1.5/uncheck.png);}"
        "QCheckBox::indicator:indeterminate{image:url(:resource/login/x1.5/uncheck.png);}"
        "QCheckBox::indicator:checked{image:url(:resource/login/x1.5/checked.png);}"));
    layout->addWidget(checkProxyStatus);
    // Both calls must precede the tab order below: they create the edits it uses and, by adding
    // them to the layout, put them in the same window, which setTabOrder() needs.
    setupProxyGrid(layout);
    setupPasswordGroup(layout);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttonBox);
    QWidget::setTabOrder(editAddress, editPort);
    QWidget::setTabOrder(editPort, editUserName);
    QWidget::setTabOrder(editUserName, editPassword);
    QWidget::setTabOrder(editPassword, buttonBox);
}

void ProxyDialog::Form::setupProxyGrid(QVBoxLayout* layout)
{
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 0, 0, 10);
    comboBox = new QComboBox;
    comboBox->setObjectName(QStringLiteral("comboBox"));
    // An entry's position is the mode: the index is stored as ProxySettings::mode and Type()
    // switches on it. Choosing the second entry stores 1; moving entries would give stored numbers
    // another meaning.
    comboBox->addItems(
        { QStringLiteral("不使用代理"), QStringLiteral("Socks5代理"), QStringLiteral("Http代理") });
    comboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    comboBox->setStyleSheet(QStringLiteral(
        "QComboBox{border:1px solid #dddddd;border-radius:2px;color:#000000;"
        "font:16px Microsoft YaHei;background:#ffffff;}"
        "QComboBox:on{color:#999999;}"
        "QComboBox:disabled{border-color:#e8e8e8;color:#aaaaaa;background:#f5f5f5;}"
        "QComboBox::drop-down{border:0px;background:#ffffff;}"
        "QComboBox::down-arrow{image:url(:resource/login/x1.5/arrow.png);width:11px;height:8px;}"
        "QComboBox QAbstractItemView{color:#999999;selection-background-color:#ffffff;"
        "selection-color:#000000;}"));
    editAddress = edit("editAddress", QStringLiteral("请输入代理地址"));
    editPort = edit("editPort", QStringLiteral("请输入代理端口"));
    grid->addWidget(label("label_5", QStringLiteral("代理模式:"), nullptr), 0, 0);
    grid->addWidget(comboBox, 0, 1);
    QLabel* address = label("label", QStringLiteral("地址:"), editAddress);
    QLabel* port = label("label_2", QStringLiteral("端口:"), editPort);
    for (QLabel* small : { address, port })
        small->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    grid->addWidget(address, 1, 0);
    grid->addWidget(editAddress, 1, 1);
    grid->addWidget(port, 2, 0);
    grid->addWidget(editPort, 2, 1);
    labelPortError = new QLabel(QStringLiteral("请输入1到65535之间的代理端口"));
    labelPortError->setObjectName(QStringLiteral("labelPortError"));
    labelPortError->setStyleSheet(
        QStringLiteral("border:0px;color:#f74945;font:14px Microsoft YaHei;"));
    labelPortError->hide();
    grid->addWidget(labelPortError, 3, 1);
    layout->addLayout(grid);
}

void ProxyDialog::Form::setupPasswordGroup(QVBoxLayout* layout)
{
    auto* group = new QGroupBox(QStringLiteral("密码验证(可选)"));
    group->setObjectName(QStringLiteral("groupBox"));
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    group->setStyleSheet(QStringLiteral(
        "background-color: #ffffff;\ncolor:#999999;\nfont:16px Microsoft YaHei;\n "));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    groupLayout->setContentsMargins(
        5, groupLayout->contentsMargins().top(), 5, groupLayout->contentsMargins().bottom());
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setHorizontalSpacing(25);
    grid->setContentsMargins(grid->contentsMargins().left(), grid->contentsMargins().top(), 0,
        grid->contentsMargins().bottom());
    editUserName = edit("editUserName", QStringLiteral("请输入代理用户名(如果有)"));
    editPassword = edit("editPassword", QStringLiteral("请输入代理用户密码(如果有)"));
    editPassword->setEchoMode(QLineEdit::Password);
    grid->addWidget(label("label_3", QStringLiteral("用户名:"), editUserName), 0, 0);
    grid->addWidget(editUserName, 0, 1);
    grid->addWidget(label("label_4", QStringLiteral("密码:"), editPassword), 1, 0);
    grid->addWidget(editPassword, 1, 1);
    groupLayout->addLayout(grid);
    layout->addWidget(group);
}

ProxyDialog::ProxyDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Form)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("连接设置"));
    setWindowFlags(windowFlags()
        & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowContextHelpButtonHint));
    // Runs before the signals are connected, so setChecked() in it does not reach
    // proxyStatusChanged(); LoadSettings() therefore enables or disables the inputs itself.
    LoadSettings();
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ProxyDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &ProxyDialog::reject);
    connect(ui->checkProxyStatus, &QCheckBox::stateChanged, this, &ProxyDialog::proxyStatusChanged);
    for (QLineEdit* edit : { ui->editAddress, ui->editPort, ui->editUserName, ui->editPassword }) {
        GreyHint(edit);
        edit->installEventFilter(this);
    }
}

// Polishing by the style sheet sets the palette anew; the hint's grey is put
// back after it.
bool ProxyDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The cast holds because the filter is installed on the four QLineEdits alone; watching
    // another kind of object needs a type check first.
    if (event->type() == QEvent::PaletteChange)
        GreyHint(static_cast<QLineEdit*>(watched));
    return QDialog::eventFilter(watched, event);
}

ProxyDialog::~ProxyDialog()
{
    delete ui;
}

void ProxyDialog::LoadSettings()
{
    const ProxySettings stored = ProxySettings::Load();
    ui->editAddress->setText(stored.address);
    ui->editPort->setText(stored.port);
    ui->editUserName->setText(stored.user);
    // The keyring answers when it can: what the user typed meanwhile wins.
    SecretStore::Instance().Read(
        ProxySettings::PasswordKey(), this, [this](const QString& password) {
            if (ui->editPassword->text().isEmpty())
                ui->editPassword->setText(password);
        });
    // A stored mode that names no entry leaves the first one chosen.
    if (stored.mode >= 0 && stored.mode < ui->comboBox->count())
        ui->comboBox->setCurrentIndex(stored.mode);
    ui->checkProxyStatus->setChecked(stored.enabled);
    // Needed even after setChecked(): an unchecked box set to unchecked emits nothing, and the
    // inputs start out enabled.
    EnableProxyInputs(stored.enabled);
}

// The enable box is not in the list, so it can still be ticked when the rest is greyed. Disabling
// keeps the contents, and FormSettings() reads them all the same, so switching the proxy off does
// not lose the address or port.
void ProxyDialog::EnableProxyInputs(bool enabled)
{
    for (QWidget* input : std::initializer_list<QWidget*> {
             ui->editAddress, ui->editPort, ui->editUserName, ui->editPassword, ui->comboBox })
        input->setEnabled(enabled);
}

void ProxyDialog::proxyStatusChanged(int state)
{
    EnableProxyInputs(state == Qt::Checked);
}

// Takes the text exactly as typed, spaces included, and the fields of a disabled form as well.
// Trimming is left to ProxySettings::PortOf() and Proxy(), so what is stored is the raw text.
ProxySettings ProxyDialog::FormSettings() const
{
    ProxySettings form;
    form.address = ui->editAddress->text();
    form.port = ui->editPort->text();
    form.user = ui->editUserName->text();
    form.password = ui->editPassword->text();
    form.mode = ui->comboBox->currentIndex();
    form.enabled = ui->checkProxyStatus->checkState() == Qt::Checked;
    return form;
}

// Ignores the enable box: with the box clear it still names the chosen entry's type.
// ProxySettings::Routes() is the test that takes both into account.
QNetworkProxy::ProxyType ProxyDialog::ProxyTypeFromIndex() const
{
    return FormSettings().Type();
}

// The whole form is written, whether or not the box is ticked; an empty password field removes the
// password from SecretStore.
void ProxyDialog::StoreSettings()
{
    FormSettings().Store();
}

// With the box clear this sets NoProxy as the application proxy, so switching off takes effect on
// confirmation, without a restart.
void ProxyDialog::ApplyProxy()
{
    FormSettings().Apply();
}

// A proxy without a usable port would be applied as port 0 and every
// request would fail: the dialog stays open and says why.
bool ProxyDialog::PortAccepted()
{
    const ProxySettings form = FormSettings();
    // The port matters only if the form routes through a proxy: with the box clear, an empty port
    // passes. With a Socks5 or Http mode on, 8080 passes, while 0, 70000 and abc all give 0 from
    // PortOf() and are refused.
    const bool usable = !form.Routes() || ProxySettings::PortOf(form.port) != 0;
    ui->labelPortError->setVisible(!usable);
    if (!usable) {
        qDebug() << "ProxyDialog, port refused:" << form.port;
        ui->editPort->setFocus(Qt::OtherFocusReason);
    }
    return usable;
}

// The order matters: the port is judged before anything is written, so a refused one reaches
// neither the stored settings nor the application proxy. Leaving without QDialog::accept() is what
// keeps the dialog open.
void ProxyDialog::accept()
{
    if (!PortAccepted())
        return;
    StoreSettings();
    ApplyProxy();
    QDialog::accept();
}
