# The machine's own g++ producing 16-bit real-mode code for an 80386 or later,
# freestanding, linked by GNU ld with our script into one 64 KB segment
# (platform/dos/link.ld, given by the target's link options).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The stack is kept 4-byte aligned only (nothing here needs more; it saves
# stack and code), and no frame pointer is kept.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector -nostdlib \
-mno-red-zone -fno-builtin-printf -mpreferred-stack-boundary=2 -fomit-frame-pointer")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
set(CMAKE_CXX_LINK_EXECUTABLE "ld -m elf_i386 <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
