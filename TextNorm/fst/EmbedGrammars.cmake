# cmake -DFOLDER=<members> -DNAMES=a.fst;b.fst -DOUTPUT=<source> -P EmbedGrammars.cmake
# Writes the C++ source that links the grammar members into the library with the assembler's
# .incbin and lists them for embeddedMembers(). Each member's SHA-256 stands in the source, so a
# compiler cache never serves an object made from other members: .incbin reads the files past
# the preprocessor, where ccache does not look.
cmake_minimum_required(VERSION 3.25)
set(assembly "")
set(table "")
set(index 0)
foreach(name ${NAMES})
  set(file "${FOLDER}/${name}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "No grammar member ${file}")
  endif()
  file(SHA256 "${file}" digest)
  set(symbol "textnorm_grammar_${index}")
  string(APPEND assembly
    "// ${name} ${digest}\n"
    "asm(\".section .rodata\\n.balign 16\\n.globl ${symbol}\\n.hidden ${symbol}\\n${symbol}:\\n\"\n"
    "    \".incbin \\\"${file}\\\"\\n.globl ${symbol}_end\\n.hidden ${symbol}_end\\n${symbol}_end:\\n.previous\\n\");\n"
    "extern \"C\" const unsigned char ${symbol}[];\n"
    "extern \"C\" const unsigned char ${symbol}_end[];\n")
  string(APPEND table "        {\"${name}\", {${symbol}, ${symbol}_end}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "// Written by TextNorm/fst/EmbedGrammars.cmake.
#include \"TextNorm/fst/EmbeddedGrammars.hpp\"

#include <array>

${assembly}
namespace textnorm::fst {

std::span<const EmbeddedMember> embeddedMembers() {
    static const std::array<EmbeddedMember, ${index}> members = {{
${table}    }};
    return members;
}

}  // namespace textnorm::fst
" @ONLY)
