#include "core/UserInfo.h"

QSharedPointer<UserInfo> UserInfo::Copy(const UserInfo& other)
{
    auto copy = QSharedPointer<UserInfo>::create();
    copy->m_strHeadPath = other.m_strHeadPath;
    copy->m_strHeadUrl = other.m_strHeadUrl;
    copy->m_strUserName = other.m_strUserName;
    copy->m_strAgoraTxQos = other.m_strAgoraTxQos;
    copy->m_strAgoraRxQos = other.m_strAgoraRxQos;
    copy->m_dwUid = other.m_dwUid;
    copy->m_bScreenShareStatus = other.m_bScreenShareStatus;
    copy->m_dwPermission = other.m_dwPermission;
    copy->m_dwPermissionAlterable = other.m_dwPermissionAlterable;
    copy->m_dwActionStatus = other.m_dwActionStatus;
    copy->m_dwUserStatus = other.m_dwUserStatus;
    copy->m_dwRole = other.m_dwRole;
    copy->m_strNetworkSupplier = other.m_strNetworkSupplier;
    copy->m_strNetworkLocation = other.m_strNetworkLocation;
    copy->m_strNetworkUserIp = other.m_strNetworkUserIp;
    copy->m_strNetworkServerIp = other.m_strNetworkServerIp;
    copy->m_strDeviceSystem = other.m_strDeviceSystem;
    copy->m_strSoftwareVersion = other.m_strSoftwareVersion;
    copy->m_strSoftwareBuild = other.m_strSoftwareBuild;
    copy->m_strDeviceVersion = other.m_strDeviceVersion;
    copy->m_strDeviceSystemVersion = other.m_strDeviceSystemVersion;
    copy->m_dwHardwareSoundCount = other.m_dwHardwareSoundCount;
    copy->m_dwHardwareMicCount = other.m_dwHardwareMicCount;
    return copy;
}
