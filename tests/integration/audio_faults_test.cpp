#include "audio_rig.h"
#include "streaming_client_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace talvero {
namespace {

using namespace std::chrono_literals;
using test::run_rig_action;
using test::StreamingClient;

const std::string microphone_gone = "The microphone \"TalveroMicrophone\" stopped working or is gone";
const std::string virtual_device_gone
    = "The virtual audio device \"TalveroAudioDevice\" stopped working or is gone";

// A conversion on the rig whose sound server or devices fail under it. The
// rig is whole again after each test.
// A fixture, made and destroyed by the test framework alone:
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions,cppcoreguidelines-virtual-class-destructor)
class AudioFaults : public StreamingClient {
protected:
    ~AudioFaults() override
    {
        end();
        run_rig_action("kill-server");
        EXPECT_EQ(run_rig_action("start-server"), 0);
    }

    // Returns once the converted voice plays into the virtual device.
    void start_streaming()
    {
        start();
        ASSERT_TRUE(log_.wait_for("warmed up"));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return frontend_.stream_states().virtual_device == audio::StreamState::running; },
            10000));
    }

    // What the backend's next start does after a failed stream.
    void start_again()
    {
        end();
        frontend_.close();
        frontend_.create_dstream();
        start();
    }
};

TEST_F(AudioFaults, SoundServerKilledMidConversionEndsItNamingTheDeviceAndStartWorksOnceItIsBack)
{
    start_streaming();
    ASSERT_EQ(run_rig_action("kill-server"), 0);
    ASSERT_TRUE(log_.wait_for("error", 10s)) << testing::PrintToString(log_.events());
    const auto events = log_.events();
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[1], "finished");
    EXPECT_TRUE(events[2] == "error: " + microphone_gone || events[2] == "error: " + virtual_device_gone)
        << events[2];

    ASSERT_EQ(run_rig_action("start-server"), 0);
    start_again();
    EXPECT_TRUE(log_.wait_for("warmed up", 20s, 2)) << testing::PrintToString(log_.events());
}

struct Removal {
    const char* sink;
    std::string text;
};

class DeviceRemoval : public AudioFaults, public testing::WithParamInterface<Removal> { };

// The sound server moves the streams of a device that goes to another one:
// the conversion ends instead, a new start finds the device missing, and
// once it is back a start works again.
TEST_P(DeviceRemoval, MidConversionEndsItNamingTheDevice)
{
    start_streaming();
    ASSERT_EQ(run_rig_action("remove-sink", {GetParam().sink}), 0);
    ASSERT_TRUE(log_.wait_for("error", 10s)) << testing::PrintToString(log_.events());
    EXPECT_EQ(log_.events().back(), "error: " + GetParam().text);
    end();
    frontend_.close();
    frontend_.create_dstream();
    EXPECT_EQ(frontend_.stream_fault_text().value_or(""), GetParam().text) << "a start would open it";

    ASSERT_EQ(run_rig_action("kill-server"), 0);
    ASSERT_EQ(run_rig_action("start-server"), 0);
    frontend_.close();
    frontend_.create_dstream();
    EXPECT_FALSE(frontend_.stream_fault_text()) << "the device is back";
    start();
    EXPECT_TRUE(log_.wait_for("warmed up", 20s, 2)) << testing::PrintToString(log_.events());
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceRemoval,
    testing::Values(Removal{test::virtual_sink, virtual_device_gone},
        Removal{test::microphone_feed_sink, microphone_gone}),
    [](const testing::TestParamInfo<Removal>& row) { return std::string(row.param.sink); });

// The stream itself, without a session that the microphone's end would stop
// first: its callbacks end by an error, which the front end names.
TEST_F(AudioFaults, VirtualDeviceStreamEndedByTheSoundServerIsNamedByTheFrontEnd)
{
    frontend_.set_test_mode(false);
    audio::OutputStreamGenerator output = frontend_.output_stream_generator();
    ASSERT_TRUE(output.next().has_value());
    ASSERT_EQ(frontend_.stream_states().virtual_device, audio::StreamState::running);
    EXPECT_FALSE(frontend_.stream_fault_text());
    ASSERT_EQ(run_rig_action("kill-server"), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return frontend_.stream_fault_text().has_value(); }, 10000));
    EXPECT_EQ(frontend_.stream_fault_text().value_or(""), virtual_device_gone);
    frontend_.stop();
    EXPECT_TRUE(frontend_.stream_fault_text()) << "a stop forgot the failure";
}

TEST_F(AudioFaults, StartWithoutASoundServerSaysThatNoneAnswers)
{
    ASSERT_EQ(run_rig_action("kill-server"), 0);
    for (const auto& [define, device] :
        {std::pair{&audio::WebRTCAudioFrontend::define_device_settings_in, test::microphone_display_text},
            std::pair{
                &audio::WebRTCAudioFrontend::define_device_settings_out, test::speakers_display_text}}) {
        try {
            (frontend_.*define)(device, 48000);
            ADD_FAILURE() << device << " was accepted";
        } catch (const InvalidValueError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("No sound server or audio device answers"))
                << error.what();
        }
    }
}

} // namespace
} // namespace talvero
