# SPDX-License-Identifier: GPL-2.0-or-later
# Install rules and the Debian package. `cmake --install BUILD --prefix P` puts the programs in
# P/bin, the manual pages in P/share/man, the completion in P/share/bash-completion and the
# documents in P/share/doc/zandore; `cpack -G DEB` in BUILD packs the same tree under /usr.
include(GNUInstallDirs)

# A test build's programs honour ZANDORE_FAULT_*, which fails file operations on request: they
# are for the tests alone. The install (and cpack, which runs it) stops before copying a file.
if(ZD_FAULT_INJECTION)
    install(CODE "message(FATAL_ERROR \"This build has the tests' fault switch compiled in \
(ZD_FAULT_INJECTION=ON) and is not installed: install from a build without the tests: \
cmake --preset programs && cmake --build --preset programs && cmake --install build/programs \
(or configure with -DZD_TESTS=OFF)\")")
endif()

install(TARGETS ${ZD_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# zdimport's SWORD module, found from the program's own folder as ../lib/zandore/: the same
# path under every prefix, so not CMAKE_INSTALL_LIBDIR (which may name a multiarch folder).
if(TARGET zdimport_sword)
    install(TARGETS zdimport_sword LIBRARY DESTINATION lib/zandore)
endif()
# zdfind's, for SWORD's lexicons of Strong's numbers.
if(TARGET zdfind_sword)
    install(TARGETS zdfind_sword LIBRARY DESTINATION lib/zandore)
endif()
# ICU's transliterators for zdimport and zdfind, loaded only for a script other than Latin.
install(TARGETS zandore_icu LIBRARY DESTINATION lib/zandore)

if(ZD_MANPAGES)
    foreach(page IN LISTS ZD_MAN_PAGES)
        string(REGEX MATCH "[0-9]$" section ${page})
        install(FILES ${ZD_MAN_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    endforeach()
endif()

install(FILES completions/zdfind completions/zdimport
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The README's links point into docs/, so the folder keeps its name under the doc folder.
install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Every document of docs/; the glob is checked at every build, so a new one is installed at once.
file(GLOB ZD_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${ZD_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# Debian wants the changelog gzipped beside the copyright.
find_program(ZD_GZIP gzip REQUIRED)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND sh -c "'${ZD_GZIP}' -n -9 -c '${PROJECT_SOURCE_DIR}/packaging/changelog' >changelog.gz"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# SPDX-License-Identifier: GPL-2.0-or-later (LICENSE, packaging/copyright)
set(ZD_MAINTAINER "Zandore <zandore@users.noreply.c-seed-df0a8c0b.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zandore)
set(CPACK_PACKAGE_CONTACT "${ZD_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "word concordance of the Bible, built from plain texts")
# Lines of at most 80 characters, as Debian's tools show them on a terminal.
set(CPACK_PACKAGE_DESCRIPTION
    "For every word of a Bible text that is not on an exclusion list, the verses\n\
in which it occurs. zdimport turns texts from Debian's bible-kjv, VPL or USFM\n\
files into book text files, zdbuild builds the concordance from them book by\n\
book and verifies it, zdfind looks words up, zdtally counts the verses that\n\
hold a word, zdconv converts an older concordance, and zdunload and zdload\n\
carry one over a set of floppy disks.\n\
The file formats and messages are those of an MS-DOS concordance system, so\n\
that its files and its search program keep working.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends and Recommends come from cmake/cpack_deb.cmake, run by cpack.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_deb.cmake)
set(CPACK_ZD_BINARY_DIR ${CMAKE_BINARY_DIR})
set(CPACK_ZD_DEPENDS_FILES)
foreach(program IN LISTS ZD_PROGRAMS)
    list(APPEND CPACK_ZD_DEPENDS_FILES ${CMAKE_BINARY_DIR}/bin/${program})
endforeach()
list(APPEND CPACK_ZD_DEPENDS_FILES ${CMAKE_BINARY_DIR}/lib/zandore/zandore-icu.so)
set(CPACK_ZD_RECOMMENDS_FILES)
if(TARGET zdimport_sword)
    set(CPACK_ZD_RECOMMENDS_FILES ${CMAKE_BINARY_DIR}/lib/zandore/zdimport-sword.so)
endif()
if(TARGET zdfind_sword)
    list(APPEND CPACK_ZD_RECOMMENDS_FILES ${CMAKE_BINARY_DIR}/lib/zandore/zdfind-sword.so)
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bible-kjv, sword-text-kjv, bash-completion")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
