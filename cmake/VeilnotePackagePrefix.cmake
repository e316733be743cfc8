# Read by cpack (CPACK_PROJECT_CONFIG_FILE). The editor runs its key derivation program from the
# libexec folder of the prefix it was built for: a package that installs under another prefix
# would leave it deriving in its own process, so such a package is not made.
if(NOT CPACK_VEILNOTE_BUILT_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
    message(FATAL_ERROR "This build looks for veilnote-derive under ${CPACK_VEILNOTE_BUILT_PREFIX}, "
                        "the package installs under ${CPACK_PACKAGING_INSTALL_PREFIX}: configure "
                        "with -DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX}")
endif()
