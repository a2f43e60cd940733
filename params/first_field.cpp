#include "params/text_file.h"
#include "runtime/action_check.h"

namespace vorni {

Text read_first_field(Text name, CodePlace where) {
    TextFile file;
    open_text_file(file, name, TextFileMode::read, where);
    Text field = act([&] { return read_field(file); }, where);
    close_text_file(file, where);
    return field;
}

} // namespace vorni
