# cmake -DBUILD_TREE=... -DCONSUMER_SOURCE=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=...
#       -DC_COMPILER=... -DLIBDIR=... -DSOVERSION=... -DDESKTOP_FOLDERS=a;b -DTESTHUB=... -DNM=... -DREADELF=...
#       -DPKG_CONFIG=... -P RunConsumerCheck.cmake
# Installs the build tree into a private prefix and checks the package as another program meets
# it: the installed files and their names, the libraries' SONAMEs and exported symbols, that the
# installed headers need nothing but the C++ standard library and compile with pkg-config's
# flags, and a consumer built at the compiler's default standard through find_package and linked
# again through pkg-config, each of which must transcribe the test hub's recording and link
# nothing of the desktop; and the text-normalization
# library beside them, its C interface alone exported and used from C.
cmake_minimum_required(VERSION 3.25)

function(run_step description)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${description} failed (${status}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

# Fails with the lines as given; indented, CMake leaves them unwrapped.
function(fail_with_lines description lines)
  list(JOIN lines "\n  " text)
  message(FATAL_ERROR "${description}:\n  ${text}")
endfunction()

function(fail_if_matching description text pattern)
  string(REGEX MATCHALL "[^\n]*(${pattern})[^\n]*" found "${text}")
  if(found)
    fail_with_lines("${description}" "${found}")
  endif()
endfunction()

# The header files a compilation read (its -MD dependency file), real paths, one list.
function(read_dependencies file result)
  file(READ "${file}" text)
  string(REPLACE "\\\n" " " text "${text}")
  string(REGEX REPLACE "^[^:]*:" "" text "${text}")
  separate_arguments(paths UNIX_COMMAND "${text}")
  set(real_paths)
  foreach(path ${paths})
    file(REAL_PATH "${path}" real BASE_DIRECTORY "${WORK_DIR}")
    list(APPEND real_paths "${real}")
  endforeach()
  set(${result} "${real_paths}" PARENT_SCOPE)
endfunction()

# Library files of the desktop: ours, Qt's, X11's clients, Wayland's, AT-SPI's, PulseAudio's, GTK's.
set(desktop_libraries "libquendra-desktop|libQt|libX[0-9A-Za-z]|libxcb|libwayland|libatspi|libpulse|libgtk")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(libdir "${prefix}/${LIBDIR}")
set(includedir "${prefix}/include/velomir")
run_step("Installing the speech package" ${CMAKE_COMMAND} --install "${BUILD_TREE}" --prefix "${prefix}"
         --component Velomir)

# Names that cannot collide with other packages under a shared prefix, and no desktop part.
foreach(unwanted include/Platform include/Velomir ${LIBDIR}/libPlatform.so ${LIBDIR}/libVelomir.so
        ${LIBDIR}/libquendra-desktop.so include/velomir/Platform/PlatformDesktop.hpp)
  if(EXISTS "${prefix}/${unwanted}")
    message(FATAL_ERROR "Installed, but should not be: ${unwanted}")
  endif()
endforeach()
foreach(folder ${DESKTOP_FOLDERS})
  if(EXISTS "${includedir}/${folder}")
    message(FATAL_ERROR "The desktop folder ${folder} was installed")
  endif()
endforeach()
# The package's data, where the library looks for it (share/velomir above its folder).
foreach(data luxtts_en_us_lexicon.tsv.zz luxtts_en_us_g2p_aux.json)
  if(NOT EXISTS "${prefix}/share/velomir/${data}")
    message(FATAL_ERROR "The package's data file ${data} was not installed in share/velomir")
  endif()
endforeach()
foreach(name velomir velomir-platform)
  set(library "${libdir}/lib${name}.so")
  if(NOT EXISTS "${library}")
    message(FATAL_ERROR "lib${name}.so was not installed in ${libdir}")
  endif()
  run_step("Reading the dynamic section of lib${name}.so" ${READELF} -d "${library}")
  if(NOT step_output MATCHES "\\(SONAME\\)[^\n]*\\[lib${name}\\.so\\.${SOVERSION}\\]")
    message(FATAL_ERROR "lib${name}.so has no SONAME lib${name}.so.${SOVERSION}:\n${step_output}")
  endif()
  fail_if_matching("lib${name}.so needs a desktop library" "${step_output}"
                   "\\(NEEDED\\).*(${desktop_libraries})")
  run_step("Listing the symbols of lib${name}.so" ${NM} -DC --defined-only "${library}")
  fail_if_matching("lib${name}.so exports symbols of the libraries it uses inside" "${step_output}"
                   "nlohmann::|Eigen::|google::protobuf::|CoreML::Specification::")
endforeach()

# The text-normalization library: its own SONAME, nothing exported but its C interface, and a C
# program built against the installed header alone.
set(textnorm "${libdir}/libvelomir-textnorm.so")
run_step("Reading the dynamic section of libvelomir-textnorm.so" ${READELF} -d "${textnorm}")
if(NOT step_output MATCHES "\\(SONAME\\)[^\n]*\\[libvelomir-textnorm\\.so\\.0\\]")
  message(FATAL_ERROR "libvelomir-textnorm.so has no SONAME libvelomir-textnorm.so.0:\n${step_output}")
endif()
run_step("Listing the symbols of libvelomir-textnorm.so" ${NM} -D --defined-only "${textnorm}")
string(REGEX MATCHALL "[^\n]+" symbol_lines "${step_output}")
set(foreign_symbols)
foreach(line ${symbol_lines})
  if(NOT line MATCHES " nemo_[a-z_]+$")
    list(APPEND foreign_symbols "${line}")
  endif()
endforeach()
if(foreign_symbols)
  fail_with_lines("libvelomir-textnorm.so exports more than its C interface" "${foreign_symbols}")
endif()
set(textnorm_consumer "${WORK_DIR}/textnorm-consumer")
run_step("Building the text-normalization consumer" ${C_COMPILER} -std=c99 -Wall -Werror "-I${includedir}"
         "${CONSUMER_SOURCE}/textnorm_consumer.c" -o "${textnorm_consumer}" "-L${libdir}" -lvelomir-textnorm
         "-Wl,-rpath,${libdir}")
run_step("Running the text-normalization consumer" "${textnorm_consumer}")
if(NOT step_output STREQUAL "0.3.0 abc\n")
  message(FATAL_ERROR "The text-normalization consumer printed: ${step_output}")
endif()

# pkg-config finds only this package: nothing else it could lean on is reachable.
set(pkg_config_env ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_PATH "PKG_CONFIG_LIBDIR=${libdir}/pkgconfig")
run_step("Asking pkg-config for the compile flags" ${pkg_config_env} ${PKG_CONFIG} --cflags velomir)
separate_arguments(package_cflags UNIX_COMMAND "${step_output}")
run_step("Asking pkg-config for the link flags" ${pkg_config_env} ${PKG_CONFIG} --libs velomir)
separate_arguments(package_libs UNIX_COMMAND "${step_output}")

# Every installed header, compiled with pkg-config's flags alone, reads only itself and the
# headers that a file including every standard header reads (the compiler's and the C
# library's): no other library's headers, nlohmann-json, ICU or Eigen, are what make it compile.
file(GLOB_RECURSE installed_headers RELATIVE "${includedir}" "${includedir}/*.hpp")
set(every_header "")
foreach(header ${installed_headers})
  string(APPEND every_header "#include \"${header}\"\n")
endforeach()
file(WRITE "${WORK_DIR}/every_header.cpp" "${every_header}")
set(standard_headers
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
    chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
    coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
    cwctype deque exception filesystem forward_list fstream functional future initializer_list
    iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
    memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
    scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
    stop_token streambuf string string_view syncstream system_error thread tuple type_traits
    typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
    immintrin.h)
set(every_standard_header "")
foreach(header ${standard_headers})
  string(APPEND every_standard_header "#include <${header}>\n")
endforeach()
file(WRITE "${WORK_DIR}/standard_headers.cpp" "${every_standard_header}")
run_step("Compiling every installed header with pkg-config's flags" ${CXX_COMPILER} ${package_cflags}
         -fsyntax-only -MD -MF "${WORK_DIR}/every_header.d" "${WORK_DIR}/every_header.cpp")
run_step("Reading the standard headers" ${CXX_COMPILER} ${package_cflags} -fsyntax-only
         -MD -MF "${WORK_DIR}/standard_headers.d" "${WORK_DIR}/standard_headers.cpp")
read_dependencies("${WORK_DIR}/every_header.d" package_reads)
read_dependencies("${WORK_DIR}/standard_headers.d" standard_reads)
file(REAL_PATH "${includedir}" real_includedir)
set(foreign_headers)
foreach(path ${package_reads})
  string(FIND "${path}" "${real_includedir}/" in_package)
  if(NOT in_package EQUAL 0 AND NOT path IN_LIST standard_reads AND NOT path MATCHES "every_header\\.cpp$")
    list(APPEND foreign_headers "${path}")
  endif()
endforeach()
if(foreign_headers)
  fail_with_lines("The installed headers read headers of other libraries" "${foreign_headers}")
endif()
list(LENGTH installed_headers header_count)
if(header_count LESS 100)
  message(FATAL_ERROR "Only ${header_count} headers were installed")
endif()

# The consumer through find_package, at the compiler's default standard (none is set).
run_step("Configuring the consumer" ${CMAKE_COMMAND} -S "${CONSUMER_SOURCE}" -B "${WORK_DIR}/build"
         -G "${GENERATOR}" -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
run_step("Building the consumer" ${CMAKE_COMMAND} --build "${WORK_DIR}/build")
# The same program through pkg-config: its compile flags were shown to compile every installed
# header above (and the program includes nothing else of the package), so the object the build
# above compiled is linked again with pkg-config's link flags alone; the run path stands in for
# an installed prefix.
file(GLOB_RECURSE consumer_objects "${WORK_DIR}/build/*main.cpp.o")
list(LENGTH consumer_objects object_count)
if(NOT object_count EQUAL 1)
  message(FATAL_ERROR "The consumer's build left ${object_count} objects of main.cpp: ${consumer_objects}")
endif()
set(pkg_config_consumer "${WORK_DIR}/velomir-consumer-pkgconfig")
run_step("Linking the consumer with pkg-config's flags" ${CXX_COMPILER} ${consumer_objects}
         -o "${pkg_config_consumer}" ${package_libs} "-Wl,-rpath,${libdir}")

# The libraries a program loads (ldd): their names in <result>, the paths of FFmpeg's own in
# <result>_ffmpeg.
function(loaded_libraries binary result)
  run_step("Listing the libraries of ${binary}" ldd "${binary}")
  string(REGEX MATCHALL "[^\n]+" lines "${step_output}")
  set(names)
  set(ffmpeg)
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*([^ \t]+)( => ([^ \t]+))?")
      set(name "${CMAKE_MATCH_1}")
      set(path "${CMAKE_MATCH_3}")
      list(APPEND names "${name}")
      if(name MATCHES "^lib(av[a-z]+|sw[a-z]+)\\.so" AND path)
        list(APPEND ffmpeg "${path}")
      endif()
    endif()
  endforeach()
  set(${result} "${names}" PARENT_SCOPE)
  set(${result}_ffmpeg "${ffmpeg}" PARENT_SCOPE)
  set(step_output "${step_output}" PARENT_SCOPE)
endfunction()

set(consumers "${WORK_DIR}/build/velomir-consumer" "${pkg_config_consumer}")
foreach(consumer ${consumers})
  run_step("Reading the dynamic section of ${consumer}" ${READELF} -d "${consumer}")
  fail_if_matching("${consumer} needs a desktop library" "${step_output}" "\\(NEEDED\\).*(${desktop_libraries})")
  loaded_libraries("${consumer}" loaded)
  if(NOT step_output MATCHES "libvelomir\\.so\\.${SOVERSION} => ${libdir}/")
    message(FATAL_ERROR "${consumer} does not load the installed libvelomir:\n${step_output}")
  endif()
  # X11's client libraries are the one exception, and only as FFmpeg's own: Debian builds its
  # libavutil with VA-API and VDPAU for X11, and its libavcodec with librsvg over cairo.
  set(ffmpeg_loads)
  foreach(ffmpeg_library ${loaded_ffmpeg})
    loaded_libraries("${ffmpeg_library}" ffmpeg_loaded)
    list(APPEND ffmpeg_loads ${ffmpeg_loaded})
  endforeach()
  set(desktop_loads)
  foreach(name ${loaded})
    if(name MATCHES "^(${desktop_libraries})" AND
       NOT (name MATCHES "^lib(X|xcb)" AND name IN_LIST ffmpeg_loads))
      list(APPEND desktop_loads "${name}")
    endif()
  endforeach()
  if(desktop_loads)
    fail_with_lines("${consumer} loads desktop libraries" "${desktop_loads}")
  endif()
endforeach()
run_step("Transcribing through the test hub" sh "${CMAKE_CURRENT_LIST_DIR}/transcribe_with_testhub.sh"
         "${TESTHUB}" ${consumers})
message(STATUS "${step_output}")
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "The installed package builds and runs in other programs")
