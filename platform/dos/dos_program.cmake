# vorni_dos_program(<name> <exe file> <sources>...): one DOS program of the
# real backend and the given sources, linked by link.ld to <name>.elf (with
# its symbols and a map) and wrapped into the MZ file <exe file>. The product
# and the DOS probe programs are built with it.
set(VORNI_DOS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VORNI_REPO_DIR ${CMAKE_CURRENT_LIST_DIR}/../..)
# Every source of the backend; --gc-sections drops what a program does not use.
file(GLOB VORNI_DOS_BACKEND_SOURCES CONFIGURE_DEPENDS ${VORNI_DOS_DIR}/*.cpp)

function(vorni_dos_program name exe_file)
    add_executable(${name} ${ARGN} ${VORNI_DOS_BACKEND_SOURCES})
    # The assembler's filter (found first through -B) runs for every object
    # and, with the link-time optimisation, at the link; it needs the unwind
    # directives. Given here, not in the toolchain's first flags, so that a
    # build directory configured before it cannot go without it.
    set(short_calls ${VORNI_REPO_DIR}/tools/short_calls/as
        ${VORNI_REPO_DIR}/tools/short_calls/short_calls.py)
    set(short_call_options -fasynchronous-unwind-tables -B${VORNI_REPO_DIR}/tools/short_calls/)
    set_target_properties(${name} PROPERTIES SUFFIX ".elf"
        LINK_DEPENDS "${VORNI_DOS_DIR}/link.ld;${short_calls}")
    set_property(SOURCE ${ARGN} ${VORNI_DOS_BACKEND_SOURCES} TARGET_DIRECTORY ${name}
        APPEND PROPERTY OBJECT_DEPENDS ${short_calls})
    target_include_directories(${name} PRIVATE ${VORNI_REPO_DIR})
    target_compile_options(${name} PRIVATE -Wall -Wextra -ffunction-sections -fdata-sections
        ${short_call_options})
    # The runtime's loops must stay loops, not calls of memset & co.
    set_property(SOURCE ${VORNI_DOS_DIR}/runtime.cpp TARGET_DIRECTORY ${name}
        PROPERTY COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)
    # Their assembly calls functions of the logic: outside the link-time
    # optimisation, so that the linker sees the calls and keeps the functions.
    set_property(SOURCE ${VORNI_DOS_DIR}/startup.cpp ${VORNI_DOS_DIR}/interrupts.cpp
        ${VORNI_DOS_DIR}/keyboard.cpp ${VORNI_DOS_DIR}/registers.cpp TARGET_DIRECTORY ${name}
        PROPERTY COMPILE_OPTIONS -fno-lto)
    target_link_options(${name} PRIVATE ${short_call_options} -T ${VORNI_DOS_DIR}/link.ld LINKER:--gc-sections
        LINKER:--orphan-handling=error LINKER:--no-warn-rwx-segments
        LINKER:-Map=$<TARGET_FILE_DIR:${name}>/${name}.map)
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND python3 ${VORNI_REPO_DIR}/tools/mzwrap.py $<TARGET_FILE:${name}> ${exe_file}
        VERBATIM)
endfunction()
