#pragma once

#include "core/UserInfo.h"

#include <QList>
#include <QWidget>

namespace nvclass::test {

// The video pane as the areas and the tool bar reach it: its tile count,
// the relays the registry makes to it, and the system volumes it is given.
class FakePlayer : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int m_dwCurStreamPlayerNum MEMBER tiles)
signals:
    void CameraStatusChanged(const UserInfoPtr& user, bool screenShare);
    void ShowTeacherInfo();
    void UpdateLikeCnt();
    void MuteLocalAudio(int mute);
    void SetClientRole2Broadcaster(bool broadcaster);
    void OnTeacherAvatarDownloaded();
    void JoinRtcChannel();
    void OnCameraStatusClosed(int uid);
    void OnMediaKeyRenewed(const QString& channelKey);

public slots:
    void SetPlayerOutVolume(int value) { outVolumes << value; }
    void SetPlayerInVolume(int value) { inVolumes << value; }

public:
    int tiles = 1;
    QList<int> outVolumes;
    QList<int> inVolumes;
};

} // namespace nvclass::test
