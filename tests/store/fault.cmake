# SPDX-License-Identifier: MIT
# Fault tests of the store: a fault-injecting SQLite VFS, process kills,
# simulated power cuts, injected I/O errors and damaged files. Every test
# is named StoreFault... so that runs can pick or leave them out.
find_package(SQLite3 REQUIRED)

add_library(zeb_faultvfs STATIC ${CMAKE_CURRENT_LIST_DIR}/faultvfs.cpp)
target_include_directories(zeb_faultvfs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zeb_faultvfs PUBLIC SQLite::SQLite3)
set_target_properties(zeb_faultvfs PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_executable(zeb_storefault_vfs_tests ${CMAKE_CURRENT_LIST_DIR}/faultvfs_test.cpp)
target_link_libraries(zeb_storefault_vfs_tests PRIVATE zeb_faultvfs GTest::gtest GTest::gtest_main)
gtest_discover_tests(zeb_storefault_vfs_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300 LABELS storefault)

# The store under kills, power cuts, I/O errors and damaged files.
if(TARGET ZEBStore)
  add_executable(zeb_storefault_crash_child ${CMAKE_CURRENT_LIST_DIR}/crash_child.cpp)
  target_include_directories(zeb_storefault_crash_child PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(zeb_storefault_crash_child PRIVATE ZEBStore)

  add_executable(zeb_storefault_tests
    ${CMAKE_CURRENT_LIST_DIR}/crash_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/power_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/io_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/damage_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wal_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/setup_test.cpp)
  target_include_directories(zeb_storefault_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(zeb_storefault_tests PRIVATE ZEBStore zeb_faultvfs GTest::gtest GTest::gtest_main)
  target_compile_definitions(zeb_storefault_tests PRIVATE
    STOREFAULT_CHILD="$<TARGET_FILE:zeb_storefault_crash_child>")
  add_dependencies(zeb_storefault_tests zeb_storefault_crash_child)
  if(TARGET zebcfg)
    target_compile_definitions(zeb_storefault_tests PRIVATE ZEBCFG_PROGRAM="$<TARGET_FILE:zebcfg>")
    add_dependencies(zeb_storefault_tests zebcfg)
  endif()
  gtest_discover_tests(zeb_storefault_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 LABELS storefault)
endif()
