#include "install/staged_file.h"

#include "params/full_file_name.h"
#include "platform/files.h"

namespace vorni {

bool is_plain_file(Text name) {
    DosName dos;
    set_dos_name(dos, name);
    FindData found;
    // A search for normal files never finds a directory; it finds a device
    // by its name in any directory, with the device's attribute.
    return dos_find_first(dos.bytes, 0, found).ok() && !(found.attribute & attribute_device);
}

} // namespace vorni
