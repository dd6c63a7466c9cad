# SPDX-License-Identifier: MIT
# Gives the group commit and resume tests their labels once they are discovered (a list
# of labels does not pass through gtest_discover_tests' PROPERTIES).
if(zebd_commit_tests_TESTS)
  set_tests_properties(${zebd_commit_tests_TESTS} PROPERTIES LABELS "zebd;tsan")
endif()
