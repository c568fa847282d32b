/*
 * Runs the program, or its probe, as a child process and judges it from outside: by exit code,
 * output, log file, file modes and the recorded calls to the update library. The fixture owns a
 * temporary and a state folder for each test and hands both to every Program it makes, so two
 * instances in one test meet in the same runtime folder. A test makes a Program, adds settings
 * with set(), calls start(), then waits with finish() or wait_for_output() before it reads the
 * results.
 */
#include "temporary_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace talvero {
namespace {

// A file that cannot be opened reads as an empty string, so a missing log or record shows up as a
// failed expectation and not as an exception.
std::string read_file(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

QString page(const char* name)
{
    return QStringLiteral("file://") + QStringLiteral(TALVERO_TEST_PAGES) + QLatin1Char('/')
        + QString::fromUtf8(name);
}

// One run of the program (or of its start-up probe) with its own log folder,
// temporary folder and runtime folder; instances that share a runtime folder
// see each other through the single-instance guard. They reach the audio
// rig's sound server by its address.
class Program {
public:
    Program(const char* program, const std::filesystem::path& tmp, const std::filesystem::path& state)
        : program_(QString::fromUtf8(program))
    {
        // A second Program in the same test finds the folder already there, which
        // create_directories accepts. The mode is set to 0700 outright, whatever the umask left,
        // as a runtime folder has to belong to its user alone.
        const std::filesystem::path runtime = tmp / "run";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // Has to come before XDG_RUNTIME_DIR is replaced below: the sound server's socket lies in
        // the real runtime folder. With /run/user/1000 the address is
        // unix:/run/user/1000/pulse/native; built afterwards, it would point into the test's own
        // folder.
        environment_.insert(QStringLiteral("PULSE_SERVER"),
            QStringLiteral("unix:") + environment_.value(QStringLiteral("XDG_RUNTIME_DIR"))
                + QStringLiteral("/pulse/native"));
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
        environment_.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmp.string()));
        // Log, settings and cache share one root, so a test can check everything written by
        // walking a single tree.
        for (const char* folder : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            environment_.insert(QString::fromUtf8(folder), QString::fromStdString(state.string()));
        }
        if (!environment_.contains(QStringLiteral("DISPLAY"))) {
            environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    Program(Program&&) = delete;
    Program& operator=(Program&&) = delete;
    // A failed assertion can leave a test while its child still runs; the child must not outlive
    // the folders it writes to.
    ~Program()
    {
        if (process_.state() != QProcess::NotRunning) {
            kill_hard();
        }
    }

    // Returns the object so that calls can be chained. Values count only until start(), which
    // hands the environment to the process.
    Program& set(const char* name, const QString& value)
    {
        environment_.insert(QString::fromUtf8(name), value);
        return *this;
    }

    // A fatal assertion needs a function that returns void, and it leaves only this method: the
    // calling test goes on after a failed start.
    void start()
    {
        process_.setProcessEnvironment(environment_);
        // Instances are killed on purpose here.
        process_.start(QStringLiteral(TALVERO_WITH_OWN_SHM), {program_});
        ASSERT_TRUE(process_.waitForStarted());
    }

    // Waits until the program has ended and returns its exit code.
    int finish()
    {
        // A non-fatal check, because the method has to return a value. Even after a failed wait
        // the test goes on with whatever exit code the process object holds.
        EXPECT_TRUE(process_.waitForFinished(60000)) << output().toStdString();
        return process_.exitCode();
    }

    [[nodiscard]] bool wait_for_output(const QString& text)
    {
        // qWaitFor keeps the event loop running, through which new output arrives. The search
        // covers all the output so far, so a text that came in two pieces is still found.
        return QTest::qWaitFor([&] { return output().contains(text); }, 30000);
    }

    [[nodiscard]] bool is_running() const { return process_.state() == QProcess::Running; }
    [[nodiscard]] qint64 pid() const { return process_.processId(); }

    // SIGKILL cannot be caught, so the process gets no chance to clean up after itself. Waiting
    // for its end makes sure that a following start does not overlap with it.
    void kill_hard()
    {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished();
    }

    [[nodiscard]] QString output()
    {
        // Reading empties the process's buffer, so the pieces are collected here; otherwise a
        // second call would miss what the first one had returned.
        standard_output_ += QString::fromUtf8(process_.readAllStandardOutput());
        return standard_output_;
    }
    [[nodiscard]] QString error_output()
    {
        standard_error_ += QString::fromUtf8(process_.readAllStandardError());
        return standard_error_;
    }

private:
    QString program_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    QProcess process_;
    QString standard_output_;
    QString standard_error_;
};

// Tells an instance that got through its start-up from one that stopped at the single-instance
// guard. It is searched for within a line, so what stands before or after it does not matter.
const QString running_instance_line = QStringLiteral(" - INFO - application:");

class Startup : public testing::Test {
protected:
    [[nodiscard]] std::unique_ptr<Program> program() const
    {
        return std::make_unique<Program>(TALVERO_PROGRAM, tmp_.path(), state_.path());
    }
    // Leaves the update library unset, so the probe keeps its default options for the update
    // check.
    std::unique_ptr<Program> probe(const char* root_page)
    {
        auto program = std::make_unique<Program>(TALVERO_PROBE, tmp_.path(), state_.path());
        program->set("TALVERO_PROBE_ROOT_PAGE", page(root_page));
        return program;
    }
    // The probe with the update check on, against the stand-in library.
    std::unique_ptr<Program> probe_with_updates(const char* root_page, const char* reply)
    {
        auto program = probe(root_page);
        program->set("TALVERO_PROBE_UPDATE_LIBRARY", QStringLiteral(TALVERO_UPDATE_STAND_IN))
            .set("TALVERO_UPDATE_STAND_IN_RECORD", QString::fromStdString(update_calls_.string()))
            .set("TALVERO_UPDATE_STAND_IN_REPLY", QString::fromUtf8(reply));
        return program;
    }

    [[nodiscard]] std::string log() const
    {
        return read_file(state_.path() / "TalveroApp" / "log" / "talvero.log");
    }

    test::TemporaryFolder tmp_;
    test::TemporaryFolder state_;
    // Initialised from tmp_, so it has to stay declared after it.
    std::filesystem::path update_calls_ = tmp_.path() / "update-calls.txt";
};

TEST_F(Startup, TheUpdateLibrarysShutdownRequestEndsTheProgramWithZero)
{
    const auto program = probe_with_updates("window.qml", "found_update,shutdown");
    program->start();
    EXPECT_EQ(program->finish(), 0) << program->error_output().toStdString();
    const QString output = program->output();
    EXPECT_TRUE(output.contains(QStringLiteral("New Update Available\nSafe to shutdown before installing\n")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral(" - INFO - application:")));
    EXPECT_TRUE(output.contains(QStringLiteral("TalveroApp 0.1.0.0")));
    // Everything logged went to standard output too.
    const std::string logged = log();
    // Without this check an empty or missing log would pass the loop below, which would have no
    // line to compare.
    EXPECT_FALSE(logged.empty());
    std::istringstream lines(logged);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(output.contains(QString::fromStdString(line))) << line;
    }
    // The library was cleaned up on the way out.
    EXPECT_TRUE(
        read_file(update_calls_).ends_with("win_sparkle_check_update_with_ui()\nwin_sparkle_cleanup()\n"));
}

TEST_F(Startup, TheRootPageSeesTheBackendAndTheShutdownRequestClosesIt)
{
    // Made without probe(), which would name a test page: with no page set, the probe loads the
    // program's own root page.
    auto program = std::make_unique<Program>(TALVERO_PROBE, tmp_.path(), state_.path());
    program->set("TALVERO_PROBE_UPDATE_LIBRARY", QStringLiteral(TALVERO_UPDATE_STAND_IN))
        .set("TALVERO_UPDATE_STAND_IN_REPLY", QStringLiteral("shutdown"));
    program->start();
    EXPECT_EQ(program->finish(), 0) << program->error_output().toStdString();
    const QString output = program->output();
    // The engine's wording for an unknown name and for a property read from an undefined value;
    // either would mean that the page missed an object it expects from the backend.
    EXPECT_FALSE(output.contains(QStringLiteral("is not defined"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Cannot read property"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Safe to shutdown before installing\n")));
}

TEST_F(Startup, AQtWarningPrintsItsLineWithTheSourceLocation)
{
    const auto program = probe("warning.qml");
    program->start();
    EXPECT_EQ(program->finish(), 0);
    const QString file = page("warning.qml");
    // The file's URL appears twice, first with the line number and then alone: "Warning: probe
    // warning (URL:9, URL)".
    EXPECT_TRUE(program->output().contains(QStringLiteral("Warning: probe warning (") + file
        + QStringLiteral(":9, ") + file + QStringLiteral(")\n")))
        << program->output().toStdString();
}

TEST_F(Startup, ARootPageThatDoesNotLoadEndsWithMinusOneAfterTheUpdateCheckStarted)
{
    const auto program = probe_with_updates("no_such_page.qml", "");
    program->start();
    EXPECT_EQ(program->finish(), 255); // -1 as the process's exit status
    EXPECT_TRUE(program->output().contains(QStringLiteral("Warning: "))) << program->output().toStdString();
    // Looks for the call anywhere in the record, so the test does not depend on what the library
    // is asked to do afterwards.
    EXPECT_NE(read_file(update_calls_).find("win_sparkle_check_update_with_ui()\n"), std::string::npos);
}

TEST_F(Startup, WithoutTheUpdateLibraryTheCheckIsSkippedAndTheProgramRuns)
{
    const auto program = probe("quitting.qml");
    // A name that is not empty turns the update check on in the probe, so it is the loading that
    // fails here and not the setting that is off.
    program->set("TALVERO_PROBE_UPDATE_LIBRARY", QStringLiteral("no-such-update-library.so"));
    program->start();
    EXPECT_EQ(program->finish(), 0);
    EXPECT_TRUE(
        program->output().contains(QStringLiteral("No update check: Cannot load no-such-update-library.so")))
        << program->output().toStdString();
}

TEST_F(Startup, AKilledInstanceDoesNotBlockTheNextStart)
{
    const auto first = program();
    first->start();
    // Killing it earlier would prove nothing: the first instance must have passed the guard, so
    // that its leftovers are there for the next start to meet.
    ASSERT_TRUE(first->wait_for_output(running_instance_line)) << first->output().toStdString();
    first->kill_hard();

    const auto next = program();
    next->start();
    EXPECT_TRUE(next->wait_for_output(running_instance_line))
        << "the next start took itself for a second instance: " << next->error_output().toStdString();
}

TEST_F(Startup, TheLogTheSettingsAndTheCacheAreTheUsersAlone)
{
    const auto program = probe("private_files.qml");
    program->start();
    EXPECT_EQ(program->finish(), 0) << program->error_output().toStdString();
    const std::filesystem::path state = state_.path();
    // The mode check below covers only what it finds, so these three have to be there first.
    for (const std::filesystem::path& written : {state / "TalveroApp" / "log" / "talvero.log",
             state / "TalveroAI" / "TalveroApp.conf", state / "TalveroAI" / "TalveroApp"}) {
        EXPECT_TRUE(std::filesystem::exists(written)) << written;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(state)) {
        // The mask keeps the set-user-ID, set-group-ID and sticky bits too, so a folder with mode
        // 02700 fails like one with 0755. The state folder itself is not visited, only what lies
        // in it.
        const auto mode = static_cast<unsigned>(entry.status().permissions() & std::filesystem::perms::all);
        EXPECT_EQ(mode, entry.is_directory() ? 0700U : 0600U)
            << entry.path() << " has mode " << std::oct << mode;
    }
}

} // namespace
} // namespace talvero
