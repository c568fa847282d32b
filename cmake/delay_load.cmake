# Delay-loading of DLLs on Windows. A delay-loaded DLL is looked for at the
# first call into it instead of when the program starts, so that a search path
# that the program sets up itself (the media-library folder that main puts on
# "PATH") is in force by then.
#
# talvero_delay_load(<target> DLLS <name.dll>...)
#   Whatever links <target> (an imported target whose INTERFACE_LINK_LIBRARIES
#   are import libraries, as pkg-config gives them) delay-loads the named DLLs.
#   MSVC: /DELAYLOAD for each name, with the linker's delay-load helper.
#   MinGW: GNU ld has no such switch, so each import library of a named DLL is
#   replaced by a delay-import library made with dlltool from the functions
#   that the import library lists (the helper is part of the MinGW runtime).
#   Data cannot be delay-loaded: a program that imports data from such a DLL
#   fails to link instead of loading the DLL at start-up unnoticed. A named DLL
#   that no import library of <target> belongs to stops the configuration.

function(talvero_delay_load target)
    cmake_parse_arguments(arg "" "" "DLLS" ${ARGN})
    if(NOT arg_DLLS)
        message(FATAL_ERROR "talvero_delay_load(${target}) names no DLL")
    endif()

    if(MSVC)
        list(TRANSFORM arg_DLLS PREPEND "/DELAYLOAD:" OUTPUT_VARIABLE switches)
        set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_OPTIONS ${switches})
        set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES delayimp)
        return()
    endif()
    if(NOT MINGW)
        message(FATAL_ERROR "Delay-loading needs MSVC or MinGW")
    endif()

    if(CMAKE_DLLTOOL)
        set(dlltool "${CMAKE_DLLTOOL}")
    else()
        find_program(TALVERO_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
        set(dlltool "${TALVERO_DLLTOOL}")
    endif()
    if(CMAKE_NM)
        set(nm "${CMAKE_NM}")
    else()
        find_program(TALVERO_NM NAMES x86_64-w64-mingw32-nm nm REQUIRED)
        set(nm "${TALVERO_NM}")
    endif()
    list(TRANSFORM arg_DLLS TOLOWER OUTPUT_VARIABLE wanted)

    get_target_property(libraries ${target} INTERFACE_LINK_LIBRARIES)
    set(delayed_libraries)
    set(found_dlls)
    set(output_folder "${CMAKE_BINARY_DIR}/delay-load")
    file(MAKE_DIRECTORY "${output_folder}")
    foreach(library IN LISTS libraries)
        set(dll "")
        if(EXISTS "${library}")
            execute_process(COMMAND "${dlltool}" --identify "${library}"
                            OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE
                            RESULT_VARIABLE identified ERROR_QUIET)
            if(NOT identified EQUAL 0)
                set(dll "") # a static library: linked as it is
            endif()
        endif()
        string(TOLOWER "${dll}" dll_lower)
        if(dll STREQUAL "" OR NOT dll_lower IN_LIST wanted)
            list(APPEND delayed_libraries "${library}")
            continue()
        endif()

        # Each function of the import library has a code thunk ("T"); data
        # has only its import slot and stays out of the delay-import library.
        execute_process(COMMAND "${nm}" --defined-only --extern-only "${library}"
                        OUTPUT_VARIABLE symbols RESULT_VARIABLE listed)
        if(NOT listed EQUAL 0)
            message(FATAL_ERROR "Cannot list the symbols of ${library}")
        endif()
        string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" thunks "${symbols}")
        if(NOT thunks)
            message(FATAL_ERROR "${library} lists no function of ${dll}")
        endif()
        list(TRANSFORM thunks REPLACE "^[0-9a-fA-F]+ T " "    ")
        list(JOIN thunks "\n" exports)
        get_filename_component(stem "${dll}" NAME_WLE)
        set(definition "${output_folder}/${stem}.def")
        set(delay_library "${output_folder}/lib${stem}.delay.a")
        file(WRITE "${definition}" "LIBRARY ${dll}\nEXPORTS\n${exports}\n")
        execute_process(COMMAND "${dlltool}" --input-def "${definition}" --dllname "${dll}"
                                --output-delaylib "${delay_library}"
                        RESULT_VARIABLE made)
        if(NOT made EQUAL 0)
            message(FATAL_ERROR "dlltool could not make the delay-import library of ${dll}")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${library}")
        list(APPEND delayed_libraries "${delay_library}")
        list(APPEND found_dlls "${dll_lower}")
    endforeach()

    foreach(dll IN LISTS arg_DLLS)
        string(TOLOWER "${dll}" dll_lower)
        if(NOT dll_lower IN_LIST found_dlls)
            message(FATAL_ERROR "${target} links no import library of ${dll}")
        endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES "${delayed_libraries}")
endfunction()
