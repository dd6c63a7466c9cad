# Gives the load and fault tests both their labels once they are discovered:
# a list of labels does not pass through gtest_discover_tests' PROPERTIES.
if(zebd_load_tests_TESTS)
  set_tests_properties(${zebd_load_tests_TESTS} PROPERTIES LABELS "zebd;zebd-load")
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
