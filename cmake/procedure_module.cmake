# zor_add_procedure_module(<name> MODULE <file> GRAMMAR <description> [GRAMMAR_DEPENDS <file>...])
#   Defines one procedure from the .cpp files of the current folder:
#   - <name>_core, a static library of every source but exports.cpp (the tests link it too),
#     with the statement tables generated from <description> (builder <name>::grammarTables,
#     source <name>_tables.cpp) and the header of its named cells and flags
#     (<folder>/<name>_cells.h, namespace <name>::cells); the fragments in the folder's grammar/
#     and the GRAMMAR_DEPENDS files are dependencies of the tables;
#   - the loadable module <file>.so in <build>/modules, built from exports.cpp over the core
#     library and exporting only the entry symbols.
# Usable from any folder: include(${PROJECT_SOURCE_DIR}/cmake/procedure_module.cmake)
include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/tools/grammargen/grammar.cmake)

function(zor_add_procedure_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MODULE;GRAMMAR" "GRAMMAR_DEPENDS")
  if(NOT arg_MODULE OR NOT arg_GRAMMAR)
    message(FATAL_ERROR "zor_add_procedure_module(${name}): MODULE and GRAMMAR are required")
  endif()
  set(core ${name}_core)

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/exports\\.cpp$")
  add_library(${core} STATIC ${sources})
  set_target_properties(${core} PROPERTIES CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${core} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${core} PUBLIC zor_host zor_common zor_annotation)

  add_library(${arg_MODULE} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/exports.cpp)
  target_link_libraries(${arg_MODULE} PRIVATE ${core})
  # The core library brings zor_host; take it whole so that every exported entry point is kept.
  set_target_properties(${arg_MODULE} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    LINK_LIBRARY_OVERRIDE_zor_host WHOLE_ARCHIVE
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/modules)
  target_link_options(${arg_MODULE} PRIVATE -Wl,--no-undefined)

  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  zor_add_grammar(${core} ${arg_GRAMMAR} ${name}_tables ${name}::grammarTables
                  NAMES ${folder}/${name}_cells.h ${name}::cells)
  file(GLOB fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/grammar/*.grammar)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_tables.cpp APPEND
                     DEPENDS ${fragments} ${arg_GRAMMAR_DEPENDS})
endfunction()
