#include "platform/webrtc/ice_servers.h"

#include "build_settings.h"
#include "common/exceptions.h"

#include <QByteArray>

namespace talvero::webrtc {

namespace {

constexpr std::string_view turn_default_port = "3478";

// Everything but the unreserved characters of URIs is escaped: a raw ':' or
// '@' in a credential would end the user-info part early.
std::string percent_encoded(const std::string& text)
{
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}

std::string_view first_of_list(std::string_view list)
{
    return list.substr(0, list.find(';'));
}

std::string with_default_port(std::string host)
{
    if (host.find(':') == std::string::npos) {
        host += ':';
        host += turn_default_port;
    }
    return host;
}

} // namespace

IceServers ice_servers_from_build_settings(IceTransportPolicy policy)
{
    IceServers servers;
    servers.policy = policy;
    if (const auto stun = first_of_list(build::stun_servers); !stun.empty()) {
        servers.stun_url = std::string(stun);
    }
    if (!build::turn_host.empty()) {
        servers.turn = TurnServer{std::string(build::turn_host), std::string(build::turn_user),
            std::string(build::turn_credential)};
    }
    return servers;
}

std::string stun_server_url(std::string_view stun_url)
{
    for (const std::string_view scheme : {"stun://", "stun:"}) {
        if (stun_url.starts_with(scheme)) {
            return "stun://" + std::string(stun_url.substr(scheme.size()));
        }
    }
    throw InvalidValueError("Not a STUN server address: " + std::string(stun_url));
}

bool stun_is_the_turn_server(const IceServers& servers)
{
    if (!servers.stun_url || !servers.turn) {
        return false;
    }
    const std::string stun = stun_server_url(*servers.stun_url);
    return with_default_port(stun.substr(std::string_view("stun://").size()))
        == with_default_port(servers.turn->host);
}

std::string turn_server_url(const TurnServer& server)
{
    return "turn://" + percent_encoded(server.user) + ':' + percent_encoded(server.credential) + '@'
        + with_default_port(server.host);
}

} // namespace talvero::webrtc
