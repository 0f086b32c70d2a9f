# What each part is built from, in one place for the main build and the fuzz
# build (fuzz/CMakeLists.txt), which compile the same files with other flags.
get_filename_component(VELLORAN_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The plug-in: the frame, the host services as it imports them, the instance
# record, command texts and every screen family.
file(GLOB VELLORAN_SOURCES CONFIGURE_DEPENDS
  ${VELLORAN_ROOT}/plugin/*.cpp
  ${VELLORAN_ROOT}/host/*.cpp
  ${VELLORAN_ROOT}/instance/*.cpp
  ${VELLORAN_ROOT}/commands/*.cpp
  ${VELLORAN_ROOT}/screens/*/*.cpp)
# How the plug-in is compiled in both builds: plain C-style code, no
# exceptions, no RTTI; every format it prints with is a literal the compiler
# checks, and a format fault fails any build (other warnings fail only under
# VELLORAN_WERROR, so a newer compiler's new warning does not stop a user).
set(VELLORAN_PLUGIN_OPTIONS -fno-exceptions -fno-rtti -Wformat=2
  -Werror=format -Werror=format-security -Werror=format-nonliteral)

# The host's data side: store (all SQL lives here, on SQLite or PostgreSQL),
# query engine, command language, dates and money, demo data.
file(GLOB BBS_DATA_SOURCES CONFIGURE_DEPENDS
  ${VELLORAN_ROOT}/bbs/store/*.cpp
  ${VELLORAN_ROOT}/bbs/query/*.cpp
  ${VELLORAN_ROOT}/bbs/script/*.cpp
  ${VELLORAN_ROOT}/bbs/values/*.cpp
  ${VELLORAN_ROOT}/bbs/demo/*.cpp)

# The host's runtime: loader, host services, live dialogs, scheduler, headless sessions.
file(GLOB BBS_RUNTIME_SOURCES CONFIGURE_DEPENDS
  ${VELLORAN_ROOT}/bbs/loader/*.cpp
  ${VELLORAN_ROOT}/bbs/services/*.cpp
  ${VELLORAN_ROOT}/bbs/dialogs/*.cpp
  ${VELLORAN_ROOT}/bbs/scheduler/*.cpp
  ${VELLORAN_ROOT}/bbs/session/*.cpp)

# The reader of the resource script alone, out of the runtime's dialogs.
set(BBS_RESOURCE_SCRIPT_SOURCES
  ${VELLORAN_ROOT}/bbs/dialogs/resource_script.cpp
  ${VELLORAN_ROOT}/bbs/dialogs/styles.cpp)

file(GLOB BBS_TUI_SOURCES CONFIGURE_DEPENDS ${VELLORAN_ROOT}/bbs/tui/*.cpp)
file(GLOB BBS_WEB_SOURCES CONFIGURE_DEPENDS ${VELLORAN_ROOT}/bbs/web/*.cpp)
file(GLOB BBS_MAIN_SOURCES CONFIGURE_DEPENDS ${VELLORAN_ROOT}/bbs/main/*.cpp)

# The dialog templates travel inside the plug-in as the text of the resource
# script: this writes it out as C++ into `output`.
function(velloran_embed_resource_script output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${VELLORAN_ROOT}/resources/velloran.rc -DOUTPUT=${output}
            -P ${VELLORAN_ROOT}/resources/embed_resource.cmake
    DEPENDS ${VELLORAN_ROOT}/resources/velloran.rc ${VELLORAN_ROOT}/resources/embed_resource.cmake
    COMMENT "Embedding the dialog templates")
endfunction()
