/*
 * Swaps the stream buffer of std::cerr for one that appends to a string, and puts the previous one
 * back on destruction. Both write paths and text() take one mutex, so a reader copies a complete
 * string.
 */
#include "captured_error_output.h"

#include <iostream>

namespace talvero::test {

CapturedErrorOutput::CapturedErrorOutput()
    : previous_(std::cerr.rdbuf(&captured_))
{
}

CapturedErrorOutput::~CapturedErrorOutput()
{
    std::cerr.rdbuf(previous_);
}

std::string CapturedErrorOutput::LockedBuffer::text() const
{
    const std::lock_guard lock(mutex_);
    return text_;
}

CapturedErrorOutput::LockedBuffer::int_type CapturedErrorOutput::LockedBuffer::overflow(int_type character)
{
    // An end-of-file argument adds nothing to the text, and not_eof still reports success for it.
    if (!traits_type::eq_int_type(character, traits_type::eof())) {
        const std::lock_guard lock(mutex_);
        text_.push_back(traits_type::to_char_type(character));
    }
    return traits_type::not_eof(character);
}

std::streamsize CapturedErrorOutput::LockedBuffer::xsputn(const char* characters, std::streamsize count)
{
    const std::lock_guard lock(mutex_);
    text_.append(characters, static_cast<std::size_t>(count));
    return count;
}

} // namespace talvero::test
