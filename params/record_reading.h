#pragma once
// One parameter record read from the file layer: three fields, in order.
#include "params/text_file.h"

namespace vorni {

// The next record, each field as read_field reads it, with the same DOS
// reads. Its texts may be spans of the file's buffer, valid until the next
// read from the file: a caller that keeps one longer copies it. The fields
// at the record's start that stand in the writer's form, "field" and a comma
// or after the last CR LF, whole in the buffer, are such spans; when all
// three are, the record's bytes are its written_form.
ParameterRecord read_record(TextFile& file);

} // namespace vorni
