# zor_add_grammar(<target> <description> <output_prefix> <symbol>)
#   Runs grammargen on <description> at build time, writing <output_prefix>.cpp in the current
#   binary folder, and adds that source to <target> (which must see the interface headers, as
#   every module library does). <symbol> is the builder's qualified name (e.g.
#   qvplot::grammarTables); the source defines
#     const zor::GrammarDescriptor& <symbol>Header();   the header record, pointers zero
#     zor::GrammarDescriptor* <symbol>(void* block);    fills block (336 bytes) and returns it
#   Every *.grammar file beside the description (the fragments it includes) is a dependency.
# Usable from any folder: include(${PROJECT_SOURCE_DIR}/tools/grammargen/grammar.cmake)
include_guard(GLOBAL)

function(zor_add_grammar target description output_prefix symbol)
  get_filename_component(desc ${description} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(desc_dir ${desc} DIRECTORY)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${output_prefix}.cpp)
  file(GLOB grammar_parts ${desc_dir}/*.grammar)
  add_custom_command(
    OUTPUT ${out}
    COMMAND grammargen ${desc} ${out} ${symbol}
    DEPENDS grammargen ${desc} ${grammar_parts}
    COMMENT "Generating grammar tables ${output_prefix}.cpp"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
