#include "platform/janus/WebRtcTypes.h"

namespace {

bool EnumValueIs(const char* typeName, const char* nick, int expected)
{
    const GType type = g_type_from_name(typeName);
    if (!type)
        return false;
    auto* klass = static_cast<GEnumClass*>(g_type_class_ref(type));
    const GEnumValue* value = g_enum_get_value_by_nick(klass, nick);
    const bool same = value && value->value == expected;
    g_type_class_unref(klass);
    return same;
}

} // namespace

// The enums are registered once the webrtc element's library is loaded,
// which making one element does.
bool WebRtcTypesMatch()
{
    GstElement* probe = gst_element_factory_make("webrtcbin", nullptr);
    if (!probe)
        return false;
    gst_object_unref(probe);
    return EnumValueIs("GstWebRTCSDPType", "offer", WebRtcSdpOffer)
        && EnumValueIs("GstWebRTCSDPType", "answer", WebRtcSdpAnswer)
        && EnumValueIs("GstWebRTCRTPTransceiverDirection", "sendonly", WebRtcSendOnly)
        && EnumValueIs("GstWebRTCRTPTransceiverDirection", "recvonly", WebRtcRecvOnly);
}
