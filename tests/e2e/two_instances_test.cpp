// The program's message boxes on an X display. Two instances started at the
// same moment: exactly one shows the window, the other shows the warning box
// and starts nothing. A start-up that fails shows its failure in a box.
#include "temporary_folder.h"
#include "x11_window.h"

#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <vector>

namespace talvero {
namespace {

// Blocks until the tool has ended. A tool that cannot be started gives an empty string, which
// callers see as "nothing matched".
QString run_tool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct ShownWindow {
    unsigned long id;
    qint64 pid;
    QString title;
};

// The mapped top-level windows on the display that name their process.
std::vector<ShownWindow> shown_windows()
{
    std::vector<ShownWindow> shown;
    // Reads lines such as 0x1a00007 "TalveroApp": the first group is the id, the second the title.
    // For "(has no name)" the second group stays empty, which all_titled takes as a title still to
    // come.
    static const QRegularExpression child(
        QStringLiteral(R"re(^\s*(0x[0-9a-f]+) (?:"([^"]*)"|\(has no name\)))re"));
    static const QRegularExpression pid(QStringLiteral(R"re(_NET_WM_PID\(CARDINAL\) = (\d+))re"));
    // Lists only the direct children of the root window. A window manager that puts windows into
    // frames of its own would hide them from this search.
    const QStringList lines
        = run_tool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")})
              .split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QRegularExpressionMatch window = child.match(line);
        if (!window.hasMatch()) {
            continue;
        }
        const QString id = window.captured(1);
        // A window can vanish between the listing and these queries. The tools then print nothing
        // that matches, and the window is left out.
        const bool viewable = run_tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id})
                                  .contains(QStringLiteral("Map State: IsViewable"));
        const QRegularExpressionMatch owner = pid.match(
            run_tool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_PID")}));
        if (viewable && owner.hasMatch()) {
            // Base 16 accepts the "0x" in front: "0x1a00007" becomes 27262983.
            shown.push_back({id.toULong(nullptr, 16), owner.captured(1).toLongLong(), window.captured(2)});
        }
    }
    return shown;
}

// A window can be mapped before its title is set: the titles are waited for.
bool all_titled(const std::vector<ShownWindow>& shown)
{
    // True for an empty list as well, so callers check the number of windows first.
    return std::ranges::none_of(shown, &QString::isEmpty, &ShownWindow::title);
}

std::string describe(const std::vector<ShownWindow>& shown)
{
    std::string text = "shown:";
    for (const ShownWindow& window : shown) {
        text += " \"" + window.title.toStdString() + "\" of " + std::to_string(window.pid);
    }
    return text + '\n';
}

// Reading takes the output out of the process object, so a later call or read gets only what has
// arrived since. The tests call it in failure messages, which are built only when a check fails.
std::string describe(QProcess& process)
{
    std::string text = std::to_string(process.processId());
    if (process.state() == QProcess::NotRunning) {
        text += (process.exitStatus() == QProcess::CrashExit ? " crashed with " : " ended with ")
            + std::to_string(process.exitCode());
    }
    return text + ": " + process.readAllStandardError().toStdString()
        + process.readAllStandardOutput().toStdString() + '\n';
}

// The program's surroundings on the X display, its files in two folders.
QProcessEnvironment surroundings(const test::TemporaryFolder& tmp, const test::TemporaryFolder& state)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmp.path().string()));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(state.path().string()));
    // Forces X11 even in a Wayland session, because xwininfo and xprop see only windows on the X
    // display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(state.path().string()));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(state.path().string()));
    return environment;
}

TEST(TwoInstances, StartedTogetherShowExactlyOneWindowAndOneMessageBox)
{
    const test::TemporaryFolder tmp;
    const test::TemporaryFolder state;
    const QProcessEnvironment environment = surroundings(tmp, state);

    std::array<std::unique_ptr<QProcess>, 2> instances;
    for (auto& instance : instances) {
        instance = std::make_unique<QProcess>();
        instance->setProcessEnvironment(environment);
    }
    // Both are started before either is waited for, so that their start-ups overlap. Waiting
    // inside this loop would give the first instance a head start and hide a race between them.
    for (auto& instance : instances) {
        instance->start(QStringLiteral(TALVERO_WITH_OWN_SHM), {QStringLiteral(TALVERO_PROGRAM)});
    }
    for (auto& instance : instances) {
        ASSERT_TRUE(instance->waitForStarted());
    }

    std::vector<ShownWindow> shown;
    const bool both_shown = QTest::qWaitFor(
        [&] {
            // Kept outside the lambda, so the checks below judge the very list that ended the
            // wait.
            shown = shown_windows();
            return shown.size() >= 2 && all_titled(shown);
        },
        30000);
    EXPECT_TRUE(both_shown) << describe(shown) << describe(*instances[0]) << describe(*instances[1]);
    // The wait ends with two or more windows; this turns a third one into a failure and makes the
    // choice of the other window below valid.
    ASSERT_EQ(shown.size(), 2U);
    // Either instance may win the race, so the roles are told by title and process id, not by the
    // order of starting.
    const auto window = std::ranges::find(shown, QStringLiteral("TalveroAI"), &ShownWindow::title);
    ASSERT_NE(window, shown.end()) << describe(shown) << describe(*instances[0]) << describe(*instances[1]);
    const ShownWindow& box = shown[window == shown.begin() ? 1 : 0];
    // No title of its own: the toolkit names the window after the application.
    EXPECT_EQ(box.title.toStdString(), "TalveroApp");
    EXPECT_NE(box.pid, window->pid);

    // The box's instance started nothing: no log line on its output.
    for (auto& instance : instances) {
        // Both sides must agree: the window's owner has the log line, the box's owner does not.
        // This relies on the program running under the process id that QProcess started.
        const QString output = QString::fromUtf8(instance->readAllStandardOutput());
        EXPECT_EQ(
            output.contains(QStringLiteral(" - INFO - application:")), instance->processId() == window->pid)
            << output.toStdString();
        EXPECT_EQ(instance->state(), QProcess::Running);
    }

    // Closed, the box gives OK, its only button, which ends its instance
    // (1024, seen as 0 in the exit status); the running instance stays.
    test::close_x11_window(box.id);
    // Settled while both still run, as a QProcess reports the process id 0 once its process has
    // ended.
    const bool box_first = instances[0]->processId() == box.pid;
    QProcess& box_instance = *instances.at(box_first ? 0 : 1);
    QProcess& window_instance = *instances.at(box_first ? 1 : 0);
    ASSERT_TRUE(box_instance.waitForFinished(30000));
    EXPECT_EQ(box_instance.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(box_instance.exitCode(), QMessageBox::Ok & 0xFF)
        << box_instance.readAllStandardError().toStdString();
    EXPECT_EQ(window_instance.state(), QProcess::Running);
    // Nothing else ends this instance. The wait lets it go before the folders it uses are removed
    // at the end of the test.
    window_instance.kill();
    window_instance.waitForFinished();
}

TEST(StartupFailure, ShowsABoxAsWellAsTheErrorOutputAndEndsWithOne)
{
    const test::TemporaryFolder tmp;
    const test::TemporaryFolder state;
    // A regular file in this place keeps the folder TalveroApp/log from being created, which makes
    // the start-up fail. The temporary stream is closed at the end of the statement, before the
    // program starts.
    std::ofstream(state.path() / "TalveroApp") << "a file where the log folder should be";
    QProcess program;
    program.setProcessEnvironment(surroundings(tmp, state));
    program.start(QStringLiteral(TALVERO_WITH_OWN_SHM), {QStringLiteral(TALVERO_PROGRAM)});
    ASSERT_TRUE(program.waitForStarted());

    std::vector<ShownWindow> shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shown = shown_windows();
            // Also stops when the program has ended, so a start-up that fails without a box is
            // reported by the next check at once and not after 30 seconds.
            return (!shown.empty() && all_titled(shown)) || program.state() == QProcess::NotRunning;
        },
        30000))
        << program.readAllStandardError().toStdString();
    ASSERT_EQ(shown.size(), 1U) << "no box: " << describe(program);
    EXPECT_EQ(shown[0].title.toStdString(), "TalveroApp");
    test::close_x11_window(shown[0].id);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 1);
    // Read for the first time here, as the messages above read it only on failure; startsWith
    // needs the error output from its very beginning.
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(errors.startsWith(QStringLiteral("Start-up failed: "))) << errors.toStdString();
}

} // namespace
} // namespace talvero
