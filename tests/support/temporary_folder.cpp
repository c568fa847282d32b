/*
 * Draws random names until create_directory reports that it made a new folder, so an existing one
 * is not taken over, and deletes the tree on destruction.
 */
#include "temporary_folder.h"

#include <random>
#include <string>
#include <system_error>

namespace talvero::test {

TemporaryFolder::TemporaryFolder()
{
    std::random_device entropy;
    const auto base = std::filesystem::temp_directory_path();
    do {
        path_ = base / ("talvero-test-" + std::to_string(entropy()));
    } while (!std::filesystem::create_directory(path_));
}

TemporaryFolder::~TemporaryFolder()
{
    // With an error code to fill, a removal that fails does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace talvero::test
