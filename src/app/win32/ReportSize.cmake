# Prints the size of FILE; a stripped build (STRIPPED) larger than LIMIT bytes fails.
#   cmake -DFILE=... -DLIMIT=... -DSTRIPPED=0|1 -P ReportSize.cmake
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
message(STATUS "${name}: ${size} bytes (limit ${LIMIT})")
if(STRIPPED AND size GREATER LIMIT)
    message(FATAL_ERROR "${name} is ${size} bytes, more than ${LIMIT}")
endif()
