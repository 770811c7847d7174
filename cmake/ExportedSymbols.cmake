# Writes the linker version script of the project's shared libraries: the symbols of the
# project's own namespaces are exported, with the objects that make exceptions, dynamic_cast and
# function-local statics work across libraries (type information, virtual tables, thunks, guard
# variables, thread-local wrappers). Everything else, the instantiated templates of the standard
# library, nlohmann-json and Eigen among them, stays local to the library that instantiated it.
# The patterns are globs over demangled names; a quoted name would match only itself, so the
# spaces of the special names are matched by "?".
set(QUENDRA_EXPORTED_NAMESPACES
    velomir foundation coreml avfoundation accelerate network unicode naturallanguage cryptokit
    appkit accessibility coreaudio desktop foundationmodels servicemanagement qtdesktop x11desktop
    pulsedesktop espeakdesktop waylanddesktop enchantdesktop)
set(exported_prefixes "" "typeinfo?for?" "typeinfo?name?for?" "vtable?for?" "VTT?for?"
    "non-virtual?thunk?to?" "virtual?thunk?to?" "covariant?return?thunk?to?"
    "guard?variable?for?" "TLS?init?function?for?" "TLS?wrapper?function?for?")

set(version_script "/* Written by cmake/ExportedSymbols.cmake. */\n{\n  global:\n    extern \"C++\" {\n")
foreach(namespace ${QUENDRA_EXPORTED_NAMESPACES})
  foreach(prefix IN LISTS exported_prefixes)
    string(APPEND version_script "      ${prefix}${namespace}::*;\n")
  endforeach()
  string(APPEND version_script "      construction?vtable?for?*-in-${namespace}::*;\n")
endforeach()
# The centroid linkage's C entry point keeps the name its callers know.
string(APPEND version_script "    };\n    fastcluster_*;\n  local:\n    *;\n};\n")
set(QUENDRA_VERSION_SCRIPT ${PROJECT_BINARY_DIR}/ExportedSymbols.map)
file(CONFIGURE OUTPUT ${QUENDRA_VERSION_SCRIPT} CONTENT "${version_script}")
