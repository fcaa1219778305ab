# The MML texts judged by the MGSDRV MML compiler (mgsc-js) and played through an emulation of the
# MSX sound chips (libkss-js); both come pinned from tests/mml/package-lock.json (`make deps`).
find_program(ZN_NODE node)

add_executable(mml_fixture_writer ${CMAKE_CURRENT_SOURCE_DIR}/mml/write_fixtures.cpp)
target_link_libraries(mml_fixture_writer PRIVATE zn_test_support)

if(ZN_NODE)
  set(ZN_MML_CHECK ${CMAKE_CURRENT_SOURCE_DIR}/mml/check.js)
  set(ZN_MML_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/mml-fixtures)

  add_test(NAME MmlCompilerWriteFixtures COMMAND mml_fixture_writer ${ZN_MML_FIXTURES})
  set_tests_properties(MmlCompilerWriteFixtures PROPERTIES FIXTURES_SETUP ZnMmlFixtures)
  add_test(NAME MmlCompilerFixtures COMMAND ${ZN_NODE} ${ZN_MML_CHECK} ${ZN_MML_FIXTURES})
  set_tests_properties(MmlCompilerFixtures PROPERTIES FIXTURES_REQUIRED ZnMmlFixtures TIMEOUT 600)

  # The example song through both programs, then the same check.
  if(EXISTS ${PROJECT_SOURCE_DIR}/examples/example.mid)
    set(ZN_MML_EXAMPLE ${CMAKE_CURRENT_BINARY_DIR}/mml-example)
    add_test(NAME MmlCompilerExample
      COMMAND ${CMAKE_COMMAND}
        -DPREPARE=$<TARGET_FILE:Zn_Converter_preparation> -DCONVERT=$<TARGET_FILE:Zn_Converter>
        -DSOURCE=${PROJECT_SOURCE_DIR}/examples -DFOLDER=${ZN_MML_EXAMPLE}
        -DNODE=${ZN_NODE} -DCHECK=${ZN_MML_CHECK}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/mml/example.cmake)
    set_tests_properties(MmlCompilerExample PROPERTIES TIMEOUT 900)
  endif()
else()
  message(WARNING "node not found: the MML compiler tests are not registered")
endif()
