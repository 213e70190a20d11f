# zor_add_grammar(<target> <description> <output_prefix> <symbol> [NAMES <header> <namespace>])
#   Runs grammargen on <description> at build time, writing <output_prefix>.cpp in the current
#   binary folder, and adds that source to <target> (which must see the interface headers, as
#   every module library does). <symbol> is the builder's qualified name (e.g.
#   qvplot::grammarTables); the source defines
#     const zor::GrammarDescriptor& <symbol>Header();   the header record, pointers zero
#     zor::GrammarDescriptor* <symbol>(void* block);    fills block (336 bytes) and returns it
#   With NAMES, also writes the header of named cells and flags as <header> (a path such as
#   plot/qvplot_cells.h) under the project's binary folder, in namespace <namespace>, and adds
#   that folder to <target>'s public include path: users include "<header>".
#   Every *.grammar file beside the description (the fragments it includes) is a dependency.
# Usable from any folder: include(${PROJECT_SOURCE_DIR}/tools/grammargen/grammar.cmake)
include_guard(GLOBAL)

function(zor_add_grammar target description output_prefix symbol)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "NAMES")
  get_filename_component(desc ${description} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(desc_dir ${desc} DIRECTORY)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${output_prefix}.cpp)
  set(outputs ${out})
  set(names_args)
  if(arg_NAMES)
    list(GET arg_NAMES 0 header)
    list(GET arg_NAMES 1 namespace)
    set(header_path ${PROJECT_BINARY_DIR}/${header})
    list(APPEND outputs ${header_path})
    set(names_args ${header_path} ${namespace})
  endif()
  file(GLOB grammar_parts ${desc_dir}/*.grammar)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND grammargen ${desc} ${out} ${symbol} ${names_args}
    DEPENDS grammargen ${desc} ${grammar_parts}
    COMMENT "Generating grammar tables ${output_prefix}.cpp"
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  if(arg_NAMES)
    target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR})
  endif()
endfunction()
