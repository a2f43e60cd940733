#include "params/record_reading.h"

#include "params/text_file_detail.h"

namespace vorni {

ParameterRecord read_record(TextFile& file) {
    bool quoted[3];
    // A braced list is evaluated in order: key, value, description.
    ParameterRecord record{detail::read_field(file, quoted[0]), detail::read_field(file, quoted[1]),
                           detail::read_field(file, quoted[2])};
    record.read_forms = 7;
    record.quoted_forms = static_cast<uint8_t>(quoted[0] | quoted[1] << 1 | quoted[2] << 2);
    return record;
}

} // namespace vorni
