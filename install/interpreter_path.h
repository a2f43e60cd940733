#pragma once
// The command interpreter's file name: the value of the first environment
// string that begins with exactly "COMSPEC=" (upper case), else "\COMMAND.COM".

namespace vorni {

struct InterpreterPath {
    char name[128]; // ASCIIZ; a longer value is cut, DOS then fails to start it
};

InterpreterPath interpreter_path();

} // namespace vorni
