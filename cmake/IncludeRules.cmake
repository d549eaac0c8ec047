# tavelko_include_rules(<target> FOLDER <dir> PREFIX <include path of dir> RULES "<part>:<part>,<part>" ...)
# Makes <target>, a check of the #include lines below FOLDER: each subfolder (a part) may include its own
# headers and those of the parts its rule names, never a header of FOLDER itself (the composition, which may
# include every part). A file in a subfolder that has no rule fails too, so that a new part gets one. Every
# target compiles against one include root, so only this check keeps the parts apart; a build that depends
# on <target> fails on a wrong include and names it.
#
# Run as a script (cmake -P) it does the check: -DFOLDER= -DPREFIX= -DRULES= ('|'-separated) -DSTAMP=.
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
    string(REPLACE "|" ";" RULES "${RULES}")
    set(allowed_parts)
    foreach(rule ${RULES})
        string(FIND "${rule}" ":" colon)
        string(SUBSTRING "${rule}" 0 ${colon} part)
        math(EXPR colon "${colon} + 1")
        string(SUBSTRING "${rule}" ${colon} -1 allowed)
        string(REPLACE "," ";" allowed "${allowed}")
        set(allowed_${part} ${part} ${allowed})
        list(APPEND allowed_parts ${part})
    endforeach()
    file(GLOB_RECURSE files RELATIVE ${FOLDER} ${FOLDER}/*.h ${FOLDER}/*.cpp)
    set(faults)
    foreach(file ${files})
        string(FIND "${file}" "/" slash)
        if(slash EQUAL -1)
            continue() # the composition
        endif()
        string(SUBSTRING "${file}" 0 ${slash} part)
        if(NOT part IN_LIST allowed_parts)
            list(APPEND faults "${file}: the part '${part}' has no rule")
            continue()
        endif()
        file(STRINGS ${FOLDER}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${PREFIX}/")
        foreach(line ${includes})
            string(REGEX REPLACE "^[^\"]*\"${PREFIX}/([^\"]*)\".*$" "\\1" header "${line}")
            string(FIND "${header}" "/" slash)
            if(slash EQUAL -1)
                list(APPEND faults "${file}: includes ${PREFIX}/${header}, which only the composition may")
                continue()
            endif()
            string(SUBSTRING "${header}" 0 ${slash} used)
            if(NOT used IN_LIST allowed_${part})
                list(APPEND faults "${file}: '${part}' may not include ${PREFIX}/${header}")
            endif()
        endforeach()
    endforeach()
    if(faults)
        list(JOIN faults "\n  " text)
        message(FATAL_ERROR "Includes across the parts of ${PREFIX}:\n  ${text}")
    endif()
    file(TOUCH ${STAMP})
    return()
endif()

function(tavelko_include_rules target)
    cmake_parse_arguments(R "" "FOLDER;PREFIX" "RULES" ${ARGN})
    # The check runs again whenever a file below the folder changes or one is added (CONFIGURE_DEPENDS).
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${R_FOLDER}/*.h ${R_FOLDER}/*.cpp)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
    list(JOIN R_RULES "|" rules)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DFOLDER=${R_FOLDER} -DPREFIX=${R_PREFIX} "-DRULES=${rules}" -DSTAMP=${stamp}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        DEPENDS ${sources} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        COMMENT "Checking the includes between the parts of ${R_PREFIX}" VERBATIM)
    add_custom_target(${target} DEPENDS ${stamp})
endfunction()
