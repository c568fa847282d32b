#include "platform/webrtc/remote_sdp.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace talvero::webrtc {

namespace {

constexpr std::string_view candidate_prefix = "a=candidate:";
constexpr std::string_view media_prefix = "m=";

// Component, transport, address and port of a candidate line; empty when
// the line is too short to be one.
std::string candidate_endpoint(std::string_view line)
{
    std::istringstream fields{std::string(line.substr(candidate_prefix.size()))};
    std::string foundation;
    std::string component;
    std::string transport;
    std::string priority;
    std::string address;
    std::string port;
    if (!(fields >> foundation >> component >> transport >> priority >> address >> port)) {
        return {};
    }
    std::ranges::transform(transport, transport.begin(),
        [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return component + ' ' + transport + ' ' + address + ' ' + port;
}

} // namespace

std::string without_duplicate_candidates(std::string_view sdp)
{
    std::string result;
    result.reserve(sdp.size());
    std::set<std::string> seen_in_section;
    while (!sdp.empty()) {
        const auto line_end = sdp.find('\n');
        const auto line_length = line_end == std::string_view::npos ? sdp.size() : line_end + 1;
        const auto line = sdp.substr(0, line_length);
        sdp.remove_prefix(line_length);

        if (line.starts_with(media_prefix)) {
            seen_in_section.clear();
        } else if (line.starts_with(candidate_prefix)) {
            auto endpoint = candidate_endpoint(line);
            if (!endpoint.empty() && !seen_in_section.insert(std::move(endpoint)).second) {
                continue;
            }
        }
        result += line;
    }
    return result;
}

bool sends_audio(std::string_view sdp)
{
    bool in_audio_section = false;
    bool audio_sends = false;
    while (!sdp.empty()) {
        const auto line_end = sdp.find('\n');
        auto line = sdp.substr(0, line_end);
        sdp.remove_prefix(line_end == std::string_view::npos ? sdp.size() : line_end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.starts_with(media_prefix)) {
            if (in_audio_section && audio_sends) {
                return true;
            }
            in_audio_section = line.starts_with("m=audio ");
            audio_sends = true;
        } else if (in_audio_section && (line == "a=recvonly" || line == "a=inactive")) {
            audio_sends = false;
        }
    }
    return in_audio_section && audio_sends;
}

} // namespace talvero::webrtc
