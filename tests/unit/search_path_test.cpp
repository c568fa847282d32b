/*
 * Checks how a folder is put at the front of PATH and that the program folder exists. Tests that
 * read PATH set it first, because the environment belongs to the process and outlasts a test.
 */
#include "common/paths.h"
#include "common/utils.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace talvero {
namespace {

TEST(SearchPath, FolderGoesToTheFrontOfPath)
{
    qputenv("PATH", QByteArray("/usr/bin:/bin"));
    prepend_to_search_path("/opt/talvero/ffmpeg");
    EXPECT_EQ(qgetenv("PATH"), QByteArray("/opt/talvero/ffmpeg:/usr/bin:/bin"));
}

TEST(SearchPath, OutsideTheInstalledBuildNothingChanges)
{
    qputenv("PATH", QByteArray("/usr/bin"));
    add_av_libs_to_path();
    EXPECT_EQ(qgetenv("PATH"), QByteArray("/usr/bin"));
}

TEST(SearchPath, ProgramFolderHoldsTheRunningProgram)
{
    EXPECT_TRUE(std::filesystem::is_directory(platform::program_folder()));
}

} // namespace
} // namespace talvero
