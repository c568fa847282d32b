/*
 * Checks and edits a remote SDP before it is used, and reads from it whether the peer sends audio.
 * Parsing yields an owned message with at least one media section; the other two functions work on
 * such a message, one editing it in place, the other only reading it. Direction lookups are shared
 * between session and section level.
 */
#include "platform/webrtc/remote_sdp.h"

#include "common/exceptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

namespace talvero::webrtc {

namespace {

// Component, transport, address and port of a candidate attribute's value;
// empty when the value is too short to be one.
std::string candidate_endpoint(std::string_view value)
{
    std::istringstream fields{std::string(value)};
    std::string foundation;
    std::string component;
    std::string transport;
    std::string priority;
    std::string address;
    std::string port;
    // Foundation and priority are read only to reach the fields behind them: two candidates that
    // differ just there count as the same endpoint. "1 1 UDP 100 H 5000 typ host" and "2 1 udp 90
    // H 5000 typ host" both give "1 udp H 5000".
    if (!(fields >> foundation >> component >> transport >> priority >> address >> port)) {
        return {};
    }
    // The transport may be written "UDP" or "udp"; lower case makes both compare equal. The cast
    // through unsigned char keeps std::tolower() defined for negative char values.
    std::ranges::transform(transport, transport.begin(),
        [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return component + ' ' + transport + ' ' + address + ' ' + port;
}

enum class Direction { sendrecv, sendonly, recvonly, inactive };

// A direction is an attribute whose key alone says it, as in "a=sendonly"; any other attribute
// gives nullopt, so callers can go on searching.
std::optional<Direction> direction_of(const GstSDPAttribute& attribute)
{
    constexpr std::array directions{std::pair{"sendrecv", Direction::sendrecv},
        std::pair{"sendonly", Direction::sendonly}, std::pair{"recvonly", Direction::recvonly},
        std::pair{"inactive", Direction::inactive}};
    for (const auto& [key, direction] : directions) {
        if (attribute.key != nullptr && std::string_view(attribute.key) == key) {
            return direction;
        }
    }
    return std::nullopt;
}

std::optional<Direction> session_direction(const GstSDPMessage& message)
{
    for (guint index = 0; index < gst_sdp_message_attributes_len(&message); ++index) {
        if (const auto direction = direction_of(*gst_sdp_message_get_attribute(&message, index))) {
            return direction;
        }
    }
    return std::nullopt;
}

// The first direction in the section wins. Nullopt means that the section names none, which is not
// the same as inactive: the caller then falls back to the session level.
std::optional<Direction> media_direction(const GstSDPMedia& media)
{
    for (guint index = 0; index < gst_sdp_media_attributes_len(&media); ++index) {
        if (const auto direction = direction_of(*gst_sdp_media_get_attribute(&media, index))) {
            return direction;
        }
    }
    return std::nullopt;
}

} // namespace

GstSdpMessageHandle parse_remote_sdp(const std::string& text)
{
    GstSDPMessage* parsed = nullptr;
    if (gst_sdp_message_new_from_text(text.c_str(), &parsed) != GST_SDP_OK) {
        throw InvalidValueError("The remote description is no SDP with media");
    }
    // From here the handle owns the message, so the throw below frees it too.
    GstSdpMessageHandle message(parsed);
    if (gst_sdp_message_medias_len(message.get()) == 0) {
        throw InvalidValueError("The remote description is no SDP with media");
    }
    return message;
}

void remove_duplicate_candidates(GstSDPMessage& message)
{
    for (guint media_index = 0; media_index < gst_sdp_message_medias_len(&message); ++media_index) {
        // The message owns its sections; GStreamer hands them out read-only.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): the message is ours to edit in place
        auto* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(&message, media_index));
        // A fresh set for each section: the same endpoint in two sections is kept in both.
        std::set<std::string> seen;
        guint index = 0;
        while (index < gst_sdp_media_attributes_len(media)) {
            const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, index);
            if (attribute->key != nullptr && std::string_view(attribute->key) == "candidate"
                && attribute->value != nullptr) {
                auto endpoint = candidate_endpoint(attribute->value);
                // An empty endpoint marks a value too short to compare, which stays in the
                // message. insert() reports false in second when the endpoint was there already,
                // so the first occurrence is the one kept.
                if (!endpoint.empty() && !seen.insert(std::move(endpoint)).second) {
                    gst_sdp_media_remove_attribute(media, index);
                    // Removal moves the following attributes down by one, so the index must stay:
                    // after removing attribute 3, the former 4 is at 3 and would be skipped by an
                    // increment.
                    continue;
                }
            }
            ++index;
        }
    }
}

bool sends_audio(const GstSDPMessage& message)
{
    const Direction session = session_direction(message).value_or(Direction::sendrecv);
    for (guint index = 0; index < gst_sdp_message_medias_len(&message); ++index) {
        const GstSDPMedia& media = *gst_sdp_message_get_media(&message, index);
        const char* kind = gst_sdp_media_get_media(&media);
        if (kind == nullptr || std::string_view(kind) != "audio") {
            continue;
        }
        // The section overrides the session: with "recvonly" at session level and "sendrecv" in
        // the audio section, the peer sends. One sending audio section is enough.
        const Direction direction = media_direction(media).value_or(session);
        if (direction == Direction::sendrecv || direction == Direction::sendonly) {
            return true;
        }
    }
    return false;
}

} // namespace talvero::webrtc
