set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

option(ORVANE_WERROR "Treat warnings as errors" OFF)
option(ORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ORVANE_FUZZ "Build the libFuzzer targets (clang only; implies the sanitizers)" OFF)
if(ORVANE_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ORVANE_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
endif()

# One target carries the settings every target of the project shares.
add_library(orvane_settings INTERFACE)
target_compile_features(orvane_settings INTERFACE cxx_std_20)
target_compile_definitions(orvane_settings INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)
if(MSVC)
  target_compile_options(orvane_settings INTERFACE /W4 /permissive- /utf-8 $<$<BOOL:${ORVANE_WERROR}>:/WX>)
else()
  target_compile_options(orvane_settings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast
                         $<$<BOOL:${ORVANE_WERROR}>:-Werror>)
  if(ORVANE_SANITIZE OR ORVANE_FUZZ)
    target_compile_options(orvane_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(orvane_settings INTERFACE -fsanitize=address,undefined)
  endif()
  if(ORVANE_FUZZ)
    # Coverage for libFuzzer in everything the fuzz targets link; only they link its main.
    target_compile_options(orvane_settings INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endif()

if(MINGW)
  # Programs end through platform/process_end_win.cpp.
  add_subdirectory(${CMAKE_SOURCE_DIR}/platform ${CMAKE_BINARY_DIR}/platform)
  target_link_options(orvane_settings INTERFACE -Wl,--wrap=exit)
  target_link_libraries(orvane_settings INTERFACE orvane_process_end)
endif()

set(CMAKE_AUTOMOC ON)
