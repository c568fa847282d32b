#include "platform/webrtc/local_addresses.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace talvero::webrtc {

std::vector<std::string> local_ice_addresses()
{
    std::vector<std::string> addresses;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        const bool usable = address.protocol() == QAbstractSocket::IPv4Protocol
            || (address.protocol() == QAbstractSocket::IPv6Protocol && !address.isLoopback()
                && !address.isLinkLocal());
        if (usable) {
            addresses.push_back(address.toString().toStdString());
        }
    }
    return addresses;
}

} // namespace talvero::webrtc
