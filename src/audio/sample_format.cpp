#include "audio/sample_format.h"

#include "common/exceptions.h"

#include <string>

namespace talvero::audio {

SampleFormat sample_format_named(std::string_view dtype)
{
    if (dtype == "int16") {
        return SampleFormat::int16;
    }
    if (dtype == "float32") {
        return SampleFormat::float32;
    }
    throw InvalidValueError("Unsupported sample type '" + std::string(dtype) + "'");
}

} // namespace talvero::audio
