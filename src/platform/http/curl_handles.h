#pragma once

#include "common/c_handle.h"

#include <curl/curl.h>

namespace talvero::http {

// Owning handles for libcurl's C objects.
using EasyHandle = CHandle<CURL, &curl_easy_cleanup>;
using HeaderList = CHandle<curl_slist, &curl_slist_free_all>;
using CurlText = CHandle<char, &curl_free>;
using UrlHandle = CHandle<CURLU, &curl_url_cleanup>;

} // namespace talvero::http
