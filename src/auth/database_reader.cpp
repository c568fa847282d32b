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
    : database_url_(std::move(database_url))
    , transport_(std::move(transport))
    , path_(std::move(path))
{
    while (!database_url_.empty() && database_url_.back() == '/') {
        database_url_.pop_back();
    }
}

DatabaseReader DatabaseReader::child(const std::string& name) const
{
    std::vector<std::string> deeper = path_;
    deeper.push_back(name);
    return {database_url_, transport_, std::move(deeper)};
}

DatabaseValue DatabaseReader::get(const std::string& id_token) const
{
    std::string url = database_url_;
    for (const std::string& step : path_) {
        url += '/' + encoded_step(step);
    }
    url += path_.empty() ? "/.json" : ".json";

    http::RequestOptions options;
    options.params = {{"auth", id_token}};
    options.timeouts = transport_.timeouts;
    const http::Response reply = transport_.session.get().get(url, options);
    raise_detailed_error(reply);
    Json value = parse_json(reply.body);
    if (value.is_null()) {
        return DatabaseValue(std::nullopt);
    }
    return DatabaseValue(std::move(value));
}

} // namespace talvero::auth::identity_connector
