#include "params/parameter_operations.h"
#include "params/text_file.h"
#include "runtime/action_check.h"

namespace vorni {

void add_parameter(Text dat_dir, Text key, Text value, Text description) {
    TextFile file;
    {
        StringScope name_scope;
        open_text_file(file, join(dat_dir, constant_text(parameter_file_name)), TextFileMode::append);
    }
    act([&] { write_record(file, ParameterRecord{key, value, description}); });
    close_text_file(file);
}

} // namespace vorni
