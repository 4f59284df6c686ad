/*
 * Adds a playback branch to a tee and takes it out again while the pipeline may be running. Play()
 * builds the branch, probes its `told` sink, starts it and links it last; Stop() unlinks it first
 * and removes it afterwards. In between, OnPlayed() hands each buffer reaching `told` to the
 * VoiceProcessing, with the player as its key.
 */
#include "platform/janus/LocalPlayer.h"

#include "platform/janus/PipelineParts.h"

#include <utility>

LocalPlayer::LocalPlayer(GstElement* pipeline, VoiceProcessing* voice)
    : m_pPipeline(pipeline)
    , m_pVoice(voice)
{ }

LocalPlayer::~LocalPlayer()
{
    // Gives back only the reference to the pad; the branch stays in the pipeline.
    if (m_pTeePad)
        gst_object_unref(m_pTeePad);
}

void LocalPlayer::Play(GstElement* tee, const QString& sink)
{
    // Playing with a sink given (true == true) and stopped with none (false == false) both need no
    // change.
    if (bool(m_pBranch) == !sink.isEmpty())
        return;
    if (m_pBranch) {
        Stop();
        return;
    }
    // What is heard is told to the echo canceller too, as the sink is fed.
    m_pBranch = AddPart(m_pPipeline,
        QStringLiteral("queue leaky=downstream ! audioconvert ! audioresample ! "
                       "tee name=heard ! queue ! %1  heard. ! queue leaky=downstream ! "
                       "audioconvert ! audioresample ! capsfilter caps=audio/x-raw,"
                       "format=S16LE,layout=interleaved,rate=%2,channels=1 ! "
                       "fakesink name=told sync=false async=false")
            .arg(sink)
            .arg(VoiceProcessing::kRate));
    // m_pBranch stays null here, so a later call can try again.
    if (!m_pBranch)
        return;
    GstElement* told = gst_bin_get_by_name(GST_BIN(m_pBranch), "told");
    GstPad* telling = gst_element_get_static_pad(told, "sink");
    gst_pad_add_probe(telling, GST_PAD_PROBE_TYPE_BUFFER, &LocalPlayer::OnPlayed, this, nullptr);
    gst_object_unref(telling);
    gst_object_unref(told);
    // Running before it is linked: a stopped branch would answer the tee
    // that it is flushing, and the tee would stop the source behind it.
    gst_element_sync_state_with_parent(m_pBranch);
    m_pTee = tee;
    m_pTeePad = gst_element_request_pad_simple(tee, "src_%u");
    GstPad* input = gst_element_get_static_pad(m_pBranch, "sink");
    gst_pad_link(m_pTeePad, input);
    gst_object_unref(input);
}

void LocalPlayer::Stop()
{
    GstPad* peer = gst_pad_get_peer(m_pTeePad);
    if (peer) {
        gst_pad_unlink(m_pTeePad, peer);
        gst_object_unref(peer);
    }
    // The tee must release the pad while the reference to it is still held; clearing the members
    // keeps the destructor from dropping that reference twice.
    gst_element_release_request_pad(std::exchange(m_pTee, nullptr), m_pTeePad);
    gst_object_unref(std::exchange(m_pTeePad, nullptr));
    RemovePart(m_pPipeline, std::exchange(m_pBranch, nullptr));
    m_pVoice->Forget(this);
}

GstPadProbeReturn LocalPlayer::OnPlayed(GstPad* pad, GstPadProbeInfo* info, gpointer self)
{
    auto* player = static_cast<LocalPlayer*>(self);
    player->m_pVoice->Played(player, pad, GST_PAD_PROBE_INFO_BUFFER(info));
    return GST_PAD_PROBE_OK;
}
