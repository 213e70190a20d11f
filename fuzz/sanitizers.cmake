# Sanitizer flags for the checking builds, on every target of the tree. UndefinedBehaviorSanitizer
# stops at its first finding. The modules link with --no-undefined and are loaded with dlopen, so
# the sanitizer runtime is the shared one (gcc's default; clang needs -shared-libsan), found through
# an rpath to the compiler's runtime folder.
set(zor_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_compile_options(${zor_sanitize_flags})
add_link_options(${zor_sanitize_flags})
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_link_options(-shared-libsan)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir
                  OUTPUT_VARIABLE zor_sanitizer_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE zor_sanitizer_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(zor_sanitizer_runtime "${zor_sanitizer_runtime}" DIRECTORY)
endif()
if(IS_DIRECTORY "${zor_sanitizer_runtime}")
  add_link_options(-Wl,-rpath,${zor_sanitizer_runtime})
endif()
if(ZOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZOR_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  # Coverage for libFuzzer everywhere; only the fuzz targets link its driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
