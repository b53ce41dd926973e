# Run at build time (cmake -P) after a Qt Test program is linked: lists its rows (-datatags)
# and writes one CTest entry per row, named "PROGRAM:function:tag", that runs that row alone.
# PROGRAM, NAME, SETTINGS (the ENVIRONMENT, TIMEOUT and COST of each entry) and OUTPUT are given.
include(${SETTINGS})
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${PROGRAM} -datatags
    OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} -datatags failed (${status}):\n${errors}")
endif()

set(entries "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # "Class function" or "Class function tag", the tag possibly with blanks.
    if(NOT line MATCHES "^[^ ]+ ([^ ]+)( (.*))?$")
        continue()
    endif()
    set(row "${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_2)
        set(row "${CMAKE_MATCH_1}:${CMAKE_MATCH_3}")
    endif()
    string(APPEND entries
        "add_test([==[${NAME}:${row}]==] [==[${PROGRAM}]==] [==[${row}]==])\n"
        "set_tests_properties([==[${NAME}:${row}]==] PROPERTIES"
        " ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${TIMEOUT} COST ${COST})\n")
endforeach()
if(entries STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} -datatags listed no rows")
endif()
file(WRITE ${OUTPUT} "${entries}")
