# Debian packages of the library: `cpack -G DEB` in the build folder leaves
# one <name>_<version>_<arch>.deb there for each edition:
#
#   libvelmo-udf  libvelmo.so in the server's UDF folder, for legacy UDFs
#                 (velmo.sql);
#   libvelmo-udr  libvelmo_udr.so in the server's plugins/udr folder, where
#                 the UDR engine looks (velmo_udr.sql, velmo_udf_to_udr.sql).
#
# Both are made for one Firebird server package of the same architecture: they
# depend on that server, put the SQL scripts in /usr/share/<name>, and their
# maintainer scripts (packaging/debian/) set up the one error log both
# editions write for the server's user. They install side by side, so that a
# database can switch from one edition to the other. Another architecture
# sets the variables below differently (a 64-bit build gets amd64 and
# x86_64-linux-gnu from the compiler).

# A sanitized library needs its runtime preloaded into the server: it is for
# the tests only and is never packaged.
if(VELMO_SANITIZE OR NOT TARGET velmo OR NOT TARGET velmo_udr)
  return()
endif()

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

# Debian's Firebird packages: the server's root, its UDF folder, the folder
# its UDR engine loads modules from (`path = $(dir_plugins)/udr` in the
# packaged plugins.conf), its configuration, service, user and executable.
set(VELMO_DEB_FIREBIRD_ROOT "/usr/lib/${_velmo_triplet}/firebird/${VELMO_FIREBIRD_SERIES}")
set(VELMO_DEB_UDF_DIR "${VELMO_DEB_FIREBIRD_ROOT}/UDF")
set(VELMO_DEB_UDR_DIR "${VELMO_DEB_FIREBIRD_ROOT}/plugins/udr")
set(VELMO_DEB_FIREBIRD_CONF "/etc/firebird/${VELMO_FIREBIRD_SERIES}/firebird.conf")
set(VELMO_DEB_SERVICE "firebird${VELMO_FIREBIRD_SERIES}")
set(VELMO_DEB_SERVER_USER "firebird")
set(VELMO_DEB_SERVER_EXECUTABLE "/usr/sbin/firebird")
# Both editions write dbErrors.log beside the server's executable; the
# packages link that name to a file under /var/log.
set(VELMO_DEB_LOG_LINK "/usr/sbin/dbErrors.log")
set(VELMO_DEB_LOG "/var/log/firebird/dbErrors.log")

# The scripts are data the administrator feeds to isql-fb, so they live in
# /usr/share/<package> rather than /usr/share/doc, which minimal systems
# leave out (dpkg path-exclude). Whatever SQL scripts sql/ holds when the
# build is configured (a new script there configures the build again): those
# named for the UDR edition go with it, the removal scripts (velmo_drop.sql
# and the velmo_dependents.sql it reads) with both, the rest with the UDF
# edition.
file(GLOB _velmo_sql_scripts CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/sql/*.sql")
set(_velmo_udf_scripts)
set(_velmo_udr_scripts)
foreach(script ${_velmo_sql_scripts})
  get_filename_component(name "${script}" NAME)
  if(name MATCHES "udr")
    list(APPEND _velmo_udr_scripts "${script}")
  elseif(name STREQUAL "velmo_drop.sql" OR name STREQUAL "velmo_dependents.sql")
    list(APPEND _velmo_udf_scripts "${script}")
    list(APPEND _velmo_udr_scripts "${script}")
  else()
    list(APPEND _velmo_udf_scripts "${script}")
  endif()
endforeach()

set(_velmo_editions udf udr)
set(_velmo_udf_target velmo)
set(_velmo_udr_target velmo_udr)
set(_velmo_udf_module_dir "${VELMO_DEB_UDF_DIR}")
set(_velmo_udr_module_dir "${VELMO_DEB_UDR_DIR}")
set(_velmo_udf_declarations velmo.sql)
set(_velmo_udr_declarations velmo_udr.sql)
# The UdfAccess check matters to legacy UDFs only; the UDR engine ignores it.
set(_velmo_udf_programs "${PROJECT_SOURCE_DIR}/packaging/install-log.sh"
                        "${PROJECT_SOURCE_DIR}/packaging/check-udf-access.sh")
set(_velmo_udr_programs "${PROJECT_SOURCE_DIR}/packaging/install-log.sh")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${_velmo_editions})
foreach(edition ${_velmo_editions})
  string(TOUPPER "${edition}" EDITION)
  set(VELMO_DEB_EDITION "${edition}")
  set(VELMO_DEB_PACKAGE_NAME "libvelmo-${edition}")
  set(VELMO_DEB_MODULE_DIR "${_velmo_${edition}_module_dir}")
  set(VELMO_DEB_SHARE_DIR "/usr/share/${VELMO_DEB_PACKAGE_NAME}")
  set(VELMO_DEB_DECLARATIONS "${_velmo_${edition}_declarations}")
  # The other editions' folders of scripts: while one of them is installed,
  # the error log and its link stay when this package goes.
  set(VELMO_DEB_OTHER_SHARE_DIRS)
  foreach(other ${_velmo_editions})
    if(NOT other STREQUAL edition)
      list(APPEND VELMO_DEB_OTHER_SHARE_DIRS "/usr/share/libvelmo-${other}")
    endif()
  endforeach()
  list(JOIN VELMO_DEB_OTHER_SHARE_DIRS " " VELMO_DEB_OTHER_SHARE_DIRS)

  # The install rules are relative to the prefix, which the package sets to /usr.
  string(REGEX REPLACE "^/usr/" "" module_rel "${VELMO_DEB_MODULE_DIR}")
  string(REGEX REPLACE "^/usr/" "" share_rel "${VELMO_DEB_SHARE_DIR}")
  install(TARGETS ${_velmo_${edition}_target} LIBRARY DESTINATION "${module_rel}" COMPONENT ${edition}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(FILES ${_velmo_${edition}_scripts} DESTINATION "${share_rel}" COMPONENT ${edition}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # The log set-up and check (and for the UDF edition the UDF access check):
  # run by the postinst and by the administrator.
  install(PROGRAMS ${_velmo_${edition}_programs} DESTINATION "${share_rel}" COMPONENT ${edition}
          PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)

  set(control "${CMAKE_BINARY_DIR}/packaging/debian/${edition}")
  foreach(script postinst postrm)
    configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/${script}.in" "${control}/${script}" @ONLY)
  endforeach()
  set(CPACK_DEBIAN_${EDITION}_PACKAGE_NAME "${VELMO_DEB_PACKAGE_NAME}")
  set(CPACK_DEBIAN_${EDITION}_PACKAGE_CONTROL_EXTRA "${control}/postinst;${control}/postrm")
endforeach()

# The descriptions: the first line is the synopsis, CPack indents the rest.
set(CPACK_DEBIAN_UDF_DESCRIPTION
"billing UDF library (libvelmo) for the Firebird ${VELMO_FIREBIRD_SERIES} server
26 legacy external functions (UDFs) for a billing database: bit masks on
flag words, rounding, parts of the server's date record, substrings, case
and KOI8-U/Windows-1251 conversion, comma-list lookups, name=value settings
in a text BLOB, a key's series number, and an error log.

The library goes into the server's UDF folder; velmo.sql in
/usr/share/libvelmo-udf declares the functions in a database.
LOG_ERROR writes ${VELMO_DEB_LOG}.")
set(CPACK_DEBIAN_UDR_DESCRIPTION
"billing functions (libvelmo, UDR edition) for the Firebird ${VELMO_FIREBIRD_SERIES} server
The same 26 functions as libvelmo-udf, with the same SQL names and answers,
through the server's UDR engine instead of the legacy UDF interface: no
UdfAccess setting is needed, and each call costs the server less.

The module goes into the server's plugins/udr folder; velmo_udr.sql in
/usr/share/libvelmo-udr declares the functions in a database, and
velmo_udf_to_udr.sql switches a database of the UDF edition in place.
LOG_ERROR writes ${VELMO_DEB_LOG}.")

set(CPACK_PACKAGE_NAME libvelmo)
set(CPACK_PACKAGE_VERSION "${VELMO_PACKAGE_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VELMO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${_velmo_deb_arch}")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The server of the same architecture (a dependency between packages without
# Multi-Arch is always on the same architecture); dpkg-shlibdeps adds what the
# module itself loads (the C library, and libib_util.so for the UDF edition).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird${VELMO_FIREBIRD_SERIES}-server")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the package of a library in the dpkg database: a
# libib_util.so taken from unpacked packages (VELMO_FB_ROOT, as the 64-bit
# build on an i386 Firebird host does) belongs to no installed package and
# would be left out without a word, so the UDF edition names it itself.
if(VELMO_FB_ROOT)
  set(CPACK_DEBIAN_UDF_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, libib-util")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
