#pragma once

#include "core/UserInfo.h"
#include "media/TeacherInfo.h"
#include "platform/ChannelEventReceiver.h"

#include <QLabel>
#include <QMap>
#include <QTimer>

class PlayerItem;
class RtcEngineProxy;

// The classroom's video pane at the top of the right column, and the
// client's controller of the lesson's media channel: it joins and leaves
// the channel, runs the first steps after the own join, switches the own
// microphone and role, shares windows, mixes audio and sets the system
// volumes. It holds one video tile per participant whose camera is on
// (PlayerTiles.cpp): in the pane itself for one or two tiles, in the strip
// across the top (RightMiddleArea) for three or more. While no tile shows,
// the teacher panel fills the pane. GUI thread.
class Player : public QLabel, public ChannelEventReceiver
{
    Q_OBJECT
    Q_PROPERTY(
        int m_dwCurStreamPlayerNum MEMBER m_dwCurStreamPlayerNum NOTIFY StreamPlayerNumChanged)

public:
    explicit Player(QWidget* parent = nullptr);
    ~Player() override;

    // 0 to 255 for the system's 0.0 to 1.0.
    int GetPlayerInVolume();
    int GetPlayerOutVolume();

    // The shared audio bar's mixing of a file into the channel.
    void StartAudioMixing(const QString& path);
    void StopAudioMixing();
    void PauseAudioMixing();
    void ResumeAudioMixing();
    void AdjustAudioMixingVolume(int volume);
    // In milliseconds; negative while the engine does not know it.
    int GetAudioMixingDuration();
    int GetAudioMixingCurrentPosition();
    void SetAudioMixingPosition(int position);

    // Whether the user lets participant `uid`'s video show (not hidden).
    bool GetAgoraVideoStatusById(int uid) const;
    TeacherInfo& Teacher() { return m_teacherInfo; }
    // The tile of `uid`; null when none.
    PlayerItem* Tile(int uid) const { return m_vWidgetMap.value(uid); }
    QList<int> TileUids() const { return m_vWidgetMap.keys(); }
    // A participant's tile shown (laid out) or hidden; nothing for a uid
    // without a tile.
    void ShowTile(int uid);
    void HideTile(int uid);
    // The tiles with video that are not hidden.
    int CountShownTiles() const;
    // Stops or resumes receiving a participant's video, tile left alone.
    bool MuteRemoteVideo(int uid, bool mute);
    // Logs the lesson's media app id; the engine is made by its first use.
    void InitPlayer();

    void didUserJoin(unsigned uid) override;
    void onUserOffline(unsigned uid) override;
    void didLocalVideoEnable() override;
    void onFirstRemoteVideoDecoded(unsigned uid) override;
    void onEngineError(int code) override;
    void onEngineWarning(int code) override;
    void onUserEnableVideo(bool enabled, unsigned uid) override;
    void onUserMuteVideo(bool muted, unsigned uid) override;

signals:
    void CameraStatusChanged(const UserInfoPtr& user, bool isScreenShare = false);
    void MuteLocalAudio(int mute);
    void CleanUp();
    void ShowTeacherInfo();
    void HideTeacherInfo();
    void StreamPlayerNumChanged();
    void PlayerSizeAdjust();
    void UpdateLikeCnt();
    void SetClientRole2Broadcaster(bool flag);
    // Declared for listeners of the channel; nothing emits them (the join,
    // a participant's camera closing and a hidden video reach the pane
    // through its slots).
    void JoinChannelSuccess();
    void CamaraClosed(int uid);
    void CamaraHide(int uid);

public slots:
    // Joins the lesson's media channel once its data is in.
    void JoinRtcChannel();
    void SetPlayerOutVolume(int volume);
    void SetPlayerInVolume(int volume);
    void OnMuteLocalAudio(int flag);
    // The frame watchdog's tick (PlayerTiles.cpp).
    void OnAgoraObserverCalc();
    void OnPlayerSizeAdjust();
    // Leaves the channel and drops every tile.
    void OnCleanUp();
    void UpdateLayout();
    // The user hides participant `uid`'s video, or shows it again.
    void OnCamaraHide(int uid);
    void OnCameraStatusChanged(const UserInfoPtr& user, bool isScreenShare);
    // Closes the tile of `uid`: its camera went off, or it left.
    void OnCameraStatusClosed(int uid);
    void OnJoinAgoraSuccessed();
    void OnUpdateLikeCnt();
    void OnSetClientRole2Broadcaster(bool flag);
    void OnScreenShare(int view, bool openAudio = true, bool smoothVideo = true);
    void OnStopCreenShare();
    // The computer's sound goes with a window share and ends with it: there
    // is nothing left to switch off here.
    void DisableLoopbackRecording();
    void OnTeacherAvatarDownloaded();
    // The renewed classroom connection's media key: a media channel that is
    // down joins again with it at once.
    void OnMediaKeyRenewed(const QString& channelKey);

private:
    static RtcEngineProxy& Proxy();
    // True when a share was running.
    bool StopScreenShareIfRunning();
    // The own camera went off: a share running ends, and the camera comes
    // back if it was on when the share began.
    void OwnCameraOff();
    void OpenTile(const UserInfoPtr& user, bool isScreenShare);
    void BindVideo(PlayerItem* tile, bool isScreenShare);
    void RemoveTile(int uid);
    void PlaceTiles(QWidget* host, const QSize& size, bool strip);
    void SetShownTiles(int count);
    int OwnUid() const;
    // While the media channel is down the tool bar's camera and microphone
    // say so instead of their state.
    void SetMediaDown(bool down);

    QMap<int, PlayerItem*> m_vWidgetMap; // uid -> tile, in uid order
    // Absent: shown; false: the user hid it (its stream muted); true: shown
    // again. An entry also keeps the watchdog off the tile.
    QMap<int, bool> m_mapVideoShown;
    int m_dwLastLayoutTiles = 0; // visible tiles at the last UpdateLayout
    TeacherInfo m_teacherInfo;
    QTimer m_watchdog;
    int m_dwCurStreamPlayerNum = 0;
    bool m_bOwnJoined = false; // this lesson's first own join was handled
    bool m_bMediaDown = false; // lost, and not joined again yet
    bool m_bCameraBeforeShare = false; // the own camera was on when the share began
};
