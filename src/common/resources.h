#pragma once

namespace talvero {

// Registers the program's resource tree (pages, images, configuration
// documents, update key). Called once at start-up; it stays registered.
void register_resources();

} // namespace talvero
