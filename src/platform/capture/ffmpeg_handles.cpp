#include "platform/capture/ffmpeg_handles.h"

#include <array>

namespace talvero::capture {

std::string av_error_text(int code)
{
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

} // namespace talvero::capture
