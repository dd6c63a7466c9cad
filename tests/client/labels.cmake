# SPDX-License-Identifier: MIT
# Gives the client's tests their labels once they are discovered (a list of
# labels does not pass through gtest_discover_tests' PROPERTIES): "zebd"
# (they start one) and "tsan" (one client shared by threads, its event and
# command workers).
if(zebclient_tests_TESTS)
  set_tests_properties(${zebclient_tests_TESTS} PROPERTIES LABELS "zebd;tsan")
endif()
