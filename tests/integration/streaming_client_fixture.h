#pragma once

#include "audio/frontend.h"
#include "audio_rig.h"
#include "build_settings.h"
#include "client/qt_client.h"
#include "common/exceptions.h"
#include "platform/http/session.h"
#include "temporary_folder.h"
#include "test_token.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvero::test {

inline const std::string service_host(build::service_host);

// What the client reported, in order: "warmed up", "finished", "error: <text>".
class EventLog {
public:
    void add(std::string event)
    {
        const std::scoped_lock lock(mutex_);
        events_.push_back(std::move(event));
    }
    [[nodiscard]] std::vector<std::string> events() const
    {
        const std::scoped_lock lock(mutex_);
        return events_;
    }
    // Waits until `event` was reported `times` times; false after the time-out.
    bool wait_for(const std::string& event, std::chrono::milliseconds timeout = std::chrono::seconds(20),
        std::size_t times = 1) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            std::size_t seen = 0;
            for (const auto& reported : events()) {
                if (reported == event || (event == "error" && reported.starts_with("error: "))) {
                    ++seen;
                }
            }
            if (seen >= times) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// Holds a thread at wait() while closed.
class Gate {
public:
    void close()
    {
        const std::scoped_lock lock(mutex_);
        open_ = false;
    }
    void open()
    {
        {
            const std::scoped_lock lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
};

// Tells the stand-in how to serve the signalling connections of a token.
inline void serve_token(const std::string& token, Json behaviour)
{
    http::Session session;
    behaviour["token"] = token;
    const http::Response reply
        = session.post("https://" + service_host + "/test/signalling", http::Body::json(behaviour));
    ASSERT_EQ(reply.status, 200);
}

// The streaming client as the backend runs it: in a worker thread of its
// own, started for each conversion and joined after stop().
class StreamingClient : public testing::Test {
protected:
    explicit StreamingClient(webrtc::IceServers ice_servers = webrtc::ice_servers_from_build_settings(),
        std::string address = service_host, SessionTimeouts timeouts = {})
        : client_(frontend_, std::move(address), std::move(ice_servers), timeouts)
    {
        frontend_.set_in_device(test::microphone_display_text);
        frontend_.define_device_settings_in(test::microphone_display_text, 48000);
        frontend_.set_out_device(test::speakers_display_text);
        frontend_.define_device_settings_out(test::speakers_display_text, 48000);
        frontend_.create_dstream();
        client_.set_token(token_);
        client_.set_language("english");
        client_.set_gender("female");
        client_.set_voice("anna");
        client_.moveToThread(&worker_);
        QObject::connect(
            &worker_, &QThread::started, &client_, [this] { before_session_.wait(); }, Qt::DirectConnection);
        QObject::connect(&worker_, &QThread::started, &client_, &QtClient::process);
        QObject::connect(
            &client_, &QtClient::signalWarmedUp, &client_, [this] { log_.add("warmed up"); },
            Qt::DirectConnection);
        QObject::connect(
            &client_, &QtClient::signalFinished, &client_, [this] { log_.add("finished"); },
            Qt::DirectConnection);
        QObject::connect(
            &client_, &QtClient::signalClientError, &client_,
            [this](const QString& text) { log_.add("error: " + text.toStdString()); }, Qt::DirectConnection);
    }

    ~StreamingClient() override { end(); }

    void start() { worker_.start(); }

    void end()
    {
        client_.stop();
        worker_.quit();
        worker_.wait();
    }

    // What the stand-in's signalling received on this test's connections.
    [[nodiscard]] std::vector<Json> own_connections() const
    {
        http::Session session;
        const Json connections = parse_json(session.get("https://" + service_host + "/test/signalling").body);
        std::vector<Json> own;
        std::ranges::copy_if(connections, std::back_inserter(own),
            [this](const Json& connection) { return connection.at("token") == token_; });
        return own;
    }

    // Waits until this test's latest connection brought `count` messages.
    [[nodiscard]] bool wait_for_messages(std::size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<Json> own = own_connections();
            if (!own.empty() && own.back().at("messages").size() >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    audio::WebRTCAudioFrontend frontend_{5.0, 20.0, "int16"};
    std::string token_ = test::unsigned_id_token("streaming-user");
    QtClient client_;
    QThread worker_;
    Gate before_session_; // the worker waits here between its start and the session
    EventLog log_;
    test::TemporaryFolder folder_;
};

} // namespace talvero::test
