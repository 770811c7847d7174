# Runs CheckLayers.cmake on small trees laid out here, each with a table of three folders and one
# folder beside the middle one (or a table of its own), and fails unless every tree gives the
# expected verdict and names what is wrong.
#
#   cmake -DCHECKER=<CheckLayers.cmake> -DWORK=<scratch folder> -P CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.25)

set(table "# bottom first\nLow      the low layer\nMiddle   the middle layer\n+ Beside beside the middle layer\nHigh     the high layer\n")

# Each case: a name, "pass" or the pattern the findings must match, then file=text pairs
# (the text's "|" stands for a line break); a Layers.txt pair replaces the table.
set(cases
  "downward and own-folder includes pass|pass|Low/A.hpp=// low|Middle/B.hpp=#include \"Sources/Quendra/Low/A.hpp\"|High/C.cpp=#include \"Sources/Quendra/High/D.hpp\"|#include \"Sources/Quendra/Middle/B.hpp\"|High/D.hpp=#include <vector>|main.cpp=#include \"Sources/Quendra/High/C.hpp\""
  "an upward include fails|Low/A[.]cpp includes Sources/Quendra/High/B[.]hpp: up from Low [(]the low layer, folder 1 of the table[)] to High|Low/A.cpp=#include \"Sources/Quendra/High/B.hpp\"|High/B.hpp=// high"
  "a folder may not include the one on the next line up|Low/A[.]hpp includes Sources/Quendra/Middle/B[.]hpp: up from Low|Low/A.hpp=#include \"Sources/Quendra/Middle/B.hpp\"|Middle/B.hpp=// middle"
  "a test file follows the rule|Middle/B_test[.]cpp includes Sources/Quendra/High/C[.]hpp|Middle/B_test.cpp=#include \"Sources/Quendra/High/C.hpp\"|High/C.hpp=// high"
  "the include's spelling does not matter|Low/A[.]cpp includes Sources/Quendra/High/B[.]hpp|Low/A.cpp=  #  include <Sources/Quendra/High/B.hpp>|High/B.hpp=// high"
  "a folder without a line fails|Extra/E[.]cpp: its folder Extra has no line|Extra/E.cpp=#include \"Sources/Quendra/Low/A.hpp\"|Low/A.hpp=// low"
  "an include of a folder without a line fails|Low/A[.]cpp includes Sources/Quendra/Gone/G[.]hpp: folder Gone has no line|Low/A.cpp=#include \"Sources/Quendra/Gone/G.hpp\""
  "a folder may not include a file of the top|High/C[.]cpp includes Sources/Quendra/Top[.]hpp: up from High.* to the top|High/C.cpp=#include \"Sources/Quendra/Top.hpp\"|Top.hpp=// top"
  "an include that climbs out of its folder fails|Low/A[.]cpp: an include climbs out of its folder|Low/A.cpp=#include \"../High/B.hpp\"|High/B.hpp=// high"
  "a subfolder listed apart from its parent fails|Layers[.]txt: +Low/Up is a subfolder|Layers.txt=Low  the low layer|Low/Up  above its parent|Low/Up/A.cpp=// up"
  "a subfolder belongs to its parent|Low/Deep/A[.]cpp includes Sources/Quendra/High/B[.]hpp: up from Low |Low/Deep/A.cpp=#include \"Sources/Quendra/High/B.hpp\"|High/B.hpp=// high"
  "folders side by side include none of each other|Beside/X[.]cpp includes Sources/Quendra/Middle/B[.]hpp: sideways from Beside [(]beside the middle layer, folder 3 of the table[)] to Middle.*Middle/B[.]hpp includes Sources/Quendra/Beside/Y[.]hpp: sideways from Middle|Beside/X.cpp=#include \"Sources/Quendra/Middle/B.hpp\"|Middle/B.hpp=#include \"Sources/Quendra/Beside/Y.hpp\"|Beside/Y.hpp=// beside"
  "a folder beside another stands above the lines below both and under the lines above|pass|Beside/X.cpp=#include \"Sources/Quendra/Low/A.hpp\"|High/C.cpp=#include \"Sources/Quendra/Beside/X.hpp\"|Low/A.hpp=// low"
  "the files directly in the root are the floor where the table lists them as .|pass|Layers.txt=.  the floor|Low  an engine|+ Beside  another engine|Low/A.cpp=#include \"Sources/Quendra/Floor.hpp\"|#include \"Sources/Quendra/testdata/Fixture.hpp\"|Floor.hpp=#include \"Sources/Quendra/testdata/Fixture.hpp\"|testdata/Fixture.hpp=// fixture"
  "the floor includes none of the folders above it|Floor[.]hpp includes Sources/Quendra/Low/A[.]hpp: up from the files directly in Sources/Quendra [(]the floor, folder 1 of the table[)] to Low.*testdata/F[.]hpp includes Sources/Quendra/Beside/B[.]hpp: up from the files directly|Layers.txt=.  the floor|Low  an engine|+ Beside  another engine|Floor.hpp=#include \"Sources/Quendra/Low/A.hpp\"|testdata/F.hpp=#include \"Sources/Quendra/Beside/B.hpp\"|Low/A.hpp=// low|Beside/B.hpp=// beside"
  "a member defined above the folder that declares its class fails|High/B[.]cpp defines A::f, which Sources/Quendra/Low/A[.]hpp declares in Low [(]the low layer, folder 1 of the table[)]: a folder declares only what it defines|Low/A.hpp=// class A with f|High/B.cpp=#include \"Sources/Quendra/Low/A.hpp\"|void A::f() {}"
  "a folder defines its own classes' members and calls those below|pass|Low/A.hpp=// class A with size|High/D.hpp=// class D|High/D.cpp=#include \"Sources/Quendra/High/D.hpp\"|#include \"Sources/Quendra/Low/A.hpp\"|int D::count() { return A::size() }|A::Nested D::make(int size) { return A::Nested(size) }"
  "every finding is reported|Low/A[.]cpp includes Sources/Quendra/High/B[.]hpp.*Middle/C[.]cpp includes Sources/Quendra/High/B[.]hpp.*2 include[(]s[)] break|Low/A.cpp=#include \"Sources/Quendra/High/B.hpp\"|Middle/C.cpp=#include \"Sources/Quendra/High/B.hpp\"|High/B.hpp=// high"
)

set(failed "")
set(index 0)
foreach(case IN LISTS cases)
  math(EXPR index "${index} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(POP_FRONT fields name want)
  set(tree "${WORK}/case-${index}")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  file(WRITE "${tree}/Layers.txt" "${table}")
  set(current "")
  foreach(field IN LISTS fields)
    if(field MATCHES "^([A-Za-z_/]+[.](cpp|hpp|txt))=(.*)$")
      set(current "${tree}/${CMAKE_MATCH_1}")
      file(WRITE "${current}" "${CMAKE_MATCH_3}\n")
    else()
      file(APPEND "${current}" "${field}\n")
    endif()
  endforeach()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -DTABLE=${tree}/Layers.txt
                          -DPREFIX=Sources/Quendra -P "${CHECKER}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\n" " " said "${out}${err}")
  if(want STREQUAL "pass")
    if(NOT result EQUAL 0 OR NOT said MATCHES "none upward")
      list(APPEND failed "${name}: expected a pass, got status ${result}: ${said}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failed "${name}: expected a failure, got a pass: ${said}")
  elseif(NOT said MATCHES "${want}")
    list(APPEND failed "${name}: the findings do not match \"${want}\": ${said}")
  endif()
endforeach()

if(failed)
  foreach(line IN LISTS failed)
    message(NOTICE "${line}")
  endforeach()
  message(FATAL_ERROR "the layer check gave wrong verdicts")
endif()
message(STATUS "the layer check gave the right verdict on ${index} trees")
