# Runs strider_demo (DEMO) and compares its whole output with the expected transcript:
# 20 iterations, two detections in the first seven scans and none afterwards, and no
# confirmed track, since a track needs 28 detection updates to be confirmed.
execute_process(COMMAND ${DEMO} OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "strider_demo exited with ${status}")
endif()

set(nl "\n")
set(expected " laser_size:20${nl}")
foreach(iteration RANGE 0 19)
  math(EXPR count "${iteration} + 1")
  if(iteration LESS_EQUAL 6)
    set(detections 2)
  else()
    set(detections 0)
  endif()
  string(APPEND expected "${nl} ${nl} ITERATION:${iteration} ${nl}")
  string(APPEND expected "${nl} iteracion:${count}${nl}${nl} numero de detecciones:${detections}${nl}")
  string(APPEND expected "${nl}  ${nl} ${nl}")
endforeach()

if(NOT out STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/strider_demo_expected.txt "${expected}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/strider_demo_actual.txt "${out}")
  message(FATAL_ERROR "strider_demo output differs; see strider_demo_expected.txt and strider_demo_actual.txt in ${CMAKE_CURRENT_BINARY_DIR}")
endif()
