#include "auth/database_reader.h"

#include "auth/identity_connector.h"
#include "platform/http/session.h"
#include "platform/http/status_errors.h"

#include <QByteArray>

#include <utility>

namespace talvero::auth::identity_connector {

namespace {

// A path step goes into the address as one segment, whatever it holds.
std::string encoded_step(const std::string& step)
{
    return QByteArray::fromStdString(step).toPercentEncoding().toStdString();
}

} // namespace

DatabaseReader::DatabaseReader(
    std::string database_url, IdentityTransport transport, std::vector<std::string> path)
    : _database_url(std::move(database_url))
    , _transport(std::move(transport))
    , _path(std::move(path))
{
    while (!_database_url.empty() && _database_url.back() == '/') {
        _database_url.pop_back();
    }
}

DatabaseReader DatabaseReader::child(const std::string& name) const
{
    std::vector<std::string> deeper = _path;
    deeper.push_back(name);
    return {_database_url, _transport, std::move(deeper)};
}

DatabaseValue DatabaseReader::get(const std::string& id_token) const
{
    std::string url = _database_url;
    for (const std::string& step : _path) {
        url += '/' + encoded_step(step);
    }
    url += _path.empty() ? "/.json" : ".json";

    http::RequestOptions options;
    options.params = {{"auth", id_token}};
    options.timeouts = _transport.timeouts;
    const http::Response reply = _transport.session.get().get(url, options);
    raise_detailed_error(reply);
    Json value = parse_json(reply.body);
    if (value.is_null()) {
        return DatabaseValue(std::nullopt);
    }
    return DatabaseValue(std::move(value));
}

} // namespace talvero::auth::identity_connector
