# Warnings, strict Qt string handling and sanitizers for every target of the project.
add_library(talvero_options INTERFACE)
target_compile_options(talvero_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
    $<$<BOOL:${TALVERO_WERROR}>:-Werror>)
target_compile_definitions(talvero_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_USE_QSTRINGBUILDER
    SPDLOG_FMT_EXTERNAL
    # Debug records are made, and dropped by the root level at run time.
    SPDLOG_ACTIVE_LEVEL=SPDLOG_LEVEL_DEBUG)

if(TALVERO_SANITIZER STREQUAL "address")
    set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(TALVERO_SANITIZER STREQUAL "thread")
    # The lock-free queue synchronises the reuse of its storage with standalone
    # fences, which ThreadSanitizer does not model and GCC warns about at each
    # (-Wtsan); tests/sanitizers/tsan.supp drops the reports of accesses inside the queue only.
    set(sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
    target_compile_options(talvero_options INTERFACE -Wno-tsan)
elseif(NOT TALVERO_SANITIZER STREQUAL "")
    message(FATAL_ERROR "Unknown TALVERO_SANITIZER '${TALVERO_SANITIZER}'")
endif()
if(sanitizer_flags)
    target_compile_options(talvero_options INTERFACE ${sanitizer_flags})
    target_link_options(talvero_options INTERFACE ${sanitizer_flags})
endif()
