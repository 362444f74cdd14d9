/*
 * Makes a uniquely named folder on construction and deletes it on destruction.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <random>
#include <string>

namespace gx::testing {

TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    do {
        // create_directory returns false for a folder that already exists, so a taken name leads
        // to another try.
        path_ = base / ("glyphix-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    } while (!std::filesystem::create_directory(path_));
}

TempDir::~TempDir()
{
    // Keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace gx::testing
