# Writes a C++ source that holds a file's bytes, so a built-in document is compiled in and never
# read at run time. Run as a build step:
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DNAMESPACE=<ns> -DFUNCTION=<name> -P EmbedText.cmake
# The source defines `std::string_view <ns>::<name>()` giving the bytes exactly.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('[^']*',){32})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Written by cmake/EmbedText.cmake from ${INPUT}; do not edit.\n"
"#include <string_view>\n\n"
"namespace ${NAMESPACE} {\n"
"namespace {\n"
"const char kBytes[] = {\n    ${bytes}'\\0'};\n"
"}  // namespace\n\n"
"std::string_view ${FUNCTION}() { return std::string_view(kBytes, ${byte_count}); }\n\n"
"}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

