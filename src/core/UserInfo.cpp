/*
 * Duplicates a participant record by assigning its fields one by one, since a QObject cannot be
 * copied. Copy() takes identity, permissions and status itself and leaves the device report to
 * CopyDeviceInfo(), which also works alone on an existing record. A new field must be added to one
 * of the two, or copies silently lose it.
 */
#include "core/UserInfo.h"

QSharedPointer<UserInfo> UserInfo::Copy(const UserInfo& other)
{
    auto copy = QSharedPointer<UserInfo>::create();
    // Plain member writes emit no change signals, and the signal connections of `other` do not
    // carry over.
    copy->m_strHeadPath = other.m_strHeadPath;
    copy->m_strHeadUrl = other.m_strHeadUrl;
    copy->m_strUserName = other.m_strUserName;
    copy->m_dwUid = other.m_dwUid;
    copy->m_bScreenShareStatus = other.m_bScreenShareStatus;
    copy->m_dwPermission = other.m_dwPermission;
    copy->m_dwPermissionAlterable = other.m_dwPermissionAlterable;
    copy->m_dwActionStatus = other.m_dwActionStatus;
    copy->m_dwUserStatus = other.m_dwUserStatus;
    copy->m_dwRole = other.m_dwRole;
    copy->CopyDeviceInfo(other);
    return copy;
}

void UserInfo::CopyDeviceInfo(const UserInfo& other)
{
    m_strAgoraTxQos = other.m_strAgoraTxQos;
    m_strAgoraRxQos = other.m_strAgoraRxQos;
    m_strNetworkSupplier = other.m_strNetworkSupplier;
    m_strNetworkLocation = other.m_strNetworkLocation;
    m_strNetworkUserIp = other.m_strNetworkUserIp;
    m_strNetworkServerIp = other.m_strNetworkServerIp;
    m_strDeviceSystem = other.m_strDeviceSystem;
    m_strSoftwareVersion = other.m_strSoftwareVersion;
    m_strSoftwareBuild = other.m_strSoftwareBuild;
    m_strDeviceVersion = other.m_strDeviceVersion;
    m_strDeviceSystemVersion = other.m_strDeviceSystemVersion;
    m_dwHardwareSoundCount = other.m_dwHardwareSoundCount;
    m_dwHardwareMicCount = other.m_dwHardwareMicCount;
}
