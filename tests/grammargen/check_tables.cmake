# cmake -DSOURCE=<generated tables .cpp> -DNAME=<grammar> -DDIGESTS=<tables.sha256> -P check_tables.cmake
# Compares the SHA-256 of a generated table source, comments removed (they name description
# files and lines, which may move), with the digest recorded for NAME in DIGESTS. A change to a
# grammar description that changes the tables fails here until the digest is updated on purpose.
file(READ ${SOURCE} text)
string(REGEX REPLACE "//[^\n]*" "" text "${text}")
string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
string(SHA256 digest "${text}")
file(STRINGS ${DIGESTS} lines REGEX "^${NAME} ")
if(NOT lines)
  message(FATAL_ERROR "no digest recorded for ${NAME} in ${DIGESTS}; the tables' digest is ${digest}")
endif()
list(GET lines 0 line)
string(REGEX REPLACE "^${NAME} +" "" expected "${line}")
if(NOT expected STREQUAL digest)
  message(FATAL_ERROR "the parse tables of ${NAME} changed: digest ${digest}, recorded ${expected} (${SOURCE})")
endif()
message(STATUS "${NAME} tables unchanged")
