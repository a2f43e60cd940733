#include "params/text_file_detail.h"
#include "platform/files.h"

namespace vorni::detail {

Message read_write_failure() {
    uint16_t code = dos_extended_error().code;
    if (code == static_cast<uint16_t>(DosError::sharing_violation) ||
        code == static_cast<uint16_t>(DosError::lock_violation))
        return Message::permission_denied;
    return Message::path_file_access_error;
}

} // namespace vorni::detail
