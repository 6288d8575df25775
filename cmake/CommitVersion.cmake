# Writes OUTPUT, a C++ file that defines NAME_SPACE::BuiltFromCommit, the
# commit the sources were built from as tools/commit-version names it
# ("unknown" outside a git checkout). Run at every build (cmake -P); OUTPUT is
# rewritten only when its text changes, so that nothing is recompiled for
# nothing.
execute_process(COMMAND ${SOURCE_DIR}/tools/commit-version
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR NOT commit MATCHES "^[0-9a-z-]+$")
    set(commit unknown)
endif()
set(text "// Written by cmake/CommitVersion.cmake at build time.\n")
string(APPEND text "namespace ${NAME_SPACE}\n{\nextern const char BuiltFromCommit[] = \"${commit}\";\n}\n")
set(old "")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
