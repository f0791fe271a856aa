# Fails when PAGE differs from what GENERATOR writes now, and says how to bring it up to date.
execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE generated RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${GENERATOR} exited with ${status}")
endif()
file(READ ${PAGE} page)
if(NOT page STREQUAL generated)
  message(FATAL_ERROR "${PAGE} is out of date with the parameter table; regenerate it with\n  ${GENERATOR} > ${PAGE}")
endif()
