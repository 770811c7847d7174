# Installs the application (component Quendra) into a fresh prefix and asks GIO, as a desktop's
# opener does, which application handles quendra: links there, with a home that has chosen none:
# the installed entry, found through the mimeinfo.cache the install wrote.
# -DBUILD_TREE, -DWORK_DIR (emptied first), -DDATADIR (the install's data folder) and -DEXECUTABLE
# (the application; a build without it skips the check).
if(NOT EXISTS "${EXECUTABLE}")
  message(STATUS "the application is not built: ${EXECUTABLE}")
  return()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/home/config" "${WORK_DIR}/home/data")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_TREE}" --prefix "${WORK_DIR}/prefix"
                        --component Quendra
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${installed})")
endif()
set(applications "${WORK_DIR}/prefix/${DATADIR}/applications")
if(NOT EXISTS "${applications}/mimeinfo.cache")
  message(FATAL_ERROR "the install wrote no ${applications}/mimeinfo.cache")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_DIRS=${WORK_DIR}/prefix/${DATADIR}"
                        "XDG_DATA_HOME=${WORK_DIR}/home/data" "XDG_CONFIG_HOME=${WORK_DIR}/home/config"
                        "XDG_CONFIG_DIRS=${WORK_DIR}/home/config" "XDG_CURRENT_DESKTOP=XFCE"
                        gio mime x-scheme-handler/quendra
                RESULT_VARIABLE asked OUTPUT_VARIABLE answer ERROR_VARIABLE problem)
string(FIND "${answer}" "Default application for “x-scheme-handler/quendra”: quendra.desktop" found)
if(NOT asked EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "GIO's handler of quendra: links is not the installed entry:\n${answer}${problem}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
