/* VORNI040.EXE: one 64 KB segment, CS = DS = ES = SS = the PSP. The image
 * starts at 0100h behind the PSP with the entry code first. What the file
 * does not hold (.bss with the program state, the stack, and the string
 * space last) is cleared by the entry code; the string space must stay last
 * so that the memory given back around a command ends right behind the part
 * of it in use. The MZ wrapper reads the symbols below. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

/* The deepest use over every scenario on DOSBox, DOSBox-X and FreeDOS was
 * 1,814 bytes (FreeDOS, the parameter rewrite of a file that ends in an
 * empty line), plus the 512-byte margin that tests/dos/run_stack_use.py
 * holds it to, rounded up. */
VORNI_STACK_BYTES = 2336;

SECTIONS
{
    . = 0x100;
    .text : { *(.text.entry) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    vorni_image_end = .;

    /* .bss.string_space is kept out here: it goes last. */
    .bss (NOLOAD) : ALIGN(2) {
        vorni_clear_start = .;
        *(.bss .bss.[!s]* .bss.s[!t]* COMMON vorni_state)
    }
    .stack (NOLOAD) : ALIGN(16) {
        vorni_stack_bottom = .;
        . += VORNI_STACK_BYTES;
        vorni_stack_top = .;
    }
    .string_space (NOLOAD) : {
        vorni_string_space_start = .;
        *(.bss.string_space)
        vorni_clear_end = .;
    }

    /* Tables the linker makes for shared code; a static 16-bit program has none. */
    .linker_tables : { *(.got) *(.got.plt) *(.igot.plt) *(.iplt) *(.rel.*) }

    /* Debugging information of a build with -g, outside the image: objdump
     * -l then names the source line of every instruction. */
    .debug_aranges 0 : { *(.debug_aranges) }
    .debug_info 0 : { *(.debug_info) }
    .debug_abbrev 0 : { *(.debug_abbrev) }
    .debug_line 0 : { *(.debug_line) }
    .debug_str 0 : { *(.debug_str) }
    .debug_line_str 0 : { *(.debug_line_str) }
    .debug_loclists 0 : { *(.debug_loclists) }
    .debug_rnglists 0 : { *(.debug_rnglists) }
    .debug_frame 0 : { *(.debug_frame) }

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) }
}

ASSERT(SIZEOF(.linker_tables) == 0, "VORNI040 needs no GOT, PLT or dynamic relocations")
ASSERT(vorni_clear_end < 0x10000, "VORNI040 does not fit into one 64 KB segment")
/* The hand-off's loader: its code and messages, then its data, in the room
 * programs.h reserves for them (loader.cpp). */
ASSERT(!DEFINED(vorni_loader_start) || vorni_loader_data - vorni_loader_start == 204,
       "the hand-off's loader code is not the 204 bytes loader.cpp copies")
