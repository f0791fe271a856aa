# strider_public_headers(TARGET FOLDER HEADER...): installs the headers of the calling
# folder's src/ as <FOLDER/HEADER>, and gives the same spelling in the build tree through one
# forwarding header each, so that a project that adds this one with add_subdirectory writes
# its includes as it would against the installed package.
function(strider_public_headers target folder)
  foreach(header IN LISTS ARGN)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/include/${folder}/${header}
      CONTENT "#pragma once\n#include \"${CMAKE_CURRENT_SOURCE_DIR}/src/${header}\"\n")
    install(FILES src/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
  endforeach()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
endfunction()
