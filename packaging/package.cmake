# What `cmake --install` and the Debian package put in place: the program, its manual page and
# changelog compressed as Debian keeps them (gzip -9n: no name or time stamp in the file, so the
# same sources give the same bytes), the licence in Debian's machine-readable copyright format,
# the README and the example configuration.
find_program(KESTRO_GZIP gzip REQUIRED)
set(KESTRO_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package-files)
file(MAKE_DIRECTORY ${KESTRO_PACKAGE_DIR})

# The sources' one date, so that the same sources give the same package whenever and wherever
# they are built: SOURCE_DATE_EPOCH when the builder sets it, else the date of the last commit
# when the sources are a git checkout of their own, else the date of the changelog's newest
# entry. The manual page carries it, and cpack gives it to every file and archive member.
include(packaging/source_date.cmake)
kestro_source_date(KESTRO_SOURCE_DATE_EPOCH)
set(KESTRO_SAVED_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${KESTRO_SOURCE_DATE_EPOCH})
string(TIMESTAMP KESTRO_MANUAL_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${KESTRO_SAVED_SOURCE_DATE_EPOCH}")
message(STATUS "Source date: ${KESTRO_MANUAL_DATE}, from ${KESTRO_SOURCE_DATE_EPOCH_ORIGIN}")

# The manual page's title line names the version, from the project's one version number, and
# the sources' date.
configure_file(${PROJECT_SOURCE_DIR}/doc/kestro.1 ${KESTRO_PACKAGE_DIR}/kestro.1 @ONLY)
foreach(pair "${KESTRO_PACKAGE_DIR}/kestro.1|kestro.1.gz"
             "${PROJECT_SOURCE_DIR}/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  add_custom_command(OUTPUT ${KESTRO_PACKAGE_DIR}/${compressed}
    COMMAND ${KESTRO_GZIP} -9n -c ${source} > ${KESTRO_PACKAGE_DIR}/${compressed}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND KESTRO_COMPRESSED_FILES ${KESTRO_PACKAGE_DIR}/${compressed})
endforeach()
add_custom_target(kestro_package_files ALL DEPENDS ${KESTRO_COMPRESSED_FILES})

# The copyright file carries LICENSE's holders and terms, the terms in the format's indented
# lines (an empty line as " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KESTRO_LICENSE_FILE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" KESTRO_COPYRIGHT_LINE "${KESTRO_LICENSE_FILE}")
set(KESTRO_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
string(FIND "${KESTRO_LICENSE_FILE}" "Permission is hereby granted" KESTRO_TERMS_START)
string(SUBSTRING "${KESTRO_LICENSE_FILE}" ${KESTRO_TERMS_START} -1 KESTRO_LICENSE_TEXT)
string(REGEX REPLACE "\n+$" "" KESTRO_LICENSE_TEXT "${KESTRO_LICENSE_TEXT}")
string(REPLACE "\n\n" "\n.\n" KESTRO_LICENSE_TEXT "${KESTRO_LICENSE_TEXT}")
string(REPLACE "\n" "\n " KESTRO_LICENSE_TEXT "${KESTRO_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${KESTRO_PACKAGE_DIR}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

install(TARGETS kestro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KESTRO_PACKAGE_DIR}/kestro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KESTRO_PACKAGE_DIR}/changelog.gz ${KESTRO_PACKAGE_DIR}/copyright README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/VORLIX.TXT DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME kestro)
set(CPACK_PACKAGE_VENDOR "Kestro developers")
set(CPACK_PACKAGE_CONTACT "${KESTRO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "browse a Branovex script package and open its files in the right editor")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestro is a full-screen, text-mode program for the files of a Branovex
host-script package: script sources, message files, documents and directory
files. It lists the files of the current directory by mask and opens the one
picked in the text editor, the colour-screen (ANSI) editor or the viewer named
in its configuration file, and offers to compile an edited script.
.
It is the Linux version of a DOS utility, for people who maintain such
packages in a terminal: the same screens, colours, keys and mouse.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The first run looks for sensible-editor and sensible-pager; the C library comes from shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "sensible-utils")
# The package's DOS programs, its compiler and tools, run in DOSBox.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox")
set(CPACK_STRIP_FILES ON)
# cpack reads SOURCE_DATE_EPOCH from its environment: every file, archive member and gzip header
# then carries that date (or none), not the time of the build.
configure_file(${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake.in
  ${KESTRO_PACKAGE_DIR}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${KESTRO_PACKAGE_DIR}/cpack_options.cmake)
include(CPack)
