# SPDX-License-Identifier: MIT
# The installed package: the CMake package with one component per library,
# the pkg-config file, and the Debian packages built by CPack.
#
# Install components (what goes into which Debian package):
#   runtime  the shared libraries                          libzebconfig1
#   dev      headers, CMake package, pkg-config file,
#            static libraries and .so links                libzebconfig-dev
#   tools    zebcfg, its man page and completion          zebconfig-tools
# A program of its own (a service) adds its install component and package
# with zeb_deb_package() below.
#
# A library joins the CMake package with one call, after the components it
# builds on:
#
#   zeb_package_component(ZEBStore
#     COMPONENTS ZEBConfig               # components it builds on
#     PACKAGES SQLite3                   # find_package() arguments of what its
#                                        # users need, one string each; a
#                                        # trailing "TARGET t": not loaded again
#                                        # when imported target t is there
#     DEBIAN_DEV_DEPENDS libsqlite3-dev) # what libzebconfig-dev then needs
#
# which installs target ZEBStore (TARGETS names others, e.g. an internal static
# library it links), exports it as ZEBConfig::ZEBStore, and lets consumers ask
# for it: find_package(ZEBConfig COMPONENTS ZEBStore). A component marked
# DEFAULT is also loaded when a consumer names no component.
#
# zeb_package_finish() at the end of the top-level list file writes the
# package files and sets up CPack.

include(CMakePackageConfigHelpers)

# Hardening, for the packaged build (tests/package/run turns it on): stack
# protector, fortified C library calls where the build optimises, full RELRO
# with immediate binding, and position-independent executables.
option(ZEB_HARDEN "Build with the hardening flags of the Debian packages" OFF)
if(ZEB_HARDEN)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong)
  # The sanitizers replace the checked C library calls with their own.
  if(NOT ZEB_SANITIZE)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# zeb_install_gzip(FILE DESTINATION DIR COMPONENT C [RENAME NAME]) installs
# FILE compressed as DIR/NAME.gz (manual pages, Debian changelogs). gzip -n
# leaves out the name and time stamp, so the same text always gives the same
# bytes.
find_program(ZEB_GZIP gzip REQUIRED)
function(zeb_install_gzip file)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESTINATION;COMPONENT;RENAME" "")
  get_filename_component(file "${file}" ABSOLUTE)
  get_filename_component(name "${file}" NAME)
  if(arg_RENAME)
    set(name "${arg_RENAME}")
  endif()
  string(MAKE_C_IDENTIFIER "${arg_DESTINATION}/${name}" id)
  set(dir "${PROJECT_BINARY_DIR}/gzip/${id}")
  add_custom_command(OUTPUT "${dir}/${name}.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${CMAKE_COMMAND} -E copy "${file}" "${dir}/${name}"
    COMMAND ${ZEB_GZIP} -9nf "${dir}/${name}"
    DEPENDS "${file}" VERBATIM)
  add_custom_target(zeb_gzip_${id} ALL DEPENDS "${dir}/${name}.gz")
  install(FILES "${dir}/${name}.gz" DESTINATION "${arg_DESTINATION}" COMPONENT "${arg_COMPONENT}")
endfunction()

# The directory of libraries relative to the one of programs, for an RPATH of
# $ORIGIN/<this>: the installed tree may be moved anywhere as a whole.
file(RELATIVE_PATH ZEB_BIN_TO_LIB "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")

function(zeb_package_component name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DEFAULT" "" "TARGETS;COMPONENTS;PACKAGES;DEBIAN_DEV_DEPENDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zeb_package_component(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_TARGETS)
    set(arg_TARGETS ${name})
  endif()
  get_property(known GLOBAL PROPERTY ZEB_PACKAGE_COMPONENTS)
  if(name IN_LIST known)
    message(FATAL_ERROR "zeb_package_component(${name}): the component is already there")
  endif()
  foreach(needed IN LISTS arg_COMPONENTS)
    if(NOT needed IN_LIST known)
      message(FATAL_ERROR "zeb_package_component(${name}): component ${needed} is not there yet; add it first")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZEB_PACKAGE_COMPONENTS ${name})
  set_property(GLOBAL PROPERTY ZEB_PACKAGE_${name}_COMPONENTS ${arg_COMPONENTS})
  set_property(GLOBAL PROPERTY ZEB_PACKAGE_${name}_PACKAGES ${arg_PACKAGES})
  set_property(GLOBAL PROPERTY ZEB_PACKAGE_${name}_DEFAULT ${arg_DEFAULT})
  set_property(GLOBAL APPEND PROPERTY ZEB_PACKAGE_DEBIAN_DEV_DEPENDS ${arg_DEBIAN_DEV_DEPENDS})

  foreach(target IN LISTS arg_TARGETS)
    if(NOT TARGET ZEBConfig::${target})
      add_library(ZEBConfig::${target} ALIAS ${target})
    endif()
    # An installed library finds the libraries beside it, wherever the
    # prefix is: libZEBConfig.so.1 needs libJXBase.so.1.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
      # Where it is built, for dpkg-shlibdeps.
      get_target_property(dir ${target} LIBRARY_OUTPUT_DIRECTORY)
      if(NOT dir)
        get_target_property(dir ${target} BINARY_DIR)
      endif()
      set_property(GLOBAL APPEND PROPERTY ZEB_PACKAGE_LIBRARY_DIRS ${dir})
    endif()
  endforeach()
  if(ZEB_INSTALL)
    install(TARGETS ${arg_TARGETS} EXPORT ZEBConfig-${name}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
    install(EXPORT ZEBConfig-${name} NAMESPACE ZEBConfig:: FILE ZEBConfig${name}Targets.cmake
      DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZEBConfig COMPONENT dev)
  endif()
endfunction()

# A Debian package made of one install component.
#   zeb_deb_package(COMPONENT zebd PACKAGE zebd SECTION net
#     SUMMARY "one line, its synopsis"
#     DESCRIPTION "longer text, one argument"
#                 "per line of at most 79 characters"
#     DEPENDS_ON runtime          # install components it needs (same version)
#     DEBIAN_DEPENDS "adduser"    # other Debian packages, beside those found
#                                 # from its programs' shared libraries
#     CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/conffiles ...
#                                 # maintainer scripts, conffiles
#     MULTI_ARCH_SAME)            # co-installable for several architectures
#                                 # (libraries: every file the same or under
#                                 # an architecture's folder)
# Each package gets the machine-readable copyright (cmake/debian/copyright)
# and the Debian changelog (cmake/debian/changelog, compressed) in
# share/doc/PACKAGE, and the lintian overrides of cmake/debian/lintian-overrides
# (each with its reason). A package whose shared libraries are in the library
# folder has ldconfig run by trigger, not by maintainer scripts.
function(zeb_deb_package)
  cmake_parse_arguments(PARSE_ARGV 0 arg "MULTI_ARCH_SAME" "COMPONENT;PACKAGE;SECTION;SUMMARY" "DESCRIPTION;DEPENDS_ON;DEBIAN_DEPENDS;CONTROL_EXTRA")
  if(NOT arg_COMPONENT OR NOT arg_PACKAGE OR NOT arg_SUMMARY)
    message(FATAL_ERROR "zeb_deb_package: COMPONENT, PACKAGE and SUMMARY are needed")
  endif()
  string(TOUPPER "${arg_COMPONENT}" up)
  set_property(GLOBAL APPEND PROPERTY ZEB_DEB_COMPONENTS ${arg_COMPONENT})
  set_property(GLOBAL PROPERTY ZEB_DEB_${up}_PACKAGE ${arg_PACKAGE})
  set_property(GLOBAL PROPERTY ZEB_DEB_${up}_SECTION ${arg_SECTION})
  set(description "${arg_SUMMARY}")
  foreach(line IN LISTS arg_DESCRIPTION)
    string(APPEND description "\n${line}")
  endforeach()
  set_property(GLOBAL PROPERTY ZEB_DEB_${up}_DESCRIPTION "${description}")
  set_property(GLOBAL PROPERTY ZEB_DEB_${up}_DEPENDS_ON ${arg_DEPENDS_ON})
  set_property(GLOBAL APPEND PROPERTY ZEB_DEB_${up}_DEBIAN_DEPENDS ${arg_DEBIAN_DEPENDS})
  set_property(GLOBAL PROPERTY ZEB_DEB_${up}_CONTROL_EXTRA ${arg_CONTROL_EXTRA})
  if(arg_MULTI_ARCH_SAME)
    set_property(GLOBAL APPEND PROPERTY ZEB_DEB_MULTI_ARCH_SAME ${arg_PACKAGE})
  endif()
  if(ZEB_INSTALL)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${arg_PACKAGE} COMPONENT ${arg_COMPONENT})
    zeb_install_gzip(${PROJECT_SOURCE_DIR}/cmake/debian/changelog RENAME changelog.Debian
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${arg_PACKAGE} COMPONENT ${arg_COMPONENT})
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides RENAME ${arg_PACKAGE}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${arg_COMPONENT})
  endif()
endfunction()

# Writes the CMake package and the pkg-config file, and sets up CPack. A macro:
# CPack takes its settings from the calling (top-level) scope.
macro(zeb_package_finish)
  if(ZEB_INSTALL)
    _zeb_package_files()
    if(PROJECT_IS_TOP_LEVEL)
      _zeb_cpack()
    endif()
  endif()
endmacro()

function(_zeb_package_files)
  # The component table the package's config file reads.
  get_property(components GLOBAL PROPERTY ZEB_PACKAGE_COMPONENTS)
  set(data "set(_ZEBConfig_components ${components})\n")
  set(defaults "")
  foreach(c IN LISTS components)
    get_property(needs GLOBAL PROPERTY ZEB_PACKAGE_${c}_COMPONENTS)
    get_property(packages GLOBAL PROPERTY ZEB_PACKAGE_${c}_PACKAGES)
    get_property(default GLOBAL PROPERTY ZEB_PACKAGE_${c}_DEFAULT)
    string(APPEND data "set(_ZEBConfig_${c}_components ${needs})\n")
    set(quoted "")
    foreach(p IN LISTS packages)
      string(APPEND quoted " \"${p}\"")
    endforeach()
    string(APPEND data "set(_ZEBConfig_${c}_packages${quoted})\n")
    if(default)
      list(APPEND defaults ${c})
    endif()
  endforeach()
  string(APPEND data "set(_ZEBConfig_default_components ${defaults})")
  set(ZEB_PACKAGE_COMPONENT_DATA "${data}")
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZEBConfigConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ZEBConfigConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZEBConfig)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZEBConfigConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/ZEBConfigConfig.cmake ${PROJECT_BINARY_DIR}/ZEBConfigConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZEBConfig COMPONENT dev)

  # pkg-config file. Installed where the system searches for libraries
  # anyway (/usr/lib/<arch> for the Debian packages), its prefix is that
  # prefix (/usr), so its flags are plain system paths and it adds no RPATH.
  # Anywhere else its prefix is found from where it lies, so a staged or
  # moved install works, and a shared build's Libs carry -Wl,-rpath to the
  # libraries: a program linked from it then starts without LD_LIBRARY_PATH.
  # That is decided when installing, when the prefix is known (cmake
  # --install --prefix, cpack).
  file(RELATIVE_PATH to_prefix "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
  string(REGEX REPLACE "/$" "" ZEB_PC_TO_PREFIX "${to_prefix}")
  set(ZEB_PC_CFLAGS "")
  set(ZEB_PC_RPATH "@ZEB_PC_RPATH@")
  set(ZEB_PC_PREFIX "@ZEB_PC_PREFIX@")
  get_target_property(type ZEBConfig TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set(ZEB_PC_CFLAGS " -DZEB_STATIC -DJX_STATIC")
    set(ZEB_PC_RPATH "")
  endif()
  # One .pc file per library that has one (cmake/NAME.pc.in).
  set(pcs zebconfig)
  if(TARGET ZEBStore)
    list(APPEND pcs zebstore)
    get_target_property(type ZEBStore TYPE)
    set(ZEBSTORE_PC_CFLAGS "")
    set(ZEBSTORE_PC_LIBS "")
    if(type STREQUAL "STATIC_LIBRARY")
      # A static store brings the findings library it is built on.
      set(ZEBSTORE_PC_CFLAGS " -DZEBSTORE_STATIC")
      set(ZEBSTORE_PC_LIBS " -lzebcheck")
    endif()
  endif()
  if(TARGET ZEBClient)
    list(APPEND pcs zebclient)
    get_target_property(type ZEBClient TYPE)
    set(ZEBCLIENT_PC_CFLAGS "")
    if(type STREQUAL "STATIC_LIBRARY")
      set(ZEBCLIENT_PC_CFLAGS " -DZEBCLIENT_STATIC")
    endif()
  endif()
  foreach(pc IN LISTS pcs)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc.in @ONLY)
    set(system_dirs ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES} ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
    list(REMOVE_DUPLICATES system_dirs)
    install(CODE "
      set(_zeb_libdir \"${CMAKE_INSTALL_LIBDIR}\")
      if(NOT IS_ABSOLUTE \"\${_zeb_libdir}\")
        set(_zeb_libdir \"\${CMAKE_INSTALL_PREFIX}/\${_zeb_libdir}\")
      endif()
      get_filename_component(_zeb_libdir \"\${_zeb_libdir}\" ABSOLUTE)
      set(ZEB_PC_RPATH \" -Wl,-rpath,\\\${libdir}\")
      set(ZEB_PC_PREFIX \"\\\${pcfiledir}/${ZEB_PC_TO_PREFIX}\")
      foreach(_zeb_dir IN ITEMS ${system_dirs})
        get_filename_component(_zeb_dir \"\${_zeb_dir}\" ABSOLUTE)
        if(_zeb_dir STREQUAL _zeb_libdir)
          set(ZEB_PC_RPATH \"\")
          set(ZEB_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
        endif()
      endforeach()
      configure_file(\"${PROJECT_BINARY_DIR}/${pc}.pc.in\" \"${PROJECT_BINARY_DIR}/pc/${pc}.pc\" @ONLY)
    " COMPONENT dev)
    install(FILES ${PROJECT_BINARY_DIR}/pc/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
  endforeach()
endfunction()

macro(_zeb_cpack)
  if(NOT ZEB_HARDEN)
    message(STATUS "Debian packages of this build would not be hardened: configure with -DZEB_HARDEN=ON to make them")
  endif()
  set(CPACK_PACKAGE_NAME zebconfig)
  set(CPACK_PACKAGE_VENDOR "ZEBConfig")
  # CPack's own default summary, which it does not put before a package's
  # description: the first line of each package's description is its synopsis.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(ZEB_PACKAGE_CONTACT "ZEBConfig maintainers <maintainers@zebconfig.invalid>" CACHE STRING
    "Maintainer of the Debian packages")
  set(CPACK_PACKAGE_CONTACT "${ZEB_PACKAGE_CONTACT}")
  set(CPACK_GENERATOR DEB)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  # The packages' version is the changelog's latest entry: a new version
  # needs its entry there first.
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog _zeb_top LIMIT_COUNT 1)
  if(NOT _zeb_top MATCHES "^zebconfig \\(${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog: its latest entry (${_zeb_top}) is not version "
      "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}; add an entry for it")
  endif()
  set(CPACK_DEBIAN_PACKAGE_SOURCE zebconfig)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  # Dependencies on other Debian packages come from the shared libraries the
  # programs and libraries of each package need (dpkg-shlibdeps: libc6,
  # libstdc++6, libjsoncpp25, ...); those on the packages built here from
  # DEPENDS_ON, with the same version. dpkg-shlibdeps finds this project's own
  # libraries in the build tree.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  get_property(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS GLOBAL PROPERTY ZEB_PACKAGE_LIBRARY_DIRS)
  list(REMOVE_DUPLICATES CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  # A shlibs file in each package with shared libraries, so that packages
  # built against them get their dependency from dpkg-shlibdeps too.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

  get_property(_zeb_debs GLOBAL PROPERTY ZEB_DEB_COMPONENTS)
  foreach(_zeb_c IN LISTS _zeb_debs)
    string(TOUPPER "${_zeb_c}" _zeb_up)
    get_property(CPACK_DEBIAN_${_zeb_up}_PACKAGE_NAME GLOBAL PROPERTY ZEB_DEB_${_zeb_up}_PACKAGE)
    get_property(_zeb_section GLOBAL PROPERTY ZEB_DEB_${_zeb_up}_SECTION)
    if(_zeb_section)
      set(CPACK_DEBIAN_${_zeb_up}_PACKAGE_SECTION ${_zeb_section})
    endif()
    get_property(CPACK_COMPONENT_${_zeb_up}_DESCRIPTION GLOBAL PROPERTY ZEB_DEB_${_zeb_up}_DESCRIPTION)
    get_property(CPACK_COMPONENT_${_zeb_up}_DEPENDS GLOBAL PROPERTY ZEB_DEB_${_zeb_up}_DEPENDS_ON)
    get_property(_zeb_deps GLOBAL PROPERTY ZEB_DEB_${_zeb_up}_DEBIAN_DEPENDS)
    if(_zeb_c STREQUAL "dev")
      # What the headers and the CMake package of each library need.
      get_property(_zeb_dev_deps GLOBAL PROPERTY ZEB_PACKAGE_DEBIAN_DEV_DEPENDS)
      list(APPEND _zeb_deps ${_zeb_dev_deps})
      list(REMOVE_DUPLICATES _zeb_deps)
    endif()
    if(_zeb_deps)
      list(JOIN _zeb_deps ", " CPACK_DEBIAN_${_zeb_up}_PACKAGE_DEPENDS)
    endif()
    get_property(_zeb_extra GLOBAL PROPERTY ZEB_DEB_${_zeb_up}_CONTROL_EXTRA)
    if(_zeb_extra)
      set(CPACK_DEBIAN_${_zeb_up}_PACKAGE_CONTROL_EXTRA ${_zeb_extra})
    endif()
  endforeach()
  # What CPack cannot say itself (the Multi-Arch field, ldconfig by trigger)
  # is mended in the built packages.
  get_property(CPACK_ZEB_MULTI_ARCH_SAME GLOBAL PROPERTY ZEB_DEB_MULTI_ARCH_SAME)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ZEBDebFixup.cmake)
  # (cpack --config CPackSourceConfig.cmake: the sources without build trees.)
  # (Escaped twice: CPack writes the value into its own configuration file.)
  set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "/out/")
  include(CPack)
endmacro()
