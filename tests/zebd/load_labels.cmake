# Gives the load and fault tests both their labels once they are discovered:
# a list of labels does not pass through gtest_discover_tests' PROPERTIES.
if(zebd_load_tests_TESTS)
  set_tests_properties(${zebd_load_tests_TESTS} PROPERTIES LABELS "zebd;zebd-load")
endif()
