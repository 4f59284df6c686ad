#pragma once

// What the engine proxy passes on of the media channel's reports, to the
// one receiver configured with it (the Player). Every call comes on the GUI
// thread, in the order the engine reported.
class ChannelEventReceiver
{
public:
    // A participant joined the channel: the own user as well as others.
    virtual void didUserJoin(unsigned uid) = 0;
    virtual void onUserOffline(unsigned uid) = 0;
    // The first frame of the own camera was captured.
    virtual void didLocalVideoEnable() = 0;
    virtual void onFirstRemoteVideoDecoded(unsigned uid) = 0;
    virtual void onEngineError(int code) = 0;
    virtual void onEngineWarning(int code) = 0;
    virtual void onUserEnableVideo(bool enabled, unsigned uid) = 0;
    virtual void onUserMuteVideo(bool muted, unsigned uid) = 0;

protected:
    ~ChannelEventReceiver() = default;
};
