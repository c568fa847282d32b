#include "common/log_record_formatter.h"
#include "common/talvero_timed_rotating_file_handler.h"
#include "common/utils.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace talvero {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::system_clock;

std::string read_text(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::set<std::string> names_in(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string local_date(system_clock::time_point moment)
{
    const std::time_t seconds = system_clock::to_time_t(moment);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d", &parts);
    return text.data();
}

TEST(InitLogging, CreatesTheFolderAndWritesInfoRecordsToBothOutputs)
{
    const test::TemporaryFolder temporary;
    const fs::path folder = temporary.path() / "state" / "TalveroApp" / "log";
    const auto before = get_logger("audio.frontend"); // made before the configuration
    init_logging(folder);
    ASSERT_TRUE(fs::exists(folder / "talvero.log"));

    testing::internal::CaptureStdout();
    SPDLOG_LOGGER_DEBUG(before, "dropped");
    const int line = __LINE__ + 1;
    SPDLOG_LOGGER_INFO(before, "hello {}", 42);
    const std::string printed = testing::internal::GetCapturedStdout();

    const std::regex record(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - INFO - audio\.frontend:)"
        + std::to_string(line) + R"( - hello 42\n)");
    EXPECT_TRUE(std::regex_match(printed, record)) << printed;
    EXPECT_EQ(read_text(folder / "talvero.log"), printed);
}

TEST(InitLogging, LevelNames)
{
    const test::TemporaryFolder temporary;
    init_logging(temporary.path());
    const auto logger = get_logger("client.webrtc");
    testing::internal::CaptureStdout();
    SPDLOG_LOGGER_WARN(logger, "w");
    SPDLOG_LOGGER_ERROR(logger, "e");
    SPDLOG_LOGGER_CRITICAL(logger, "c");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(" - WARNING - client.webrtc:"), std::string::npos) << printed;
    EXPECT_NE(printed.find(" - ERROR - client.webrtc:"), std::string::npos) << printed;
    EXPECT_NE(printed.find(" - CRITICAL - client.webrtc:"), std::string::npos) << printed;
}

TEST(InitLogging, ControlCharactersOfAMessageAreWrittenAsEscapes)
{
    const test::TemporaryFolder temporary;
    init_logging(temporary.path());
    const auto logger = get_logger("application");
    testing::internal::CaptureStdout();
    SPDLOG_LOGGER_INFO(logger, "{}", std::string("a\nb\r\tc\x01\x7f\x1b[31m d\\n \xc3\xa9", 20));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(printed.ends_with(" - a\\nb\\r\\tc\\x01\\x7f\\x1b[31m d\\n \xc3\xa9\n")) << printed;
    EXPECT_EQ(read_text(temporary.path() / "talvero.log"), printed);
}

TEST(InitLogging, FolderThatCannotBeCreatedFailsTheSetUp)
{
    const test::TemporaryFolder temporary;
    std::ofstream(temporary.path() / "a-file") << "x";
    EXPECT_ANY_THROW(init_logging(temporary.path() / "a-file" / "logs"));
}

// A handler on a clock that the test moves.
class Rotation : public testing::Test {
protected:
    std::unique_ptr<spdlog::logger> logger_at(system_clock::time_point start)
    {
        now_ = start;
        auto handler = std::make_shared<TalveroTimedRotatingFileHandler>(
            log_file(), 1, 7, [this] { return now_.load(); });
        handler->set_formatter(make_log_record_formatter());
        return std::make_unique<spdlog::logger>("application", handler);
    }

    [[nodiscard]] fs::path log_file() const { return folder_.path() / "talvero.log"; }

    test::TemporaryFolder folder_;
    std::atomic<system_clock::time_point> now_{system_clock::now()};
};

TEST_F(Rotation, FileChangedThirtyHoursAgoRollsOverAtTheFirstRecord)
{
    std::ofstream(log_file()) << "old record\n";
    const auto changed = system_clock::now() - 30h;
    fs::last_write_time(log_file(), std::chrono::file_clock::from_sys(changed));

    const auto logger = logger_at(system_clock::now());
    logger->info("new record");

    const fs::path rolled = folder_.path() / ("talvero.log." + local_date(changed));
    ASSERT_TRUE(fs::exists(rolled));
    EXPECT_EQ(read_text(rolled), "old record\n");
    EXPECT_NE(read_text(log_file()).find("new record"), std::string::npos);
    EXPECT_EQ(read_text(log_file()).find("old record"), std::string::npos);
}

TEST_F(Rotation, RecentFileIsAppendedTo)
{
    std::ofstream(log_file()) << "old record\n";
    const auto logger = logger_at(system_clock::now());
    logger->info("new record");
    EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{"talvero.log"});
    EXPECT_EQ(read_text(log_file()).rfind("old record\n", 0), 0U);
}

TEST_F(Rotation, ThreeSilentDaysRollOverOnceAndTheNextPeriodStartsThen)
{
    const auto start = system_clock::now();
    const auto logger = logger_at(start);
    logger->info("first");

    now_ = start + 72h;
    logger->info("after three days");
    EXPECT_EQ(
        names_in(folder_.path()), (std::set<std::string>{"talvero.log", "talvero.log." + local_date(start)}));

    now_ = start + 72h + 23h;
    logger->info("same period");
    EXPECT_EQ(names_in(folder_.path()).size(), 2U);

    now_ = start + 72h + 24h;
    logger->info("next period");
    EXPECT_TRUE(names_in(folder_.path()).contains("talvero.log." + local_date(start + 72h)));
    EXPECT_NE(read_text(log_file()).find("next period"), std::string::npos);
}

// Sets the process's limit of open files to `limit` while it lives.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_NOFILE, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &previous_); }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

private:
    rlimit previous_{};
};

TEST_F(Rotation, FileThatCannotBeReopenedAtTheRolloverIsReopenedAtTheNextRecord)
{
    const auto start = system_clock::now();
    now_ = start;
    auto handler
        = std::make_shared<TalveroTimedRotatingFileHandler>(log_file(), 1, 0, [this] { return now_.load(); });
    handler->set_formatter(make_log_record_formatter());
    spdlog::logger logger("application", handler);
    logger.set_error_handler([](const std::string&) {});
    logger.info("first");

    now_ = start + 25h;
    {
        const OpenFileLimit no_more_files(0);
        logger.info("lost");
    }
    logger.info("after the failure");
    logger.info("and on");

    EXPECT_NE(
        read_text(folder_.path() / ("talvero.log." + local_date(start))).find("first"), std::string::npos);
    const std::string current = read_text(log_file());
    EXPECT_NE(current.find("after the failure"), std::string::npos);
    EXPECT_NE(current.find("and on"), std::string::npos);
    EXPECT_EQ(current.find("lost"), std::string::npos);
}

TEST_F(Rotation, SevenNewestRolledFilesStayAndNothingElseIsTouched)
{
    const std::set<std::string> others{"notes.txt", "talvero.log.old", "talvero.log.2020-1-1",
        "talvero.logx.2020-01-01", "other.log.2020-01-01"};
    for (const auto& name : others) {
        std::ofstream(folder_.path() / name) << "keep";
    }
    for (int day = 1; day <= 7; ++day) {
        std::ofstream(folder_.path() / ("talvero.log.2020-01-0" + std::to_string(day))) << "old";
    }
    const auto start = system_clock::now();
    const auto logger = logger_at(start);
    now_ = start + 25h;
    logger->info("rolls over");

    std::set<std::string> expected = others;
    for (int day = 2; day <= 7; ++day) {
        expected.insert("talvero.log.2020-01-0" + std::to_string(day));
    }
    expected.insert("talvero.log." + local_date(start));
    expected.insert("talvero.log");
    EXPECT_EQ(names_in(folder_.path()), expected);
}

TEST_F(Rotation, AcrossTheSpringDaylightSavingChangeTheDateIsTakenAnHourLater)
{
    const char* previous = std::getenv("TZ");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // 2023-03-25 23:30 CET; the clocks went forward in the night that followed.
    const auto period_start = system_clock::from_time_t(1679783400);
    const auto logger = logger_at(period_start);
    now_ = period_start + 25h;
    logger->info("after the change");
    EXPECT_TRUE(fs::exists(folder_.path() / "talvero.log.2023-03-26"));
    if (previous != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(Rotation, RecordsFromManyThreadsNeverInterleave)
{
    const auto logger = logger_at(system_clock::now());
    std::vector<std::jthread> writers;
    writers.reserve(4);
    for (int writer = 0; writer < 4; ++writer) {
        writers.emplace_back([&, writer] {
            for (int i = 0; i < 200; ++i) {
                logger->info("writer {} record {}", writer, i);
            }
        });
    }
    writers.clear();
    std::istringstream lines(read_text(log_file()));
    const std::regex record(R"(.* - INFO - application:\d* - writer \d record \d+)");
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_TRUE(std::regex_match(line, record)) << line;
    }
    EXPECT_EQ(count, 800);
}

} // namespace
} // namespace talvero
