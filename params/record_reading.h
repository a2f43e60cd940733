#pragma once
// One parameter record read from the file layer: three fields, in order.
#include "params/text_file.h"

namespace vorni {

ParameterRecord read_record(TextFile& file);

} // namespace vorni
