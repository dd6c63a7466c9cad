# Gives zebd's tests their labels once they are discovered (a list of labels
# does not pass through gtest_discover_tests' PROPERTIES): all are "zebd" and
# run under ThreadSanitizer in CI ("tsan": the server, the event fan-out and
# the command workers are thread code); the load and fault tests are also
# "zebd-load".
foreach(_zebd_tests IN ITEMS zebd_unit_tests_TESTS zebd_tests_TESTS)
  if(${_zebd_tests})
    set_tests_properties(${${_zebd_tests}} PROPERTIES LABELS "zebd;tsan")
  endif()
endforeach()
if(zebd_load_tests_TESTS)
  set_tests_properties(${zebd_load_tests_TESTS} PROPERTIES LABELS "zebd;zebd-load;tsan")
endif()
