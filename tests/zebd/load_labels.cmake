# SPDX-License-Identifier: MIT
# Gives zebd's tests their labels once they are discovered (a list of labels
# does not pass through gtest_discover_tests' PROPERTIES): all are "zebd" and
# run under ThreadSanitizer in CI ("tsan": the server, the event fan-out and
# the command workers are thread code); the load and fault tests are also
# "zebd-load".
foreach(_zebd_tests IN ITEMS zebd_unit_tests_TESTS zebd_tests_TESTS zebd_catalog_tests_TESTS)
  if(${_zebd_tests})
    set_tests_properties(${${_zebd_tests}} PROPERTIES LABELS "zebd;tsan")
  endif()
endforeach()
if(zebd_load_tests_TESTS)
  set_tests_properties(${zebd_load_tests_TESTS} PROPERTIES LABELS "zebd;zebd-load;tsan")
endif()
# The transport's tests run threads against a real zebd: the TSan step runs them too.
if(zebd_transport_tests_TESTS)
  set_tests_properties(${zebd_transport_tests_TESTS} PROPERTIES LABELS "zebd;tsan")
  # The availability cases time answers to the second with thousands of
  # connections open: they run alone, so other tests do not take their CPU.
  foreach(t ${zebd_transport_tests_TESTS})
    if(t MATCHES "^ZebdAvailability")
      set_tests_properties(${t} PROPERTIES RUN_SERIAL ON)
    endif()
  endforeach()
endif()
