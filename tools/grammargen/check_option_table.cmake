# cmake -DBUILT=<build/docs/options.md> -DCHECKED=<docs/options.md> -P check_option_table.cmake
# Fails when the checked-in option table is not the one the grammars give now.
file(READ "${BUILT}" built)
if(NOT EXISTS "${CHECKED}")
  message(FATAL_ERROR "${CHECKED} is missing: cmake --build build --target update_option_table writes it")
endif()
file(READ "${CHECKED}" checked)
if(NOT built STREQUAL checked)
  message(FATAL_ERROR "${CHECKED} is stale (the grammars or their doc lines changed): "
                      "cmake --build build --target update_option_table writes it anew")
endif()
