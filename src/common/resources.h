#pragma once

namespace talvero {

// Registers the base layer's resource tree: the configuration documents and
// the update key. Called once at start-up; it stays registered.
void register_resources();

} // namespace talvero
