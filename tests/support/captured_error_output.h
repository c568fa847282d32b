#pragma once

#include <mutex>
#include <streambuf>
#include <string>

namespace talvero::test {

// The error output, captured while it lives; the text can be read while
// another thread writes.
class CapturedErrorOutput {
public:
    CapturedErrorOutput();
    ~CapturedErrorOutput();
    CapturedErrorOutput(const CapturedErrorOutput&) = delete;
    CapturedErrorOutput& operator=(const CapturedErrorOutput&) = delete;

    [[nodiscard]] std::string text() const { return captured_.text(); }

private:
    class LockedBuffer final : public std::streambuf {
    public:
        [[nodiscard]] std::string text() const;

    protected:
        int_type overflow(int_type character) override;
        std::streamsize xsputn(const char* characters, std::streamsize count) override;

    private:
        mutable std::mutex mutex_;
        std::string text_;
    };

    LockedBuffer captured_;
    std::streambuf* previous_;
};

} // namespace talvero::test
