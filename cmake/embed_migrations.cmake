# Writes the migrations of DIR (NNN_name.sql) into OUTPUT as the C++ table behind
# brenvika::db::builtin_migrations(). Fails on a name out of form, a gap or a repeated number,
# and on transaction control in a file: the runner gives each migration its own transaction.
file(GLOB files RELATIVE ${DIR} ${DIR}/*.sql)
list(SORT files)
set(arrays "")
set(rows "")
set(expected 1)
foreach(file ${files})
  if(NOT file MATCHES "^([0-9][0-9][0-9])_([a-z0-9_]+)\\.sql$")
    message(FATAL_ERROR "${DIR}/${file}: migrations are named NNN_name.sql (lower case)")
  endif()
  math(EXPR number "1${CMAKE_MATCH_1} - 1000")
  if(NOT number EQUAL expected)
    message(FATAL_ERROR "${DIR}/${file}: expected migration number ${expected}")
  endif()
  math(EXPR expected "${expected} + 1")
  file(READ ${DIR}/${file} text)
  string(TOUPPER "${text}" upper)
  if(upper MATCHES "(^|\n)[ \t]*(BEGIN|COMMIT|ROLLBACK|START[ \t]+TRANSACTION)[ \t]*;")
    message(FATAL_ERROR "${DIR}/${file}: no transaction control in a migration")
  endif()
  file(READ ${DIR}/${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" hex "${hex}")
  string(REGEX REPLACE "\\.sql$" "" name "${file}")
  string(APPEND arrays "constexpr char k${name}[] = \"${hex}\";\n")
  string(APPEND rows "    {${number}, \"${name}\", {k${name}, sizeof k${name} - 1}},\n")
endforeach()
if(expected EQUAL 1)
  message(FATAL_ERROR "${DIR}: no migrations")
endif()

set(content "// Generated from ${DIR} by cmake/embed_migrations.cmake.
#include \"db/migrations.hpp\"

namespace brenvika::db {
namespace {
${arrays}
constexpr Migration kMigrations[] = {
${rows}};
}  // namespace

std::span<const Migration> builtin_migrations() { return kMigrations; }

}  // namespace brenvika::db
")
# Rewritten only when it changes, so that a configure run does not rebuild its users.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
