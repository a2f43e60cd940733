#pragma once
// One parameter record read from the file layer: three fields, in order.
#include "params/text_file.h"

namespace vorni {

ParameterRecord read_record(TextFile& file);

// read_record for a caller that is done with the record before its next read
// from the file, as the rewrite is: a record in the writer's own form that the
// buffer holds whole is read in place, its texts and its written_form spans of
// the buffer that stay valid until the next read; any other record as
// read_record reads it. The same fields and the same DOS reads either way.
ParameterRecord read_record_in_buffer(TextFile& file);

} // namespace vorni
