# SPDX-License-Identifier: MIT
# A header of the game's own named as one of the system's shadows that one for any build that
# puts its folder on the include path (src/app/locale.h did <locale.h>): each name must be the
# game's alone. A name is the system's when the compiler finds it without the game's folders.
#   cmake -DCXX=... -DSOURCE_DIR=... -DWORK_DIR=... -P headers_own_names.cmake
file(GLOB headers ${SOURCE_DIR}/src/*/*.h)
set(shared "")
foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    set(probe ${WORK_DIR}/header_name_probe.cpp)
    file(WRITE ${probe} "#include <${name}>\n")
    execute_process(COMMAND ${CXX} -E -x c++ ${probe} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
        list(APPEND shared ${header})
    endif()
endforeach()
if(shared)
    message(FATAL_ERROR "named as a system header: ${shared}")
endif()
list(LENGTH headers count)
message(STATUS "${count} headers, none named as a system header")
