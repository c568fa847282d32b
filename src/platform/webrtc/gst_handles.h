#pragma once

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <memory>

namespace talvero::webrtc {

// Owning handles for GStreamer's C objects, each keyed by its release
// function.
template <auto Release> struct ReleaseWith {
    template <typename T> void operator()(T* handle) const noexcept { Release(handle); }
};

template <typename T> void unref_object(T* object) noexcept
{
    gst_object_unref(object);
}

// GStreamer defines these as static inline; wrapped so that the handle types
// keep external linkage.
inline void unref_promise(GstPromise* promise) noexcept
{
    gst_promise_unref(promise);
}

inline void unref_caps(GstCaps* caps) noexcept
{
    gst_caps_unref(caps);
}

inline void unref_sample(GstSample* sample) noexcept
{
    gst_sample_unref(sample);
}

template <typename T> using GstObjectHandle = std::unique_ptr<T, ReleaseWith<&unref_object<T>>>;
using GstElementHandle = GstObjectHandle<GstElement>;
using GstPadHandle = GstObjectHandle<GstPad>;
using GObjectHandle = std::unique_ptr<GObject, ReleaseWith<&g_object_unref>>;
using GstPromiseHandle = std::unique_ptr<GstPromise, ReleaseWith<&unref_promise>>;
using GstCapsHandle = std::unique_ptr<GstCaps, ReleaseWith<&unref_caps>>;
using GstSampleHandle = std::unique_ptr<GstSample, ReleaseWith<&unref_sample>>;
using GstSdpMessageHandle = std::unique_ptr<GstSDPMessage, ReleaseWith<&gst_sdp_message_free>>;
using SessionDescriptionHandle
    = std::unique_ptr<GstWebRTCSessionDescription, ReleaseWith<&gst_webrtc_session_description_free>>;
using GCharHandle = std::unique_ptr<gchar, ReleaseWith<&g_free>>;

// Takes a reference of its own on an object that someone else owns.
template <typename T> GstObjectHandle<T> share_object(T* object)
{
    return GstObjectHandle<T>(static_cast<T*>(gst_object_ref(object)));
}

} // namespace talvero::webrtc
