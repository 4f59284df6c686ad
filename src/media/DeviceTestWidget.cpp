#include "media/DeviceTestWidget.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "media/DeviceTest.h"
#include "widgets/FormPlacement.h"

#include <QDebug>

namespace {

// The title bar's strip, left out when the check is centred in the host.
constexpr int kTitleBarHeight = 40;

} // namespace

DeviceTestWidget::DeviceTestWidget(QWidget* host, QWidget* parent, const AvDeviceSource* devices)
    : QLabel(parent)
    , m_pDeviceTest(new DeviceTest(nullptr, devices))
    , m_pHost(host)
{ }

DeviceTestWidget::~DeviceTestWidget()
{
    delete m_pDeviceTest.data();
}

void DeviceTestWidget::OnShowAVTestDialog()
{
    if (!m_pDeviceTest)
        return;
    if (!m_pDeviceTest->isHidden()) {
        // Put away, the check keeps no device open: a camera or a
        // microphone left running behind the lesson would be unseen.
        m_pDeviceTest->HideDialog();
        return;
    }
    if (!m_pHost) {
        qWarning() << "DeviceTestWidget: no window to show the device check in";
        return;
    }
    AdoptChild(m_pDeviceTest, m_pHost);
    m_pDeviceTest->move((m_pHost->width() - m_pDeviceTest->width()) / 2,
        (m_pHost->height() - m_pDeviceTest->height() - kTitleBarHeight) / 2);
    ProfileSettings* settings = Nexus::GetSettings();
    if (settings && settings->m_bDeviceTestFresh.exchange(false))
        m_pDeviceTest->RefreshAllDevices();
    m_pDeviceTest->show();
    hide();
}
