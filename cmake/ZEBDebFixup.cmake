# SPDX-License-Identifier: MIT
# Run by CPack after it built the Debian packages (CPACK_POST_BUILD_SCRIPTS),
# for what its DEB generator cannot say:
# - "Multi-Arch: same" for the packages named in CPACK_ZEB_MULTI_ARCH_SAME;
# - ldconfig by trigger: CPack gives a package with shared libraries in the
#   library folder a postinst and a postrm that only call ldconfig; dpkg's
#   ldconfig trigger does that once for all packages instead.
# Each package is unpacked (dpkg-deb -R), mended and packed again.
find_program(_dpkg_deb dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(dir "${deb}.fixup")
  file(REMOVE_RECURSE "${dir}")
  execute_process(COMMAND ${_dpkg_deb} -R "${deb}" "${dir}" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${dir}/DEBIAN/control" control)
  string(REGEX MATCH "(^|\n)Package: ([^\n]+)" _ "${control}")
  set(package "${CMAKE_MATCH_2}")

  if(package IN_LIST CPACK_ZEB_MULTI_ARCH_SAME AND NOT control MATCHES "\nMulti-Arch:")
    string(REGEX REPLACE "(Architecture: [^\n]+)" "\\1\nMulti-Arch: same" control "${control}")
    file(WRITE "${dir}/DEBIAN/control" "${control}")
  endif()

  if(EXISTS "${dir}/DEBIAN/shlibs")
    foreach(script postinst postrm)
      if(EXISTS "${dir}/DEBIAN/${script}")
        file(READ "${dir}/DEBIAN/${script}" text)
        # Only CPack's own script, which does nothing but call ldconfig.
        string(REGEX REPLACE "#![^\n]*|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]" "" rest "${text}")
        if(rest STREQUAL "")
          file(REMOVE "${dir}/DEBIAN/${script}")
        else()
          message(FATAL_ERROR "${package}: ${script} does more than call ldconfig; run ldconfig by trigger there")
        endif()
      endif()
    endforeach()
    file(WRITE "${dir}/DEBIAN/triggers" "activate-noawait ldconfig\n")
  endif()

  execute_process(COMMAND ${_dpkg_deb} --root-owner-group -Zxz -b "${dir}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${dir}")
endforeach()
