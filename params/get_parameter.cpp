#include "params/parameter_operations.h"
#include "params/record_reading.h"
#include "params/text_file.h"
#include "runtime/action_check.h"

namespace vorni {

void get_parameter(Text dat_dir, Text key, Text& value) {
    TextFile file;
    {
        StringScope name_scope;
        open_text_file(file, join(dat_dir, constant_text(parameter_file_name)), TextFileMode::read);
    }
    while (!end_of_data(file)) {
        StringScope record_scope;
        ParameterRecord record = act([&] { return read_record(file); });
        bool found = act([&] {
            if (!(record.key() == key)) return false;
            value = record_scope.keep(join(record.value(), Text())); // out of the buffer
            return true;
        });
        if (found) break;
    }
    close_text_file(file);
}

} // namespace vorni
