#pragma once

// The layout of remembered passwords, as a table of cases that runs against
// every credential store. Free of Qt and GoogleTest, so that the program that
// checks the Windows store builds with mingw-w64 alone.

#include "platform/credentials/credential_store.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace talvero::credentials::test {

// Saves a password through the layout.
struct Save {
    std::u16string account;
    std::u16string password;
    bool succeeds = true;
};
// Loads a password through the layout; `password` is what it finds.
struct Load {
    std::u16string account;
    std::optional<std::u16string> password;
    bool succeeds = true;
};
// Removes an account's entries through the layout.
struct Remove {
    std::u16string account;
    bool succeeds = true;
};
// Writes an entry straight into the store, as another writer would have.
struct Put {
    std::u16string target;
    GenericCredential credential;
};
// Reads the store itself: what `target` holds, or that it holds nothing.
struct Entry {
    std::u16string target;
    std::optional<GenericCredential> credential;
};
// From here on the store refuses access.
struct Refuse { };
// The warnings the layout has given so far.
struct Warnings {
    std::size_t count;
};

using Step = std::variant<Save, Load, Remove, Put, Entry, Refuse, Warnings>;

struct LayoutCase {
    std::string name;
    std::vector<Step> steps;
};

// A store under test. Each case gets a fixture of its own.
class StoreFixture {
public:
    StoreFixture() = default;
    virtual ~StoreFixture() = default;
    StoreFixture(const StoreFixture&) = delete;
    StoreFixture& operator=(const StoreFixture&) = delete;
    StoreFixture(StoreFixture&&) = delete;
    StoreFixture& operator=(StoreFixture&&) = delete;

    virtual CredentialStore& store() = 0;
    // Makes the store refuse every operation, as a locked or unreachable store does.
    virtual void refuse() = 0;
};

// The cases; a case that refuses comes after every case that does not.
[[nodiscard]] const std::vector<LayoutCase>& layout_cases();

// Runs one case on the fixture's store, after removing the entries that the
// case names; the descriptions of every step that went wrong.
[[nodiscard]] std::vector<std::string> run_layout_case(const LayoutCase& layout_case, StoreFixture& fixture);

} // namespace talvero::credentials::test
