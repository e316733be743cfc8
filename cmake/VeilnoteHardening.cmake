# Hardening of every program built here: stack protector and stack clash protection, checked
# standard containers, fortified libc calls (optimised builds without sanitizers, where they
# work), position-independent code and a read-only relocation table bound at start.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong -fstack-clash-protection -D_GLIBCXX_ASSERTIONS)
if(NOT VEILNOTE_SANITIZER)
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
