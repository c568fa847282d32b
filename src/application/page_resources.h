#pragma once

namespace talvero::application {

// Registers the window's resource tree: the pages and their images. Called
// once at start-up; it stays registered.
void register_page_resources();

} // namespace talvero::application
