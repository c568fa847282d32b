#pragma once

namespace talvero::credentials::test {

// Locks every collection of the session's Secret Service. The keyring rig has
// no prompter, so nothing unlocks them again within the test's process.
// Throws std::runtime_error when the service cannot be reached or refuses.
void lock_every_collection();

} // namespace talvero::credentials::test
