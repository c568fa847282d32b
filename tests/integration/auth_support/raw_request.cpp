/*
 * Sends one blocking HTTP request through a libcurl easy handle and gathers the reply in a string.
 * While curl_easy_perform runs, append receives the body in pieces through the pointer set as
 * CURLOPT_WRITEDATA. raw_request then turns a transport error or a status outside 200 to 299 into
 * an exception that names the method and URL.
 */
#include "raw_request.h"

#include "platform/http/curl_handles.h"

#include <curl/curl.h>

#include <stdexcept>

namespace talvero::test {

namespace {

std::size_t append(char* data, std::size_t size, std::size_t count, void* user) noexcept
{
    static_cast<std::string*>(user)->append(data, size * count);
    // libcurl takes any count other than the one it passed as a write error and ends the transfer.
    return size * count;
}

} // namespace

std::string raw_request(const std::string& method, const std::string& url, const std::string& json_body)
{
    const http::EasyHandle easy(curl_easy_init());
    const http::HeaderList headers(curl_slist_append(nullptr, "Content-Type: application/json"));
    std::string body;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &append);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    // libcurl keeps only the pointer to this text, so json_body has to live until the transfer
    // ends. CURLOPT_CUSTOMREQUEST keeps the given method although a body is set.
    if (!json_body.empty()) {
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, json_body.c_str());
    }
    if (const CURLcode code = curl_easy_perform(easy.get()); code != CURLE_OK) {
        throw std::runtime_error(method + ' ' + url + ": " + curl_easy_strerror(code));
    }
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) {
        throw std::runtime_error(method + ' ' + url + ": status " + std::to_string(status));
    }
    return body;
}

} // namespace talvero::test
