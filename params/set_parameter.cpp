#include "params/parameter_operations.h"
#include "params/record_reading.h"
#include "params/text_file.h"
#include "runtime/action_check.h"

namespace vorni {

namespace {
Text parameter_file(Text dat_dir) {
    return join(dat_dir, constant_text(parameter_file_name));
}
Text parameter_copy(Text tmp_dir) {
    return join(tmp_dir, constant_text(parameter_copy_name));
}

// The records of the parameter file into the copy, each with `key` given
// `value`. A call of its own, so that the two files are off the stack again
// for the delete and the rename.
[[gnu::noinline]] void copy_records(Text dat_dir, Text tmp_dir, Text key, Text value) {
    TextFile source;
    TextFile copy;
    {
        StringScope name_scope;
        open_text_file(source, parameter_file(dat_dir), TextFileMode::read);
        open_text_file(copy, parameter_copy(tmp_dir), TextFileMode::write_new);
    }
    while (!end_of_data(source)) {
        StringScope record_scope;
        ParameterRecord record = act([&] { return read_record(source); });
        act([&] {
            if (record.key() == key) {
                // The writer looks at the new value.
                record.replace_value(value);
            }
        });
        act([&] { write_record(copy, record); });
    }
    close_text_file(copy);
    close_text_file(source);
}
} // namespace

void set_parameter(Text dat_dir, Text tmp_dir, Text key, Text value) {
    copy_records(dat_dir, tmp_dir, key, value);
    StringScope name_scope;
    const Text file = parameter_file(dat_dir);
    delete_file(file);
    rename_file(parameter_copy(tmp_dir), file);
}

} // namespace vorni
