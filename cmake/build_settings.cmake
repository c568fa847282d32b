# Settings of the build. The development preset points every endpoint at the
# stand-in services on fixed loopback ports; a release build is configured
# with `cmake -C <settings file kept outside the repository>`, which supplies
# the real hosts, the TURN credential and the configuration documents.

set(TALVERO_COMPANY_DOMAIN "talvero.example" CACHE STRING "Company web domain (organisation domain)")
set(TALVERO_APP_ID_DARWIN "example.talvero.TalveroApp" CACHE STRING "Reverse-domain application identifier on macOS")
set(TALVERO_SERVICE_HOST "127.0.0.1:8443" CACHE STRING "Conversion service host[:port], no scheme")
set(TALVERO_ANALYTICS_HOST "127.0.0.1:8443" CACHE STRING "Analytics host[:port], no scheme")
set(TALVERO_WEB_HOST "127.0.0.1:8443" CACHE STRING "Company web host[:port] (update appcast), no scheme")
set(TALVERO_TERMS_URL "https://127.0.0.1:8443/terms" CACHE STRING "Terms and Conditions page")
set(TALVERO_PRIVACY_URL "https://127.0.0.1:8443/privacy" CACHE STRING "Privacy Policy page")
set(TALVERO_STUN_SERVERS "stun:127.0.0.1:3478" CACHE STRING "STUN servers, ';'-separated URLs")
set(TALVERO_TURN_HOST "127.0.0.1" CACHE STRING "TURN host of the conversion service")
set(TALVERO_TURN_USER "talvero" CACHE STRING "TURN user name")
set(TALVERO_TURN_CREDENTIAL "" CACHE STRING "TURN credential (never committed; the dev preset names the stand-in's)")
set(TALVERO_IDENTITY_ENDPOINT "http://127.0.0.1:9099/www.googleapis.com" CACHE STRING "Identity relying-party base URL")
set(TALVERO_SECURE_TOKEN_ENDPOINT "http://127.0.0.1:9099/securetoken.googleapis.com" CACHE STRING "Identity secure-token base URL")
set(TALVERO_ACCOUNTS_ENDPOINT "http://127.0.0.1:9099/identitytoolkit.googleapis.com" CACHE STRING "Identity v1 accounts base URL")
set(TALVERO_CA_BUNDLE "" CACHE FILEPATH "CA bundle for TLS; empty means the system's bundle")
set(TALVERO_CONFIG_DOCUMENTS "${CMAKE_SOURCE_DIR}/configs/dev" CACHE PATH
    "Folder with firebase.json and client_secret_google.json for the resources")
set(TALVERO_OUTPUT_QUEUE_BOUND_BLOCKS "4" CACHE STRING
    "Most blocks an audio output queue holds before its oldest is dropped (4 x 960 samples = 80 ms)")
if(NOT TALVERO_OUTPUT_QUEUE_BOUND_BLOCKS MATCHES "^[1-9][0-9]*$" OR TALVERO_OUTPUT_QUEUE_BOUND_BLOCKS GREATER 32)
    message(FATAL_ERROR "TALVERO_OUTPUT_QUEUE_BOUND_BLOCKS must be a whole number from 1 to 32")
endif()
option(TALVERO_INSTALLED_BUILD "Build the distributable package (media-library path, update check)" OFF)
if(WIN32)
    set(update_library_default "talvero_updates.dll")
elseif(APPLE)
    set(update_library_default "libtalvero_updates.dylib")
else()
    set(update_library_default "libtalvero_updates.so")
endif()
set(TALVERO_UPDATE_LIBRARY "${update_library_default}" CACHE STRING
    "File name of the update library, loaded from beside the program in the installed build")
option(TALVERO_TEST_CA "Generate a test CA and server certificates for the stand-in services" OFF)

if(TALVERO_TEST_CA)
    set(TALVERO_TEST_CERTS_DIR "${CMAKE_BINARY_DIR}/certs")
    if(NOT EXISTS "${TALVERO_TEST_CERTS_DIR}/ca.pem")
        execute_process(
            COMMAND "${CMAKE_SOURCE_DIR}/services/make-test-certs" "${TALVERO_TEST_CERTS_DIR}"
            RESULT_VARIABLE certs_result)
        if(NOT certs_result EQUAL 0)
            message(FATAL_ERROR "Could not generate the test certificates")
        endif()
    endif()
    if(TALVERO_CA_BUNDLE STREQUAL "")
        set(TALVERO_CA_BUNDLE "${TALVERO_TEST_CERTS_DIR}/ca.pem" CACHE FILEPATH
            "CA bundle for TLS; empty means the system's bundle" FORCE)
    endif()
endif()

foreach(document firebase.json client_secret_google.json)
    if(NOT EXISTS "${TALVERO_CONFIG_DOCUMENTS}/${document}")
        message(FATAL_ERROR "${TALVERO_CONFIG_DOCUMENTS} lacks ${document}")
    endif()
endforeach()

if(TALVERO_INSTALLED_BUILD)
    set(TALVERO_INSTALLED_BUILD_VALUE true)
else()
    set(TALVERO_INSTALLED_BUILD_VALUE false)
endif()
# A build whose own hosts are all on this computer (the development and CI
# builds, against the stand-in services) may use plain HTTP to loopback hosts;
# any other build sends HTTPS only.
set(TALVERO_PLAIN_HTTP_TO_LOOPBACK_VALUE true)
foreach(address IN ITEMS "${TALVERO_SERVICE_HOST}" "${TALVERO_ANALYTICS_HOST}" "${TALVERO_WEB_HOST}"
        "${TALVERO_IDENTITY_ENDPOINT}" "${TALVERO_SECURE_TOKEN_ENDPOINT}" "${TALVERO_ACCOUNTS_ENDPOINT}")
    if(NOT address MATCHES "^([a-z]+://)?(127\\.[0-9.]+|localhost|\\[::1\\])(:[0-9]+)?(/.*)?$")
        set(TALVERO_PLAIN_HTTP_TO_LOOPBACK_VALUE false)
    endif()
endforeach()

configure_file("${CMAKE_SOURCE_DIR}/src/common/build_settings.h.in"
               "${CMAKE_BINARY_DIR}/generated/build_settings.h" @ONLY)
