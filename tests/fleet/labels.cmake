# SPDX-License-Identifier: MIT
# Gives the fleet's tests their labels once they are discovered: "fleet",
# and "tsan" (the agent inside zebd is thread code).
if(zebfleet_tests_TESTS)
  set_tests_properties(${zebfleet_tests_TESTS} PROPERTIES LABELS "fleet;tsan")
endif()
