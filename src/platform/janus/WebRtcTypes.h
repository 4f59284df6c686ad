#pragma once

#include <gst/gst.h>
#include <gst/sdp/sdp.h>

// The few types of GStreamer's WebRTC library that the engine uses, declared
// here so that building needs only the base development packages (the
// library's own headers come with a large unrelated dependency). The engine
// drives webrtcbin through signals and properties by name; WebRtcTypesMatch()
// checks at start-up that these numbers are the ones the library registered.
extern "C" {

enum WebRtcSdpType
{
    WebRtcSdpOffer = 1,
    WebRtcSdpAnswer = 3,
};

enum WebRtcDirection
{
    WebRtcSendOnly = 2,
    WebRtcRecvOnly = 3,
};

struct GstWebRTCSessionDescription
{
    int type;
    GstSDPMessage* sdp;
};

GType gst_webrtc_session_description_get_type(void);
GType gst_webrtc_sdp_type_get_type(void);
GType gst_webrtc_rtp_transceiver_direction_get_type(void);
GstWebRTCSessionDescription* gst_webrtc_session_description_new(int type, GstSDPMessage* sdp);
void gst_webrtc_session_description_free(GstWebRTCSessionDescription* desc);
}

// True when the library's registered enums have the values above.
bool WebRtcTypesMatch();
