# Converts the example song in a fresh folder and checks its two MML texts with the compiler.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
file(COPY ${SOURCE}/example.mid DESTINATION ${FOLDER})
if(EXISTS ${SOURCE}/example.txt)
  file(COPY ${SOURCE}/example.txt DESTINATION ${FOLDER})
endif()
foreach(step
    "${PREPARE};example.mid"
    "${CONVERT};--title;Example Song;--name;EXAMPLE;example.ddd"
    "${NODE};${CHECK};${FOLDER}")
  execute_process(COMMAND ${step} WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${step}")
  endif()
endforeach()
