#pragma once

#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// One participant of a lesson. The classroom data layer makes and updates
// these records; the panes read them through the properties.
class UserInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString headPath MEMBER m_strHeadPath NOTIFY HeadPathChanged)
    Q_PROPERTY(QString headUrl MEMBER m_strHeadUrl)
    Q_PROPERTY(QString userName MEMBER m_strUserName NOTIFY UserNameChanged)
    Q_PROPERTY(int uid MEMBER m_dwUid NOTIFY UidChanged)
    Q_PROPERTY(int permission MEMBER m_dwPermission NOTIFY PermissionChanged)
    Q_PROPERTY(
        int permissionAlterable MEMBER m_dwPermissionAlterable NOTIFY PermissionAlterableChanged)
    Q_PROPERTY(int actionStatus MEMBER m_dwActionStatus NOTIFY ActionStatusChanged)
    Q_PROPERTY(int userStatus MEMBER m_dwUserStatus)
    Q_PROPERTY(int role MEMBER m_dwRole)
    Q_PROPERTY(bool screenShareStatus MEMBER m_bScreenShareStatus)
    Q_PROPERTY(QString networkSupplier MEMBER m_strNetworkSupplier)
    Q_PROPERTY(QString networkUserIp MEMBER m_strNetworkUserIp)
    Q_PROPERTY(QString networkServerIp MEMBER m_strNetworkServerIp)
    Q_PROPERTY(QString deviceSystem MEMBER m_strDeviceSystem)
    Q_PROPERTY(QString softwareVersion MEMBER m_strSoftwareVersion)
    Q_PROPERTY(QString softwareBuild MEMBER m_strSoftwareBuild)
    Q_PROPERTY(QString deviceVersion MEMBER m_strDeviceVersion)
    Q_PROPERTY(QString deviceSystemVersion MEMBER m_strDeviceSystemVersion)
    Q_PROPERTY(QString agoraRxQos MEMBER m_strAgoraRxQos)
    Q_PROPERTY(QString agoraTxQos MEMBER m_strAgoraTxQos)
    Q_PROPERTY(int hardwareSoundCount MEMBER m_dwHardwareSoundCount)
    Q_PROPERTY(int hardwareMicCount MEMBER m_dwHardwareMicCount)

public:
    UserInfo() = default;

    // A new record with every value of `other`. Records handed to the
    // interface are never changed afterwards: a change makes a copy.
    static QSharedPointer<UserInfo> Copy(const UserInfo& other);
    // Takes the device report of `other` (network, system, software,
    // hardware and link quality): only the device information message
    // tells it, so a record made anew from a login message keeps it.
    void CopyDeviceInfo(const UserInfo& other);

    QString m_strHeadPath;
    QString m_strHeadUrl;
    QString m_strUserName;
    QString m_strAgoraTxQos;
    QString m_strAgoraRxQos;
    int m_dwUid = 0;
    bool m_bScreenShareStatus = false;
    int m_dwPermission = 0;
    int m_dwPermissionAlterable = 0;
    int m_dwActionStatus = 0;
    int m_dwUserStatus = 0;
    int m_dwRole = 0;
    QString m_strNetworkSupplier;
    QString m_strNetworkLocation;
    QString m_strNetworkUserIp;
    QString m_strNetworkServerIp;
    QString m_strDeviceSystem;
    QString m_strSoftwareVersion;
    QString m_strSoftwareBuild;
    QString m_strDeviceVersion;
    QString m_strDeviceSystemVersion;
    int m_dwHardwareSoundCount = 0;
    int m_dwHardwareMicCount = 0;

signals:
    void HeadPathChanged();
    void UserNameChanged();
    void UidChanged();
    void PermissionChanged();
    void PermissionAlterableChanged();
    void ActionStatusChanged();
};

using UserInfoPtr = QSharedPointer<UserInfo>;
Q_DECLARE_METATYPE(UserInfoPtr)
