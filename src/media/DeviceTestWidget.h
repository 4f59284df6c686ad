#pragma once

#include <QLabel>
#include <QPointer>

class AvDeviceSource;
class DeviceTest;

// The device self-test popup: it keeps a device check of its own and, when
// asked, lays it over its host (the main window) below the title bar, or
// puts it away again. The devices are listed anew only the first time in a
// run; later showings find the check as the user left it. GUI thread.
class DeviceTestWidget : public QLabel
{
    Q_OBJECT

public:
    // `devices` (the system's when null) must outlive the popup.
    explicit DeviceTestWidget(
        QWidget* host, QWidget* parent = nullptr, const AvDeviceSource* devices = nullptr);
    ~DeviceTestWidget() override;

    DeviceTest* Check() const { return m_pDeviceTest; }

public slots:
    // Shows the check, or hides it when it is shown.
    void OnShowAVTestDialog();

private:
    // Made without a parent; it lives in the host once shown, so the host
    // may take it down first.
    QPointer<DeviceTest> m_pDeviceTest;
    QPointer<QWidget> m_pHost;
};
