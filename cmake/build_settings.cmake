# Settings of the build. The development preset points every endpoint at the
# stand-in services on loopback; a release build is configured with
# `cmake -C <settings file kept outside the repository>`, which supplies the
# real hosts, the TURN credential and the configuration documents.

# The stand-ins' ports come from services/ports.json, which the services read
# too: without a port base they are the fixed ones that the tests use; with
# one, each is the base plus its offset. "checkout" derives the base from the
# source folder's path, so that the development stacks of two checkouts
# differ (bases from 20000 to 29990, away from the fixed ports and the
# ephemeral range).
set(TALVERO_PORT_BASE "" CACHE STRING
    "Port base of the stand-in services: empty for their fixed ports, a port, or \"checkout\"")
if(TALVERO_PORT_BASE STREQUAL "checkout")
    string(MD5 checkout_hash "${CMAKE_SOURCE_DIR}")
    string(SUBSTRING "${checkout_hash}" 0 6 checkout_hash)
    math(EXPR stand_in_port_base "20000 + (0x${checkout_hash} % 1000) * 10")
elseif(TALVERO_PORT_BASE MATCHES "^[1-9][0-9]*$" AND TALVERO_PORT_BASE LESS_EQUAL 65526)
    set(stand_in_port_base "${TALVERO_PORT_BASE}")
elseif(NOT TALVERO_PORT_BASE STREQUAL "")
    message(FATAL_ERROR "TALVERO_PORT_BASE must be empty, a port up to 65526 or \"checkout\"")
endif()
# The base that scripts/run hands to the services it starts.
set(TALVERO_STAND_IN_PORT_BASE "${stand_in_port_base}" CACHE INTERNAL "")
file(READ "${CMAKE_SOURCE_DIR}/services/ports.json" stand_in_ports)
# Sets `out` to the stand-in's loopback address, `out`_fixed to its fixed one.
function(stand_in_address name out)
    string(JSON port GET "${stand_in_ports}" ${name} fixed)
    set(${out}_fixed "127.0.0.1:${port}" PARENT_SCOPE)
    if(DEFINED stand_in_port_base)
        string(JSON offset GET "${stand_in_ports}" ${name} offset)
        math(EXPR port "${stand_in_port_base} + ${offset}")
    endif()
    set(${out} "127.0.0.1:${port}" PARENT_SCOPE)
endfunction()
foreach(name conversion turn identity oauth database)
    stand_in_address(${name} ${name})
endforeach()
# An endpoint that points at a stand-in moves with the port base, also in a
# build folder configured before; one set by hand (a release's settings file)
# stays as it is.
function(stand_in_setting variable value fixed_value description)
    if(DEFINED ${variable}_DEFAULT)
        set(previous "${${variable}_DEFAULT}")
    else()
        set(previous "${fixed_value}")
    endif()
    if(NOT DEFINED CACHE{${variable}} OR "${${variable}}" STREQUAL "${previous}")
        set(${variable} "${value}" CACHE STRING "${description}" FORCE)
    endif()
    set(${variable}_DEFAULT "${value}" CACHE INTERNAL "")
endfunction()

set(TALVERO_COMPANY_DOMAIN "talvero.example" CACHE STRING "Company web domain (organisation domain)")
set(TALVERO_APP_ID_DARWIN "example.talvero.TalveroApp" CACHE STRING "Reverse-domain application identifier on macOS")
stand_in_setting(TALVERO_SERVICE_HOST "${conversion}" "${conversion_fixed}"
    "Conversion service host[:port], no scheme")
stand_in_setting(TALVERO_ANALYTICS_HOST "${conversion}" "${conversion_fixed}" "Analytics host[:port], no scheme")
stand_in_setting(TALVERO_WEB_HOST "${conversion}" "${conversion_fixed}"
    "Company web host[:port] (update appcast), no scheme")
stand_in_setting(TALVERO_TERMS_URL "https://${conversion}/terms" "https://${conversion_fixed}/terms"
    "Terms and Conditions page")
stand_in_setting(TALVERO_PRIVACY_URL "https://${conversion}/privacy" "https://${conversion_fixed}/privacy"
    "Privacy Policy page")
stand_in_setting(TALVERO_STUN_SERVERS "stun:${turn}" "stun:${turn_fixed}" "STUN servers, ';'-separated URLs")
stand_in_setting(TALVERO_TURN_HOST "${turn}" "127.0.0.1" "TURN host[:port] of the conversion service")
set(TALVERO_TURN_USER "talvero" CACHE STRING "TURN user name")
set(TALVERO_TURN_CREDENTIAL "" CACHE STRING "TURN credential (never committed; the dev preset names the stand-in's)")
stand_in_setting(TALVERO_IDENTITY_ENDPOINT "http://${identity}/www.googleapis.com"
    "http://${identity_fixed}/www.googleapis.com" "Identity relying-party base URL")
stand_in_setting(TALVERO_SECURE_TOKEN_ENDPOINT "http://${identity}/securetoken.googleapis.com"
    "http://${identity_fixed}/securetoken.googleapis.com" "Identity secure-token base URL")
stand_in_setting(TALVERO_ACCOUNTS_ENDPOINT "http://${identity}/identitytoolkit.googleapis.com"
    "http://${identity_fixed}/identitytoolkit.googleapis.com" "Identity v1 accounts base URL")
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

# With a port base, the resources carry copies of the development documents
# whose stand-in addresses are moved to the base's ports.
set(talvero_config_documents "${TALVERO_CONFIG_DOCUMENTS}")
if(DEFINED stand_in_port_base AND TALVERO_CONFIG_DOCUMENTS STREQUAL "${CMAKE_SOURCE_DIR}/configs/dev")
    set(talvero_config_documents "${CMAKE_BINARY_DIR}/generated/configs")
    file(READ "${TALVERO_CONFIG_DOCUMENTS}/firebase.json" firebase_document)
    string(JSON firebase_document SET "${firebase_document}" databaseURL "\"http://${database}\"")
    file(CONFIGURE OUTPUT "${talvero_config_documents}/firebase.json" CONTENT "${firebase_document}\n" @ONLY)
    file(READ "${TALVERO_CONFIG_DOCUMENTS}/client_secret_google.json" client_document)
    foreach(uri auth_uri:authorize token_uri:token auth_provider_x509_cert_url:jwks)
        string(REPLACE ":" ";" uri "${uri}")
        list(GET uri 0 key)
        list(GET uri 1 route)
        string(JSON client_document SET "${client_document}" installed ${key} "\"http://${oauth}/${route}\"")
    endforeach()
    file(CONFIGURE OUTPUT "${talvero_config_documents}/client_secret_google.json"
         CONTENT "${client_document}\n" @ONLY)
endif()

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
