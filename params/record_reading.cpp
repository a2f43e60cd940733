#include "params/record_reading.h"

namespace vorni {

ParameterRecord read_record(TextFile& file) {
    ParameterRecord record;
    record.key = read_field(file);
    record.value = read_field(file);
    record.description = read_field(file);
    return record;
}

} // namespace vorni
