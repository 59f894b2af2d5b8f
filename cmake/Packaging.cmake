# Debian package of the library: `cpack -G DEB` in the build folder leaves
# <name>_<version>_<arch>.deb there.
#
# The package is made for one edition of the library and one Firebird server
# package of the same architecture: it depends on that server, puts the
# library in the server's UDF folder and the SQL scripts in /usr/share/<name>,
# and its maintainer scripts (packaging/debian/) set up the error log for the
# server's user. Another edition or architecture sets the variables below
# differently (a 64-bit build gets amd64 and x86_64-linux-gnu from the
# compiler; a later edition its own VELMO_PACKAGE_EDITION).

# A sanitized library needs its runtime preloaded into the server: it is for
# the tests only and is never packaged.
if(VELMO_SANITIZE OR NOT TARGET velmo)
  return()
endif()

set(VELMO_PACKAGE_EDITION "udf" CACHE STRING "Edition of the library the package holds (part of its name)")
set(VELMO_PACKAGE_VERSION "1.0.0" CACHE STRING "Version of the Debian package")
set(VELMO_FIREBIRD_SERIES "3.0" CACHE STRING "Firebird series whose Debian server package this one extends")
set(VELMO_PACKAGE_MAINTAINER "libvelmo maintainers <maintainers@users.noreply.c-seed-d18642c4.example>"
    CACHE STRING "Maintainer field of the Debian package")

# Debian's architecture name and multiarch folder, from what the compiler
# builds for (the -m32 flags make this i386-linux-gnu).
set(_velmo_triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
if(_velmo_triplet STREQUAL "i386-linux-gnu")
  set(_velmo_deb_arch i386)
elseif(_velmo_triplet STREQUAL "x86_64-linux-gnu")
  set(_velmo_deb_arch amd64)
else()
  message(STATUS "Debian package: no Debian architecture known for '${_velmo_triplet}'; cpack is not set up")
  return()
endif()

set(VELMO_DEB_PACKAGE_NAME "libvelmo-${VELMO_PACKAGE_EDITION}")
# Debian's Firebird packages: the server's root, its UDF folder, its
# configuration, service, user and executable.
set(VELMO_DEB_FIREBIRD_ROOT "/usr/lib/${_velmo_triplet}/firebird/${VELMO_FIREBIRD_SERIES}")
set(VELMO_DEB_UDF_DIR "${VELMO_DEB_FIREBIRD_ROOT}/UDF")
set(VELMO_DEB_FIREBIRD_CONF "/etc/firebird/${VELMO_FIREBIRD_SERIES}/firebird.conf")
set(VELMO_DEB_SERVICE "firebird${VELMO_FIREBIRD_SERIES}")
set(VELMO_DEB_SERVER_USER "firebird")
set(VELMO_DEB_SERVER_EXECUTABLE "/usr/sbin/firebird")
# The library writes dbErrors.log beside the server's executable; the
# package links that name to a file under /var/log.
set(VELMO_DEB_LOG_LINK "/usr/sbin/dbErrors.log")
set(VELMO_DEB_LOG "/var/log/firebird/dbErrors.log")
# The scripts are data the administrator feeds to isql-fb, so they live in
# /usr/share/<package> rather than /usr/share/doc, which minimal systems
# leave out (dpkg path-exclude).
set(VELMO_DEB_SHARE_DIR "/usr/share/${VELMO_DEB_PACKAGE_NAME}")

# The install rules are relative to the prefix, which the package sets to /usr.
string(REGEX REPLACE "^/usr/" "" _velmo_udf_rel "${VELMO_DEB_UDF_DIR}")
string(REGEX REPLACE "^/usr/" "" _velmo_share_rel "${VELMO_DEB_SHARE_DIR}")

install(TARGETS velmo LIBRARY DESTINATION "${_velmo_udf_rel}"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Whatever SQL scripts sql/ holds when the build is configured (a new script
# there configures the build again).
file(GLOB _velmo_sql_scripts CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/sql/*.sql")
install(FILES ${_velmo_sql_scripts} DESTINATION "${_velmo_share_rel}"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The log set-up and check, and the UdfAccess check: run by the postinst and
# by the administrator.
install(PROGRAMS "${PROJECT_SOURCE_DIR}/packaging/install-log.sh"
                 "${PROJECT_SOURCE_DIR}/packaging/check-udf-access.sh"
        DESTINATION "${_velmo_share_rel}"
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                    WORLD_READ WORLD_EXECUTE)

set(_velmo_control "${CMAKE_BINARY_DIR}/packaging/debian")
foreach(script postinst postrm)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/${script}.in" "${_velmo_control}/${script}" @ONLY)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${VELMO_DEB_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${VELMO_PACKAGE_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VELMO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "billing UDF library (libvelmo) for the Firebird ${VELMO_FIREBIRD_SERIES} server")
# The extended description: CPack indents each line and puts the summary
# above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"26 legacy external functions (UDFs) for a billing database: bit masks on
flag words, rounding, parts of the server's date record, substrings, case
and KOI8-U/Windows-1251 conversion, comma-list lookups, name=value settings
in a text BLOB, a key's series number, and an error log.

The library goes into the server's UDF folder; velmo.sql in
${VELMO_DEB_SHARE_DIR} declares the functions in a database.
LOG_ERROR writes ${VELMO_DEB_LOG}.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${_velmo_deb_arch}")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The server of the same architecture (a dependency between packages without
# Multi-Arch is always on the same architecture); dpkg-shlibdeps adds what the
# library itself loads (libib_util.so and the C library).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird${VELMO_FIREBIRD_SERIES}-server")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_velmo_control}/postinst;${_velmo_control}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
