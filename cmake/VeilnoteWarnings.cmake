# Strict warnings for the project's own targets only; third-party headers come in as SYSTEM.
# They stop the build only where asked (the developer presets and the test command): another
# compiler or optimisation level may warn where ours does not, and a packager's build must not
# fail for it.
option(VEILNOTE_WERROR "Treat warnings as errors" OFF)
add_library(veilnote_warnings INTERFACE)
target_compile_options(veilnote_warnings INTERFACE
    -Wall -Wextra -Wpedantic
    -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
    $<$<BOOL:${VEILNOTE_WERROR}>:-Werror>)
