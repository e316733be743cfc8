# Strict warnings for the project's own targets only; third-party headers come in as SYSTEM.
add_library(veilnote_warnings INTERFACE)
target_compile_options(veilnote_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)
