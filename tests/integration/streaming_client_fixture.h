#pragma once

#include "audio/frontend.h"
#include "audio_rig.h"
#include "build_settings.h"
#include "client/qt_client.h"
#include "common/exceptions.h"
#include "common/json.h"
#include "eventually.h"
#include "platform/http/session.h"
#include "temporary_folder.h"
#include "test_token.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <numeric>
#include <stdexcept>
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
        return eventually(
            [&] {
                std::size_t seen = 0;
                for (const auto& reported : events()) {
                    if (reported == event || (event == "error" && reported.starts_with("error: "))) {
                        ++seen;
                    }
                }
                return seen >= times;
            },
            timeout);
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

// What the stand-in's echo peer received of the voice in one session, from
// its WebRTC library's own statistics.
struct ReceiverStats {
    std::int64_t packets_received = 0;
    std::int64_t packets_discarded = 0;
    std::int64_t concealed_samples = 0;
    std::int64_t total_samples = 0;
    bool ended = false; // the echo peer has ended its session
};

// The echo's statistics of the newest session of a token.
inline ReceiverStats echo_receiver_stats(const std::string& token)
{
    http::Session session;
    const http::Response reply = session.get("https://" + service_host + "/test/receiver?token=" + token);
    if (reply.status != 200) {
        throw std::runtime_error("The stand-in has no receiver statistics: " + reply.body);
    }
    const Json sessions = parse_json(reply.body);
    if (sessions.empty() || sessions.back().is_null()) {
        throw std::runtime_error("The stand-in has no echo session for the token");
    }
    const Json& last = sessions.back();
    return ReceiverStats{last.at("packetsReceived").get<std::int64_t>(),
        last.at("packetsDiscarded").get<std::int64_t>(), last.at("concealedSamples").get<std::int64_t>(),
        last.at("totalSamplesReceived").get<std::int64_t>(), last.at("ended").get<bool>()};
}

// The share of the samples that the receiver concealed between two readings.
inline double concealed_share(const ReceiverStats& from, const ReceiverStats& to)
{
    const auto total = to.total_samples - from.total_samples;
    return total > 0
        ? static_cast<double>(to.concealed_samples - from.concealed_samples) / static_cast<double>(total)
        : 1.0;
}

// The streaming client as the backend runs it: in a worker thread of its
// own, started for each conversion and joined after stop().
// A fixture, made and destroyed by the test framework alone:
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions,cppcoreguidelines-virtual-class-destructor)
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
            &worker_, &QThread::started, &client_, [this] { ++sessions_returned_; }, Qt::DirectConnection);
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

    void start()
    {
        frontend_.begin_session();
        worker_.start();
    }

    void end()
    {
        client_.stop();
        worker_.quit();
        worker_.wait();
    }

    // The blocks of converted voice that the virtual device has played.
    [[nodiscard]] std::uint64_t blocks_played()
    {
        const auto counts = frontend_.q_driver().wait_counts();
        return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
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
        return test::eventually(
            [&] {
                const std::vector<Json> own = own_connections();
                return !own.empty() && own.back().at("messages").size() >= count;
            },
            std::chrono::seconds(20));
    }

    audio::WebRTCAudioFrontend frontend_{5.0, 20.0, "int16"};
    std::string token_ = test::unsigned_id_token("streaming-user");
    QtClient client_;
    QThread worker_;
    Gate before_session_; // the worker waits here between its start and the session
    std::atomic<int> sessions_returned_{0}; // process() calls that have returned
    EventLog log_;
    test::TemporaryFolder folder_;
};

} // namespace talvero::test
