#include "temporary_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace talvero {
namespace {

struct ProgramRun {
    int exit_code;
    QString standard_output;
    QString standard_error;
};

ProgramRun run_program(const std::filesystem::path& state_home)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(state_home.string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TALVERO_PROGRAM), {});
    EXPECT_TRUE(program.waitForFinished(30000));
    return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
        QString::fromUtf8(program.readAllStandardError())};
}

TEST(Startup, LogsItsVersionToStandardOutputAndTheLogFile)
{
    const test::TemporaryFolder state;
    const ProgramRun run = run_program(state.path());
    EXPECT_EQ(run.exit_code, 0) << run.standard_error.toStdString();
    EXPECT_TRUE(run.standard_output.contains(QStringLiteral(" - INFO - application:")));
    EXPECT_TRUE(run.standard_output.contains(QStringLiteral("TalveroApp 0.1.0.0")));

    std::ifstream log(state.path() / "TalveroApp" / "log" / "talvero.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(QString::fromStdString(text.str()), run.standard_output);
}

TEST(Startup, LogFolderThatCannotBeCreatedEndsTheProgramWithAnError)
{
    const test::TemporaryFolder state;
    std::ofstream(state.path() / "TalveroApp") << "a file where the folder should be";
    const ProgramRun run = run_program(state.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.standard_error.startsWith(QStringLiteral("Start-up failed: ")))
        << run.standard_error.toStdString();
}

} // namespace
} // namespace talvero
