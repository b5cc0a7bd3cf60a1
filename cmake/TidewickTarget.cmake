# Shared compile settings for every target of the project.
add_library(tidewick_options INTERFACE)
target_compile_options(tidewick_options INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(tidewick_options INTERFACE
    QT_NO_KEYWORDS
    QT_NO_CAST_FROM_ASCII
    TIDEWICK_APP_ID="${TIDEWICK_APP_ID}")
# Off by default so a newer compiler's new warning never stops someone building a release; the test
# command turns it on, so no warning lands unnoticed.
if(TIDEWICK_WERROR)
    target_compile_options(tidewick_options INTERFACE -Werror)
endif()

if(TIDEWICK_SANITIZE)
    target_compile_options(tidewick_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(tidewick_options INTERFACE -fsanitize=address,undefined)
endif()
if(TIDEWICK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TIDEWICK_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Libraries get coverage instrumentation; only the fuzz executables link libFuzzer's main.
    target_compile_options(tidewick_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(tidewick_options INTERFACE -fsanitize=address,undefined)
endif()

# tidewick_library(NAME SOURCES... [DEPENDS targets...])
# One static library per source folder; DEPENDS names what it builds on.
function(tidewick_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC tidewick_options ${ARG_DEPENDS})
endfunction()
