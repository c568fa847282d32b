#pragma once

#include "common/c_handle.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

namespace talvero::webrtc {

// Owning handles for GStreamer's and GLib's C objects.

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

inline void unref_message(GstMessage* message) noexcept
{
    gst_message_unref(message);
}

template <typename T> using GstObjectHandle = CHandle<T, &unref_object<T>>;
using GstElementHandle = GstObjectHandle<GstElement>;
using GstPadHandle = GstObjectHandle<GstPad>;
using GObjectHandle = CHandle<GObject, &g_object_unref>;
using GstPromiseHandle = CHandle<GstPromise, &unref_promise>;
using GstCapsHandle = CHandle<GstCaps, &unref_caps>;
using GstSampleHandle = CHandle<GstSample, &unref_sample>;
using GstMessageHandle = CHandle<GstMessage, &unref_message>;
using GstIteratorHandle = CHandle<GstIterator, &gst_iterator_free>;
using GstSdpMessageHandle = CHandle<GstSDPMessage, &gst_sdp_message_free>;
using SessionDescriptionHandle = CHandle<GstWebRTCSessionDescription, &gst_webrtc_session_description_free>;
using GCharHandle = CHandle<gchar, &g_free>;
using GErrorHandle = CHandle<GError, &g_error_free>;

// Owns a newly made element (null stays null), sinking its floating reference.
inline GstElementHandle adopt_floating(GstElement* element)
{
    return GstElementHandle(element != nullptr ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}

// Takes a reference of its own on an object that someone else owns.
template <typename T> GstObjectHandle<T> share_object(T* object)
{
    return GstObjectHandle<T>(static_cast<T*>(gst_object_ref(object)));
}

} // namespace talvero::webrtc
