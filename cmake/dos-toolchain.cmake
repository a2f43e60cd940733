# The machine's own g++ producing 16-bit real-mode code for an 80386 or later,
# freestanding, linked by GNU ld (through g++, for the link-time optimisation)
# with our script into one 64 KB segment (platform/dos/link.ld, given by the
# target's link options).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# No frame pointer is kept, and the stack is kept 2-byte aligned only (the
# compiler asks for 4; x86 needs neither, and 16-bit calls leave 2). Arguments
# and small results go in registers and a function pops its own stack
# arguments: code called from assembly says so where it takes arguments. The
# assembler that -B finds first (tools/short_calls/, given to every DOS
# program by dos_program.cmake) makes the compiler's near calls and returns
# 16-bit ones, and its addresses through BX, BP, SI and DI 16-bit addresses;
# it follows the stack through the unwind tables' directives (the compiler's
# code is the same with them; no .eh_frame is kept).
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-threadsafe-statics -fno-stack-protector -nostdlib \
-mno-red-zone -fno-builtin-printf -mpreferred-stack-boundary=2 -fomit-frame-pointer \
-mregparm=3 -mrtd -freg-struct-return")
# The whole program optimised for size as one unit. Symbols that only
# assembly uses are kept by compiling that assembly without -flto
# (dos_program.cmake): the linker then sees their references.
# Data at the alignment the ABI asks for, not padded to 32 bytes for vector
# loads; hoisting loop invariants, branches turned into arithmetic (phiopt),
# the dominator pass's jump threading, caller-saved registers around calls,
# shrink-wrapping, canonical loop counters and the default tuning each gave
# larger code here (-mtune only chooses among i386 instructions); the
# interprocedural points-to analysis and a lower bar for inlining functions
# not declared inline made it smaller. The compiler counts sizes as for
# 32-bit code, where a 16-bit operation takes a prefix; here the 32-bit one
# does: treating partial-register writes as stalls keeps more byte and word
# operations as they are, and bit tests as shifts and masks came out smaller.
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -flto -flto-partition=one -malign-data=abi \
-fno-move-loop-invariants -fno-ssa-phiopt -fno-tree-dominator-opts -fno-caller-saves \
-fno-shrink-wrap -fno-tree-loop-ivcanon -fipa-pta --param=max-inline-insns-auto=4 \
-mtune=lakemont \
-mtune-ctrl=partial_reg_stall,^use_bt" CACHE STRING "")
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> -no-pie -Wl,--build-id=none <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
