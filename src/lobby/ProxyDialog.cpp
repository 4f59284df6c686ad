#include "lobby/ProxyDialog.h"

#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kAddressKey[] = "ss5Address";
const char kPortKey[] = "ss5Port";
const char kUserKey[] = "ss5Id";
// Kept in the keyring (SecretStore), never in the settings file.
const char kPasswordKey[] = "ss5Pwd";
const char kTypeKey[] = "proxyType";
const char kStatusKey[] = "proxyStatus";

const char kLabelStyle[] = "border:0px;\ncolor:#999999;\nfont:16px Microsoft YaHei;";
const char kEditStyle[] = "border:1px solid #dddddd;border-radius:2px;color:#000000;"
                          "font:16px Microsoft YaHei;background-color:#ffffff;";

QString setting(const char* key)
{
    return UserDefaultsText(QString::fromLatin1(key));
}

void store(const char* key, const QString& value)
{
    SetUserDefaultsText(QString::fromLatin1(key), value);
}

// A port the network layer can use, else 0: a number out of range would
// otherwise name some other port.
quint16 portOf(const QString& text)
{
    bool number = false;
    const uint port = text.toUInt(&number, 10);
    return number && port <= 65535 ? quint16(port) : 0;
}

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

} // namespace

struct ProxyDialog::Form
{
    QCheckBox* checkProxyStatus;
    QComboBox* comboBox;
    QLineEdit* editAddress;
    QLineEdit* editPort;
    QLineEdit* editUserName;
    QLineEdit* editPassword;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog);
    void setupProxyGrid(QVBoxLayout* layout);
    void setupPasswordGroup(QVBoxLayout* layout);
};

void ProxyDialog::Form::setupUi(QDialog* dialog)
{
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
    comboBox->addItems(
        { QStringLiteral("不使用代理"), QStringLiteral("Socks5代理"), QStringLiteral("Http代理") });
    comboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    comboBox->setStyleSheet(QStringLiteral(
        "QComboBox{border:1px solid #dddddd;border-radius:2px;color:#000000;"
        "font:16px Microsoft YaHei;background:#ffffff;}"
        "QComboBox:on{color:#999999;}"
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
    LoadSettings();
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ProxyDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &ProxyDialog::reject);
    connect(ui->checkProxyStatus, &QCheckBox::stateChanged, this, &ProxyDialog::proxyStatusChanged);
}

ProxyDialog::~ProxyDialog()
{
    delete ui;
}

void ProxyDialog::LoadSettings()
{
    ui->editAddress->setText(setting(kAddressKey));
    ui->editPort->setText(setting(kPortKey));
    ui->editUserName->setText(setting(kUserKey));
    // The keyring answers when it can: what the user typed meanwhile wins.
    SecretStore::Instance().Read(
        QString::fromLatin1(kPasswordKey), this, [this](const QString& password) {
            if (ui->editPassword->text().isEmpty())
                ui->editPassword->setText(password);
        });
    // A stored mode that names no entry leaves the first one chosen.
    bool number = false;
    const int mode = setting(kTypeKey).toInt(&number, 10);
    if (number && mode >= 0 && mode < ui->comboBox->count())
        ui->comboBox->setCurrentIndex(mode);
    const bool enabled = setting(kStatusKey).toInt() != 0;
    ui->checkProxyStatus->setChecked(enabled);
    EnableProxyInputs(enabled);
}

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

QNetworkProxy::ProxyType ProxyDialog::ProxyTypeFromIndex() const
{
    switch (ui->comboBox->currentIndex()) {
    case 1:
        return QNetworkProxy::Socks5Proxy;
    case 2:
        return QNetworkProxy::HttpProxy;
    default:
        return QNetworkProxy::NoProxy;
    }
}

void ProxyDialog::StoreSettings()
{
    store(kUserKey, ui->editUserName->text());
    store(kAddressKey, ui->editAddress->text());
    store(kPortKey, ui->editPort->text());
    SecretStore& secrets = SecretStore::Instance();
    if (ui->editPassword->text().isEmpty())
        secrets.Remove(QString::fromLatin1(kPasswordKey));
    else
        secrets.Write(QString::fromLatin1(kPasswordKey), ui->editPassword->text());
    store(kTypeKey, QString::number(ui->comboBox->currentIndex()));
    store(kStatusKey, QString::number(int(ui->checkProxyStatus->checkState())));
}

void ProxyDialog::ApplyProxy()
{
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    if (ui->checkProxyStatus->checkState() == Qt::Checked) {
        proxy = QNetworkProxy(ProxyTypeFromIndex(), ui->editAddress->text(),
            portOf(ui->editPort->text()), ui->editUserName->text(), ui->editPassword->text());
    }
    // The password stays out of the log.
    qDebug() << "ProxyDialog::ApplyProxy, type:" << proxy.type() << "host:" << proxy.hostName()
             << "port:" << proxy.port();
    QNetworkProxy::setApplicationProxy(proxy);
}

void ProxyDialog::accept()
{
    StoreSettings();
    ApplyProxy();
    QDialog::accept();
}
