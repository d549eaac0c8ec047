# Read by CPack for each package format: the common files and the format's own component.
if(CPACK_GENERATOR STREQUAL "RPM")
    set(CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_TAVELKO_RPM_PROJECTS})
else()
    set(CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_TAVELKO_DEB_PROJECTS})
endif()
