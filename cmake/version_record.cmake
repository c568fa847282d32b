# The Windows version record of the program file. It is configured on every
# platform, so that CI compiles it with the cross tools (scripts/check-windows);
# only the Windows build links it into the program. The texts are those of
# src/common/config.h, which the check compares them with.

set(TALVERO_VERSION_COMPANY_NAME "TalveroAI")
set(TALVERO_VERSION_PRODUCT_NAME "Talvero application")
set(TALVERO_VERSION_FILE_DESCRIPTION "voice conversion application")
# The application name, not the longer internal name of config.h.
set(TALVERO_VERSION_INTERNAL_NAME "TalveroApp")
set(TALVERO_VERSION_ORIGINAL_FILENAME "TalveroApp.exe")
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "The version record needs four version numbers, not '${PROJECT_VERSION}'")
endif()
string(REPLACE "." "," TALVERO_VERSION_COMMAS "${PROJECT_VERSION}")

set(TALVERO_VERSION_RECORD "${PROJECT_BINARY_DIR}/generated/talvero.rc")
configure_file("${CMAKE_CURRENT_LIST_DIR}/../packaging/win/talvero.rc.in" "${TALVERO_VERSION_RECORD}" @ONLY)
