# The layer check of one library's folder (its Layers.txt, read by CheckLayers.cmake) as CTest
# <name>, and <name>CheckCatchesWrongIncludes showing that check failing on a scratch copy where
# each "<file>=<included path>" given after root adds an include that breaks the table.
function(quendra_layer_checks name root)
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DTABLE=${root}/Layers.txt
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  file(RELATIVE_PATH prefix ${PROJECT_SOURCE_DIR} ${root})
  string(JOIN "|" cases ${ARGN})
  add_test(NAME ${name}CheckCatchesWrongIncludes
           COMMAND ${CMAKE_COMMAND} -DCHECKER=${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
                   -DROOT=${root} -DTABLE=${root}/Layers.txt -DPREFIX=${prefix}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layer-check-copy-${name}
                   -DCASES=${cases} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayersCopyTest.cmake)
endfunction()
