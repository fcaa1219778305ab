# The dialog windows, driven on a virtual X display (xvfb-run). Every test is named Dialog*; they take
# turns on the display lock so that two xvfb-run never race for the same display number.
add_executable(dialog_tests ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/prepare_dialog_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/convert_dialog_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/dialog_number_cases.cpp)
target_link_libraries(dialog_tests PRIVATE zn_dialogs zn_test_support GTest::gtest_main)
set_property(TARGET dialog_tests PROPERTY CROSSCOMPILING_EMULATOR
  sh ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/with_display.sh)
gtest_discover_tests(dialog_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DISCOVERY_TIMEOUT 60 PROPERTIES RESOURCE_LOCK xvfb TIMEOUT 300
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/dialogs/lsan.supp:print_suppressions=0")

# Pictures of both dialogs for the documentation: `make screenshots`.
find_package(PNG REQUIRED)
add_executable(dialog_screenshots ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/dialog_screenshots.cpp)
target_link_libraries(dialog_screenshots PRIVATE zn_dialogs PNG::PNG)
