/*
 * Looks up each enum value by its nick in the library's type registry and compares it with the
 * number declared in the header; a nick the enum lacks counts as a mismatch.
 */
#include "platform/janus/WebRtcTypes.h"

namespace {

bool EnumValueIs(GType type, const char* nick, int expected)
{
    auto* klass = static_cast<GEnumClass*>(g_type_class_ref(type));
    const GEnumValue* value = g_enum_get_value_by_nick(klass, nick);
    const bool same = value && value->value == expected;
    g_type_class_unref(klass);
    return same;
}

} // namespace

bool WebRtcTypesMatch()
{
    // Without a webrtcbin element the answer is false before any enum is read.
    GstElement* probe = gst_element_factory_make("webrtcbin", nullptr);
    if (!probe)
        return false;
    gst_object_unref(probe);
    const GType sdpType = gst_webrtc_sdp_type_get_type();
    const GType direction = gst_webrtc_rtp_transceiver_direction_get_type();
    return EnumValueIs(sdpType, "offer", WebRtcSdpOffer)
        && EnumValueIs(sdpType, "answer", WebRtcSdpAnswer)
        && EnumValueIs(direction, "sendonly", WebRtcSendOnly)
        && EnumValueIs(direction, "recvonly", WebRtcRecvOnly);
}
